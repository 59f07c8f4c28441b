/*
 * Keeps an application-wide UTF-16 hint beside the library's 8-bit one. init creates the single
 * TUniApplication, a popup list and, if none is set, a Unicode hint window class; done undoes them
 * in reverse. The application hooks retrieved thread messages until a main form exists. It then
 * places on that form a zero-size control whose wide action refreshes the hint from the control
 * under the mouse, and unhooks. Its main-window hook takes over hint actions whose 8-bit hint
 * matches and executes a wide hint action instead.
 */
#include "controls/unicode/uniapp_win.h"

#include <memory>
#include <typeinfo>

#include "controls/unicode/uniactions_win.h"
#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/unimenus_win.h"
#include "controls/unicode/widecaption.h"
#include "gui/actions.h"
#include "gui/application.h"
#include "gui/clipboard.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

std::unique_ptr<TUniApplication>& Instance() {
    static std::unique_ptr<TUniApplication> instance;
    return instance;
}

// Set only when init installed the hint window class, so done clears only a class it set itself.
bool replacedHintWindow = false;

std::unique_ptr<TUniPopupList>& PopupListInstance() {
    static std::unique_ptr<TUniPopupList> list;
    return list;
}

// The long part of the wide hint of the control under the mouse.
std::u16string LongHintUnderMouse() {
    POINT p{};
    if (!GetCursorPos(&p)) return {};
    const gui::TControl* control = gui::FindControlAtPoint(gui::ToTPoint(p));
    return WideGetLongHint(WideGetHintOfControlOrParent(control));
}

}  // namespace

RUNTIME_BEGIN_CLASS(TUniApplication, runtime::TComponent)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TUniAppIdleEventControl, gui::TControl)
RUNTIME_END_CLASS

TUniAppIdleEventControl::TUniAppIdleEventControl(runtime::TComponent* owner)
    : gui::TControl(owner) {
    // The action is owned by this control and freed with it. Both its execute and update events
    // refresh the application's wide hint from the control under the mouse.
    auto* action = new TUniAction(this);
    const runtime::TNotifyEvent keepHint = [](runtime::TObject*) {
        if (TUniApplication* app = UniApplication()) app->SetHint(LongHintUnderMouse());
    };
    action->OnExecute = keepHint;
    action->OnUpdate = keepHint;
    SetAction(action);
}

TUniApplication::TUniApplication() : runtime::TComponent(nullptr) {
    hookId_ =
        gui::Application->HookMainWindow([this](gui::TMessage& msg) { return HookMessage(msg); });
    common::AddThreadHookUser(this, &MessageRetrieved,
                              common::HookCodeBit(common::hcMessageRetrieved));
    messageHooked_ = common::ThreadHookInstalled(WH_GETMESSAGE);
    // When the message hook is missing, both registrations are undone in reverse order before the
    // OS error is raised, so a failed construction leaves no callback pointing at this object.
    if (!messageHooked_) {
        common::RemoveThreadHookUser(this, &MessageRetrieved);
        gui::Application->UnhookMainWindow(hookId_);
        runtime::RaiseLastOSError();
    }
}

TUniApplication::~TUniApplication() {
    // Nothing here may throw: the hook goes as far as it can.
    if (messageHooked_) common::RemoveThreadHookUser(this, &MessageRetrieved);
    if (idleControl_ != nullptr) {
        // The free notification is dropped first, so deleting the control does not call back into
        // Notification during destruction.
        idleControl_->RemoveFreeNotification(this);
        delete idleControl_;
    }
    if (gui::Application != nullptr) gui::Application->UnhookMainWindow(hookId_);
}

void TUniApplication::MessageRetrieved(common::THookCode, HWND, WPARAM wParam, LPARAM) {
    TUniApplication* app = UniApplication();
    // Only messages taken off the queue count, and only until the idle control has been looked
    // for. PlaceIdleControl sets that flag only once a main form exists, so earlier messages try
    // again.
    if (wParam == PM_REMOVE && app != nullptr && !app->idleControlLookedFor_) {
        try {
            app->PlaceIdleControl();
        } catch (...) {
            // A hook must not throw into the system: the failure is reported
            // and the hint stays 8-bit.
            if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
        }
        // The application's loop takes its messages as UTF-16, so a wide
        // character already reaches its window whole: with the idle control
        // placed the hook has nothing left to do, and every message it sees
        // costs a trip to the system (about 0.1 ms under Wine).
        if (app->idleControlLookedFor_ && app->messageHooked_) {
            common::RemoveThreadHookUser(app, &MessageRetrieved);
            app->messageHooked_ = false;
        }
    }
}

void TUniApplication::PlaceIdleControl() {
    gui::TCustomForm* form = gui::Application->MainForm();
    if (form == nullptr) return;
    // The flag goes up before the control is made, so a failure while placing it is not retried on
    // every message.
    idleControlLookedFor_ = true;
    auto* control = new TUniAppIdleEventControl(form);
    control->SetParentFont(false);
    // Zero bounds keep the control out of sight while it stays visible on the form, which owns it.
    control->SetBounds(0, 0, 0, 0);
    control->SetParent(form);
    control->SetVisible(true);
    // If the form frees the control first, Notification clears idleControl_, so the destructor
    // does not delete it a second time.
    control->FreeNotification(this);
    idleControl_ = control;
}

void TUniApplication::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation == runtime::opRemove && component == idleControl_) idleControl_ = nullptr;
}

std::u16string TUniApplication::Hint() {
    return SyncedWide(hint_, gui::Application->Hint());
}

void TUniApplication::SetHint(std::u16string_view value) {
    SyncedAssign(value, hint_, gui::Application->Hint(),
                 [](const std::string& s) { gui::Application->SetHint(s); });
}

bool TUniApplication::HookMessage(gui::TMessage& msg) {
    if (msg.Msg != gui::CM_ACTIONEXECUTE) return false;
    auto* action = reinterpret_cast<gui::TBasicAction*>(msg.LParam);
    // Only the library's exact THintAction is handled, not subclasses such as TUniHintAction. It
    // is handled only when its hint is the ANSI form of Hint().
    if (action == nullptr || typeid(*action) != typeid(gui::THintAction)) return false;
    const std::u16string wide = Hint();
    if (static_cast<gui::THintAction*>(action)->Hint() != runtime::WideToAnsi(wide)) return false;
    // The message is marked handled, and a temporary wide hint action carrying the full UTF-16
    // hint is executed in place of the 8-bit one.
    msg.Result = 1;
    TUniHintAction carrier(this);
    carrier.SetWideHint(wide);
    carrier.Execute();
    return true;
}

TUniApplication* UniApplication() {
    return Instance().get();
}

void init() {
    // Repeated calls, or a call with no application, do nothing.
    if (Instance() || gui::Application == nullptr) return;
    Instance() = std::make_unique<TUniApplication>();
    PopupListInstance() = std::make_unique<TUniPopupList>();
    if (!gui::Application->HintWindowClass) {
        gui::Application->HintWindowClass = [](runtime::TComponent* owner) {
            return std::unique_ptr<gui::THintWindow>(std::make_unique<TUniHintWindow>(owner));
        };
        replacedHintWindow = true;
    }
}

void done() {
    if (replacedHintWindow && gui::Application != nullptr)
        gui::Application->HintWindowClass = nullptr;
    replacedHintWindow = false;
    PopupListInstance().reset();
    Instance().reset();
}

void TUniClipboard::SetAsWideText(std::u16string_view text) {
    gui::Clipboard().SetAsWideText(std::u16string(text));
}

gui::TSize WideCanvasTextExtent(gui::TCanvas& canvas, std::u16string_view text) {
    return canvas.TextExtent(text);
}

int WideCanvasTextWidth(gui::TCanvas& canvas, std::u16string_view text) {
    return WideCanvasTextExtent(canvas, text).Width;
}

int WideCanvasTextHeight(gui::TCanvas& canvas, std::u16string_view text) {
    return WideCanvasTextExtent(canvas, text).Height;
}

}  // namespace controls::unicode
