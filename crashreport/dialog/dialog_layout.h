#pragma once

// The report dialog's arithmetic: which page each tab shows, the bottom
// strip of check boxes, the size of the compact form from its message, the
// detailed form's place from the saved coordinates, where every control
// goes as the window is sized, and the bands of the own look's caption.
// Pixels of the window's client area throughout.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/geometry.h"

namespace crashreport {

// The pages of the detailed form.
enum TPageIndex : int { pgGeneral, pgCallStack, pgModules, pgCpu, pgOther, DialogPageCount };

// Which of the optional pages have a tab.
struct TDialogTabs {
    bool Modules = true;
    bool Cpu = true;
    bool Other = true;
};

// The pages the tabs show, in tab order.
std::vector<int> TabPages(const TDialogTabs& tabs);
// The page a tab shows (General for a tab that is not there).
int PageOfTab(int tab, const TDialogTabs& tabs);
// The tab that shows a page; -1 when the page has none.
int TabOfPage(int page, const TDialogTabs& tabs);
// The page the detailed form opens on: the options' first tab (its top
// bit ignored) when that page has a tab, else General.
int FirstPage(uint8_t firstDialogTab, const TDialogTabs& tabs);

// The strip below the buttons that holds the check boxes and the support
// link: 0, 20 or 34 pixels.
int BottomHeight(bool send, bool screenshot, bool copy, bool supportLink);

struct TCompactMetrics {
    int LineHeight = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int CaptionHeight = 0;
};

// The compact form: the message text's box at (48, 8) and the window.
// A message that would make the window taller than the work area shows its
// first lines and then a line of its own with an ellipsis; its last shown
// line may itself be cut to LastLineRows rows.
struct TCompactForm {
    int TextWidth = 0;
    int TextHeight = 0;
    int Width = 0;
    int Height = 0;  // without the bottom strip
    size_t Lines = 0;
    int LastLineRows = 0;
    bool Cut = false;
};
// lineWidths: the message's lines measured (an empty line as a blank);
// extraLineWidth: the line that keeps room for the check boxes' texts.
TCompactForm CompactForm(const std::vector<int>& lineWidths, int extraLineWidth,
                         const TCompactMetrics& metrics, int workAreaHeight, int bottomHeight);

inline constexpr int DefaultDetailedWidth = 745;
inline constexpr int DefaultDetailedHeight = 468;
// Window states as the profile keeps them.
inline constexpr int wsNormal = 1, wsMaximized = 3, wsMinimized = 6;

// The detailed form's place as the profile keeps it; none for a value
// that is missing or no number.
struct TSavedPlace {
    std::optional<int> Width, Height, Left, Top, State;
};
// Left, top, width and height (without the bottom strip) and the state.
struct TPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int State = wsNormal;
};
// The saved place pulled into the work area of the monitor it is nearest
// to; sizes that are not positive or do not fit take the defaults, a
// missing place centres the window. A minimised state opens normal.
TPlacement DetailedPlacement(const TSavedPlace& saved, const gui::TRect& workArea,
                             int bottomHeight);
// A profile value as a whole number; none for anything else.
std::optional<int> ParseProfileNumber(std::string_view text);

// Where the controls go in a client area of width x height.
struct TDialogLayout {
    gui::TBounds Tab;
    // The tab control's inside, left alone when the window is sized.
    gui::TRect TabInside;
    // The detailed form's text.
    gui::TBounds Text;
    gui::TBounds Ok, Terminate, Details;
    gui::TBounds Send, Copy, Screenshot;
    gui::TRect Link;
};
TDialogLayout LayoutDialog(int width, int height, int bottomHeight, int buttonWidth, int linkWidth,
                           bool copyOption);

// The own look's colours (0xBBGGRR), active and inactive.
struct TOwnLookColours {
    uint32_t Frame;
    uint32_t Border;
    uint32_t CaptionStart;
    uint32_t Text;
};
TOwnLookColours OwnLookColours(bool active);
inline constexpr uint32_t OwnLookShadow = 0x222222;
inline constexpr uint32_t OwnLookBackground = 0xC8D0D4;  // RGB 212, 208, 200

// One band of the caption's gradient, from the caption bar's top.
struct TCaptionBand {
    int Top;
    int Bottom;
    uint32_t Colour;
};
// Bands from the outside in, each darker and 2 pixels shorter at both ends.
std::vector<TCaptionBand> CaptionBands(int captionHeight, uint32_t start);

// Whether the support link may open the address: web and mail addresses
// only, never a program or a file.
bool IsSupportAddress(std::string_view url);

}  // namespace crashreport
