/*
 * Declares the spacer blocks. The gaps and the rule derive from TSectionBase and override only
 * height, clipboard, layout and dump behaviour. THorzLine keeps the margins that DrawLogic finds
 * so that Draw can use them. The remaining types derive from TSection and differ only in flags
 * their constructors set. Preformatted makes painting clip each line. ListType picks the marker
 * that DrawListMark paints for the first line, and ordered items also store the list style and
 * number for that marker.
 */
#pragma once

// The small blocks the parser puts between and instead of ordinary text:
// paragraph and heading space, the horizontal rule, a line of preformatted
// text and the three kinds of list item.

#include "controls/html/section.h"

namespace html {

class TParagraphSpace : public TSectionBase {
  public:
    using TSectionBase::TSectionBase;
    void FontsChanged() override;
    void CopyToClipboard() override;
    std::string DumpTree() const override { return "ParagraphSpace\n"; }
};

class THeadingSpace : public TSectionBase {
  public:
    // FontsChanged clamps the level into 0..6 before it indexes the spacing table.
    THeadingSpace(TSectionList* list, int level) : TSectionBase(list), HeadingLevel(level) {}
    void FontsChanged() override;
    void CopyToClipboard() override;
    std::string DumpTree() const override {
        return "HeadingSpace " + std::to_string(HeadingLevel) + "\n";
    }
    int HeadingLevel;
};

class THorzLine : public TSectionBase {
  public:
    THorzLine(TSectionList* list, const TAttributeList& attributes);
    void FontsChanged() override;
    void CopyToClipboard() override;
    int32_t DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr, int32_t& maxWidth,
                      int32_t& curs) override;
    int32_t Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr, int32_t x,
                 int32_t y) override;
    std::string DumpTree() const override;

    // Rule thickness in pixels, which also counts toward SectionHeight.
    int32_t VSize = 2;
    // The margins at the rule's row from the cell's left edge: layout finds
    // them, painting adds the cell's position.
    int32_t LeftLimit = 0;
    int32_t RightLimit = 0;
    // A value of -1 means no width attribute was given. Otherwise the value is pixels or, when
    // PercentWidth is set, a percentage of the margin width.
    int32_t HWidth = -1;
    bool PercentWidth = false;
    // 1 aligns left, 3 aligns right and 2 centres.
    int HAlign = 2;
    TColor Color = 0;
    bool HasColor = false;
    bool NoShade = false;
};

class TPreFormated : public TSection {
  public:
    TPreFormated(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link,
                 int justify)
        : TSection(list, level, font, link, justify) {
        // Makes TSection::Draw clip each line to the indent manager's PaintClip width.
        Preformatted = true;
    }
    void AddTokenObj(const TokenObj& token, bool noBreak) override;
    void MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) override;
    int32_t DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr, int32_t& maxWidth,
                      int32_t& curs) override;

  protected:
    std::string KindName() const override { return "Pre"; }
};

class TUListItem : public TSection {
  public:
    TUListItem(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link)
        : TSection(list, level, font, link, 1) {
        // ListType 2 makes DrawListMark paint a bullet unless the block is Plain.
        ListType = 2;
    }

  protected:
    std::string KindName() const override { return "UListItem"; }
};

class TDListItem : public TUListItem {
  public:
    TDListItem(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link)
        : TUListItem(list, level, font, link) {
        // DrawListMark has no branch for ListType 3, so these items paint no marker.
        ListType = 3;
    }

  protected:
    std::string KindName() const override { return "DListItem"; }
};

class TOListItem : public TUListItem {
  public:
    TOListItem(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link,
               char style, int32_t number)
        : TUListItem(list, level, font, link) {
        // ListType 1 paints ListNumberText(ListStyle, ListNumb) followed by a period,
        // right-aligned before the indent.
        ListType = 1;
        ListStyle = style;
        ListNumb = number;
    }

  protected:
    std::string KindName() const override { return "OListItem"; }
};

}  // namespace html
