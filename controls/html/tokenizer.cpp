/*
 * Turns HTML text into symbols one at a time. Start resets the state, and GetToken reads the next
 * tag, entity, text run or single other character into Sy and Token. Characters pass through
 * layers. ReadRaw takes include text before the main text. NextRawChar folds line-end pairs into
 * one '\r', turns tabs into blanks, and keeps the character as read in LCh and upper-cased in Ch.
 * GetChar, above it, skips comments and declarations and runs includes through onInclude_.
 * Entities become bytes of CodePage, or UTF-8 where the caller allows it. SourcePos counts only
 * main-text characters.
 */
#include "controls/html/tokenizer.h"

#include <algorithm>
#include <optional>

#include "controls/html/limits.h"
#include "controls/html/urlpath.h"
#include "runtime/exceptions.h"
#include "runtime/html_entities.h"
#include "runtime/strings.h"

namespace html {

namespace {

constexpr size_t kMaxNameLength = 255;
// Each character or collapsed blank run counts once, so a longer run of text is split over several
// text tokens.
constexpr int kMaxTextToken = 100;
// At most five digits are read; a sixth digit makes the reference none, and what was read stays as
// text.
constexpr int kMaxEntityDigits = 5;
// A non-breaking blank as the text keeps it (in every code page and in
// UTF-8 text alike), and the code page that references from 128 to 159
// are read in.
constexpr char kNbspByte = '\xA0';
constexpr unsigned kWesternCodePage = 1252;
constexpr unsigned kUtf8CodePage = 65001;

bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
// Only ASCII letters change, so bytes of 128 and above keep their value in Ch.
int Upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Exact match; GetTag builds the name from Ch, so the name arrives upper-cased.
const TTagEntry* FindTag(std::string_view name) {
    for (const auto& t : kTags)
        if (t.Name == name) return &t;
    return nullptr;
}

// The name arrives upper-cased and may hold '-'; a name that matches no entry gives UnknownAttrSy.
Symbol FindAttribute(std::string_view name) {
    for (const auto& a : kAttributes)
        if (a.Name == name) return a.Sy;
    return UnknownAttrSy;
}

bool KeepsAttributes(Symbol sy) {
    for (const auto& t : kTags)
        if (t.Sy == sy) return t.KeepsAttributes;
    return false;
}

// The number a value stands for: blanks trimmed, one trailing "%" dropped
// when it is the only one; 0 when it is no decimal integer.
int32_t ValueNumber(const std::string& text) {
    // For example " 50% " trims to "50%", loses its one '%' and gives 50; in "5%%" the first '%'
    // is not last, so nothing is dropped.
    std::string s = runtime::Trim(text);
    if (!s.empty() && s.find('%') == s.size() - 1) s.pop_back();
    return runtime::StrToIntDef(s, 0);
}

bool IsSurrogate(int32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

// The character a decimal reference names, or -1 for none. 128 to 159 are
// the Western code page's, as the pages that write them mean them (&#151;
// a dash); a surrogate alone is no character.
int32_t ReferencedCode(int32_t value) {
    // A referenced tab becomes a blank, as a raw tab does in NextRawChar.
    if (value == 9) return ' ';
    if (value >= 0x80 && value < 0xA0)
        return runtime::CodePageToWide(std::string(1, static_cast<char>(value)),
                                       kWesternCodePage)[0];
    // Control codes other than 9 and 10 give -1, so such a reference stays as its text.
    if (value == 10 || value >= 32) return IsSurrogate(value) ? '?' : value;
    return -1;
}

std::string Utf8Of(int32_t code) {
    std::u16string wide;
    // A code above the BMP becomes a surrogate pair; 0x1F600 less 0x10000 is 0xF600, giving 0xD83D
    // then 0xDE00.
    if (code > 0xFFFF) {
        wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
        wide.push_back(static_cast<char16_t>(code));
    }
    return runtime::WideToUtf8(wide);
}

// The bytes of a character in the text's code page, or false when the page
// has no such character (or the platform does not know the page).
bool InCodePage(int32_t code, unsigned codePage, std::string& bytes) {
    // The non-breaking blank is always the single byte, UTF-8 text included, as the constant's
    // comment says.
    if (code == 0xA0) {
        bytes.assign(1, kNbspByte);
    } else if (code < 0x80) {
        bytes.assign(1, static_cast<char>(code));
    } else if (codePage == kUtf8CodePage) {
        bytes = Utf8Of(code);
    } else {
        // One UTF-16 unit cannot hold it, so no single-code-page conversion is tried.
        if (code > 0xFFFF) return false;
        const std::u16string wide(1, static_cast<char16_t>(code));
        try {
            bytes = runtime::WideToCodePage(wide, codePage);
            // The round trip rejects a conversion that put a substitute character in its place.
            return runtime::CodePageToWide(bytes, codePage) == wide;
        } catch (const runtime::EConvertError&) {
            return false;
        }
    }
    return true;
}

// The character of a named entity, or -1 for an unknown name and for a
// name that needs the ";" it lacks.
int32_t NamedCode(std::string_view name, bool closed) {
    const std::u16string wide(name.begin(), name.end());
    const std::optional<char16_t> code = runtime::FindHtml4Entity(wide);
    // Without ";" only a legacy entity is accepted.
    if (!code || (!closed && !runtime::IsLegacyHtmlEntity(*code))) return -1;
    return *code;
}

}  // namespace

bool ColorFromString(std::string_view text, TColor& color) {
    if (text.empty()) return false;
    // A name is compared upper-cased and by its first ten characters only.
    const std::string upper = runtime::UpperCase(text.substr(0, 10));
    for (const auto& c : kColorNames)
        if (c.Name == upper) {
            color = c.Color;
            return true;
        }
    std::string s(text);
    // Only the first "#" is removed, wherever it stands.
    if (const size_t hash = s.find('#'); hash != std::string::npos) s.erase(hash, 1);
    if (s.empty() || s.size() > 8) return false;
    while (s.size() < 6) s.push_back('0');
    uint32_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    color = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
}

std::string SymbolName(Symbol sy) {
    // Tags are checked before attributes; an end symbol is named with a leading "/".
    for (const auto& t : kTags) {
        if (t.Sy == sy) return std::string(t.Name);
        if (t.HasEnd && EndOf(t.Sy) == sy) return "/" + std::string(t.Name);
    }
    for (const auto& a : kAttributes)
        if (a.Sy == sy) return std::string(a.Name);
    switch (sy) {
        case TextSy:
            return "Text";
        case OtherChar:
            return "Other";
        case UnknownTagSy:
            return "Unknown";
        case EofSy:
            return "Eof";
        case EolSy:
            return "Eol";
        default:
            return "UnknownAttr";
    }
}

// Ch starts at kEofChar, so GetToken gives only EofSy until a first character has been read.
void ThlTokenizer::Start(std::string_view text) {
    main_ = text;
    mainPos_ = 0;
    include_.clear();
    includePos_ = 0;
    inInclude_ = false;
    inComment_ = false;
    lastEnd_ = LineEnd::None;
    // Starts at -1 so the first main-text character read is at position 0.
    SourcePos = -1;
    TagPosition = 0;
    Sy = EofSy;
    HeadingLevel = 0;
    headingDigitPos_ = -1;
    Token.Clear();
    Attributes.Clear();
    LCh = Ch = kEofChar;
}

int ThlTokenizer::ReadRaw() {
    // Include text is drained first; once it is empty it is dropped and the main text resumes.
    if (inInclude_) {
        if (includePos_ < include_.size())
            return static_cast<unsigned char>(include_[includePos_++]);
        inInclude_ = false;
        include_.clear();
    }
    if (mainPos_ < main_.size()) {
        ++SourcePos;
        return static_cast<unsigned char>(main_[mainPos_++]);
    }
    return kEofChar;
}

int ThlTokenizer::PeekRaw() const {
    if (inInclude_ && includePos_ < include_.size())
        return static_cast<unsigned char>(include_[includePos_]);
    return mainPos_ < main_.size() ? static_cast<unsigned char>(main_[mainPos_]) : kEofChar;
}

void ThlTokenizer::NextRawChar() {
    int c;
    for (;;) {
        c = ReadRaw();
        // A CR LF or LF CR pair is one line end: "\r\n\r\n" gives two, and so does "\n\n", since
        // an LF after an LF is no pair.
        const LineEnd before = lastEnd_;
        lastEnd_ = c == '\r' ? LineEnd::CR : c == '\n' ? LineEnd::LF : LineEnd::None;
        if ((c == '\n' && before == LineEnd::CR) || (c == '\r' && before == LineEnd::LF)) {
            lastEnd_ = LineEnd::None;  // the pair is one line end
            continue;
        }
        break;
    }
    // Every line end reaches the readers above as '\r'.
    if (c == '\n')
        c = '\r';
    else if (c == '\t')
        c = ' ';
    LCh = c;
    Ch = Upper(c);
    // Reaching the end inside a comment throws, which ends the parse there.
    if (c == kEofChar && inComment_) throw EParseError("Open Comment at End of HTML File");
}

// For example "-- >" and "--->" both end it, while in "-- x -->" the "x" resets the count.
void ThlTokenizer::SkipComment() {
    // Two dashes, any blanks and line ends, then ">" end it; the current
    // character is the first looked at.
    int dashes = 0;
    bool afterDashes = false;
    for (;;) {
        if (Ch == '-') {
            dashes = std::min(dashes + 1, 2);
            afterDashes = dashes == 2;
        } else if (afterDashes && (Ch == ' ' || Ch == '\r')) {
            // still waiting for ">"
        } else if (afterDashes && Ch == '>') {
            return;
        } else if (Ch == kEofChar) {
            throw EParseError("Open Comment at End of HTML File");
        } else {
            dashes = 0;
            afterDashes = false;
        }
        NextRawChar();
    }
}

void ThlTokenizer::SkipDeclaration() {
    while (Ch != '>') {
        if (Ch == kEofChar) throw EParseError("Open Comment at End of HTML File");
        NextRawChar();
    }
}

// Entered with Ch on the "#" after "<!--".
void ThlTokenizer::DoInclude() {
    NextRawChar();  // past "#"
    std::string command;
    while (IsLetter(Ch)) {
        if (command.size() < kMaxNameLength) command.push_back(static_cast<char>(LCh));
        NextRawChar();
    }
    std::vector<std::string> params;
    Symbol sym;
    std::string name, text;
    int32_t value;
    bool closed = false;
    while (!closed && ReadAttribute(sym, name, value, text)) {
        // An unquoted value (or a bare name) runs up to ">" and so takes in
        // the dashes that end the comment; they end it, and are no part of
        // the value.
        closed = Ch == '>' && mainPos_ >= 3 && main_.compare(mainPos_ - 3, 3, "-->") == 0;
        std::string& tail = text.empty() ? name : text;
        if (closed && tail.ends_with("--")) tail.resize(tail.size() - 2);
        // Each parameter is kept as name="text", with empty quotes for a bare name.
        params.push_back(name + "=\"" + text + "\"");
    }
    // When the attributes did not reach "-->", the rest of the comment is skipped.
    if (!closed) SkipComment();
    std::string included;
    onInclude_(command, params, included);
    if (!included.empty()) {
        if (included.size() > kMaxIncludeText) included.resize(kMaxIncludeText);
        // The text returned by the handler is read next, before the rest of the main text.
        include_ = std::move(included);
        includePos_ = 0;
        inInclude_ = true;
    }
}

void ThlTokenizer::GetChar() {
    for (;;) {
        NextRawChar();
        // Outside scripts "<!" opens a comment or declaration; in a script '<' passes through
        // unchanged.
        if (Ch != '<' || InScript || PeekRaw() != '!') return;
        // Set first so that reaching the end while skipping throws in NextRawChar.
        inComment_ = true;
        NextRawChar();  // the "!"
        NextRawChar();
        if (Ch == '-') {
            NextRawChar();
            if (Ch == '-') {
                // Captured before reading on, since reading can drain the include and clear
                // inInclude_; an include inside included text is skipped as a plain comment.
                const bool fromInclude = inInclude_;
                NextRawChar();
                if (!onInclude_ || Ch != '#' || fromInclude)
                    SkipComment();
                else
                    DoInclude();
                inComment_ = false;
                continue;
            }
        }
        // Anything after "<!" other than "--", such as a doctype, is skipped to its '>'; the loop
        // then reads past it.
        SkipDeclaration();
        inComment_ = false;
    }
}

void ThlTokenizer::SkipBlanks() {
    while (Ch == ' ' || Ch == '\r') GetChar();
}

void ThlTokenizer::GetToken() {
    Token.Clear();
    TokenUtf8 = false;
    // A digit kept from a heading tag such as "<H7" comes back as a text token of its own, at its
    // position.
    if (headingDigitPos_ >= 0) {
        Sy = TextSy;
        Token.AddChar(headingDigit_, headingDigitPos_);
        headingDigitPos_ = -1;
        SuppressParaSpace = false;
        return;
    }
    if (Ch == kEofChar) {
        Sy = EofSy;
        return;
    }
    // Tried in order: a tag, an entity, a text run, then one other character such as a control
    // code.
    if (!GetTag()) {
        if (GetEntity(Token, &TokenUtf8)) {
            Sy = TextSy;
        } else if (!GetText()) {
            Sy = OtherChar;
            Token.AddChar(static_cast<char>(LCh), SourcePos);
            GetChar();
        }
    }
    // Breaks, text and content tags end the suppression of paragraph space.
    if (SuppressParaSpace) {
        switch (Sy) {
            case BRSy:
            case HeadingSy:
            case HRSy:
            case ImageSy:
            case TextSy:
            case TableSy:
            case InputSy:
            case TextAreaSy:
            case SelectSy:
                SuppressParaSpace = false;
                break;
            default:
                break;
        }
    }
}

// Ch is compared, so the name must be upper-case to match; the body keeps LCh, with each line end
// as "\r\n", up to kMaxScriptText.
void ThlTokenizer::SkipPastEndTag(std::string_view name, std::string* body) {
    const std::string end = "</" + std::string(name);
    size_t matched = 0;
    while (Ch != kEofChar) {
        if (Ch == '<')
            matched = 1;
        else if (matched > 0 && matched < end.size() && Ch == end[matched])
            ++matched;
        else
            matched = 0;
        if (matched == end.size()) {
            // The end tag read so far is no part of the body.
            if (body) body->resize(body->size() - std::min(body->size(), end.size() - 1));
            while (Ch != '>' && Ch != kEofChar) GetChar();
            if (Ch == '>') GetChar();
            return;
        }
        if (body && body->size() < kMaxScriptText) {
            if (Ch == '\r')
                body->append("\r\n");
            else
                body->push_back(static_cast<char>(LCh));
        }
        GetChar();
    }
}

bool ThlTokenizer::GetTag() {
    if (Ch != '<') return false;
    TagPosition = SourcePos;
    GetChar();
    bool endTag = false;
    if (Ch == '/') {
        endTag = true;
        GetChar();
    } else if (!IsLetter(Ch)) {
        Sy = TextSy;
        Token.AddChar('<', TagPosition);
        return true;
    }
    std::string name;
    while (IsLetter(Ch)) {
        if (name.size() < kMaxNameLength) name.push_back(static_cast<char>(Ch));
        GetChar();
    }
    const TTagEntry* tag = FindTag(name);
    // An unknown name, or an end tag of a tag without an end, gives UnknownTagSy; its attributes
    // are still read past.
    if (!tag || (endTag && !tag->HasEnd))
        Sy = UnknownTagSy;
    else
        Sy = endTag ? EndOf(tag->Sy) : tag->Sy;
    SkipBlanks();
    if (Sy == HeadingSy || Sy == HeadingEndSy) {
        HeadingLevel = 0;
        // "<H3" gives level 3; other digits go to headingDigit_ and level stays 0.
        if (Ch >= '1' && Ch <= '6') {
            HeadingLevel = Ch - '0';
            GetChar();
        } else if (Ch >= '0' && Ch <= '9') {
            headingDigit_ = static_cast<char>(Ch);
            headingDigitPos_ = SourcePos;
            GetChar();
        }
    }
    const bool keep = KeepsAttributes(Sy);
    // Only tags that keep attributes clear the list, so after other tags the previous list stays.
    if (keep) Attributes.Clear();
    Symbol sym;
    std::string attrName, text;
    int32_t value;
    while (ReadAttribute(sym, attrName, value, text))
        if (keep) Attributes.Add(std::make_unique<TAttribute>(sym, text, value));
    while (Ch != '>' && Ch != kEofChar) GetChar();
    // A final "</P>" or "<BR>" puts a blank in Ch where the end of text would be.
    if (Ch == '>' && !inInclude_ && mainPos_ == main_.size() && (Sy == PEndSy || Sy == BRSy)) {
        // A page that ends with its break keeps one blank after it.
        LCh = Ch = ' ';
    } else if (Ch == '>') {
        // A script's body is read raw from its first character on, so a
        // comment that opens it stays in it.
        const bool inScript = InScript;
        // InScript is held while the character after the script tag's '>' is read, so a "<!" there
        // stays in the body, then restored.
        InScript = InScript || Sy == ScriptSy;
        GetChar();
        InScript = inScript;
    }
    return true;
}

bool ThlTokenizer::ReadAttribute(Symbol& sym, std::string& name, int32_t& value,
                                 std::string& text) {
    SkipBlanks();
    if (!IsLetter(Ch)) return false;
    name.clear();
    while (IsLetter(Ch) || Ch == '-') {
        if (name.size() < kMaxNameLength) name.push_back(static_cast<char>(Ch));
        GetChar();
    }
    sym = FindAttribute(name);
    SkipBlanks();
    // A BORDER with no value counts as 1.
    value = sym == BorderSy ? 1 : 0;
    text.clear();
    if (Ch != '=') return true;
    GetChar();
    SkipBlanks();
    // A quoted value is tried first, then a number, else the value is read unquoted.
    if (!GetQuotedValue(text, value) && !GetNumber(text, value)) GetUnquotedValue(text);
    return true;
}

bool ThlTokenizer::GetQuotedValue(std::string& text, int32_t& value) {
    if (Ch != '"' && Ch != '\'') return false;
    const int quote = Ch;
    GetChar();
    TokenObj entity;
    while (Ch != quote && Ch != kEofChar) {
        // Line ends inside quotes are dropped.
        if (Ch == '\r') {
            GetChar();
        } else if (Ch == '&') {
            entity.Clear();
            // Entities are decoded as in a value: no UTF-8 fallback, so an unknown character
            // becomes '?'.
            GetEntity(entity, nullptr, EntityPlace::AttributeValue);
            text += entity.Text;
        } else {
            text.push_back(static_cast<char>(LCh));
            GetChar();
        }
    }
    if (Ch == quote) GetChar();
    value = ValueNumber(text);
    return true;
}

bool ThlTokenizer::GetNumber(std::string& text, int32_t& value) {
    if (Ch != '+' && Ch != '-' && !IsDigit(Ch)) return false;
    // The text keeps Ch, upper-cased, and stops at a blank, '%' or '>'; "50%" gives text "50%" and
    // value 50.
    while (Ch != ' ' && Ch != '\r' && Ch != kEofChar && Ch != '%' && Ch != '>') {
        text.push_back(static_cast<char>(Ch));
        GetChar();
    }
    SkipBlanks();
    value = runtime::StrToIntDef(text, 0);
    // Blanks are skipped first, so "50 %" also keeps its '%'.
    if (Ch == '%') {
        text.push_back('%');
        GetChar();
    }
    return true;
}

void ThlTokenizer::GetUnquotedValue(std::string& text) {
    while (Ch != ' ' && Ch != '\r' && Ch != kEofChar && Ch != '>') {
        // Keeps the original case and decodes no entities.
        text.push_back(static_cast<char>(LCh));
        GetChar();
    }
}

bool ThlTokenizer::GetEntity(TokenObj& into, bool* utf8, EntityPlace place) {
    if (Ch != '&') return false;
    // Every byte the reference produces takes the ampersand's position.
    const int32_t ampPos = SourcePos;
    // What was read, given back unchanged when no entity results.
    TokenObj read;
    read.AddChar('&', ampPos);
    GetChar();
    int32_t code = -1;  // the character referenced
    if (Ch == '#') {
        int32_t number = 0;
        read.AddChar('#', SourcePos);
        GetChar();
        int digits = 0;
        while (IsDigit(Ch) && digits < kMaxEntityDigits) {
            number = number * 10 + (Ch - '0');
            read.AddChar(static_cast<char>(Ch), SourcePos);
            GetChar();
            ++digits;
        }
        // Digits must end on a non-digit; the ';' is optional.
        if (digits > 0 && !IsDigit(Ch)) {
            if (Ch == ';') {
                read.AddChar(';', SourcePos);
                GetChar();
            }
            code = ReferencedCode(number);
        }
    } else if (IsLetter(Ch) || IsDigit(Ch)) {
        std::string name;
        // A name that reaches kMaxHtml4EntityName with a letter or digit still next is no entity.
        while ((IsLetter(Ch) || IsDigit(Ch)) && name.size() < runtime::kMaxHtml4EntityName) {
            name.push_back(static_cast<char>(LCh));
            read.AddChar(static_cast<char>(LCh), SourcePos);
            GetChar();
        }
        // The name runs over the letters and digits (past the longest one
        // it is none); in a value, a name that "=" follows is a query
        // parameter's ("&copy=1", "&lang=en").
        const bool closed = Ch == ';';
        const bool parameter = place == EntityPlace::AttributeValue && Ch == '=';
        if (!IsLetter(Ch) && !IsDigit(Ch) && !parameter) {
            if (closed) {
                read.AddChar(';', SourcePos);
                GetChar();
            }
            code = NamedCode(name, closed);
        }
    }
    // An unrecognised reference gives back what was read and still returns true, so a lone "&"
    // yields the text "&".
    if (code < 0) {
        into.AddToken(read);
        return true;
    }
    std::string bytes;
    if (!InCodePage(code, CodePage, bytes)) {
        // Only a caller that passes utf8 gets UTF-8 bytes, flagged through it; otherwise '?'
        // stands in.
        if (utf8) {
            bytes = Utf8Of(code);
            *utf8 = true;
        } else {
            bytes = "?";
        }
    }
    for (char c : bytes) into.AddChar(c, ampPos);
    return true;
}

bool ThlTokenizer::GetText() {
    int count = 0;
    while (count < kMaxTextToken && Ch != kEofChar && Ch != '&' && Ch != '<' &&
           (Ch >= 32 || Ch == '\r')) {
        // Outside InPre a blank run collapses to one blank, or to '\x05' while NoBreak is set.
        if (InPre || (Ch != ' ' && Ch != '\r')) {
            Token.AddChar(static_cast<char>(LCh), SourcePos);
            GetChar();
        } else {
            Token.AddChar(NoBreak ? '\x05' : ' ', SourcePos);
            GetChar();
            while (Ch == ' ' || Ch == '\r') GetChar();
        }
        ++count;
    }
    if (count == 0) return false;
    Sy = TextSy;
    return true;
}

}  // namespace html
