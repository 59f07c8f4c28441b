#pragma once

// A grammar document compiled into a flat table for the matcher: element
// kinds decided, attributes read and unescaped once, rule references
// resolved to indexes, error codes resolved to their messages.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/intermediate_form.h"
#include "script/xml_tree.h"

namespace script {

enum class GrammarKind : uint8_t {
    Rule,  // a child of the grammar root
    Char,
    Keyword,
    Ident,
    Number,
    String,
    FrString,
    Eol,
    Sequence,
    Switch,
    OptionalSwitch,
    Loop,
    OptionalLoop,
    Optional,
    Reference,
};

// What an element's `node` asks for.
enum class NodeRole : uint8_t {
    None,
    Element,  // wrap the element's output in an element of that name
    Expr,     // as Element, with the end position as "pos1"
    Uses,     // include the units named in the output
};

// A token an element must begin with. When the text ahead is none of an
// element's guards, the element fails at its first token without recording
// an error or writing output, so the matcher may skip it.
struct GrammarGuard {
    bool keyword = false;  // a word; else one punctuation character
    bool skipBlanks = true;
    char punctuation = 0;  // !keyword
    int word = -1;         // keyword: the text's number among GuardWord()s
};

// An element's guards as sets, so that the text ahead is tested against all
// of them at once: the punctuation characters read after blanks and where
// the element starts, and the numbers of the keywords.
struct GuardSet {
    std::array<uint64_t, 4> afterBlanks{};
    std::array<uint64_t, 4> here{};
    std::vector<uint64_t> words;  // by GuardWord() number; empty: no keyword
    bool anyHere = false;

    static bool Has(const std::array<uint64_t, 4>& set, char c) {
        const auto code = static_cast<unsigned char>(c);
        return ((set[code >> 6] >> (code & 63)) & 1) != 0;
    }
    bool HasWord(int word) const {
        const auto at = static_cast<size_t>(word);
        return word >= 0 && (at >> 6) < words.size() && ((words[at >> 6] >> (at & 63)) & 1) != 0;
    }
};

// What the matcher reads of an element on every visit, in 32 bytes: two
// elements to a cache line, the whole table of a grammar in a few
// kilobytes. What an element says in text beside its `text` is in its
// GrammarTexts, read when it matches or fails.
struct alignas(32) GrammarElement {
    GrammarKind kind = GrammarKind::Sequence;
    NodeRole nodeRole = NodeRole::None;
    bool skipBlanks : 1 = true;    // `skip` is not "0"
    bool clearsError : 1 = false;  // `skip` is "1"
    bool terminating : 1 = false;  // `term` is "1"
    bool hasErr : 1 = false;
    bool hasAdd : 1 = false;
    bool hasAddText : 1 = false;
    // A char "." directly followed by a keyword element: a member access,
    // which the range operator ".." never starts.
    bool memberDot : 1 = false;
    // Loops and optional parts are guarded by their first part: refused,
    // a loop fails and an optional part matches empty text, both without
    // entering it.
    bool guardsFirstPart : 1 = false;
    int target = -1;  // Reference: the rule's index; -1 when undefined
    int firstChild = 0;
    int childCount = 0;
    int guardSet = -1;  // into the guard sets; -1: unguarded
    // `text`, lower case, in the grammar's character store.
    uint32_t textAt = 0;
    uint32_t textSize = 0;

    bool Guarded() const { return guardSet >= 0; }
};
static_assert(sizeof(GrammarElement) == 32, "two elements to a cache line");

// The rest of an element: its texts and where its guards are.
struct GrammarTexts {
    std::string node;  // `node`, lower case
    std::string add;
    std::string addText;  // `addtext`, escaped for the intermediate form
    std::string errMessage;
    int firstGuard = 0;
    int guardCount = 0;  // 0: unguarded
};

class CompiledGrammar {
  public:
    // Every child of `root` becomes a rule; rules are elements 0..n-1 in the
    // order of the root's children.
    explicit CompiledGrammar(const TscXMLItem& root);

    int Count() const { return static_cast<int>(elements_.size()); }
    const GrammarElement& Element(int index) const { return elements_[static_cast<size_t>(index)]; }
    // The element's `text`, lower case.
    std::string_view Text(const GrammarElement& e) const {
        return std::string_view(chars_).substr(e.textAt, e.textSize);
    }
    const GrammarTexts& Texts(const GrammarElement& e) const {
        return texts_[static_cast<size_t>(&e - elements_.data())];
    }
    std::span<const int> Children(const GrammarElement& e) const {
        return std::span<const int>(children_).subspan(static_cast<size_t>(e.firstChild),
                                                       static_cast<size_t>(e.childCount));
    }
    std::span<const GrammarGuard> Guards(const GrammarElement& e) const {
        const GrammarTexts& texts = Texts(e);
        return std::span<const GrammarGuard>(guards_).subspan(
            static_cast<size_t>(texts.firstGuard), static_cast<size_t>(texts.guardCount));
    }
    // The guards of a guarded element as sets.
    const GuardSet& GuardSetOf(const GrammarElement& e) const {
        return guardSets_[static_cast<size_t>(e.guardSet)];
    }
    // The rule named "program", -1 when the grammar has none.
    int ProgramRule() const { return program_; }
    // The number of the keyword guards' text that a word read ahead is
    // (compared as the tokenizer compares keywords), -1 when none.
    int GuardWord(std::string_view word, bool caseSensitive) const;

  private:
    // Compiles `item` into slot `ruleSlot` (a rule) or a new slot (-1).
    int Compile(const TscXMLItem& item, int ruleSlot, int depth);
    GrammarElement& At(int index) { return elements_[static_cast<size_t>(index)]; }
    // Collects the guards of element `index` into `out`; false when the
    // element is unguarded (it may match empty text, record an error, or
    // begin with something other than a fixed token).
    bool CollectGuards(int index, std::vector<GrammarGuard>& out, std::vector<char>& visiting);
    int GuardWordNumber(const std::string& text);
    void IndexGuardWords();
    void MakeGuardSets();

    // The grammar document, read while compiling only.
    const TscXMLItem& root_;
    const TscXMLItem* errors_ = nullptr;
    std::vector<GrammarElement> elements_;
    std::vector<GrammarTexts> texts_;  // by element
    std::string chars_;                // the elements' `text`s
    std::vector<int> children_;
    std::vector<GrammarGuard> guards_;
    std::vector<GuardSet> guardSets_;
    std::vector<std::string> guardWords_;  // lower case, each once
    std::vector<int> guardWordSlots_;      // by folded hash: number + 1, 0 free
    size_t longestGuardWord_ = 0;
    int program_ = -1;
};

// A grammar document with its compiled form, shared read-only by every
// parser that selects the grammar.
class LoadedGrammar {
  public:
    explicit LoadedGrammar(std::string_view grammarText);

    const TscXMLDocument& Document() const { return document_; }
    const CompiledGrammar& Compiled() const { return compiled_; }

    // The grammar's `types` element, which closes every intermediate form
    // (an empty one when the grammar has none).
    const IntermediateForm& Types() const { return *types_; }
    // Its aliases: the name a type is written with, and the type it stands
    // for.
    struct TypeAlias {
        std::string name;
        std::string type;
    };
    const std::vector<TypeAlias>& TypeAliases() const { return aliases_; }

  private:
    TscXMLDocument document_;
    CompiledGrammar compiled_;
    std::unique_ptr<IntermediateForm> types_;
    std::vector<TypeAlias> aliases_;
};

}  // namespace script
