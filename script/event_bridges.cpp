/*
 * Connects script procedures to host events of several signatures. Each bridge's HandlerAddress
 * wraps a lambda bound to the bridge into the host's method type, so the host calls Relay. Relay
 * packs the event's arguments as Variants in the order the event passes them and runs the script
 * handler through CallHandler. For arguments the host passes by reference, Relay then reads the
 * handler's parameter values back into the host's variables, one by one, only for parameters the
 * handler declares. A handler may declare fewer parameters than its event passes but not more,
 * which CheckHandlerParams enforces.
 */
#include "script/event_bridges.h"

#include <string>

#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/messages.h"
#include "script/errors.h"

namespace script {

using runtime::TObject;
using runtime::Variant;

namespace {

// Objects reach scripts as the value HandleOf gives for them, not as raw pointers.
Variant ObjectArg(TObject* object) {
    return Variant(runtime::HandleOf(object));
}

Variant IntArg(int value) {
    return Variant(int32_t{value});
}

// The shift state travels as its bit mask in a 32-bit integer.
Variant ShiftArg(runtime::TShiftState shift) {
    return Variant(static_cast<int32_t>(shift.Mask()));
}

// Parameter `index` of the handler after it ran, when it has one: what a
// relay copies back into a var argument.
const Variant* ParamAfterCall(const TscCustomEvent& bridge, int index) {
    // A handler declaring fewer parameters than the event passes has none at this index, so that
    // by-reference argument is left as the host gave it.
    if (index >= bridge.HandlerProc->ParamCount()) return nullptr;
    return &bridge.HandlerProc->GetParam(index)->Value;
}

}  // namespace

void CheckHandlerParams(const TscProcVariable& handler, int argCount) {
    // Equal or fewer parameters pass; a handler declaring 4 parameters on an event passing 3 would
    // have a parameter with no argument, so it raises EScriptError naming the handler and both
    // counts.
    if (handler.ParamCount() <= argCount) return;
    throw EScriptError("Event handler " + handler.Name + " declares " +
                       std::to_string(handler.ParamCount()) + " parameters; the event passes " +
                       std::to_string(argCount));
}

runtime::TMethod TscNotifyEvent::HandlerAddress() {
    // The lambda captures this, so the returned method refers to the bridge and must not outlive
    // it.
    return runtime::TNotifyEvent([this](TObject* sender) { Relay(sender); }, this).ToMethod();
}

void TscNotifyEvent::Relay(TObject* sender) {
    const Variant args[] = {ObjectArg(sender)};
    (void)CallHandler(args);
}

runtime::TMethod TscMouseEvent::HandlerAddress() {
    return runtime::TMouseEvent(
               [this](TObject* sender, runtime::TMouseButton button, runtime::TShiftState shift,
                      int x, int y) { Relay(sender, button, shift, x, y); },
               this)
        .ToMethod();
}

void TscMouseEvent::Relay(TObject* sender, runtime::TMouseButton button, runtime::TShiftState shift,
                          int x, int y) {
    const Variant args[] = {ObjectArg(sender), IntArg(button), ShiftArg(shift), IntArg(x),
                            IntArg(y)};
    (void)CallHandler(args);
}

runtime::TMethod TscMouseMoveEvent::HandlerAddress() {
    return runtime::TMouseMoveEvent([this](TObject* sender, runtime::TShiftState shift, int x,
                                           int y) { Relay(sender, shift, x, y); },
                                    this)
        .ToMethod();
}

void TscMouseMoveEvent::Relay(TObject* sender, runtime::TShiftState shift, int x, int y) {
    const Variant args[] = {ObjectArg(sender), ShiftArg(shift), IntArg(x), IntArg(y)};
    (void)CallHandler(args);
}

runtime::TMethod TscKeyEvent::HandlerAddress() {
    return runtime::TKeyEvent([this](TObject* sender, uint16_t& key,
                                     runtime::TShiftState shift) { Relay(sender, key, shift); },
                              this)
        .ToMethod();
}

void TscKeyEvent::Relay(TObject* sender, uint16_t& key, runtime::TShiftState shift) {
    const Variant args[] = {ObjectArg(sender), IntArg(key), ShiftArg(shift)};
    // When CallHandler returns false, key keeps the host's value; otherwise parameter 1 is copied
    // back, cut to 16 bits.
    if (!CallHandler(args)) return;
    if (const Variant* after = ParamAfterCall(*this, 1))
        key = static_cast<uint16_t>(after->AsInteger());
}

runtime::TMethod TscKeyPressEvent::HandlerAddress() {
    return runtime::TKeyPressEvent([this](TObject* sender, char& key) { Relay(sender, key); }, this)
        .ToMethod();
}

void TscKeyPressEvent::Relay(TObject* sender, char& key) {
    // The character goes in through its unsigned byte, so bytes above 127 don't turn into negative
    // values.
    const Variant args[] = {ObjectArg(sender), CharValue(static_cast<unsigned char>(key))};
    if (!CallHandler(args)) return;
    if (const Variant* after = ParamAfterCall(*this, 1)) {
        const std::string text = after->AsString();
        // The handler may leave a string of any length: an empty one gives '\0' and a longer one
        // its first character, so 'ab' gives 'a'.
        key = text.empty() ? '\0' : text[0];
    }
}

runtime::TMethod TscCloseEvent::HandlerAddress() {
    return runtime::TCloseEvent(
               [this](TObject* sender, runtime::TCloseAction& action) { Relay(sender, action); },
               this)
        .ToMethod();
}

void TscCloseEvent::Relay(TObject* sender, runtime::TCloseAction& action) {
    const Variant args[] = {ObjectArg(sender), IntArg(action)};
    if (!CallHandler(args)) return;
    if (const Variant* after = ParamAfterCall(*this, 1)) {
        const int32_t value = after->AsInteger();
        // A value outside caNone..caMinimize raises ERangeError before action is written, so the
        // host never receives an out-of-range TCloseAction.
        if (value < runtime::caNone || value > runtime::caMinimize)
            throw runtime::ERangeError(runtime::SRangeError);
        action = static_cast<runtime::TCloseAction>(value);
    }
}

runtime::TMethod TscCloseQueryEvent::HandlerAddress() {
    return runtime::TCloseQueryEvent(
               [this](TObject* sender, bool& canClose) { Relay(sender, canClose); }, this)
        .ToMethod();
}

void TscCloseQueryEvent::Relay(TObject* sender, bool& canClose) {
    // canClose goes in as a Boolean Variant and comes back through AsBoolean.
    const Variant args[] = {ObjectArg(sender), Variant(canClose)};
    if (!CallHandler(args)) return;
    if (const Variant* after = ParamAfterCall(*this, 1)) canClose = after->AsBoolean();
}

runtime::TMethod TscCanResizeEvent::HandlerAddress() {
    return runtime::TCanResizeEvent(
               [this](TObject* sender, int& newWidth, int& newHeight, bool& resize) {
                   Relay(sender, newWidth, newHeight, resize);
               },
               this)
        .ToMethod();
}

void TscCanResizeEvent::Relay(TObject* sender, int& newWidth, int& newHeight, bool& resize) {
    const Variant args[] = {ObjectArg(sender), IntArg(newWidth), IntArg(newHeight),
                            Variant(resize)};
    if (!CallHandler(args)) return;
    // Each by-reference argument is copied back only if the handler declares that parameter: a
    // handler with three parameters updates newWidth and newHeight but leaves resize as it was.
    if (const Variant* after = ParamAfterCall(*this, 1)) newWidth = after->AsInteger();
    if (const Variant* after = ParamAfterCall(*this, 2)) newHeight = after->AsInteger();
    if (const Variant* after = ParamAfterCall(*this, 3)) resize = after->AsBoolean();
}

}  // namespace script
