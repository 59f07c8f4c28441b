#include "ui/line_hints.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "controls/common/textdraw.h"
#include "gui/handles.h"
#include "gui/screen.h"

namespace ui {

namespace {

// What the hint window adds around its text: its margins (6 pixels) and
// the pixel the list adds to its width.
constexpr int kHintFrame = 7;
// Wide enough for any single line.
constexpr int kUnbroken = std::numeric_limits<int>::max() / 4;
// Layouts tried, each narrower by what the last one's widest line passed
// the width by.
constexpr int kLayoutRounds = 4;

}  // namespace

std::u16string BreakIntoLines(std::u16string_view text, int width,
                              controls::common::TTextMeasurer& measurer) {
    namespace cc = controls::common;
    cc::TTextLayout layout;
    std::vector<int> ends;
    const auto widthOf = [&](const cc::TTextLine& line) {
        if (line.Length == 0) return 0;
        ends.resize(line.Length);
        measurer.MeasureRun(std::u16string_view(layout.Text).substr(line.Start, line.Length),
                            ends.data());
        return ends.back();
    };
    // A word longer than a line is broken after the character that passes
    // the width: the layout's width shrinks by that much until every line
    // keeps within `width`.
    int budget = width;
    for (int round = 0; round < kLayoutRounds; ++round) {
        gui::TRect r{0, 0, budget, kUnbroken};
        cc::LayoutTextWide(text, cc::kDtCalcRect | cc::kDtWordBreak | cc::kDtNoPrefix, r, nullptr,
                           measurer, layout);
        int widest = 0;
        for (const cc::TTextLine& line : layout.Lines) widest = std::max(widest, widthOf(line));
        if (widest <= width || budget <= 1) break;
        budget = std::max(1, budget - (widest - width));
    }
    std::u16string lines;
    for (const cc::TTextLine& line : layout.Lines) {
        if (!lines.empty()) lines += u"\r\n";
        lines += std::u16string_view(layout.Text).substr(line.Start, line.Length);
    }
    return lines;
}

void FitLineHintToScreen(const gui::TControl& list, std::u16string& text,
                         controls::tree::TGtHintWindow& window) {
    if (gui::Screen == nullptr) return;
    const gui::TPoint origin = list.ClientToScreen({0, 0});
    const gui::TRect area =
        gui::Screen->WorkAreaFor(gui::BoundsRect(origin.X, origin.Y, list.Width(), list.Height()));
    if (window.CalcHintRectWide(kUnbroken, text).Width() + 1 <= area.Width()) return;
    gui::TWindowDC screen(nullptr);
    gui::TSelectObject font(screen.Get(), window.Font()->Handle());
    controls::common::TGdiTextMeasurer measurer(screen.Get());
    text = BreakIntoLines(text, area.Width() - kHintFrame, measurer);
}

}  // namespace ui
