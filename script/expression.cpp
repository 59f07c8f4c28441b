/*
 * Builds an expression tree from operands and operators fed one at a time in source order, then
 * checks, folds and evaluates it. Operands and prefix operators attach under current_, the last
 * node added; binary operators climb the parent chain by priority to find their place, and a
 * closing bracket removes its bracket node. Finish ends building: it drops the placeholder root,
 * checks types, folds constants when the check found no error and marks purity. After that,
 * TakeAppendChain and OptimizeAssignment can reshape the right side of an assignment whose target
 * is a plain variable.
 */
#include "script/expression.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/strings.h"
#include "script/designator.h"
#include "script/errors.h"
#include "script/expression_node.h"
#include "script/expression_tree.h"
#include "script/scope.h"

namespace script {

using namespace expr;

namespace {

[[noreturn]] void RaiseSyntax() {
    throw EScriptError(std::string(MessageText(Msg::SyntaxError)));
}

// Returns the left slot when it holds child, otherwise the right slot, so child must really be a
// child of parent.
std::unique_ptr<TscExpressionNode>& SlotHolding(TscExpressionNode& parent,
                                                const TscExpressionNode* child) {
    return parent.left.get() == child ? parent.left : parent.right;
}

// Visits the slot of every node of the tree, the children's before their
// parent's, left before right, without recursion; `visit` may replace the
// node in its slot.
template <typename Visit>
void PostOrder(std::unique_ptr<TscExpressionNode>& root, Visit&& visit) {
    // Each node is met twice: first to push its children, then, once expanded, to be visited after
    // them.
    struct Frame {
        std::unique_ptr<TscExpressionNode>* slot;
        bool expanded;
    };
    WalkStack<Frame> stack;
    stack.push_back({&root, false});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        TscExpressionNode& node = **frame.slot;
        if (!frame.expanded) {
            stack.back().expanded = true;
            // Right is pushed before left so that left is popped, and visited, first.
            if (node.right) stack.push_back({&node.right, false});
            if (node.left) stack.push_back({&node.left, false});
            continue;
        }
        stack.pop_back();
        // The slot lies in a parent not yet visited (or is root itself), so replacing the node
        // here leaves every pending frame's slot valid.
        visit(*frame.slot);
    }
}

}  // namespace

// ---- TscExpression ---------------------------------------------------------------------

TscExpression::TscExpression(TscScope& script) : script_(script) {}

TscExpression::~TscExpression() = default;

// The root above the tree while it is built: its priority ends every climb
// of an operator. It comes with the first operator: an expression of one
// operand, the most frequent, goes without.
void TscExpression::AddPlaceholder() {
    // One placeholder serves the whole expression; later operators reuse it.
    if (placeholder_ != nullptr) return;
    auto placeholder = std::make_unique<OperatorNode>(Op::None, std::string());
    placeholder_ = placeholder.get();
    // An operand added before the first operator becomes the placeholder's left child; with none
    // yet, as in "-x" or "(a", current_ moves to the placeholder so the operator attaches under
    // it.
    if (top_) {
        top_->parent = placeholder_;
        placeholder->left = std::move(top_);
    }
    top_ = std::move(placeholder);
    if (current_ == nullptr) current_ = placeholder_;
}

void TscExpression::AddNode(std::unique_ptr<TscExpressionNode> node) {
    // Adding after Finish is a syntax error.
    if (!building_) RaiseSyntax();
    if (top_ == nullptr) {
        // The first node is the root until an operator comes.
        node->parent = nullptr;
        top_ = std::move(node);
        current_ = top_.get();
        return;
    }
    TscExpressionNode* parent = current_;
    // Two operands in a row, as in "a b", reach here with current_ on an operand and raise a
    // syntax error; an operator fills its left slot before its right, and a third operand under it
    // also fails.
    if (parent == nullptr || !parent->IsOperator()) RaiseSyntax();
    std::unique_ptr<TscExpressionNode>* slot = nullptr;
    if (!parent->left)
        slot = &parent->left;
    else if (!parent->right)
        slot = &parent->right;
    else
        RaiseSyntax();
    node->parent = parent;
    *slot = std::move(node);
    // The new node becomes current_, so a following operator takes it as its candidate left
    // operand.
    current_ = slot->get();
}

void TscExpression::AddOperator(std::string_view text) {
    const std::string upper = runtime::UpperCase(text);
    const OperatorInfo* info = nullptr;
    // The loop doesn't stop at a match: with duplicate texts in kOperators the last row wins.
    for (const OperatorInfo& candidate : kOperators)
        if (candidate.text == upper) info = &candidate;
    if (info == nullptr || info->op == Op::None) RaiseSyntax();
    if (!building_) RaiseSyntax();
    AddPlaceholder();

    switch (info->op) {
        // Prefix operators go in like operands, under current_, and receive their own operand in
        // their left slot.
        case Op::LeftBracket:
        case Op::Not:
        case Op::UnMinus:
            AddNode(MakeOperator(info->op, position_));
            return;
        case Op::RightBracket: {
            TscExpressionNode* bracket = current_;
            while (bracket != nullptr && bracket->Priority() <= 5) bracket = bracket->parent;
            if (bracket == nullptr || bracket->parent == nullptr || !bracket->left) RaiseSyntax();
            TscExpressionNode* parent = bracket->parent;
            std::unique_ptr<TscExpressionNode>& slot = SlotHolding(*parent, bracket);
            std::unique_ptr<TscExpressionNode> child = std::move(bracket->left);
            child->parent = parent;
            current_ = child.get();
            // The content is moved out first, so this assignment frees only the bracket node, and
            // current_ on the content lets the next operator take it as its left operand.
            slot = std::move(child);  // frees the bracket
            return;
        }
        default:
            break;
    }

    std::unique_ptr<TscExpressionNode> node = MakeOperator(info->op, position_);
    const int priority = info->priority;
    TscExpressionNode* candidate = nullptr;
    TscExpressionNode* anchor = current_;
    // Normally the last operand is the candidate left operand and its parent the anchor; directly
    // after "(" the operator starts inside the bracket with no left operand.
    if (current_ == top_.get() && !top_->left) {
        // Nothing added yet: the operator has no left operand.
    } else if (!(current_->IsOperator() &&
                 static_cast<OperatorNode*>(current_)->op == Op::LeftBracket)) {
        candidate = current_;
        anchor = current_->parent;
    }
    // An operator climbs over every anchor whose priority value is not above its own, so smaller
    // values bind tighter and equal ones group left: "a-b-c" becomes "(a-b)-c".
    while (anchor != nullptr && priority >= anchor->Priority()) {
        candidate = anchor;
        anchor = anchor->parent;
    }
    if (anchor == nullptr) RaiseSyntax();
    node->parent = anchor;
    TscExpressionNode* added = node.get();
    // The candidate subtree moves under the new operator as its left operand, and the operator
    // takes the candidate's old slot in the anchor.
    if (candidate != nullptr) {
        std::unique_ptr<TscExpressionNode>& slot = SlotHolding(*anchor, candidate);
        candidate->parent = added;
        node->left = std::move(slot);
        slot = std::move(node);
    } else if (!anchor->left) {
        anchor->left = std::move(node);
    } else if (!anchor->right) {
        anchor->right = std::move(node);
    } else {
        RaiseSyntax();
    }
    // With current_ on the new operator, the next operand fills its right slot.
    current_ = added;
}

// Operands carry no position: only operators' are reported.
void TscExpression::AddConstant(Variant value) {
    AddNode(std::make_unique<ConstantNode>(std::move(value), std::string()));
}

void TscExpression::AddDesignator(std::unique_ptr<TscDesignator> designator) {
    AddNode(std::make_unique<DesignatorNode>(std::move(designator), std::string()));
}

void TscExpression::AddSet(std::unique_ptr<TscSetExpression> set) {
    AddNode(std::make_unique<SetNode>(std::move(set), std::string()));
}

std::string TscExpression::Finish() {
    // A second call returns an empty string without touching the tree.
    if (!building_) return {};
    if (placeholder_ != nullptr) {
        std::unique_ptr<TscExpressionNode> root = std::move(top_);
        placeholder_ = nullptr;
        // The placeholder must hold exactly one subtree, in its left slot; that subtree becomes
        // the root and the placeholder is freed.
        if (!root->left || root->right) RaiseSyntax();
        top_ = std::move(root->left);
        top_->parent = nullptr;
    } else if (top_ == nullptr) {
        // Nothing added at all is a syntax error.
        RaiseSyntax();
    }
    current_ = nullptr;
    building_ = false;

    // Type errors come back as text rather than being raised; the tree is still completed.
    std::string error;
    // An expression of one operand, most of them, takes no walk.
    const bool oneOperand = !top_->left && !top_->right;
    const auto check = [&](std::unique_ptr<TscExpressionNode>& slot) {
        CheckTypes(*slot, script_, error);
    };
    if (oneOperand)
        check(top_);
    else
        PostOrder(top_, check);
    Kind = top_->kind;
    DeclTypeName = top_->typeName;
    const auto* d = AsDesignator(static_cast<const TscExpressionNode*>(top_.get()));
    // The expression is writable only when its root is a designator that is not ReadOnly.
    ReadOnly = d == nullptr || d->designator->ReadOnly;
    // A node's purity is known once its children are folded and marked: one
    // walk does both.
    const bool fold = error.empty();
    const auto finish = [fold](std::unique_ptr<TscExpressionNode>& slot) {
        if (fold) Fold(slot);
        MarkPure(*slot);
    };
    if (oneOperand) {
        finish(top_);
    } else {
        PostOrder(top_, finish);
        // Spines are built only for trees with operators, after folding has settled their shape.
        MakeSpines(top_);
    }
    KeepRoot();
    return error;
}

Variant TscExpression::GetValue() {
    TscExpressionNode* root = Root();
    // With no root, as after TakeAppendChain, the value is Null rather than an error.
    return root != nullptr ? root->Eval() : Variant::Null();
}

const Variant& TscExpression::GetValueRef(Variant& scratch) {
    return ValueRefOf(*this, scratch);
}

bool TscExpression::GetBoolean() {
    return BooleanOf(*this);
}

void TscExpression::SetValue(const Variant& value) {
    // Writes to a read-only expression are dropped without error, and only a root designator can
    // receive one.
    if (ReadOnly) return;
    if (TscDesignator* designator = TopDesignator()) designator->SetValue(value);
}

// Takes a finished subtree as the whole expression without checking or folding it again; its kind
// and type name are used as the node holds them.
void TscExpression::Adopt(std::unique_ptr<TscExpressionNode> root) {
    root->parent = nullptr;
    top_ = std::move(root);
    placeholder_ = nullptr;
    current_ = nullptr;
    building_ = false;
    KeepRoot();
    Kind = top_->kind;
    DeclTypeName = top_->typeName;
    const auto* d = AsDesignator(static_cast<const TscExpressionNode*>(top_.get()));
    ReadOnly = d == nullptr || d->designator->ReadOnly;
}

std::vector<std::unique_ptr<TscExpression>> TscExpression::TakeAppendChain(
    const TscDesignator& target) {
    std::vector<std::unique_ptr<TscExpression>> pieces;
    // Splits only for a plain variable (kind 1) of string or Variant type, on a finished tree; any
    // other case returns an empty vector and leaves the tree as it is.
    if (target.DesignatorKind != 1 || target.LinkedItem == nullptr || top_ == nullptr ||
        building_ || !(target.Kind == fskString || target.Kind == fskVariant))
        return pieces;
    // A long chain sits under a spine node, its operators unchanged.
    TscExpressionNode* top = top_.get();
    if (auto* spine = dynamic_cast<SpineNode*>(top)) top = spine->left.get();
    const auto isPlus = [](const TscExpressionNode* node) {
        return IsBinary(node) && static_cast<const OperatorNode*>(node)->op == Op::Plus &&
               node->left && node->right;
    };
    size_t count = 0;
    const TscExpressionNode* node = top;
    // Counts the "+" nodes down the left edge; the node under the last must name the target
    // variable itself.
    for (; isPlus(node); node = node->left.get()) ++count;
    const auto* first = AsDesignator(node);
    // At least two "+" are needed: "s := s + a" stays whole, while "s := s + a + b + c" counts 3.
    if (count < 2 || first == nullptr || first->variable != target.LinkedItem) return pieces;

    std::unique_ptr<TscExpressionNode> chain =
        top == top_.get() ? std::move(top_) : std::move(top_->left);
    // The expression is left empty; a spine above the chain is freed here.
    top_.reset();
    pieces.resize(count);
    // Peeling from the top fills the vector from its end, so for "s + a + b + c" the pieces are a,
    // b, c in source order; the target's own node is freed at return.
    for (size_t i = count; i-- > 0;) {
        pieces[i] = std::make_unique<TscExpression>(script_);
        pieces[i]->Adopt(std::move(chain->right));
        chain = std::move(chain->left);
    }
    KeepRoot();
    return pieces;
}

char TscExpression::OptimizeAssignment(const TscDesignator& target) {
    // Returns ' ' and leaves the tree unchanged unless the target is a plain variable and the root
    // is +, -, * or / with both operands present.
    if (target.DesignatorKind != 1 || target.LinkedItem == nullptr) return ' ';
    auto* op =
        top_ != nullptr && top_->IsOperator() ? static_cast<OperatorNode*>(top_.get()) : nullptr;
    if (op == nullptr || !op->left || !op->right) return ' ';
    char modificator;
    switch (op->op) {
        case Op::Plus:
            modificator = '+';
            break;
        case Op::Minus:
            modificator = '-';
            break;
        case Op::Mul:
            modificator = '*';
            break;
        case Op::DivFloat:
            modificator = '/';
            break;
        default:
            return ' ';
    }
    const auto isTarget = [&](const TscExpressionNode* node) {
        const auto* d = AsDesignator(node);
        return d != nullptr && d->variable == target.LinkedItem;
    };
    std::unique_ptr<TscExpressionNode> operand;
    // "x := x - e" gives '-' with e as the whole expression; "x := e + x" and "x := e * x" are
    // taken too, but not for string or Variant targets, where "+" may join strings and their order
    // matters.
    if (isTarget(op->left.get())) {
        operand = std::move(op->right);
    } else if ((modificator == '+' || modificator == '*') && isTarget(op->right.get()) &&
               target.LinkedItem->Kind != fskString && target.LinkedItem->Kind != fskVariant) {
        operand = std::move(op->left);
    } else {
        return ' ';
    }
    operand->parent = nullptr;
    // Replacing the root frees the operator node and the target's node with it.
    top_ = std::move(operand);
    KeepRoot();
    Kind = top_->kind;
    DeclTypeName = top_->typeName;
    const auto* d = AsDesignator(static_cast<const TscExpressionNode*>(top_.get()));
    ReadOnly = d == nullptr || d->designator->ReadOnly;
    return modificator;
}

TscCustomVariable* TscExpression::DirectOperand() const {
    const auto* d = AsDesignator(static_cast<const TscExpressionNode*>(top_.get()));
    if (d == nullptr || building_) return nullptr;
    // For a root designator, names the variable it links directly when there is one, else the
    // designator itself; null for any other root and while building.
    return d->variable != nullptr ? d->variable : d->designator.get();
}

TscDesignator* TscExpression::TopDesignator() const {
    const auto* d = AsDesignator(static_cast<const TscExpressionNode*>(top_.get()));
    return d != nullptr && !building_ ? d->designator.get() : nullptr;
}

bool TscExpression::IsPure() const {
    // An empty or unfinished expression counts as impure.
    return top_ != nullptr && !building_ && top_->pure;
}

}  // namespace script
