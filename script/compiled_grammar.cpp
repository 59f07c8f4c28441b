/*
 * Turns a grammar given as small-XML text into the flat tables a matcher reads. LoadedGrammar
 * parses the text into a document, hands its root to CompiledGrammar, and reads the `types`
 * element into an intermediate form and a list of aliases. CompiledGrammar compiles each root
 * child into a rule slot and appends nested elements after the rules. It then points parents past
 * references that add nothing and collects for each element the fixed tokens it must begin with.
 * Last, it numbers and hashes the guard keywords and packs each element's guards into bitsets,
 * each step reading what the one before built.
 */
#include "script/compiled_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/strings.h"
#include "script/errors.h"
#include "script/tokenizer.h"

namespace script {

namespace {

// There is one row per element name a grammar may use, and names are compared in lower case.
struct KindName {
    std::string_view name;
    GrammarKind kind;
};

constexpr KindName kKindNames[] = {
    {"char", GrammarKind::Char},         {"keyword", GrammarKind::Keyword},
    {"ident", GrammarKind::Ident},       {"number", GrammarKind::Number},
    {"string", GrammarKind::String},     {"frstring", GrammarKind::FrString},
    {"eol", GrammarKind::Eol},           {"sequence", GrammarKind::Sequence},
    {"switch", GrammarKind::Switch},     {"optionalswitch", GrammarKind::OptionalSwitch},
    {"loop", GrammarKind::Loop},         {"optionalloop", GrammarKind::OptionalLoop},
    {"optional", GrammarKind::Optional},
};
// Every kind an element name gives: all but rules and references.
static_assert(std::size(kKindNames) == static_cast<size_t>(GrammarKind::Optional),
              "each element kind read from a name has its row");

// Any name not in the table is taken as a reference to the rule of that name, which Compile
// resolves to an index.
GrammarKind KindOf(std::string_view lowerName) {
    for (const KindName& k : kKindNames)
        if (k.name == lowerName) return k.kind;
    return GrammarKind::Reference;
}

// Grammars come from the registry, not from scripts; the cap only keeps a
// broken one from exhausting the stack.
constexpr int kMaxGrammarDepth = 200;

// The document is returned by value so that LoadedGrammar keeps it as a member and compiles from
// its root.
TscXMLDocument ParseGrammar(std::string_view grammarText) {
    TscXMLDocument document;
    document.LoadFromString(grammarText);
    return document;
}

}  // namespace

// `document_` is declared before `compiled_`, so the document is loaded before the compiler reads
// its root.
LoadedGrammar::LoadedGrammar(std::string_view grammarText)
    : document_(ParseGrammar(grammarText)), compiled_(document_.Root()) {
    const TscXMLItem& root = document_.Root();
    const int at = root.Find("types");
    // A grammar without `types` still gets a form, built from an empty element named "types", so
    // Types() always has one.
    if (at < 0) {
        TscXMLItem empty;
        empty.Name = "types";
        types_ = IntermediateForm::FromXml(empty);
        return;
    }
    const TscXMLItem& types = root.Items(at);
    types_ = IntermediateForm::FromXml(types);
    // Each child of `types` with a nonempty `type` attribute becomes an alias from the child's
    // name to that type.
    for (int i = 0; i < types.Count(); ++i) {
        std::string type = types.Items(i).Prop("type");
        if (!type.empty()) aliases_.push_back({types.Items(i).Name, std::move(type)});
    }
}

CompiledGrammar::CompiledGrammar(const TscXMLItem& root) : root_(root) {
    // Error messages are read from parser/errors. Without that element, elements with `err` keep
    // an empty message.
    const int parser = root.Find("parser");
    if (parser >= 0) {
        const int errors = root.Items(parser).Find("errors");
        if (errors >= 0) errors_ = &root.Items(parser).Items(errors);
    }
    // Rules take the first slots, so a rule's index is its place among the
    // root's children; their elements are appended after them.
    elements_.resize(static_cast<size_t>(root.Count()));
    texts_.resize(elements_.size());
    // Rule slot i is root child i, sized before compiling, so every nested element is appended
    // past all rules.
    for (int i = 0; i < root.Count(); ++i) Compile(root.Items(i), i, 0);
    // `program_` is Find's result, negative when no rule is named "program".
    program_ = root.Find("program");

    // A reference that adds nothing of its own matches exactly when its rule
    // does, so its parent can point at the rule: one matcher call less per
    // rule entered.
    for (int& child : children_) {
        const GrammarElement& e = elements_[static_cast<size_t>(child)];
        if (e.kind == GrammarKind::Reference && e.target >= 0 && e.nodeRole == NodeRole::None &&
            !e.hasAdd && !e.hasErr && e.childCount == 0)
            child = e.target;
    }

    // `visiting` marks the elements on the current collection path and is shared by all calls. A
    // rule that reaches itself again before any token is therefore left unguarded instead of
    // recursing forever.
    std::vector<char> visiting(elements_.size(), 0);
    for (size_t i = 0; i < elements_.size(); ++i) {
        GrammarElement& e = elements_[i];
        std::vector<GrammarGuard> guards;
        bool guarded = false;
        // Loops and optional parts collect the guards of their first part, and an optional switch
        // those of every alternative; `guardsFirstPart` records this. Any other element is
        // collected as itself.
        switch (e.kind) {
            case GrammarKind::Loop:
            case GrammarKind::OptionalLoop:
            case GrammarKind::Optional:
                guarded =
                    e.childCount > 0 &&
                    CollectGuards(children_[static_cast<size_t>(e.firstChild)], guards, visiting);
                e.guardsFirstPart = guarded;
                break;
            case GrammarKind::OptionalSwitch:
                guarded = e.childCount > 0;
                for (int c = 0; c < e.childCount && guarded; ++c)
                    guarded = CollectGuards(children_[static_cast<size_t>(e.firstChild + c)],
                                            guards, visiting);
                e.guardsFirstPart = guarded;
                break;
            default:
                guarded = CollectGuards(static_cast<int>(i), guards, visiting);
                break;
        }
        // An element's guards are stored in `guards_` as one contiguous run, found again through
        // `firstGuard` and `guardCount`.
        if (!guarded) continue;
        texts_[i].firstGuard = static_cast<int>(guards_.size());
        texts_[i].guardCount = static_cast<int>(guards.size());
        guards_.insert(guards_.end(), guards.begin(), guards.end());
    }
    IndexGuardWords();
    MakeGuardSets();
}

void CompiledGrammar::MakeGuardSets() {
    // There is one bit per guard word, so 70 words need two 64-bit words. This runs after
    // IndexGuardWords, when the word list is complete.
    const size_t wordWords = (guardWords_.size() + 63) / 64;
    for (GrammarElement& e : elements_) {
        if (Texts(e).guardCount == 0) continue;
        GuardSet set;
        for (const GrammarGuard& guard : Guards(e)) {
            if (guard.keyword) {
                // The keyword bitset is allocated only for an element with a keyword guard, and
                // `words` stays empty otherwise.
                if (set.words.empty()) set.words.assign(wordWords, 0);
                const auto at = static_cast<size_t>(guard.word);
                set.words[at >> 6] |= uint64_t{1} << (at & 63);
                continue;
            }
            // A character code picks one of four 64-bit words by its top two bits and a bit by its
            // low six, so '(' (code 40) sets bit 40 of word 0. Guards read after blanks and guards
            // read in place go to separate sets, and `anyHere` notes that the second one is used.
            const auto code = static_cast<unsigned char>(guard.punctuation);
            std::array<uint64_t, 4>& chars = guard.skipBlanks ? set.afterBlanks : set.here;
            chars[code >> 6] |= uint64_t{1} << (code & 63);
            set.anyHere = set.anyHere || !guard.skipBlanks;
        }
        // `guardSet` indexes `guardSets_`, and unguarded elements keep -1.
        e.guardSet = static_cast<int>(guardSets_.size());
        guardSets_.push_back(std::move(set));
    }
}

int CompiledGrammar::GuardWordNumber(const std::string& text) {
    // A linear search keeps each text once. The texts arrive lower case from Text.
    const auto at = std::find(guardWords_.begin(), guardWords_.end(), text);
    if (at != guardWords_.end()) return static_cast<int>(at - guardWords_.begin());
    guardWords_.push_back(text);
    return static_cast<int>(guardWords_.size()) - 1;
}

int CompiledGrammar::GuardWord(std::string_view word, bool caseSensitive) const {
    // A word longer than every guard word cannot be one, so it is refused before hashing. An empty
    // table means the grammar has no keyword guards.
    if (word.size() > longestGuardWord_ || guardWordSlots_.empty()) return -1;
    const size_t mask = guardWordSlots_.size() - 1;
    // This is linear probing from the hash until a free slot (0), and each slot holds a word
    // number plus one. Stored words are lower case, so a case-insensitive lookup relies on
    // FoldedHash giving every casing of a word the same hash.
    for (size_t at = FoldedHash(word) & mask; guardWordSlots_[at] != 0; at = (at + 1) & mask) {
        const int number = guardWordSlots_[at] - 1;
        const std::string& guard = guardWords_[static_cast<size_t>(number)];
        if (caseSensitive ? guard == word : runtime::SameText(guard, word)) return number;
    }
    return -1;
}

// Every position the matcher visits may ask for the word there.
void CompiledGrammar::IndexGuardWords() {
    // The table size is a power of two, at least 16 and at least four times the number of words,
    // so it is at most a quarter full and every probe ends at a free slot. 5 words need 20 and get
    // 32 slots; 3 words get 16.
    size_t slots = 16;
    while (slots < guardWords_.size() * 4) slots *= 2;
    guardWordSlots_.assign(slots, 0);
    for (size_t i = 0; i < guardWords_.size(); ++i) {
        longestGuardWord_ = std::max(longestGuardWord_, guardWords_[i].size());
        size_t at = FoldedHash(guardWords_[i]) & (slots - 1);
        while (guardWordSlots_[at] != 0) at = (at + 1) & (slots - 1);
        guardWordSlots_[at] = static_cast<int>(i) + 1;
    }
}

bool CompiledGrammar::CollectGuards(int index, std::vector<GrammarGuard>& out,
                                    std::vector<char>& visiting) {
    const GrammarElement& e = elements_[static_cast<size_t>(index)];
    // An element with `err` is unguarded because skipping it would skip the error it records. So
    // is an element already on the current path.
    if (e.hasErr || visiting[static_cast<size_t>(index)]) return false;
    switch (e.kind) {
        case GrammarKind::Char:
            // Only a one-character `char` becomes a guard, and its `skip` setting decides whether
            // blanks are read before it.
            if (e.textSize != 1) return false;
            out.push_back({false, e.skipBlanks, Text(e)[0], -1});
            return true;
        case GrammarKind::Keyword:
            // A keyword guard always reads after blanks, and an empty keyword text gives no guard.
            if (e.textSize == 0) return false;
            out.push_back({true, true, 0, GuardWordNumber(std::string(Text(e)))});
            return true;
        case GrammarKind::Rule:
        case GrammarKind::Sequence:
        case GrammarKind::Reference:
        case GrammarKind::Switch: {
            // A rule or sequence is guarded by its first child and a reference by its target rule;
            // a switch needs all alternatives guarded. The element is marked visiting only for the
            // descent.
            int first = -1;
            if (e.kind == GrammarKind::Reference) {
                first = e.target;
            } else if (e.childCount > 0) {
                first = children_[static_cast<size_t>(e.firstChild)];
            }
            if (first < 0) return false;
            visiting[static_cast<size_t>(index)] = 1;
            bool guarded = true;
            if (e.kind == GrammarKind::Switch) {
                // Every alternative must be guarded for the switch to be.
                for (int i = 0; i < e.childCount && guarded; ++i)
                    guarded = CollectGuards(children_[static_cast<size_t>(e.firstChild + i)], out,
                                            visiting);
            } else {
                guarded = CollectGuards(first, out, visiting);
            }
            visiting[static_cast<size_t>(index)] = 0;
            return guarded;
        }
        default:
            // Identifiers, numbers, strings, line ends, loops, optional parts and optional
            // switches give no guard when reached this way.
            return false;
    }
}

int CompiledGrammar::Compile(const TscXMLItem& item, int ruleSlot, int depth) {
    // Depth counts nesting below a rule, and past 200 levels the definition is refused.
    if (depth > kMaxGrammarDepth)
        throw EScriptError(std::string(MessageText(Msg::InvalidLanguageDefinition)));
    GrammarElement e;
    GrammarTexts texts;
    const std::string name = runtime::LowerCase(item.Name);
    // A root child is a rule; any other element takes its kind from its lower-cased name.
    e.kind = ruleSlot >= 0 ? GrammarKind::Rule : KindOf(name);
    const std::string text = runtime::LowerCase(item.Prop("text"));
    // The text is stored as an offset and length in `chars_`. These must fit 32 bits, or the
    // definition is refused.
    e.textAt = static_cast<uint32_t>(chars_.size());
    e.textSize = static_cast<uint32_t>(text.size());
    chars_ += text;
    if (chars_.size() > UINT32_MAX)
        throw EScriptError(std::string(MessageText(Msg::InvalidLanguageDefinition)));
    texts.node = runtime::LowerCase(item.Prop("node"));
    // `node` values "uses" and "expr" have their own roles, and any other nonempty value wraps
    // output in an element.
    if (!texts.node.empty())
        e.nodeRole = texts.node == "uses"   ? NodeRole::Uses
                     : texts.node == "expr" ? NodeRole::Expr
                                            : NodeRole::Element;
    texts.add = item.Prop("add");
    e.hasAdd = !texts.add.empty();
    texts.addText = XmlEscape(item.Prop("addtext"));
    e.hasAddText = !texts.addText.empty();
    const std::string skip = item.Prop("skip");
    // An absent `skip` reads as empty, so blanks are skipped and errors are not cleared. "0" turns
    // skipping off, and "1" also clears the error.
    e.skipBlanks = skip != "0";
    e.clearsError = skip == "1";
    e.terminating = item.Prop("term") == "1";
    const std::string err = item.Prop("err");
    if (!err.empty()) {
        e.hasErr = true;
        // An `err` code not found among the messages leaves `hasErr` set with an empty message.
        if (errors_) {
            const int at = errors_->Find(err);
            if (at >= 0) texts.errMessage = errors_->Items(at).Prop("text");
        }
    }
    if (e.kind == GrammarKind::Reference) e.target = root_.Find(name);

    // This element's child slots are reserved before its children compile, so they stay contiguous
    // while the recursion appends its own children's slots after them.
    e.firstChild = static_cast<int>(children_.size());
    e.childCount = item.Count();
    children_.resize(children_.size() + static_cast<size_t>(item.Count()));
    const int first = e.firstChild;
    int index = ruleSlot;
    // A rule goes into its reserved slot and any other element at the end. `elements_` may grow
    // while children compile, so no reference into it is held across the recursion.
    if (ruleSlot >= 0) {
        elements_[static_cast<size_t>(ruleSlot)] = e;
        texts_[static_cast<size_t>(ruleSlot)] = std::move(texts);
    } else {
        index = static_cast<int>(elements_.size());
        elements_.push_back(e);
        texts_.push_back(std::move(texts));
    }
    for (int i = 0; i < item.Count(); ++i)
        children_[static_cast<size_t>(first + i)] = Compile(item.Items(i), -1, depth + 1);

    // A "." read where a keyword (the member name) must follow is a member
    // access; the matcher refuses it when a second "." follows at once.
    for (int i = 0; i + 1 < item.Count(); ++i) {
        GrammarElement& dot = At(children_[static_cast<size_t>(first + i)]);
        const GrammarElement& next = At(children_[static_cast<size_t>(first + i + 1)]);
        if (dot.kind == GrammarKind::Char && Text(dot) == "." && next.kind == GrammarKind::Keyword)
            dot.memberDot = true;
    }
    return index;
}

}  // namespace script
