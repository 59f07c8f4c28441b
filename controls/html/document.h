#pragma once

// The viewer's document: a vertical stack of blocks ("sections") in cells,
// with the document-wide settings, the links and the selection. Blocks lay
// themselves out through a text measurer, paint into a display list and
// answer what lies under a point.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/attributes.h"
#include "controls/html/display.h"
#include "controls/html/fonts.h"
#include "controls/html/images.h"
#include "controls/html/indentmgr.h"
#include "controls/html/maps.h"
#include "gui/geometry.h"
#include "runtime/exceptions.h"
#include "runtime/os/clock.h"

namespace html {

using runtime::Exception;
// A block that cannot be laid out; the document drops it and goes on.
RUNTIME_DECLARE_EXCEPTION(EProcessError, Exception);

class TSectionList;
class TSection;
class TCell;
class TFloatingObj;
class TImageObj;
class TFormControlObj;
class ThtmlForm;
enum class TFormControlKind;

// Characters with a meaning of their own inside a text block.
inline constexpr char kControlChar = 2;
inline constexpr char kImageChar = 4;
inline constexpr char kNoBreakToken = 5;  // a blank inside NOBR, as the tokenizer gives it
inline constexpr char kControlNoBreakChar = 6;
inline constexpr char kImageNoBreakChar = 7;
inline constexpr char kNbsp = '\xA0';

inline bool IsImageChar(char c) {
    return c == kImageChar || c == kImageNoBreakChar;
}
inline bool IsControlChar(char c) {
    return c == kControlChar || c == kControlNoBreakChar;
}
inline bool IsObjectChar(char c) {
    return IsImageChar(c) || IsControlChar(c);
}

// What the parser holds that blocks read while they are built.
struct TBuildState {
    uint8_t FontStyleBits = 0;
    uint8_t SubSup = 0;
};

// The 50 ms timer of animated images, supplied by the viewer control.
class TAnimationTimer {
  public:
    virtual ~TAnimationTimer() = default;
    virtual void SetEnabled(bool enabled) = 0;
};

// The common block.
class TSectionBase {
  public:
    explicit TSectionBase(TSectionList* list) : ParentSectionList(list) {}
    virtual ~TSectionBase() = default;
    TSectionBase(const TSectionBase&) = delete;
    TSectionBase& operator=(const TSectionBase&) = delete;

    void SetParent(TSectionList* list) {
        ParentSectionList = list;
        FontsChanged();
    }

    virtual void CopyToClipboard() {}
    virtual int32_t DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                              int32_t& maxWidth, int32_t& curs);
    virtual int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr,
                         int32_t x, int32_t y);
    virtual bool UrlAt(int32_t x, int32_t y, TUrlTarget& link) {
        (void)x, (void)y, (void)link;
        return false;
    }
    // A block holding cells of its own (a table) reports the one found.
    // The object under the point, with the point inside it.
    virtual bool PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) {
        (void)x, (void)y, (void)object, (void)ix, (void)iy;
        return false;
    }
    virtual int32_t FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt,
                               int32_t& caretX, int32_t& caretY, TCell*& cell);
    virtual int32_t FindString(int32_t from, std::string_view text, bool matchCase) {
        (void)from, (void)text, (void)matchCase;
        return -1;
    }
    virtual int32_t FindSourcePos(int32_t curs) {
        (void)curs;
        return -1;
    }
    virtual int32_t FindDocPos(int32_t sourcePos, bool prev) {
        (void)sourcePos, (void)prev;
        return -1;
    }
    virtual bool CursorToXY(int32_t curs, int32_t& x, int32_t& y) {
        (void)curs, (void)x, (void)y;
        return false;
    }
    virtual bool GetChAtPos(int32_t curs, char& ch) {
        (void)curs, (void)ch;
        return false;
    }
    virtual void UpdateFonts() { FontsChanged(); }
    virtual void FontsChanged() {}
    virtual void MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) {
        (void)measure;
        min = max = 0;
    }

    // The block's kind and contents, for tree dumps; its laid-out lines
    // for layout dumps.
    virtual std::string DumpTree() const = 0;
    virtual std::string DumpLayout() const { return {}; }

    TSectionList* ParentSectionList;
    int32_t SectionHeight = 0;
    int32_t DrawHeight = 0;
    int32_t YValue = 0;
    int32_t StartCurs = 0;
    int32_t Len = 0;
};

// An ordered list of blocks with its own indent manager.
class TCell {
  public:
    explicit TCell(TSectionList* master) : MasterList(master) {}
    virtual ~TCell() = default;
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;

    // Null is ignored; a text block finishes its text.
    void Add(std::unique_ptr<TSectionBase> block);
    int Count() const { return static_cast<int>(Sections.size()); }

    virtual int32_t DoLogic(TTextMeasure& measure, int32_t y, int32_t width, int32_t& maxWidth,
                            int32_t& curs);
    virtual void MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max);
    virtual int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, int32_t clipWidth, int32_t x,
                         int32_t y);
    virtual bool UrlAt(int32_t x, int32_t y, TUrlTarget& link);
    bool PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy);

    // cell: the innermost cell whose block answered.
    int32_t FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                       int32_t& caretY, TCell*& cell);
    int32_t FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                       int32_t& caretY) {
        TCell* cell = nullptr;
        return FindCursor(x, y, inText, caretHt, caretX, caretY, cell);
    }
    int32_t FindString(int32_t from, std::string_view text, bool matchCase);
    int32_t FindSourcePos(int32_t curs);
    int32_t FindDocPos(int32_t sourcePos, bool prev);
    bool CursorToXY(int32_t curs, int32_t& x, int32_t& y);
    bool GetChAtPos(int32_t curs, char& ch);
    void CopyToClipboard();
    void UpdateFonts();
    // The block whose range holds y (its index, or -1).
    int FindSectionAtY(int32_t y) const;

    TSectionList* MasterList;
    int32_t YValue = 0;
    int32_t StartCurs = 0;
    int32_t Len = 0;
    IndentManager IMgr;
    bool BkGnd = false;
    TColor BkColor = 0;
    std::vector<std::unique_ptr<TSectionBase>> Sections;

  private:
    // A cell's widths do not change while the document is laid out, but
    // every table around it asks for them, some twice: within one layout
    // they are figured once.
    uint64_t minMaxPass_ = 0;
    int32_t minWidth_ = 0;
    int32_t maxWidth_ = 0;
};

// The document root: the top-level cell and the document-wide settings.
class TSectionList : public TCell {
  public:
    TSectionList();
    ~TSectionList() override;
    void Clear();

    void SetFonts(std::string_view fontName, std::string_view preFontName, bool linksActive,
                  TColor background, TColor hotSpot, TColor visited, TColor over, TColor fontColor,
                  int32_t fontSize);
    void ApplyBackground(TColor color);
    void SetYOffset(int32_t y);
    // Controls the last paint did not reach are hidden, or kept off screen
    // while one of the document's controls has the focus.
    void HideControls();
    void CancelActives();
    int32_t PositionOfSection(int n) const;

    // The picture of an image name, from the cache or loaded (through the
    // image request handler, else from the file) and then cached; null
    // when it cannot be had or will come later (pending). transparent:
    // 1 asks for a mask from the lower-left pixel; 2 or 3 come back for
    // pictures with their own transparency.
    THtmlPicture* GetTheBitmap(std::string_view name, uint8_t& transparent, bool& pending,
                               bool& fromCache);
    // An image name as the loaders take it: through the name-expansion
    // handler when images are requested, else the viewer's file expansion.
    std::string ExpandImageName(std::string_view name) const;
    void SetBackgroundBitmap(std::string_view name);
    // Loads the background picture once, when images are shown.
    THtmlPicture* GetBackgroundBitmap();
    // One tick of the animation timer: every animated image painted last
    // time whose frame has had its time moves on.
    void AnimationTick();
    // A light background for the bullets and rules (white, silver or the
    // button face).
    bool BackgroundIsLight() const;

    int32_t DoLogic(TTextMeasure& measure, int32_t y, int32_t width, int32_t& maxWidth,
                    int32_t& curs) override;
    int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, int32_t clipWidth, int32_t x,
                 int32_t y) override;
    bool UrlAt(int32_t x, int32_t y, TUrlTarget& link) override;

    std::string FontName = "Times New Roman";
    std::string PreFontName = "Courier New";
    int32_t FontSize = 12;
    TColor FontColor = RGB(0, 0, 0);
    TColor HotSpotColor = RGB(0, 0, 255);
    TColor VisitedColor = RGB(128, 0, 128);
    TColor OverColor = RGB(0, 0, 255);
    bool LinksActive = false;
    uint8_t LinkStyle = fsUnderline;
    uint8_t CharSet = 0;
    bool ShowImages = true;
    int32_t YOff = 0;
    bool YOffChange = false;
    int32_t SelB = 0;
    int32_t SelE = 0;
    int32_t CaretPos = 0;
    bool ShowDummyCaret = false;
    int32_t BottomVisible = 0;
    TColor Background = RGB(255, 255, 255);
    std::string BitmapName;
    THtmlPicture* BackgroundBitmap = nullptr;  // held in the cache
    bool BitmapLoaded = false;
    std::string BackgroundKey;  // its cache entry
    // The page's margins (MARGINWIDTH, MARGINHEIGHT), -1 when not given.
    int32_t MarginWidth = -1;
    int32_t MarginHeight = -1;

    std::vector<class TFontObj*> LinkList;
    std::vector<std::unique_ptr<ThtmlForm>> FormList;
    // Every shown control in document order (their blocks own them), and
    // the form that controls being built join.
    std::vector<TFormControlObj*> FormControlList;
    ThtmlForm* CurrentForm = nullptr;
    // Makes the control object of a kind (the viewer's, with its window);
    // without it the portable object stands in.
    std::function<std::unique_ptr<TFormControlObj>(TFormControlKind kind,
                                                   const TAttributeList& attributes, int32_t pos)>
        MakeFormControl;
    // The image control under the point of the last UrlAt, with the point
    // inside its image.
    TFormControlObj* UrlFormControl = nullptr;
    int32_t UrlFormX = 0;
    int32_t UrlFormY = 0;
    std::vector<std::unique_ptr<TMapItem>> MapList;
    // The map of that name (upper case, as USEMAP gives it), or null.
    const TMapItem* FindMap(std::string_view name) const;
    TFontObj* ActiveLink = nullptr;
    TFloatingObj* ActiveImage = nullptr;
    std::vector<TFloatingObj*> AnimatedImages;
    TAnimationTimer* AnimationTimer = nullptr;  // supplied by the viewer

    // Images an image request handler will deliver later: by cache key,
    // the images waiting for it (null for the background). Keyed, so that
    // a page of many pending images costs no quadratic search.
    std::multimap<std::string, TImageObj*> PendingImages;
    bool IsPending(const std::string& key) const { return PendingImages.count(key) > 0; }

    // What an image request handler answers.
    enum class TImageRequest { None, Data, Pending };
    // The viewer's handlers: image request (the data of a name), name
    // expansion, the viewer's own expansion of a URL to a file name, and a
    // click on an object (an image's form control).
    std::function<TImageRequest(std::string_view name, std::string& data)> OnImageRequest;
    std::function<std::string(std::string_view name)> OnExpandName;
    std::function<std::string(std::string_view name)> ExpandURLToFileName;
    std::function<void(TFloatingObj& object)> OnObjectClick;
    // A SCRIPT's NAME, LANGUAGE and body; without it scripts are read past.
    std::function<void(std::string_view name, std::string_view language, std::string_view text)>
        OnScript;
    // A form's submission: ACTION, TARGET, ENCTYPE, METHOD and the
    // name=value lines in control order.
    std::function<void(const std::string& action, const std::string& target,
                       const std::string& encType, const std::string& method,
                       const std::vector<std::string>& pairs)>
        OnFormSubmit;
    // Decodes pictures (the viewer control supplies it; without one no
    // picture loads); the cache is the process-wide one unless set.
    TImageDecoder* Decoder = nullptr;
    TStringBitmapList* Cache = &ImageCache();
    // The millisecond clock animations run on (the viewer's is the
    // multimedia timer's; tests set their own); null: the system's ticks.
    std::function<uint32_t()> Clock;
    uint32_t Now() const {
        return Clock ? Clock() : static_cast<uint32_t>(runtime::os::TickCount64());
    }
    // An image asks for its rectangle (document coordinates) to be painted
    // again.
    std::function<void(const gui::TRect&)> OnRepaintRect;
    std::function<void(TColor)> OnBackgroundChange;
    std::function<void()> OnRepaint;
    std::string ClipStream;  // what CopyToClipboard writes
    TBuildState* Parser = nullptr;
    TTextMeasure* Measure = nullptr;  // hit tests measure through it

    // The layout under way (0 when none): what a cell's widths figured
    // during it stay good for.
    uint64_t LayoutPass = 0;
    // Steps of building and laying out whose number grows with the page:
    // a block's widths figured, a row a spanning cell covers visited, a
    // link entry looked at. Tests compare it across page sizes.
    uint64_t Work = 0;

  private:
    uint64_t lastLayoutPass_ = 0;
};

// One text block's view of the document for dumps: every block's tree
// line, or every block's layout (Y, heights, lines, floats).
std::string DumpTree(const TCell& cell);
std::string DumpLayout(const TCell& cell);

}  // namespace html
