#pragma once

// The theme contract: the records a themed view hands its theme, the
// abstract TBarXTheme, the registry that shares one instance per theme name,
// and the theme manager that watches the system's visual state and sends
// theme notices to its listeners. The values are portable; the painters
// take device contexts and exist in the Windows build only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/themes/themeenv.h"
#include "gui/geometry.h"
#include "runtime/exceptions.h"

#ifdef _WIN32
#include "gui/win.h"
#endif

namespace toolbar {

class IBarImageList;

using runtime::Exception;
RUNTIME_DECLARE_EXCEPTION(EBarXThemeError, Exception);

// ---- view types ---------------------------------------------------------------------
enum : int32_t {
    vtToolbar = 0x0101,
    vtMenuBar = 0x0102,
    vtPopupMenu = 0x0201,
    vtListPopup = 0x0202,
    vtToolboxPopup = 0x0203,
    vtChevronPopup = 0x0204,
    vtDock = 0x0601,
    vtFloating = 0x10000,
    vtResizable = 0x20000,
    vtItemsOpaque = 0x40000,
};
// The message a themed view's window answers with its view type.
inline constexpr uint32_t kMsgGetViewType = 0x4ED;
constexpr int ViewClassOf(int32_t viewType) {
    return (viewType >> 8) & 0xFF;
}
constexpr int32_t ViewKindOf(int32_t viewType) {
    return viewType & 0xFFFF;
}

// ---- records ------------------------------------------------------------------------
enum : int32_t {
    ioToolbarStyle = 0x01,
    ioSubmenu = 0x04,
    ioCombo = 0x08,
    ioRadioItem = 0x10,
    ioDesigning = 0x20,
    ioAppActive = 0x40,
};

struct TItemPaintState {
    int32_t ViewType = 0;
    int32_t ItemOptions = 0;
    bool Enabled = false;
    bool Pushed = false;
    uint8_t HoverKind = 0;  // 0 none, 1 selected but not hot, 2 hot
    bool Checked = false;
    bool ImageShown = false;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    bool IsVertical = false;
    uint8_t ComboPart = 0;  // 0 none, 1 arrow inside, 2 split main part, 3 split arrow part
    bool OwnsOpenPopup = false;
    int32_t PopupMargin = 0;
};

// (Enabled and selected) or (disabled and reached by the keyboard).
constexpr bool IsHot(const TItemPaintState& s) {
    return (s.Enabled && s.HoverKind != 0) || (!s.Enabled && s.HoverKind == 1);
}

// Window handles are held whole: a packed 32-bit field would cut 64-bit
// handles.
#ifdef _WIN32
using TThemeWindow = HWND;
#else
using TThemeWindow = void*;
#endif

enum : uint8_t { cbsShown = 1, cbsHot = 2, cbsPressed = 4 };
enum : uint8_t { dhsDouble = 0, dhsNone = 1, dhsSingle = 2 };

struct TToolbarFrameState {
    TThemeWindow WindowHandle = nullptr;
    int32_t ViewType = 0;
    bool IsVertical = false;
    bool AllowDrag = false;
    uint8_t BorderStyle = 0;  // 0 none, 1 single
    gui::TPoint BorderSize;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    uint8_t DragHandleStyle = dhsDouble;
    uint8_t CloseButtonState = 0;
    TColor Color = gui::clDefault;
};

enum : int32_t { rpBorder = 1, rpCaption = 2, rpCloseButton = 4 };

struct TFloatingFrameState {
    TThemeWindow WindowHandle = nullptr;
    TThemeWindow ToolbarHandle = nullptr;
    int32_t ViewType = 0;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    bool ShowCaption = false;
    gui::TPoint BorderSize;
    uint8_t CloseButtonState = 0;
    int32_t RedrawParts = 0;
    const char16_t* Caption = nullptr;
    TColor Color = gui::clDefault;
    bool Active = false;
};

struct TPopupFrameState {
    TThemeWindow WindowHandle = nullptr;
    int32_t ViewType = 0;
    gui::TRect ParentItemRect;
    gui::TPoint BorderSize;
};

struct TPanelFrameState {
    TThemeWindow WindowHandle = nullptr;
    int32_t ViewType = 0;
    bool ShowCaption = false;
    bool VerticalCaption = false;
    gui::TPoint BorderSize;
    uint8_t CloseButtonState = 0;
    const char16_t* Caption = nullptr;
    bool Active = false;
};

struct TEditButtonState {
    int32_t ButtonKind = 0;  // 1 drop-down, 2 spin
    int32_t State = 0;       // 1 disabled, 2 hot, 4 pressed; spins 4 upper, 8 lower half pressed
};

struct TEditBoxState {
    int32_t LeftButtonWidth = 0;
    int32_t RightButtonWidth = 0;
    TEditButtonState RightButton;
    bool FillField = false;
};

enum : int32_t { cfChecked = 1, cfMixed = 2, cfDisabled = 4, cfHot = 8, cfPressed = 0x10 };

// ---- theme notices ------------------------------------------------------------------
inline constexpr uint32_t kMsgThemeChange = 0x538;
enum : int32_t {
    tcnBeforeChange = 1,
    tcnRefreshColors = 2,
    tcnAfterChange = 3,
    tcnAppActivated = 4,
    tcnAppDeactivated = 5,
};

struct TThemeNotice {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// What plain objects implement to receive theme notices.
class IThemeListener {
  public:
    virtual ~IThemeListener() = default;
    virtual void ThemeNotice(TThemeNotice& notice) = 0;
};

// ---- the contract -------------------------------------------------------------------
enum : int { mkToolbarItem = 1, mkMenuItem = 2, mkStatusPane = 3 };

// The integer metrics a theme answers (GetMetricInt), by what they measure.
enum TThemeIntMetric : int {
    tmiSplitArrowWidth = 10,       // the arrow part of a split toolbar item
    tmiDropArrowWidth = 20,        // a drop-down arrow
    tmiDropArrowMargin = 21,       // around a drop-down arrow
    tmiMenuImageGap = 32,          // menu: left of the image column
    tmiMenuTextGap = 33,           // menu: between the image column and the caption
    tmiMenuRightGap = 34,          // menu: added to every line after the caption gap
    tmiMenuSeparatorSize = 35,     // negative: the separator's standard size
    tmiToolbarSeparatorSize = 50,  // the same in toolbars
    tmiEditFrameInset = 60,        // an edit item's frame
};
// The Boolean metrics (GetMetricBool).
enum TThemeBoolMetric : int {
    tmbOverlapParentItem = 1,     // a popup overlaps its parent item's edge by a pixel
    tmbThemedDockArea = 5,        // a dock in the theme colour is painted by the theme
    tmbNoNCParentBackground = 6,  // a docked toolbar's frame skips the parent's background
    tmbFillThemeColor = 7,        // toolbars in the theme colour are filled with it
};

class TBarXTheme : public IThemeListener {
  public:
    explicit TBarXTheme(std::string name);
    ~TBarXTheme() override;
    TBarXTheme(const TBarXTheme&) = delete;
    TBarXTheme& operator=(const TBarXTheme&) = delete;

    [[nodiscard]] const std::string& Name() const { return name_; }

    virtual TColor GetItemFillColor(const TItemPaintState& state) = 0;
    virtual TColor GetItemFontColor(const TItemPaintState& state) = 0;
    virtual TColor GetImageBackColor(const TItemPaintState& state) = 0;
    virtual TEdgeMargins GetMarginSet(int kind) = 0;
    virtual int GetShadowKind() = 0;
    virtual gui::TPoint GetViewBorderSize(int32_t viewType) = 0;
    virtual TColor GetViewFillColor(int32_t viewType) = 0;
    virtual TEdgeMargins GetViewInnerMargins(int32_t viewType) = 0;
    virtual int GetMetricInt(int index) = 0;
    virtual bool GetMetricBool(int index) = 0;
    virtual void RefreshColors() = 0;

#ifdef _WIN32
    virtual gui::TPoint GetImageShift(HDC dc, const TItemPaintState& state,
                                      IBarImageList* images) = 0;
    virtual void DrawViewBackground(HDC dc, const gui::TRect& r, const gui::TRect& clip,
                                    const gui::TRect& paint, TColor colour, int32_t viewType);
    virtual void DrawItemButton(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawItemText(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                              std::u16string_view caption, uint32_t format, TColor colour) = 0;
    virtual void DrawCheckGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawChevronGlyph(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawEditBox(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                             const TEditBoxState& box) = 0;
    virtual void DrawEditBoxButton(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                                   const TEditButtonState& button) = 0;
    virtual void DrawDockArea(HDC dc, const gui::TRect& client, const gui::TRect& dock,
                              int position) = 0;
    virtual void DrawPanelNonClient(HDC dc, const gui::TRect& r, const TPanelFrameState& frame) = 0;
    virtual void DrawDropArrow(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawFloatingFrame(HDC dc, const gui::TRect& r,
                                   const TFloatingFrameState& frame) = 0;
    virtual void DrawEditItemFrame(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawItemImage(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                               IBarImageList* images, int index) = 0;
    virtual void DrawMdiButton(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                               int kind) = 0;
    virtual void DrawMenuItemBack(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawMenuItemHot(HDC dc, const gui::TRect& r, const TItemPaintState& state) = 0;
    virtual void DrawScrollArrowButton(HDC dc, const gui::TRect& r, int arrow, bool hot) = 0;
    virtual void DrawPopupNonClient(HDC dc, const gui::TRect& r, const TPopupFrameState& frame) = 0;
    virtual void DrawSeparatorLine(HDC dc, const gui::TRect& r, const TItemPaintState& state,
                                   bool horizontal, bool shortenEnds) = 0;
    virtual void DrawToolbarNonClient(HDC dc, const gui::TRect& r,
                                      const TToolbarFrameState& frame) = 0;
    virtual void DrawCheckOrRadio(HDC dc, const gui::TRect& r, int kind, int state, int unused) = 0;
    virtual void DrawStatusBarPart(HDC dc, const gui::TRect& r, int part) = 0;
#endif

    // Notice 2 refreshes the colours.
    void ThemeNotice(TThemeNotice& notice) override;

  private:
    std::string name_;
};

// ---- registry -----------------------------------------------------------------------
using TThemeFactory = std::unique_ptr<TBarXTheme> (*)(const std::string& name);

inline constexpr const char* SCannotRegisterTheme = "Cannot register theme";
inline constexpr const char* SThemeAlreadyRegistered = "Theme %s is already registered";
inline constexpr const char* SUnknownTheme = "Unknown theme ";
inline constexpr const char* SCannotReleaseTheme = "Cannot release theme";

void ThemeRegistryAdd(const std::string& name, TThemeFactory factory);
// Removes the entry (the unit end of the theme that registered it).
void ThemeRegistryRemove(const std::string& name);
int ThemeRegistryIndexOf(const std::string& name);
inline bool ThemeRegistryContains(const std::string& name) {
    return ThemeRegistryIndexOf(name) >= 0;
}
TBarXTheme* ThemeRegistryAcquire(const std::string& name);
void ThemeRegistryRelease(TBarXTheme*& theme);
void ThemeRegistryClear();

// ---- manager ------------------------------------------------------------------------
// Reads the system's state into the environment (the platform's, or a
// test's own).
class TBarXThemeManager;
using TThemeDetector = std::function<void(TThemeEnvironment&, const TBarXThemeManager&)>;

enum : int { toFlatMenuStyle = 1, toVisualStyles = 2 };
enum : int { fmsAutomatic = 0, fmsNever = 1, fmsAlways = 2 };

class TBarXThemeManager {
  public:
    explicit TBarXThemeManager(TThemeDetector detector);
    ~TBarXThemeManager();

    [[nodiscard]] bool VisualStylesEnabled() const { return visualStyles_; }
    [[nodiscard]] int FlatMenuStyle() const { return flatMenuStyle_; }
    void SetVisualStyles(bool value);
    void ChangeFlatMenuStyle(int value);

    void AddListener(IThemeListener* listener);
    void RemoveListener(IThemeListener* listener);
    [[nodiscard]] size_t ListenerCount() const { return listeners_.size(); }

    intptr_t NotifyListeners(uint32_t msg, intptr_t wParam);
    void BroadcastChange();
    void Redetect();
    // Redetect and broadcast: what the system's notifications run.
    void SystemChanged();
    // How often the state was detected.
    [[nodiscard]] int RedetectCount() const { return redetects_; }

  private:
    TThemeDetector detector_;
    bool visualStyles_ = true;
    int flatMenuStyle_ = fmsAutomatic;
    std::vector<IThemeListener*> listeners_;
    int redetects_ = 0;
};

// The process's manager (nullptr outside its lifetime).
TBarXThemeManager* ThemeManager();
void CreateThemeManager(TThemeDetector detector);
void DestroyThemeManager();

void ThemeListenerAdd(IThemeListener* listener);
void ThemeListenerRemove(IThemeListener* listener);
void ThemeOptionSet(int option, int value);
int ThemeOptionGet(int option);

// The flat-menu part of re-detection: whether menus are flat and their
// colours, from the system setting and the style.
void ChooseMenuColors(TThemeEnvironment& env, bool systemFlatMenus, int flatMenuStyle);
// The screen part: low colour below 12 bits per pixel (times planes), and a
// white button face.
void SetScreenState(TThemeEnvironment& env, int bitsPerPixel, int planes);

// ---- frame rectangles ---------------------------------------------------------------
// The border of a tool bar, panel or further class-1 view: the system's
// fixed frame (sizing frame when resizable) less `less` while floating,
// (2, 2) while docked.
gui::TPoint ToolbarBorderSize(int32_t viewType, int less);

int DragHandleSize(const TToolbarFrameState& frame);
gui::TRect DockedCloseButtonRect(const TToolbarFrameState& frame);
gui::TRect FloatingCaptionRect(const TFloatingFrameState& frame, bool offsetByBorder,
                               bool leaveOutButton, int smallCaptionHeight);
gui::TRect FloatingCloseButtonRect(const TFloatingFrameState& frame, int smallCaptionHeight);

}  // namespace toolbar
