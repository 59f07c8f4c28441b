// The passes that finish an expression tree: result types, folding of
// constants, purity, and spines over long runs of operators.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/exceptions.h"
#include "script/conversions.h"
#include "script/expression_tree.h"

namespace script::expr {

namespace {

// Which operators a left operand of each kind allows.
bool Allowed(TscTypeKind kind, Op op) {
    // Only the left operand's kind is checked here; CheckTypes tests the right one for
    // compatibility. Class operands get only = and <> here, since is between two classes is
    // accepted separately in CheckTypes. Kinds not listed (Integer, Float, Variant and others)
    // allow every operator.
    switch (kind) {
        case fskBool:
            return op == Op::NonEq || op == Op::Eq || op == Op::Or || op == Op::Xor ||
                   op == Op::And || op == Op::Not;
        case fskChar:
        case fskString:
            return IsComparison(op) || op == Op::Plus || op == Op::StrCat || op == Op::In;
        case fskClass:
        case fskArray:
            return op == Op::NonEq || op == Op::Eq;
        default:
            return true;
    }
}

}  // namespace

// Runs shorter than this stay nested calls.
constexpr size_t kMinSpineLength = 16;

// Counts the binary operators reached by following left children; a - b + c, grouped as (a - b) +
// c, gives 2, and a null or non-binary node gives 0.
size_t SpineLength(const TscExpressionNode* node) {
    size_t length = 0;
    for (; IsBinary(node); node = node->left.get()) ++length;
    return length;
}

// Puts a SpineNode over every long run of left-grouped operators.
void MakeSpines(std::unique_ptr<TscExpressionNode>& root) {
    // An explicit stack instead of recursion, because a flat run of thousands of terms is as deep
    // as it is long; slots are stacked so that a run can be replaced where it hangs.
    WalkStack<std::unique_ptr<TscExpressionNode>*> pending;
    pending.push_back(&root);
    while (!pending.empty()) {
        std::unique_ptr<TscExpressionNode>& slot = *pending.back();
        pending.pop_back();
        TscExpressionNode* node = slot.get();
        if (!IsBinary(node)) {
            if (node->left) pending.push_back(&node->left);
            if (node->right) pending.push_back(&node->right);
            continue;
        }
        if (SpineLength(node) < kMinSpineLength) {
            if (node->left) pending.push_back(&node->left);
            if (node->right) pending.push_back(&node->right);
            continue;
        }
        // The SpineNode takes over the run. Only the members' right operands and the left operand
        // of spine.front() are queued, because the other left children are members of the run.
        auto spine = std::make_unique<SpineNode>(std::move(slot));
        for (OperatorNode* member : spine->spine)
            if (member->right) pending.push_back(&member->right);
        if (spine->spine.front()->left) pending.push_back(&spine->spine.front()->left);
        slot = std::move(spine);
    }
}

// Gives an operator its result kind from its operands'; when they do not
// fit, the first such operator leaves its position in `error`.
void CheckTypes(TscExpressionNode& node, const TscScope& script, std::string& error) {
    if (!node.IsOperator()) return;
    auto& op = static_cast<OperatorNode&>(node);
    static const std::string kNoName;
    // A missing operand counts as a Variant with no type name.
    const TscTypeKind lk = op.left ? op.left->kind : fskVariant;
    const std::string& ln = op.left ? op.left->typeName : kNoName;
    const TscTypeKind rk = op.right ? op.right->kind : fskVariant;
    const std::string& rn = op.right ? op.right->typeName : kNoName;
    if (op.op == Op::None || op.op == Op::LeftBracket || op.op == Op::RightBracket) {
        op.kind = lk;
        op.typeName = ln;
        return;
    }
    op.bothBoolean = lk == fskBool && rk == fskBool;
    // is between two class operands is accepted outright; anything else needs compatible types and
    // an operator that the left kind allows.
    const bool accepted = (op.op == Op::Is && lk == fskClass && rk == fskClass) ||
                          (TypesCompatible(lk, ln, rk, rn, script) && Allowed(lk, op.op));
    // The left type stays the result even when the check fails, so operators above still get a
    // kind; only the first failure's position is kept.
    op.kind = lk;
    op.typeName = ln;
    if (!accepted) {
        if (error.empty()) error = op.position;
        return;
    }
    // Comparisons, in and is give Boolean. / of two Integers and any Integer-Float mix give Float
    // (7 / 2 and 7 + 2.5 are Float, 7 div 2 stays Integer); otherwise the left type stands.
    if (IsComparison(op.op) || op.op == Op::In || op.op == Op::Is) {
        op.kind = fskBool;
        op.typeName.clear();
    } else if ((op.op == Op::DivFloat && lk == fskInt && rk == fskInt) ||
               (lk == fskInt && rk == fskFloat) || (lk == fskFloat && rk == fskInt)) {
        op.kind = fskFloat;
        op.typeName.clear();
    }
}

bool AllConstant(const TscExpressionNode& node) {
    const auto isConstant = [](const std::unique_ptr<TscExpressionNode>& child) {
        return child == nullptr ||
               AsConstant(static_cast<const TscExpressionNode*>(child.get())) != nullptr;
    };
    return isConstant(node.left) && isConstant(node.right);
}

// The replacement keeps the folded node's kind, type name, position and parent, so checks and
// error positions above it are unaffected.
std::unique_ptr<TscExpressionNode> ConstantLike(Variant value, const TscExpressionNode& node) {
    auto constant = std::make_unique<ConstantNode>(std::move(value), node.position);
    constant->kind = node.kind;
    constant->typeName = node.typeName;
    constant->parent = node.parent;
    return constant;
}

// Replaces a constant's name, and an operator whose operands are constants
// now, by the value. An operation that fails (1 div 0) stays, to fail when
// it runs.
void Fold(std::unique_ptr<TscExpressionNode>& slot) {
    TscExpressionNode& node = *slot;
    // A designator folds only when it resolves to a variable marked IsConstant; that variable's
    // current Value is copied in.
    if (auto* d = AsDesignator(&node)) {
        if (d->variable != nullptr && d->variable->IsConstant)
            slot = ConstantLike(d->variable->Value, node);
        return;
    }
    if (!node.IsOperator()) return;
    auto& op = static_cast<OperatorNode&>(node);
    // is never folds, and neither does a node with no operands. An operator folds only when its
    // children are already ConstantNodes (a missing one counts), so 1 + 2 + 3 collapses fully only
    // if the inner 1 + 2 is folded first.
    if (op.op == Op::Is || (!op.left && !op.right) || !AllConstant(op)) return;
    Variant value;
    try {
        value = op.Eval();
    } catch (const runtime::Exception&) {
        return;
    }
    slot = ConstantLike(std::move(value), node);
}

bool IsPureDesignator(const TscDesignator& designator) {
    // A deferred designator, a step with no resolved Ref, or a step that is not a variable,
    // parameter, array helper or string helper makes it impure; so does any argument that is not a
    // pure TscExpression.
    if (designator.Deferred != nullptr) return false;
    for (int i = 0; i < designator.StepCount(); ++i) {
        const TscDesignatorItem& step = *designator.Step(i);
        if (step.Ref == nullptr) return false;
        const TscItemClass itemClass = step.Ref->ItemClass();
        const bool readsData = step.Ref->IsVariable() || itemClass == TscItemClass::Param ||
                               itemClass == TscItemClass::ArrayHelper ||
                               itemClass == TscItemClass::StringHelper;
        if (!readsData) return false;
        for (int a = 0; a < step.ArgCount(); ++a) {
            const auto* arg = dynamic_cast<const TscExpression*>(step.Arg(a));
            if (arg == nullptr || !arg->IsPure()) return false;
        }
    }
    return true;
}

// Whether the node's subtree is pure, its children's purity known; an
// operator learns which of its operands it may read in place.
void MarkPure(TscExpressionNode& node) {
    // Constants are pure, designators as IsPureDesignator says, sets when every present entry is a
    // pure TscExpression, and other nodes when every child they have is pure, so children must be
    // marked first.
    if (AsConstant(&node) != nullptr) {
        node.pure = true;
    } else if (const auto* d = AsDesignator(&node)) {
        node.pure = IsPureDesignator(*d->designator);
    } else if (const auto* s = AsSet(&node)) {
        node.pure = true;
        for (int i = 0; i < s->set->EntryCount(); ++i) {
            const auto* entry = dynamic_cast<const TscExpression*>(s->set->Entry(i));
            if (s->set->Entry(i) != nullptr && (entry == nullptr || !entry->IsPure()))
                node.pure = false;
        }
    } else {
        node.pure = (!node.left || node.left->pure) && (!node.right || node.right->pure);
    }
    // Prepare receives whether the right operand is absent or pure; the nodes use this to decide
    // whether a left value read in place must be copied before the right operand runs.
    if (node.IsOperator())
        static_cast<OperatorNode&>(node).Prepare(!node.right || node.right->pure);
}

}  // namespace script::expr
