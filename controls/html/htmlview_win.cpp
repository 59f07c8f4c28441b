// The viewer control: its parts, properties, loading, links, the visited
// list and the history. Layout, painting and input are in
// htmlview_input_win.cpp.
#include "controls/html/htmlview_win.h"

#include <algorithm>

#include "controls/common/timers.h"
#include "controls/html/formcontrols_win.h"
#include "controls/html/forms.h"
#include "controls/html/urlpath.h"
#include "gui/screen.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace html {

// Each block pairs a class with its base in the runtime's class info. The viewer's block also
// lists its event fields and its published properties with their defaults. RegisterHtmlViewClasses
// below registers three of these four classes; it leaves out TRightClickParameters.
RUNTIME_BEGIN_CLASS(TPaintPanel, gui::TPanel)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(T32ScrollBar, gui::TScrollBar)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TRightClickParameters, runtime::TObject)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(ThtmlView, gui::TWinControl)
RUNTIME_FIELD(OnHotSpotCovered);
RUNTIME_FIELD(OnHotSpotClick);
RUNTIME_FIELD(OnHistoryChange);
RUNTIME_FIELD(OnProcessing);
RUNTIME_FIELD(OnSoundRequest);
RUNTIME_FIELD(OnMeta);
RUNTIME_FIELD(OnMetaRefresh);
RUNTIME_FIELD(OnFormSubmit);
RUNTIME_FIELD(OnMouseDouble);
RUNTIME_FIELD(OnScript);
RUNTIME_FIELD(OnInclude);
RUNTIME_FIELD(OnRightClick);
RUNTIME_PROPERTY(ViewImages, ViewImages, SetViewImages).Default(true);
// The colour defaults here equal the values the constructor gives the fields: clBtnFace,
// clBtnText, clBlue, clPurple and clBlue.
RUNTIME_PROPERTY(DefBackground, DefBackground, SetDefBackground).Default(gui::clBtnFace);
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(htFocused);
// With the default of 0, AddToHistory returns at once, so no history is kept until a positive
// count is set.
RUNTIME_PROPERTY(HistoryMaxCount, HistoryMaxCount, SetHistoryMaxCount).Default(0);
RUNTIME_PROPERTY(DefFontName, DefFontName, SetDefFontName);
RUNTIME_PROPERTY(DefPreFontName, DefPreFontName, SetDefPreFontName);
RUNTIME_PROPERTY(DefFontSize, DefFontSize, SetDefFontSize).Default(12);
RUNTIME_PROPERTY(DefFontColor, DefFontColor, SetDefFontColor).Default(gui::clBtnText);
RUNTIME_PROPERTY(DefHotSpotColor, DefHotSpotColor, SetDefHotSpotColor).Default(gui::clBlue);
RUNTIME_PROPERTY(DefVisitedLinkColor, DefVisitedLinkColor, SetDefVisitedLinkColor)
    .Default(gui::clPurple);
RUNTIME_PROPERTY(DefOverLinkColor, DefOverLinkColor, SetDefOverLinkColor).Default(gui::clBlue);
// SetVisitedMaxCount clamps negatives to 0. At 0 it empties the list and unmarks every link on the
// page.
RUNTIME_PROPERTY(VisitedMaxCount, VisitedMaxCount, SetVisitedMaxCount).Default(50);
// SetImageCacheCount clamps this into 0..kMaxImageCache, so 25 is stored as 20.
RUNTIME_PROPERTY(ImageCacheCount, ImageCacheCount, SetImageCacheCount).Default(5);
RUNTIME_PROPERTY(NoSelect, NoSelect, SetNoSelect).Default(false);
RUNTIME_PROPERTY(ScrollBars, ScrollBars, SetScrollBars).Default(gui::ssBoth);
// SetCharSet clamps this to 0..255 before it is cast to a byte for the section list.
RUNTIME_PROPERTY(CharSet, CharSet, SetCharSet).Default(1);
// The margin setters ignore negative values and cap the rest at kMaxMargin, so 300 becomes 200.
RUNTIME_PROPERTY(MarginHeight, MarginHeight, SetMarginHeight).Default(5);
RUNTIME_PROPERTY(MarginWidth, MarginWidth, SetMarginWidth).Default(10);
// SetServerRoot trims the value and drops one trailing backslash.
RUNTIME_PROPERTY(ServerRoot, ServerRoot, SetServerRoot);
RUNTIME_PROPERTY(htOptions, htOptions, SethtOptions);
RUNTIME_END_CLASS

namespace {

// The history's entry of a document: where it was and what it was.
constexpr int kMaxMargin = 200;
// The upper bound for ImageCacheCount. kMaxMargin above caps both the margin properties and any
// margins a page sets for itself.
constexpr int kMaxImageCache = 20;

// Cuts name at its first '#'. The part before stays in name, and the part after comes back without
// the '#'. With no '#', name is unchanged and the answer is empty. For "page.htm#top", name
// becomes "page.htm" and the answer is "top".
std::string SplitAnchor(std::string& name) {
    const size_t hash = name.find('#');
    if (hash == std::string::npos) return {};
    std::string anchor = name.substr(hash + 1);
    name.resize(hash);
    return anchor;
}

// Makes path absolute through GetFullPathNameW. The path goes to UTF-16 and back, and the current
// folder resolves relative parts.
std::string FullPath(const std::string& path) {
    const std::u16string wide = runtime::AnsiToWide(path);
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(wide.c_str()),
                                     static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
    // GetFullPathNameW answers 0 on failure. When the buffer is too small, it answers the size it
    // needs, which counts the terminator. In either case the path comes back as given.
    if (n == 0 || n >= std::size(buffer)) return path;
    return runtime::WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}

// Shows the hourglass while it lives.
class THourGlass {
  public:
    // Saves the screen's cursor and shows the hourglass. With no screen, neither this nor the
    // destructor touches the cursor.
    THourGlass() {
        if (gui::Screen == nullptr) return;
        saved_ = gui::Screen->Cursor();
        gui::Screen->SetCursor(gui::crHourGlass);
    }
    ~THourGlass() {
        if (gui::Screen != nullptr) gui::Screen->SetCursor(saved_);
    }
    // Not copyable, since each copy would restore the saved cursor again when it is destroyed.
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

  private:
    gui::TCursor saved_ = gui::crDefault;
};

}  // namespace

// The document's animation timer, a window timer of the control.
class ThtmlView::TViewerAnimationTimer : public TAnimationTimer {
  public:
    explicit TViewerAnimationTimer(ThtmlView* view) : view_(view) {}
    // The shared timer list keys this timer by its address. Disabling it here stops its ticks
    // before the object goes.
    ~TViewerAnimationTimer() override { SetEnabled(false); }
    void SetEnabled(bool enabled) override;

  private:
    ThtmlView* view_;
    // Tracks the state, so that SetEnabled starts or stops the shared timer only on a real change.
    bool enabled_ = false;
};

// Builds the child windows and wires the section list to them. Repaints, background colour, object
// clicks, form submits and form controls all come back from the document through lambdas that
// capture this.
ThtmlView::ThtmlView(runtime::TComponent* owner)
    : TWinControl(owner),
      sections_(std::make_unique<TSectionList>()),
      parser_(std::make_unique<ThlParser>()),
      measure_(std::make_unique<TGdiMeasure>()),
      animation_(std::make_unique<TViewerAnimationTimer>(this)),
      borderPanel_(new gui::TPanel(this)),
      paintPanel_(new TPaintPanel(this, this)),
      vScrollBar_(new T32ScrollBar(this)),
      hScrollBar_(new gui::TScrollBar(this)),
      defBackground_(gui::clBtnFace),
      defFontColor_(gui::clBtnText),
      defHotSpotColor_(gui::clBlue),
      defVisitedColor_(gui::clPurple),
      defOverColor_(gui::clBlue) {
    // The default size is 150 by 150. The paint panel, placed at 1,1 with size 148 by 148, sits
    // inside a one-pixel border.
    SetBounds(0, 0, 150, 150);
    SetTabStop(true);
    borderPanel_->SetParent(this);
    borderPanel_->SetAlign(gui::alClient);
    borderPanel_->SetBevelOuter(gui::bvNone);
    borderPanel_->SetParentColor(true);
    paintPanel_->SetParent(this);
    paintPanel_->SetBevelOuter(gui::bvNone);
    paintPanel_->SetParentColor(true);
    paintPanel_->SetParentFont(false);
    paintPanel_->SetBounds(1, 1, 148, 148);
    // The bars draw without visual styles: under Wine one themed paint of
    // the vertical bar (its arrows, track and thumb through the theme's
    // images) takes about 10 ms, longer than parsing, laying out and
    // painting a 50 KB page together, and every load, resize and page step
    // that moves the thumb pays it. Drawn plain it takes about 0.5 ms.
    vScrollBar_->SetThemed(false);
    hScrollBar_->SetThemed(false);
    vScrollBar_->SetKind(gui::sbVertical);
    vScrollBar_->SetSmallChange(16);
    vScrollBar_->SetVisible(false);
    vScrollBar_->SetTabStop(false);
    vScrollBar_->SetParent(this);
    // The vertical bar sends its raw scroll codes to VScrollRequest instead of using the OnScroll
    // path the horizontal bar uses.
    vScrollBar_->OnScrollRequest = [this](UINT code) { VScrollRequest(code); };
    hScrollBar_->SetKind(gui::sbHorizontal);
    hScrollBar_->SetSmallChange(15);
    hScrollBar_->SetVisible(false);
    hScrollBar_->SetTabStop(false);
    hScrollBar_->SetParent(this);
    hScrollBar_->OnScroll = [this](runtime::TObject*, gui::TScrollCode, int& position) {
        // Keeps the position between 0 and Max minus the panel width, so the last step shows the
        // right edge flush. With Max 800 and a width of 300, the position stays in 0..500.
        position = std::clamp(position, 0, std::max(0, hScrollBar_->Max() - paintPanel_->Width()));
        paintPanel_->Invalidate();
    };
    hScrollBar_->OnChange = [this](runtime::TObject*) { paintPanel_->Invalidate(); };
    sections_->ShowImages = true;
    sections_->Parser = parser_.get();
    sections_->Measure = measure_.get();
    sections_->AnimationTimer = animation_.get();
    sections_->OnRepaint = [this] { paintPanel_->Invalidate(); };
    // The names the page gives its pictures become local files, never a
    // path on another machine.
    sections_->ExpandURLToFileName = [this](std::string_view name) {
        std::string file = ExpandURLToFileName(name);
        return IsLocalPath(name) && IsLocalPath(file) ? file : std::string();
    };
    sections_->OnObjectClick = [this](TFloatingObj& object) {
        const auto* control = dynamic_cast<const TFormControlObj*>(&object);
        // Only form controls pass their OnClickText; any other floating object reports an empty
        // string.
        OnObjectClick(this, &object, control != nullptr ? control->OnClickText : std::string());
    };
    sections_->OnFormSubmit = [this](const std::string& action, const std::string& target,
                                     const std::string& encType, const std::string& method,
                                     const std::vector<std::string>& pairs) {
        // Copies the name=value pairs into a string list, which travels with the queued submission
        // until WMFormSubmit hands it on.
        auto results = std::make_unique<runtime::TStringList>();
        for (const std::string& pair : pairs) results->Add(pair);
        SubmitForm(action, target, encType, method, std::move(results));
    };
    sections_->OnBackgroundChange = [this](TColor color) {
        // A background colour set by the page repaints the panel behind the document in that
        // colour.
        paintPanel_->SetColor(GuiColor(color));
    };
    sections_->MakeFormControl = [this](TFormControlKind kind, const TAttributeList& attributes,
                                        int32_t pos) {
        return MakeViewFormControl(*this, kind, attributes, pos);
    };
    // Sets up fonts, the working margins and an empty name list, so the control can paint before
    // any load.
    ResetDocument();
    UpdateBorder();
}

ThtmlView::~ThtmlView() {
    // Stops the auto-scroll timer and the over-link timer, both of which call back into this
    // control, before its members are destroyed.
    StopAutoScroll();
    controls::common::Timers().Stop(OverTimerId());
    // The panel's handlers reach the document: it goes first.
    sections_->OnRepaint = nullptr;
    sections_->OnBackgroundChange = nullptr;
}

void ThtmlView::TViewerAnimationTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Ticks every 50 ms and hands each tick to the viewer's AnimationTick.
    if (enabled)
        controls::common::Timers().Start(this, 50, [this] { view_->AnimationTick(); });
    else
        controls::common::Timers().Stop(this);
}

// ---- properties -----------------------------------------------------------------------

void ThtmlView::UpdateFonts() {
    sections_->CharSet = static_cast<uint8_t>(charSet_);
    // Each colour goes through DocumentColor, so the section list keeps the document's form of the
    // colour. The over-link flag is read from htOptions.
    sections_->SetFonts(defFontName_, defPreFontName_, htOptions_.Contains(htOverLinksActive),
                        DocumentColor(defBackground_), DocumentColor(defHotSpotColor_),
                        DocumentColor(defVisitedColor_), DocumentColor(defOverColor_),
                        DocumentColor(defFontColor_), defFontSize_);
}

void ThtmlView::SetDefBackground(gui::TColor value) {
    defBackground_ = value;
    // The background is set twice. The document gets it for its own drawing, and the paint panel
    // gets it so that space outside the document matches.
    sections_->ApplyBackground(DocumentColor(value));
    paintPanel_->SetColor(value);
    paintPanel_->Invalidate();
}

void ThtmlView::SetBorderStyle(THTMLBorderStyle value) {
    borderStyle_ = value;
    UpdateBorder();
    // Scroll bars can only be placed once the window exists. Until then the border style is just
    // stored.
    if (HandleAllocated()) DoScrollBars();
}

void ThtmlView::UpdateBorder() {
    // htSingle always shows a frame. htFocused shows one only while the control has a window and
    // the focus, which is why DoEnter and DoExit call this. Every other style shows none.
    const bool frame =
        borderStyle_ == htSingle || (borderStyle_ == htFocused && HandleAllocated() && Focused());
    // Returning when nothing changes avoids the window rebuild that a new border style causes.
    if (borderPanel_->BorderStyle() == (frame ? gui::bsSingle : gui::bsNone)) return;
    borderPanel_->SetBorderStyle(frame ? gui::bsSingle : gui::bsNone);
    // A new frame makes the panel's window again.
    if (borderPanel_->HandleAllocated())
        SetWindowPos(borderPanel_->WindowHandle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ThtmlView::DoEnter() {
    TWinControl::DoEnter();
    UpdateBorder();
}

void ThtmlView::DoExit() {
    TWinControl::DoExit();
    UpdateBorder();
}

void ThtmlView::SetHistoryMaxCount(int32_t value) {
    // Negative values are ignored. Raising the limit keeps the history. Lowering it by any amount
    // drops every entry instead of trimming, and OnHistoryChange fires only if there was something
    // to drop. Going from 10 to 5 with three entries clears all three.
    if (value < 0) return;
    const bool smaller = value < historyMaxCount_;
    historyMaxCount_ = value;
    if (!smaller) return;
    const bool hadHistory = !historyFiles_.empty();
    historyFiles_.clear();
    historyTitles_.clear();
    historyPositions_.clear();
    historyIndex_ = 0;
    if (hadHistory) OnHistoryChange(this);
}

void ThtmlView::SetDefFontName(const std::string& value) {
    defFontName_ = value;
    UpdateFonts();
    Relayout();
}

void ThtmlView::SetDefPreFontName(const std::string& value) {
    defPreFontName_ = value;
    UpdateFonts();
    Relayout();
}

void ThtmlView::SetDefFontSize(int32_t value) {
    // Sizes below 6 are raised to 6, so 4 is stored as 6. Font changes relayout, because the text
    // metrics change.
    defFontSize_ = std::max(6, value);
    UpdateFonts();
    Relayout();
}

void ThtmlView::SetCharSet(int32_t value) {
    charSet_ = std::clamp(value, 0, 255);
    UpdateFonts();
    Relayout();
}

void ThtmlView::SetDefFontColor(gui::TColor value) {
    // Colour setters only repaint; unlike the font setters they leave the layout alone.
    defFontColor_ = value;
    UpdateFonts();
    paintPanel_->Invalidate();
}

void ThtmlView::SetDefHotSpotColor(gui::TColor value) {
    defHotSpotColor_ = value;
    UpdateFonts();
    paintPanel_->Invalidate();
}

void ThtmlView::SetDefVisitedLinkColor(gui::TColor value) {
    defVisitedColor_ = value;
    UpdateFonts();
    paintPanel_->Invalidate();
}

void ThtmlView::SetDefOverLinkColor(gui::TColor value) {
    defOverColor_ = value;
    UpdateFonts();
    paintPanel_->Invalidate();
}

// Lays the document out again under the hourglass, with processing set. TDone clears processing
// however the scope ends, even through an exception. The setters test processing_, so this keeps a
// failed layout from blocking them.
void ThtmlView::BusyRelayout() {
    if (!CanRelayout()) return;
    THourGlass hourGlass;
    SetProcessing(true);
    struct TDone {
        ThtmlView* View;
        ~TDone() { View->SetProcessing(false); }
    } done{this};
    LayoutKeepingPosition();
}

void ThtmlView::SetMarginWidth(int32_t value) {
    // Ignored while processing, when the value is unchanged, or when it is negative. The working
    // margin is reset too, which replaces any margin the page set until the next load.
    if (processing_ || value == marginWidth_ || value < 0) return;
    marginWidth_ = std::min(value, kMaxMargin);
    workMarginWidth_ = marginWidth_;
    BusyRelayout();
}

void ThtmlView::SetMarginHeight(int32_t value) {
    if (processing_ || value == marginHeight_ || value < 0) return;
    marginHeight_ = std::min(value, kMaxMargin);
    workMarginHeight_ = marginHeight_;
    BusyRelayout();
}

void ThtmlView::SetViewImages(bool value) {
    if (processing_ || value == viewImages_) return;
    viewImages_ = value;
    sections_->ShowImages = value;
    // With nothing loaded, only the flag changes. Otherwise the background picture is fetched
    // again and the page is laid out with or without images.
    if (sections_->Count() == 0) return;
    THourGlass hourGlass;
    sections_->GetBackgroundBitmap();
    Relayout();
}

void ThtmlView::SetImageCacheCount(int32_t value) {
    imageCacheCount_ = std::clamp(value, 0, kMaxImageCache);
    // The cache may not exist yet, for example before any load. The stored count is then all that
    // changes.
    if (sections_->Cache) sections_->Cache->SetMaxAge(imageCacheCount_);
}

void ThtmlView::SetVisitedMaxCount(int32_t value) {
    visitedMaxCount_ = std::max(0, value);
    // The list keeps the newest entry first, since AddVisited inserts at the front. So trimming to
    // a smaller positive count drops the oldest entries at the end.
    if (visitedMaxCount_ == 0) {
        visited_.clear();
        for (TFontObj* run : sections_->LinkList) run->SetVisited(false);
        paintPanel_->Invalidate();
    } else if (static_cast<int32_t>(visited_.size()) > visitedMaxCount_) {
        visited_.resize(static_cast<size_t>(visitedMaxCount_));
    }
}

void ThtmlView::SetNoSelect(bool value) {
    noSelect_ = value;
    if (!value) return;
    // Turning NoSelect on clears the selection; turning it off leaves the selection as it is.
    sections_->SelB = sections_->SelE = -1;
    paintPanel_->Invalidate();
}

void ThtmlView::SetScrollBars(gui::TScrollStyle value) {
    scrollBars_ = value;
    // While the component is loading, Loaded does the relayout once every property has been read.
    if (HandleAllocated() && !ComponentState().Contains(runtime::csLoading)) Relayout();
}

void ThtmlView::SetServerRoot(const std::string& value) {
    serverRoot_ = runtime::Trim(value);
    if (!serverRoot_.empty() && serverRoot_.back() == '\\') serverRoot_.pop_back();
}

void ThtmlView::SethtOptions(ThtOptions value) {
    htOptions_ = value;
    sections_->LinksActive = value.Contains(htOverLinksActive);
    // A LinkStyle of 0 draws links without the underline.
    sections_->LinkStyle = value.Contains(htNoLinkUnderline) ? 0 : fsUnderline;
    sections_->ShowDummyCaret = value.Contains(htShowDummyCaret);
    sections_->UpdateFonts();
    if (HandleAllocated()) DoScrollBars();
    paintPanel_->Invalidate();
}

void ThtmlView::CreateHandleDone() {
    TWinControl::CreateHandleDone();
    // Child windows stack in the order they were made: the border goes
    // under the panel and the bars.
    if (borderPanel_->HandleAllocated())
        SetWindowPos(borderPanel_->WindowHandle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ThtmlView::Loaded() {
    TWinControl::Loaded();
    // Runs once all properties are read, so the border and the layout reflect the final values.
    UpdateBorder();
    if (HandleAllocated()) Relayout();
}

// ---- loading ------------------------------------------------------------------------

void ThtmlView::SetProcessing(bool value) {
    // OnProcessing fires only when the state really changes, and not while the component is still
    // loading.
    if (processing_ == value) return;
    processing_ = value;
    if (!ComponentState().Contains(runtime::csLoading)) OnProcessing(this, value);
}

void ThtmlView::ResetDocument() {
    // Clears the sections, the images and the anchor names, and re-applies the fonts. The working
    // margins go back to the property values until a page sets its own.
    sections_->Clear();
    ResetImages();
    UpdateFonts();
    nameList_.clear();
    workMarginWidth_ = marginWidth_;
    workMarginHeight_ = marginHeight_;
}

void ThtmlView::MetaHandler(const std::string& httpEq, const std::string& name,
                            const std::string& content) {
    // Every meta tag goes to OnMeta. Only a refresh tag, and only when OnMetaRefresh is set, is
    // parsed further.
    OnMeta(this, httpEq, name, content);
    if (!OnMetaRefresh || !runtime::SameText(httpEq, "refresh")) return;
    const size_t semi = content.find(';');
    const std::string number = runtime::Trim(content.substr(0, semi));
    int32_t delay = -1;
    // The delay must be all digits and shorter than 10 characters, so stoi stays inside int32. Any
    // other value leaves the refresh unset. A content of "5; URL=next.htm" gives a delay of 5 and
    // the URL "next.htm", in its original case. A delay of 0 is stored as 1.
    if (!number.empty() && number.size() < 10 &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        delay = std::stoi(number);
    if (delay < 0) return;
    refreshDelay_ = std::max(1, delay);
    const std::string upper = runtime::UpperCase(content);
    const size_t at = upper.find("URL=");
    refreshUrl_ = at == std::string::npos ? std::string() : content.substr(at + 4);
}

void ThtmlView::IncludeHandler(const std::string& command, const std::vector<std::string>& params,
                               std::string& text) {
    // The include handler receives the parameters as a string list and may set text to the content
    // it supplies.
    runtime::TStringList lines;
    for (const std::string& line : params) lines.Add(line);
    OnInclude(this, command, &lines, text);
}

void ThtmlView::ParseDocument(std::string_view text, bool isText) {
    // Ignored while a parse or layout is running. TDone clears layoutBusy_ and processing whether
    // the function returns or throws.
    if (processing_) return;
    SetProcessing(true);
    layoutBusy_ = true;
    struct TDone {
        ThtmlView* View;
        ~TDone() {
            View->layoutBusy_ = false;
            View->SetProcessing(false);
        }
    } done{this};
    // Cleared here, so a refresh is only set by a meta tag of the page being parsed.
    refreshDelay_ = 0;
    EndMiddleScroll();
    StopAutoScroll();
    ResetDocument();
    docHeight_ = 0;
    sections_->CaretPos = 0;
    selectAnchor_ = -1;
    url_.clear();
    target_.clear();
    // An empty source with the terminate flag stops any background sound of the previous page.
    OnSoundRequest(this, std::string(), 0, true);
    // A fresh parser for each document. Title, Base and BaseTarget are then read from it alone,
    // with this page's handlers attached.
    parser_ = std::make_unique<ThlParser>();
    sections_->Parser = parser_.get();
    parser_->OnMeta = [this](const std::string& httpEq, const std::string& name,
                             const std::string& content) { MetaHandler(httpEq, name, content); };
    parser_->OnSoundRequest = [this](const std::string& src, int32_t loop, bool terminate) {
        OnSoundRequest(this, src, loop, terminate);
    };
    // Without a handler the parser reads past scripts and include comments.
    if (OnInclude)
        parser_->SetIncludeHandler(
            [this](const std::string& command, const std::vector<std::string>& params,
                   std::string& text) { IncludeHandler(command, params, text); });
    // Without an OnScript handler, the section list gets no script callback for this page.
    if (OnScript)
        sections_->OnScript = [this](std::string_view name, std::string_view language,
                                     std::string_view script) {
            OnScript(this, std::string(name), std::string(language), std::string(script));
        };
    else
        sections_->OnScript = nullptr;
    // Plain text is read by the parser's own text reader: a failure other
    // than a parse error reaches the caller (the finish above still runs).
    if (isText)
        parser_->ParseText(text, *sections_);
    else
        parser_->ParseHtml(text, *sections_, &nameList_);
    // The page's margins replace the working margins, capped at 200. A negative value means the
    // page set none.
    if (sections_->MarginWidth >= 0)
        workMarginWidth_ = std::min(sections_->MarginWidth, kMaxMargin);
    if (sections_->MarginHeight >= 0)
        workMarginHeight_ = std::min(sections_->MarginHeight, kMaxMargin);
    // With nothing parsed, the title, base and base target keep their earlier values, and no
    // layout runs.
    if (sections_->Count() == 0) return;
    title_ = parser_->Title;
    base_ = parser_->Base;
    baseTarget_ = parser_->BaseTarget;
    sections_->GetBackgroundBitmap();
    // Cleared before DoLogic so the layout is not refused; TDone clears it again on the way out.
    layoutBusy_ = false;
    DoLogic();
    paintPanel_->Invalidate();
}

void ThtmlView::FinishLoad(const std::string& anchor, const std::string& previousFile) {
    ApplyVisited();
    // Jumps to the anchor when there is one. Otherwise it scrolls to the top, unless the same
    // non-empty file was loaded again, in which case the scroll position stays.
    if ((anchor.empty() || !PositionTo(anchor)) &&
        (currentFile_ != previousFile || currentFile_.empty())) {
        ScrollTo(0);
        hScrollBar_->SetPosition(0);
    }
    paintPanel_->Invalidate();
    SetProcessing(false);
    // Fired last, after processing is off, so a load started by the handler is not refused by the
    // processing test.
    if (refreshDelay_ > 0 && OnMetaRefresh) OnMetaRefresh(this, refreshDelay_, refreshUrl_);
}

void ThtmlView::LoadFromString(std::string_view text, const std::string& reference) {
    // Type 0 parses the text as HTML.
    LoadStringDoc(text, reference, 0);
}

void ThtmlView::LoadStringDoc(std::string_view text, const std::string& reference, int fileType) {
    // Empty text is ignored. Type 1 parses plain text. The expanded reference becomes the current
    // file, so relative links and anchors resolve against it.
    if (text.empty() || processing_) return;
    std::string name = reference;
    const std::string anchor = SplitAnchor(name);
    refreshDelay_ = 0;
    const std::string previous = currentFile_;
    currentFile_ = name.empty() ? std::string() : ExpandURLToFileName(name);
    fileType_ = fileType;
    ParseDocument(text, fileType == 1);
    FinishLoad(anchor, previous);
}

void ThtmlView::LoadFile(const std::string& fileName, int fileType) {
    if (processing_) return;
    std::string name = fileName;
    const std::string anchor = SplitAnchor(name);
    refreshDelay_ = 0;
    // Any non-local path, or a file that does not exist, throws EInOutError before the current
    // document changes.
    if (!IsLocalPath(name) || !runtime::os::FileExists(name))
        throw runtime::EInOutError("Can't locate file: " + name);
    const std::string previous = currentFile_;
    const std::string expanded = FullPath(name);
    std::string text;
    // Type 2 shows a picture as a one-tag page: an IMG tag that points at its full path.
    if (fileType == 2)
        text = "<IMG SRC=\"" + expanded + "\">";
    else
        text = runtime::ReadWholeFile(expanded);
    currentFile_ = expanded;
    fileType_ = fileType;
    ParseDocument(text, fileType == 1);
    FinishLoad(anchor, previous);
}

void ThtmlView::LoadFromFile(const std::string& fileName) {
    // Records the page being left before loading. A history entry is added only when the file or
    // the type changed, so reloading the same file adds none.
    if (processing_ || fileName.empty()) return;
    const std::string file = currentFile_, title = title_;
    const int type = fileType_;
    const TPosition position = PositionNow();
    LoadFile(fileName, 0);
    if (file != currentFile_ || type != fileType_) AddToHistory(file, title, type, position);
}

void ThtmlView::LoadImageFile(const std::string& fileName) {
    // The same as LoadFromFile, except the file is shown as a picture page of type 2.
    if (processing_ || fileName.empty()) return;
    const std::string file = currentFile_, title = title_;
    const int type = fileType_;
    const TPosition position = PositionNow();
    LoadFile(fileName, 2);
    if (file != currentFile_ || type != fileType_) AddToHistory(file, title, type, position);
}

void ThtmlView::Clear() {
    if (processing_) return;
    // Stops the over-link timer and the scrolling, empties the document, hides both bars and
    // silences any sound. The history and the visited list stay.
    controls::common::Timers().Stop(OverTimerId());
    overTimerOn_ = false;
    EndMiddleScroll();
    StopAutoScroll();
    ResetDocument();
    base_.clear();
    title_.clear();
    currentFile_.clear();
    docHeight_ = 0;
    sections_->SetYOffset(0);
    // Zeroing the vertical bar's range also sets its position to 0 before the bar is hidden.
    vScrollBar_->SetParams32(0, 0, 0, 0, false);
    vScrollBar_->SetVisible(false);
    hScrollBar_->SetVisible(false);
    sections_->CaretPos = 0;
    selectAnchor_ = -1;
    url_.clear();
    target_.clear();
    OnSoundRequest(this, std::string(), 0, true);
    Repaint();
}

bool ThtmlView::PositionTo(std::string_view anchor) {
    // Anchor names match upper-cased, and the leading '#' is optional, so "#Top" and "top" both
    // look up "TOP". An unknown name, or one with no target, answers false without scrolling. A
    // hit also records "file#anchor" as visited, with the anchor in its given case.
    if (anchor.starts_with('#')) anchor.remove_prefix(1);
    const std::string name = runtime::UpperCase(anchor);
    const auto it = nameList_.find(name);
    if (it == nameList_.end() || it->second == nullptr) return false;
    ScrollTo(it->second->YValue);
    hScrollBar_->SetPosition(0);
    AddVisited(currentFile_ + "#" + std::string(anchor));
    return true;
}

ThtmlView::TPosition ThtmlView::PositionNow() const {
    // Turns the scroll offset into a section index plus an offset inside that section.
    // RestorePosition rebuilds the Y value from the section's YValue after layout. With YOff at
    // 1200 in section 7, which starts at 1150, the answer is {7, 50}. With no section there, the
    // answer is the default position.
    const int index = sections_->FindSectionAtY(sections_->YOff);
    if (index < 0) return {};
    const TSectionBase& s = *sections_->Sections[static_cast<size_t>(index)];
    return {index, sections_->YOff - s.YValue};
}

void ThtmlView::RestorePosition(const TPosition& position) {
    // An index from another document that is out of range here is ignored.
    if (position.Index < 0 || position.Index >= sections_->Count()) return;
    const TSectionBase& s = *sections_->Sections[static_cast<size_t>(position.Index)];
    ScrollTo(s.YValue + position.Offset);
}

bool ThtmlView::IsLocalPath(std::string_view path) {
    // Two leading slashes or backslashes in any mix, such as UNC or //host, count as not local.
    const std::string trimmed = runtime::Trim(path);
    if (trimmed.size() >= 2 && (trimmed[0] == '\\' || trimmed[0] == '/') &&
        (trimmed[1] == '\\' || trimmed[1] == '/'))
        return false;
    // "file://host/..." names a host; "file:///c|/..." and "file:c:\..." do not.
    if (runtime::SameText(trimmed.substr(0, 5), "file:")) {
        const std::string rest = trimmed.substr(5);
        if (rest.starts_with("//") && !rest.starts_with("///")) return false;
    }
    return true;
}

std::string ThtmlView::ExpandURLToFileName(std::string_view url) const {
    const std::string trimmed = runtime::Trim(url);
    // The URL is first mapped through the server root. A path with one leading backslash is made
    // absolute on the current drive.
    std::string path = UrlToServerPath(trimmed, serverRoot_);
    if (path.starts_with('\\') && !path.starts_with("\\\\")) path = FullPath(path);
    const bool absolute = path.size() >= 2 && path[1] == ':';
    // A path counts as absolute only when it has a drive letter. Others that are not UNC are
    // joined to the base's folder, or to the current file's folder when there is no base. A base
    // of "DosPath" leaves relative paths as they are.
    if (!absolute && !path.starts_with("\\\\") && !runtime::SameText(base_, "DosPath")) {
        const std::string folder =
            !base_.empty() ? UrlToLocalPath(base_) : runtime::os::ExtractFilePath(currentFile_);
        path = FullPath(folder + path);
    }
    return path;
}

// ---- links --------------------------------------------------------------------------

bool ThtmlView::HotSpotClickHandled() {
    bool handled = false;
    // A copy: the handler may load another page.
    const std::string url = url_;
    OnHotSpotClick(this, url, handled);
    return handled;
}

void ThtmlView::HotSpotClick(const std::string& url) {
    if (HotSpotClickHandled()) return;
    const std::string file = currentFile_, title = title_;
    const int type = fileType_;
    const TPosition position = PositionNow();
    // In-page links only scroll. The page being left is added to history only when the anchor
    // exists.
    if (url.starts_with('#')) {
        if (PositionTo(url)) AddToHistory(file, title, type, position);
        return;
    }
    std::string name = url;
    const size_t hash = name.find('#');
    std::string anchor;
    if (hash != std::string::npos) {
        anchor = name.substr(hash);
        name.resize(hash);
    }
    const std::string expanded = ExpandURLToFileName(name);
    // A page never makes the program open a path on another machine.
    if (!IsLocalPath(expanded) || !IsLocalPath(name)) return;
    // The extension is upper-cased and cut to five characters, so ".html" and ".jpeg" compare
    // whole. Extensions other than the seven listed below are ignored.
    const std::string ext = runtime::UpperCase(runtime::os::ExtractFileExt(expanded)).substr(0, 5);
    if (ext == ".HTM" || ext == ".HTML") {
        // A link to another page loads it, and LoadFromFile records the history. The same file,
        // compared case-insensitively, only jumps to the anchor.
        if (!runtime::SameText(expanded, currentFile_)) {
            LoadFromFile(expanded + anchor);
            AddVisited(expanded + anchor);
        } else if (PositionTo(anchor)) {
            AddToHistory(file, title, type, position);
        }
    } else if (ext == ".BMP" || ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG") {
        LoadImageFile(expanded);
    }
}

std::string ThtmlView::ExpandedLinkUrl(const std::string& url) const {
    // In-page links become "currentfile#name", the same form that PositionTo stores in the visited
    // list.
    if (url.starts_with('#')) return currentFile_ + url;
    return ExpandURLToFileName(url);
}

void ThtmlView::AddVisited(const std::string& url) {
    // Keeps visited_ newest first, free of case-insensitive duplicates and within the limit. An
    // entry already at the front returns at once. An entry further back moves to the front. A new
    // entry also marks the matching links on the page. With a limit of 2 and the list [b, a],
    // adding c gives [c, b].
    if (visitedMaxCount_ <= 0) return;
    const auto it = std::find_if(visited_.begin(), visited_.end(),
                                 [&](const std::string& v) { return runtime::SameText(v, url); });
    if (it == visited_.begin() && it != visited_.end()) return;
    if (it == visited_.end()) {
        for (TFontObj* run : sections_->LinkList)
            if (runtime::SameText(ExpandedLinkUrl(run->UrlTarget.Url), url)) run->SetVisited(true);
    } else {
        visited_.erase(it);
    }
    visited_.insert(visited_.begin(), url);
    if (static_cast<int32_t>(visited_.size()) > visitedMaxCount_)
        visited_.resize(static_cast<size_t>(visitedMaxCount_));
    paintPanel_->Invalidate();
}

void ThtmlView::ApplyVisited() {
    // Runs after each load, marking every link of the new page whose expanded URL is in the list.
    // Each link is compared against each entry.
    if (visited_.empty()) return;
    for (TFontObj* run : sections_->LinkList) {
        const std::string expanded = ExpandedLinkUrl(run->UrlTarget.Url);
        for (const std::string& v : visited_)
            if (runtime::SameText(expanded, v)) {
                run->SetVisited(true);
                break;
            }
    }
}

void ThtmlView::AddToHistory(const std::string& file, const std::string& title, int fileType,
                             const TPosition& position) {
    // Index 0 is the newest entry, and historyIndex_ is the one being shown. Nothing is recorded
    // with a limit below 1, with no current file, or when the file, type and position did not
    // change.
    if (historyMaxCount_ < 1 || currentFile_.empty()) return;
    const TPosition now = PositionNow();
    if (file == currentFile_ && fileType == fileType_ && position == now) return;
    // The slot being shown is overwritten with the place being left, and the newer slots before it
    // are dropped. With [C, B, A] at index 1, going from B to D gives [B, A], and after the insert
    // below, [D, B, A].
    if (!historyFiles_.empty() && !file.empty()) {
        const size_t at = static_cast<size_t>(historyIndex_);
        historyFiles_[at] = file;
        historyTitles_[at] = title;
        historyPositions_[at] = {position, fileType};
        historyFiles_.erase(historyFiles_.begin(), historyFiles_.begin() + historyIndex_);
        historyTitles_.erase(historyTitles_.begin(), historyTitles_.begin() + historyIndex_);
        historyPositions_.erase(historyPositions_.begin(),
                                historyPositions_.begin() + historyIndex_);
    }
    historyIndex_ = 0;
    // The current page goes in at the front with its present position, and the list is cut to the
    // limit.
    historyFiles_.insert(historyFiles_.begin(), currentFile_);
    historyTitles_.insert(historyTitles_.begin(), title_);
    historyPositions_.insert(historyPositions_.begin(), {now, fileType_});
    const size_t max = static_cast<size_t>(historyMaxCount_);
    if (historyFiles_.size() > max) {
        historyFiles_.resize(max);
        historyTitles_.resize(max);
        historyPositions_.resize(max);
    }
    OnHistoryChange(this);
}

// ---- form submission ----------------------------------------------------------------

void ThtmlView::SubmitForm(const std::string& action, const std::string& target,
                           const std::string& encType, const std::string& method,
                           std::unique_ptr<runtime::TStringList> results) {
    pendingSubmits_.push_back({action, target, encType, method, std::move(results)});
    // Only queues the submission and posts a message, so the handler runs later from the message
    // loop instead of inside the document's click. Without a window, the submission stays queued.
    if (HandleAllocated()) PostMessageW(WindowHandle(), kFormSubmitMessage, 0, 0);
}

void ThtmlView::WMFormSubmit(gui::TMessage&) {
    if (pendingSubmits_.empty()) return;
    // Each message takes one submission, oldest first.
    TPendingSubmit submit = std::move(pendingSubmits_.front());
    pendingSubmits_.erase(pendingSubmits_.begin());
    // The handler owns the results from here.
    runtime::TStringList* results = submit.Results.release();
    if (OnFormSubmit)
        OnFormSubmit(this, submit.Action, submit.Target, submit.EncType, submit.Method, results);
    else
        delete results;
}

void RegisterHtmlViewClasses() {
    // Registers the viewer, its paint panel and its 32-bit scroll bar, but not
    // TRightClickParameters.
    runtime::RegisterClassInfo<ThtmlView>();
    runtime::RegisterClassInfo<TPaintPanel>();
    runtime::RegisterClassInfo<T32ScrollBar>();
}

void RegisterHtmlViewCursors() {
    if (gui::Screen == nullptr) return;
    // The cursors come from the program's own resources, some by number and some by name. A
    // resource that fails to load leaves that cursor unset.
    HMODULE program = GetModuleHandleW(nullptr);
    struct TCursorResource {
        gui::TCursor Cursor;
        const char* Name;
    };
    static const TCursorResource kCursors[] = {
        {crHtmlHand, MAKEINTRESOURCEA(1003)}, {crHtmlText, MAKEINTRESOURCEA(1006)},
        {crHtmlUpDown, "UPDOWNCURSOR"},       {crHtmlUpOnly, "UPONLYCURSOR"},
        {crHtmlDownOnly, "DOWNONLYCURSOR"},
    };
    for (const TCursorResource& c : kCursors)
        if (HCURSOR handle = LoadCursorA(program, c.Name))
            gui::Screen->SetCursorHandle(c.Cursor, handle);
}

}  // namespace html
