/*
 * Reads and assigns a script designator, a chain of steps such as a name, a member, an index or a
 * call. Evaluate walks the steps in order, and each step receives the value and item the previous
 * one produced, with its arguments passed through its parameter items. ResolveKind recognises
 * three simple shapes: one variable, one character of a string variable, and one element of an
 * array variable. MakeFast needs ResolveKind's result and picks a fast path for these shapes or
 * for a lone procedure call. GetValue and SetValue take that path, or else build any deferred
 * designator and run the general walk.
 */
#include "script/designator.h"

#include <new>

#include "runtime/exceptions.h"
#include "script/expression.h"
#include "script/expression_node.h"
#include "script/proc_call.h"
#include "script/run_guard.h"
#include "script/scope.h"

namespace script {

using runtime::Variant;

namespace {

// Arguments of a step are computed into a buffer on the stack up to this
// count.
constexpr int kInlineArgs = 8;

}  // namespace

// A designator has no name or type of its own and holds a variant value.
TscDesignator::TscDesignator(TscScope& script)
    : TscCustomVariable(TscItemClass::Designator, std::string(), std::string(), fskVariant),
      Script(&script) {}

TscDesignator::~TscDesignator() = default;

// `steps_` owns each added step, and the returned reference points into it.
TscDesignatorItem& TscDesignator::AddStep(std::unique_ptr<TscDesignatorItem> step) {
    return *steps_.Add(std::move(step));
}

Variant TscDesignator::GetValue() {
    switch (fast_) {
        case Fast::Variable:
            return LinkedItem->Value;
        case Fast::Char:
            return GetChar();
        case Fast::Element:
            // The fast element form first gives the helper its array and index values.
            PrepareHelper();
            return FastRef->GetValue();
        case Fast::Call:
            return GetCall();
        case Fast::None:
            break;
    }
    // Only the general path builds a deferred designator.
    BuildDeferred();
    return Evaluate(Variant::Null(), false);
}

void TscDesignator::SetValue(const Variant& value) {
    switch (fast_) {
        case Fast::Variable:
            LinkedItem->SetValue(value);
            return;
        case Fast::Char:
            SetChar(value);
            return;
        case Fast::Element:
            PrepareHelper();
            FastRef->SetValue(value);
            return;
        case Fast::Call:
        case Fast::None:
            break;
    }
    BuildDeferred();
    (void)Evaluate(value, true);
}

void TscDesignator::ResolveKind() {
    // Every field ResolveKind may set is reset first, so a designator that no longer fits a shape
    // keeps no stale link.
    DesignatorKind = 0;
    LinkedItem = nullptr;
    FastRef = nullptr;
    IndexStep = nullptr;
    const int count = steps_.Count();
    if (count == 0) return;
    const TscCustomVariable* last = steps_.Last()->Ref;
    Kind = last->Kind;
    DeclTypeName = last->DeclTypeName;
    ReadOnly = last->ReadOnly;
    // A constructor as the last step yields a class, typed as the step before it.
    if (Kind == fskConstructor) {
        Kind = fskClass;
        if (count >= 2) DeclTypeName = steps_.Items(count - 2)->Ref->DeclTypeName;
    }
    TscDesignatorItem& firstStep = *steps_.Items(0);
    TscCustomVariable* first = firstStep.Ref;
    // Each fast shape begins with a first step that takes no arguments and holds a value.
    if (firstStep.ArgCount() != 0 || !first->HoldsValue()) return;
    if (count == 1) {
        // A parameter is read and written like a variable.

        DesignatorKind = 1;
        LinkedItem = first;
        return;
    }
    if (count != 2) return;
    TscDesignatorItem& second = *steps_.Items(1);
    // In the string shape, a string variable is followed by its string helper with at least one
    // argument. `FastRef` is the index expression, read on each access.
    if (first->ItemClass() == TscItemClass::StringVariable &&
        second.Ref->ItemClass() == TscItemClass::StringHelper && second.ArgCount() >= 1) {
        DesignatorKind = 2;
        LinkedItem = first;
        FastRef = second.Arg(0);
    } else if (first->IsVariable() && first->Kind == fskArray && first->LinkedItem != nullptr &&
               second.Ref == first->LinkedItem) {
        DesignatorKind = 3;
        LinkedItem = first;
        FastRef = first->LinkedItem;
        IndexStep = &second;
    }
}

void TscDesignator::TakeOver(TscDesignator& other) {
    // Swapping hands `other` the old steps, which go with it. `fast_` and `Deferred` are not taken
    // over.
    steps_.Swap(other.steps_);
    DesignatorKind = other.DesignatorKind;
    FastRef = other.FastRef;
    IndexStep = other.IndexStep;
    Kind = other.Kind;
    DeclTypeName = other.DeclTypeName;
    ReadOnly = other.ReadOnly;
    LinkedItem = other.LinkedItem;
}

void TscDesignator::MakeFast() {
    // This reads DesignatorKind, so ResolveKind must run first. A lone Proc step with no deferred
    // build pending becomes a direct call.
    switch (DesignatorKind) {
        case 1:
            fast_ = Fast::Variable;
            return;
        case 2:
            fast_ = Fast::Char;
            return;
        case 3:
            fast_ = Fast::Element;
            return;
        default:
            if (Deferred == nullptr && steps_.Count() == 1 &&
                steps_.Items(0)->Ref->ItemClass() == TscItemClass::Proc)
                fast_ = Fast::Call;
            return;
    }
}

void TscDesignator::BuildDeferred() {
    if (Deferred == nullptr) return;
    // A build that fails keeps the element, so the next evaluation fails the
    // same way instead of acting on the unresolved first name alone.
    std::unique_ptr<TscDesignator> built = Deferred->Build(*Script);
    TakeOver(*built);
    // `Deferred` is reset only after TakeOver has succeeded.
    Deferred.reset();
}

namespace {

// The argument values of one step: on the stack up to kInlineArgs, exactly
// as many as there are arguments.
class ArgValues {
  public:
    explicit ArgValues(int count) : count_(count) {
        // Each Variant is constructed in place, in the inline buffer up to eight arguments or in
        // raw heap memory beyond that. For example, 3 arguments stay on the stack, while 10 take a
        // heap block of 10.
        data_ = count <= kInlineArgs ? reinterpret_cast<Variant*>(inline_)
                                     : static_cast<Variant*>(::operator new(
                                           sizeof(Variant) * static_cast<size_t>(count)));
        for (int i = 0; i < count; ++i) new (&data_[i]) Variant();
    }
    ~ArgValues() {
        // Exactly `count_` values are destroyed, and the block is freed only when one was
        // allocated.
        for (int i = 0; i < count_; ++i) data_[i].~Variant();
        if (count_ > kInlineArgs) ::operator delete(data_);
    }
    ArgValues(const ArgValues&) = delete;
    ArgValues& operator=(const ArgValues&) = delete;
    Variant& operator[](int index) { return data_[index]; }

  private:
    int count_;
    Variant* data_;
    alignas(Variant) unsigned char inline_[sizeof(Variant) * kInlineArgs];
};

void ComputeArgs(const TscDesignatorItem& step, const TscCustomVariable& ref, ArgValues& args) {
    const int count = step.ArgCount();
    const auto* const items = step.Args.begin();
    for (int i = 0; i < count; ++i) {
        TscCustomExpression* arg = items[i].get();
        // A macro gets each argument's source text instead of its value.
        args[i] =
            ref.IsMacro ? Variant(static_cast<TscExpression*>(arg)->SourceText) : arg->GetValue();
    }
}

// Var parameters go back into their arguments once the caller's values are
// back in place.
void WriteBack(const TscDesignatorItem& step, const TscCustomVariable& ref, int written,
               ArgValues& args) {
    for (int i = 0; i < written; ++i)
        if (ref.GetParam(i)->IsVarParam) step.Arg(i)->SetValue(args[i]);
}

bool HasVarParams(const TscCustomVariable& ref, int written) {
    for (int i = 0; i < written; ++i)
        if (ref.GetParam(i)->IsVarParam) return true;
    return false;
}

bool IsIndexHelper(const TscCustomVariable& item) {
    return item.ItemClass() == TscItemClass::ArrayHelper ||
           item.ItemClass() == TscItemClass::StringHelper;
}

// Any other call: var parameters, macros, defaults left to the procedure,
// several arguments.
[[gnu::noinline]] Variant CallWithArguments(TscProcVariable& proc, const TscDesignatorItem& step,
                                            bool needResult) {
    const int argCount = step.ArgCount();
    ArgValues args(argCount);
    ComputeArgs(step, proc, args);
    const int paramCount = proc.ParamCount();
    // Arguments beyond the parameters are computed but not passed. Parameters beyond the arguments
    // are left untouched here.
    const int written = argCount < paramCount ? argCount : paramCount;
    const bool anyVar = HasVarParams(proc, written);
    // Var results are copied out inside the call, while the parameters still hold them.
    const auto call = [&] {
        for (int i = 0; i < written; ++i) proc.GetParam(i)->Value = std::move(args[i]);
        proc.NeedResult = needResult;
        Variant result = proc.Run();
        if (anyVar)
            for (int i = 0; i < written; ++i)
                if (proc.GetParam(i)->IsVarParam) args[i] = proc.GetParam(i)->Value;
        return result;
    };
    Variant result;
    // A procedure already running is called under a FrameSave held just for the call. WriteBack
    // waits until that FrameSave is gone.
    if (proc.IsRunning) {
        FrameSave frame(proc, proc.LocalScript->Run());
        result = call();
    } else {
        result = call();
    }
    if (anyVar) WriteBack(step, proc, written, args);
    return result;
}

// A call of a script procedure.
Variant CallProcedure(TscProcVariable& proc, const TscDesignatorItem& step, bool needResult) {
    // IsSimpleCall chooses the SimpleCall path, and every other call goes through
    // CallWithArguments.
    if (IsSimpleCall(proc, step)) return SimpleCall(proc, SimpleCallArgument(step), needResult);
    return CallWithArguments(proc, step, needResult);
}

}  // namespace

Variant TscDesignator::Evaluate(const Variant& newValue, bool assign) {
    // `current` is the value the previous step produced and `previous` is its item. Both start
    // empty for the first step.
    Variant current = Variant::Null();
    TscCustomVariable* previous = nullptr;
    const int count = steps_.Count();
    const auto* const steps = steps_.begin();
    for (int s = 0; s < count; ++s) {
        const TscDesignatorItem& step = *steps[s];
        TscCustomVariable* ref = step.Ref;
        const bool last = s + 1 == count;
        const TscItemClass itemClass = ref->ItemClass();
        // A nested designator is read, or assigned when it is the last step of an assignment.
        if (itemClass == TscItemClass::Designator) {
            if (assign && last)
                ref->SetValue(newValue);
            else
                current = ref->GetValue();
            previous = ref;
            continue;
        }
        // A procedure step is called unless it is the target of an assignment. Its result is
        // needed when a later step reads it or the caller asked for one.
        if (itemClass == TscItemClass::Proc && !(assign && last)) {
            current = CallProcedure(static_cast<TscProcVariable&>(*ref), step, !last || NeedResult);
            previous = ref;
            continue;
        }

        if (!last && TscCustomHelper::HoldsValueInPlace(*ref) && step.ArgCount() == 0 &&
            IsIndexHelper(*steps[s + 1]->Ref)) {
            // The index after it reads and writes this value in place: no
            // copy of a page or an array per element.
            current = Variant::Null();
            previous = ref;
            continue;
        }

        const int argCount = step.ArgCount();
        ArgValues args(argCount);
        ComputeArgs(step, *ref, args);
        const int paramCount = ref->ParamCount();
        const int written = argCount < paramCount ? argCount : paramCount;
        for (int i = 0; i < written; ++i) {
            // The parameters of helpers are plain items: the value moves in.
            TscParamItem& param = *ref->GetParam(i);
            // A read-only parameter keeps its own value and its argument is dropped.
            if (!param.ReadOnly) param.Value = std::move(args[i]);
        }
        // A host function's arguments go once it returns, however it ends:
        // its parameters must not keep a page or an array alive, charged
        // to the program, until its next call.
        struct ReleaseArguments {
            TscCustomVariable* ref;
            int written;
            ~ReleaseArguments() {
                // Only method helpers have their parameters cleared.
                if (ref->ItemClass() != TscItemClass::MethodHelper) return;
                for (int i = 0; i < written; ++i) ref->GetParam(i)->Value = Variant::Null();
            }
        } releaseArguments{ref, written};

        // A helper receives the item and value of the step before it, and the script it runs for.
        if (ref->IsHelper()) {
            auto* helper = static_cast<TscCustomHelper*>(ref);
            helper->ParentRef = previous;
            helper->ParentValue = current;
            helper->OwnerScript = Script;
        }
        previous = ref;
        // For A.B.C being assigned, A and B are read and only C's SetValue gets the new value.
        if (assign && last) {
            ref->SetValue(newValue);
        } else {
            ref->NeedResult = !last || NeedResult;
            current = ref->GetValue();
        }
        if (written > 0 && HasVarParams(*ref, written)) {
            // Var parameters are copied from the parameter items into the buffer, then written
            // into the argument expressions.
            for (int i = 0; i < written; ++i)
                if (ref->GetParam(i)->IsVarParam) args[i] = ref->GetParam(i)->Value;
            WriteBack(step, *ref, written, args);
        }
    }
    // This returns the last value read, and SetValue discards it.
    return current;
}

// ---- fast forms ------------------------------------------------------------------------

Variant TscDesignator::GetChar() {
    // The index is evaluated before the string is read.
    const Variant index = FastRef->GetValue();
    const Variant& value = LinkedItem->Value;
    // A value with an ANSI text view is indexed without a copy, and any other value is converted
    // to a string first. CheckedIndex checks the index against the text's length.
    if (const auto text = value.AnsiTextView())
        return CharValue(static_cast<unsigned char>((*text)[CheckedIndex(index, text->size())]));
    const std::string text = value.AsString();
    return CharValue(static_cast<unsigned char>(text[CheckedIndex(index, text.size())]));
}

void TscDesignator::SetChar(const Variant& value) {
    const Variant index = FastRef->GetValue();
    Variant& text = LinkedItem->Value;
    // A string value is changed in place. Any other value is converted, changed, and stored back
    // through SetValue.
    if (text.IsString()) {
        WriteChar(text, index, value);
        return;
    }
    Variant written(text.AsString());
    WriteChar(written, index, value);
    LinkedItem->SetValue(written);
}

void TscDesignator::PrepareHelper() {
    auto* helper = static_cast<TscCustomHelper*>(FastRef);
    helper->ParentRef = LinkedItem;
    // The array variable becomes the helper's parent. As many index arguments as the helper has
    // parameters are evaluated into them.
    const int count =
        IndexStep->ArgCount() < helper->ParamCount() ? IndexStep->ArgCount() : helper->ParamCount();
    for (int i = 0; i < count; ++i) helper->GetParam(i)->Value = IndexStep->Arg(i)->GetValue();
}

Variant TscDesignator::GetCall() {
    const TscDesignatorItem& step = *steps_.Items(0);
    // The call is the only step, so it uses the designator's own NeedResult.
    return CallProcedure(static_cast<TscProcVariable&>(*step.Ref), step, NeedResult);
}

}  // namespace script
