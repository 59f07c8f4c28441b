/*
 * Lays out wide text the way the system's formatted-text drawing does and writes the result into a
 * TTextLayout for the caller to draw. LayoutTextWide makes one Layouter per call, and Run reads
 * the format, metrics and margins. Run then takes the source one logical line at a time:
 * BuildLogicalLine strips prefixes, expands tabs and measures every prefix width in one
 * MeasureRun. Run breaks each line at words when asked, and EmitLine applies the ellipsis and
 * alignment and places each piece. All widths come from the cumulative ends in out_.Ends, so a
 * logical line must be measured before it is split or emitted.
 */
#include "controls/common/textlayout.h"

#include <algorithm>

namespace controls::common {

namespace {

constexpr std::u16string_view kEllipsis = u"...";
// With DT_CALCRECT an open right or bottom edge (0) stands for this.
constexpr int kOpenEdge = 32767;

class Layouter {
  public:
    Layouter(std::u16string_view text, unsigned format, gui::TRect& rect, TDrawTextParams* params,
             TTextMeasurer& measurer, TTextLayout& out)
        : text_(text), format_(format), rect_(rect), params_(params), m_(measurer), out_(out) {}

    int Run();

  private:
    bool Has(unsigned flag) const { return (format_ & flag) != 0; }
    // The width of a run measured on its own (into the prefix widths'
    // storage), and of a run of at most four units (elsewhere).
    int RunWidth(std::u16string_view s);
    // Measures up to four units into a local array, so it leaves intact the current line's widths
    // in out_.Ends.
    int ShortWidth(std::u16string_view s);
    // Width of line_[0..k) from the measured prefix widths.
    int Prefix(size_t k) const { return k == 0 ? 0 : out_.Ends[k - 1] - metrics_.Overhang; }
    int Width(size_t a, size_t b) const { return Prefix(b) - Prefix(a); }
    void BuildLogicalLine();
    int TabSpaces(int widthSinceTab);
    // Emits line_[s..e); false when no further line fits below it.
    void EmitLine(size_t s, size_t e, bool last);
    // Evaluated with y_ at the top of the line about to be emitted. With top 0, line height 13 and
    // bottom 30, the first line passes (26 <= 30) and the second fails (39 > 30).
    bool NextLineFits() const { return noClip_ || y_ + 2 * lineHeight_ <= rect_.Bottom; }

    std::u16string_view text_;
    unsigned format_;
    gui::TRect& rect_;
    TDrawTextParams* params_;
    TTextMeasurer& m_;
    TTextLayout& out_;

    TTextMetrics metrics_;
    bool single_ = false;
    bool calc_ = false;
    bool noClip_ = false;
    int lineHeight_ = 0;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int avail_ = 0;
    int tabLength_ = 8;
    int tabWidth_ = -1;
    int spaceWidth_ = -1;
    int ellipsisWidth_ = -1;
    int y_ = 0;
    int widest_ = 0;
    size_t pos_ = 0;
    // The logical line being laid out (line_ aliases out_.Line).
    std::u16string& line_ = out_.Line;
    // Index in line_ of the character to underline. npos means none, and if a line has several
    // prefixes the last one wins.
    size_t prefix_ = std::u16string::npos;
};

int Layouter::RunWidth(std::u16string_view s) {
    if (s.empty()) return 0;
    // Out_.Ends only grows, so it always holds at least the widths of the longest run measured so
    // far.
    if (out_.Ends.size() < s.size()) out_.Ends.resize(s.size());
    m_.MeasureRun(s, out_.Ends.data());
    return out_.Ends[s.size() - 1] - metrics_.Overhang;
}

int Layouter::ShortWidth(std::u16string_view s) {
    int ends[4];
    m_.MeasureRun(s, ends);
    return ends[s.size() - 1] - metrics_.Overhang;
}

int Layouter::TabSpaces(int widthSinceTab) {
    if (tabWidth_ < 0) {
        // Measured lazily, on the first tab only. The tab stop is tabLength_ widths of "o".
        tabWidth_ = ShortWidth(u"o") * tabLength_;
        spaceWidth_ = ShortWidth(u" ");
    }
    if (tabWidth_ <= 0 || spaceWidth_ <= 0) return 0;
    // Up to the next tab stop after the text since the previous one.
    const int room = tabWidth_ - widthSinceTab % tabWidth_;
    // Rounds down to whole spaces. Worked: with a stop of 48, a space width of 3 and 20 pixels
    // since the last tab, room is 28, giving 9 spaces. A zero width drops the tab.
    return room / spaceWidth_;
}

void Layouter::BuildLogicalLine() {
    line_.clear();
    prefix_ = std::u16string::npos;
    const bool prefixes = !Has(kDtNoPrefix);
    const bool tabs = Has(kDtExpandTabs);
    size_t lastTab = 0;
    size_t i = pos_;
    const size_t n = text_.size();
    while (i < n) {
        const char16_t c = text_[i];
        // Single-line text keeps CR and LF as ordinary characters. A CR followed by LF counts as
        // one break.
        if (!single_ && (c == u'\r' || c == u'\n')) {
            ++i;
            if (c == u'\r' && i < n && text_[i] == u'\n') ++i;
            break;
        }
        if (c == u'&' && prefixes) {
            if (i + 1 < n && text_[i + 1] == u'&') {
                line_ += u'&';
                i += 2;
            } else {
                // A lone '&' is dropped and marks the next character kept. A trailing '&' marks
                // the position just past the line, which EmitLine never underlines.
                prefix_ = line_.size();
                ++i;
            }
            continue;
        }
        if (c == u'\t' && tabs) {
            const int spaces = TabSpaces(RunWidth(std::u16string_view(line_).substr(lastTab)));
            line_.append(static_cast<size_t>(spaces), u' ');
            lastTab = line_.size();
            ++i;
            continue;
        }
        line_ += c;
        ++i;
    }
    // Counts source units consumed, including line breaks and prefix characters.
    if (params_ != nullptr) params_->LengthDrawn += static_cast<int>(i - pos_);
    pos_ = i;
    // Every prefix width of the line, in one measurement.
    RunWidth(line_);
}

void Layouter::EmitLine(size_t s, size_t e, bool last) {
    TTextLine line;
    line.Start = out_.Text.size();
    int width = Width(s, e);
    size_t shown = e;  // line_[s..shown) is shown before "..."
    size_t tail = e;   // line_[tail..e) is shown after "..."
    bool ellipsis = false;
    // No ellipsis while measuring (DT_CALCRECT) or on an empty piece.
    if (!calc_ && width > avail_ && e > s) {
        const bool path = single_ && Has(kDtPathEllipsis);
        // In multi-line text the word ellipsis applies to every piece that overflows, but the end
        // ellipsis only to the last line shown.
        const bool end = single_ ? Has(kDtEndEllipsis) || Has(kDtWordEllipsis)
                                 : Has(kDtWordEllipsis) || (last && Has(kDtEndEllipsis));
        if (path || end) {
            ellipsis = true;
            if (ellipsisWidth_ < 0) ellipsisWidth_ = ShortWidth(kEllipsis);
            if (path) {
                const size_t sep = line_.find_last_of(u"\\/", e - 1);
                // The tail starts at the separator itself, so it stays after the ellipsis. A
                // separator at s leaves no tail.
                if (sep != std::u16string::npos && sep > s) tail = sep;
            }
            const int tailWidth = Width(tail, e);
            // The longest head that fits with "..." and the tail; at least
            // one character stays.
            shown = s + 1;
            // Searches from the tail downward. Worked: with avail_ 40, an ellipsis of 9, no tail
            // and a five-character head of 30, the head gives 39 <= 40, so shown is s + 5.
            for (size_t k = tail; k > s + 1; --k) {
                if (Width(s, k) + ellipsisWidth_ + tailWidth <= avail_) {
                    shown = k;
                    break;
                }
            }
            width = Width(s, shown) + ellipsisWidth_ + tailWidth;
        }
    }
    out_.Text.append(line_, s, shown - s);
    if (ellipsis) {
        out_.Text.append(kEllipsis);
        out_.Text.append(line_, tail, e - tail);
        if (Has(kDtModifyString) && !out_.Modified) {
            out_.Modified = true;
            // Only the first shortened line is kept, from its start to the end of Text, which is
            // that line.
            out_.ModifiedText.assign(out_.Text, line.Start, std::u16string::npos);
        }
    }
    line.Length = out_.Text.size() - line.Start;
    // A prefixed character hidden under the ellipsis gets no underline. One in the tail is shifted
    // past the ellipsis.
    if (prefix_ != std::u16string::npos && prefix_ >= s && prefix_ < e) {
        if (prefix_ < shown) {
            line.PrefixX = Width(s, prefix_);
            line.PrefixWidth = Width(prefix_, prefix_ + 1);
        } else if (ellipsis && prefix_ >= tail) {
            line.PrefixX = Width(s, shown) + ellipsisWidth_ + Width(tail, prefix_);
            line.PrefixWidth = Width(prefix_, prefix_ + 1);
        }
    }

    // Worked: centring a width of 50 in 0..200 gives X = 75, never left of rect_.Left. The margins
    // move only left-aligned text.
    if (Has(kDtCenter))
        line.X = std::max(rect_.Left, (rect_.Left + rect_.Right - width) / 2);
    else if (Has(kDtRight))
        line.X = std::max(rect_.Left, rect_.Right - width);
    else
        line.X = rect_.Left + leftMargin_;
    line.Y = y_;
    if (single_ && Has(kDtVCenter))
        line.Y = (rect_.Bottom - rect_.Top) / 2 + rect_.Top - lineHeight_ / 2;
    else if (single_ && Has(kDtBottom))
        line.Y = rect_.Bottom - lineHeight_;
    out_.Lines.push_back(line);
    widest_ = std::max(widest_, width);
    // Taken from line.Y, so a vertically placed single line sets the returned height too.
    y_ = line.Y + lineHeight_;
}

int Layouter::Run() {
    out_.Text.clear();
    out_.Lines.clear();
    out_.Modified = false;
    out_.ModifiedText.clear();
    // With parameters, their TabLength is used and the format is left as it is.
    if (Has(kDtTabStop)) {
        // Without extra parameters the high byte of the format is the tab
        // length, not flags.
        if (params_ != nullptr) {
            tabLength_ = params_->TabLength;
        } else {
            tabLength_ = static_cast<int>((format_ >> 8) & 0xFF);
            format_ &= ~0xFF00u;
        }
    }
    calc_ = Has(kDtCalcRect);
    // Empty text collapses a DT_CALCRECT rectangle to its top-left corner and reads no metrics.
    if (text_.empty()) {
        if (calc_) {
            rect_.Right = rect_.Left;
            rect_.Bottom = rect_.Top;
        }
        return 0;
    }
    if (calc_) {
        // An edge of 0 is treated as unbounded for measuring.
        if (rect_.Right == 0) rect_.Right = kOpenEdge;
        if (rect_.Bottom == 0) rect_.Bottom = kOpenEdge;
    }
    single_ = Has(kDtSingleLine);
    // Measuring lays out every line, whatever the rectangle's height.
    noClip_ = calc_ || Has(kDtNoClip);
    metrics_ = m_.Metrics();
    out_.Metrics = metrics_;
    lineHeight_ = metrics_.Height + (Has(kDtExternalLeading) ? metrics_.ExternalLeading : 0);
    if (params_ != nullptr) {
        // Margins are given in average character widths.
        leftMargin_ = params_->LeftMargin * metrics_.AveCharWidth;
        rightMargin_ = params_->RightMargin * metrics_.AveCharWidth;
    }
    avail_ = rect_.Right - rect_.Left - leftMargin_ - rightMargin_;
    y_ = rect_.Top;
    const bool wordBreak = Has(kDtWordBreak) && !single_;

    bool first = true;
    while (pos_ < text_.size()) {
        // The first line is always emitted, even when it overflows the bottom.
        if (!first && !noClip_ && y_ + lineHeight_ > rect_.Bottom) break;
        BuildLogicalLine();
        size_t s = 0;
        const size_t n = line_.size();
        do {
            if (!first && !noClip_ && y_ + lineHeight_ > rect_.Bottom) break;
            first = false;
            size_t e = n, next = n;
            if (wordBreak) {
                // The first character that takes the line past the width.
                size_t k = s;
                while (k < n && Width(s, k + 1) <= avail_) ++k;
                if (k < n) {
                    size_t space = k;
                    while (space > s && line_[space] != u' ') --space;
                    if (space > s) {
                        e = space;
                        next = space + 1;
                    } else {
                        e = next = k + 1;
                    }
                }
            }
            // More remains when this logical line has pieces left or the source has more text.
            const bool more = next < n || pos_ < text_.size();
            EmitLine(s, e, !more || !NextLineFits());
            s = next;
        } while (s < n);
    }
    if (calc_) {
        // The measured width is the widest piece plus both margins, and the bottom is the end of
        // the last line.
        rect_.Right = rect_.Left + widest_ + leftMargin_ + rightMargin_;
        rect_.Bottom = y_;
    }
    return y_ - rect_.Top;
}

}  // namespace

int LayoutTextWide(std::u16string_view text, unsigned format, gui::TRect& rect,
                   TDrawTextParams* params, TTextMeasurer& measurer, TTextLayout& layout) {
    Layouter layouter(text, format, rect, params, measurer, layout);
    return layouter.Run();
}

}  // namespace controls::common
