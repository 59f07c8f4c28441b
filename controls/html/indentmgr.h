#pragma once

// Where a line of text may start and end at each Y of the area being laid
// out: floating images and tables push the margins in for their height, and
// each open list level pushes the left margin right until it is closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace html {

// The indent of one list level in pixels; the builder narrows it while it
// reads an LI found outside any list.
extern int ListIndent;
inline constexpr int kDefaultListIndent = 35;

// The bottom of an entry that belongs to an open list level.
inline constexpr int32_t kOpenLevelBottom = 9999999;

struct IndentRec {
    int32_t Offset = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Level = 0;
};

class IndentManagerBasic {
  public:
    void Clear();
    void Reset(int32_t left, int32_t right);

    int32_t LeftLimitAt(int32_t y) const;
    int32_t RightLimitAt(int32_t y) const;
    void AddFloat(int32_t y, int32_t width, int align, int32_t height);
    int32_t FloatsBottom() const;
    void ClearBelowFloats(int32_t& leftY, int32_t& rightY) const;
    int32_t BelowWiderLeft() const;
    void SetLevel(int32_t y, int32_t level);
    void StepLevel(int32_t y, int32_t level);
    // Forgets the float and closed-level entries that end above row y:
    // layout goes down the page, so they answer nothing any more, and a
    // page of many lists keeps its scans short.
    void DropEntriesAbove(int32_t y);

    int32_t LayoutWidth = 0;
    int32_t PaintClip = 0;
    std::vector<IndentRec> LeftFloats;
    std::vector<IndentRec> RightFloats;
    int32_t CurrentLevel = 0;
    int32_t LeftEdge = 0;
    int32_t RightEdge = 0;

  private:
    void CloseLevelsAbove(int32_t y, int32_t level);
};

class IndentManager : public IndentManagerBasic {};

}  // namespace html
