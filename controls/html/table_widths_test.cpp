#include "controls/html/table_widths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace html {
namespace {

using W = std::vector<int32_t>;

int64_t Sum(const W& w) {
    return std::accumulate(w.begin(), w.end(), int64_t{0});
}

TEST(HtmlTableWidths, MulDivRoundsAndNeverDividesByZero) {
    EXPECT_EQ(MulDivRound(10, 1, 4), 3);  // 2.5 rounds up
    EXPECT_EQ(MulDivRound(-10, 1, 4), -3);
    EXPECT_EQ(MulDivRound(7, 1, 0), 0);
    EXPECT_EQ(MulDivRound(INT32_MAX, INT32_MAX, 1), INT32_MAX);  // saturates
}

TEST(HtmlTableWidths, Classic) {
    const TColumnFigures f{{10, 20, 30}, {50, 20, 70}, {}};
    const struct {
        int32_t wanted;
        bool widthGiven;
        W widths;
    } rows[] = {
        {60, false, {10, 20, 30}},    // the minima fill it
        {40, false, {10, 20, 30}},    // too narrow: still the minima
        {140, false, {50, 20, 70}},   // the maxima fit
        {400, false, {50, 20, 70}},   // no WIDTH: no wider than the maxima
        {100, false, {30, 20, 50}},   // halfway: each grows by half its room
        {101, false, {30, 20, 51}},   // rounding up is taken back from the first
        {300, true, {130, 20, 150}},  // a WIDTH stretches past the maxima
    };
    for (const auto& r : rows)
        EXPECT_EQ(DistributeClassic(f, r.wanted, r.widthGiven), r.widths) << r.wanted;
    // Equal sums stretch by the minima; all-zero columns leave it to the
    // first.
    EXPECT_EQ(DistributeClassic({{10, 30}, {10, 30}, {}}, 80, true), (W{20, 60}));
    EXPECT_EQ(DistributeClassic({{0, 0}, {0, 0}, {}}, 80, true), (W{80, 0}));
}

TEST(HtmlTableWidths, Shares) {
    const struct {
        TColumnFigures f;
        int32_t wanted;
        W widths;
    } rows[] = {
        // 25% of a column that wants 50 asks for 200; the rest divides
        // the remainder by the maxima.
        {{{10, 10, 10}, {50, 30, 90}, {250, 0, 0}}, 500, {49, 38, 113}},
        // All shared: each its share of the largest need.
        {{{10, 10}, {60, 20}, {500, 500}}, 500, {60, 60}},
        // Shares of 1000 with an unshared column wanting room need 30000:
        // no fit; the share is scaled into the room the other column's
        // minimum leaves.
        {{{10, 10}, {40, 40}, {1000, 0}}, 200, {191, 10}},
        // A share that would squeeze its column is dropped.
        {{{150, 10}, {200, 100}, {100, 0}}, 300, {200, 100}},
        // Shares above 1000 count as none: the classic rule.
        {{{10, 10}, {100, 100}, {800, 800}}, 150, {75, 75}},
        // No shares at all: the maxima when they fit.
        {{{10, 10}, {40, 40}, {0, 0}}, 500, {40, 40}},
        // The minima when they fill the wanted width.
        {{{300, 300}, {400, 400}, {500, 0}}, 500, {300, 300}},
    };
    for (const auto& r : rows) EXPECT_EQ(DistributeShares(r.f, r.wanted), r.widths) << r.wanted;
}

TEST(HtmlTableWidths, WithPercent) {
    const struct {
        TColumnFigures f;
        int32_t wanted;
        W widths;
    } rows[] = {
        // Shared 30% of 400; the unshared ones share the rest by room.
        {{{10, 10, 10}, {10, 110, 210}, {300, 0, 0}}, 400, {120, 97, 183}},
        // Little room: the rest goes evenly to the unshared columns.
        {{{10, 10, 10}, {10, 11, 12}, {300, 0, 0}}, 400, {120, 140, 140}},
        // All shared and short: the shortfall by share.
        {{{10, 10}, {10, 10}, {200, 300}}, 1000, {400, 600}},
        // Shares above 1000 shrink by share; a column held at its minimum
        // stays there.
        {{{10, 350}, {10, 350}, {1000, 1000}}, 500, {150, 350}},
        // Rounding to the first column.
        {{{0, 0, 0}, {0, 0, 0}, {333, 333, 333}}, 100, {34, 33, 33}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DistributeWithPercent(r.f, r.wanted), r.widths) << r.wanted;
}

// Over random figures: a spread fills the wanted width exactly and no
// column falls below its minimum while the wanted width allows.
TEST(HtmlTableWidths, Properties) {
    std::mt19937 rng(46);
    for (int run = 0; run < 3000; ++run) {
        const size_t n = 1 + rng() % 8;
        TColumnFigures f;
        for (size_t i = 0; i < n; ++i) {
            const int32_t mn = static_cast<int32_t>(rng() % 200);
            f.Min.push_back(mn);
            f.Max.push_back(mn + static_cast<int32_t>(rng() % 300));
            f.Percent.push_back(rng() % 3 == 0 ? 0 : static_cast<int32_t>(rng() % 700));
        }
        const int32_t wanted = 20 + static_cast<int32_t>(rng() % 2000);
        const bool fits = Sum(f.Min) < wanted;
        for (const W& w : {DistributeWithPercent(f, wanted), DistributeShares(f, wanted),
                           DistributeClassic(f, wanted, true)}) {
            ASSERT_EQ(w.size(), n);
            for (size_t i = 0; i < n; ++i) ASSERT_GE(w[i], f.Min[i]) << run << " column " << i;
        }
        if (fits) {
            EXPECT_EQ(Sum(DistributeWithPercent(f, wanted)), wanted) << run;
            EXPECT_EQ(Sum(DistributeClassic(f, wanted, true)), wanted) << run;
        }
    }
}

}  // namespace
}  // namespace html
