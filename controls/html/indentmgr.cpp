/*
 * Tracks, for each row, how far floats and open list levels push the left and right margins of the
 * area being laid out. Each IndentRec holds an offset from LeftEdge or RightEdge and a row span
 * [Top, Bottom). Level 0 marks a float or a closed list level; an open level carries its number
 * and kOpenLevelBottom. New entries take their offset from the limit at their row, so floats and
 * levels stack. Reset sets the edges and level and Clear drops every entry.
 */
#include "controls/html/indentmgr.h"

#include <algorithm>

namespace html {

int ListIndent = kDefaultListIndent;

namespace {

// The span is half-open: Top is covered and Bottom is not.
bool Covers(const IndentRec& r, int32_t y) {
    return r.Top <= y && y < r.Bottom;
}

// 1 + the largest Bottom of the list's float entries, 0 when none.
int32_t BelowFloats(const std::vector<IndentRec>& list) {
    int32_t y = 0;
    for (const auto& r : list)
        if (r.Level == 0) y = std::max(y, r.Bottom + 1);
    return y;
}

}  // namespace

void IndentManagerBasic::Clear() {
    LeftFloats.clear();
    RightFloats.clear();
}

void IndentManagerBasic::Reset(int32_t left, int32_t right) {
    LeftEdge = left;
    RightEdge = right;
    CurrentLevel = 0;
}

// The deepest covering offset wins, because each stacked entry already includes the ones before
// it. For example, with LeftEdge 10 and covering offsets 40 and 75, the limit is 85.
int32_t IndentManagerBasic::LeftLimitAt(int32_t y) const {
    int32_t offset = 0;
    for (const auto& r : LeftFloats)
        if (Covers(r, y)) offset = std::max(offset, r.Offset);
    return offset + LeftEdge;
}

// Right offsets are zero or negative, so the smallest value is the deepest intrusion; when nothing
// covers y the limit is RightEdge.
int32_t IndentManagerBasic::RightLimitAt(int32_t y) const {
    int32_t offset = 0;
    for (const auto& r : RightFloats)
        if (Covers(r, y)) offset = std::min(offset, r.Offset);
    return offset + RightEdge;
}

// Only align 1 (left) and 3 (right) add an entry; any other value adds nothing. With a left float
// of offset 40 at y, a new 20-wide float gets offset 60 and sits beside it.
void IndentManagerBasic::AddFloat(int32_t y, int32_t width, int align, int32_t height) {
    if (align == 1)
        LeftFloats.push_back({LeftLimitAt(y) + width - LeftEdge, y, y + height, 0});
    else if (align == 3)
        RightFloats.push_back({RightLimitAt(y) - RightEdge - width, y, y + height, 0});
}

// Unlike BelowFloats this gives Bottom itself, without the +1. Closed list levels count as well,
// since they are level 0.
int32_t IndentManagerBasic::FloatsBottom() const {
    int32_t bottom = 0;
    for (const auto* list : {&LeftFloats, &RightFloats})
        for (const auto& r : *list)
            if (r.Level == 0) bottom = std::max(bottom, r.Bottom);
    return bottom;
}

void IndentManagerBasic::ClearBelowFloats(int32_t& leftY, int32_t& rightY) const {
    leftY = BelowFloats(LeftFloats);
    rightY = BelowFloats(RightFloats);
}

// Returns the first row below every left entry that reaches further right than the last entry of
// the current level, or 1 when there is none.
int32_t IndentManagerBasic::BelowWiderLeft() const {
    int32_t own = 0;
    for (const auto& r : LeftFloats)
        if (r.Level == CurrentLevel) own = r.Offset;
    int32_t y = 1;
    for (const auto& r : LeftFloats)
        if (r.Offset > own) y = std::max(y, r.Bottom + 1);
    return y;
}

// The deeper open levels become level-0 entries ending at y - 1, so from then on they are handled
// like floats, including being dropped by DropEntriesAbove.
void IndentManagerBasic::CloseLevelsAbove(int32_t y, int32_t level) {
    for (auto& r : LeftFloats)
        if (r.Level > level) {
            r.Level = 0;
            r.Bottom = y - 1;
        }
}

void IndentManagerBasic::DropEntriesAbove(int32_t y) {
    // Bottom + 1 < y: not even ClearBelowFloats (1 + Bottom) reaches y.
    const auto dead = [y](const IndentRec& r) { return r.Level == 0 && r.Bottom + 1 < y; };
    LeftFloats.erase(std::remove_if(LeftFloats.begin(), LeftFloats.end(), dead), LeftFloats.end());
    RightFloats.erase(std::remove_if(RightFloats.begin(), RightFloats.end(), dead),
                      RightFloats.end());
}

// A jump of several levels adds one entry per level, each ListIndent further right. From level 0
// to level 2 with no floats, the offsets are 35 and 70. Going back closes every deeper level at
// once.
void IndentManagerBasic::SetLevel(int32_t y, int32_t level) {
    if (level > CurrentLevel) {
        for (int32_t l = CurrentLevel + 1; l <= level; ++l)
            LeftFloats.push_back({LeftLimitAt(y) + ListIndent - LeftEdge, y, kOpenLevelBottom, l});
    } else if (level < CurrentLevel && CurrentLevel > 0) {
        CloseLevelsAbove(y, level);
    }
    CurrentLevel = level;
}

// Moves only one level at a time, with a fixed 15-pixel step instead of ListIndent. Any other
// change returns early and leaves CurrentLevel as it was.
void IndentManagerBasic::StepLevel(int32_t y, int32_t level) {
    if (level == CurrentLevel + 1) {
        LeftFloats.push_back({LeftLimitAt(y) - LeftEdge + 15, y, kOpenLevelBottom, level});
    } else if (CurrentLevel == level + 1 && CurrentLevel > 0) {
        CloseLevelsAbove(y, level);
    } else {
        return;
    }
    CurrentLevel = level;
}

}  // namespace html
