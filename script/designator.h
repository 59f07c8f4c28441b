#pragma once

// Designators: the name paths of scripts (a variable, a call with its
// arguments, a form's control's property, an element of an array or a
// string) and their evaluation.
//
// A designator is a list of steps; each step names one item and holds the
// argument or index expressions that follow it. Evaluation walks the steps,
// handing each helper the item and value of the step before it. The most
// frequent shapes have fast forms that skip the walk: a plain variable or
// parameter (kind 1), a character of a string variable (kind 2), an element
// of an array variable (kind 3) and a call of a script procedure.

#include <cstdint>
#include <memory>
#include <string>

#include "script/items.h"

namespace script {

class TscDesignator;

// How a designator whose names are known only at run time is built at its
// first evaluation. The compiler provides it, with what it keeps of the
// designator's intermediate form.
class TscDeferredBuild {
  public:
    virtual ~TscDeferredBuild() = default;
    // The designator built in `scope`; EScriptError when a name is still
    // unknown.
    virtual std::unique_ptr<TscDesignator> Build(TscScope& scope) = 0;
};

// One step of a designator: the item it names and its argument (or index)
// expressions, one per parameter of the item.
class TscDesignatorItem {
  public:
    explicit TscDesignatorItem(TscCustomVariable* ref, std::string sourcePos = {})
        : Ref(ref), SourcePos(std::move(sourcePos)) {}

    int ArgCount() const { return Args.Count(); }
    TscCustomExpression* Arg(int index) const { return Args.Items(index); }

    TscCustomVariable* Ref;  // not owned
    std::string SourcePos;
    // The step is an index written straight after an object ("[" on a class
    // with a default property).
    bool IsIndexStep = false;
    TscShortItemList<TscCustomExpression> Args;
};

class TscDesignator : public TscCustomVariable {
  public:
    explicit TscDesignator(TscScope& script);
    ~TscDesignator() override;

    runtime::Variant GetValue() override;
    void SetValue(const runtime::Variant& value) override;

    int StepCount() const { return steps_.Count(); }
    TscDesignatorItem* Step(int index) const { return steps_.Items(index); }
    TscDesignatorItem& AddStep(std::unique_ptr<TscDesignatorItem> step);
    std::unique_ptr<TscDesignatorItem> RemoveStep(int index) { return steps_.Remove(index); }

    // Takes kind, type name and ReadOnly from the last step, and sets
    // DesignatorKind (with LinkedItem, FastRef and IndexStep for kinds 1-3).
    void ResolveKind();
    // Takes the fast form matching DesignatorKind (or that of a single call
    // of a script procedure) when the shape allows one; it stays.
    void MakeFast();
    // Whether the designator took the fast form of a call.
    bool IsFastCall() const { return fast_ == Fast::Call; }
    // Exchanges steps with `other` and copies its resolved settings (not
    // its fast form).
    void TakeOver(TscDesignator& other);
    // A designator whose names are known only at run time is built at its
    // first evaluation (Deferred).
    void BuildDeferred();
    // Walks the steps; with `assign` the last step receives newValue.
    runtime::Variant Evaluate(const runtime::Variant& newValue, bool assign);

    uint8_t DesignatorKind = 0;
    TscScope* Script;
    TscCustomVariable* FastRef = nullptr;        // kind 2: the index; kind 3: the array helper
    TscDesignatorItem* IndexStep = nullptr;      // kind 3: the step holding the indexes
    std::unique_ptr<TscDeferredBuild> Deferred;  // set while deferred

  private:
    enum class Fast : uint8_t { None, Variable, Char, Element, Call };

    // Kind 2: s[i] on a string variable. An index outside the string
    // raises ERangeError.
    runtime::Variant GetChar();
    void SetChar(const runtime::Variant& value);
    // Kind 3: a[i, ...] on an array variable, through the variable's helper.
    void PrepareHelper();
    // One step calling a script procedure: the call without the walk.
    runtime::Variant GetCall();

    TscShortItemList<TscDesignatorItem> steps_;
    Fast fast_ = Fast::None;
};

}  // namespace script
