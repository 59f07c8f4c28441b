/*
 * Collects a block of text with the source position of each character, the font runs that style it
 * and the objects (images, form controls) that sit in it, each object marked by one control
 * character in Buff. AddTokenObj, AddChar, AddImage, AddFormControl and ChangeFont/SetLink append
 * in text order, so Fonts and Images stay sorted by Pos and each object's Pos is the index of its
 * character. Finish then compresses the positions into SIndexList. DrawLogic breaks Buff into
 * LineRecs with FindCountThatFits against the IndentManager's margins, placing floats as it goes,
 * and FinishLineRec sets each line's heights and x positions; MinMaxWidth gives the narrowest and
 * widest widths the text can take.
 */
#include "controls/html/section.h"

#include <algorithm>
#include <iterator>

#include "controls/html/forms.h"
#include "controls/html/imageobj.h"
#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "runtime/strings.h"

namespace html {

namespace {

// Widths beyond any screen: preformatted text never wraps.
constexpr int32_t kNoWrapWidth = 32000;

// Only the plain control and image characters, not their no-break forms, are places a line may
// break after when no blank is found.
bool IsBreakObject(char c) {
    return c == kControlChar || c == kImageChar;
}

// The room a float takes from the line: the object at the margin, its
// horizontal space on the text's side only.
int32_t FloatWidth(const TFloatingObj& o) {
    return o.ObjWidth + o.HSpace;
}

// Puts a floating object at the margin on its side at row y.
void PlaceFloat(TFloatingObj& o, IndentManager& imgr, int32_t y) {
    // A float is placed at most once per layout; DrawLogic clears Placed on every object before
    // each pass.
    if (o.Placed) return;
    o.Placed = true;
    const int32_t w = FloatWidth(o);
    // The margin record spans the object plus VSpace above and below, e.g. 20 high with VSpace 3
    // takes 26 rows.
    const int32_t h = o.ObjHeight + 2 * o.VSpace;
    if (o.ObjAlign == TFloatingObj::Align::Left) {
        o.DrawX = imgr.LeftLimitAt(y);
        imgr.AddFloat(y, w, 1, h);
    } else {
        // On the right the object's own edge meets the margin, so its HSpace lies on the text side
        // at its left.
        o.DrawX = imgr.RightLimitAt(y) - o.ObjWidth;
        imgr.AddFloat(y, w, 3, h);
    }
    // The object itself starts VSpace below the row it was placed at.
    o.DrawY = y + o.VSpace;
}

// The nearest bottom of a float that covers row y, or -1.
int32_t NextFloatBottom(const IndentManager& imgr, int32_t y) {
    // Only level-0 margin records count; the smallest bottom wins, e.g. a left float over rows
    // 10–50 and a right one over 0–30 give 30 for y=20.
    int32_t below = -1;
    for (const auto* list : {&imgr.LeftFloats, &imgr.RightFloats})
        for (const IndentRec& r : *list)
            if (r.Level == 0 && r.Top <= y && y < r.Bottom && (below < 0 || r.Bottom < below))
                below = r.Bottom;
    return below;
}

// Greedy subtraction of the largest numeral that fits: 1994 gives M (994 left), CM (94), XC (4),
// IV, so "MCMXCIV".
std::string Roman(int32_t n) {
    static constexpr struct {
        int32_t Value;
        const char* Text;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                     {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                     {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string out;
    for (const auto& r : kNumerals)
        for (; n >= r.Value; n -= r.Value) out += r.Text;
    return out;
}

}  // namespace

std::string ListNumberText(char style, int32_t number) {
    // Zero and negative numbers are written in decimal whatever the style.
    if (number < 1) return std::to_string(number);
    switch (style) {
        case 'A':
        case 'a': {
            std::string out;
            // Letters count in bijective base 26 from the style letter: 1 is a, 26 is z, 27 is aa,
            // 28 is ab.
            for (int64_t n = number; n > 0; n = (n - 1) / 26)
                out.insert(out.begin(), static_cast<char>(style + (n - 1) % 26));
            return out;
        }
        case 'I':
        case 'i':
            // Above 3999 roman style falls back to decimal.
            if (number > 3999) return std::to_string(number);
            return style == 'I' ? Roman(number) : runtime::LowerCase(Roman(number));
        default:
            return std::to_string(number);
    }
}

// ---- font runs and objects ------------------------------------------------

void TFontObj::UpdateMetrics(TTextMeasure& measure) {
    // Line height adds the font's external leading to its height; metrics are refreshed at each
    // layout from the measure passed in.
    const TFontMetrics m = measure.Metrics(TheFont);
    tmHeight = m.Height;
    LineHeight = m.Height + m.ExternalLeading;
    Descent = m.Descent;
    Overhang = m.Overhang;
}

TColor TFontObj::LinkColor() const {
    const TSectionList& list = *Section->ParentSectionList;
    // Hover takes precedence over visited, and both colours come from the owning section list.
    return Hover ? list.OverColor : Visited ? list.VisitedColor : list.HotSpotColor;
}

void TFontObj::SetVisited(bool visited) {
    // Setting the same state again does nothing; a change recomputes the colour from both flags,
    // so ending hover restores the visited colour.
    if (visited == Visited) return;
    Visited = visited;
    TheFont.Color = LinkColor();
}

void TFontObj::SetHover(bool hover) {
    if (hover == Hover) return;
    Hover = hover;
    TheFont.Color = LinkColor();
}

// ---- building -------------------------------------------------------------

TSection::TSection(TSectionList* list, int32_t level, const TMyFont& font, const TUrlTarget* link,
                   int justify)
    : TSectionBase(list), Level(level), Justify(justify) {
    TMyFont f = font;
    // A new section resets the parser's sub/superscript state and carries its current style bits
    // into the first run.
    if (list->Parser) {
        list->Parser->SubSup = 0;
        f.Style |= list->Parser->FontStyleBits;
    }
    Fonts.push_back(std::make_unique<TFontObj>(this, 0, f));
    // Only a link with a URL makes run 0 a link and enters it in the list's LinkList.
    if (link && !link->Url.empty()) {
        Fonts[0]->UrlTarget = *link;
        list->LinkList.push_back(Fonts[0].get());
    }
    FirstFont = f;
    Indent = level * ListIndent;
}

void TSection::AppendChar(char ch, int32_t pos) {
    // Keeps Buff, Positions and Len in step: one source position per character until Finish clears
    // Positions.
    Buff.push_back(ch);
    Positions.push_back(pos);
    Len = static_cast<int32_t>(Buff.size());
}

// True only for a non-empty section whose every character is an image whose object floats; used to
// drop a blank that would otherwise start the visible line after floats.
bool TSection::OnlyFloatingImages() const {
    for (int32_t i = 0; i < Len; ++i) {
        const TFloatingObj* o = IsImageChar(Buff[static_cast<size_t>(i)]) ? ObjectAt(i) : nullptr;
        if (!o || !o->Floats()) return false;
    }
    return Len > 0;
}

// Collapses blanks as text arrives. On the no-break path each no-break token becomes kNbsp unless
// a blank precedes it or a token or blank follows, so "a", token, token, "b" keeps only the second
// token and yields "a", nbsp, "b".
void TSection::AddTokenObj(const TokenObj& token, bool noBreak) {
    const std::string_view text = token.Text;
    const char last = Buff.empty() ? '\0' : Buff.back();
    // The kept characters, each with its source position.
    std::string kept;
    std::vector<int32_t> keptPos;
    size_t from = 0;
    if (noBreak) {
        // A leading no-break token is dropped when the buffer is empty or already ends in a blank,
        // token or nbsp.
        if ((Buff.empty() || last == kNoBreakToken || last == ' ' || last == kNbsp) &&
            !text.empty() && text[0] == kNoBreakToken)
            from = 1;
        for (size_t i = from; i < text.size(); ++i) {
            char c = text[i];
            if (c == kNoBreakToken) {
                // The character before is the last one kept, else the token's own previous
                // character, else the buffer's last one.
                const char before = !kept.empty() ? kept.back() : i > 0 ? text[i - 1] : last;
                const char after = i + 1 < text.size() ? text[i + 1] : '\0';
                if (before == ' ' || after == kNoBreakToken || after == ' ') continue;
                c = kNbsp;
            }
            kept.push_back(c);
            keptPos.push_back(token.Position(static_cast<int>(i)));
        }
    } else {
        // The common case appends in place.
        if ((Buff.empty() || last == ' ') && !text.empty() && text[0] == ' ') from = 1;
        // After the leading blank is dropped, one more blank or nbsp goes if the section holds
        // only floats so far.
        if (from < text.size() && (text[from] == ' ' || text[from] == kNbsp) &&
            OnlyFloatingImages())
            ++from;
        if (from < text.size()) {
            Buff.append(text.substr(from));
            // Positions are copied for the same range, so each appended character keeps its own
            // source position.
            Positions.insert(Positions.end(), token.Positions() + from,
                             token.Positions() + text.size());
            Len = static_cast<int32_t>(Buff.size());
        }
        return;
    }
    size_t skip = 0;
    // The same single-blank drop after floats, applied to the no-break result.
    if (!kept.empty() && (kept[0] == ' ' || kept[0] == kNbsp) && OnlyFloatingImages()) skip = 1;
    Buff.append(kept, skip);
    Positions.insert(Positions.end(), keptPos.begin() + static_cast<ptrdiff_t>(skip),
                     keptPos.end());
    Len = static_cast<int32_t>(Buff.size());
}

void TSection::AddChar(char ch, int32_t sourcePos, bool noBreak) {
    // A single character goes through a token so it follows the same blank rules as text.
    TokenObj t;
    t.AddChar(ch, sourcePos);
    AddTokenObj(t, noBreak);
}

void TSection::AddImage(const TAttributeList& attributes, bool noBreak, int32_t sourcePos,
                        TCell* cell) {
    // The object's Pos is Len before its character is appended, so Pos equals the character's
    // index, which ObjectAt depends on.
    auto image = std::make_unique<TImageObj>(ParentSectionList, attributes, Len);
    image->MyCell = cell;
    Images.push_back(std::move(image));
    AppendChar(noBreak ? kImageNoBreakChar : kImageChar, sourcePos);
}

TFormControlObj* TSection::AddFormControl(uint8_t symbol, const TAttributeList& attributes,
                                          bool noBreak, int32_t sourcePos, TCell* cell) {
    TSectionList* list = ParentSectionList;
    const TFormControlKind kind = FormControlKindOf(symbol, attributes);
    // The control limit applies to visible controls only; past it nothing is created or appended
    // and the caller gets null.
    if (kind != TFormControlKind::Hidden && list &&
        list->FormControlList.size() >= kMaxFormControls)
        return nullptr;
    // The list's MakeFormControl hook, when set, builds the control instead of the plain
    // TFormControlObj.
    std::unique_ptr<TFormControlObj> control =
        list && list->MakeFormControl
            ? list->MakeFormControl(kind, attributes, Len)
            : std::make_unique<TFormControlObj>(list, kind, attributes, Len);
    TFormControlObj* result = control.get();
    result->MyCell = cell;
    FormControls.push_back(result);
    // Hidden controls get no character; image controls show through a new image object linked both
    // ways and are owned by UnplacedControls because Images owns the image; the rest are inline
    // objects owned by Images.
    if (kind == TFormControlKind::Hidden) {
        UnplacedControls.push_back(std::move(control));
    } else if (kind == TFormControlKind::Image) {
        AddImage(attributes, noBreak, sourcePos, cell);
        auto& image = dynamic_cast<TImageObj&>(*Images.back());
        image.MyFormControl = result;
        result->Image = &image;
        UnplacedControls.push_back(std::move(control));
    } else {
        // Baseline-aligned controls sit on the text baseline, the others on the bottom of the
        // line.
        result->ObjAlign =
            result->BaselineAligned ? TFloatingObj::Align::Bottom : TFloatingObj::Align::LineBottom;
        Images.push_back(std::move(control));
        AppendChar(noBreak ? kControlNoBreakChar : kControlChar, sourcePos);
    }
    return result;
}

int TSection::FinishLine(int32_t sourcePos, bool noBreak) {
    (void)noBreak;
    // An empty section gets one blank so it still takes a line's height; the justification is
    // returned to the caller.
    if (Len == 0) AppendChar(' ', sourcePos);
    return Justify;
}

// Without a CLEAR attribute ClearAttr is left as it is; "left" gives 1, "right" 2 and any other
// value 3, which ClearanceY reads.
void TSection::SetClear(const TAttributeList& attributes) {
    const TAttribute* a = attributes.Find(ClearSy);
    if (!a) return;
    const std::string v = runtime::LowerCase(a->Text);
    ClearAttr = v == "left" ? 1 : v == "right" ? 2 : 3;
}

void TSection::ChangeFont(const TMyFont& font) {
    TFontObj* run = Fonts.back().get();
    // When nothing was written since the last run began, that run is restyled instead of leaving
    // an empty run behind.
    if (run->Pos == Len) {
        run->TheFont = font;
    } else {
        auto next = std::make_unique<TFontObj>(this, Len, font);
        // A new run inside a link continues the link and is entered in LinkList too.
        if (run->IsLink()) {
            next->UrlTarget = run->UrlTarget;
            ParentSectionList->LinkList.push_back(next.get());
        }
        Fonts.push_back(std::move(next));
        run = Fonts.back().get();
    }
    if (const TBuildState* p = ParentSectionList->Parser) {
        run->TheFont.Style |= p->FontStyleBits;
        run->SScript = p->SubSup;
        // A sub- or superscript run shrinks to three quarters of the normal size, e.g. 12 to 9.
        if (run->SScript != 0)
            run->TheFont.SetNormalSize(*ParentSectionList, font.NormalSize * 3 / 4);
    }
}

// Any link on the current run is ended first by taking it out of LinkList and clearing its target;
// a new one starts only when linkStart is set and the URL is not empty.
void TSection::SetLink(bool linkStart, const TMyFont& font, const TUrlTarget* link) {
    ChangeFont(font);
    TFontObj* run = Fonts.back().get();
    if (run->IsLink()) {
        // The run was entered last, or nearly so: looked for from the end,
        // a page of many links costs no scan of all the links before.
        auto& links = ParentSectionList->LinkList;
        for (auto it = links.rbegin(); it != links.rend(); ++it) {
            ++ParentSectionList->Work;
            if (*it == run) {
                // std::next(it).base() turns the reverse iterator into a forward one at the same
                // element.
                links.erase(std::next(it).base());
                break;
            }
        }
        run->UrlTarget.Clear();
    }
    if (linkStart && link && !link->Url.empty()) {
        run->UrlTarget = *link;
        ParentSectionList->LinkList.push_back(run);
    }
}

void TSection::Finish() {
    // Keeps one entry at index 0 and one wherever source positions stop being consecutive:
    // positions 10,11,12,20,21 give {0,10} and {3,20}; Positions is then freed.
    SIndexList.clear();
    for (size_t i = 0; i < Positions.size(); ++i)
        if (i == 0 || Positions[i] != Positions[i - 1] + 1)
            SIndexList.push_back({static_cast<int32_t>(i), Positions[i]});
    Positions.clear();
    Positions.shrink_to_fit();
}

// ---- lookups ----------------------------------------------------------------

size_t TSection::RunIndexAt(int32_t pos) const {
    // upper_bound finds the first run starting after pos and the run before it covers pos: runs at
    // 0,5,9 and pos 5 give index 1; a pos before every run gives 0.
    auto it =
        std::upper_bound(Fonts.begin(), Fonts.end(), pos,
                         [](int32_t p, const std::unique_ptr<TFontObj>& f) { return p < f->Pos; });
    return it == Fonts.begin() ? 0 : static_cast<size_t>(it - Fonts.begin()) - 1;
}

const TFontObj& TSection::FontAt(int32_t pos) const {
    return *Fonts[RunIndexAt(pos)];
}

namespace {

using TObjectList = std::vector<std::unique_ptr<TFloatingObj>>;

// The first object at or after pos. Objects are appended at the text's end,
// so the list is in position order by construction; partition_point finds
// it without the checked library's test of the whole order at every call
// (that test made each line of a section of many images cost the section).
TObjectList::const_iterator FirstObjectFrom(const TObjectList& objects, int32_t pos) {
    return std::partition_point(
        objects.begin(), objects.end(),
        [pos](const std::unique_ptr<TFloatingObj>& o) { return o->Pos < pos; });
}

}  // namespace

TFloatingObj* TSection::ObjectAt(int32_t pos) const {
    // Null when no object sits exactly at pos, e.g. an image character whose object was never
    // added.
    auto it = FirstObjectFrom(Images, pos);
    return it != Images.end() && (*it)->Pos == pos ? it->get() : nullptr;
}

namespace {

// The end of the text piece that starts at i: the next font run, the next
// object or limit, whichever comes first.
int32_t PieceEnd(const TSection& s, int32_t i, int32_t limit) {
    // A piece ends at the next run start or the next object after i, e.g. runs at 0 and 8, an
    // image at 5, i=2 and limit 20 give 5.
    auto run =
        std::upper_bound(s.Fonts.begin(), s.Fonts.end(), i,
                         [](int32_t p, const std::unique_ptr<TFontObj>& f) { return p < f->Pos; });
    if (run != s.Fonts.end()) limit = std::min(limit, (*run)->Pos);
    auto obj = FirstObjectFrom(s.Images, i + 1);
    if (obj != s.Images.end()) limit = std::min(limit, (*obj)->Pos);
    return limit;
}

}  // namespace

int32_t TSection::FindTextWidth(TTextMeasure& measure, int32_t start, int32_t count,
                                bool dropTrailingBlanks) const {
    // Trailing blanks are dropped when asked but one character always stays; floating objects add
    // no width, inline ones their width plus HSpace on both sides.
    if (count <= 0) return 0;
    if (dropTrailingBlanks)
        while (count > 1 && Buff[static_cast<size_t>(start + count - 1)] == ' ') --count;
    const int32_t end = start + count;
    int64_t width = 0;
    for (int32_t i = start; i < end;) {
        const char c = Buff[static_cast<size_t>(i)];
        if (IsObjectChar(c)) {
            const TFloatingObj* o = ObjectAt(i);
            if (o && !o->Floats()) width += o->ObjWidth + 2 * o->HSpace;
            ++i;
            continue;
        }
        const int32_t pieceEnd = PieceEnd(*this, i, end);
        const TFontObj& f = FontAt(i);
        // Each piece is measured in its run's font less the run's overhang, summed in 64 bits
        // before LayoutAdd.
        width += measure.Extent(f.TheFont,
                                std::string_view(Buff).substr(static_cast<size_t>(i),
                                                              static_cast<size_t>(pieceEnd - i))) -
                 f.Overhang;
        i = pieceEnd;
    }
    return LayoutAdd(width, 0);
}

int32_t TSection::FindCountThatFits(TTextMeasure& measure, int32_t width,
                                    std::vector<TFloatingObj*>* floats, int32_t& imgHt,
                                    IndentManager* imgr, int32_t y, int32_t maxCount,
                                    int32_t start) {
    // Counts characters from start that fit in width. A float met before any content is placed at
    // once at y and narrows width; later unplaced floats go to floats for placement under the
    // line. Floats cost no width and an inline object fits whole or ends the count.
    int32_t used = 0;
    int32_t count = 0;
    bool any = false;
    const int32_t end = std::min(Len, start + maxCount);
    while (start + count < end) {
        const int32_t i = start + count;
        const char c = Buff[static_cast<size_t>(i)];
        if (IsObjectChar(c)) {
            TFloatingObj* o = ObjectAt(i);
            if (o && o->Floats()) {
                if (imgr && !any && !o->Placed) {
                    PlaceFloat(*o, *imgr, y);
                    width -= FloatWidth(*o);
                    imgHt = std::max(imgHt, o->ObjHeight + 2 * o->VSpace);
                } else if (imgr && floats && !o->Placed) {
                    floats->push_back(o);
                }
                ++count;
                continue;
            }
            const int32_t w = o ? o->ObjWidth + 2 * o->HSpace : 0;
            if (used + w > width) break;
            used += w;
            ++count;
            any = true;
            continue;
        }
        const int32_t pieceEnd = PieceEnd(*this, i, end);
        const TFontObj& f = FontAt(i);
        const std::string_view piece = std::string_view(Buff).substr(
            static_cast<size_t>(i), static_cast<size_t>(pieceEnd - i));
        // FitCount gets the remaining width plus the overhang because the width charged is the
        // extent less the overhang.
        const int32_t k = measure.FitCount(f.TheFont, piece, width - used + f.Overhang);
        if (k > 0) {
            used += measure.Extent(f.TheFont, piece.substr(0, static_cast<size_t>(k))) - f.Overhang;
            count += k;
            any = true;
        }
        // A piece that fits only in part ends the count, which may be zero.
        if (k < pieceEnd - i) break;
    }
    return count;
}

// ---- layout -----------------------------------------------------------------

int32_t TSection::ClearanceY(const IndentManager& imgr, int32_t y) const {
    int32_t leftY = 0, rightY = 0;
    imgr.ClearBelowFloats(leftY, rightY);
    // y moves down to the bottom of the floats on the cleared side, or both for 3; ClearAttr 0
    // leaves y as it is.
    const int32_t target = ClearAttr == 1   ? leftY
                           : ClearAttr == 2 ? rightY
                           : ClearAttr == 3 ? std::max(leftY, rightY)
                                            : 0;
    return std::max(target, y);
}

void TSection::FinishLineRec(TTextMeasure& measure, LineRec& line, IndentManager& imgr, int32_t y) {
    const int32_t end = line.Start + line.Ln;
    bool onlyObjects = true;
    for (int32_t i = line.Start; i < end && onlyObjects; ++i)
        onlyObjects = IsObjectChar(Buff[static_cast<size_t>(i)]);
    // A line of objects only takes no text height; otherwise the tallest run touching the line
    // sets LineHt and Descent.
    if (!onlyObjects)
        for (size_t r = RunIndexAt(line.Start); r < Fonts.size() && Fonts[r]->Pos < end; ++r) {
            line.LineHt = std::max(line.LineHt, Fonts[r]->LineHeight);
            line.Descent = std::max(line.Descent, Fonts[r]->Descent);
        }
    // Inline images raise the room above or below the text.
    auto first = FirstObjectFrom(Images, line.Start);
    for (auto it = first; it != Images.end() && (*it)->Pos < end; ++it) {
        const TFloatingObj& o = **it;
        const int32_t h = o.ObjHeight + 2 * o.VSpace;
        switch (o.ObjAlign) {
            case TFloatingObj::Align::Top:
                // Worked example with LineHt 15 and an object 30 high: Top adds 15 after, Middle 7
                // after and 8 before, LineBottom 15 before, Bottom 15 plus the descent before.
                line.SpaceAfter = std::max(line.SpaceAfter, h - line.LineHt);
                break;
            case TFloatingObj::Align::Middle: {
                const int32_t extra = h - line.LineHt;
                line.SpaceAfter = std::max(line.SpaceAfter, extra / 2);
                line.SpaceBefore = std::max(line.SpaceBefore, extra - extra / 2);
                break;
            }
            case TFloatingObj::Align::Bottom:
                line.SpaceBefore = std::max(line.SpaceBefore, h + line.Descent - line.LineHt);
                break;
            case TFloatingObj::Align::LineBottom:
                line.SpaceBefore = std::max(line.SpaceBefore, h - line.LineHt);
                break;
            default:
                break;
        }
    }
    const int32_t left = imgr.LeftLimitAt(y);
    const int32_t right = imgr.RightLimitAt(y);
    const int32_t w = FindTextWidth(measure, line.Start, line.Ln, true);
    // Justify 2 centres (left 0, right 600, width 100 give 250), 3 aligns right one pixel inside,
    // anything else aligns left; neither goes left of the margin.
    if (Justify == 2)
        line.LineIndent = std::max(left, (left + right - w) / 2);
    else if (Justify == 3)
        line.LineIndent = std::max(left, right - w - 1);
    else
        line.LineIndent = left;
    line.DrawX = line.LineIndent;
    line.DrawY = y;
    // Inline images take their place along the line.
    int32_t x = line.DrawX;
    // Baseline-aligned objects end at the text baseline below the space before.
    const int32_t baseline = y + line.SpaceBefore + line.LineHt - line.Descent;
    for (int32_t i = line.Start; i < end;) {
        TFloatingObj* o = IsObjectChar(Buff[static_cast<size_t>(i)]) ? ObjectAt(i) : nullptr;
        if (o) {
            if (!o->Floats()) {
                o->DrawX = x + o->HSpace;
                const int32_t h = o->ObjHeight + 2 * o->VSpace;
                o->DrawY =
                    (o->ObjAlign == TFloatingObj::Align::Top      ? y + line.SpaceBefore
                     : o->ObjAlign == TFloatingObj::Align::Middle ? y + (line.Height() - h) / 2
                     : o->ObjAlign == TFloatingObj::Align::LineBottom
                         ? y + line.SpaceBefore + line.LineHt - h
                         : baseline - h) +
                    o->VSpace;
                x = LayoutAdd(x, o->ObjWidth + 2 * o->HSpace);
            }
            ++i;
            continue;
        }
        // An object character with no object behind it takes no room.
        if (IsObjectChar(Buff[static_cast<size_t>(i)])) {
            ++i;
            continue;
        }
        const int32_t pieceEnd = PieceEnd(*this, i, end);
        x = LayoutAdd(x, FindTextWidth(measure, i, pieceEnd - i, false));
        i = pieceEnd;
    }
}

int32_t TSection::DrawLogic(TTextMeasure& measure, int32_t y, IndentManager& imgr,
                            int32_t& maxWidth, int32_t& curs) {
    YValue = y;
    StartCurs = curs;
    SectionHeight = 0;
    Lines.clear();
    for (auto& f : Fonts) f->UpdateMetrics(measure);
    if (Indent == 15)
        imgr.StepLevel(y, Level);
    else
        imgr.SetLevel(y, Level);
    // An empty section is only as tall as the clearance it asks for.
    if (Len == 0) {
        SectionHeight = ClearanceY(imgr, y) - y;
        DrawHeight = SectionHeight;
        maxWidth = 0;
        return SectionHeight;
    }
    LeftIndent = imgr.LeftLimitAt(y);
    maxWidth = imgr.LayoutWidth;
    // Images are sized against the room at the section's first row.
    const int32_t available = imgr.RightLimitAt(y) - LeftIndent;
    for (const auto& o : Images) {
        // Every layout places the floats anew, at the margins it has.
        o->Placed = false;
        if (auto* image = dynamic_cast<TImageObj*>(o.get()))
            image->DrawLogic(measure, available, FontAt(o->Pos));
        maxWidth = std::max(maxWidth, o->ObjWidth + Indent);
    }
    int32_t lineY = ClearanceY(imgr, y);
    SectionHeight = lineY - y;
    std::vector<TFloatingObj*> floats;
    int32_t pos = 0;
    while (pos < Len) {
        const int32_t width =
            Preformatted ? kNoWrapWidth : imgr.RightLimitAt(lineY) - imgr.LeftLimitAt(lineY);
        floats.clear();
        int32_t imgHt = 0;
        int32_t n = FindCountThatFits(measure, width, &floats, imgHt, &imgr, lineY, Len - pos, pos);
        if (n == 0) {
            // Floats leave no room here: the line moves below the first of
            // them that ends, rather than printing over them.
            if (const int32_t below = NextFloatBottom(imgr, lineY); below > lineY) {
                SectionHeight = below - y;
                lineY = below;
                continue;
            }
            // With no float to move below, one character is forced onto the line so the loop
            // always advances.
            n = 1;
        }
        const auto at = [&](int32_t i) { return Buff[static_cast<size_t>(i)]; };
        // The last piece takes the rest; a break at or next to a blank takes the following blanks
        // along with it.
        if (pos + n >= Len) {
            n = Len - pos;
        } else if (at(pos + n - 1) == ' ' || at(pos + n) == ' ') {
            // A word that ends exactly at the margin stays on the line.
            while (pos + n < Len && at(pos + n) == ' ') ++n;
        } else if (IsObjectChar(at(pos + n))) {
            // the line ends before the object
        } else {
            // Otherwise the line is cut back to just after the last blank or break object inside
            // it.
            int32_t k = pos + n - 1;
            while (k >= pos && at(k) != ' ' && !IsBreakObject(at(k))) --k;
            if (k >= pos) {
                n = k - pos + 1;
            } else if (const int32_t below = NextFloatBottom(imgr, lineY); below > lineY) {
                // A word that does not fit beside floats goes below them.
                SectionHeight = below - y;
                lineY = below;
                continue;
            } else {
                // One word wider than the room: it runs on and overflows.
                int32_t e = pos + n;
                while (e < Len && at(e) != ' ' && !IsBreakObject(at(e))) ++e;
                // The overflowing word also takes one trailing character and the blanks after it,
                // and its width widens maxWidth.
                if (e < Len) ++e;
                while (e < Len && at(e) == ' ') ++e;
                n = e - pos;
                maxWidth = std::max(maxWidth, FindTextWidth(measure, pos, n, true) + Indent);
            }
        }
        LineRec line;
        line.Start = pos;
        line.Ln = n;
        FinishLineRec(measure, line, imgr, lineY);
        lineY = LayoutAdd(lineY, line.Height());
        SectionHeight = lineY - y;
        // LineImgHt also covers floats placed on this line, measured from the line's top.
        line.LineImgHt = std::max(line.Height(), imgHt);
        for (TFloatingObj* o : floats) {
            if (o->Pos >= pos + n) continue;  // its character starts the next line
            PlaceFloat(*o, imgr, lineY);
            line.LineImgHt = std::max(line.LineImgHt, line.LineHt + o->ObjHeight + 2 * o->VSpace);
        }
        Lines.push_back(line);
        pos += n;
    }
    curs += Len;
    // A section in a list level is stretched down to BelowWiderLeft from the indent manager.
    if (Level > 0) SectionHeight = std::max(SectionHeight, imgr.BelowWiderLeft() - y);
    // DrawHeight also covers floats that hang below the text.
    DrawHeight = std::max(SectionHeight, imgr.FloatsBottom() - y);
    return SectionHeight;
}

// The widest width is the whole text on one line, the narrowest the widest word or inline object;
// both add the indent and every float side by side. Images with a percent width count for neither.
void TSection::MinMaxWidth(TTextMeasure& measure, int32_t& min, int32_t& max) {
    for (auto& f : Fonts) f->UpdateMetrics(measure);
    int32_t floats = 0;
    int32_t minImage = 0;
    for (const auto& o : Images) {
        if (auto* image = dynamic_cast<TImageObj*>(o.get())) {
            image->DrawLogic(measure, 0, FontAt(o->Pos));
            if (image->PercentWidth) continue;
        }
        if (o->Floats())
            floats += FloatWidth(*o);
        else
            minImage = std::max(minImage, o->ObjWidth);
    }
    max = FindTextWidth(measure, 0, Len, false) + Indent + floats;
    int32_t widest = 0;
    // Words are split at blanks and image characters; each word is measured alone.
    for (int32_t i = 0; i < Len;) {
        int32_t e = i;
        while (e < Len && Buff[static_cast<size_t>(e)] != ' ' &&
               !IsImageChar(Buff[static_cast<size_t>(e)]))
            ++e;
        if (e > i) widest = std::max(widest, FindTextWidth(measure, i, e - i, false));
        i = e + 1;
    }
    min = std::max(widest, minImage) + Indent + floats;
}

}  // namespace html
