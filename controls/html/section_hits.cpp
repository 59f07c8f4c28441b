// What lies under a point of a text block, where a cursor index is, which
// source position a character came from, searching, copying and dumps.
#include <algorithm>

#include "controls/html/imageobj.h"
#include "controls/html/section.h"
#include "controls/html/urlpath.h"
#include "runtime/strings.h"

namespace html {

int32_t TSection::LineIndexAt(int32_t y) const {
    auto it = std::upper_bound(Lines.begin(), Lines.end(), y,
                               [](int32_t v, const LineRec& l) { return v < l.DrawY; });
    if (it == Lines.begin()) return -1;
    const LineRec& line = *(it - 1);
    return y < line.DrawY + line.Height() ? static_cast<int32_t>(it - Lines.begin()) - 1 : -1;
}

// The same search keyed on Start: the last line starting at or before index. It is -1 when index
// lies past that line's last character.
int32_t TSection::LineOfChar(int32_t index) const {
    auto it = std::upper_bound(Lines.begin(), Lines.end(), index,
                               [](int32_t v, const LineRec& l) { return v < l.Start; });
    if (it == Lines.begin()) return -1;
    const LineRec& line = *(it - 1);
    return index < line.Start + line.Ln ? static_cast<int32_t>(it - Lines.begin()) - 1 : -1;
}

// Only TImageObj entries are tested. The first one whose picture holds the point wins, and
// PtInPicture fills ix and iy.
bool TSection::PtInObject(int32_t x, int32_t y, TFloatingObj*& object, int32_t& ix, int32_t& iy) {
    for (const auto& o : Images) {
        auto* image = dynamic_cast<TImageObj*>(o.get());
        if (image && image->PtInPicture(x, y, ix, iy)) {
            object = image;
            return true;
        }
    }
    return false;
}

// Images are tested first against the rectangle layout placed them in. The first image that covers
// the point ends the search, whatever it answers, so text under an image is never reached.
bool TSection::UrlAt(int32_t x, int32_t y, TUrlTarget& link) {
    TSectionList& list = *ParentSectionList;
    for (const auto& o : Images) {
        auto* image = dynamic_cast<TImageObj*>(o.get());
        if (!image || x < o->DrawX || x >= o->DrawX + o->ObjWidth || y < o->DrawY ||
            y >= o->DrawY + o->ObjHeight)
            continue;
        list.ActiveImage = image;
        int32_t ix = 0, iy = 0;
        image->PtInPicture(x, y, ix, iy);
        // FontAt gives a const run. The cast lets the run be stored in ActiveLink below.
        TFontObj& run = const_cast<TFontObj&>(FontAt(o->Pos));
        if (image->MyFormControl) {
            // An image control answers as the control.
            list.UrlFormControl = image->MyFormControl;
            list.UrlFormX = ix;
            list.UrlFormY = iy;
            return false;
        }
        if (image->UseMap) {
            // A client-side map decides, link run or not.
            const TMapItem* map = list.FindMap(image->MapName);
            return map && map->HitTest(ix, iy, link);
        }
        if (!run.IsLink()) return false;
        link = run.UrlTarget;
        // A server-side map gets the point inside the picture appended, e.g. ix=12, iy=40 gives
        // "?12,40".
        if (image->IsMap) link.Url += "?" + std::to_string(ix) + "," + std::to_string(iy);
        list.ActiveLink = &run;
        return true;
    }
    // Text: the number of characters that fit the distance from the line's text start marks the
    // character under x. Without an indent manager, floats take no room in this count.
    const int32_t li = LineIndexAt(y);
    if (li < 0 || !list.Measure) return false;
    const LineRec& line = Lines[static_cast<size_t>(li)];
    if (x < line.DrawX) return false;
    int32_t imgHt = 0;
    const int32_t count = FindCountThatFits(*list.Measure, x - line.DrawX, nullptr, imgHt, nullptr,
                                            0, line.Ln, line.Start);
    // A count reaching Ln means the point lies past the line's last character.
    if (count >= line.Ln) return false;
    const int32_t i = line.Start + count;
    // Image characters were answered by the loop above, so none of them links from here.
    if (IsImageChar(Buff[static_cast<size_t>(i)])) return false;
    const TFontObj& run = FontAt(i);
    if (!run.IsLink()) return false;
    link = run.UrlTarget;
    list.ActiveLink = const_cast<TFontObj*>(&run);
    return true;
}

// Returns a cursor index, StartCurs plus the block index, or -1 outside every line. A point left
// of the text puts the caret at the line start with inText false.
int32_t TSection::FindCursor(int32_t x, int32_t y, bool& inText, int32_t& caretHt, int32_t& caretX,
                             int32_t& caretY, TCell*& cell) {
    (void)cell;  // text blocks hold no cells
    const int32_t li = LineIndexAt(y);
    TTextMeasure* measure = ParentSectionList->Measure;
    if (li < 0 || !measure) return -1;
    const LineRec& line = Lines[static_cast<size_t>(li)];
    caretHt = line.LineHt;
    caretY = line.DrawY;
    if (x < line.DrawX) {
        inText = false;
        caretX = line.DrawX;
        return StartCurs + line.Start;
    }
    int32_t imgHt = 0;
    const int32_t dx = x - line.DrawX;
    int32_t count =
        FindCountThatFits(*measure, dx, nullptr, imgHt, nullptr, 0, line.Ln, line.Start);
    int32_t before = FindTextWidth(*measure, line.Start, count, false);
    // Rounds to the nearer character edge. With before=40, a next character 10 wide and dx=46, 6
    // exceeds 5, so the cursor moves past it and caretX is DrawX+50.
    if (count < line.Ln) {
        const int32_t next = FindTextWidth(*measure, line.Start + count, 1, false);
        if (dx - before > next / 2) {
            ++count;
            before += next;
        }
    }
    // inText is true only while dx is within the width of the whole line.
    inText = dx <= FindTextWidth(*measure, line.Start, line.Ln, false);
    caretX = line.DrawX + before;
    return StartCurs + line.Start + count;
}

// y is the line's top. x adds the width of the characters before i on that line.
bool TSection::CursorToXY(int32_t curs, int32_t& x, int32_t& y) {
    const int32_t i = curs - StartCurs;
    TTextMeasure* measure = ParentSectionList->Measure;
    if (Len == 0 || i < 0 || i >= Len || !measure) return false;
    const int32_t li = LineOfChar(i);
    if (li < 0) return false;
    const LineRec& line = Lines[static_cast<size_t>(li)];
    y = line.DrawY;
    x = line.DrawX + FindTextWidth(*measure, line.Start, i - line.Start, false);
    return true;
}

bool TSection::GetChAtPos(int32_t curs, char& ch) {
    const int32_t i = curs - StartCurs;
    if (i < 0 || i >= Len) return false;
    ch = Buff[static_cast<size_t>(i)];
    return true;
}

// SIndexList holds runs, sorted by Pos, of characters whose source positions rise by one per
// character. With runs {Pos 0, Index 100} and {Pos 5, Index 200}, i=7 falls in the second run and
// gives 202.
int32_t TSection::FindSourcePos(int32_t curs) {
    const int32_t i = curs - StartCurs;
    if (i < 0 || i >= Len || SIndexList.empty()) return -1;
    auto it = std::upper_bound(SIndexList.begin(), SIndexList.end(), i,
                               [](int32_t v, const IndexObj& r) { return v < r.Pos; });
    const IndexObj& run = *(it - 1);
    return run.Index + (i - run.Pos);
}

// Linear scan. Each run's length reaches to the next run's Pos, or to Len for the last run. A
// source position in the gap before a run maps to the previous run's last character when prev is
// set, else to this run's first character. With the runs above and Len 8, source 150 gives
// StartCurs+4 or StartCurs+5. Before the first run the answer is -1. Past all runs it is the last
// character, or -1 without prev.
int32_t TSection::FindDocPos(int32_t sourcePos, bool prev) {
    if (Len == 0 || SIndexList.empty()) return -1;
    for (size_t k = 0; k < SIndexList.size(); ++k) {
        const IndexObj& run = SIndexList[k];
        const int32_t runLen = (k + 1 < SIndexList.size() ? SIndexList[k + 1].Pos : Len) - run.Pos;
        if (sourcePos < run.Index) {
            if (k == 0) return -1;
            return StartCurs + (prev ? run.Pos - 1 : run.Pos);
        }
        if (sourcePos < run.Index + runLen) return StartCurs + run.Pos + (sourcePos - run.Index);
    }
    return prev ? StartCurs + Len - 1 : -1;
}

// from becomes a block index clamped at 0, and a match is returned as a cursor index.
int32_t TSection::FindString(int32_t from, std::string_view text, bool matchCase) {
    if (text.empty() || Len == 0) return -1;
    const size_t start = static_cast<size_t>(std::max(0, from - StartCurs));
    if (start >= Buff.size()) return -1;
    size_t at;
    if (matchCase) {
        at = Buff.find(text, start);
    } else {
        // A case-blind search compares upper-cased copies and uses at most the first 255
        // characters of text.
        constexpr size_t kMaxSearchText = 255;
        const std::string what = runtime::AnsiUpperCase(text.substr(0, kMaxSearchText));
        at = runtime::AnsiUpperCase(Buff).find(what, start);
    }
    return at == std::string::npos ? -1 : StartCurs + static_cast<int32_t>(at);
}

// The selection is turned into block indices, and each line copies only its overlap with [selB,
// selE).
void TSection::CopyToClipboard() {
    TSectionList& list = *ParentSectionList;
    const int32_t selB = list.SelB - StartCurs;
    const int32_t selE = list.SelE - StartCurs;
    for (const LineRec& line : Lines) {
        const int32_t ls = line.Start, le = line.Start + line.Ln;
        const int32_t a = std::max(ls, selB), b = std::min(le, selE);
        if (a >= b) continue;
        std::string text;
        // A copy starting at the line's beginning is indented 3 spaces per ListIndent step. For
        // example, LineIndent 80 with ListIndent 40 gives 6 spaces.
        if (a == ls && ListIndent > 0)
            text.append(static_cast<size_t>(3 * std::max(0, line.LineIndent / ListIndent)), ' ');
        for (int32_t i = a; i < b; ++i) {
            const char c = Buff[static_cast<size_t>(i)];
            if (!IsObjectChar(c)) text.push_back(c == kNbsp ? ' ' : c);
        }
        // A line ending is written only when the copy reaches the line's end. A partial last line
        // is appended without one.
        if (b == le)
            WriteLineToStream(list.ClipStream, text.data(), text.size());
        else
            list.ClipStream += text;
    }
}

// Link runs take HotSpotColor and other runs FontColor; FirstFont is updated too before
// FontsChanged.
void TSection::UpdateFonts() {
    TSectionList& list = *ParentSectionList;
    for (auto& f : Fonts)
        f->TheFont.UpdateFont(list, f->IsLink() ? list.HotSpotColor : list.FontColor);
    FirstFont.UpdateFont(list, list.FontColor);
    FontsChanged();
}

// ---- dumps ------------------------------------------------------------------

namespace {

// Printable ASCII other than quote and backslash stays as it is. Any other byte becomes a
// backslash and its decimal code, e.g. a tab becomes \9.
std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s)
        out += c >= 32 && c < 127 && c != '"' && c != '\\' ? std::string(1, static_cast<char>(c))
                                                           : "\\" + std::to_string(c);
    return out;
}

// The low byte of Color is printed first, so 0x0000FF shows as FF0000.
std::string FontText(const TMyFont& f) {
    char colour[16];
    snprintf(colour, sizeof colour, "%02X%02X%02X", static_cast<unsigned>(f.Color & 0xFF),
             static_cast<unsigned>((f.Color >> 8) & 0xFF),
             static_cast<unsigned>((f.Color >> 16) & 0xFF));
    return f.Name + "/" + std::to_string(f.NormalSize) + "/" + std::to_string(f.Size) + "/" +
           std::to_string(f.Style) + "/" + std::to_string(f.CharSet) + (f.Fixed ? "/fixed" : "") +
           " #" + colour;
}

}  // namespace

// One header line, then one line per font run and one per image. SScript 1 prints sub and any
// other nonzero value prints sup.
std::string TSection::DumpTree() const {
    std::string out =
        KindName() + " level=" + std::to_string(Level) + " justify=" + std::to_string(Justify);
    if (ClearAttr) out += " clear=" + std::to_string(ClearAttr);
    if (ListType == 1) out += " number=" + std::string(1, ListStyle) + std::to_string(ListNumb);
    if (Plain) out += " plain";
    out += " \"" + Printable(Buff) + "\"\n";
    for (const auto& f : Fonts) {
        out += "  run " + std::to_string(f->Pos) + " " + FontText(f->TheFont);
        if (f->SScript) out += f->SScript == 1 ? " sub" : " sup";
        if (f->IsLink())
            out += " link=" + f->UrlTarget.Url +
                   (f->UrlTarget.Target.empty() ? "" : " target=" + f->UrlTarget.Target);
        out += "\n";
    }
    for (const auto& o : Images)
        out += "  image " + std::to_string(o->Pos) + " " + std::to_string(o->ObjWidth) + "x" +
               std::to_string(o->ObjHeight) +
               " align=" + std::to_string(static_cast<int>(o->ObjAlign)) + "\n";
    return out;
}

// One line per LineRec with its position, spacing and text, followed by the placed position and
// size of each floating object.
std::string TSection::DumpLayout() const {
    std::string out;
    for (const LineRec& l : Lines)
        out += "  line x=" + std::to_string(l.DrawX) + " y=" + std::to_string(l.DrawY) +
               " ht=" + std::to_string(l.LineHt) + " before=" + std::to_string(l.SpaceBefore) +
               " after=" + std::to_string(l.SpaceAfter) + " imght=" + std::to_string(l.LineImgHt) +
               " start=" + std::to_string(l.Start) + " len=" + std::to_string(l.Ln) + " \"" +
               Printable(std::string_view(Buff).substr(static_cast<size_t>(l.Start),
                                                       static_cast<size_t>(l.Ln))) +
               "\"\n";
    for (const auto& o : Images)
        if (o->Floats())
            out += "  float " + std::to_string(o->DrawX) + "," + std::to_string(o->DrawY) + " " +
                   std::to_string(o->ObjWidth) + "x" + std::to_string(o->ObjHeight) + "\n";
    return out;
}

}  // namespace html
