#pragma once

// The Unicode layer's application services: the wide application hint, the
// wide clipboard text and the measuring of wide text on a canvas; and the
// layer's start-up and shut-down.
//
// The wide application hint is the long part of the wide hint of the
// control under the mouse while the application's 8-bit hint is its ANSI
// form; otherwise it follows the 8-bit hint under the sync rule. A hint the
// application hands on as a THintAction (no OnHint handler) goes on as a
// TUniHintAction carrying the wide hint.

#include <string>
#include <string_view>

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

  private:
    bool HookMessage(gui::TMessage& msg);

    std::u16string hint_;
    int hookId_ = 0;
};

// The layer's application object, nullptr before init() and after done().
TUniApplication* UniApplication();

// Makes the application object and makes TUniHintWindow the application's
// hint window class when it has the class library's own; done() undoes it.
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
