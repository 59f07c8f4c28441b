#pragma once

// The lexical layer of the HTML parser: characters with line ends folded,
// comments, declarations and include comments, tags with their attributes,
// entities and text runs, each character carrying its source position.
// The tree builder drives it token by token.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/attributes.h"
#include "controls/html/symbols.h"
#include "runtime/exceptions.h"

namespace html {

using runtime::Exception;
RUNTIME_DECLARE_EXCEPTION(EParseError, Exception);

// An include comment <!--#command NAME="value" ...-->: the handler gets the
// command as written and one line NAME="value" per parameter, and returns
// the text to read in the comment's place (empty: nothing).
using TIncludeEvent = std::function<void(
    const std::string& command, const std::vector<std::string>& params, std::string& text)>;

// The end of the text. Byte 26 inside a page is an ordinary character.
inline constexpr int kEofChar = 256;

class ThlTokenizer {
  public:
    // Starts reading text (which must outlive the parse) at its beginning.
    void Start(std::string_view text);
    void SetIncludeHandler(TIncludeEvent handler) { onInclude_ = std::move(handler); }

    void GetChar();
    void SkipBlanks();
    void GetToken();
    // Reads raw characters past the end tag "</name ...>" (name in upper
    // case), for bodies that are no HTML (scripts). With body, the text
    // before the end tag is kept there (line ends as CR LF, at most
    // kMaxScriptText bytes).
    void SkipPastEndTag(std::string_view name, std::string* body = nullptr);

    // The current token.
    Symbol Sy = EofSy;
    int HeadingLevel = 0;
    TokenObj Token;
    TAttributeList Attributes;

    // The current character as read and its upper-case copy (kEofChar at
    // the end of the text).
    int LCh = kEofChar;
    int Ch = kEofChar;
    int32_t SourcePos = -1;
    int32_t TagPosition = 0;

    bool InPre = false;
    bool NoBreak = false;
    bool InScript = false;
    bool SuppressParaSpace = false;
    // The code page the text is kept in (0: the system's; 65001: UTF-8).
    // References give their characters in it, a non-breaking blank the
    // one byte 160 that marks it in every page.
    unsigned CodePage = 0;
    // The current token is a reference to a character the code page lacks,
    // given as UTF-8.
    bool TokenUtf8 = false;

  protected:
    // Where a reference stands: in an attribute value a name that runs on
    // into "=" is a query's parameter ("?id=3&lang=en"), no reference.
    enum class EntityPlace { Text, AttributeValue };

    // Reads the entity at "&" into a token (as written when unknown). A
    // character the code page lacks is "?", or, given utf8, UTF-8 with
    // *utf8 set. A name without its ";" gives its character only when it
    // is one of the old names pages wrote so, and in an attribute value
    // only when no "=" follows.
    bool GetEntity(TokenObj& into, bool* utf8 = nullptr, EntityPlace place = EntityPlace::Text);

  private:
    int ReadRaw();
    void NextRawChar();
    int PeekRaw() const;
    void SkipComment();
    void SkipDeclaration();
    void DoInclude();

    bool GetTag();
    bool GetText();
    bool ReadAttribute(Symbol& sym, std::string& name, int32_t& value, std::string& text);
    bool GetQuotedValue(std::string& text, int32_t& value);
    bool GetNumber(std::string& text, int32_t& value);
    void GetUnquotedValue(std::string& text);

    std::string_view main_;
    size_t mainPos_ = 0;
    std::string include_;
    size_t includePos_ = 0;
    bool inInclude_ = false;
    bool inComment_ = false;
    // A digit other than 1 to 6 after a heading's H: text that follows the
    // tag (its source position, or -1 when there is none).
    char headingDigit_ = 0;
    int32_t headingDigitPos_ = -1;
    enum class LineEnd { None, CR, LF } lastEnd_ = LineEnd::None;
    TIncludeEvent onInclude_;
};

}  // namespace html
