#pragma once

// The HTML viewer control: loads a page from a string or a file, lays it
// out to its width, paints it double-buffered on a child panel, scrolls it
// with its own bars, the keyboard and the wheel, tracks the links under the
// mouse, selects text and reports clicks on links. It never follows a link
// that names another host.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The document names its colour function RGB, as <windows.h> names a
// macro; whoever included that first must not spoil the declaration.
#pragma push_macro("RGB")
#undef RGB
#include "controls/html/builder.h"
#include "controls/html/gdi_draw_win.h"
#pragma pop_macro("RGB")
#include "gui/cursors.h"
#include "gui/extctrls.h"
#include "gui/stdctrls.h"
#include "runtime/events.h"
#include "runtime/streams.h"

namespace html {

RUNTIME_ENUM(THTMLBorderStyle, htFocused, htNone, htSingle)
RUNTIME_ENUM(ThtOption, htOverLinksActive, htNoLinkUnderline, htShowDummyCaret, htShowVScroll)
RUNTIME_SET(ThtOptions, ThtOption)

RUNTIME_EVENT_TYPE(THotSpotEvent, "Sender, SRC", runtime::TObject*, const std::string&);
RUNTIME_EVENT_TYPE(THotSpotClickEvent, "Sender, SRC, Handled", runtime::TObject*,
                   const std::string&, bool&);
RUNTIME_EVENT_TYPE(TProcessingEvent, "Sender, ProcessingOn", runtime::TObject*, bool);
RUNTIME_EVENT_TYPE(TSoundType, "Sender, SRC, Loop, Terminate", runtime::TObject*,
                   const std::string&, int32_t, bool);
RUNTIME_EVENT_TYPE(TMetaType, "Sender, HttpEq, Name, Content", runtime::TObject*,
                   const std::string&, const std::string&, const std::string&);
RUNTIME_EVENT_TYPE(TMetaRefreshType, "Sender, Delay, URL", runtime::TObject*, int32_t,
                   const std::string&);
// A picture the page names: the handler sets Stream to its data (the
// handler keeps it), to PendingImageStream() for one that comes later, or
// leaves it null.
runtime::TMemoryStream* PendingImageStream();
class TImageObj;
// The picture under the mouse (X and Y on the paint panel). Pictures are
// no published objects: these events are set in code only.
using TImageClickEvent =
    std::function<void(runtime::TObject* sender, TImageObj* obj, runtime::TMouseButton button,
                       runtime::TShiftState shift, int x, int y)>;
using TImageOverEvent = std::function<void(runtime::TObject* sender, TImageObj* obj,
                                           runtime::TShiftState shift, int x, int y)>;
RUNTIME_EVENT_TYPE(TGetImageEvent, "Sender, SRC, Stream", runtime::TObject*, const std::string&,
                   runtime::TMemoryStream*&);
RUNTIME_EVENT_TYPE(TFormSubmitEvent, "Sender, Action, Target, EncType, Method, Results",
                   runtime::TObject*, const std::string&, const std::string&, const std::string&,
                   const std::string&, runtime::TStringList*);
RUNTIME_EVENT_TYPE(TScriptEvent, "Sender, Name, Language, Script", runtime::TObject*,
                   const std::string&, const std::string&, const std::string&);
// An include comment's command and its NAME="value" lines; the handler
// sets the text read in the comment's place.
RUNTIME_EVENT_TYPE(TIncludeType, "Sender, Command, Params, IString", runtime::TObject*,
                   const std::string&, runtime::TStrings*, std::string&);

// What lay under the mouse at a right click: the link, the image and the
// point inside it, the word.
class TRightClickParameters : public runtime::TObject {
    RUNTIME_CLASS(TRightClickParameters)

  public:
    std::string URL;
    std::string Target;
    TImageObj* Image = nullptr;
    int32_t ImageX = 0;
    int32_t ImageY = 0;
    std::string ClickWord;
};
RUNTIME_EVENT_TYPE(TRightClickEvent, "Sender, Parameters", runtime::TObject*,
                   TRightClickParameters*);
// A click on a form control of the page, with its ONCLICK text. The object
// is the document's, which has no class information, so the event is
// assigned from code and not named in layouts.
using TObjectClickEvent = runtime::TEvent<runtime::TObject*, TFloatingObj*, const std::string&>;

// The viewer's own cursors: over links, over text, and the three of the
// middle-button scrolling mode.
inline constexpr gui::TCursor crHtmlHand = gui::TCursor(1);
inline constexpr gui::TCursor crHtmlText = gui::TCursor(2);
inline constexpr gui::TCursor crHtmlUpDown = gui::TCursor(3);
inline constexpr gui::TCursor crHtmlUpOnly = gui::TCursor(4);
inline constexpr gui::TCursor crHtmlDownOnly = gui::TCursor(5);

// Messages the viewer posts to itself.
inline constexpr UINT kFormSubmitMessage = WM_USER + 100;

class ThtmlView;

// The surface the page paints on.
class TPaintPanel : public gui::TPanel {
    RUNTIME_CLASS(TPaintPanel)

  public:
    TPaintPanel(runtime::TComponent* owner, ThtmlView* viewer);

    // The mouse is over the panel (between a move and the leave message).
    bool MouseInside() const { return mouseInside_; }

  protected:
    GUI_MESSAGE_MAP(TPaintPanel, gui::TPanel)
    void WMLButtonDblClk(gui::TMessage& msg);
    void CMMouseLeave(gui::TMessage& msg);

    void Paint() override;
    // On a screen with a display palette the page is copied to the screen
    // through it.
    void PaintHandler(gui::TMessage& msg) override;
    // Drags over the panel are the viewer's: its OnDragOver and OnDragDrop
    // answer, with the viewer as sender.
    void DragOver(runtime::TObject* source, int x, int y, gui::TDragState state,
                  bool& accept) override;

  public:
    void DragDrop(runtime::TObject* source, int x, int y) override;

  protected:
    void MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void MouseMove(runtime::TShiftState shift, int x, int y) override;
    void MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;

  private:
    ThtmlView* viewer_;
    bool mouseInside_ = false;
};

// A scroll bar whose range and page go to the platform in one call, as
// 32-bit values, only when something changed.
class T32ScrollBar : public gui::TScrollBar {
    RUNTIME_CLASS(T32ScrollBar)

  public:
    explicit T32ScrollBar(runtime::TComponent* owner);

    int32_t Position32() const { return position_; }
    int32_t Max32() const { return max_; }
    int32_t Page32() const { return page_; }
    // With disableNoScroll the bar shows disabled instead of hiding when
    // the range fits the page.
    void SetParams32(int32_t position, int32_t min, int32_t max, int32_t page,
                     bool disableNoScroll);
    void RestorePosition(int32_t position);
    void WriteMax(int32_t max);
    // The bar's own scroll requests (SB_ codes).
    std::function<void(UINT code)> OnScrollRequest;

  protected:
    GUI_MESSAGE_MAP(T32ScrollBar, gui::TScrollBar)
    void CNScroll(gui::TMessage& msg);
    void CreateHandleDone() override;

  private:
    void Apply(bool force);
    int32_t position_ = 0, min_ = 0, max_ = 0, page_ = 0;
    bool disableNoScroll_ = false;
    bool applied_ = false;
};

class ThtmlView : public gui::TWinControl {
    RUNTIME_CLASS(ThtmlView)

  public:
    explicit ThtmlView(runtime::TComponent* owner);
    ~ThtmlView() override;

    // ---- loading ----
    void LoadFromString(std::string_view text, const std::string& reference = {});
    void LoadStringDoc(std::string_view text, const std::string& reference, int fileType);
    void LoadFromFile(const std::string& fileName);
    void LoadImageFile(const std::string& fileName);
    void LoadFile(const std::string& fileName, int fileType);
    void ParseDocument(std::string_view text, bool isText);
    virtual void Clear();
    bool PositionTo(std::string_view anchor);

    // A section index and the offset into it (both whole: a block taller
    // than 65,535 pixels returns to the same place).
    struct TPosition {
        int32_t Index = -1;
        int32_t Offset = 0;
        bool operator==(const TPosition&) const = default;
    };
    TPosition PositionNow() const;
    void RestorePosition(const TPosition& position);

    virtual std::string ExpandURLToFileName(std::string_view url) const;
    // A local path the viewer may open itself: no network path (two
    // leading backslashes), no "file:" URL naming a host.
    static bool IsLocalPath(std::string_view path);

    // ---- layout, painting, scrolling ----
    void DoLogic();
    void DoScrollBars();
    // Lays the page out again keeping the position.
    void Relayout();
    void ScrollTo(int32_t y);
    void Repaint() override;
    // The palette the control paints with: the display palette on a screen
    // of 256 colours, else none. Asked when the screen's palette changes,
    // so the control paints again.
    HPALETTE PaletteQuery();

    // ---- published ----
    gui::TColor DefBackground() const { return defBackground_; }
    void SetDefBackground(gui::TColor value);
    THTMLBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(THTMLBorderStyle value);
    int32_t HistoryMaxCount() const { return historyMaxCount_; }
    void SetHistoryMaxCount(int32_t value);
    const std::string& DefFontName() const { return defFontName_; }
    void SetDefFontName(const std::string& value);
    const std::string& DefPreFontName() const { return defPreFontName_; }
    void SetDefPreFontName(const std::string& value);
    int32_t DefFontSize() const { return defFontSize_; }
    void SetDefFontSize(int32_t value);
    gui::TColor DefFontColor() const { return defFontColor_; }
    void SetDefFontColor(gui::TColor value);
    gui::TColor DefHotSpotColor() const { return defHotSpotColor_; }
    void SetDefHotSpotColor(gui::TColor value);
    gui::TColor DefVisitedLinkColor() const { return defVisitedColor_; }
    void SetDefVisitedLinkColor(gui::TColor value);
    gui::TColor DefOverLinkColor() const { return defOverColor_; }
    void SetDefOverLinkColor(gui::TColor value);
    int32_t VisitedMaxCount() const { return visitedMaxCount_; }
    void SetVisitedMaxCount(int32_t value);
    int32_t ImageCacheCount() const { return imageCacheCount_; }
    void SetImageCacheCount(int32_t value);
    bool NoSelect() const { return noSelect_; }
    void SetNoSelect(bool value);
    gui::TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(gui::TScrollStyle value);
    int32_t CharSet() const { return charSet_; }
    void SetCharSet(int32_t value);
    int32_t MarginHeight() const { return marginHeight_; }
    void SetMarginHeight(int32_t value);
    int32_t MarginWidth() const { return marginWidth_; }
    void SetMarginWidth(int32_t value);
    const std::string& ServerRoot() const { return serverRoot_; }
    void SetServerRoot(const std::string& value);
    ThtOptions htOptions() const { return htOptions_; }
    void SethtOptions(ThtOptions value);
    bool ViewImages() const { return viewImages_; }
    void SetViewImages(bool value);

    THotSpotEvent OnHotSpotCovered;
    THotSpotClickEvent OnHotSpotClick;
    runtime::TNotifyEvent OnHistoryChange;
    TProcessingEvent OnProcessing;
    TSoundType OnSoundRequest;
    TMetaType OnMeta;
    TMetaRefreshType OnMetaRefresh;
    TFormSubmitEvent OnFormSubmit;
    runtime::TMouseEvent OnMouseDouble;
    TScriptEvent OnScript;
    TIncludeType OnInclude;
    TRightClickEvent OnRightClick;
    TObjectClickEvent OnObjectClick;
    // Pictures (htmlview_images_win.cpp): with a handler, every picture
    // the page names comes through it; without one, from local files.
    TGetImageEvent OnImageRequest;
    TImageClickEvent OnImageClick;
    TImageOverEvent OnImageOver;

    // ---- state ----
    const std::string& CurrentFile() const { return currentFile_; }
    int FileType() const { return fileType_; }
    const std::string& Title() const { return title_; }
    const std::string& Base() const { return base_; }
    const std::string& URL() const { return url_; }
    const std::string& Target() const { return target_; }
    int32_t DocHeight() const { return docHeight_; }
    int32_t MaxHorzExtent() const { return maxHorzExtent_; }
    bool Processing() const { return processing_; }
    bool MiddleScrollMode() const { return middleScrollMode_; }
    bool AutoScrolling() const { return autoScrolling_; }
    int32_t SelStart() const;
    int32_t SelLength() const;
    const std::vector<std::string>& Visited() const { return visited_; }
    const std::vector<std::string>& HistoryFiles() const { return historyFiles_; }
    int32_t HistoryIndex() const { return historyIndex_; }

    TSectionList& Document() { return *sections_; }
    TGdiMeasure& Measure() { return *measure_; }
    TPaintPanel* PaintPanel() const { return paintPanel_; }
    T32ScrollBar* VScrollBar() const { return vScrollBar_; }
    gui::TScrollBar* HScrollBar() const { return hScrollBar_; }
    gui::TPanel* BorderPanel() const { return borderPanel_; }
    // Whether the viewer's own timers run (the hover timer, auto-scroll).
    const void* OverTimerId() const { return &overTimerOn_; }
    const void* AutoScrollTimerId() const { return &autoScrolling_; }

    // A form's submission, delivered later from the message loop.
    void SubmitForm(const std::string& action, const std::string& target,
                    const std::string& encType, const std::string& method,
                    std::unique_ptr<runtime::TStringList> results);

    // What the panel shows of the page at its scroll position, clipped to
    // `clip` (panel coordinates), on any canvas.
    void PaintDocument(THtmlCanvas& canvas, const gui::TRect& clip);

    // ---- the paint panel's handlers ----
    virtual void HTMLPaint(HDC dc, const gui::TRect& clip);
    virtual void HTMLMouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                               int y);
    virtual void HTMLMouseMove(runtime::TShiftState shift, int x, int y);
    virtual void HTMLMouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                             int y);
    void HTMLDoubleClick(runtime::TShiftState shift, int x, int y);
    // The word (digits, letters, codes 192 to 255) under a panel point and
    // its cursor range; empty when none.
    std::string GetWordAtCursor(int x, int y, int32_t& start, int32_t& end);

  protected:
    GUI_MESSAGE_MAP(ThtmlView, gui::TWinControl)
    void WMSize(gui::TMessage& msg);
    void WMGetDlgCode(gui::TMessage& msg);
    void WMFormSubmit(gui::TMessage& msg);

    void KeyDown(uint16_t& key, runtime::TShiftState shift) override;
    bool DoMouseWheel(runtime::TShiftState shift, int wheelDelta, gui::TPoint mousePos) override;
    void DoEnter() override;
    void DoExit() override;
    void Loaded() override;
    void CreateHandleDone() override;

    virtual void HotSpotClick(const std::string& url);
    virtual bool HotSpotClickHandled();

  private:
    class TViewerAnimationTimer;

    // Binds the document's pictures to the viewer once it is cleared, and
    // ages the image cache.
    void ResetImages();
    // The animation timer's tick: pictures whose frame changed repaint.
    void AnimationTick();
    // The page's background picture tiled under the clip, scrolling with
    // the text; nothing without one.
    void PaintBackgroundImage(HDC dc, const gui::TRect& clip);
    // OnImageOver and OnImageClick for the picture under the mouse; true
    // when one of them is assigned and a picture is there.
    bool ImageMouseMove(runtime::TShiftState shift, int x, int y);
    void ImageMouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y);
    void ResetDocument();
    void SetProcessing(bool value);
    void AddVisited(const std::string& url);
    void ApplyVisited();
    std::string ExpandedLinkUrl(const std::string& url) const;
    void AddToHistory(const std::string& file, const std::string& title, int fileType,
                      const TPosition& position);
    void FinishLoad(const std::string& anchor, const std::string& previousFile);
    void IncludeHandler(const std::string& command, const std::vector<std::string>& params,
                        std::string& text);
    void RightClick(int x, int y);
    void MetaHandler(const std::string& httpEq, const std::string& name,
                     const std::string& content);
    void UpdateFonts();
    void UpdateBorder();
    // A layout a user waits for: the hourglass and OnProcessing around it.
    void BusyRelayout();
    // False (with the bars arranged) while loading, busy or empty.
    bool CanRelayout();
    void LayoutKeepingPosition();
    int32_t FrameWidth() const;
    int32_t PanelHeight() const;
    int32_t MaxScroll() const;
    int32_t ClampScroll(int32_t y) const;
    void ScrollStep(int32_t y);
    void ScrollHorz(int32_t x);
    void VScrollRequest(UINT code);
    void HScrollRequest(UINT code);
    gui::TPoint DocPoint(int x, int y) const;
    void ExtendSelection(int x, int y);
    void StartAutoScroll();
    void StopAutoScroll();
    void AutoScrollTick();
    void EndMiddleScroll();
    void StartOverTimer();
    void OverTimerTick();
    void SetPanelCursor(gui::TCursor cursor);

    std::unique_ptr<TSectionList> sections_;
    std::unique_ptr<ThlParser> parser_;
    std::unique_ptr<TGdiMeasure> measure_;
    std::unique_ptr<TViewerAnimationTimer> animation_;
    TNameList nameList_;

    gui::TPanel* borderPanel_;
    TPaintPanel* paintPanel_;
    T32ScrollBar* vScrollBar_;
    gui::TScrollBar* hScrollBar_;

    // published
    gui::TColor defBackground_;
    THTMLBorderStyle borderStyle_ = htFocused;
    int32_t historyMaxCount_ = 0;
    std::string defFontName_ = "Times New Roman";
    std::string defPreFontName_ = "Courier New";
    int32_t defFontSize_ = 12;
    gui::TColor defFontColor_;
    gui::TColor defHotSpotColor_;
    gui::TColor defVisitedColor_;
    gui::TColor defOverColor_;
    int32_t visitedMaxCount_ = 50;
    int32_t imageCacheCount_ = 5;
    bool noSelect_ = false;
    gui::TScrollStyle scrollBars_ = gui::ssBoth;
    int32_t charSet_ = 1;
    int32_t marginHeight_ = 5;
    int32_t marginWidth_ = 10;
    std::string serverRoot_;
    ThtOptions htOptions_;
    bool viewImages_ = true;

    // state
    std::string currentFile_;
    int fileType_ = 0;
    std::string title_, base_, baseTarget_;
    std::string url_, target_;
    int32_t docHeight_ = 0;
    int32_t maxHorzExtent_ = 0;
    int32_t workMarginWidth_ = 10;
    int32_t workMarginHeight_ = 5;
    bool processing_ = false;
    bool layoutBusy_ = false;
    int32_t selectAnchor_ = -1;
    bool leftButtonDown_ = false;
    bool mouseSelecting_ = false;
    bool middleScrollMode_ = false;
    int32_t middleY_ = 0;
    bool autoScrolling_ = false;
    bool hotSpotFromMouse_ = false;
    bool overTimerOn_ = false;
    gui::TPoint lastMouse_;
    int32_t refreshDelay_ = 0;
    std::string refreshUrl_;
    std::vector<std::string> visited_;
    std::vector<std::string> historyFiles_;
    std::vector<std::string> historyTitles_;
    std::vector<std::pair<TPosition, int>> historyPositions_;
    int32_t historyIndex_ = 0;
    struct TPendingSubmit {
        std::string Action, Target, EncType, Method;
        std::unique_ptr<runtime::TStringList> Results;
    };
    std::vector<TPendingSubmit> pendingSubmits_;
};

// Makes the viewer's class known to window layouts.
void RegisterHtmlViewClasses();
// Registers the viewer's cursors 1 to 5 from the program's cursor
// resources.
void RegisterHtmlViewCursors();

}  // namespace html
