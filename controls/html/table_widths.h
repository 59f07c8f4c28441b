#pragma once

// How a table shares its width among its columns: from each column's
// minimum and maximum width and its share (per mille of the table, 0 for
// none) to the column widths, in the three regimes a table can be in.
// Pure arithmetic: every division is by a non-zero sum and every product
// is taken wide, so no figures overflow or divide by zero.

#include <cstdint>
#include <vector>

namespace html {

struct TColumnFigures {
    std::vector<int32_t> Min;
    std::vector<int32_t> Max;
    std::vector<int32_t> Percent;  // per mille, 0 when the column has none
};

// a * b / c rounded to the nearest (halves away from zero); 0 when c is 0.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c);

// Cells with a pixel WIDTH in a table without one: the minima when they
// fill the wanted width, the maxima when those fit (and no table WIDTH
// asks for more), else each column grows from its minimum in proportion
// to its room, the rounding going to the first column.
std::vector<int32_t> DistributeClassic(const TColumnFigures& figures, int32_t wanted,
                                       bool widthGiven);

// No pixel widths and no table WIDTH: the shares decide how wide the table
// needs to be; when that does not fit, shares that would squeeze a column
// below its minimum are dropped, the rest scaled, and the classic rule
// spreads what remains.
std::vector<int32_t> DistributeShares(const TColumnFigures& figures, int32_t wanted);

// A table with a WIDTH: shared columns get their share (at least their
// minimum), the others their minimum, and the difference to the wanted
// width is spread; the result adds up to the wanted width.
std::vector<int32_t> DistributeWithPercent(const TColumnFigures& figures, int32_t wanted);

}  // namespace html
