#pragma once

// The small routines every part of the toolbar and menu library shares that
// touch no window: the library's message texts, accelerator and hint
// strings, integer helpers, list helpers, the registry values that menus
// follow (read through a small interface, so the parsing is tested without
// a registry), the geometry of inverted drag frames and the ellipsis cut of
// rotated captions. The Windows half (hooks, monitors, rotated fonts,
// printing windows) is barcommon_win.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/geometry.h"
#include "runtime/exceptions.h"

namespace runtime {
class TReader;
class TWriter;
}  // namespace runtime

namespace toolbar {

// How exceptions of handlers run from the tree reach the user: the
// application's handler on Windows. Set by the Windows half.
void HandleBarException();

// ---- message texts ----------------------------------------------------------------

struct TBarResourceString {
    int Id;
    const char* Text;
};

inline constexpr std::array<TBarResourceString, 5> kBarResourceStrings{{
    {65083, "Toolbar item index out of range"},
    {65084, "Toolbar item already inserted"},
    {65085, "An item viewer associated the specified item could not be found"},
    {65086, "More Buttons|"},
    {65087, "A TBarDock control cannot be placed inside a tool window or another TBarDock"},
}};
static_assert(kBarResourceStrings.size() == 5);

inline constexpr int SBarItemIndexOutOfRange = 65083;
inline constexpr int SBarItemAlreadyInserted = 65084;
inline constexpr int SBarViewerNotFound = 65085;
inline constexpr int SBarChevronHint = 65086;
inline constexpr int SBarDockParentError = 65087;

// The text of one of the library's strings; empty for an unknown id.
std::string BarResourceString(int id);

using runtime::Exception;
RUNTIME_DECLARE_EXCEPTION(EBarItemError, Exception);
// Raises EBarItemError with one of the library's strings.
[[noreturn]] void RaiseBarItemError(int id);

// ---- integers -----------------------------------------------------------------------

// a / b, one further from zero when there is a remainder.
int DivRoundAway(int a, int b);
inline int MinInt(int a, int b) {
    return a < b ? a : b;
}

// ---- lists --------------------------------------------------------------------------

// Sorts so that compare(item, pivot) < 0 places item before pivot.
template <typename T, typename Compare>
void SortList(std::vector<T>& list, Compare compare) {
    std::sort(list.begin(), list.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
}

// Lists made on first use and freed when they become empty.
template <typename T>
using TLazyList = std::unique_ptr<std::vector<T>>;

// Adds item (at the end, or at the front) unless present; true when added.
template <typename T>
bool ListAddUnique(TLazyList<T>& list, const T& item, bool front = false) {
    if (!list) list = std::make_unique<std::vector<T>>();
    if (std::find(list->begin(), list->end(), item) != list->end()) return false;
    list->insert(front ? list->begin() : list->end(), item);
    return true;
}
template <typename T>
bool ListAddUniqueFront(TLazyList<T>& list, const T& item) {
    return ListAddUnique(list, item, true);
}
// Removes item; frees the list when it becomes empty.
template <typename T>
void ListRemoveAndFree(TLazyList<T>& list, const T& item) {
    if (!list) return;
    list->erase(std::remove(list->begin(), list->end(), item), list->end());
    if (list->empty()) list.reset();
}

// ---- accelerators and hints ---------------------------------------------------------

// Every '&' doubled.
std::u16string EscapeAmpersands(std::u16string_view s);
// The accelerator character as the caption is drawn: pairs of "&&" are read
// from the left as literal ampersands, and the character after the last
// single '&' is the answer; 0 when there is none (a trailing '&' marks
// nothing).
char16_t AcceleratorChar(std::u16string_view s);
char AnsiAcceleratorChar(std::string_view s);
// The index in StripAmpersands(s) of the accelerator character; -1 for none.
int AcceleratorIndexInStripped(std::u16string_view s);
// Deletes each single '&' and keeps the character after it ("&&" -> "&").
std::u16string StripAmpersands(std::u16string_view s);
// The 8-bit form in the system code page: the two bytes of a multi-byte
// character are kept together, whatever the trail byte's value.
std::string StripAmpersandsAnsi(std::string_view s);
std::string StripAmpersandsAnsi(std::string_view s, bool (*isLeadByte)(unsigned char));
// Whether c starts a two-byte character of the system code page (never
// natively, where the code page is Windows-1252).
bool IsSystemLeadByte(unsigned char c);
// Drops a trailing ':' (length above 1), else a trailing "..." (above 3).
std::u16string StripTrailingColonOrEllipsis(std::u16string_view s);
// The text before the first '|' (all of it without one), and after it
// (empty without one).
std::u16string ShortHintPart(std::u16string_view hint);
std::u16string LongHintPart(std::u16string_view hint);
// Case-insensitive comparison of one character, as accelerators match.
bool SameAcceleratorChar(char16_t a, char16_t b);

// ---- registry values ----------------------------------------------------------------

enum class TRegistryResult {
    Ok,
    KeyMissing,
    ValueMissing,
    MoreData,  // the value is longer than the buffer asked for
    OtherError,
};

struct TRegistryValue {
    TRegistryResult Result = TRegistryResult::KeyMissing;
    uint32_t Type = 0;  // REG_SZ is 1
    std::string Data;   // at most the bytes asked for
};

// Reads values under HKEY_CURRENT_USER.
class IBarRegistry {
  public:
    virtual ~IBarRegistry() = default;
    // valueName empty: the key's default value. At most maxBytes bytes.
    virtual TRegistryValue ReadValue(std::string_view key, std::string_view valueName,
                                     size_t maxBytes) = 0;
};

inline constexpr uint32_t kRegSz = 1;
inline constexpr int kDefaultMenuShowDelay = 400;

// "Control Panel\Desktop" "MenuShowDelay": 400 when the key or the value is
// missing, 0 for another error, another type or no integer; never negative.
int MenuShowDelayFromRegistry(IBarRegistry& registry);
// "AppEvents\Schemes\Apps\.Default\<name>\.Current": whether the sound
// event has a sound set.
bool SoundEventEnabledFromRegistry(IBarRegistry& registry, std::string_view name);

// ---- inverted frames ----------------------------------------------------------------

// The frame of r: r minus r inset by the thickness (clipped to r), as
// disjoint rectangles.
std::vector<gui::TRect> FrameRects(const gui::TRect& r, gui::TSize thickness);
// The pixels to invert to turn the old frame into the new one with one
// brush: the symmetric difference of the two frames, as disjoint rectangles.
std::vector<gui::TRect> FrameDifferenceRects(const gui::TRect& oldRect, gui::TSize oldThickness,
                                             const gui::TRect& newRect, gui::TSize newThickness);

// ---- ellipsis of rotated captions ---------------------------------------------------

struct TEllipsisCut {
    std::u16string Text;
    int Accelerator = -1;  // index into Text, -1 for none
};

// Shortens text (ampersands already removed) so that it fits `room` as
// measured by width: below 3 pixels of room to its first character,
// otherwise characters leave from the end until the rest plus "..." fits.
// The accelerator is dropped when it falls off.
TEllipsisCut CutWithEllipsis(std::u16string_view text, int accelerator, int room,
                             const std::function<int(std::u16string_view)>& width);

// ---- system settings (the platform half) ---------------------------------------------

// The delay before submenus open and close, in milliseconds.
int MenuShowDelay();
// Accelerators are underlined at all times, not only after keys are used.
bool KeyboardCuesAlwaysShown();
// SM_CXMENUCHECK.
int MenuCheckWidth();

// ---- wide string values of component streams ----------------------------------------

// vaWString, its length in UTF-16 units and the units.
void WriteWideStringValue(runtime::TWriter& writer, std::u16string_view s);
// An 8-bit string value (vaString, vaLString) converted; anything else read
// as a wide string.
std::u16string ReadStringValueAsWide(runtime::TReader& reader);

}  // namespace toolbar
