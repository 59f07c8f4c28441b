#pragma once

// The Unicode layer's application services: the wide application hint, the
// wide clipboard text and the measuring of wide text on a canvas; and the
// layer's start-up and shut-down.
//
// The wide application hint follows the application's 8-bit hint under the
// sync rule. Once the application has a main form, an idle control on it
// carries a wide action whose update (run while the application is idle)
// sets the wide hint to the long part of the wide hint of the control under
// the mouse. A hint the application hands on as a THintAction (no OnHint
// handler) goes on as a TUniHintAction carrying the wide hint.
//
// The idle control is put on the main form from the main thread's shared
// WH_GETMESSAGE hook (controls/common/threadhooks_win.h). The class library's message loop is wide,
// so characters above 255 reach Unicode windows as they are and the hook leaves WM_CHAR alone.

#include <string>
#include <string_view>

#include "controls/common/threadhooks_win.h"
#include "gui/controls.h"
#include "gui/graphics.h"
#include "gui/messages.h"
#include "runtime/component.h"

namespace controls::unicode {

class TUniApplication : public runtime::TComponent {
    RUNTIME_CLASS(TUniApplication)

  public:
    // Hooks the application's window (gui::Application must exist).
    TUniApplication();
    ~TUniApplication() override;

    std::u16string Hint();
    void SetHint(std::u16string_view value);

    // The control on the main form whose action keeps the wide hint,
    // nullptr before the main form exists and after the control went.
    gui::TControl* IdleControl() const { return idleControl_; }
    // Whether the thread's message hook is still in place: it goes once it
    // has put the idle control on the main form.
    bool MessageHookInstalled() const { return messageHooked_; }

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;

  private:
    bool HookMessage(gui::TMessage& msg);
    static void MessageRetrieved(common::THookCode code, HWND window, WPARAM wParam, LPARAM lParam);
    void PlaceIdleControl();

    bool idleControlLookedFor_ = false;
    std::u16string hint_;
    gui::TControl* idleControl_ = nullptr;
    int hookId_ = 0;
    bool messageHooked_ = false;
};

// Draws nothing; its action's update keeps the wide application hint.
class TUniAppIdleEventControl : public gui::TControl {
    RUNTIME_CLASS(TUniAppIdleEventControl)

  public:
    explicit TUniAppIdleEventControl(runtime::TComponent* owner);
};

// The layer's application object, nullptr before init() and after done().
TUniApplication* UniApplication();

// Makes the application object and the popup list (TUniPopupList), and
// makes TUniHintWindow the application's hint window class when it has the
// class library's own; done() undoes it.
void init();
void done();

class TUniClipboard {
  public:
    // The ANSI form as 8-bit text and the UTF-16 text (with its terminating
    // NUL) as Unicode text, together.
    void SetAsWideText(std::u16string_view text);
};

gui::TSize WideCanvasTextExtent(gui::TCanvas& canvas, std::u16string_view text);
int WideCanvasTextWidth(gui::TCanvas& canvas, std::u16string_view text);
int WideCanvasTextHeight(gui::TCanvas& canvas, std::u16string_view text);

}  // namespace controls::unicode
