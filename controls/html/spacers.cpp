/*
 * Gives the spacer blocks their sizes, layout and painting. Paragraph, heading and rule heights
 * are recomputed in FontsChanged and scale with the list's FontSize. Copying any of the three
 * writes a single line break. The rule reads its attributes once in the constructor. Its DrawLogic
 * stores the margins for the row, and Draw converts those margins to screen positions.
 * Preformatted text takes tokens unbroken, and lays out through TSection with the layout width
 * widened so that its lines do not wrap.
 */
#include "controls/html/spacers.h"

#include <algorithm>

#include "controls/html/drawroutines.h"
#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "runtime/strings.h"

namespace html {

namespace {

constexpr TColor clBtnShadow = 0x80000010;
// AddTokenObj stops taking tokens once Len passes this. Each token is added whole, so a block can
// end up one token longer than the limit.
constexpr int32_t kMaxPreformattedLength = 20000;
// A size attribute outside 1..20 is ignored, and VSize keeps its default.
constexpr int32_t kMaxRuleSize = 20;

// Spacers carry no text, so each one copies as a bare line break.
void WriteEmptyLine(TSectionList& list) {
    list.ClipStream += "\r\n";
}

}  // namespace

void TParagraphSpace::FontsChanged() {
    // Scales 14 pixels at a 12-pixel font. For example, FontSize 24 gives 28.
    SectionHeight = 14 * ParentSectionList->FontSize / 12;
}

void TParagraphSpace::CopyToClipboard() {
    WriteEmptyLine(*ParentSectionList);
}

void THeadingSpace::FontsChanged() {
    // Heading levels are clamped to 0..6. Level 1 gives 16, level 0 gives 8 and level 6 gives 4,
    // each scaled by FontSize / 12.
    static constexpr int kSpace[] = {8, 16, 12, 10, 8, 6, 4};
    SectionHeight = kSpace[std::clamp(HeadingLevel, 0, 6)] * ParentSectionList->FontSize / 12;
}

void THeadingSpace::CopyToClipboard() {
    WriteEmptyLine(*ParentSectionList);
}

THorzLine::THorzLine(TSectionList* list, const TAttributeList& attributes) : TSectionBase(list) {
    // Attributes are read in order, so a repeated attribute overwrites an earlier one. A value out
    // of range leaves the field unchanged.
    for (int i = 0; i < attributes.Count(); ++i) {
        const TAttribute& a = attributes[i];
        switch (a.Symbol) {
            case SizeSy:
                if (a.IntValue >= 1 && a.IntValue <= kMaxRuleSize) VSize = a.IntValue;
                break;
            case WidthSy:
                // A width ending in '%' is a percentage from 0 to 100. Any other positive width is
                // pixels, capped at kMaxPageLength. Zero or a negative value leaves HWidth at -1.
                if (!a.Text.empty() && a.Text.back() == '%') {
                    if (a.IntValue >= 0 && a.IntValue <= 100) {
                        HWidth = a.IntValue;
                        PercentWidth = true;
                    }
                } else if (a.IntValue > 0) {
                    HWidth = std::min(a.IntValue, kMaxPageLength);
                }
                break;
            case AlignSy: {
                const std::string v = runtime::LowerCase(a.Text);
                // Any value other than "left" or "right" centres the rule.
                HAlign = v == "left" ? 1 : v == "right" ? 3 : 2;
                break;
            }
            case ColorSy:
                // HasColor records whether the text parsed. If it did not, the rule paints as a
                // frame.
                HasColor = ColorFromString(a.Text, Color);
                break;
            case NoShadeSy:
                NoShade = true;
                break;
            default:
                break;
        }
    }
}

void THorzLine::FontsChanged() {
    // For example, FontSize 12 with VSize 2 gives 20, and FontSize 24 gives 40.
    SectionHeight = 20 * ParentSectionList->FontSize / 12 + VSize - 2;
}

void THorzLine::CopyToClipboard() {
    WriteEmptyLine(*ParentSectionList);
}

int32_t THorzLine::DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                             int32_t& maxWidth, int32_t& curs) {
    // Stored relative to LeftEdge because Draw adds the cell's x, not the layout origin.
    LeftLimit = imgr.LeftLimitAt(y) - imgr.LeftEdge;
    RightLimit = imgr.RightLimitAt(y) - imgr.LeftEdge;
    return TSectionBase::DrawLogic(measure, y, imgr, maxWidth, curs);
}

int32_t THorzLine::Draw(THtmlCanvas& canvas, const gui::TRect& clip, IndentManager& imgr, int32_t x,
                        int32_t y) {
    (void)imgr;
    const TSectionList& list = *ParentSectionList;
    const int32_t result = y + SectionHeight;
    // Centres the rule's VSize vertically within SectionHeight and shifts it by the scroll offset.
    const int32_t top = y - list.YOff + (SectionHeight - VSize) / 2;
    if (top + VSize < clip.Top || top >= clip.Bottom) return result;
    const int32_t l = LeftLimit + x, r = RightLimit + x;
    int32_t x1, x2;
    // With no width given, the rule spans the margins less 10 pixels at each end.
    if (HWidth < 0) {
        x1 = l + 10;
        x2 = r - 10;
    } else {
        // For example, margins 0..600 at 50% give w = 300. Centred, x1 = 0 + (600 - 300) / 2 = 150
        // and x2 = 450.
        const int32_t w = PercentWidth ? MulDiv(r - l, HWidth, 100) : HWidth;
        x1 = HAlign == 1 ? l : HAlign == 3 ? r - w : l + (r - l - w) / 2;
        x2 = x1 + w;
    }
    TDisplayItem item;
    // A coloured rule is a solid fill. Otherwise the rule is a frame, drawn black when noshade is
    // set and with LightEdgeColor as its second colour.
    if (HasColor) {
        item.What = TDisplayItem::Kind::FillRect;
        item.X = x1;
        item.Y = top;
        item.X2 = x2;
        item.Y2 = top + VSize;
        item.Color = Color;
        canvas.Emit(item);
        return result;
    }
    DrawFrame(canvas, x1, top, x2, top + VSize - 1, NoShade ? RGB(0, 0, 0) : clBtnShadow,
              LightEdgeColor(list));
    return result;
}

std::string THorzLine::DumpTree() const {
    return "HorzLine size=" + std::to_string(VSize) + " width=" + std::to_string(HWidth) +
           (PercentWidth ? "%" : "") + " align=" + std::to_string(HAlign) +
           (HasColor ? " colored" : "") + (NoShade ? " noshade" : "") + "\n";
}

void TPreFormated::AddTokenObj(const TokenObj& token, bool noBreak) {
    (void)noBreak;
    // Positions grows in step with Buff, one entry per character.
    if (Len > kMaxPreformattedLength) return;
    for (int i = 0; i < token.Length(); ++i) {
        Buff.push_back(token.Text[static_cast<size_t>(i)]);
        Positions.push_back(token.Position(i));
    }
    Len = static_cast<int32_t>(Buff.size());
}

// Preformatted text cannot wrap, so max is the whole text plus the indent. Min is the same value
// capped at 2000.
void TPreFormated::MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) {
    if (Len == 0) {
        min = max = Indent;
        return;
    }
    for (auto& f : Fonts) f->UpdateMetrics(measure);
    max = FindTextWidth(measure, 0, Len, false) + Indent;
    min = std::min(2000, max);
}

int32_t TPreFormated::DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                                int32_t& maxWidth, int32_t& curs) {
    // An empty block still takes one line, SectionHeight = FirstFont.Size, with no LineRecs and a
    // reported width of 0.
    if (Len == 0) {
        YValue = y;
        StartCurs = curs;
        Lines.clear();
        SectionHeight = FirstFont.Size;
        DrawHeight = SectionHeight;
        maxWidth = 0;
        return SectionHeight;
    }
    const int32_t saved = imgr.LayoutWidth;
    // Widens the layout width to 32000 so TSection::DrawLogic keeps the text on one line, then
    // restores the saved value.
    imgr.LayoutWidth = 32000;
    const int32_t h = TSection::DrawLogic(measure, y, imgr, maxWidth, curs);
    imgr.LayoutWidth = saved;
    // Reports the true text width instead of whatever the widened layout produced.
    maxWidth = FindTextWidth(measure, 0, Len, false) + Indent;
    return h;
}

}  // namespace html
