#pragma once

// Internal to the engine: the bookkeeping every run of script code passes
// through (nesting, stack budget, step count, string growth) and the frame
// of a recursive procedure call.

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "script/errors.h"
#include "script/items.h"
#include "script/limits.h"
#include "script/scope.h"
#include "script/stack_guard.h"

namespace script {

// Counts a run in; the outermost one learns how deep the running thread's
// stack lets it go, restarts the step count and makes the program's run
// state and memory account current on the thread.
class RunGuard {
  public:
    [[gnu::always_inline]] explicit RunGuard(TscRunState& run) : run_(run) {
        if (run.depth == 0) [[unlikely]]
            run.EnterOuterRun();
        ++run.depth;
    }
    [[gnu::always_inline]] ~RunGuard() {
        if (--run_.depth == 0) [[unlikely]]
            run_.LeaveOuterRun();
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // Script recursion deeper than the budget raises instead of exhausting
    // the thread's stack.
    [[gnu::always_inline]] void CheckStack() const {
        if (BelowStackLimit(run_.stackLimit)) [[unlikely]]
            StackOverflow();
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void StackOverflow() {
        throw runtime::EStackOverflow("Stack overflow");
    }

  private:
    TscRunState& run_;
};

// The length of a string value's text; 0 for other values.
inline size_t TextLength(const runtime::Variant& v) {
    if (const auto text = v.AnsiTextView()) return text->size();
    if (const auto text = v.WideTextView()) return text->size();
    return 0;
}

// EOutOfMemory "String is too long": a text beyond kMaxStringLength.
[[noreturn]] inline void StringTooLong() {
    throw runtime::EOutOfMemory(std::string(MessageText(Msg::StringTooLong)));
}

// A text of `length` characters may be made, or StringTooLong; its work
// is charged.
inline void CheckTextLength(uint64_t length) {
    if (length > kMaxStringLength) StringTooLong();
    ChargeWork(length);
}

// A concatenation beyond kMaxStringLength raises instead of taking all
// memory (a loop doubling a string reaches it in a few dozen steps); the
// characters it copies are charged as work.
inline void CheckConcatenation(const runtime::Variant& a, const runtime::Variant& b) {
    if (!a.IsString() || !b.IsString()) return;
    CheckTextLength(uint64_t{TextLength(a)} + TextLength(b));
}

// The same for `b` appended to `a` in place: only `b` is copied (growing
// the text costs, spread over the appends, about as much again).
inline void CheckAppend(const runtime::Variant& a, const runtime::Variant& b) {
    const size_t added = TextLength(b);
    if (TextLength(a) + uint64_t{added} > kMaxStringLength) StringTooLong();
    ChargeWork(2 * uint64_t{added});
}

// acc := acc + b, for a value the caller holds: a text grows in place
// when it is acc's alone.
inline void AddTo(runtime::Variant& acc, const runtime::Variant& b) {
    using runtime::VariantAccess;
    if (VariantAccess::BothInteger(acc, b)) {
        acc = VariantAccess::IntegerResult(VariantAccess::Int(acc) + VariantAccess::Int(b));
        return;
    }
    if (acc.IsString() && (b.IsString() || b.IsEmpty())) {
        CheckAppend(acc, b);
        acc.AppendText(b);
        return;
    }
    acc = acc + b;
}

// Puts the values of a running procedure's variables and parameters aside
// while a nested call of it runs, and brings them back however that call
// ends. The nested call writes its parameters and resets its locals, so the
// values are moved out, not copied. They wait on the program's frame stack,
// not on the machine stack: each level of a recursion stays small.
class FrameSave {
  public:
    // The values are left Empty.
    [[gnu::always_inline]] FrameSave(TscProcVariable& proc, TscRunState& run)
        : proc_(proc), run_(run) {
        Save<false>(nullptr);
    }
    // For a call of the procedure: the first parameter takes the value of
    // `argument` (nullptr: none), which is left Empty, and Result is Null.
    [[gnu::always_inline]] FrameSave(TscProcVariable& proc, TscRunState& run,
                                     runtime::Variant* argument)
        : proc_(proc), run_(run) {
        Save<true>(argument);
    }
    [[gnu::always_inline]] ~FrameSave() {
        // The nested call's values go, and the slots are Empty again. Items
        // added to the table meanwhile went to the frame's end.
        const TscProcVariable::Frame& frame = proc_.FrameAsBefore();
        runtime::Variant* saved = run_.savedValues.data() + at_;
        if (frame.firstParam != nullptr) *frame.firstParam = std::move(saved[0]);
        if (frame.result != nullptr) *frame.result = std::move(saved[1]);
        saved += kOwnSlots;
        runtime::Variant* const* values = frame.others.data();
        for (runtime::Variant* const* end = values + (count_ - kOwnSlots); values != end; ++values)
            **values = std::move(*saved++);
        run_.savedTop = at_;
    }
    FrameSave(const FrameSave&) = delete;
    FrameSave& operator=(const FrameSave&) = delete;

  private:
    static constexpr size_t kOwnSlots = TscProcVariable::Frame::kOwnSlots;

    // The slots are Empty, with nothing to release: each value is moved in
    // by construction over its slot, leaving its item Empty; what a call
    // writes goes into the Empty values the same way.
    template <bool kCall>
    [[gnu::always_inline]] void Save(runtime::Variant* argument) {
        const TscProcVariable::Frame& frame = proc_.CurrentFrame();
        at_ = run_.savedTop;
        count_ = frame.slots;
        if (run_.savedRoom - at_ < count_) [[unlikely]]
            Grow(run_, at_ + count_);
        runtime::Variant* saved = run_.savedValues.data() + at_;
        run_.savedTop = at_ + count_;
        if (frame.firstParam != nullptr) {
            new (&saved[0]) runtime::Variant(std::move(*frame.firstParam));
            if (kCall && argument != nullptr)
                new (frame.firstParam) runtime::Variant(std::move(*argument));
        }
        if (frame.result != nullptr) {
            new (&saved[1]) runtime::Variant(std::move(*frame.result));
            if constexpr (kCall) new (frame.result) runtime::Variant(runtime::Variant::Null());
        }
        saved += kOwnSlots;
        for (runtime::Variant* value : frame.others)
            new (saved++) runtime::Variant(std::move(*value));
    }

    [[gnu::noinline]] static void Grow(TscRunState& run, size_t needed) {
        run.savedValues.resize(std::max(2 * run.savedValues.size(), needed + 16));
        run.savedRoom = run.savedValues.size();
    }

    TscProcVariable& proc_;
    TscRunState& run_;
    size_t at_;
    size_t count_;
};

}  // namespace script
