#pragma once

// The tree-building layer of the HTML parser: turns tokens into the
// document model (text blocks, spacers, rules, list items, fonts, links,
// anchors). Tables, preformatted text, the options of a SELECT, the body of a
// TEXTAREA, scripts and image maps come with their own readers.

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/document.h"
#include "controls/html/section.h"
#include "controls/html/tokenizer.h"

namespace html {

// Anchor names (upper case, without a leading "#") and their blocks.
using TNameList = std::map<std::string, TSectionBase*>;

class ThlParser : public ThlTokenizer, public TBuildState {
  public:
    using TMetaEvent = std::function<void(const std::string& httpEq, const std::string& name,
                                          const std::string& content)>;
    using TSoundEvent = std::function<void(const std::string& src, int32_t loop, bool terminate)>;

    // Parses HTML into the given, empty document. Whatever goes wrong ends
    // the parse with what was built so far.
    void ParseHtml(std::string_view text, TSectionList& list, TNameList* names);
    // Reads plain text into the given, empty document: shown whole, as
    // written, a line a line in the fixed-pitch font.
    void ParseText(std::string_view text, TSectionList& list);

    TMetaEvent OnMeta;
    TSoundEvent OnSoundRequest;
    // The document belongs to a viewer (margins and META character sets
    // apply).
    bool InViewer = true;
    // Tests and fuzzing clear it, so a fault the parse would hide fails.
    bool CatchAll = true;

    std::string Title;
    std::string Base;
    std::string BaseTarget;
    std::string HttpEq, MetaName, MetaContent;

    // The character set META CONTENT names, else the document's.
    static uint8_t CharsetFromContent(std::string_view content, uint8_t fallback);

  private:
    using SymbolSet = std::bitset<256>;

    void Init(TSectionList& list, TNameList* names);
    void Parse();
    void DoBody(int32_t level, const SymbolSet& ends);
    void DoCommon(int32_t level);
    // A tag that only changes the font (bold, italic, fixed pitch, the end
    // of a font tag...): its change made; false for any other tag.
    bool DoFontChange(Symbol sy);
    void DoLineBreak(int32_t level);
    void DoListControl(int32_t level);
    void DoLists(int32_t level, Symbol tag, const SymbolSet& ends);
    bool DoFont(Symbol sy);
    bool DoBigSmall(Symbol sy);
    void DoBodyTag();
    void DoMeta();
    void DoSound();
    void DoBase();
    void DoHeading(int32_t level);
    void DoParagraph(int32_t level);
    void DoAnchor(int32_t level);
    void LooseListItem();
    void CenterOrDiv(int32_t level, const SymbolSet& ends);
    void SkipBodyTo(Symbol end);
    void DoMap();
    void DoScript();
    void DoPre(int32_t level);
    size_t BeginPreformatted(int32_t level);
    void StartPreLine(int32_t level);
    void EndPreformatted(size_t fontCount);
    void DoPlainText();
    void DoTable(int32_t level);
    void DoSelect(class TFormControlObj& control);
    void DoTextArea(class TFormControlObj& control);

    TMyFont& CurFont() { return fontStack_.back(); }
    bool PushFont();
    void PopFont();
    void ApplyFont();
    void EnsureSection(int32_t level);
    // Adds the text token to the current section (which must exist): a
    // reference to a character the page's set lacks goes in a run of
    // UTF-8 of its own.
    void AddTextToken();
    // The text token in the page's set (such a reference a "?").
    std::string TokenText() const;
    void AddSection();
    std::unique_ptr<TSection> NewSection(int32_t level, int justify);
    void EndLink();
    int AlignOf(int def) const;

    static bool IsInline(Symbol sy);
    static bool IsCommon(Symbol sy);
    static bool IsListStart(Symbol sy);
    static bool IsListEnd(Symbol sy);

    TSectionList* list_ = nullptr;
    TCell* cell_ = nullptr;
    TNameList* names_ = nullptr;
    std::unique_ptr<TSection> section_;
    std::vector<TMyFont> fontStack_;
    TUrlTarget link_;
    bool inLink_ = false;
    int32_t baseFontSize_ = 3;
    int justify_ = 1;
    int depth_ = 0;
    int skippedLists_ = 0;
};

}  // namespace html
