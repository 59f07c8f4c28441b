#pragma once

// The row painter: decides what the tree's view shows of the rows shown
// (the background, every cell's fill, text runs, glyphs and images, the
// owner-drawn cells, grid lines, the strike line, the focus rectangle, the
// highlight and the rows' frames) into a display list, which the view then
// plays (rowplay_win.cpp). Texts are laid out here with widths from the
// view's text cache, so a repaint measures nothing it measured before.
//
// The list runs column by column: each column's cells under one clip, then
// what belongs to whole rows, then the grid lines. Portable: the settings
// come as plain data, the few things only the window knows through
// TGtPaintHost.

#include <cstdint>
#include <span>
#include <string>

#include "controls/tree/cellstyle.h"
#include "controls/tree/maincell.h"
#include "controls/tree/rowdisplay.h"
#include "controls/tree/textcache.h"
#include "controls/tree/treemodel.h"
#include "gui/geometry.h"

namespace controls::tree {

class TGtHeaderSection;

// DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE: a cell's text format.
inline constexpr uint32_t kCellFormat = 0x8820;
// DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE: measuring a cell's text.
inline constexpr uint32_t kMeasureFormat = 0xC20;
// DT_VCENTER | DT_NOPREFIX | DT_EXTERNALLEADING, added when drawing it.
inline constexpr uint32_t kOutputFormat = 0xA04;

// The drop target's look, in the order of the tree's TDragTargetDraw.
enum TGtDropMode : uint8_t {
    dmColorFrame,
    dmColorRect,
    dmSelColorRect,
    dmNone,
    dmUpColorLine,
    dmDownColorLine,
    dmUpSelColorLine,
    dmDownSelColorLine
};

// The system colours the painter names itself.
inline constexpr TGtColor kClHighlight = 0xFF00000D;
inline constexpr TGtColor kClHighlightText = 0xFF00000E;
inline constexpr TGtColor kClBtnText = 0xFF000012;

// Everything the painter reads of the tree and its view, taken once per paint.
struct TGtPaintSettings {
    // The view.
    int LeftPosition = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int ContentWidth = 0;
    int TopIndex = 0;
    bool HasFocus = false;
    bool InSizeMove = false;
    bool Enabled = true;
    gui::TRect ClipBox;  // what the paint must cover
    // Columns: ShowColumns with a header; the sections' total width.
    bool Columns = false;
    int SectionsWidth = 0;
    // Rows, lines and grid.
    bool HorizontalLines = false;
    bool VerticalLines = false;
    bool VerticalLinesLong = true;
    bool BarStyle = false;
    bool BarStyleVerticalLines = false;
    TGtColor HorzDivLinesColor = 0;
    TGtColor VertDivLinesColor = 0;
    // Colours and selection.
    TGtColor BkColor = 0;
    TGtColor TextColor = 0;
    TGtColor FocusedSelectColor = 0;
    TGtColor FocusedSelectTextColor = 0;
    TGtColor HideSelectColor = 0;
    TGtColor HideSelectTextColor = 0;
    bool HideSelection = false;
    bool HideFocusRect = false;
    bool DrawFocusRect = true;
    int HighlightAlphaLevel = 255;
    bool RowSelect = true;
    int SelectColumn = -1;
    bool StripedItems = false;
    TGtColor StripedOddColor = 0;
    TGtColor StripedEvenColor = 0;
    // Hot tracking.
    bool Tracking = true;
    bool UnderlineTracked = true;
    bool RowHotTrack = false;
    TGtColor TrackColor = 0;
    // The drop target.
    TGtDropMode DropMode = dmSelColorRect;
    TGtColor DragRectAcceptColor = 0;
    TGtColor DragRectDenyColor = 0;
    bool DropAccepted = false;
    // Owner drawing, alignment, indent.
    bool OwnerDrawByColumn = true;
    std::u16string OwnerDrawMask;
    bool RightAlignedText = false;
    int ItemIndent = 17;
    // The main cell's parts.
    bool ShowLines = true;
    bool ShowRoot = false;
    bool ShowButtons = true;
    bool ShowRootButtons = true;
    bool ShowLeafButton = false;
    bool ShowImages = true;
    bool DottedLines = true;  // LinesStyle psDot
    TGtColor LinesColor = 0;
    bool ChangeStateImage = false;
    TGtButtonLook ButtonLook = TGtButtonLook::Default;
    // Themed: the glyph's size closed and opened. Otherwise the box the
    // glyphs are centred in and each glyph's own size (empty: not drawn).
    gui::TSize ThemedButton[2];
    gui::TSize ButtonBox{10, 10};
    gui::TSize Glyph[3];
    TGtCheckLook CheckLook = TGtCheckLook::Classic;
    gui::TSize ThemedCheck[2];  // check box, radio button
    int CheckGlyphHeight[2] = {0, 0};
    // Fonts: the tree's, and the screen's resolution for point sizes.
    TGtFontKey Font;
    int PixelsPerInch = 96;
    // An OnItemPostDraw handler is attached.
    bool PostDraw = false;
};

// One row shown: its item, its rectangle (GetRowRect) and its place among
// the rows shown.
struct TGtPaintRow {
    TGtTreeItem* Item = nullptr;
    gui::TRect Rect;
};

// What only the window knows.
class TGtPaintHost {
  public:
    virtual ~TGtPaintHost() = default;
    // Where the parts of the item's main cell lie (maincell.h).
    virtual TGtMainCellLayout MainCellLayout(TGtTreeItem* item) = 0;
    // The item's first or second image: list 0 for none.
    struct TImage {
        int List = 0;
        int Index = -1;
        int Width = 0;
        int Height = 0;
        bool Reserved = false;
    };
    virtual TImage ImageOf(TGtTreeItem& item, bool second) = 0;
    // A style's picture: its size, empty when there is none to draw.
    virtual gui::TSize PictureSize(const runtime::TObject* picture) = 0;
};

class TGtRowPainter {
  public:
    TGtRowPainter(TGtTreeModel& model, const TGtPaintSettings& settings, TGtPaintHost& host,
                  TGtTextCache& cache, TGtFontMeasurer& measurer);

    // The whole view: background, the rows, the rest, the grid lines.
    void DrawItems(std::span<const TGtPaintRow> rows, TGtDisplayList& out);

    // One row's colours; then its main cell or another cell (r: the row,
    // its right end as far as the content reaches), each into `out`.
    void StartRow(TGtTreeItem* item, int rowIndex);
    void DrawMainCell(TGtTreeItem* item, const gui::TRect& r, TGtDisplayList& out);
    void DrawCell(TGtTreeItem* item, const TGtHeaderSection& section, const gui::TRect& r,
                  TGtDisplayList& out);
    // The font the cells' texts take at this point: each cell starts from
    // what the cell before left, as a canvas would.
    const TGtFontKey& CurrentFont() const { return font_; }

  private:
    // The working colours of the row being decided, which its cells share.
    struct TRowColors {
        TGtColor Background = 0;
        TGtColor Text = 0;
        bool Set = false;       // the row has a background of its own
        bool FromItem = false;  // ... and it is the item's RowBkColor
    };
    // One row's cells (r: the row, its right end as far as the content
    // reaches), each column's into its own list, the cells' grid lines
    // into `whole`.
    void DrawItem(TGtTreeItem* item, const gui::TRect& r, int rowIndex,
                  std::span<TGtDisplayList> cells, TGtDisplayList& whole);
    // What a row draws over its cells: the strike line, OnItemPostDraw,
    // the blended highlight, the focus rectangle and the drop mark.
    void DrawRowDecorations(TGtTreeItem* item, const gui::TRect& r, const gui::TRect& rowRect,
                            TGtDisplayList& out);
    void DrawGridLines(std::span<const TGtPaintRow> rows, TGtDisplayList& out);
    void DrawLines(const TGtTreeItem& item, int base, const gui::TRect& m, bool mirrored,
                   int mirrorSum, TGtDisplayList& out);
    void DrawButton(const TGtTreeItem& item, int left, const gui::TRect& m, bool hasChildren,
                    TGtDisplayList& out);
    void DrawCheckBox(const TGtTreeItem& item, int left, const gui::TRect& m, int width,
                      TGtDisplayList& out);
    void DrawImage(const TGtTreeItem& item, const TGtPaintHost::TImage& image, int left,
                   const gui::TRect& m, int overlay, TGtDisplayList& out);
    // The text's extent in the current font (DT_CALCRECT).
    gui::TRect Measure(std::u16string_view text);
    // The text laid out in `r` with `format`, one Text item per line.
    void EmitText(std::u16string_view text, uint32_t format, gui::TRect r, TGtDisplayList& out);
    void Fill(const gui::TRect& r, TGtColor colour, TGtDisplayList& out, uint32_t flags = 0);
    // A solid line from (x1, y1) to (x2, y2), its end point left out.
    void Line(int x1, int y1, int x2, int y2, TGtColor colour, TGtDisplayList& out,
              uint32_t flags = 0);
    bool Selected(const TGtTreeItem& item) const;
    bool PlainRow(const TGtTreeItem& item) const;
    struct TDropFill {
        bool On = false;
        TGtColor Brush = 0;
        TGtColor Text = 0;
    };
    TDropFill DropFillOf(const TGtTreeItem& item) const;
    // What the steps of DrawMainCell share about the cell being drawn.
    struct TMainCell {
        TGtTreeItem* Item = nullptr;
        const TGtHeaderSection* Section = nullptr;
        TGtCellStyle* Style = nullptr;
        int Main = 0;  // the main column's index
        bool Columns = false;
        gui::TRect Rect;  // the cell, scrolled
        bool Plain = false;
        bool Opaque = false;     // the highlight is not blended
        bool FocusLook = false;  // the selection shows as focused
        TDropFill Drop;
        TGtColor Brush = 0;  // the cell's and then the text's background
        bool Fill = false;
    };
    // The cell's rectangle and style; false when the main column is gone.
    bool StartMainCell(TGtTreeItem* item, const gui::TRect& r, TMainCell& c);
    void DrawMainCellBackground(TMainCell& c, TGtDisplayList& out);
    void DrawTreeParts(const TMainCell& c, const TGtMainCellLayout& l, TGtDisplayList& out);
    uint32_t DecideMainText(TMainCell& c, bool rtl, bool& transparent);
    // A cell of a column other than the main one: its text, its style,
    // the font its text takes (the text format returned), and the span of
    // the row its text box covers.
    int TextIndexOf(int column) const;
    std::u16string CellText(TGtTreeItem* item, const TGtHeaderSection& section);
    TGtCellStyle* CellStyle(TGtTreeItem* item, const TGtHeaderSection& section);
    uint32_t TakeCellFont(const TGtTreeItem& item, const TGtCellStyle* style,
                          const TGtHeaderSection& section);
    gui::TRect CellTextSpan(const gui::TRect& cell, uint32_t format, int textWidth) const;
    TGtCellStyle* ScratchStyle();
    int PointsToHeight(int points) const;
    int FontId() { return cache_.FontId(font_); }

    TGtTreeModel& model_;
    const TGtPaintSettings& s_;
    TGtPaintHost& host_;
    TGtTextCache& cache_;
    TGtFontMeasurer& measurer_;
    TRowColors rowColors_;
    TGtFontKey font_;
    TGtColor fontColor_ = 0;
    std::unique_ptr<TGtCellStyle> scratchStyle_;
    common::TTextLayout layout_;
};

}  // namespace controls::tree
