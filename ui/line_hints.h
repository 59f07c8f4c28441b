#pragma once

// The line hints of the program's lists, which show a row's text whole
// when its cell cuts it. A text wider than the screen (a keyword of
// thousands of characters) is broken into lines that fit the screen, where
// the hint window keeps itself.

#include <string>
#include <string_view>

#include "controls/common/textlayout.h"
#include "controls/tree/hintwindow.h"
#include "gui/controls.h"

namespace ui {

// For a list's OnShowLineHint: a text too wide for the work area of the
// monitor that shows `list` is broken into lines that fit it, measured in
// the hint window's font.
void FitLineHintToScreen(const gui::TControl& list, std::u16string& text,
                         controls::tree::TGtHintWindow& window);

// The text as lines of at most `width` pixels as `measurer` measures them,
// joined by CR LF: broken at a space where a line has one, inside a word
// where it has none.
std::u16string BreakIntoLines(std::u16string_view text, int width,
                              controls::common::TTextMeasurer& measurer);

}  // namespace ui
