/*
 * Works out column widths for a table from each column's minimum, maximum and per-mille share.
 * Every entry point first normalises the figures, so the vectors match Min in length, minima are
 * non-negative, maxima are at least the minima and shares lie in 0..1000. The three distributors
 * then pick widths for their regime, and share two helpers. Spread grows the columns from their
 * minima towards the wanted width; Settle then makes the widths add up exactly. MulDivRound is the
 * single rounding division; it takes its product in 128 bits and saturates to int32.
 */
#include "controls/html/table_widths.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace html {

namespace {

// Shares are per mille: 1000 is the whole table.
constexpr int32_t kFullShare = 1000;
// The width shares ask for when they take the whole table and some
// column without a share still wants room.
constexpr int32_t kAllSharedWidth = 30000;

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t Sum(const std::vector<int32_t>& v) {
    // Summed in 64 bits so that many 32-bit widths cannot overflow.
    return std::accumulate(v.begin(), v.end(), int64_t{0});
}

// Maxima below their minima count as the minima.
TColumnFigures Normalized(const TColumnFigures& f) {
    TColumnFigures n = f;
    const size_t count = n.Min.size();
    // Max and Percent are sized to Min's length, and missing entries count as 0.
    n.Max.resize(count, 0);
    n.Percent.resize(count, 0);
    for (size_t i = 0; i < count; ++i) {
        n.Min[i] = std::max(n.Min[i], 0);
        n.Max[i] = std::max(n.Max[i], n.Min[i]);
        n.Percent[i] = std::clamp(n.Percent[i], 0, kFullShare);
    }
    return n;
}

// Makes w add up to target: a shortfall goes to the first column, an
// excess comes from the first columns that have room above their minimum.
void Settle(std::vector<int32_t>& w, const std::vector<int32_t>& min, int64_t target) {
    if (w.empty()) return;
    int64_t diff = target - Sum(w);
    // The shortfall goes to the first column, saturating at the int32 range.
    if (diff > 0) w[0] = Clamp32(w[0] + diff);
    for (size_t i = 0; i < w.size() && diff < 0; ++i) {
        // Each column gives up to its room above its minimum; when every column sits at its
        // minimum, the excess remains. Example: widths {31, 20, 51} with minima {10, 20, 30} and
        // target 101 lose 1 from the first column, giving {30, 20, 51}.
        const int64_t take = std::min<int64_t>(-diff, std::max<int64_t>(w[i] - min[i], 0));
        w[i] = Clamp32(w[i] - take);
        diff += take;
    }
}

// Grows the minima towards the maxima to fill wanted (above the minima's
// sum); the rounding goes to the first column.
std::vector<int32_t> Spread(const TColumnFigures& f, int64_t wanted) {
    std::vector<int32_t> w = f.Min;
    if (w.empty()) return w;
    const int64_t sumMin = Sum(f.Min), sumMax = Sum(f.Max);
    const int64_t extra = wanted - sumMin;
    for (size_t i = 0; i < w.size(); ++i) {
        // The columns grow in proportion to their room. When no column has room they grow in
        // proportion to their minima: {10, 30} spread to 80 gives {20, 60}. When the minima are
        // all 0, MulDivRound returns 0 and Settle hands the whole width to the first column.
        const int64_t add = sumMax != sumMin
                                ? MulDivRound(f.Max[i] - f.Min[i], extra, sumMax - sumMin)
                                : MulDivRound(f.Min[i], extra, sumMin);
        w[i] = Clamp32(w[i] + add);
    }
    Settle(w, f.Min, wanted);
    return w;
}

}  // namespace

int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    __int128 p = static_cast<__int128>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const __int128 ap = p < 0 ? -p : p;
    const __int128 ac = c < 0 ? -static_cast<__int128>(c) : c;
    // Adding half the divisor to the absolute values rounds halves away from zero: (10, 1, 4)
    // gives (10 + 2) / 4 = 3, and negating the sign gives -3.
    __int128 q = (ap + ac / 2) / ac;
    if (negative) q = -q;
    return Clamp32(static_cast<int64_t>(std::clamp<__int128>(q, INT64_MIN, INT64_MAX)));
}

std::vector<int32_t> DistributeClassic(const TColumnFigures& figures, int32_t wanted,
                                       bool widthGiven) {
    const TColumnFigures f = Normalized(figures);
    const int64_t sumMin = Sum(f.Min), sumMax = Sum(f.Max);
    if (sumMin >= wanted) return f.Min;
    // Only a given table width lets a spread pass the maxima. With minima {10, 20, 30}, maxima
    // {50, 20, 70} and 300 wanted, the extra 240 is spread over 80 of room, giving {130, 20, 150}.
    if (wanted >= sumMax && !widthGiven) return f.Max;
    return Spread(f, wanted);
}

std::vector<int32_t> DistributeShares(const TColumnFigures& figures, int32_t wanted) {
    TColumnFigures f = Normalized(figures);
    const size_t count = f.Min.size();
    if (Sum(f.Min) >= wanted) return f.Min;
    const int64_t shares = Sum(f.Percent);
    // Shares are used only when their sum is between 1 and 1000; a larger sum falls through to the
    // classic rule.
    if (shares > 0 && shares <= kFullShare) {
        int64_t need = 0, unsharedMax = 0;
        for (size_t i = 0; i < count; ++i) {
            if (f.Percent[i] > 0)
                need = std::max<int64_t>(need, MulDivRound(f.Max[i], kFullShare, f.Percent[i]));
            else
                unsharedMax += f.Max[i];
        }
        if (shares < kFullShare)
            need =
                std::max<int64_t>(need, MulDivRound(unsharedMax, kFullShare, kFullShare - shares));
        else if (unsharedMax > 0)
            need = std::max<int64_t>(need, kAllSharedWidth);
        if (need <= wanted) {
            std::vector<int32_t> w(count, 0);
            int64_t used = 0;
            for (size_t i = 0; i < count; ++i)
                if (f.Percent[i] > 0) used += w[i] = MulDivRound(need, f.Percent[i], kFullShare);
            const int64_t rest = std::max<int64_t>(need - used, 0);
            for (size_t i = 0; i < count; ++i)
                if (f.Percent[i] == 0) w[i] = MulDivRound(rest, f.Max[i], unsharedMax);
            Settle(w, f.Min, need);
            return w;
        }
        // Too wide: drop the shares that would squeeze their column and
        // scale the rest into what the unshared minima leave. Each round
        // drops a share or ends, so the columns bound the rounds.
        for (size_t round = 0; round <= count + 1; ++round) {
            // A share whose part of wanted, less 1, falls below its column's minimum is dropped.
            for (size_t i = 0; i < count; ++i)
                if (f.Percent[i] > 0 &&
                    MulDivRound(wanted, f.Percent[i], kFullShare) - 1 < f.Min[i])
                    f.Percent[i] = 0;
            int64_t unsharedMin = 0, sharedWidth = 0;
            for (size_t i = 0; i < count; ++i) {
                if (f.Percent[i] > 0)
                    sharedWidth += MulDivRound(wanted, f.Percent[i], kFullShare) - 1;
                else
                    unsharedMin += f.Min[i];
            }
            if (sharedWidth <= 0 || sharedWidth + unsharedMin <= wanted) break;
            // The shares left are scaled into the width the unshared minima leave. With 200
            // wanted, share 1000 and an unshared minimum of 10, 1000 * 190 / 199 gives 955, which
            // fits in the next round.
            for (size_t i = 0; i < count; ++i)
                if (f.Percent[i] > 0)
                    f.Percent[i] = MulDivRound(f.Percent[i], wanted - unsharedMin, sharedWidth);
        }
        // Shared columns are fixed at their part (at least their minimum) by setting minimum and
        // maximum equal, so the final spread grows only the others; in the 955 example the minima
        // {191, 10} already fill 200.
        for (size_t i = 0; i < count; ++i)
            if (f.Percent[i] > 0)
                f.Min[i] = f.Max[i] =
                    std::max(f.Min[i], MulDivRound(wanted, f.Percent[i], kFullShare));
    }
    const int64_t sumMin = Sum(f.Min), sumMax = Sum(f.Max);
    if (sumMin >= wanted) return f.Min;
    // A spread happens only when there is room and the maxima overshoot; otherwise the table stops
    // at its maxima, however wide wanted is.
    if (wanted < sumMax && sumMax != sumMin) return Spread(f, wanted);
    return f.Max;
}

std::vector<int32_t> DistributeWithPercent(const TColumnFigures& figures, int32_t wanted) {
    const TColumnFigures f = Normalized(figures);
    const size_t count = f.Min.size();
    if (count == 0) return {};
    if (Sum(f.Min) >= wanted) return f.Min;
    // Columns held at their minimum take no part in shrinking.
    std::vector<bool> held(count, false);
    std::vector<int32_t> w(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (f.Percent[i] > 0) {
            const int32_t share = MulDivRound(wanted, f.Percent[i], kFullShare);
            // A column whose share does not exceed its minimum is held: it stays at its minimum
            // and takes no part in any later shrinking or share of a shortfall.
            held[i] = share <= f.Min[i];
            w[i] = std::max(share, f.Min[i]);
        } else {
            w[i] = f.Min[i];
        }
    }
    int64_t sum = Sum(w);
    if (sum < wanted) {
        const int64_t shortfall = wanted - sum;
        int64_t unshared = 0, room = 0, freeShares = 0;
        for (size_t i = 0; i < count; ++i) {
            if (f.Percent[i] == 0) {
                ++unshared;
                room += f.Max[i] - f.Min[i];
            } else if (!held[i]) {
                freeShares += f.Percent[i];
            }
        }
        for (size_t i = 0; i < count; ++i) {
            // With no unshared columns, the shortfall goes to the free shared columns by share.
            // When none is free, MulDivRound returns 0 and Settle gives it all to the first
            // column.
            if (unshared == 0) {
                if (f.Percent[i] > 0 && !held[i])
                    w[i] = Clamp32(w[i] + MulDivRound(shortfall, f.Percent[i], freeShares));
            } else if (f.Percent[i] == 0) {
                // Unshared columns split the shortfall by room when their room is at least half of
                // it, and otherwise evenly. With a shortfall of 260: room 300 gives 87 and 173,
                // while room 3 gives 130 to each of two columns.
                w[i] = Clamp32(w[i] + (room > 0 && 2 * room >= shortfall
                                           ? MulDivRound(shortfall, f.Max[i] - f.Min[i], room)
                                           : shortfall / unshared));
            }
        }
    } else if (sum > wanted) {
        constexpr int kShrinkPasses = 4;
        // Each pass cuts the excess from the free shared columns by share, holding at its minimum
        // any column the cut would take there. With shares {500, 500}, minima {10, 350} and 500
        // wanted, the passes end at {150, 350}.
        for (int pass = 0; pass < kShrinkPasses && sum > wanted; ++pass) {
            int64_t freeShares = 0;
            for (size_t i = 0; i < count; ++i)
                if (f.Percent[i] > 0 && !held[i]) freeShares += f.Percent[i];
            if (freeShares == 0) break;
            const int64_t excess = sum - wanted;
            for (size_t i = 0; i < count; ++i) {
                if (f.Percent[i] == 0 || held[i]) continue;
                const int64_t cut = MulDivRound(excess, f.Percent[i], freeShares);
                if (w[i] - cut <= f.Min[i]) {
                    w[i] = f.Min[i];
                    held[i] = true;
                } else {
                    w[i] = Clamp32(w[i] - cut);
                }
            }
            sum = Sum(w);
        }
    }
    // Settle makes the sum exact: it passes rounding and what the passes left to the first columns
    // with room, or gives a shortfall to the first column.
    Settle(w, f.Min, wanted);
    return w;
}

}  // namespace html
