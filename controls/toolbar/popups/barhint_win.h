#pragma once

// The hint window of tool bars and their items. A tool bar's hints are wide
// text; the application's hint machinery carries 8-bit strings, so the
// text a tool bar hands to its hint window travels as UTF-8 and only this
// window decodes it. Like every control library's hint window it also
// shows a wide hint carried the kit's way (controls/common/widehint.h).
// Everything else that shows a hint (Application.Hint, a status bar) gets
// the class library's own 8-bit text.

#include <string>
#include <string_view>

#include "gui/application.h"
#include "gui/hints.h"

namespace toolbar {

class TBarHintWindow : public gui::THintWindow {
    RUNTIME_CLASS(TBarHintWindow)

  public:
    explicit TBarHintWindow(runtime::TComponent* owner);

    // The hint is UTF-8, or carries a wide hint.
    gui::TRect MeasureHintRect(int maxWidth, const std::string& hint, void* data) override;
    void ShowHintText(const gui::TRect& rect, const std::string& hint) override;
    void SetBounds(int left, int top, int width, int height) override;

  protected:
    GUI_MESSAGE_MAP(TBarHintWindow, gui::THintWindow)
    void CMTextChanged(gui::TMessage& msg);

  protected:
    void Paint() override;

  private:
    gui::TRect TextExtent(int maxWidth, const std::u16string& text);

    bool activating_ = false;
    bool textChanging_ = false;
};

// Hands a wide hint to the hint about to show: as UTF-8, for a
// TBarHintWindow.
void HandOverBarHint(gui::THintInfo& info, std::u16string_view hint);
// A wide hint as the 8-bit text a control's Hint (and so Application.Hint)
// holds.
std::string BarHintAsControlHint(std::u16string_view hint);

}  // namespace toolbar
