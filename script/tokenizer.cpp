/*
 * Scans script source for the parser. SetSource copies the text with a NUL after it, resets the
 * 1-based position pos_ and records where each line starts. The Read*View calls then skip blanks
 * and comments and return the next token as a view into that copy or into scratch_, so a view
 * lasts only until the next SetSource or the next read that refills scratch_. Comment markers,
 * identifier characters, hex prefix, quote and keywords are settings; each keyword change rebuilds
 * the hash table that IsReservedWord probes. Lexical problems never throw: NoteFault keeps the
 * earliest one, and PointAt maps positions back to line and column.
 */
#include "script/tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "runtime/strings.h"
#include "script/errors.h"
#include "script/limits.h"

namespace script {

namespace {

// Digits belong to the set so they can continue a word, but ReadWordViewHere refuses a word that
// starts with one.
constexpr std::string_view kDefaultIdentChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The printable ASCII characters that are neither letters, digits nor space: 33-47, 58-64, 91-96
// and 123-126.
bool IsPunctuation(unsigned char c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

bool IsControlNotTab(unsigned char c) {
    return c < 32 && c != '\t';
}

}  // namespace

// The text comes back unchanged when it is empty, or when it ends with LF and each LF is preceded
// by a CR. Otherwise it is rewritten into storage with every LF, lone CR or CR LF turned into CR
// LF, and a CR LF is added after a last line that lacks one. For example "a\nb" becomes
// "a\r\nb\r\n".
std::string_view JoinedLines(std::string_view text, std::string& storage) {
    bool joined = text.empty() || text.back() == '\n';
    for (size_t i = 0; joined && i < text.size(); ++i) {
        if (text[i] == '\n') {
            joined = false;
        } else if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            else
                joined = false;
        }
    }
    if (joined) return text;
    storage.clear();
    // Leaves room for some added CRs and the final pair, so most rewrites do not reallocate.
    storage.reserve(text.size() + text.size() / 32 + 2);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // The line feed by memchr, then a carriage return before it: both
        // searches go many characters at a time, where find_first_of tests
        // each character with a search of the pair.
        const auto* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = feed != nullptr ? feed : end;
        if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(lineEnd - p))))
            lineEnd = cr;
        storage.append(p, lineEnd);
        storage += "\r\n";
        // p stops on the CR or LF that ended the line, and the two steps below skip at most one CR
        // and then one LF, so a CR LF pair counts as one line end.
        p = lineEnd;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
    }
    return storage;
}

// FNV-1a over the characters with ASCII letters lowered, so "BEGIN" and "begin" hash alike and a
// case-insensitive lookup probes the same chain the keyword was stored in.
uint32_t FoldedHash(std::string_view word) {
    uint32_t hash = 2166136261u;
    for (char c : word) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        hash = (hash ^ static_cast<unsigned char>(lower)) * 16777619u;
    }
    return hash;
}

TscParser::TscParser() {
    ApplyDefaults();
}

// Clearing the keywords and rebuilding still leaves a table of 16 empty slots, so IsReservedWord
// always has a power-of-two table to mask.
void TscParser::ApplyDefaults() {
    LineComment1 = "//";
    SetBlockComment1("{,}");
    SetBlockComment2("(*,*)");
    HexPrefix.assign(1, '$');
    SetIdentifierChars(kDefaultIdentChars);
    LineContinuation.clear();
    LineEndsAreBlanks = true;
    StringQuote.assign(1, '\'');
    keywords_.clear();
    RebuildKeywordTable();
}

// The pair is split at its first comma: "{,}" gives the opener "{" and the closer "}"; "a,b,c"
// would give "a" and "b,c".
void TscParser::SetBlockComment(BlockComment& comment, std::string_view pair) {
    comment.pair = pair;
    const size_t comma = pair.find(',');
    // Without both halves the pair is off: an empty closer would match at
    // every position and never let the skipping move on.
    if (comma == std::string_view::npos || comma == 0 || comma + 1 == pair.size()) {
        comment.opener.clear();
        comment.closer.clear();
    } else {
        comment.opener = pair.substr(0, comma);
        comment.closer = pair.substr(comma + 1);
    }
}

void TscParser::SetBlockComment1(std::string_view pair) {
    SetBlockComment(block_[0], pair);
}

void TscParser::SetBlockComment2(std::string_view pair) {
    SetBlockComment(block_[1], pair);
}

// Replaces the whole set; each byte value is one bit, so any byte, including one of 0x80 or above,
// can be made an identifier character.
void TscParser::SetIdentifierChars(std::string_view chars) {
    identChars_.reset();
    for (char c : chars) identChars_.set(static_cast<unsigned char>(c));
}

void TscParser::AddKeyword(std::string_view word) {
    InsertKeyword(word);
    RebuildKeywordTable();
}

void TscParser::AddKeywords(std::span<const std::string_view> words) {
    for (std::string_view word : words) InsertKeyword(word);
    RebuildKeywordTable();
}

// keywords_ stays sorted by case-insensitive comparison; a duplicate word is stored a second time.
void TscParser::InsertKeyword(std::string_view word) {
    auto at = std::lower_bound(
        keywords_.begin(), keywords_.end(), word,
        [](const std::string& a, std::string_view b) { return runtime::CompareText(a, b) < 0; });
    keywords_.insert(at, std::string(word));
}

// Grammars name a few dozen keywords, added once per grammar selection.
void TscParser::RebuildKeywordTable() {
    longestKeyword_ = 0;
    size_t slots = 16;
    while (slots < keywords_.size() * 4) slots *= 2;
    keywordSlots_.assign(slots, 0);
    for (size_t i = 0; i < keywords_.size(); ++i) {
        longestKeyword_ = std::max(longestKeyword_, keywords_[i].size());
        size_t at = FoldedHash(keywords_[i]) & (slots - 1);
        while (keywordSlots_[at] != 0) at = (at + 1) & (slots - 1);
        keywordSlots_[at] = static_cast<uint32_t>(i + 1);
    }
}

// A word longer than every keyword is rejected without hashing. Otherwise the chain is followed to
// its first empty slot, comparing exactly when CaseSensitive is set and by SameText when it is
// not.
bool TscParser::IsReservedWord(std::string_view word) const {
    if (word.size() > longestKeyword_) return false;
    const size_t mask = keywordSlots_.size() - 1;
    for (size_t at = FoldedHash(word) & mask; keywordSlots_[at] != 0; at = (at + 1) & mask) {
        const std::string& keyword = keywords_[keywordSlots_[at] - 1u];
        if (CaseSensitive ? keyword == word : runtime::SameText(keyword, word)) return true;
    }
    return false;
}

// lines_ holds the 0-based offset at which each line starts: 0, then one past each LF. For
// "ab\ncd" that is {0, 3}.
void TscParser::SetSource(std::string_view text) {
    if (static_cast<long long>(text.size()) > kMaxSourceSize)
        throw EScriptError(std::string(MessageText(Msg::ScriptTooLong)));
    src_.assign(text);
    src_.push_back('\0');
    size_ = static_cast<int>(text.size());
    pos_ = 1;
    tokenStart_ = 1;
    lastLine_ = 0;
    fault_ = LexicalFault();
    lines_.assign(1, 0);
    const char* const begin = src_.data();
    const char* const end = begin + size_;
    for (const char* at = begin;
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))) != nullptr;)
        lines_.push_back(static_cast<int>(++at - begin));
}

// Positions are 1-based. An empty s, a position below 1 or a match that would run past the end
// gives false.
bool TscParser::TextAt(int position, std::string_view s) const {
    if (s.empty() || position < 1 || position - 1 + static_cast<long long>(s.size()) > size_)
        return false;
    // Blank skipping asks this at every token for every comment opener; the
    // first character settles nearly all of them.
    return src_[position - 1] == s[0] && std::string_view(src_).substr(position - 1, s.size()) == s;
}

// Every byte up to 32 is blank, control characters included. When LineEndsAreBlanks is false, only
// CR is held back; LF still counts as blank.
bool TscParser::IsBlank(char c) const {
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 && (LineEndsAreBlanks || c != '\r');
}

// A cheap first look before the comment openers are compared in full.
bool TscParser::MayStartComment(char c) const {
    const auto starts = [c](const std::string& opener) {
        return !opener.empty() && opener[0] == c;
    };
    return starts(LineComment1) || starts(LineComment2) || starts(block_[0].opener) ||
           starts(block_[1].opener);
}

// A line comment stops on its LF without consuming it. A block comment looks for its closer
// starting closer.size() characters after the opener, so with (* *) the text "(*)" does not close
// on its own star. An unterminated comment notes a fault at the opener and leaves pos_ just past
// the end.
bool TscParser::SkipComment() {
    if (TextAt(pos_, LineComment1) || TextAt(pos_, LineComment2)) {
        while (pos_ <= size_ && src_[pos_ - 1] != '\n') ++pos_;
        return true;
    }
    for (const BlockComment& b : block_) {
        if (!TextAt(pos_, b.opener)) continue;
        const int opener = pos_;
        pos_ += static_cast<int>(b.closer.size());
        while (pos_ <= size_ && !TextAt(pos_, b.closer)) ++pos_;
        if (pos_ > size_) NoteFault(opener, Msg::UnterminatedComment);
        pos_ = std::min(pos_ + static_cast<int>(b.closer.size()), size_ + 1);
        return true;
    }
    return false;
}

// Position 0 means no fault yet. A later note at the same or a later position is ignored, so
// faults noted at 50 and then at 20 leave the one at 20.
void TscParser::NoteFault(int position, Msg message, std::string detail) {
    if (fault_.position != 0 && fault_.position <= position) return;
    fault_.position = position;
    fault_.message = message;
    fault_.detail = std::move(detail);
}

// Only bytes of 0x80 or above that are outside the identifier set count. Up to three following
// such bytes are taken along, so a multi-byte character appears whole in the detail.
void TscParser::NoteStrayCharacter(int position, bool inWord) {
    const char c = At(position);
    if (static_cast<unsigned char>(c) < 0x80 || IsIdentifierChar(c)) return;
    // The character as the text has it: a multi-byte one whole.
    int end = position + 1;
    while (end <= size_ && end < position + 4 && static_cast<unsigned char>(At(end)) >= 0x80 &&
           !IsIdentifierChar(At(end)))
        ++end;
    NoteFault(position, inWord ? Msg::InvalidCharacterInIdentifier : Msg::InvalidCharacter,
              src_.substr(static_cast<size_t>(position - 1), static_cast<size_t>(end - position)));
}

void TscParser::SkipLineEndRun() {
    while (pos_ <= size_ && (src_[pos_ - 1] == '\r' || src_[pos_ - 1] == '\n')) ++pos_;
}

// A line continuation consumes the line end after the blanks that follow
// it. Continuations can follow one another before that line end comes, so
// the line ends still owed are counted instead of recursing per
// continuation character.
void TscParser::SkipBlanks() {
    // Each continuation character owes one run of line ends. That run is consumed once the blanks
    // and comments after it are skipped. Because SkipLineEndRun eats every CR and LF in a row,
    // blank lines after a continuation go with it.
    int owedLineEnds = 0;
    const char cont = LineContinuation.empty() ? '\0' : LineContinuation[0];
    for (;;) {
        while (pos_ <= size_ && IsBlank(src_[pos_ - 1])) ++pos_;
        if (pos_ <= size_ && !LineContinuation.empty() && src_[pos_ - 1] == cont) {
            ++pos_;
            ++owedLineEnds;
            continue;
        }
        // A comment is looked for only when another character follows the current one.
        if (pos_ < size_ && MayStartComment(src_[pos_ - 1]) && SkipComment()) continue;
        if (owedLineEnds > 0) {
            --owedLineEnds;
            SkipLineEndRun();
            continue;
        }
        break;
    }
    // Set after the skipping, so a token's start excludes the blanks and comments before it.
    tokenStart_ = pos_;
}

std::string_view TscParser::ReadWordView() {
    SkipBlanks();
    return ReadWordViewHere();
}

// Returns an empty view at the end of the text or when the first character is not an identifier
// character or is a digit; a stray high byte there is noted as outside a word. The character that
// ends the word is checked as well, and a high byte there is noted as inside the identifier.
std::string_view TscParser::ReadWordViewHere() {
    tokenStart_ = pos_;
    if (pos_ > size_) return {};
    const char first = src_[pos_ - 1];
    if (!IsIdentifierChar(first) || IsDigit(first)) {
        NoteStrayCharacter(pos_, false);
        return {};
    }
    while (pos_ <= size_ && IsIdentifierChar(src_[pos_ - 1])) ++pos_;
    if (pos_ <= size_) NoteStrayCharacter(pos_, true);
    return std::string_view(src_).substr(tokenStart_ - 1, pos_ - tokenStart_);
}

// A reserved word gives an empty view, but pos_ has already moved past it.
std::string_view TscParser::ReadIdentifierView() {
    const std::string_view word = ReadWordView();
    if (!word.empty() && IsReservedWord(word)) return {};
    return word;
}

// Takes exactly one punctuation byte without skipping blanks; otherwise it returns empty and pos_
// stays where it was.
std::string_view TscParser::ReadPunctuationView() {
    if (pos_ > size_ || !IsPunctuation(static_cast<unsigned char>(src_[pos_ - 1]))) return {};
    ++pos_;
    return std::string_view(src_).substr(pos_ - 2, 1);
}

// With an empty HexPrefix every integer is read as hex. Only the low 8 bits are kept: "$141" gives
// 0x41 and "321" gives 65. A prefix with no hex digits after it fails, and p is put back.
bool TscParser::ReadInteger(int& p, unsigned& value) const {
    value = 0;
    const int start = p;
    if (HexPrefix.empty() || TextAt(p, HexPrefix)) {
        p += static_cast<int>(HexPrefix.size());
        const int digits = p;
        for (int h; p <= size_ && (h = HexValue(src_[p - 1])) >= 0; ++p)
            value = (value * 16 + static_cast<unsigned>(h)) & 0xFF;
        if (p > digits) return true;
    } else {
        for (; p <= size_ && IsDigit(src_[p - 1]); ++p)
            value = (value * 10 + static_cast<unsigned>(src_[p - 1] - '0')) & 0xFF;
        if (p > start) return true;
    }
    p = start;
    return false;
}

// Appends the text between the quotes to value. With a single quote character, a doubled quote
// gives one quote ('it''s' gives it's). With the double quote, backslash escapes apply instead:
// \n, \r, \x followed by hex digits (low 8 bits), or any other character taken as itself. A
// control character other than tab ends the string as unterminated: value and pos_ are put back
// and a fault is noted.
bool TscParser::ReadQuotedPart(std::string& value) {
    if (StringQuote.empty() || pos_ > size_ || src_[pos_ - 1] != StringQuote[0]) return false;
    const char quote = StringQuote[0];
    const bool escapes = StringQuote == "\"";
    const int open = pos_;
    const size_t kept = value.size();
    int p = pos_ + 1;
    while (p <= size_ && !IsControlNotTab(static_cast<unsigned char>(src_[p - 1]))) {
        const char c = src_[p - 1];
        if (c == quote) {
            if (!escapes && p < size_ && src_[p] == quote) {
                value.push_back(quote);
                p += 2;
                continue;
            }
            pos_ = p + 1;
            return true;
        }
        if (escapes && c == '\\' && p < size_ &&
            !IsControlNotTab(static_cast<unsigned char>(src_[p]))) {
            const char e = src_[p];
            p += 2;
            if (e == 'n') {
                value.push_back('\n');
            } else if (e == 'r') {
                value.push_back('\r');
            } else if (e == 'x' && p <= size_ && HexValue(src_[p - 1]) >= 0) {
                unsigned code = 0;
                for (int h; p <= size_ && (h = HexValue(src_[p - 1])) >= 0; ++p)
                    code = (code * 16 + static_cast<unsigned>(h)) & 0xFF;
                value.push_back(static_cast<char>(code));
            } else {
                value.push_back(e);
            }
            continue;
        }
        value.push_back(c);
        ++p;
    }
    value.resize(kept);
    pos_ = open;
    NoteFault(open, Msg::UnterminatedString);
    return false;
}

// '#' must be followed by an integer in ReadInteger's form; otherwise nothing is consumed and
// false is returned.
bool TscParser::ReadCharCode(std::string& value) {
    if (pos_ > size_ || src_[pos_ - 1] != '#') return false;
    int p = pos_ + 1;
    unsigned code = 0;
    if (!ReadInteger(p, code)) return false;
    value.push_back(static_cast<char>(code));
    pos_ = p;
    return true;
}

// Joins adjacent quoted parts and # codes into one token wrapped in single quotes: 'a'#66'c' gives
// 'aBc'. Nothing read gives an empty view.
std::string_view TscParser::ReadStringLiteralView() {
    SkipBlanks();
    scratch_.assign(1, '\'');
    bool any = false;
    while (ReadQuotedPart(scratch_) || ReadCharCode(scratch_)) any = true;
    if (!any) return {};
    scratch_.push_back('\'');
    return scratch_;
}

// A fraction is taken only when a digit follows the '.'. So in "2..4" the token is "2", and the
// range dots stay for the next read. An exponent is taken only when digits follow the E and its
// optional sign; "1e" leaves the e. A prefix other than "$" is rewritten to "$" in the returned
// text, so the prefix "0x" turns "0x1F" into "$1F".
std::string_view TscParser::ReadNumberLiteralView() {
    SkipBlanks();
    int p = pos_;
    unsigned ignored = 0;
    if (!ReadInteger(p, ignored)) return {};
    const int integerEnd = p;
    bool isFloat = true;
    if (At(p) == '.') {
        if (p + 1 <= size_ && IsDigit(src_[p])) {
            ++p;
            while (p <= size_ && IsDigit(src_[p - 1])) ++p;
        } else {
            isFloat = false;
        }
    }
    if (isFloat && p <= size_ && (src_[p - 1] == 'E' || src_[p - 1] == 'e')) {
        int q = p + 1;
        if (q <= size_ && (src_[q - 1] == '+' || src_[q - 1] == '-')) ++q;
        if (q <= size_ && IsDigit(src_[q - 1])) {
            while (q <= size_ && IsDigit(src_[q - 1])) ++q;
            p = q;
        }
    }
    pos_ = isFloat ? p : integerEnd;
    const std::string_view token =
        std::string_view(src_).substr(tokenStart_ - 1, pos_ - tokenStart_);
    if (HexPrefix.empty() || HexPrefix == "$") return token;
    scratch_ = runtime::StringReplace(token, HexPrefix, "$", runtime::rfReplaceAll);
    return scratch_;
}

// Starts with one bracket already open. Outside quotes, '<' and '[' raise the level and '>' and
// ']' lower it. For "a[b]c]" it returns "a[b]c" and leaves pos_ on the closing ']'. If nothing
// closes the level, the rest of the text is returned and pos_ ends past it.
std::string_view TscParser::ReadBracketedTextView() {
    const int start = pos_;
    int level = 1;
    bool inDouble = false;
    bool inSingle = false;
    for (; pos_ <= size_; ++pos_) {
        const char c = src_[pos_ - 1];
        if (!inDouble && !inSingle) {
            if (c == '<' || c == '[') {
                ++level;
            } else if ((c == '>' || c == ']') && --level == 0) {
                break;
            }
        }
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        }
    }
    return std::string_view(src_).substr(start - 1, pos_ - start);
}

bool TscParser::ReadLineEnd() {
    SkipBlanks();
    if (pos_ > size_ || (src_[pos_ - 1] != '\r' && src_[pos_ - 1] != '\n')) return false;
    // The whole run of CRs and LFs is consumed, so blank lines count as one line end.
    SkipLineEndRun();
    return true;
}

SourcePoint TscParser::PointAt(int position) const {
    // The line is the count of entries below the position: a position on
    // an LF belongs to the line that the LF ends.
    size_t line = lastLine_ + 1;  // 1-based
    const bool inLast = line <= lines_.size() && lines_[line - 1] < position &&
                        (line == lines_.size() || lines_[line] >= position);
    if (!inLast) {
        const auto after = std::lower_bound(lines_.begin(), lines_.end(), position);
        line = std::max<size_t>(static_cast<size_t>(after - lines_.begin()), 1);
        lastLine_ = line - 1;
    }
    return {position - lines_[line - 1], static_cast<int>(line)};
}

std::string TscParser::LineColumnTextAt(int position) const {
    std::string text;
    AppendLineColumn(text, PointAt(position));
    return text;
}

void AppendLineColumn(std::string& out, SourcePoint point) {
    char text[32];
    char* const end = text + sizeof text;
    char* first = end;
    // The form keeps a position for most of its elements.
    const auto prepend = [&first](int number) {
        if (number >= 0) {
            first = PrependDigits(first, static_cast<unsigned>(number));
            return;
        }
        char digits[16];
        char* last = std::to_chars(digits, digits + sizeof digits, number).ptr;
        while (last != digits) *--first = *--last;
    };
    prepend(point.column);
    *--first = ':';
    prepend(point.line);
    out.append(first, end);
}

int TscParser::LineColumnToOffset(SourcePoint point) const {
    if (point.line < 1 || point.line > static_cast<int>(lines_.size())) return -1;
    return lines_[point.line - 1] + point.column;
}

}  // namespace script
