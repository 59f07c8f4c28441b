#pragma once

// A block of running text: its characters with their source positions, its
// font runs and inline objects, and after layout its lines. It breaks
// itself into lines inside the margins the indent manager gives at each Y,
// paints them, and answers the hit tests.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/document.h"

namespace html {

// One font run of a text block.
class TFontObj {
  public:
    TFontObj(TSection* section, int32_t pos, const TMyFont& font)
        : Section(section), Pos(pos), TheFont(font) {}

    void UpdateMetrics(TTextMeasure& measure);
    void SetVisited(bool visited);
    void SetHover(bool hover);
    bool IsLink() const { return !UrlTarget.Url.empty(); }
    // The colour a link run shows in.
    TColor LinkColor() const;

    TSection* Section;
    int32_t Pos;
    TMyFont TheFont;
    int32_t LineHeight = 0;
    int32_t tmHeight = 0;
    int32_t Descent = 0;
    int32_t Overhang = 0;
    uint8_t SScript = 0;
    TUrlTarget UrlTarget;
    bool Visited = false;
    bool Hover = false;
};

// An object inside text (an image; form controls come with the forms).
class TFloatingObj {
  public:
    // Bottom: on the text baseline; LineBottom: on the line's bottom (form
    // controls other than check boxes and radio buttons).
    enum class Align { Top, Middle, Bottom, Left, Right, LineBottom };
    virtual ~TFloatingObj() = default;
    bool Floats() const { return ObjAlign == Align::Left || ObjAlign == Align::Right; }
    virtual void Draw(THtmlCanvas& canvas, int32_t x, int32_t y) { (void)canvas, (void)x, (void)y; }
    // The mouse enters or leaves it.
    virtual void SetHover(bool on) { (void)on; }

    int32_t Pos = 0;  // index of its character in the block
    int32_t ObjWidth = 0;
    int32_t ObjHeight = 0;
    int32_t HSpace = 0;
    int32_t VSpace = 0;
    Align ObjAlign = Align::Bottom;
    // A float placed by the current layout (placed once however often its
    // line is fitted).
    bool Placed = false;
    // Where layout put it (document coordinates).
    int32_t DrawX = 0;
    int32_t DrawY = 0;
};

struct IndexObj {
    int32_t Pos;
    int32_t Index;
};

struct LineRec {
    int32_t Start = 0;  // index of the first character
    int32_t Ln = 0;
    int32_t LineHt = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    int32_t Descent = 0;
    int32_t LineImgHt = 0;
    int32_t LineIndent = 0;
    // The line's text start X and top Y in document coordinates.
    int32_t DrawX = 0;
    int32_t DrawY = 0;
    int32_t Height() const { return LineHt + SpaceBefore + SpaceAfter; }
};

class TSection : public TSectionBase {
  public:
    TSection(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link,
             int justify);

    virtual void AddTokenObj(const TokenObj& token, bool noBreak);
    void AddChar(char ch, int32_t sourcePos, bool noBreak);
    // cell: the cell the block stands in (its background shows behind radio
    // buttons).
    void AddImage(const TAttributeList& attributes, bool noBreak, int32_t sourcePos,
                  TCell* cell = nullptr);
    // INPUT, SELECT or TEXTAREA: the control, listed in FormControls (a
    // hidden one has no character; an image one shows as an image).
    // Null once the page has kMaxFormControls visible controls.
    class TFormControlObj* AddFormControl(uint8_t symbol, const TAttributeList& attributes,
                                          bool noBreak, int32_t sourcePos, TCell* cell = nullptr);
    int FinishLine(int32_t sourcePos, bool noBreak);
    void SetClear(const TAttributeList& attributes);
    void ChangeFont(const TMyFont& font);
    // linkStart: a link begins with the link given; else the link ends.
    void SetLink(bool linkStart, const TMyFont& font, const TUrlTarget* link);
    void Finish();

    void CopyToClipboard() override;
    int32_t DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr, int32_t& maxWidth,
                      int32_t& curs) override;
    int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr, int32_t x,
                 int32_t y) override;
    bool UrlAt(int32_t x, int32_t y, TUrlTarget& link) override;
    bool PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) override;
    int32_t FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                       int32_t& caretY, TCell*& cell) override;
    int32_t FindString(int32_t from, std::string_view text, bool matchCase) override;
    int32_t FindSourcePos(int32_t curs) override;
    int32_t FindDocPos(int32_t sourcePos, bool prev) override;
    bool CursorToXY(int32_t curs, int32_t& x, int32_t& y) override;
    bool GetChAtPos(int32_t curs, char& ch) override;
    void UpdateFonts() override;
    void MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) override;
    std::string DumpTree() const override;
    std::string DumpLayout() const override;

    // Width of count characters from start (trailing blanks dropped on
    // request, at least one character kept).
    int32_t FindTextWidth(TTextMeasure& measure, int32_t start, int32_t count,
                          bool dropTrailingBlanks) const;
    // How many characters from start fit width. With an indent manager,
    // floating images met first are placed at y, later ones are put on the
    // float list; without one floats take no room.
    int32_t FindCountThatFits(TTextMeasure& measure, int32_t width,
                              std::vector<TFloatingObj*>* floats, int32_t& imgHt,
                              IndentManager* imgr, int32_t y, int32_t maxCount, int32_t start);

    const TFontObj& FontAt(int32_t pos) const;
    TFloatingObj* ObjectAt(int32_t pos) const;

    std::string Buff;                // the characters
    std::vector<int32_t> Positions;  // source position per character, until Finish
    std::vector<IndexObj> SIndexList;
    std::vector<std::unique_ptr<TFontObj>> Fonts;
    // The objects in the text, images and form controls, in text order.
    std::vector<std::unique_ptr<TFloatingObj>> Images;
    // The block's form controls in text order; those without a character
    // of their own are owned here.
    std::vector<class TFormControlObj*> FormControls;
    std::vector<std::unique_ptr<TFloatingObj>> UnplacedControls;
    std::vector<LineRec> Lines;
    TMyFont FirstFont;
    int32_t Level = 0;
    int32_t Indent = 0;
    int ListType = 0;
    int32_t ListNumb = 0;
    char ListStyle = '1';
    bool Plain = false;
    int Justify = 1;
    int ClearAttr = 0;
    int32_t LeftIndent = 0;
    bool Preformatted = false;

  protected:
    virtual std::string KindName() const { return "Section"; }
    // The list number or bullet of the first line.
    void DrawListMark(THtmlCanvas& canvas, const LineRec& line, int32_t x, int32_t y);

  private:
    bool OnlyFloatingImages() const;
    size_t RunIndexAt(int32_t pos) const;
    int32_t LineIndexAt(int32_t y) const;
    int32_t LineOfChar(int32_t index) const;
    void AppendChar(char ch, int32_t pos);
    int32_t ClearanceY(const IndentManager& imgr, int32_t y) const;
    void FinishLineRec(TTextMeasure& measure, LineRec& line, IndentManager& imgr, int32_t y);
};

// The number of an ordered list item as shown ("A", "iv", "27", ...).
std::string ListNumberText(char style, int32_t number);

}  // namespace html
