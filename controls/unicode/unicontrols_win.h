#pragma once

// Wide text and hints of the class library's controls, the wide shortcut
// texts, and the hint window that shows wide hints.
//
// A control's text is UTF-16 in the class library already (in its window
// while that exists, kept across re-creation), so the wide text of a
// control is that text. Hints are 8-bit there: the wide hint is kept beside
// the 8-bit one under the sync rule (widecaption.h).

#include <string>
#include <string_view>

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/hints.h"
#include "gui/shortcuts.h"

namespace controls::unicode {

std::u16string WideGetControlText(const gui::TControl& control);
// Tells the control (CM_TEXTCHANGED) only when the text changes.
void WideSetControlText(gui::TControl& control, std::u16string_view text);
std::u16string WideGetControlHint(const gui::TControl& control);
void WideSetControlHint(gui::TControl& control, std::u16string_view text);
// The first non-empty wide hint of the control and then of each parent.
std::u16string WideGetHintOfControlOrParent(const gui::TControl* control);

// The shortcut's text with the key named as the keyboard names it ("Shift+",
// "Ctrl+", "Alt+" before it); the class library's own text for the keys it
// names in every language (Enter, F5, Del, ...). "" for a key without name.
std::u16string WideShortCutToText(gui::TShortCut shortCut);

// What a Unicode control does with CM_HINTSHOW before its inherited
// handling: the hint becomes the ANSI form of its wide short hint, and the
// hint is tagged so that a TUniHintWindow shows it wide.
void PrepareWideHint(gui::THintInfo& info);

// The wide text of a hint tagged by PrepareWideHint: the wide short hint when
// `hint` is its ANSI form, the wide hint with the wide shortcut text when
// `hint` is the one with the 8-bit shortcut text, else `hint` converted.
std::u16string WideHintText(const gui::THintInfo& info, const std::string& hint);

// Shows its text wide, two pixels in from the left and top. A text set
// while no hint is being shown sizes the window to the text's extent plus
// 6 each way; while a hint is shown the rectangle it was given stands, and
// nothing paints until the wide text is in place.
class TUniHintWindow : public gui::THintWindow {
    RUNTIME_CLASS(TUniHintWindow)
    GUI_MESSAGE_MAP(TUniHintWindow, gui::THintWindow)
    void CMTextChanged(gui::TMessage& msg);

  public:
    explicit TUniHintWindow(runtime::TComponent* owner) : gui::THintWindow(owner) {}

    // A tagged hint, or a string carrying a wide hint the way every control
    // library's hint windows read (controls/common/widehint.h): the wide
    // text's DT_CALCRECT rectangle, right + 6 and bottom + 2.
    gui::TRect MeasureHintRect(int maxWidth, const std::string& hint, void* data) override;
    void ShowHintText(const gui::TRect& rect, const std::string& hint) override;
    void ShowHintWithData(const gui::TRect& rect, const std::string& hint, void* data) override;

  protected:
    void Paint() override;

  private:
    bool activating_ = false;
    bool paintingBlocked_ = false;
};

// The tagged hint information `data` stands for, nullptr for other data.
const gui::THintInfo* TaggedHintInfo(const void* data);

}  // namespace controls::unicode
