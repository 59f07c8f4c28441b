#include "core/tagged_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "runtime/format.h"
#include "runtime/locale.h"
#include "runtime/strings.h"

namespace core::tagged {

static_assert(std::endian::native == std::endian::little,
              "the text is UTF-16 little-endian and copied as it is in memory");

namespace {

// Units the writer buffers and the reader reads at a time.
constexpr size_t ChunkUnits = 32768;

bool IsEscaped(char16_t c) {
    return c == u'&' || c == u'<' || c == u'>' || c == u'/';
}

std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

const runtime::TFormatSettings& DotSettings() {
    static const runtime::TFormatSettings settings = [] {
        runtime::TFormatSettings s = runtime::DefaultFormatSettings();
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        return s;
    }();
    return settings;
}

[[noreturn]] void Fail(std::string message) {
    throw ETaggedTextError(std::move(message));
}

// The text ends inside an element.
[[noreturn]] void Cut(std::string message) {
    throw ETaggedTextTruncated(std::move(message));
}

}  // namespace

std::u16string Escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (IsEscaped(c)) out.push_back(u'&');
        out.push_back(c);
    }
    return out;
}

std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size() && IsEscaped(text[i + 1])) ++i;
        out.push_back(text[i]);
    }
    return out;
}

std::u16string FloatText(double value) {
    // Whole numbers (dates, most costs) take the short road; the rest goes
    // through the general 15-digit form.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, int64_t(value)).ptr;
        return Ascii(std::string_view(digits, size_t(end - digits)));
    }
    return Ascii(runtime::FloatToStr(value, DotSettings()));
}

namespace {

// Plain decimal digits with an optional minus sign, the form the writer
// uses for every integer and most floats: read without a detour through
// 8-bit text.
bool PlainDecimal(std::u16string_view text, size_t maxDigits, int64_t& value) {
    size_t i = !text.empty() && text[0] == u'-' ? 1 : 0;
    if (text.size() == i || text.size() - i > maxDigits) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
    }
    value = text[0] == u'-' ? -v : v;
    return true;
}

}  // namespace

double ParseFloat(std::u16string_view text) {
    int64_t plain;
    if (PlainDecimal(text, 15, plain)) return double(plain);
    std::string narrow = Narrow(text);
    // A comma locale wrote "1,5"; FloatText never writes a thousands separator.
    if (narrow.find(',') != std::string::npos && narrow.find('.') == std::string::npos) {
        for (char& c : narrow)
            if (c == ',') c = '.';
    }
    return runtime::StrToFloat(narrow, DotSettings());
}

int32_t ParseInteger(std::u16string_view text) {
    int64_t plain;
    if (PlainDecimal(text, 9, plain)) return int32_t(plain);
    return runtime::StrToInt(Narrow(text));
}

runtime::Variant ParseValue(char16_t marker, const std::u16string& text) {
    switch (marker) {
        case StringMarker:
            return runtime::Variant(text);
        case IntegerMarker:
            return runtime::Variant(ParseInteger(text));
        default:
            return runtime::Variant(ParseFloat(text));
    }
}

// ---- writer -----------------------------------------------------------------

// The loops below go over raw pointers and copy whole runs: a project's
// text is hundreds of megabytes, and a call per character would cost more
// than the writing itself (in a build without optimisation most of all).

TTaggedTextWriter::TTaggedTextWriter(runtime::TStream& stream)
    : stream_(stream), buffer_(std::make_unique_for_overwrite<char16_t[]>(BufferUnits)) {}

void TTaggedTextWriter::PutAcross(std::u16string_view text) {
    const char16_t* from = text.data();
    size_t left = text.size();
    while (left > 0) {
        if (used_ == BufferUnits) Flush();
        const size_t n = std::min(left, BufferUnits - used_);
        std::memcpy(buffer_.get() + used_, from, n * sizeof(char16_t));
        used_ += n;
        from += n;
        left -= n;
    }
}

char16_t* TTaggedTextWriter::Room(size_t units) {
    if (BufferUnits - used_ < units) {
        Flush();
        if (BufferUnits < units) return nullptr;
    }
    return buffer_.get() + used_;
}

void TTaggedTextWriter::Open(std::u16string_view name) {
    ++elements_;
    if (char16_t* to = Room(name.size() + 2)) {
        *to++ = u'<';
        CopyUnits(to, name.data(), name.size());
        to[name.size()] = u'>';
        used_ += name.size() + 2;
        return;
    }
    Put(u'<');
    Put(name);
    Put(u'>');
}

void TTaggedTextWriter::Close(std::u16string_view name) {
    if (char16_t* to = Room(name.size() + 3)) {
        *to++ = u'<';
        *to++ = u'/';
        CopyUnits(to, name.data(), name.size());
        to[name.size()] = u'>';
        used_ += name.size() + 3;
        return;
    }
    Put(u'<');
    Put(u'/');
    Put(name);
    Put(u'>');
}

namespace {

// Writes the marker and the escaped units of [from, end) at `to`, which has
// room for twice as many and one; the end of what it wrote.
template <class Unit>
char16_t* PutEscaped(char16_t* to, const Unit* from, const Unit* const end) {
    *to++ = StringMarker;
    for (; from != end; ++from) {
        const auto c = char16_t(std::make_unsigned_t<Unit>(*from));
        // Every escaped character lies below "?": letters pass on one test.
        if (c <= u'>' && IsEscaped(c)) *to++ = u'&';
        *to++ = c;
    }
    return to;
}

}  // namespace

void TTaggedTextWriter::StringValue(std::u16string_view value) {
    // In one pass where the buffer has room for the worst case, as nearly
    // every value has; piece by piece otherwise.
    if (char16_t* to = Room(2 * value.size() + 1)) {
        used_ = size_t(PutEscaped(to, value.data(), value.data() + value.size()) - buffer_.get());
        return;
    }
    Put(StringMarker);
    const char16_t* p = value.data();
    const char16_t* const end = p + value.size();
    while (p != end) {
        const char16_t* run = p;
        while (p != end && (*p > u'>' || !IsEscaped(*p))) ++p;
        Put(std::u16string_view(run, size_t(p - run)));
        if (p != end) {
            Put(u'&');
            Put(*p++);
        }
    }
}

void TTaggedTextWriter::PutWidened(std::string_view ascii) {
    const char* from = ascii.data();
    size_t left = ascii.size();
    while (left > 0) {
        if (used_ == BufferUnits) Flush();
        const size_t n = std::min(left, BufferUnits - used_);
        char16_t* to = buffer_.get() + used_;
        for (size_t i = 0; i < n; ++i) to[i] = char16_t(from[i]);
        used_ += n;
        from += n;
        left -= n;
    }
}

void TTaggedTextWriter::AnsiStringValue(std::string_view value) {
    // Below 0x80 every system code page is ASCII: such text widens byte by
    // byte, without a converted copy. Any other goes through the code page.
    const char* const begin = value.data();
    const char* const end = begin + value.size();
    if (std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (char16_t* to = Room(2 * value.size() + 1)) {
            used_ = size_t(PutEscaped(to, begin, end) - buffer_.get());
            return;
        }
        Put(StringMarker);
        const char* p = begin;
        while (p != end) {
            const char* run = p;
            while (p != end && (*p > '>' || !IsEscaped(char16_t(*p)))) ++p;
            PutWidened(std::string_view(run, size_t(p - run)));
            if (p != end) {
                Put(u'&');
                Put(char16_t(*p++));
            }
        }
        return;
    }
    StringValue(runtime::AnsiToWide(value));
}

void TTaggedTextWriter::IntegerValue(int64_t value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Put(IntegerMarker);
    PutWidened(std::string_view(digits, size_t(end - digits)));
}

void TTaggedTextWriter::FloatValue(double value) {
    Put(FloatMarker);
    Put(FloatText(value));
}

void TTaggedTextWriter::StringElement(std::u16string_view name, std::u16string_view value) {
    Open(name);
    StringValue(value);
    Close(name);
}

void TTaggedTextWriter::AnsiStringElement(std::u16string_view name, std::string_view value) {
    Open(name);
    AnsiStringValue(value);
    Close(name);
}

void TTaggedTextWriter::IntegerElement(std::u16string_view name, int64_t value) {
    Open(name);
    IntegerValue(value);
    Close(name);
}

void TTaggedTextWriter::FloatElement(std::u16string_view name, double value) {
    Open(name);
    FloatValue(value);
    Close(name);
}

void TTaggedTextWriter::Flush() {
    if (used_ == 0) return;
    const int64_t bytes = 2 * int64_t(used_);
    stream_.WriteBuffer(buffer_.get(), bytes);
    flushedBytes_ += bytes;
    used_ = 0;
}

// ---- reader -----------------------------------------------------------------

namespace {

#if defined(__SSE2__)
constexpr size_t PrefetchAhead = 1024;
#endif

// The first index in [p, end) of the units at `units` whose unit is `a` or
// `b`; `end` when there is none. Values and names run for tens of units
// between the units a reader looks for: eight are tested at once where the
// processor can.
size_t FindEither(const char* units, size_t p, size_t end, char16_t a, char16_t b) {
#if defined(__SSE2__)
    // A text in memory is read from the system's cache: the lines a little
    // further on are asked for now, across the ends of pages where the
    // processor would not fetch ahead by itself.
    _mm_prefetch(units + 2 * p + PrefetchAhead, _MM_HINT_T0);
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    for (; end - p >= 8; p += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * p));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(eight, wantA), _mm_cmpeq_epi16(eight, wantB)));
        if (hits != 0) return p + size_t(std::countr_zero(unsigned(hits))) / 2;
    }
#endif
    for (; p < end; ++p) {
        char16_t unit;
        std::memcpy(&unit, units + 2 * p, sizeof unit);
        if (unit == a || unit == b) break;
    }
    return p;
}

// Whether the units at `units` (at any alignment) are `name`'s: compared
// inline, as SameName does.
bool SameUnits(const char* units, std::u16string_view name) {
    const auto* other = reinterpret_cast<const char*>(name.data());
    const size_t bytes = name.size() * sizeof(char16_t);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t u, v;
        std::memcpy(&u, units + i, sizeof u);
        std::memcpy(&v, other + i, sizeof v);
        if (u != v) return false;
    }
    for (; i < bytes; ++i)
        if (units[i] != other[i]) return false;
    return true;
}

// Appends `count` units lying at `units`, at any alignment. The string
// copies two or more bytewise; a single unit is read as bytes here.
void AppendUnits(std::u16string& to, const char* units, size_t count) {
    if (count > 1) {
        to.append(reinterpret_cast<const char16_t*>(units), count);
    } else if (count == 1) {
        char16_t unit;
        std::memcpy(&unit, units, sizeof unit);
        to.push_back(unit);
    }
}

}  // namespace

TTaggedTextReader::TTaggedTextReader(runtime::TStream& stream, int64_t maxUnits)
    : stream_(&stream), remainingUnits_(maxUnits) {}

bool TTaggedTextReader::Refill(size_t needed) {
    if (eof_) return false;
    // Keep what is left, then read whole units after it.
    consumed_ += int64_t(pos_);
    chunk_.erase(chunk_.begin(), chunk_.begin() + std::ptrdiff_t(pos_));
    pos_ = 0;
    while (!eof_ && chunk_.size() < needed + ChunkUnits) {
        // Reads grow from small to a whole chunk: most texts given to a
        // document are small, a project's is large.
        readUnits_ = std::min(ChunkUnits, readUnits_ * 2);
        size_t want = readUnits_;
        if (remainingUnits_ >= 0 && int64_t(want) > remainingUnits_) want = size_t(remainingUnits_);
        if (want == 0) {
            eof_ = true;
            break;
        }
        size_t old = chunk_.size();
        chunk_.resize(old + want);
        int64_t got = 0;
        auto* bytes = reinterpret_cast<char*>(chunk_.data() + old);
        // A stream may hand over fewer bytes than asked before its end; only
        // an empty read ends it, and a last odd byte is dropped.
        while (got < int64_t(want) * 2) {
            int64_t n = stream_->Read(bytes + got, int64_t(want) * 2 - got);
            if (n <= 0) {
                eof_ = true;
                break;
            }
            got += n;
        }
        chunk_.resize(old + size_t(got / 2));
        if (remainingUnits_ >= 0) remainingUnits_ -= got / 2;
    }
    units_ = reinterpret_cast<const char*>(chunk_.data());
    held_ = chunk_.size();
    return held_ - pos_ >= needed;
}

bool TTaggedTextReader::SkipToTag() {
    for (;;) {
        if (!Fill(1)) return false;
        const size_t end = held_;
        while (pos_ < end) {
            const char16_t c = At(pos_);
            if (c == u'<') return true;
            ++pos_;
            // "&<" is an escaped bracket, not a tag.
            if (c == u'&') {
                if (!Fill(1)) return false;
                ++pos_;
                break;  // the chunk may have moved
            }
        }
    }
}

void TTaggedTextReader::ReadName(std::u16string& name) {
    name.clear();
    for (;;) {
        if (!Fill(1)) Cut(SUnequalBrackets);
        const size_t end = held_;
        const size_t p = FindEither(units_, pos_, end, u'>', u'>');
        AppendUnits(name, units_ + 2 * pos_, p - pos_);
        pos_ = p;
        if (name.size() > MaxNameLength) Fail("A tag name is too long.");
        if (pos_ < end) {
            ++pos_;  // ">"
            return;
        }
    }
}

void TTaggedTextReader::ReadValue() {
    marker_ = Take();
    text_.clear();
    shown_ = &text_;
    for (;;) {
        if (!Fill(1)) return;  // the caller finds the closing tag missing
        const size_t end = held_;
        const size_t p = FindEither(units_, pos_, end, u'<', u'&');
        AppendUnits(text_, units_ + 2 * pos_, p - pos_);
        pos_ = p;
        if (pos_ == end) continue;
        if (At(pos_) == u'<') return;
        // "&" and the character after it.
        ++pos_;
        int next = Peek();
        if (next >= 0 && IsEscaped(char16_t(next))) {
            text_.push_back(char16_t(next));
            ++pos_;
        } else {
            text_.push_back(u'&');
        }
    }
}

void TTaggedTextReader::Push() {
    // The names' strings stay for the next element at that depth, so that
    // opening one allocates nothing once the text is under way.
    // The name read moves there; text_ takes the old one's buffer.
    if (depth_ < open_.size())
        open_[depth_].swap(text_);
    else
        open_.push_back(std::move(text_));
    ++depth_;
    shown_ = &open_[depth_ - 1];
}

void TTaggedTextReader::ExpectClose() {
    const std::u16string& name = Top();
    // Here stands "<"; a closing tag follows it with "/".
    if (Peek(1) != u'/') {
        const std::string message =
            "The closing tag of <" + runtime::WideToAnsi(name) + "> is missing.";
        if (Peek(1) < 0) Cut(message);
        Fail(message);
    }
    pos_ += 2;
    // Compared where it stands when the buffer holds it whole.
    const size_t size = name.size();
    if (Fill(size + 1) && At(pos_ + size) == u'>' && SameUnits(units_ + 2 * pos_, name)) {
        pos_ += size + 1;
    } else {
        ReadName(text_);
        if (!SameName(text_, name))
            Fail("The closing tag of <" + runtime::WideToAnsi(name) + "> is missing; </" +
                 runtime::WideToAnsi(text_) + "> stands in its place.");
    }
    --depth_;
    // Its name stays there until an element opens at that depth again.
    shown_ = &open_[depth_];
}

TTaggedTextReader::Token TTaggedTextReader::Next() {
    for (;;) {
        switch (state_) {
            case State::Done:
                return Token::End;

            case State::Start:
            case State::AfterRoot:
            case State::BetweenSiblings: {
                bool found = SkipToTag();
                if (state_ != State::BetweenSiblings) {
                    if (!found) {
                        state_ = State::Done;
                        return Token::End;
                    }
                    if (state_ == State::AfterRoot)
                        Fail("The text holds a second outermost element.");
                    if (Peek(1) == u'/') Fail("The text starts with a closing tag.");
                } else {
                    if (!found)
                        Cut("The closing tag of <" + runtime::WideToAnsi(Top()) + "> is missing.");
                    if (Peek(1) == u'/') {
                        ExpectClose();
                        state_ = depth_ == 0 ? State::AfterRoot : State::BetweenSiblings;
                        return Token::Close;
                    }
                }
                [[fallthrough]];
            }
            case State::Content:
                if (state_ == State::Content) {
                    int c = Peek();
                    if (c < 0)
                        Cut("The closing tag of <" + runtime::WideToAnsi(Top()) + "> is missing.");
                    if (c != u'<') {
                        ReadValue();
                        state_ = State::AfterValue;
                        if (marker_ == StringMarker || marker_ == IntegerMarker ||
                            marker_ == FloatMarker)
                            return Token::Value;
                        continue;
                    }
                    if (Peek(1) == u'/') {
                        ExpectClose();
                        state_ = depth_ == 0 ? State::AfterRoot : State::BetweenSiblings;
                        return Token::Close;
                    }
                }
                // "<" opens an element.
                if (int(depth_) >= MaxDepth) Fail("The elements are nested too deeply.");
                ++pos_;
                ReadName(text_);
                Push();
                state_ = State::Content;
                return Token::Open;

            case State::AfterValue: {
                if (Peek() != u'<') {
                    const std::string message =
                        "The closing tag of <" + runtime::WideToAnsi(Top()) + "> is missing.";
                    if (Peek() < 0) Cut(message);
                    Fail(message);
                }
                ExpectClose();
                state_ = depth_ == 0 ? State::AfterRoot : State::BetweenSiblings;
                return Token::Close;
            }
        }
    }
}

}  // namespace core::tagged
