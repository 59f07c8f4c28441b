#include "controls/toolbar/popups/barhint_win.h"

#include <memory>

#include "controls/common/widehint.h"
#include "gui/handles.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {

RUNTIME_BEGIN_CLASS(TBarHintWindow, gui::THintWindow)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarHintWindow)
GUI_MESSAGE(gui::CM_TEXTCHANGED, CMTextChanged)
GUI_END_MESSAGE_MAP

namespace {

constexpr UINT kBarHintFormat = DT_WORDBREAK | DT_NOPREFIX;

// The window's border (WS_BORDER), on each side.
constexpr int kHintBorder = 1;
// The room between the border and the text: the text starts this far into
// the client area.
constexpr int kHintTextInset = 2;

// UTF-8 holds no zero byte, so a string that decodes as a carried wide hint
// is one.
std::u16string HintText(const std::string& hint) {
    std::u16string wide;
    if (controls::common::DecodeWideHint(hint, wide)) return wide;
    return runtime::Utf8ToWide(hint);
}

}  // namespace

TBarHintWindow::TBarHintWindow(runtime::TComponent* owner) : THintWindow(owner) {}

gui::TRect TBarHintWindow::TextExtent(int maxWidth, const std::u16string& text) {
    HandleNeeded();
    gui::TWindowDC screen(nullptr);
    Canvas().SetHandle(screen.Get());
    Canvas().Font().Assign(Font());
    gui::TRect r{0, 0, maxWidth, 0};
    Canvas().DrawText(text, r, DT_CALCRECT | kBarHintFormat);
    Canvas().SetHandle(nullptr);
    return r;
}

gui::TRect TBarHintWindow::MeasureHintRect(int maxWidth, const std::string& hint, void*) {
    // The window shown is as large as measured: the text with its room on
    // every side inside the border.
    const gui::TRect r = TextExtent(maxWidth, HintText(hint));
    constexpr int kAround = 2 * (kHintBorder + kHintTextInset);
    return {0, 0, r.Right + kAround, r.Bottom + kAround};
}

void TBarHintWindow::ShowHintText(const gui::TRect& rect, const std::string& hint) {
    // The window is placed by the caller's rectangle: the text set on the
    // way must not size it.
    activating_ = true;
    try {
        THintWindow::ShowHintText(rect, hint);
        SetTextW(HintText(hint));
    } catch (...) {
        activating_ = false;
        throw;
    }
    activating_ = false;
    Invalidate();
}

void TBarHintWindow::SetBounds(int left, int top, int width, int height) {
    if (textChanging_) return;
    THintWindow::SetBounds(left, top, width, height);
}

void TBarHintWindow::CMTextChanged(gui::TMessage& msg) {
    textChanging_ = true;
    try {
        GUI_INHERITED(msg);
    } catch (...) {
        textChanging_ = false;
        throw;
    }
    textChanging_ = false;
    if (activating_) return;
    // Text set from elsewhere gets no room below it.
    const gui::TRect r = TextExtent(gui::HintWrapWidth(ClientOrigin()), TextW());
    SetBounds(Left(), Top(), r.Width() + 2 * (kHintBorder + kHintTextInset),
              r.Height() + 2 * kHintBorder + kHintTextInset);
}

void TBarHintWindow::Paint() {
    gui::TRect r = ClientRect();
    r.Left += kHintTextInset;
    r.Top += kHintTextInset;
    Canvas().Font().Assign(Font());
    Canvas().Font().SetColor(gui::clInfoText);
    Canvas().Brush().SetStyle(gui::bsClear);
    Canvas().DrawText(TextW(), r, kBarHintFormat);
}

void HandOverBarHint(gui::THintInfo& info, std::u16string_view hint) {
    info.HintStr = runtime::WideToUtf8(hint);
    info.HintWindowClass = [](runtime::TComponent* owner) {
        return std::make_unique<TBarHintWindow>(owner);
    };
}

std::string BarHintAsControlHint(std::u16string_view hint) {
    return runtime::WideToAnsi(hint);
}

}  // namespace toolbar
