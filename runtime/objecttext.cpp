/*
 * Converts between the binary component stream and a readable text form, in both directions.
 * TextWriter pulls values from a TReader in stream order and appends indented, CRLF-ended text to
 * a string. TextParser keeps one token of lookahead and drives a TWriter: first the signature,
 * then for each object its prefix, class and name, its properties, a list end, its children and a
 * second list end, the same layout TextWriter reads. Both classes count the nesting of objects,
 * lists and collections against kMaxStreamNesting and throw once it is passed. The free functions
 * wrap the two classes with string or stream buffers, and chain them with the component stream
 * reader and writer to go between text and components.
 */
#include "runtime/objecttext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/component.h"
#include "runtime/messages.h"
#include "runtime/objectstream.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// Long string literals are split into pieces of this many characters.
constexpr size_t kLiteralPieceLength = 64;
// Bytes per line of a binary value.
constexpr size_t kBinaryBytesPerLine = 32;

// Only ASCII letters and underscore start a symbol; Next also lets digits follow. Bytes of 0x80
// and above are never letters, so outside a quoted string they become Char tokens.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Expects a character that already passed IsHexDigit. Clearing bit 0x20 maps lower case onto upper
// case: 'f' becomes 'F', giving 70 - 65 + 10 = 15.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    return (c & ~0x20) - 'A' + 10;
}

// ---- binary to text ------------------------------------------------------------------

class TextWriter {
  public:
    explicit TextWriter(TReader& reader) : reader_(reader) {}

    // Reads the signature, then exactly one root object; the result is moved out of out_.
    std::string Convert() {
        reader_.ReadSignature();
        ConvertObject(0);
        return std::move(out_);
    }

  private:
    // Stream layout: prefix, class name, object name, properties up to a list end, then children
    // up to a list end. The text puts the name before the class, so inherited flags, name Panel1,
    // class TPanel and child position 3 become "inherited Panel1: TPanel [3]".
    void ConvertObject(size_t indent) {
        CheckDepth();
        uint8_t flags;
        int32_t childPos;
        reader_.ReadPrefix(flags, childPos);
        const std::string className = reader_.ReadStr();
        const std::string name = reader_.ReadStr();
        Indent(indent);
        // ffInherited is tested first, so it wins when both bits are set.
        out_ += (flags & ffInherited) != 0 ? "inherited "
                : (flags & ffInline) != 0  ? "inline "
                                           : "object ";
        if (!name.empty()) out_ += name + ": ";
        out_ += className;
        // The position is printed only when ffChildPos is set, which is also the only case in
        // which the parser writes one back.
        if ((flags & ffChildPos) != 0) out_ += " [" + std::to_string(childPos) + "]";
        out_ += "\r\n";
        while (!reader_.EndOfList()) ConvertProperty(indent + 2);
        reader_.ReadListEnd();
        while (!reader_.EndOfList()) ConvertObject(indent + 2);
        reader_.ReadListEnd();
        Indent(indent);
        out_ += "end\r\n";
        --depth_;
    }

    // Writes "Name =" and then the value with a single-space lead, so the line reads "Name =
    // value".
    void ConvertProperty(size_t indent) {
        Indent(indent);
        out_ += reader_.ReadStr();
        out_ += " =";
        ConvertValue(indent, " ");
        out_ += "\r\n";
    }

    // Writes `lead` and the value; a long string starts on the next line.
    void ConvertValue(size_t indent, const char* lead) {
        // The first switch handles kinds that place their own lead, because a long string moves it
        // to the next line. Every other kind falls through to the second switch, which writes the
        // lead first. The kind is peeked with NextValue; lists and sets consume their marker with
        // an explicit ReadValue.
        switch (reader_.NextValue()) {
            // Each item goes on its own line two spaces deeper, with an empty lead. A list under a
            // property at indent 2 gives "  Items = (\r\n    1\r\n    'a')".
            case vaList: {
                CheckDepth();
                reader_.ReadValue();
                out_ += lead;
                out_ += "(";
                while (!reader_.EndOfList()) {
                    out_ += "\r\n";
                    Indent(indent + 2);
                    ConvertValue(indent + 2, "");
                }
                reader_.ReadListEnd();
                out_ += ")";
                --depth_;
                return;
            }
            case vaString:
            case vaLString:
            case vaWString:
            case vaUTF8String:
                // All four string kinds go through ReadWideString and look the same in text.
                // ParseString writes the value back narrow when every unit is below 0x80 and wide
                // otherwise, so the original kind is not kept.
                ConvertString(reader_.ReadWideString(), indent, lead);
                return;
            case vaBinary:
                ConvertBinary(reader_.ReadBinary(), indent, lead);
                return;
            case vaCollection:
                ConvertCollection(indent, lead);
                return;
            default:
                break;
        }
        out_ += lead;
        switch (reader_.NextValue()) {
            case vaInt8:
            case vaInt16:
            case vaInt32:
            case vaInt64:
                // Every integer width is read as 64 bits and printed in decimal, so the width is
                // not part of the text.
                out_ += std::to_string(reader_.ReadInt64());
                break;
            case vaExtended:
            case vaDouble:
                out_ += FormatFloat(reader_.ReadFloat());
                break;
            case vaSingle:
                // The suffix letters s, c and d let ScanNumber tell single, currency and date
                // apart. Extended and double carry no suffix and both come back as a double.
                out_ += FormatSingle(reader_.ReadSingle()) + "s";
                break;
            case vaCurrency:
                out_ += FormatCurrency(reader_.ReadCurrency()) + "c";
                break;
            case vaDate:
                out_ += FormatFloat(reader_.ReadDate()) + "d";
                break;
            case vaIdent:
            case vaFalse:
            case vaTrue:
            case vaNil:
            case vaNull:
                // True, False, nil, Null and plain identifiers all print as their name; ParseValue
                // turns any symbol back into WriteIdent.
                out_ += reader_.ReadIdent();
                break;
            // Names are joined by ", " inside brackets, for example "[fsBold, fsItalic]"; an empty
            // set prints "[]".
            case vaSet: {
                reader_.ReadValue();
                out_ += "[";
                const std::vector<std::string> names = reader_.ReadSet();
                for (size_t i = 0; i < names.size(); ++i) {
                    if (i > 0) out_ += ", ";
                    out_ += names[i];
                }
                out_ += "]";
                break;
            }
            default:
                // Any kind not named above is consumed here and prints nothing after the lead.
                reader_.SkipValue();
                break;  // handled above
        }
    }

    // Items sit two spaces below the property and their properties four, so at indent 2 the text
    // is "  Items = <\r\n    item [2]\r\n      Caption = 'x'\r\n    end>". The index is printed
    // only when the next value is an 8, 16 or 32-bit integer; any other kind is left for
    // ReadListBegin.
    void ConvertCollection(size_t indent, const char* lead) {
        CheckDepth();
        reader_.ReadValue();
        out_ += lead;
        out_ += "<";
        while (!reader_.EndOfList()) {
            out_ += "\r\n";
            Indent(indent + 2);
            out_ += "item";
            switch (reader_.NextValue()) {
                case vaInt8:
                case vaInt16:
                case vaInt32:
                    out_ += " [" + std::to_string(reader_.ReadInteger()) + "]";
                    break;
                default:
                    break;
            }
            out_ += "\r\n";
            reader_.ReadListBegin();
            while (!reader_.EndOfList()) ConvertProperty(indent + 4);
            reader_.ReadListEnd();
            Indent(indent + 2);
            out_ += "end";
        }
        reader_.ReadListEnd();
        out_ += ">";
        --depth_;
    }

    // Up to 64 units fit in one literal. Longer values are cut into 64-unit pieces joined by " +"
    // line breaks: 150 units under a property at indent 2 move to a new line at indent 4 as pieces
    // of 64, 64 and 22. The cut is by UTF-16 unit, and ParseString concatenates units, so the
    // value reads back unchanged even when a pair is split.
    void ConvertString(const std::u16string& value, size_t indent, const char* lead) {
        if (value.size() <= kLiteralPieceLength) {
            out_ += lead;
            out_ += Literal(value);
            return;
        }
        // A property's long string starts on the next line; a list item's
        // where the item starts.
        const size_t pieceIndent = *lead != '\0' ? indent + 2 : indent;
        if (*lead != '\0') {
            out_ += "\r\n";
            Indent(pieceIndent);
        }
        for (size_t start = 0; start < value.size(); start += kLiteralPieceLength) {
            if (start > 0) {
                out_ += " +\r\n";
                Indent(pieceIndent);
            }
            out_ += Literal(std::u16string_view(value).substr(start, kLiteralPieceLength));
        }
    }

    // Each byte is written as two upper-case hex digits, with a new line at indent + 2 every 32
    // bytes; no bytes give "{}".
    void ConvertBinary(const std::string& bytes, size_t indent, const char* lead) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out_ += lead;
        out_ += "{";
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % kBinaryBytesPerLine == 0) {
                out_ += "\r\n";
                Indent(indent + 2);
            }
            const auto b = static_cast<uint8_t>(bytes[i]);
            out_ += kHex[b >> 4];
            out_ += kHex[b & 15];
        }
        out_ += "}";
    }

    // Printable ASCII in quotes, every other character as #n.
    static std::string Literal(std::u16string_view value) {
        if (value.empty()) return "''";
        std::string text;
        bool quoted = false;
        for (char16_t c : value) {
            if (c >= 32 && c <= 126) {
                if (!quoted) text += '\'';
                quoted = true;
                if (c == '\'') text += '\'';
                text += static_cast<char>(c);
            } else {
                if (quoted) text += '\'';
                quoted = false;
                text += "#" + std::to_string(static_cast<unsigned>(c));
            }
        }
        if (quoted) text += '\'';
        return text;
    }

    template <typename F>
    static std::string Shortest(F value) {
        // The text has no spelling for NaN or infinity, so they stop the conversion.
        if (!std::isfinite(value))
            throw EWriteError("Cannot write NaN or an infinite value as text");
        char buffer[64];
        // Without a format argument to_chars gives the shortest text that reads back to the same
        // value, for example "0.1" or "1e+20", both forms ScanNumber accepts.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string text(buffer, result.ptr);
        // Text with neither '.' nor 'e' would scan back as an integer, so 3 becomes "3.0".
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }
    static std::string FormatFloat(double value) { return Shortest(value); }
    static std::string FormatSingle(float value) { return Shortest(value); }

    // The argument is the value times 10000. Four fraction digits are zero-padded, then trailing
    // zeros are cut down to one: 10500 gives "1.05", 50000 gives "5.0" and -12345 gives "-1.2345".
    static std::string FormatCurrency(int64_t scaled) {
        const bool negative = scaled < 0;
        // Magnitude as unsigned: the most negative value has no positive twin.
        const uint64_t magnitude =
            negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
        std::string fraction = std::to_string(magnitude % 10000);
        fraction.insert(0, 4 - fraction.size(), '0');
        while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
        return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
    }

    void Indent(size_t count) { out_.append(count, ' '); }

    // Increments before the test, so kMaxStreamNesting levels are allowed and one more throws.
    // Each caller decrements on its normal exit.
    void CheckDepth() {
        if (++depth_ > kMaxStreamNesting) throw EReadError(SStreamNestingTooDeep);
    }

    TReader& reader_;
    std::string out_;
    int depth_ = 0;
};

// ---- text to binary ------------------------------------------------------------------

enum class TokenKind { End, Symbol, Integer, Float, String, Char };

// Only the fields for the current kind are set, since Next starts from a fresh Token. line is the
// line on which the token begins, taken after blanks are skipped.
struct Token {
    TokenKind kind = TokenKind::End;
    char ch = 0;            // Char
    std::string text;       // Symbol; Float: the number's text
    int64_t integer = 0;    // Integer
    // Stored in lower case, whatever case the text used.
    char suffix = 0;        // Float: 0, 's', 'c' or 'd'
    std::u16string string;  // String
    int line = 1;
};

// token_ holds the one token of lookahead and Next replaces it. pos_ indexes text_ just past that
// token, and line_ counts the newlines passed so far.
class TextParser {
  public:
    // text_ is a view, so the text must stay alive while the parser runs.
    TextParser(std::string_view text, TWriter& writer) : text_(text), writer_(writer) {}

    // The first token is scanned before anything is written. After the root object only the end of
    // the text may follow.
    void Convert() {
        Next();
        writer_.WriteSignature();
        ParseObject();
        if (token_.kind != TokenKind::End) Error("End of text expected");
    }

  private:
    // Reports the line of the current token, not of pos_, so an error inside a binary value names
    // the line of its opening brace.
    [[noreturn]] void Error(const std::string& message) const {
        throw EParserError("Line " + std::to_string(token_.line) + ": " + message);
    }

    std::string Describe() const {
        switch (token_.kind) {
            case TokenKind::End:
                return "end of text";
            case TokenKind::Symbol:
                return "'" + token_.text + "'";
            case TokenKind::Integer:
                return std::to_string(token_.integer);
            case TokenKind::Float:
                return token_.text;
            case TokenKind::String:
                return "a string";
            case TokenKind::Char:
                return std::string("'") + token_.ch + "'";
        }
        return {};
    }

    [[noreturn]] void Expected(const std::string& what) const {
        Error(what + " expected but " + Describe() + " found");
    }

    bool IsChar(char c) const { return token_.kind == TokenKind::Char && token_.ch == c; }
    bool IsSymbol(std::string_view name) const {
        return token_.kind == TokenKind::Symbol && SameText(token_.text, name);
    }
    // The three keywords that open an object. ParseObject stops its property list at any of them,
    // as well as at "end".
    bool AtObject() const {
        return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline");
    }

    void ExpectChar(char c) {
        if (!IsChar(c)) Expected(std::string("'") + c + "'");
        Next();
    }

    std::string ExpectSymbol() {
        if (token_.kind != TokenKind::Symbol) Expected("Identifier");
        std::string text = std::move(token_.text);
        Next();
        return text;
    }

    // Paired with a decrement at the normal end of each caller; after an error the parser is
    // abandoned, so the count does not matter.
    void Enter() {
        if (++depth_ > kMaxStreamNesting) Error("Nesting too deep");
    }

    // object := ("object" | "inherited" | "inline") [Name ":"] Class ["[" n "]"]
    //           {property} {object} "end"
    void ParseObject() {
        Enter();
        if (!AtObject()) Expected("'object'");
        // The flag is taken from the keyword before Next consumes it.
        uint8_t flags = IsSymbol("inherited") ? ffInherited : IsSymbol("inline") ? ffInline : 0;
        Next();
        std::string name;
        // The first symbol is the class unless a ':' follows, in which case it was the name:
        // "object Form1: TForm" names the object, while "object TForm" leaves the name empty.
        std::string className = ExpectSymbol();
        if (IsChar(':')) {
            Next();
            name = std::move(className);
            className = ExpectSymbol();
        }
        int32_t childPos = 0;
        if (IsChar('[')) {
            Next();
            // The prefix stores the position as 32 bits, so a larger integer is refused here
            // rather than cut down.
            if (token_.kind != TokenKind::Integer || token_.integer < INT32_MIN ||
                token_.integer > INT32_MAX)
                Expected("Integer");
            childPos = static_cast<int32_t>(token_.integer);
            flags |= ffChildPos;
            Next();
            ExpectChar(']');
        }
        // Runs the writer calls through Write, so an EWriteError such as an over-long name becomes
        // a parser error with a line number.
        Write([&] {
            writer_.WritePrefix(flags, childPos);
            writer_.WriteStr(className);
            writer_.WriteStr(name);
        });
        while (token_.kind != TokenKind::End && !AtObject() && !IsSymbol("end")) ParseProperty();
        // Closes the property list before any child, in the order TextWriter and the reader
        // expect.
        writer_.WriteListEnd();
        while (AtObject()) ParseObject();
        if (!IsSymbol("end")) Expected("'end'");
        Next();
        writer_.WriteListEnd();
        --depth_;
    }

    // property := Name {"." Name} "=" value
    void ParseProperty() {
        // Dotted parts are joined into one name, so "Font.Style = [fsBold]" writes the name
        // "Font.Style"; the name is written before the value.
        std::string name = ExpectSymbol();
        while (IsChar('.')) {
            Next();
            name += '.';
            name += ExpectSymbol();
        }
        ExpectChar('=');
        Write([&] { writer_.WriteStr(name); });
        ParseValue();
    }

    // value := integer | float | string {"+" string} | identifier | set | list
    //        | collection | binary
    void ParseValue() {
        // Scalars are written straight from the token. A Char goes on to the second switch; at
        // End, Expected throws, so no case falls through.
        switch (token_.kind) {
            case TokenKind::Integer:
                writer_.WriteInteger(token_.integer);
                Next();
                return;
            case TokenKind::Float:
                WriteFloat();
                Next();
                return;
            case TokenKind::String:
                ParseString();
                return;
            case TokenKind::Symbol: {
                // Any symbol, True, False and nil included, is written as an identifier.
                const std::string ident = std::move(token_.text);
                Write([&] { writer_.WriteIdent(ident); });
                Next();
                return;
            }
            case TokenKind::Char:
                break;
            case TokenKind::End:
                Expected("Value");
        }
        switch (token_.ch) {
            case '[':
                ParseSet();
                return;
            case '(':
                ParseList();
                return;
            case '<':
                ParseCollection();
                return;
            case '{':
                ParseBinary();
                return;
            default:
                Expected("Value");
        }
    }

    // The suffix picks the writer call. Single is parsed as float, and currency goes through
    // ParseCurrency so it is never rounded through a double. Date and a plain float are parsed as
    // double. from_chars fails on out-of-range text such as "1e999", which is reported as an
    // invalid number.
    void WriteFloat() {
        const std::string& text = token_.text;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        switch (token_.suffix) {
            case 's': {
                float value;
                if (std::from_chars(first, last, value).ec != std::errc{})
                    Error("Invalid number " + text);
                writer_.WriteSingle(value);
                return;
            }
            case 'c':
                writer_.WriteCurrency(ParseCurrency(text));
                return;
            default: {
                double value;
                if (std::from_chars(first, last, value).ec != std::errc{})
                    Error("Invalid number " + text);
                if (token_.suffix == 'd')
                    writer_.WriteDate(value);
                else
                    writer_.WriteFloat(value);
                return;
            }
        }
    }

    // A decimal number scaled by 10000, exactly.
    int64_t ParseCurrency(const std::string& text) const {
        // Reads sign, digits and an optional point, then scales to four decimals. "-12.5" gives
        // 125 with one fraction digit, the loop below multiplies by 10 three times to 125000, and
        // the result is -125000, which FormatCurrency prints back as "-12.5".
        size_t i = 0;
        const bool negative = i < text.size() && text[i] == '-';
        if (negative) ++i;
        uint64_t scaled = 0;
        int fractionDigits = -1;
        for (; i < text.size(); ++i) {
            if (text[i] == '.' && fractionDigits < 0) {
                fractionDigits = 0;
                continue;
            }
            // Rejects a fifth fraction digit, a second point and an exponent, since none of them
            // is a digit.
            if (!IsDigit(text[i]) || fractionDigits == 4) Error("Invalid currency value " + text);
            if (fractionDigits >= 0) ++fractionDigits;
            // Keeps scaled * 10 + 9 within 64 bits before the digit is added.
            if (scaled > (std::numeric_limits<uint64_t>::max() - 9) / 10)
                Error("Currency value too large " + text);
            scaled = scaled * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        for (int d = fractionDigits < 0 ? 0 : fractionDigits; d < 4; ++d) {
            if (scaled > std::numeric_limits<uint64_t>::max() / 10)
                Error("Currency value too large " + text);
            scaled *= 10;
        }
        // The negative limit is one larger so the most negative 64-bit value can be written.
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        if (scaled > limit) Error("Currency value too large " + text);
        return negative ? static_cast<int64_t>(0 - scaled) : static_cast<int64_t>(scaled);
    }

    // Pieces joined by '+' become one value, which undoes ConvertString's split. A value with
    // every unit below 0x80 is written narrow; any higher unit makes it wide.
    void ParseString() {
        std::u16string value = std::move(token_.string);
        Next();
        while (IsChar('+')) {
            Next();
            if (token_.kind != TokenKind::String) Expected("String");
            value += token_.string;
            Next();
        }
        bool ascii = true;
        for (char16_t c : value) ascii = ascii && c < 0x80;
        Write([&] {
            // Each unit is below 0x80 here, so narrowing each one to a char keeps it.
            if (ascii)
                writer_.WriteString(std::string(value.begin(), value.end()));
            else
                writer_.WriteWideString(value);
        });
    }

    // "[]" is an empty set. Names are separated by commas, and a trailing comma fails in
    // ExpectSymbol.
    void ParseSet() {
        Next();
        std::vector<std::string> names;
        if (!IsChar(']')) {
            names.push_back(ExpectSymbol());
            while (IsChar(',')) {
                Next();
                names.push_back(ExpectSymbol());
            }
        }
        ExpectChar(']');
        Write([&] { writer_.WriteSet(names); });
    }

    // Items take no separators. An unclosed list reaches End, where ParseValue throws, so the loop
    // cannot run forever.
    void ParseList() {
        Enter();
        Next();
        writer_.WriteListBegin();
        while (!IsChar(')')) ParseValue();
        Next();
        writer_.WriteListEnd();
        --depth_;
    }

    // collection := "<" {"item" ["[" n "]"] {property} "end"} ">"
    void ParseCollection() {
        Enter();
        Next();
        // The index is written as an integer before the item's list begin, the order in which
        // ConvertCollection reads it back.
        writer_.WriteValue(vaCollection);
        while (IsSymbol("item")) {
            Next();
            if (IsChar('[')) {
                Next();
                if (token_.kind != TokenKind::Integer || token_.integer < INT32_MIN ||
                    token_.integer > INT32_MAX)
                    Expected("Integer");
                writer_.WriteInteger(token_.integer);
                Next();
                ExpectChar(']');
            }
            writer_.WriteListBegin();
            while (token_.kind != TokenKind::End && !IsSymbol("end")) ParseProperty();
            if (!IsSymbol("end")) Expected("'end'");
            Next();
            writer_.WriteListEnd();
        }
        ExpectChar('>');
        writer_.WriteListEnd();
        --depth_;
    }

    // binary := "{" {hex digit pair, blanks anywhere} "}"; read straight from
    // the text, which the tokenizer has not gone past.
    void ParseBinary() {
        std::string bytes;
        int high = -1;
        for (;; ++pos_) {
            if (pos_ >= text_.size()) Error("'}' expected");
            const char c = text_[pos_];
            if (c == '}') break;
            // Counting newlines keeps line_ right for the tokens after the value.
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (!IsHexDigit(c)) Error("Invalid binary value");
            if (high < 0) {
                high = HexValue(c);
            } else {
                bytes += static_cast<char>(high * 16 + HexValue(c));
                high = -1;
            }
        }
        if (high >= 0) Error("Invalid binary value");
        // Steps past '}' so that Next scans the token after the value.
        ++pos_;
        writer_.WriteBinary(bytes.data(), bytes.size());
        Next();
    }

    // Writer errors (a name longer than 255) are errors of the text.
    template <typename F>
    void Write(F write) {
        try {
            write();
        } catch (const EWriteError& e) {
            Error(e.Message());
        }
    }

    // ---- tokenizer ----------------------------------------------------------------

    void Next() {
        // Blanks are skipped first, so the token's line is the line where it starts. A '-' counts
        // as part of a number only when a digit or '$' follows; otherwise it is a Char.
        SkipBlanks();
        token_ = Token();
        token_.line = line_;
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        if (IsLetter(c)) {
            const size_t start = pos_;
            while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
            token_.kind = TokenKind::Symbol;
            token_.text = std::string(text_.substr(start, pos_ - start));
        } else if (IsDigit(c) || c == '$' ||
                   (c == '-' && pos_ + 1 < text_.size() &&
                    (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
            ScanNumber();
        } else if (c == '\'' || c == '#') {
            ScanString();
        } else if (c == '{') {
            ++pos_;  // ParseBinary reads on from here
            token_.kind = TokenKind::Char;
            token_.ch = c;
        } else {
            ++pos_;
            token_.kind = TokenKind::Char;
            token_.ch = c;
        }
    }

    // Only space, tab, CR and LF count as blanks; the text has no comment syntax.
    void SkipBlanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') ++line_;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++pos_;
        }
    }

    void ScanNumber() {
        const size_t start = pos_;
        const bool negative = text_[pos_] == '-';
        if (negative) ++pos_;
        // "$" with no hex digits, or more than 16 of them, fails in from_chars. A leading '-'
        // negates the unsigned pattern, so "-$1" is -1.
        if (pos_ < text_.size() && text_[pos_] == '$') {
            ++pos_;
            const size_t digits = pos_;
            while (pos_ < text_.size() && IsHexDigit(text_[pos_])) ++pos_;
            uint64_t value = 0;
            const auto result =
                std::from_chars(text_.data() + digits, text_.data() + pos_, value, 16);
            if (digits == pos_ || result.ec != std::errc{})
                Error("Invalid number " + std::string(text_.substr(start, pos_ - start)));
            token_.kind = TokenKind::Integer;
            // Hex numbers are bit patterns: $FFFFFFFFFFFFFFFF is -1.
            token_.integer = static_cast<int64_t>(negative ? 0 - value : value);
            return;
        }
        bool isFloat = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsDigit(c)) {
                ++pos_;
            } else if (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
                isFloat = true;
                ++pos_;
            } else if ((c == 'e' || c == 'E') && pos_ + 1 < text_.size() &&
                       (IsDigit(text_[pos_ + 1]) ||
                        ((text_[pos_ + 1] == '+' || text_[pos_ + 1] == '-') &&
                         pos_ + 2 < text_.size() && IsDigit(text_[pos_ + 2])))) {
                isFloat = true;
                // Steps over 'e' and its sign or first digit; the loop then takes the rest.
                // "1.5e-3" scans as one float.
                pos_ += 2;
            } else {
                break;
            }
        }
        const std::string number(text_.substr(start, pos_ - start));
        // A letter right after the number is its suffix, which also makes an integer text such as
        // "5d" a Float. Any letter other than s, c or d fails: "12px" reports "Invalid number
        // 12p".
        if (pos_ < text_.size() && IsLetter(text_[pos_])) {
            const char suffix = static_cast<char>(text_[pos_] | 0x20);
            if (suffix != 's' && suffix != 'c' && suffix != 'd')
                Error("Invalid number " + number + text_[pos_]);
            ++pos_;
            token_.kind = TokenKind::Float;
            token_.text = number;
            token_.suffix = suffix;
            return;
        }
        if (isFloat) {
            token_.kind = TokenKind::Float;
            token_.text = number;
            return;
        }
        int64_t value = 0;
        // The whole text must fit in a signed 64-bit value; 9223372036854775808 is out of range
        // and fails.
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec != std::errc{} || result.ptr != number.data() + number.size())
            Error("Invalid number " + number);
        token_.kind = TokenKind::Integer;
        token_.integer = value;
    }

    // string := {"'" text "'" | "#" code}
    void ScanString() {
        // Quoted runs and codes with no blanks between them form one token, as in 'a'#13#10'b'.
        // Quoted bytes are decoded as UTF-8, a doubled quote is one quote, and a run may not cross
        // a line end. The loop stops at the first character that is neither a quote nor '#'.
        token_.kind = TokenKind::String;
        std::u16string& value = token_.string;
        while (pos_ < text_.size()) {
            if (text_[pos_] == '\'') {
                ++pos_;
                std::string raw;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                        Error("Unterminated string");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            raw += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    raw += text_[pos_++];
                }
                value += Utf8ToWide(raw);
            } else if (text_[pos_] == '#') {
                ++pos_;
                const bool hex = pos_ < text_.size() && text_[pos_] == '$';
                if (hex) ++pos_;
                const size_t digits = pos_;
                while (pos_ < text_.size() &&
                       (hex ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_])))
                    ++pos_;
                unsigned code = 0;
                const auto result = std::from_chars(text_.data() + digits, text_.data() + pos_,
                                                    code, hex ? 16 : 10);
                // A code takes exactly one UTF-16 unit, so anything above 0xFFFF is refused; #$41
                // and #65 give the same unit.
                if (digits == pos_ || result.ec != std::errc{} || code > 0xFFFF)
                    Error("Invalid character code");
                value += static_cast<char16_t>(code);
            } else {
                break;
            }
        }
    }

    std::string_view text_;
    TWriter& writer_;
    size_t pos_ = 0;
    int line_ = 1;
    Token token_;
    int depth_ = 0;
};

}  // namespace

void ObjectTextToBinary(TStream& input, TStream& output) {
    // Reads from the current position to the end. A position past the end gives empty text, which
    // fails with "'object' expected".
    std::string text(static_cast<size_t>(std::max<int64_t>(0, input.Size() - input.Position())),
                     '\0');
    input.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    TWriter writer(output);
    TextParser(text, writer).Convert();
}

void ObjectBinaryToText(TStream& input, TStream& output) {
    TReader reader(input);
    // The whole text is built before anything is written, so a failed conversion leaves the output
    // untouched.
    const std::string text = TextWriter(reader).Convert();
    output.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::string ObjectTextToBinary(std::string_view text) {
    TStringStream output;
    TWriter writer(output);
    TextParser(text, writer).Convert();
    return output.DataString();
}

std::string ObjectBinaryToText(std::string_view binary) {
    TStringStream input{std::string(binary)};
    TReader reader(input);
    return TextWriter(reader).Convert();
}

void ReadComponentFromText(std::string_view text, TComponent& root) {
    // Text is first turned into binary, then read into the given root.
    TStringStream binary(ObjectTextToBinary(text));
    ReadComponentFromStream(binary, root);
}

std::unique_ptr<TComponent> ReadComponentFromText(std::string_view text) {
    TStringStream binary(ObjectTextToBinary(text));
    // Same text-to-binary step, but the component is created by ReadComponentFromStream.
    return ReadComponentFromStream(binary);
}

std::string WriteComponentToText(TComponent& root) {
    TStringStream binary;
    WriteComponentToStream(binary, root);
    // The component is written to binary and converted back with TextWriter, so a NaN or infinite
    // float in it throws EWriteError.
    return ObjectBinaryToText(binary.DataString());
}

}  // namespace runtime
