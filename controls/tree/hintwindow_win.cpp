/*
 * Routes a control's wide hint through the class library's 8-bit hint strings and shows it.
 * MeasureHintRect and ShowHintText unpack the string with HintStringText and pass it on to
 * CalcHintRectWide and ActivateHintWide. The word-wrap flag shapes one DrawText format that both
 * measuring and Paint use. activating_ keeps FitToText from resizing the window while
 * ActivateHintWide sets its bounds.
 */
#include "controls/tree/drawing.h"
#include "controls/tree/hintwindow.h"
#include "gui/handles.h"
#include "gui/screen.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::tree {

gui::TRect KeepOnWorkArea(gui::TRect r) {
    if (gui::Screen == nullptr) return r;
    const gui::TRect area = gui::Screen->WorkAreaFor(r);
    // Example: with the area's right edge at 1000, a rectangle spanning 980 to 1080 moves 80 to
    // the left. Left and top are checked last, so an oversized rectangle keeps its top-left corner
    // on the area.
    if (r.Bottom > area.Bottom) r = r.Offset(0, area.Bottom - r.Bottom);
    if (r.Right > area.Right) r = r.Offset(area.Right - r.Right, 0);
    if (r.Left < area.Left) r = r.Offset(area.Left - r.Left, 0);
    if (r.Top < area.Top) r = r.Offset(0, area.Top - r.Top);
    return r;
}

void PublishWideHint(gui::TControl& control, std::u16string_view hint) {
    control.SetHint(EncodeWideHint(hint));
}

bool PrepareWideHint(const gui::TControl& control, std::u16string_view hint, gui::THintInfo& info) {
    if (hint.empty()) {
        info.HintStr.clear();
        return false;
    }
    // The application left the short hint in HintStr exactly when HintStr differs from the
    // control's full hint.
    const bool shortChosen = info.HintStr != control.Hint();
    info.HintStr = EncodeWideHint(shortChosen ? std::u16string_view(ShortHintWide(hint)) : hint);
    info.HintWindowClass = [](runtime::TComponent* owner) -> std::unique_ptr<gui::THintWindow> {
        return std::make_unique<TGtHintWindow>(owner);
    };
    return true;
}

RUNTIME_BEGIN_CLASS(TGtHintWindow, gui::THintWindow)
RUNTIME_PROPERTY(WordWrap, WordWrap, SetWordWrap).Default(false);
RUNTIME_END_CLASS

TGtHintWindow::TGtHintWindow(runtime::TComponent* owner) : gui::THintWindow(owner) {}

UINT TGtHintWindow::Format() const {
    return DT_NOPREFIX | (wordWrap_ ? DT_WORDBREAK : 0);
}

gui::TRect TGtHintWindow::CalcHintRectWide(int maxWidth, std::u16string_view text) {
    gui::TWindowDC screen(nullptr);
    gui::TCanvas& canvas = Canvas();
    // The canvas is borrowed on a screen DC and detached before that DC is released.
    canvas.SetHandle(screen.Get());
    canvas.Font().Assign(Font());
    gui::TRect r{0, 0, maxWidth, 0};
    DrawTextWideEx(canvas.TextHandle(), text, DT_CALCRECT | Format(), r, nullptr);
    canvas.SetHandle(nullptr);
    // These are margins; Paint insets the text by 2 on the left and top.
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void TGtHintWindow::ActivateHintWide(gui::TRect r, std::u16string_view text) {
    // SetWideCaption reaches TextChanged; without the flag, FitToText would resize the window to
    // the measured caption.
    activating_ = true;
    SetWideCaption(text);
    r.Bottom += 4;
    r = KeepOnWorkArea(r);
    HWND window = Handle();
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    SetWindowPos(window, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    activating_ = false;
    Invalidate();
}

gui::TRect TGtHintWindow::MeasureHintRect(int maxWidth, const std::string& hint, void*) {
    return CalcHintRectWide(maxWidth, HintStringText(hint));
}

void TGtHintWindow::ShowHintText(const gui::TRect& rect, const std::string& hint) {
    ActivateHintWide(rect, HintStringText(hint));
}

void TGtHintWindow::Paint() {
    gui::TCanvas& canvas = Canvas();
    canvas.Brush().SetStyle(gui::bsClear);
    gui::TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    DrawTextWideEx(canvas.TextHandle(), WideCaption(), Format(), r, nullptr);
}

void TGtHintWindow::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    FitToText();
}

void TGtHintWindow::TextChanged() {
    gui::THintWindow::TextChanged();
    FitToText();
}

void TGtHintWindow::FitToText() {
    if (activating_) return;
    // A width of 10000 stands for a practically unbounded width.
    const gui::TRect r = CalcHintRectWide(10000, WideCaption());
    SetBounds(Left(), Top(), r.Width(), r.Height());
}

}  // namespace controls::tree
