#pragma once

// A TABLE block: rows of cells (each a cell of blocks like the document),
// an optional caption, borders, padding, spacing and colours. Spans are
// placed on a grid of at most kMaxTableColumns columns, the columns share
// the width by their cells' minima, maxima and WIDTHs, the rows take the
// height of their tallest cells, and hit tests and searches go to the cell
// under the point.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/html/document.h"

namespace html {

// The columns of a table. The cells of a row beyond them give their blocks
// to the cell that holds the row's last column, after its own: each row
// keeps its text and its place, and the columns before stay as the page
// has them.
inline constexpr int kMaxTableColumns = 200;
// The largest HEIGHT a table or cell is given, in pixels.
inline constexpr int32_t kMaxTableHeight = 30000;

class TCellObj {
  public:
    TCellObj(TSectionList* list, const TAttributeList& attributes, int vAlign);

    int32_t ColSpan = 1;
    int32_t RowSpan = 1;
    int32_t Wd = 0;  // from the columns it spans
    int32_t Ht = 0;  // from the rows it spans
    int32_t VSize = 0;
    int32_t SpecHt = 0;
    int32_t SpecWd = 0;  // pixels, or per mille when PercentWidth
    bool PercentWidth = false;
    int VAlign = 1;  // 0 top, 1 middle, 2 bottom
    int32_t YIndent = 0;
    std::unique_ptr<TCell> Cell;
    // Where the grid put it.
    int32_t Row = 0;
    int32_t Col = 0;
    // The Y its content was laid out at, and how far painting and hit
    // tests move it to where its row and alignment put it.
    int32_t LayoutY = 0;
    int32_t Shift = 0;
};

class TCellList {
  public:
    TCellList(const TAttributeList& attributes);
    std::vector<std::unique_ptr<TCellObj>> Cells;
    int32_t RowHeight = 0;
    int32_t Top = 0;  // document Y of the row, from the last layout
    bool BkGnd = false;
    TColor BkColor = 0;
};

class ThtmlTable : public TSectionBase {
  public:
    ThtmlTable(TSectionList* list, int32_t level, TCell* container, int justify,
               const TAttributeList& attributes);

    // Places the cells on the grid, once; a row's cells beyond
    // kMaxTableColumns join its last column.
    void Initialize();

    int32_t DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr, int32_t& maxWidth,
                      int32_t& curs) override;
    int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr, int32_t x,
                 int32_t y) override;
    void MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) override;
    bool UrlAt(int32_t x, int32_t y, TUrlTarget& link) override;
    bool PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) override;
    int32_t FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                       int32_t& caretY, TCell*& cell) override;
    int32_t FindString(int32_t from, std::string_view text, bool matchCase) override;
    int32_t FindSourcePos(int32_t curs) override;
    int32_t FindDocPos(int32_t sourcePos, bool prev) override;
    bool CursorToXY(int32_t curs, int32_t& x, int32_t& y) override;
    bool GetChAtPos(int32_t curs, char& ch) override;
    void CopyToClipboard() override;
    void UpdateFonts() override;
    std::string DumpTree() const override;
    std::string DumpLayout() const override;

    std::vector<std::unique_ptr<TCellList>> Rows;
    // Cells beyond the last column, their blocks given to it.
    std::vector<std::unique_ptr<TCellObj>> Joined;
    std::unique_ptr<TCellObj> Caption;
    bool TopCaption = true;
    TCell* Container;
    int32_t Level;
    bool Border = false;
    int32_t CellPadding = 1;
    int32_t CellSpacing = 2;
    int32_t HSpace = 5;
    int32_t VSpace = 0;
    int Justify;
    bool Float = false;
    int32_t SpecWidth = 0;  // 0: none
    bool WidthPercent = false;
    int32_t SpecHeight = 0;
    bool HeightPercent = false;
    bool BkGnd = false;
    TColor BkColor = 0;
    bool HasBorderColor = false;
    TColor BorderColor = 0;
    int32_t NumCols = 0;
    std::vector<int32_t> Widths;
    bool HasPixelWidths = false;
    bool Initialized = false;
    int32_t TableWidth = 0;
    int32_t TotalWidth = 0;
    int32_t CaptionMinWidth = 0;
    int32_t CaptionHeight = 0;
    int32_t TableHeight = 0;
    int32_t Indent = 0;
    int32_t TableIndent = 0;
    int32_t DrawLeft = 0;
    int32_t DrawTop = 0;

  private:
    struct Figures;
    // Moves the blocks of cells[first] and the cells after it to `last`,
    // keeping the emptied cells in Joined.
    void JoinLastColumn(std::vector<std::unique_ptr<TCellObj>>& cells, size_t first,
                        TCellObj& last);
    Figures GetMinMax(TTextMeasure& measure, int32_t wanted, bool withShares);
    // Every cell, by increasing span (a column or row span), in document
    // order within a span.
    std::vector<TCellObj*> CellsBySpan(int32_t TCellObj::*span) const;
    // The caption first when on top, then the cells row by row, then a
    // bottom caption.
    std::vector<TCell*> CellsInOrder() const;
    // The cell under a point (x from the container's left), with the
    // content's left edge and how far its content is shifted.
    TCell* CellAt(int32_t x, int32_t y, int32_t& contentLeft, int32_t& shift);
    int32_t ColumnLeft(int32_t col) const;
    int32_t GridTop() const { return YValue + (TopCaption ? CaptionHeight : 0); }
};

}  // namespace html
