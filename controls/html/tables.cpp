/*
 * Builds, lays out and paints HTML tables, and maps points and cursor positions into their cells.
 * The constructors read the table, row and cell attributes, clamping each figure. Initialize, run
 * once, hands backgrounds down and places every cell in a grid of at most kMaxTableColumns
 * columns. GetMinMax gathers the per-column width figures that MinMaxWidth and DrawLogic feed to
 * the width distributors. DrawLogic lays each cell out once at a provisional top, then settles the
 * row heights and stores a Shift for each cell. Draw, CellAt and the cursor calls all read what
 * DrawLogic stored, so DrawLogic must run before any of them.
 */
#include "controls/html/tables.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "controls/html/drawroutines.h"
#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "controls/html/table_widths.h"
#include "runtime/strings.h"

namespace html {

namespace {

constexpr int32_t kMaxCellPadding = 50;
constexpr int32_t kMaxCellSpacing = 40;
constexpr int32_t kMaxHSpace = 40;
constexpr int32_t kMaxVSpace = 200;
// A floor on the width handed to the distributors, however narrow the space.
constexpr int32_t kMinWantedWidth = 20;
// Cell backgrounds are clamped to this band of the screen.
constexpr int32_t kPaintTop = -200;
// Cell background and border-colour fills are cut to this vertical band, from kPaintTop to
// kPaintBottom.
constexpr int32_t kPaintBottom = 3000;

// WIDTH or HEIGHT: pixels, or with "%" 1 to maxPercent stored per mille.
void ReadLength(const TAttributeList& attributes, uint8_t symbol, int32_t maxPercent,
                int32_t& value, bool& percent) {
    const TAttribute* a = attributes.Find(symbol);
    // An absent attribute or one of 0 or less leaves both value and flag as they were.
    if (!a || a->IntValue <= 0) return;
    // Any "%" in the text makes it a percentage: "50%" stores 500, and "150%" with a cap of 100
    // stores 1000.
    percent = a->Text.find('%') != std::string::npos;
    value =
        percent ? std::min(a->IntValue, maxPercent) * 10 : std::min(a->IntValue, kMaxPageLength);
}

bool ReadColor(const TAttributeList& attributes, uint8_t symbol, TColor& color) {
    const TAttribute* a = attributes.Find(symbol);
    // False when the attribute is absent or ColorFromString rejects its text.
    return a && ColorFromString(a->Text, color);
}

// The area minus the holes, as disjoint rectangles: horizontal bands at
// every hole edge, each cut where holes cross it.
std::vector<gui::TRect> SubtractRects(const gui::TRect& area,
                                      const std::vector<gui::TRect>& holes) {
    // The band edges are the area's own edges plus every hole edge strictly inside it.
    std::vector<int> ys{area.Top, area.Bottom};
    for (const gui::TRect& h : holes)
        for (int y : {h.Top, h.Bottom})
            if (y > area.Top && y < area.Bottom) ys.push_back(y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<gui::TRect> out;
    std::vector<std::pair<int, int>> cuts;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int top = ys[i], bottom = ys[i + 1];
        cuts.clear();
        for (const gui::TRect& h : holes)
            if (h.Top <= top && h.Bottom >= bottom && h.Left < h.Right)
                cuts.emplace_back(h.Left, h.Right);
        std::sort(cuts.begin(), cuts.end());
        int x = area.Left;
        for (auto [l, r] : cuts) {
            if (l > x) out.push_back({x, top, std::min(l, area.Right), bottom});
            // The sweep merges overlapping holes: in area 0..100, holes 10..20 and 15..30 leave
            // 0..10 and 30..100.
            x = std::max(x, r);
            if (x >= area.Right) break;
        }
        if (x < area.Right) out.push_back({x, top, area.Right, bottom});
    }
    return out;
}

int32_t Clamp32(int64_t v) {
    // Clamps to the layout's position range, not to the int32 range.
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxLayoutPosition, kMaxLayoutPosition));
}

}  // namespace

struct ThtmlTable::Figures {
    TColumnFigures Columns;
    int64_t SumMin = 0;
    int64_t SumMax = 0;
};

TCellObj::TCellObj(TSectionList* list, const TAttributeList& attributes, int vAlign)
    : VAlign(vAlign), Cell(std::make_unique<TCell>(list)) {
    // Only spans above 1 are taken; anything else keeps the default.
    if (const TAttribute* a = attributes.Find(ColSpanSy); a && a->IntValue > 1)
        ColSpan = a->IntValue;
    if (const TAttribute* a = attributes.Find(RowSpanSy); a && a->IntValue > 1)
        RowSpan = a->IntValue;
    ReadLength(attributes, WidthSy, 100, SpecWd, PercentWidth);
    bool heightPercent = false;
    ReadLength(attributes, HeightSy, 100, SpecHt, heightPercent);
    // Percentage heights are ignored for cells: only a pixel HEIGHT is kept.
    if (heightPercent) SpecHt = 0;
    SpecHt = std::min(SpecHt, kMaxTableHeight);
    TColor c = 0;
    if (ReadColor(attributes, BGColorSy, c)) {
        Cell->BkGnd = true;
        Cell->BkColor = c;
    }
}

TCellList::TCellList(const TAttributeList& attributes) {
    BkGnd = ReadColor(attributes, BGColorSy, BkColor);
}

ThtmlTable::ThtmlTable(TSectionList* list, int32_t level, TCell* container, int justify,
                       const TAttributeList& attributes)
    : TSectionBase(list), Container(container), Level(level), Justify(justify) {
    // The caption always exists, empty until filled, so later code can read it without a null
    // check.
    Caption = std::make_unique<TCellObj>(list, TAttributeList(), 0);
    if (const TAttribute* a = attributes.Find(BorderSy))
        Border = a->IntValue > 0 || a->Text.empty();
    if (const TAttribute* a = attributes.Find(CellPaddingSy); a && a->IntValue >= 0)
        CellPadding = std::min(a->IntValue, kMaxCellPadding);
    if (const TAttribute* a = attributes.Find(CellSpacingSy); a && a->IntValue >= 0)
        CellSpacing = std::min(a->IntValue, kMaxCellSpacing);
    // A border adds 2 pixels of spacing for the bevel frames: CELLSPACING=5 becomes 7.
    if (Border) CellSpacing = std::max(CellSpacing + 2, 1);
    if (const TAttribute* a = attributes.Find(HSpaceSy))
        HSpace =
            std::min(a->IntValue == INT32_MIN ? kMaxHSpace : std::abs(a->IntValue), kMaxHSpace);
    if (const TAttribute* a = attributes.Find(VSpaceSy))
        VSpace =
            std::min(a->IntValue == INT32_MIN ? kMaxVSpace : std::abs(a->IntValue), kMaxVSpace);
    if (const TAttribute* a = attributes.Find(AlignSy)) {
        const std::string align = runtime::UpperCase(a->Text);
        if (align == "CENTER") Justify = 2;
        if (align == "LEFT" || align == "RIGHT") {
            Justify = align == "LEFT" ? 1 : 3;
            Float = true;
        }
    }
    ReadLength(attributes, WidthSy, 100, SpecWidth, WidthPercent);
    // A table HEIGHT may go to 110 percent, where a WIDTH stops at 100.
    ReadLength(attributes, HeightSy, 110, SpecHeight, HeightPercent);
    SpecHeight = std::min(SpecHeight, kMaxTableHeight);
    BkGnd = ReadColor(attributes, BGColorSy, BkColor);
    HasBorderColor = ReadColor(attributes, BorderColorSy, BorderColor);
}

void ThtmlTable::Initialize() {
    // The grid is built once; later calls keep the spans and columns found the first time.
    if (Initialized) return;
    if (!BkGnd && Container && Container->BkGnd) {
        BkGnd = true;
        BkColor = Container->BkColor;
    }
    for (auto& row : Rows)
        for (auto& c : row->Cells) {
            // A cell's own colour wins over its row's, and the row's over the table's; the table
            // itself inherits from its container.
            if (c->Cell->BkGnd) continue;
            if (row->BkGnd || BkGnd) {
                c->Cell->BkGnd = true;
                c->Cell->BkColor = row->BkGnd ? row->BkColor : BkColor;
            }
        }
    // Each cell takes the first free column of its row; spans are cut to
    // the rows and columns left before anything is marked, so a huge span
    // costs nothing.
    const int32_t rowCount = static_cast<int32_t>(Rows.size());
    std::vector<std::vector<bool>> taken(Rows.size(), std::vector<bool>(kMaxTableColumns, false));
    // The cell that holds each row's last column.
    std::vector<TCellObj*> lastColumn(Rows.size(), nullptr);
    NumCols = 0;
    for (int32_t r = 0; r < rowCount; ++r) {
        auto& cells = Rows[static_cast<size_t>(r)]->Cells;
        int32_t col = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            TCellObj* c = cells[i].get();
            // Slots already taken by row spans from the rows above are skipped.
            while (col < kMaxTableColumns &&
                   taken[static_cast<size_t>(r)][static_cast<size_t>(col)])
                ++col;
            if (col >= kMaxTableColumns) {
                // The row has no free column left. lastColumn is set here, since the cell holding
                // the last slot was cut to end exactly at kMaxTableColumns.
                JoinLastColumn(cells, i, *lastColumn[static_cast<size_t>(r)]);
                break;
            }
            // Spans are cut to the columns and rows left, so marking never leaves the grid.
            c->ColSpan = std::min(c->ColSpan, kMaxTableColumns - col);
            c->RowSpan = std::min(c->RowSpan, rowCount - r);
            c->Row = r;
            c->Col = col;
            for (int32_t rr = r; rr < r + c->RowSpan; ++rr) {
                for (int32_t cc = col; cc < col + c->ColSpan; ++cc)
                    taken[static_cast<size_t>(rr)][static_cast<size_t>(cc)] = true;
                if (col + c->ColSpan == kMaxTableColumns) lastColumn[static_cast<size_t>(rr)] = c;
            }
            col += c->ColSpan;
            // NumCols is the furthest column any row reaches.
            NumCols = std::max(NumCols, col);
        }
    }
    Initialized = true;
}

void ThtmlTable::JoinLastColumn(std::vector<std::unique_ptr<TCellObj>>& cells, size_t first,
                                TCellObj& last) {
    for (size_t i = first; i < cells.size(); ++i) {
        auto& blocks = cells[i]->Cell->Sections;
        std::move(blocks.begin(), blocks.end(), std::back_inserter(last.Cell->Sections));
        // The sections are moved into the last cell, in order, after what it already holds.
        blocks.clear();
        // Its pictures and controls keep the cell they were made in.
        Joined.push_back(std::move(cells[i]));
    }
    // The joined cells leave the row, but stay owned by Joined.
    cells.resize(first);
}

std::vector<TCellObj*> ThtmlTable::CellsBySpan(int32_t TCellObj::*span) const {
    std::vector<TCellObj*> cells;
    for (const auto& row : Rows)
        for (const auto& c : row->Cells) cells.push_back(c.get());
    // The sort is stable, so cells with equal spans stay in document order.
    std::stable_sort(cells.begin(), cells.end(),
                     [span](const TCellObj* a, const TCellObj* b) { return a->*span < b->*span; });
    return cells;
}

ThtmlTable::Figures ThtmlTable::GetMinMax(TTextMeasure& measure, int32_t wanted, bool withShares) {
    Figures f;
    const auto n = static_cast<size_t>(NumCols);
    f.Columns.Min.assign(n, 0);
    f.Columns.Max.assign(n, 0);
    f.Columns.Percent.assign(n, 0);
    HasPixelWidths = false;
    // Each column's figures include its padding on both sides and one cell spacing.
    const int32_t extra = 2 * CellPadding + CellSpacing;
    // Narrow spans come first, so a spanning cell meets columns that already hold the figures of
    // single cells.
    for (TCellObj* c : CellsBySpan(&TCellObj::ColSpan)) {
        const int32_t span = c->ColSpan;
        int32_t mn = 0, mx = 0;
        c->Cell->MinMaxWidth(measure, mn, mx);
        mn = Clamp32(int64_t{mn} + extra);
        // A maximum is never below the minimum.
        mx = Clamp32(int64_t{std::max(mx, mn - extra)} + extra);
        int32_t share = 0;
        if (c->SpecWd > 0 && c->PercentWidth) {
            share = c->SpecWd;
        } else if (c->SpecWd > 0) {
            HasPixelWidths = true;
            mn = std::max(mn, Clamp32(int64_t{c->SpecWd} + extra));
            mx = mn;
            // A pixel width fixes the column's minimum and maximum, and with a known table width
            // it also becomes a share: 100 pixels of 400 is 250.
            if (wanted > 0) share = std::min(MulDivRound(c->SpecWd, 1000, wanted), 1000);
        }
        if (!withShares) share = 0;
        const auto first = static_cast<size_t>(c->Col);
        const auto last = first + static_cast<size_t>(c->ColSpan);
        auto& mins = f.Columns.Min;
        auto& maxs = f.Columns.Max;
        auto& shares = f.Columns.Percent;
        if (span == 1) {
            mins[first] = std::max(mins[first], mn);
            maxs[first] = std::max(maxs[first], mx);
            shares[first] = std::max(shares[first], share);
            continue;
        }
        // A spanning cell spreads what its columns lack in
        // proportion to their figures (all to the first when they
        // have none).
        const auto spread = [&](std::vector<int32_t>& v, int32_t want) {
            const int64_t sum =
                std::accumulate(v.begin() + static_cast<ptrdiff_t>(first),
                                v.begin() + static_cast<ptrdiff_t>(last), int64_t{0});
            if (want <= sum) return;
            const int64_t diff = want - sum;
            int64_t given = 0;
            for (size_t i = first; i < last && sum > 0; ++i) {
                const int32_t add = MulDivRound(diff, v[i], sum);
                v[i] = Clamp32(int64_t{v[i]} + add);
                given += add;
            }
            v[first] = Clamp32(v[first] + diff - given);
        };
        spread(mins, mn);
        spread(maxs, mx);
        if (share > 0) {
            int64_t sumShares = 0, without = 0;
            for (size_t i = first; i < last; ++i) {
                sumShares += shares[i];
                without += shares[i] == 0;
            }
            // A spanning share beyond its columns' shares goes evenly to columns without one: 600
            // over {200, 0, 0} gives 200 to each empty column.
            if (without > 0 && share > sumShares) {
                for (size_t i = first; i < last; ++i)
                    if (shares[i] == 0)
                        shares[i] = static_cast<int32_t>((share - sumShares) / without);
            } else if (without == 0 && sumShares < share) {
                for (size_t i = first; i < last; ++i)
                    shares[i] = MulDivRound(shares[i], share, sumShares);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) f.Columns.Max[i] = std::max(f.Columns.Max[i], f.Columns.Min[i]);
    for (size_t i = 0; i < n; ++i) {
        f.SumMin += f.Columns.Min[i];
        f.SumMax += f.Columns.Max[i];
    }
    return f;
}

void ThtmlTable::MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) {
    Initialize();
    const int32_t wanted = SpecWidth > 0 && !WidthPercent ? SpecWidth : 0;
    Figures f = GetMinMax(measure, wanted, true);
    // Pixel cell widths in a table without a WIDTH are measured without shares, as DrawLogic lays
    // them out.
    if (HasPixelWidths && SpecWidth == 0) f = GetMinMax(measure, 0, false);
    // The sums add one more cell spacing: each column already holds the spacing on its left, and
    // this one closes the right edge.
    min = Clamp32(f.SumMin + CellSpacing);
    max = Clamp32(f.SumMax + CellSpacing);
    if (SpecWidth > 0 && !WidthPercent) {
        min = std::max(min, SpecWidth);
        max = std::max(max, SpecWidth);
    }
    int32_t cmin = 0, cmax = 0;
    Caption->Cell->MinMaxWidth(measure, cmin, cmax);
    min = std::max(min, cmin);
    // The caption raises both bounds to its minimum width, not to its maximum.
    max = std::max(max, cmin);
}

int32_t ThtmlTable::ColumnLeft(int32_t col) const {
    int64_t x = 0;
    // A column beyond the known widths stops at the right edge.
    for (int32_t i = 0; i < col && i < static_cast<int32_t>(Widths.size()); ++i)
        x += Widths[static_cast<size_t>(i)];
    return Clamp32(x);
}

// Long: the table's layout in its order: widths, caption, cells once, spanning rows,
// the set height, the rows' tops, the bottom caption and the float; each pass
// hands the next what it found.
int32_t ThtmlTable::DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                              int32_t& maxWidth, int32_t& curs) {
    YValue = y;
    StartCurs = curs;
    imgr.SetLevel(y, Level);
    Initialize();
    const int32_t left = imgr.LeftLimitAt(y);
    const int32_t available = std::max(imgr.RightLimitAt(y) - left, 0);
    // Example: 800 available with WIDTH="50%" gives 400, and one spacing of 2 comes off, leaving
    // 398.
    int32_t wanted = SpecWidth > 0
                         ? (WidthPercent ? MulDivRound(available, SpecWidth, 1000) : SpecWidth)
                         : available;
    wanted = std::max(wanted - CellSpacing, kMinWantedWidth);

    Figures f = GetMinMax(measure, wanted, true);
    // Regimes: pixel cell widths with no table WIDTH use the classic rule; minima that fill the
    // width are kept; a table WIDTH uses shares of the wanted width; otherwise the shares decide
    // the width.
    if (HasPixelWidths && SpecWidth == 0) {
        f = GetMinMax(measure, wanted, false);
        Widths = DistributeClassic(f.Columns, wanted, false);
    } else if (f.SumMin >= wanted) {
        Widths = f.Columns.Min;
    } else if (SpecWidth > 0) {
        Widths = DistributeWithPercent(f.Columns, wanted);
    } else {
        Widths = DistributeShares(f.Columns, wanted);
    }
    // The grid's width is the columns' widths plus the outer spacing on the right.
    TableWidth = Clamp32(int64_t{CellSpacing} + ColumnLeft(NumCols));
    int32_t cmax = 0;
    Caption->Cell->MinMaxWidth(measure, CaptionMinWidth, cmax);
    // TotalWidth also fits the caption; the grid is centred within it.
    TotalWidth = std::max(TableWidth, CaptionMinWidth);

    int64_t cy = y;
    CaptionHeight = 0;
    if (TopCaption && Caption->Cell->Count() > 0) {
        int32_t w = 0;
        CaptionHeight = Caption->Cell->DoLogic(measure, y, TotalWidth, w, curs);
        cy += CaptionHeight;
    }
    const int64_t gridTop = cy;
    // Each cell is laid out once, in document order, at the top its row
    // has so far; where spans or alignment move it later, painting and hit
    // tests shift it (laying cells out again would cost twice per level of
    // nesting).
    const int32_t inner = 2 * CellPadding + CellSpacing;
    int64_t rowTop = gridTop;
    // Row tops here are provisional: single-row cells alone set their rows' heights before
    // spanning cells and the set height change them.
    for (auto& row : Rows) {
        row->RowHeight = 0;
        for (auto& c : row->Cells) {
            // A cell's width runs from its first column's left edge to its last column's right
            // edge, so it includes one spacing.
            c->Wd = Clamp32(int64_t{ColumnLeft(c->Col + c->ColSpan)} - ColumnLeft(c->Col));
            c->LayoutY = Clamp32(rowTop + CellSpacing + CellPadding);
            int32_t w = 0;
            c->VSize = c->Cell->DoLogic(
                measure, c->LayoutY, std::max(c->Wd - CellSpacing - 2 * CellPadding, 0), w, curs);
            if (c->RowSpan == 1)
                row->RowHeight = std::max(
                    row->RowHeight,
                    Clamp32(int64_t{std::max(c->VSize, c->SpecHt - 2 * CellPadding)} + inner));
        }
        rowTop += row->RowHeight;
    }
    // Spanning cells, shortest span first and then in document order,
    // spread what their rows lack evenly, the last row taking the
    // remainder. A cell covers its rows' slots of the grid alone, so the
    // rows visited add up to at most the grid's size.
    for (TCellObj* c : CellsBySpan(&TCellObj::RowSpan)) {
        const int32_t span = c->RowSpan;
        if (span < 2) continue;
        const auto first = static_cast<size_t>(c->Row);
        const int64_t need = int64_t{std::max(c->VSize, c->SpecHt - 2 * CellPadding)} + inner;
        int64_t have = 0;
        for (int32_t k = 0; k < span; ++k) have += Rows[first + static_cast<size_t>(k)]->RowHeight;
        // Each spanning cell adds its row count to the section list's Work counter.
        ParentSectionList->Work += static_cast<uint64_t>(span);
        if (need <= have) continue;
        const int64_t diff = need - have;
        for (int32_t k = 0; k < span; ++k) {
            auto& h = Rows[first + static_cast<size_t>(k)]->RowHeight;
            // Example: 10 missing pixels over 3 rows give 3, 3 and 4.
            h = Clamp32(h + diff / span + (k == span - 1 ? diff % span : 0));
        }
    }
    if (SpecHeight > 0 && !Rows.empty()) {
        // A percentage needs the view's height: it counts as pixels.
        const int32_t specHeight = HeightPercent ? SpecHeight / 10 : SpecHeight;
        int64_t rows = 0;
        for (auto& row : Rows) rows += row->RowHeight;
        if (rows < specHeight) {
            const int64_t diff = specHeight - rows;
            const int64_t count = static_cast<int64_t>(Rows.size());
            for (size_t r = 0; r < Rows.size(); ++r)
                Rows[r]->RowHeight = Clamp32(Rows[r]->RowHeight + diff / count +
                                             (r + 1 == Rows.size() ? diff % count : 0));
        }
    }
    // The rows' tops, so that a cell's height is one difference.
    std::vector<int64_t> tops(Rows.size() + 1, 0);
    for (size_t r = 0; r < Rows.size(); ++r) tops[r + 1] = tops[r] + Rows[r]->RowHeight;
    for (size_t r = 0; r < Rows.size(); ++r) {
        TCellList& row = *Rows[r];
        row.Top = Clamp32(cy);
        for (auto& c : row.Cells) {
            // A cell's height is its rows' height combined, read from the table of tops.
            c->Ht = Clamp32(tops[r + static_cast<size_t>(c->RowSpan)] - tops[r]);
            const int32_t room = std::max(c->Ht - c->VSize - inner, 0);
            // VAlign 0 keeps the content at the top, 1 centres it, and any other value puts it at
            // the bottom.
            c->YIndent = c->VAlign == 0 ? 0 : c->VAlign == 1 ? room / 2 : room;
            c->Shift =
                Clamp32(int64_t{row.Top} + CellSpacing + CellPadding + c->YIndent - c->LayoutY);
        }
        cy += row.RowHeight;
    }
    cy += CellSpacing;
    // TableHeight covers only the grid and its closing spacing, without the captions.
    TableHeight = Clamp32(cy - gridTop);
    if (!TopCaption && Caption->Cell->Count() > 0) {
        int32_t w = 0;
        CaptionHeight = Caption->Cell->DoLogic(measure, Clamp32(cy), TotalWidth, w, curs);
        cy += CaptionHeight;
    }
    Indent = 0;
    if (TotalWidth < available) {
        if (Justify == 2) Indent = (available - TotalWidth) / 2;
        if (Justify == 3) Indent = available - TotalWidth;
    }
    // Indent is measured from the indent manager's left edge.
    Indent += left - imgr.LeftEdge;
    TableIndent = (TotalWidth - TableWidth) / 2 + Indent;
    maxWidth = TotalWidth;
    Len = curs - StartCurs;
    SectionHeight = Clamp32(cy - y);
    if (Float) {
        // A float adds VSPACE above and below. It reserves its room through AddFloat, taking no
        // height in the flow, while DrawHeight keeps the real height for Draw's clip test.
        SectionHeight = Clamp32(int64_t{SectionHeight} + 2 * VSpace);
        imgr.AddFloat(y, TotalWidth + HSpace + 1, Justify, SectionHeight);
        DrawHeight = SectionHeight;
        SectionHeight = 0;
    } else {
        DrawHeight = SectionHeight;
    }
    return SectionHeight;
}

int32_t ThtmlTable::Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr,
                         int32_t x, int32_t y) {
    (void)imgr;
    const int32_t result = y + SectionHeight;
    const TSectionList& list = *ParentSectionList;
    // Layout placed everything in document coordinates; a table painted
    // elsewhere (inside a shifted cell) moves by the difference.
    const int32_t dy = y - YValue + (Float ? VSpace : 0) - list.YOff;
    // A table wholly outside the clip paints nothing, though the next y is still returned.
    if (YValue + dy > clip.Bottom || YValue + dy + DrawHeight < clip.Top) return result;
    DrawLeft = x + TableIndent;
    DrawTop = y;
    const auto drawCaption = [&] {
        if (Caption->Cell->Count() > 0)
            Caption->Cell->Draw(canvas, clip, clip.Right, x + Indent,
                                Caption->Cell->YValue + dy + list.YOff);
    };
    if (TopCaption) drawCaption();
    // The border colour shows through wherever no cell paints.
    std::vector<gui::TRect> painted;
    for (auto& row : Rows)
        for (auto& c : row->Cells) {
            if (c->Cell->Count() == 0) continue;
            const int32_t l = DrawLeft + ColumnLeft(c->Col) + CellSpacing;
            // A cell's rectangle starts after the spacing on its left and ends at its column edge.
            const int32_t r = DrawLeft + ColumnLeft(c->Col) + c->Wd;
            const int32_t t = row->Top + dy + CellSpacing;
            const int32_t b = row->Top + dy + c->Ht;
            if (b < clip.Top || t > clip.Bottom) continue;
            if (HasBorderColor)
                painted.push_back(Border ? gui::TRect{l - 1, t - 1, r + 1, b + 1}
                                         : gui::TRect{l, t, r, b});
            if (c->Cell->BkGnd) {
                TDisplayItem fill;
                fill.What = TDisplayItem::Kind::FillRect;
                fill.X = l;
                fill.X2 = r;
                fill.Y = std::max(t, kPaintTop);
                fill.Y2 = std::min(b, kPaintBottom);
                fill.Color = c->Cell->BkColor;
                canvas.Emit(fill);
            }
            c->Cell->Draw(canvas, clip, clip.Right, l + CellPadding,
                          c->LayoutY + c->Shift + dy + list.YOff);
            if (Border) DrawBevelFrame(list, canvas, l - 1, t - 1, r, b, false);
        }
    if (HasBorderColor && !Rows.empty()) {
        const int32_t top = Rows.front()->Top + dy;
        const gui::TRect grid{DrawLeft, std::max({top, clip.Top, kPaintTop}), DrawLeft + TableWidth,
                              std::min({top + TableHeight, clip.Bottom, kPaintBottom})};
        if (!grid.IsEmpty())
            for (const gui::TRect& part : SubtractRects(grid, painted)) {
                TDisplayItem fill;
                fill.What = TDisplayItem::Kind::FillRect;
                fill.X = part.Left;
                fill.Y = part.Top;
                fill.X2 = part.Right;
                fill.Y2 = part.Bottom;
                fill.Color = BorderColor;
                canvas.Emit(fill);
            }
    }
    if (Border && !Rows.empty()) {
        const int32_t top = Rows.front()->Top + dy;
        DrawBevelFrame(list, canvas, DrawLeft, top, DrawLeft + TableWidth - 1,
                       top + TableHeight - 1, true);
    }
    if (!TopCaption) drawCaption();
    return result;
}

std::vector<TCell*> ThtmlTable::CellsInOrder() const {
    std::vector<TCell*> cells;
    // The caption comes first or last by its side, so these searches go in reading order.
    if (TopCaption) cells.push_back(Caption->Cell.get());
    for (auto& row : Rows)
        for (auto& c : row->Cells) cells.push_back(c->Cell.get());
    if (!TopCaption) cells.push_back(Caption->Cell.get());
    return cells;
}

TCell* ThtmlTable::CellAt(int32_t x, int32_t y, int32_t& contentLeft, int32_t& shift) {
    shift = 0;
    // A bottom caption sits below the grid.
    const int32_t captionTop = TopCaption ? YValue : GridTop() + TableHeight;
    if (Caption->Cell->Count() > 0 && y >= captionTop && y < captionTop + CaptionHeight) {
        contentLeft = Indent;
        return Caption->Cell.get();
    }
    for (auto& row : Rows)
        for (auto& c : row->Cells) {
            const int32_t l = TableIndent + ColumnLeft(c->Col);
            // x is in the frame of Indent and TableIndent, y in layout coordinates; the first cell
            // found in document order wins, even an empty one.
            if (x >= l && x < l + c->Wd && y >= row->Top && y < row->Top + c->Ht) {
                // contentLeft and shift let callers turn the point into the cell's own
                // coordinates.
                contentLeft = l + CellSpacing + CellPadding;
                shift = c->Shift;
                return c->Cell.get();
            }
        }
    return nullptr;
}

bool ThtmlTable::UrlAt(int32_t x, int32_t y, TUrlTarget& link) {
    int32_t left = 0, shift = 0;
    TCell* cell = CellAt(x, y, left, shift);
    return cell && cell->UrlAt(x - left, y - shift, link);
}

bool ThtmlTable::PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) {
    int32_t left = 0, shift = 0;
    TCell* cell = CellAt(x, y, left, shift);
    return cell && cell->PtInObject(x - left, y - shift, object, ix, iy);
}

int32_t ThtmlTable::FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt,
                               int32_t& caretX, int32_t& caretY, TCell*& cell) {
    int32_t left = 0, shift = 0;
    TCell* inner = CellAt(x, y, left, shift);
    if (!inner) return -1;
    const int32_t c = inner->FindCursor(x - left, y - shift, inText, caretHt, caretX, caretY, cell);
    if (c >= 0) {
        // The caret is turned back into the table's frame only when the cell found a position.
        caretX += left;
        caretY += shift;
    }
    return c;
}

int32_t ThtmlTable::FindString(int32_t from, std::string_view text, bool matchCase) {
    for (TCell* c : CellsInOrder())
        if (const int32_t r = c->FindString(from, text, matchCase); r >= 0) return r;
    return -1;
}

int32_t ThtmlTable::FindSourcePos(int32_t curs) {
    for (TCell* c : CellsInOrder())
        if (const int32_t r = c->FindSourcePos(curs); r >= 0) return r;
    return -1;
}

int32_t ThtmlTable::FindDocPos(int32_t sourcePos, bool prev) {
    std::vector<TCell*> cells = CellsInOrder();
    // Searching backwards visits the cells from last to first, so the nearest preceding cell
    // answers.
    if (prev) std::reverse(cells.begin(), cells.end());
    for (TCell* c : cells)
        if (const int32_t r = c->FindDocPos(sourcePos, prev); r >= 0) return r;
    return -1;
}

bool ThtmlTable::CursorToXY(int32_t curs, int32_t& x, int32_t& y) {
    // The caption is tried first, whether it is drawn above or below.
    if (Caption->Cell->CursorToXY(curs, x, y)) {
        x += Indent;
        return true;
    }
    for (auto& row : Rows)
        for (auto& c : row->Cells)
            if (c->Cell->CursorToXY(curs, x, y)) {
                // A cell's position is moved from cell coordinates into the table's frame.
                x += TableIndent + ColumnLeft(c->Col) + CellSpacing + CellPadding;
                y += c->Shift;
                return true;
            }
    return false;
}

bool ThtmlTable::GetChAtPos(int32_t curs, char& ch) {
    for (TCell* c : CellsInOrder())
        if (c->GetChAtPos(curs, ch)) return true;
    return false;
}

void ThtmlTable::CopyToClipboard() {
    for (TCell* c : CellsInOrder()) c->CopyToClipboard();
}

void ThtmlTable::UpdateFonts() {
    for (TCell* c : CellsInOrder()) c->UpdateFonts();
}

std::string ThtmlTable::DumpTree() const {
    std::string out = "Table level=" + std::to_string(Level) +
                      " justify=" + std::to_string(Justify) + (Float ? " float" : "") +
                      (Border ? " border" : "") + " padding=" + std::to_string(CellPadding) +
                      " spacing=" + std::to_string(CellSpacing) + "\n";
    const auto indent = [](const std::string& text) {
        std::string r;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // Each line gets four spaces and a newline, including a last line that lacked one.
            r += "    " + text.substr(start, end - start) + "\n";
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return r;
    };
    if (Caption->Cell->Count() > 0)
        out += std::string("  caption ") + (TopCaption ? "top" : "bottom") + "\n" +
               indent(html::DumpTree(*Caption->Cell));
    for (const auto& row : Rows) {
        out += "  row\n";
        for (const auto& c : row->Cells)
            out += "   cell colspan=" + std::to_string(c->ColSpan) +
                   " rowspan=" + std::to_string(c->RowSpan) +
                   " valign=" + std::to_string(c->VAlign) + "\n" + indent(html::DumpTree(*c->Cell));
    }
    return out;
}

std::string ThtmlTable::DumpLayout() const {
    std::string out = "  cols=" + std::to_string(NumCols) + " widths";
    for (int32_t w : Widths) out += " " + std::to_string(w);
    out += " table=" + std::to_string(TableWidth) + " total=" + std::to_string(TotalWidth) +
           " indent=" + std::to_string(Indent) + " tableindent=" + std::to_string(TableIndent) +
           " grid=" + std::to_string(TableHeight) + "\n";
    for (const auto& row : Rows) {
        out += "  row y=" + std::to_string(row->Top) + " height=" + std::to_string(row->RowHeight) +
               "\n";
        for (const auto& c : row->Cells)
            out += "   cell col=" + std::to_string(c->Col) + " wd=" + std::to_string(c->Wd) +
                   " ht=" + std::to_string(c->Ht) + " vsize=" + std::to_string(c->VSize) +
                   " yindent=" + std::to_string(c->YIndent) + "\n";
    }
    return out;
}

}  // namespace html
