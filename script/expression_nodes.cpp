// The evaluation of expression trees: what each node computes.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/classinfo.h"
#include "runtime/handles.h"
#include "script/conversions.h"
#include "script/expression_tree.h"

namespace script {

// ---- nodes ------------------------------------------------------------------------

TscExpressionNode::~TscExpressionNode() {
    // Each popped node has its children moved out before it is destroyed at the end of the
    // iteration, so its own destructor returns here at once; the tree is freed through a heap
    // vector instead of the call stack.
    if (!left && !right) return;
    std::vector<std::unique_ptr<TscExpressionNode>> pending;
    if (left) pending.push_back(std::move(left));
    if (right) pending.push_back(std::move(right));
    while (!pending.empty()) {
        std::unique_ptr<TscExpressionNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->left) pending.push_back(std::move(node->left));
        if (node->right) pending.push_back(std::move(node->right));
    }
}

// The fallback evaluates into a local scratch and converts; comparison and operator nodes override
// it to skip that Variant.
bool TscExpressionNode::EvalBool() {
    runtime::Variant scratch;
    return EvalRef(scratch).AsBoolean();
}

namespace expr {

// Maps a computed value back to a type kind: Boolean to Bool, Single, Double and Currency to
// Float, both string types to String, and every other type, Null and Empty included, to Integer.
TscTypeKind KindOfValue(const Variant& v) {
    switch (v.Type()) {
        case runtime::varBoolean:
            return fskBool;
        case runtime::varSingle:
        case runtime::varDouble:
        case runtime::varCurrency:
            return fskFloat;
        case runtime::varString:
        case runtime::varOleStr:
            return fskString;
        default:
            return fskInt;
    }
}

namespace {

// The operations bound into the arithmetic and comparison nodes; the
// Variant operators take Integer pairs inline.
template <Op kOp>
Variant Arithmetic(const Variant& a, const Variant& b) {
    if constexpr (kOp == Op::Plus) {
        CheckConcatenation(a, b);
        return a + b;
    } else if constexpr (kOp == Op::Minus) {
        return a - b;
    } else if constexpr (kOp == Op::Mul) {
        return a * b;
    } else if constexpr (kOp == Op::DivFloat) {
        return a / b;
    } else if constexpr (kOp == Op::DivInt) {
        return runtime::VarIntDiv(a, b);
    } else if constexpr (kOp == Op::Mod) {
        return runtime::VarMod(a, b);
    } else if constexpr (kOp == Op::Shl) {
        return runtime::VarShl(a, b);
    } else if constexpr (kOp == Op::Shr) {
        return runtime::VarShr(a, b);
    } else {
        static_assert(kOp == Op::Xor);
        return runtime::VarXor(a, b);
    }
}

// Whether Arithmetic<op> of a and b is an Integer operation done inline,
// without a call.
template <Op kOp>
[[gnu::always_inline]] inline bool InlineIntegers(const Variant& a, const Variant& b) {
    using runtime::VariantAccess;
    // True only for two Integers under + - *, or under div and mod by a divisor other than 0 and
    // -1; those divisors, and /, shl, shr and xor, always take the call.
    if (!VariantAccess::BothInteger(a, b)) return false;
    if constexpr (kOp == Op::Plus || kOp == Op::Minus || kOp == Op::Mul) return true;
    if constexpr (kOp == Op::DivInt || kOp == Op::Mod)
        return VariantAccess::Int(b) != 0 && VariantAccess::Int(b) != -1;
    return false;
}

// Arithmetic<op> for an operation known only at run time.
Variant ApplyArithmetic(Op op, const Variant& a, const Variant& b) {
    // Run-time dispatch over the same instantiations that ArithmeticNode binds at compile time;
    // used by the generic OperatorNode and by Combine.
    switch (op) {
        case Op::Plus:
            return Arithmetic<Op::Plus>(a, b);
        case Op::Minus:
            return Arithmetic<Op::Minus>(a, b);
        case Op::Mul:
            return Arithmetic<Op::Mul>(a, b);
        case Op::DivFloat:
            return Arithmetic<Op::DivFloat>(a, b);
        case Op::DivInt:
            return Arithmetic<Op::DivInt>(a, b);
        case Op::Mod:
            return Arithmetic<Op::Mod>(a, b);
        case Op::Shl:
            return Arithmetic<Op::Shl>(a, b);
        case Op::Shr:
            return Arithmetic<Op::Shr>(a, b);
        default:  // Op::Xor: only the arithmetic operations come here
            return Arithmetic<Op::Xor>(a, b);
    }
}

// <> is computed as the negation of =, and every comparison path in this file does the same.
template <Op kOp>
bool Comparison(const Variant& a, const Variant& b) {
    if constexpr (kOp == Op::Great) {
        return a > b;
    } else if constexpr (kOp == Op::Less) {
        return a < b;
    } else if constexpr (kOp == Op::LessEq) {
        return a <= b;
    } else if constexpr (kOp == Op::GreatEq) {
        return a >= b;
    } else if constexpr (kOp == Op::NonEq) {
        return !(a == b);
    } else {
        static_assert(kOp == Op::Eq);
        return a == b;
    }
}

// + - * / div mod shl shr xor: one class per operation, so the operation
// is compiled into the node.
template <Op kOp>
class ArithmeticNode final : public OperatorNode {
  public:
    explicit ArithmeticNode(std::string position) : OperatorNode(kOp, std::move(position)) {}

    // leftValue and rightValue point at values the operands hold in place; they are null when an
    // operand has to be computed. With i an Integer 4, i + 1 takes this path and leaves 5 in
    // scratch.
    const Variant& EvalRef(Variant& scratch) override {
        // Two Integers held in place (i + 1, n - 2, s mod 7 with s an
        // Integer): computed here, before anything else needs a register.
        if (leftValue != nullptr && rightValue != nullptr &&
            InlineIntegers<kOp>(*leftValue, *rightValue)) [[likely]] {
            scratch = Arithmetic<kOp>(*leftValue, *rightValue);
            return scratch;
        }
        return EvalOperands(scratch);
    }
    [[gnu::noinline]] const Variant& EvalOperands(Variant& scratch) {
        // A computed left operand lands in scratch. When the right operand is impure, a left value
        // read in place is first copied into scratch, so a call on the right that changes that
        // variable cannot change the left value used.
        const Variant* a = leftValue != nullptr ? leftValue : &Operand(left, scratch);
        if (!rightIsPure && a != &scratch) {
            scratch = *a;
            a = &scratch;
        }
        // When the left value is in scratch, Combine folds the right operand into it; otherwise
        // the result is computed from the held left value.
        if (a == &scratch) {
            // The left value is a temporary of this node's own: a + b + c
            // grows one text instead of copying it at every operator.
            Combine(scratch);
        } else if (rightValue != nullptr) {
            scratch = Arithmetic<kOp>(*a, *rightValue);
        } else {
            // The right operand gets its own scratch, so the result can be assigned to scratch
            // without overwriting an operand.
            Variant rightScratch;
            scratch = Arithmetic<kOp>(*a, Operand(right, rightScratch));
        }
        return scratch;
    }
    // Applies this node's operation to the running value acc and the right operand: + appends
    // through AddTo, and the others replace acc with the result.
    void Combine(Variant& acc) override {
        if (rightValue != nullptr) {
            CombineWith(acc, *rightValue);
            return;
        }
        Variant rightScratch;
        CombineWith(acc, Operand(right, rightScratch));
    }
    static void CombineWith(Variant& acc, const Variant& b) {
        if constexpr (kOp == Op::Plus)
            AddTo(acc, b);
        else
            acc = Arithmetic<kOp>(acc, b);
    }
};

// The six comparisons.
template <Op kOp>
class ComparisonNode final : public OperatorNode {
  public:
    explicit ComparisonNode(std::string position) : OperatorNode(kOp, std::move(position)) {}

    // Two held Integers are compared directly; with i an Integer 3, i < 10 returns true without
    // building a Variant.
    bool EvalBool() override {
        // Two Integers held in place: compared before anything else needs a
        // register.
        if (leftValue != nullptr && rightValue != nullptr &&
            runtime::VariantAccess::BothInteger(*leftValue, *rightValue)) [[likely]]
            return Comparison<kOp>(*leftValue, *rightValue);
        return CompareOperands();
    }
    [[gnu::noinline]] bool CompareOperands() {
        // Held operands that are not both Integers, such as two String variables, are still
        // compared without copying.
        if (leftValue != nullptr && rightValue != nullptr)
            return Comparison<kOp>(*leftValue, *rightValue);
        Variant leftScratch;
        const Variant* a = leftValue != nullptr ? leftValue : &Operand(left, leftScratch);
        // The same copy rule as EvalOperands: an impure right operand could change the variable
        // the left value is read from.
        if (!rightIsPure && a != &leftScratch) {
            leftScratch = *a;
            a = &leftScratch;
        }
        if (rightValue != nullptr) return Comparison<kOp>(*a, *rightValue);
        Variant rightScratch;
        return Comparison<kOp>(*a, Operand(right, rightScratch));
    }
    const Variant& EvalRef(Variant& scratch) override {
        scratch = Variant(EvalBool());
        return scratch;
    }
    // acc is replaced by the Boolean result of comparing it with the right operand.
    void Combine(Variant& acc) override {
        Variant rightScratch;
        const Variant& b = rightValue != nullptr ? *rightValue : Operand(right, rightScratch);
        acc = Variant(Comparison<kOp>(acc, b));
    }
};

// One plain function per node class and operation, so that MakeOperator's table can hold function
// pointers.
template <template <Op> class Node, Op kOp>
std::unique_ptr<OperatorNode> NewNode(std::string position) {
    return std::make_unique<Node<kOp>>(std::move(position));
}

}  // namespace

// Arithmetic and comparison operators get a node with the operation compiled in. Every other
// operator (StrCat, and, or, not, unary minus, in, is, brackets) gets the generic OperatorNode,
// which switches on op at each evaluation. The table is searched linearly.
std::unique_ptr<OperatorNode> MakeOperator(Op op, std::string position) {
    static constexpr struct {
        Op op;
        std::unique_ptr<OperatorNode> (*make)(std::string position);
    } kBound[] = {
        {Op::Plus, NewNode<ArithmeticNode, Op::Plus>},
        {Op::Minus, NewNode<ArithmeticNode, Op::Minus>},
        {Op::Mul, NewNode<ArithmeticNode, Op::Mul>},
        {Op::DivFloat, NewNode<ArithmeticNode, Op::DivFloat>},
        {Op::DivInt, NewNode<ArithmeticNode, Op::DivInt>},
        {Op::Mod, NewNode<ArithmeticNode, Op::Mod>},
        {Op::Shl, NewNode<ArithmeticNode, Op::Shl>},
        {Op::Shr, NewNode<ArithmeticNode, Op::Shr>},
        {Op::Xor, NewNode<ArithmeticNode, Op::Xor>},
        {Op::Great, NewNode<ComparisonNode, Op::Great>},
        {Op::Less, NewNode<ComparisonNode, Op::Less>},
        {Op::LessEq, NewNode<ComparisonNode, Op::LessEq>},
        {Op::GreatEq, NewNode<ComparisonNode, Op::GreatEq>},
        {Op::NonEq, NewNode<ComparisonNode, Op::NonEq>},
        {Op::Eq, NewNode<ComparisonNode, Op::Eq>},
    };
    for (const auto& row : kBound)
        if (row.op == op) return row.make(std::move(position));
    return std::make_unique<OperatorNode>(op, std::move(position));
}

// Returns a constant's value, or the own Value of a designator that resolved to a variable, read
// without evaluating. Sets, operators and designators with no variable give null and must be
// evaluated each time.
const Variant* OperatorNode::HeldValue(TscExpressionNode* node) {
    if (auto* constant = AsConstant(node)) return &constant->value;
    if (auto* designator = AsDesignator(node))
        return designator->variable != nullptr ? &designator->variable->Value : nullptr;
    return nullptr;
}

// A set value laid out as elements, with a range stored as low, Null, high.
bool InSetValue(const Variant& value, const Variant& set) {
    // Only a one-dimensional array counts as a set value; anything else contains nothing. With
    // elements 1, Null, 5, 9 scanned from the low bound, the value 3 falls in the range 1..5, and
    // 9 matches the single element after that range.
    if (set.ArrayDimCount() != 1) return false;
    const int32_t low = set.ArrayLowBound(1);
    const int32_t high = set.ArrayHighBound(1);
    int32_t i = low;
    while (i <= high) {
        const Variant element = set.GetElement({i});
        // A Null at i + 1 marks a range only when an element at i + 2 exists; otherwise the
        // element is compared on its own.
        if (i + 2 <= high && set.GetElement({i + 1}).IsNull()) {
            if (value >= element && value <= set.GetElement({i + 2})) return true;
            i += 3;
        } else {
            if (value == element) return true;
            ++i;
        }
    }
    return false;
}

bool OperatorNode::InSet(const Variant& value) {
    // A set written in the expression answers through its own Contains; any other right operand is
    // evaluated and searched as a set value.
    if (auto* setNode = AsSet(right.get())) return setNode->set->Contains(value);
    Variant set;
    return InSetValue(value, Operand(right, set));
}

bool OperatorNode::IsInstance(const Variant& value) {
    auto* target = AsDesignator(right.get());
    // The right operand must be a designator whose first step is a class variable with class
    // information. Anything else, or a Null or Empty value, gives false rather than an error.
    if (target == nullptr || target->designator->StepCount() == 0) return false;
    TscCustomVariable* first = target->designator->Step(0)->Ref;
    if (first == nullptr || first->ItemClass() != TscItemClass::ClassVariable) return false;
    const runtime::TClassInfo* classInfo = static_cast<TscClassVariable*>(first)->ClassRef;
    if (value.IsNull() || value.IsEmpty() || classInfo == nullptr) return false;
    // The value is read as an Int64 handle; a handle that ObjectOfHandle maps to no object gives
    // false.
    const runtime::TObject* object = runtime::ObjectOfHandle(value.AsInt64());
    return object != nullptr && object->InheritsFrom(*classInfo);
}

bool OperatorNode::Compare() {
    Variant ls, rs;
    // Evaluate supplies both operands, with ls and rs as scratch; any op not listed is treated as
    // =.
    const Operands o = Evaluate(ls, rs);
    switch (op) {
        case Op::Great:
            return o.a > o.b;
        case Op::Less:
            return o.a < o.b;
        case Op::LessEq:
            return o.a <= o.b;
        case Op::GreatEq:
            return o.a >= o.b;
        case Op::NonEq:
            return !(o.a == o.b);
        default:
            return o.a == o.b;
    }
}

bool OperatorNode::EvalBool() {
    switch (op) {
        case Op::Great:
        case Op::Less:
        case Op::LessEq:
        case Op::GreatEq:
        case Op::NonEq:
        case Op::Eq:
            return Compare();
        case Op::In: {
            Variant scratch;
            return InSet(Operand(left, scratch));
        }
        case Op::Is: {
            Variant scratch;
            return IsInstance(Operand(left, scratch));
        }
        // With two Boolean operands, or skips the right operand when the left is true, and and
        // skips it when the left is false; a missing operand counts as false.
        case Op::Or:
            if (bothBoolean) return (left && left->EvalBool()) || (right && right->EvalBool());
            break;
        case Op::And:
            if (bothBoolean) return left && left->EvalBool() && right && right->EvalBool();
            break;
        // None and ( pass the Boolean request to their operand; every other case converts the
        // result of EvalRef.
        case Op::None:
        case Op::LeftBracket:
            if (left) return left->EvalBool();
            break;
        default:
            break;
    }
    Variant scratch;
    return EvalRef(scratch).AsBoolean();
}

const Variant& OperatorNode::EvalRef(Variant& scratch) {
    Variant ls, rs;
    switch (op) {
        case Op::None:
        case Op::LeftBracket:
        case Op::RightBracket:
            // Pass-through nodes return their operand's reference as is, so a bracketed variable
            // is not copied.
            return Operand(left, scratch);
        case Op::Great:
        case Op::Less:
        case Op::LessEq:
        case Op::GreatEq:
        case Op::NonEq:
        case Op::Eq:
        case Op::In:
        case Op::Is:
            scratch = Variant(EvalBool());
            return scratch;
        case Op::Plus:
        case Op::Minus:
        case Op::Mul:
        case Op::DivFloat:
        case Op::DivInt:
        case Op::Mod:
        case Op::Shl:
        case Op::Shr:
        case Op::Xor: {
            const Operands o = Evaluate(ls, rs);
            scratch = ApplyArithmetic(op, o.a, o.b);
            return scratch;
        }
        case Op::StrCat: {
            const Operands o = Evaluate(ls, rs);
            CheckConcatenation(o.a, o.b);
            // When the left value is a String, both sides are joined as text; otherwise Variant +
            // decides.
            scratch = o.a.Type() == runtime::varString ? Variant(o.a.AsString() + o.b.AsString())
                                                       : o.a + o.b;
            return scratch;
        }
        case Op::Or:
            // or of two Booleans returns the left value when it is true and the right operand's
            // value otherwise; scratch can be reused because the left value is no longer needed.
            // Other operands go to VarOr.
            if (bothBoolean) {
                const Variant& a = Operand(left, scratch);
                return a.AsBoolean() ? a : Operand(right, scratch);
            } else {
                const Operands o = Evaluate(ls, rs);
                scratch = runtime::VarOr(o.a, o.b);
                return scratch;
            }
        case Op::And:
            // and mirrors or: a false left value is the result; otherwise the right operand's
            // value is.
            if (bothBoolean) {
                const Variant& a = Operand(left, scratch);
                return a.AsBoolean() ? Operand(right, scratch) : a;
            } else {
                const Operands o = Evaluate(ls, rs);
                scratch = runtime::VarAnd(o.a, o.b);
                return scratch;
            }
        case Op::Not:
            scratch = runtime::VarNot(Operand(left, ls));
            return scratch;
        case Op::UnMinus:
            scratch = runtime::VarNeg(Operand(left, ls));
            return scratch;
    }
    scratch = Variant::Null();
    return scratch;
}

// acc holds the left operand's already computed value, so only the right operand is evaluated
// here; in and is test acc itself.
void OperatorNode::Combine(Variant& acc) {
    Variant rs;
    switch (op) {
        case Op::Great:
        case Op::Less:
        case Op::LessEq:
        case Op::GreatEq:
        case Op::NonEq:
        case Op::Eq: {
            const Variant& b = rightValue != nullptr ? *rightValue : Operand(right, rs);
            acc = Variant(op == Op::Great     ? acc > b
                          : op == Op::Less    ? acc < b
                          : op == Op::LessEq  ? acc <= b
                          : op == Op::GreatEq ? acc >= b
                          : op == Op::NonEq   ? !(acc == b)
                                              : acc == b);
            return;
        }
        case Op::In:
            acc = Variant(InSet(acc));
            return;
        case Op::Is:
            acc = Variant(IsInstance(acc));
            return;
        case Op::StrCat: {
            const Variant& b = Operand(right, rs);
            CheckConcatenation(acc, b);
            acc =
                acc.Type() == runtime::varString ? Variant(acc.AsString() + b.AsString()) : acc + b;
            return;
        }
        case Op::Or:
            // As in EvalRef: a true acc stays, and the right operand runs only when acc is false.
            if (!bothBoolean)
                acc = runtime::VarOr(acc, Operand(right, rs));
            else if (!acc.AsBoolean())
                acc = Operand(right, rs);
            return;
        case Op::And:
            // A false acc stays, and the right operand runs only when acc is true.
            if (!bothBoolean)
                acc = runtime::VarAnd(acc, Operand(right, rs));
            else if (acc.AsBoolean())
                acc = Operand(right, rs);
            return;
        default:
            // Any other op goes through ApplyArithmetic, with acc as the left operand.
            acc = ApplyArithmetic(op, acc, Operand(right, rs));
            return;
    }
}

// Null nodes, non-operators, unary operators and pass-through nodes are not binary; every other
// operator is, including comparisons, in, is, and, or and StrCat. SpineLength and MakeSpines use
// this to find runs.
bool IsBinary(const TscExpressionNode* node) {
    if (node == nullptr || !node->IsOperator()) return false;
    switch (static_cast<const OperatorNode*>(node)->op) {
        case Op::None:
        case Op::LeftBracket:
        case Op::RightBracket:
        case Op::Not:
        case Op::UnMinus:
            return false;
        default:
            return true;
    }
}

// A long run of left-grouped operators, a - b + c - ... as written: the

}  // namespace expr

}  // namespace script
