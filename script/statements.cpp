/*
 * Executes the statement nodes of a parsed script, and each node's Execute runs its line hook,
 * evaluates its expressions and runs its child list. Jumps are signalled through the flow flag
 * word on the shared scope: break, continue and exit set bits, and each loop tests them after a
 * body pass, clears continue before the next pass and clears break when it leaves. Exit is left
 * set for enclosing code. Assignments cache in Prepare whether source and target can be read and
 * written in place through Variant pointers, and Execute relies on those caches, so Prepare must
 * run first.
 */
#include "script/statements.h"

#include <new>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "script/designator.h"
#include "script/expression.h"
#include "script/expression_node.h"
#include "script/run_guard.h"
#include "script/scope.h"

namespace script {

using runtime::Variant;

namespace {

// Break or exit ends a loop; continue only cuts the current pass short, so it is not part of this
// mask.
constexpr TscFlowFlags kEndsLoop = kBreakFlag | kExitFlag;

}  // namespace

// ---- TscStatement ----------------------------------------------------------------------

TscStatement::TscStatement(TscScope& script, std::string position, std::string unit)
    : StmtScript(&script), StmtPos(std::move(position)), StmtUnit(std::move(unit)) {}

TscStatement::~TscStatement() = default;

// A bare statement acts as a block that runs its child list; the else, handler, init and next
// lists are such blocks.
void TscStatement::Execute() {
    RunList();
}

// ---- assignments -------------------------------------------------------------------------

TscAssignmentStmt::~TscAssignmentStmt() = default;

// The designator is the default target; a kind-1 designator that is already linked to an item and
// has nothing deferred is replaced by that item, so writes go to it straight.
void TscAssignmentStmt::Prepare() {
    WriteTarget = TargetDesignator.get();
    if (TargetDesignator->DesignatorKind == 1 && TargetDesignator->LinkedItem != nullptr &&
        TargetDesignator->Deferred == nullptr)
        WriteTarget = TargetDesignator->LinkedItem;
    // When the expression offers no direct operand, the expression itself is the source.
    ReadSource = ValueExpr->DirectOperand();
    if (ReadSource == nullptr) ReadSource = ValueExpr.get();
    // Plain variables and parameters (no conversion on write, not read-only)
    // are read and written in place.
    directSource_ = ReadSource->HoldsValue() ? &ReadSource->Value : nullptr;
    const TscItemClass targetClass = WriteTarget->ItemClass();
    directTarget_ = (targetClass == TscItemClass::Variable || targetClass == TscItemClass::Param) &&
                            !WriteTarget->ReadOnly
                        ? &WriteTarget->Value
                        : nullptr;
    // Set only when the source is the whole expression, so that ValueRefOf can evaluate it into a
    // scratch value.
    sourceExpression_ = ReadSource == ValueExpr.get() ? ValueExpr.get() : nullptr;
}

// The four paths run from the most general to the cheapest: a store through the designator, a copy
// between two direct values, a moved or copied evaluation result, and a plain GetValue.
void TscAssignmentStmt::Execute() {
    RunLine();
    if (directTarget_ == nullptr) {
        // Storing may run script code (indexes, setters): the value is taken
        // first.
        Store(Source());
    } else if (directSource_ != nullptr) {
        *directTarget_ = *directSource_;
    } else if (sourceExpression_ != nullptr) {
        Variant scratch;
        const Variant& value = ValueRefOf(*sourceExpression_, scratch);
        // ValueRefOf returns either a reference to a value that already exists or the scratch it
        // filled; comparing addresses tells which, so a freshly computed value is moved rather
        // than copied.
        if (&value == &scratch)
            *directTarget_ = std::move(scratch);
        else
            *directTarget_ = value;
    } else {
        *directTarget_ = ReadSource->GetValue();
    }
}

// Makes the same choice as Execute; the returned reference may point into scratch, so it is valid
// only while scratch lives.
const Variant& TscAssignmentStmt::SourceRef(Variant& scratch) const {
    if (directSource_ != nullptr) return *directSource_;
    if (sourceExpression_ != nullptr) return ValueRefOf(*sourceExpression_, scratch);
    scratch = ReadSource->GetValue();
    return scratch;
}

TscAssignPlusStmt::~TscAssignPlusStmt() = default;

void TscAssignPlusStmt::Prepare() {
    TscAssignmentStmt::Prepare();
    const TscItemClass targetClass = WriteTarget->ItemClass();
    const bool holdsValue = targetClass == TscItemClass::Variable ||
                            targetClass == TscItemClass::Param ||
                            targetClass == TscItemClass::StringVariable;
    // String variables count here as well, unlike for the plain assignment, so appending to them
    // also works in place.
    appendSlot_ = holdsValue && !WriteTarget->ReadOnly ? &WriteTarget->Value : nullptr;
    // A string variable holds 8-bit text whatever is assigned to it.
    ansiSlot_ = targetClass == TscItemClass::StringVariable;
    // If any piece is not pure, evaluating it may change the target, so Execute keeps the old
    // target value before evaluating.
    impure_ = !ValueExpr->IsPure();
    for (const auto& piece : MorePieces) impure_ = impure_ || !piece->IsPure();
}

// Index 0 is the main value and index k is MorePieces[k-1]; with two extra pieces, Sum from 0
// visits indices 0, 1 and 2.
Variant TscAssignPlusStmt::PieceValue(size_t index) {
    return index == 0 ? Source() : MorePieces[index - 1]->GetValue();
}

Variant TscAssignPlusStmt::Sum(Variant acc, size_t from) {
    for (size_t i = from; i <= MorePieces.size(); ++i) AddTo(acc, PieceValue(i));
    return acc;
}

// Only varString counts as text for a string variable; for other targets any string type, or an
// empty value, can be appended.
bool TscAssignPlusStmt::Appendable(const Variant& value) const {
    return value.IsEmpty() || (ansiSlot_ ? value.Type() == runtime::varString : value.IsString());
}

void TscAssignPlusStmt::Execute() {
    RunLine();
    Variant* slot = appendSlot_;
    if (slot == nullptr) {
        // With no writable slot, the target is read, every piece is added to it, and the result is
        // stored through the designator.
        Store(Sum(Target(), 0));
        return;
    }
    // The in-place add needs exactly one value, a non-text target, the slot being the direct
    // target, and pure pieces, so no piece can change the slot while it is being read.
    if (!slot->IsString() && MorePieces.empty() && slot == DirectTarget() && !impure_) {
        // A number (or anything but text) plus one value, added in place:
        // i := i + 1 costs no more than any other sum.
        Variant scratch;
        AddTo(*slot, SourceRef(scratch));
        return;
    }
    if (!slot->IsString() || !MorePieces.empty()) {
        AppendPieces(*slot);
        return;
    }
    // One value: the frequent s := s + t.
    Variant held;
    // With impure pieces the old target is copied before the source runs, because the source may
    // overwrite it.
    if (impure_) held = *slot;
    Variant scratch;
    const Variant& value = impure_ ? (scratch = Source()) : SourceRef(scratch);
    const Variant& start = impure_ ? held : *slot;
    // A value that is not text falls back to an ordinary "+" on the old value, and the result is
    // stored.
    if (!Appendable(value)) {
        Variant sum = start;
        AddTo(sum, value);
        Store(sum);
        return;
    }
    CheckAppend(start, value);
    // The append happens in place when the pieces are pure or when the slot still holds the value
    // copied before evaluation.
    if (!impure_ || slot->Identical(held)) {
        held.Clear();
        slot->AppendText(value);
        return;
    }
    // The value changed the target: the old value is the one added to.
    Variant sum = std::move(held);
    sum.AppendText(value);
    Store(sum);
}

// Several values, or a target that holds no text yet: the values are
// computed in order, and while they are texts they are kept to be appended
// together at the end (nothing has changed the target in between); a value
// that is no text is added by "+" to the sum so far, and so are the rest.
void TscAssignPlusStmt::AppendPieces(Variant& slot) {
    Variant held = slot;
    // A target that holds no text takes the ordinary "+" sum over all pieces, starting from the
    // copy.
    if (!held.IsString()) {
        Store(Sum(std::move(held), 0));
        return;
    }
    std::vector<Variant> values;
    values.reserve(MorePieces.size() + 1);
    // The length is accumulated over all text pieces and checked before anything is appended; a
    // target of 10 characters with pieces of 3 and 4 characters gives 17. Each piece charges twice
    // its length in work.
    uint64_t length = TextLength(held);
    for (size_t i = 0; i <= MorePieces.size(); ++i) {
        Variant value = PieceValue(i);
        // At the first value that is not text, the texts gathered so far are appended, that value
        // is added with "+", and Sum continues from the next index; for pieces "a", 5, "b" this
        // gives ((old + "a") + 5) + "b".
        if (!Appendable(value)) {
            Variant sum = std::move(held);
            sum.AppendText(values);
            AddTo(sum, value);
            Store(Sum(std::move(sum), i + 1));
            return;
        }
        const size_t added = TextLength(value);
        length += added;
        if (length > kMaxStringLength) StringTooLong();
        ChargeWork(2 * uint64_t{added});
        values.push_back(std::move(value));
    }
    // If evaluating the pieces left the slot unchanged, the texts are appended in place; otherwise
    // they are appended to the old value and the result is stored.
    if (slot.Identical(held)) {
        held.Clear();
        slot.AppendText(values);
        return;
    }
    Variant sum = std::move(held);
    sum.AppendText(values);
    Store(sum);
}

void TscAssignMinusStmt::Execute() {
    RunLine();
    // The target is read before Source runs, so -=, *= and /= work on the old value even if the
    // source changes the target.
    const Variant value = Target();
    Store(value - Source());
}

void TscAssignMulStmt::Execute() {
    RunLine();
    const Variant value = Target();
    Store(value * Source());
}

void TscAssignDivStmt::Execute() {
    RunLine();
    const Variant value = Target();
    Store(value / Source());
}

// ---- calls ---------------------------------------------------------------------------------

TscCallStmt::~TscCallStmt() = default;

// An empty suffix is a plain call whose result is discarded; "-" reads the value and writes it
// back one lower (4 becomes 3), and any other suffix writes it back one higher.
void TscCallStmt::Execute() {
    RunLine();
    if (CallSuffix.empty()) {
        CallDesignator->NeedResult = false;
        (void)CallDesignator->GetValue();
        return;
    }
    const Variant value = CallDesignator->GetValue();
    CallDesignator->SetValue(CallSuffix == "-" ? value - Variant(1) : value + Variant(1));
}

// ---- if, case -------------------------------------------------------------------------------

TscIfStmt::TscIfStmt(TscScope& script, std::string position, std::string unit)
    : TscStatement(script, std::move(position), std::move(unit)),
      ElseList(std::make_unique<TscStatement>(script, StmtPos, StmtUnit)) {}

TscIfStmt::~TscIfStmt() = default;

void TscIfStmt::Execute() {
    RunLine();
    if (BooleanOf(*IfCondition))
        RunList();
    else
        ElseList->ExecuteList();
}

TscCaseSelector::~TscCaseSelector() = default;

TscCaseStmt::TscCaseStmt(TscScope& script, std::string position, std::string unit)
    : TscStatement(script, std::move(position), std::move(unit)),
      ElseList(std::make_unique<TscStatement>(script, StmtPos, StmtUnit)) {}

TscCaseStmt::~TscCaseStmt() = default;

// The case value is evaluated once, before the line hook. Every child must be a TscCaseSelector,
// and only the first selector whose set holds the value runs.
void TscCaseStmt::Execute() {
    const Variant value = CaseValue->GetValue();
    RunLine();
    for (const auto& child : Children) {
        auto& selector = static_cast<TscCaseSelector&>(*child);
        if (selector.SelectorSet->Contains(value)) {
            selector.Execute();
            return;
        }
    }
    ElseList->ExecuteList();
}

// ---- loops ----------------------------------------------------------------------------------

TscRepeatStmt::~TscRepeatStmt() = default;

// The body runs at least once. Break and exit leave before the test, while a cleared continue
// still lets the test run; in WhileMode the loop ends when the condition is false.
void TscRepeatStmt::Execute() {
    RunLine();
    TscScope& script = *StmtScript;
    for (;;) {
        script.CountStep();
        RunList();
        if ((script.FlowFlags & kEndsLoop) != 0) break;
        script.FlowFlags &= ~kContinueFlag;
        const bool condition = BooleanOf(*UntilCondition);
        if (WhileMode ? !condition : condition) break;
    }
    script.FlowFlags &= ~kBreakFlag;
}

TscWhileStmt::~TscWhileStmt() = default;

void TscWhileStmt::Execute() {
    RunLine();
    TscScope& script = *StmtScript;
    // The condition is tested before each pass, so a false first test runs no pass.
    while (BooleanOf(*WhileCondition)) {
        script.CountStep();
        RunList();
        if ((script.FlowFlags & kEndsLoop) != 0) break;
        script.FlowFlags &= ~kContinueFlag;
    }
    script.FlowFlags &= ~kBreakFlag;
}

TscForStmt::~TscForStmt() = default;

void TscForStmt::Execute() {
    // The bounds are read once, before the loop. The count is taken in 64 bits, so -2147483648 to
    // 2147483647 gives 4294967296 passes without overflow.
    const int32_t from = FromExpr->GetValue().AsInteger();
    const int32_t to = ToExpr->GetValue().AsInteger();
    RunLine();
    TscScope& script = *StmtScript;
    // Upward from 1 to 3 gives 3 passes with values 1, 2, 3; downward from 3 to 1 gives 3, 2, 1; a
    // reversed range gives 0 passes.
    const int64_t iterations = IsDownTo ? (from >= to ? int64_t{from} - to + 1 : 0)
                                        : (to >= from ? int64_t{to} - from + 1 : 0);
    const int64_t step = IsDownTo ? -1 : 1;
    int64_t counter = from;
    for (int64_t i = 0; i < iterations; ++i) {
        script.CountStep();
        // The counter lives in a local variable, so writes to the loop variable inside the body do
        // not change the number of passes.
        LoopVariable->Value = Variant(static_cast<int32_t>(counter));
        RunList();
        if ((script.FlowFlags & kEndsLoop) != 0) break;
        script.FlowFlags &= ~kContinueFlag;
        counter += step;
    }
    script.FlowFlags &= ~kBreakFlag;
}

TscVbForStmt::~TscVbForStmt() = default;

void TscVbForStmt::Execute() {
    const Variant from = FromExpr->GetValue();
    const Variant to = ToExpr->GetValue();
    const Variant step = StepExpr ? StepExpr->GetValue() : Variant(1);
    // The sign of the step picks the comparison; from 1 to 10 step 3 gives 1, 4, 7, 10, and 10
    // down to 1 step -4 gives 10, 6, 2.
    const bool negative = step < Variant(0);
    RunLine();
    TscScope& script = *StmtScript;
    Variant counter = from;
    while (negative ? counter >= to : counter <= to) {
        script.CountStep();
        LoopVariable->Value = counter;
        RunList();
        if ((script.FlowFlags & kEndsLoop) != 0) break;
        script.FlowFlags &= ~kContinueFlag;
        counter = counter + step;
    }
    script.FlowFlags &= ~kBreakFlag;
}

TscCppForStmt::TscCppForStmt(TscScope& script, std::string position, std::string unit)
    : TscStatement(script, std::move(position), std::move(unit)),
      InitList(std::make_unique<TscStatement>(script, StmtPos, StmtUnit)),
      NextList(std::make_unique<TscStatement>(script, StmtPos, StmtUnit)) {}

TscCppForStmt::~TscCppForStmt() = default;

void TscCppForStmt::Execute() {
    RunLine();
    TscScope& script = *StmtScript;
    // A break or exit raised by the init list keeps the loop from starting; the next list runs
    // after each pass that ends without break or exit.
    InitList->Execute();
    while ((script.FlowFlags & kEndsLoop) == 0 && BooleanOf(*LoopCondition)) {
        script.CountStep();
        RunList();
        if ((script.FlowFlags & kEndsLoop) != 0) break;
        script.FlowFlags &= ~kContinueFlag;
        NextList->Execute();
    }
    script.FlowFlags &= ~kBreakFlag;
}

// ---- try -------------------------------------------------------------------------------------

TscTryStmt::TscTryStmt(TscScope& script, std::string position, std::string unit)
    : TscStatement(script, std::move(position), std::move(unit)),
      HandlerList(std::make_unique<TscStatement>(script, StmtPos, StmtUnit)) {}

TscTryStmt::~TscTryStmt() = default;

void TscTryStmt::RunFinally() {
    TscScope& script = *StmtScript;
    // Pending flags are cleared so that the handler runs in full, then merged back together with
    // any flags the handler set.
    const TscFlowFlags pending = script.FlowFlags;
    script.FlowFlags = 0;
    HandlerList->Execute();
    script.FlowFlags |= pending;
}

void TscTryStmt::Execute() {
    RunLine();
    TscScope& script = *StmtScript;
    // Without an except block, the handler runs as a finally block on both a normal and an
    // exceptional exit, and the exception is rethrown afterwards.
    if (!IsExceptBlock) {
        try {
            RunList();
        } catch (...) {
            RunFinally();
            throw;
        }
        RunFinally();
        return;
    }
    std::string className;
    std::string message;
    // Only runtime exceptions and failed allocations are caught; any other exception passes
    // through without running the handler.
    try {
        RunList();
        return;
    } catch (const runtime::Exception& e) {
        className = e.ClassName();
        message = e.Message();
    } catch (const std::bad_alloc&) {
        // Memory the system refused is a script exception like any other.
        const runtime::EOutOfMemory outOfMemory("Out of memory");
        className = outOfMemory.ClassName();
        message = outOfMemory.Message();
    }
    // Whatever flow was pending when the exception came is void now.
    script.FlowFlags = 0;
    // The handler reads the class and message of the caught exception through these two script
    // variables.
    script.SetVariableValue("ExceptionClassName", Variant(className));
    script.SetVariableValue("ExceptionMessage", Variant(message));
    HandlerList->Execute();
}

// ---- jumps, with -------------------------------------------------------------------------------

void TscBreakStmt::Execute() {
    // Break sets its bit without running the line hook; the nearest loop clears it when it leaves.
    StmtScript->FlowFlags |= kBreakFlag;
}

void TscContinueStmt::Execute() {
    StmtScript->FlowFlags |= kContinueFlag;
}

// Loops never clear the exit bit, so it stays set through every enclosing loop.
void TscExitStmt::Execute() {
    RunLine();
    StmtScript->FlowFlags |= kExitFlag;
}

TscWithStmt::~TscWithStmt() = default;

void TscWithStmt::Execute() {
    // The names of the block read the hidden variable: it holds the target
    // before any statement of the block runs.
    WithVariable->SetValue(WithDesignator->GetValue());
    RunList();
}

}  // namespace script
