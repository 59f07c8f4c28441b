/*
 * Builds a document's section list from the parser's symbols. ParseHtml resets the state and then
 * calls DoBody, which dispatches the current symbol Sy to DoLists, DoTable, DoPre, DoCommon and
 * their helpers. Each routine advances with GetToken and adds finished sections to the current
 * cell cell_, which tables switch to their own cells and back. A font stack holds the current
 * font: start tags push, end tags pop, and the base entry is never popped. depth_ counts nested
 * reads against kMaxNesting, and content past that cap is read flat. kTagRules decides which tags
 * are inline, common or allowed in preformatted text.
 */
#include "controls/html/builder.h"

#include <algorithm>
#include <array>

#include "controls/html/forms.h"
#include "controls/html/limits.h"
#include "controls/html/spacers.h"
#include "controls/html/tables.h"
#include "controls/html/urlpath.h"
#include "runtime/strings.h"

namespace html {

namespace {

// PushFont refuses once the stack holds 25 fonts, base included, so further font tags stop
// changing the font.
constexpr size_t kFontStackSize = 25;
// Point sizes for FONT SIZE steps 1 to 7, indexed by step minus 1; the fixed-pitch table is used
// inside preformatted text.
constexpr std::array<int32_t, 7> kFontSizes{8, 10, 12, 14, 18, 24, 36};
constexpr std::array<int32_t, 7> kFixedFontSizes{7, 8, 10, 12, 15, 20, 30};
// Indexed by HeadingLevel itself, so entry 0 serves a level 0 heading, which DoHeading also leaves
// unbold.
constexpr std::array<int32_t, 7> kHeadingSizes{12, 24, 18, 14, 12, 10, 8};

struct TCharsetEntry {
    std::string_view Text;
    uint8_t CharSet;
};
// CharsetFromContent takes the first entry that occurs anywhere in the content, so order matters:
// "iso-8859-15" already matches "8859-1".
constexpr std::array<TCharsetEntry, 16> kCharsets{{
    {"1252", 0},
    {"8859-1", 0},
    {"1253", 161},
    {"8859-7", 161},
    {"1250", 238},
    {"8859-2", 238},
    {"1251", 204},
    {"8859-5", 204},
    {"koi8-r", 204},
    {"1254", 162},
    {"8859-3", 162},
    {"8859-9", 162},
    {"1257", 186},
    {"8859-4", 186},
    {"utf-8", kUtf8CharSet},
    {"utf8", kUtf8CharSet},
}};

// What the builder does with a tag met in running text, one row per tag,
// so that the lists of inline, common and preformatted tags cannot drift
// apart. A tag without a row is none of these.
enum TTagPlace : uint8_t {
    tpInline = 1,  // runs inside a line (a loose list item reads these)
    tpCommon = 2,  // read by DoCommon wherever a body is read
    tpInPre = 4,   // read by DoCommon inside preformatted text as well
};
// Every inline tag is also common, so DoCommon reads it wherever a body is read; kInlineInPre adds
// preformatted text.
constexpr uint8_t kInline = tpInline | tpCommon;
constexpr uint8_t kInlineInPre = kInline | tpInPre;
constexpr uint8_t kCommonInPre = tpCommon | tpInPre;

// What DoCommon does with the tag when it is a plain font change.
enum class TTagEffect : uint8_t {
    Other,      // a case of its own in DoCommon
    StyleOn,    // adds Style to the font style
    StyleOff,   // takes Style out of it
    FixedFont,  // pushes the fixed-pitch font
    PopFont,    // pops the font the start tag pushed
};

// The default row has no places and no effect, which is what RuleOf gives a symbol that has no
// row.
struct TTagRule {
    Symbol Sy = HtmlSy;
    uint8_t Places = 0;
    TTagEffect Effect = TTagEffect::Other;
    uint8_t Style = 0;
};

// Style matters only for StyleOn and StyleOff. Tags without tpInPre, such as TT or BIG, are
// skipped inside PRE, and DoPre handles /FONT itself.
constexpr TTagRule kTagRules[] = {
    {BSy, kInlineInPre, TTagEffect::StyleOn, fsBold},
    {StrongSy, kInlineInPre, TTagEffect::StyleOn, fsBold},
    {BEndSy, kInlineInPre, TTagEffect::StyleOff, fsBold},
    {StrongEndSy, kInlineInPre, TTagEffect::StyleOff, fsBold},
    {ISy, kInlineInPre, TTagEffect::StyleOn, fsItalic},
    {EmSy, kInlineInPre, TTagEffect::StyleOn, fsItalic},
    {CiteSy, kInlineInPre, TTagEffect::StyleOn, fsItalic},
    {VarSy, kInlineInPre, TTagEffect::StyleOn, fsItalic},
    {IEndSy, kInlineInPre, TTagEffect::StyleOff, fsItalic},
    {EmEndSy, kInlineInPre, TTagEffect::StyleOff, fsItalic},
    {CiteEndSy, kInlineInPre, TTagEffect::StyleOff, fsItalic},
    {VarEndSy, kInlineInPre, TTagEffect::StyleOff, fsItalic},
    {USy, kInlineInPre, TTagEffect::StyleOn, fsUnderline},
    {UEndSy, kInlineInPre, TTagEffect::StyleOff, fsUnderline},
    {SSy, kInlineInPre, TTagEffect::StyleOn, fsStrikeOut},
    {StrikeSy, kInlineInPre, TTagEffect::StyleOn, fsStrikeOut},
    {SEndSy, kInlineInPre, TTagEffect::StyleOff, fsStrikeOut},
    {StrikeEndSy, kInlineInPre, TTagEffect::StyleOff, fsStrikeOut},
    {TTSy, kInline, TTagEffect::FixedFont},
    {CodeSy, kInline, TTagEffect::FixedFont},
    {KbdSy, kInline, TTagEffect::FixedFont},
    {SampSy, kInline, TTagEffect::FixedFont},
    {TTEndSy, kInline, TTagEffect::PopFont},
    {CodeEndSy, kInline, TTagEffect::PopFont},
    {KbdEndSy, kInline, TTagEffect::PopFont},
    {SampEndSy, kInline, TTagEffect::PopFont},
    {FontEndSy, kInline, TTagEffect::PopFont},
    {BigEndSy, kInline, TTagEffect::PopFont},
    {SmallEndSy, kInline, TTagEffect::PopFont},
    {ASy, kInlineInPre},
    {AEndSy, kInlineInPre},
    {TextSy, kInline},
    {SubSy, kInline},
    {SubEndSy, kInline},
    {SupSy, kInline},
    {SupEndSy, kInline},
    {BigSy, kInline},
    {SmallSy, kInline},
    {NoBrSy, kInline},
    {NoBrEndSy, kInline},
    {WbrSy, kInline},
    {PSy, tpCommon},
    {PEndSy, tpCommon},
    {BRSy, tpCommon},
    {HeadingSy, tpCommon},
    {HeadingEndSy, tpCommon},
    {AddressSy, tpCommon},
    {AddressEndSy, tpCommon},
    {PreSy, tpCommon},
    {TableSy, tpCommon},
    {TextAreaEndSy, tpCommon},
    {ImageSy, kCommonInPre},
    {InputSy, kCommonInPre},
    {SelectSy, kCommonInPre},
    {FormSy, kCommonInPre},
    {FormEndSy, kCommonInPre},
    {TextAreaSy, kCommonInPre},
    {FontSy, kCommonInPre},
    {BaseFontSy, kCommonInPre},
    {MapSy, kCommonInPre},
    {ScriptSy, kCommonInPre},
};

// Built at compile time, with one slot for every 8-bit symbol; if a symbol had two rows, the later
// row would win.
constexpr std::array<TTagRule, 256> kRuleOfSymbol = [] {
    std::array<TTagRule, 256> rules{};
    for (const TTagRule& rule : kTagRules) rules[rule.Sy] = rule;
    return rules;
}();

const TTagRule& RuleOf(Symbol sy) {
    return kRuleOfSymbol[sy];
}

// The vertical alignment VALIGN asks for (0 top, 1 middle, 2 bottom), or
// `def` when it asks for none the builder knows.
int VAlignOf(const TAttributeList& attributes, int def) {
    const TAttribute* a = attributes.Find(VAlignSy);
    if (a == nullptr) return def;
    const std::string v = runtime::LowerCase(a->Text);
    // BASELINE counts as top.
    if (v == "top" || v == "baseline") return 0;
    if (v == "middle") return 1;
    if (v == "bottom") return 2;
    return def;
}

// Bytes that are UTF-8 and hold more than ASCII: a page in a single-byte
// code page with letters beyond ASCII is almost never valid UTF-8.
bool LooksUtf8(std::string_view text) {
    // Text that is pure ASCII gives false, so such a page keeps the list's character set. A byte
    // such as 0xE9 followed by ASCII fails the UTF-8 check.
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }) &&
           runtime::IsValidUtf8(text);
}

// Uses the same numbering as justify_: 1 left, 2 center, 3 right, compared without case; any other
// value gives def.
int AlignValue(const std::string& text, int def) {
    const std::string v = runtime::LowerCase(text);
    return v == "left" ? 1 : v == "center" ? 2 : v == "right" ? 3 : def;
}

}  // namespace

// For example, "text/html; charset=windows-1251" contains "1251" and gives 204 from the table, and
// content with no known name gives the fallback.
uint8_t ThlParser::CharsetFromContent(std::string_view content, uint8_t fallback) {
    const std::string lower = runtime::LowerCase(content);
    for (const auto& c : kCharsets)
        if (lower.find(c.Text) != std::string::npos) return c.CharSet;
    return fallback;
}

bool ThlParser::IsInline(Symbol sy) {
    return (RuleOf(sy).Places & tpInline) != 0;
}

bool ThlParser::IsCommon(Symbol sy) {
    return (RuleOf(sy).Places & tpCommon) != 0;
}

bool ThlParser::IsListStart(Symbol sy) {
    return sy == OLSy || sy == ULSy || sy == DirSy || sy == MenuSy || sy == DLSy;
}

// /BLOCKQUOTE counts as a list end because DoLists reads BLOCKQUOTE as a list, though IsListStart
// leaves BLOCKQUOTE out.
bool ThlParser::IsListEnd(Symbol sy) {
    return sy == OLEndSy || sy == ULEndSy || sy == DirEndSy || sy == MenuEndSy || sy == DLEndSy ||
           sy == BlockQuoteEndSy;
}

// ---- entry and state ---------------------------------------------------------

void ThlParser::Init(TSectionList& list, TNameList* names) {
    // Sections go into cell_, which starts as the list itself, and DoTable moves it into cells and
    // back.
    list_ = &list;
    cell_ = &list;
    names_ = names;
    list.Parser = this;
    fontStack_.clear();
    TMyFont base;
    base.Name = list.FontName;
    base.Color = list.FontColor;
    base.CharSet = list.CharSet;
    // The base font is 12 points, which is step 3 of kFontSizes and matches baseFontSize_.
    base.SetNormalSize(list, 12);
    fontStack_.push_back(base);
    link_.Clear();
    inLink_ = false;
    baseFontSize_ = 3;
    Title.clear();
    Base.clear();
    BaseTarget.clear();
    justify_ = 1;
    FontStyleBits = 0;
    SubSup = 0;
    depth_ = 0;
    skippedLists_ = 0;
    // A first section exists before any tag, so text at the very start has a block to go into.
    section_ = NewSection(0, 1);
    InScript = SuppressParaSpace = NoBreak = InPre = false;
}

void ThlParser::ParseHtml(std::string_view text, TSectionList& list, TNameList* names) {
    Init(list, names);
    // A page that names no character set but is UTF-8 (as a server that
    // says so in its answer sends it) is read as UTF-8; a META naming
    // another switches from there on.
    if (LooksUtf8(text)) {
        // The first section was already made in Init with the old character set, so its stored
        // fonts are changed as well as the stack top.
        CurFont().CharSet = kUtf8CharSet;
        section_->Fonts[0]->TheFont.CharSet = kUtf8CharSet;
        section_->FirstFont.CharSet = kUtf8CharSet;
    }
    CodePage = CodePageOfCharSet(CurFont().CharSet);
    Start(text);
    // If an EParseError is caught, what was read so far stays in the list.
    try {
        Parse();
    } catch (const EParseError&) {
        // An open comment ends the document where it starts.
    } catch (...) {
        // Even when the exception is passed on, the open section is added first, so the list holds
        // what was read.
        if (!CatchAll) {
            AddSection();
            throw;
        }
    }
    Attributes.Clear();
    AddSection();
    fontStack_.clear();
    link_.Clear();
    // Parser is set in Init and cleared only here on this path, so it is non-null only while a
    // parse is running.
    list.Parser = nullptr;
}

void ThlParser::Parse() {
    // Reads the first character and the first symbol, then a body with no end symbols, which runs
    // to the end of the text.
    GetChar();
    GetToken();
    DoBody(0, SymbolSet{});
}

std::unique_ptr<TSection> ThlParser::NewSection(int32_t level, int justify) {
    // A new section takes the current font and, inside a link, the open link.
    return std::make_unique<TSection>(list_, level, CurFont(), inLink_ ? &link_ : nullptr, justify);
}

void ThlParser::EnsureSection(int32_t level) {
    // After AddSection section_ is empty, and routines that add content call this before touching
    // it.
    if (!section_) section_ = NewSection(level, justify_);
}

void ThlParser::AddSection() {
    // Hands the section to the current cell and leaves section_ empty, so a second call does
    // nothing.
    if (section_) cell_->Add(std::move(section_));
}

bool ThlParser::PushFont() {
    // The pushed font starts as a copy of the top. When the stack is full nothing is pushed and
    // false tells the caller not to change the font.
    if (fontStack_.size() >= kFontStackSize) return false;
    fontStack_.push_back(fontStack_.back());
    return true;
}

void ThlParser::PopFont() {
    if (fontStack_.size() > 1) fontStack_.pop_back();
}

void ThlParser::ApplyFont() {
    // Only a live section needs telling, because a new section takes CurFont when it is made.
    if (section_) section_->ChangeFont(CurFont());
}

void ThlParser::AddTextToken() {
    // A UTF-8 token goes in under a copy of the font with the UTF-8 character set, and the section
    // then switches back, so later text keeps the page's own character set.
    if (!TokenUtf8) {
        section_->AddTokenObj(Token, NoBreak);
        return;
    }
    TMyFont font = CurFont();
    font.CharSet = kUtf8CharSet;
    section_->ChangeFont(font);
    section_->AddTokenObj(Token, NoBreak);
    section_->ChangeFont(CurFont());
}

std::string ThlParser::TokenText() const {
    // Text bound for 8-bit fields, such as the title and option text, gets "?" in place of a UTF-8
    // token.
    return TokenUtf8 ? std::string("?") : Token.Text;
}

int ThlParser::AlignOf(int def) const {
    const TAttribute* a = Attributes.Find(AlignSy);
    return a ? AlignValue(a->Text, def) : def;
}

void ThlParser::EndLink() {
    // Only an open link pops a font. The section is told the link has ended even when none was
    // open.
    if (inLink_) {
        link_.Clear();
        inLink_ = false;
        PopFont();
    }
    if (section_) section_->SetLink(false, CurFont(), nullptr);
}

// ---- the body ------------------------------------------------------------------

// body := { TITLE text* | BODY | HR | BASE | list | LI | BLOCKQUOTE | CENTER body
//          | DIV body | BGSOUND | META | common } EOF
void ThlParser::DoBody(int32_t level, const SymbolSet& ends) {
    // Each nested body counts toward depth_, which CenterOrDiv checks before reading one more.
    ++depth_;
    while (Sy != EofSy) {
        switch (Sy) {
            case TitleSy:
                GetToken();
                // The title is made of the text tokens that directly follow TITLE; the first other
                // symbol is left for the loop.
                while (Sy == TextSy) {
                    Title += TokenText();
                    GetToken();
                }
                break;
            case BodySy:
                DoBodyTag();
                GetToken();
                break;
            case HRSy:
                // The open section is added first, so the rule comes after the text before it.
                AddSection();
                cell_->Add(std::make_unique<THorzLine>(list_, Attributes));
                GetToken();
                break;
            case BaseSy:
                DoBase();
                GetToken();
                break;
            case OLSy:
            case ULSy:
            case DirSy:
            case MenuSy:
            case DLSy:
                // DoLists stops on the list's end tag, and this GetToken steps past it.
                DoLists(1, Sy, ends);
                GetToken();
                break;
            case LISy:
                // Inside a list DoLists reads LI itself, so here it is skipped; at the top it
                // becomes a loose bullet item.
                if (level > 0)
                    GetToken();
                else
                    LooseListItem();
                break;
            case BlockQuoteSy:
                AddSection();
                DoLists(1, BlockQuoteSy, ends);
                GetToken();
                break;
            case CenterSy:
            case DivSy:
                CenterOrDiv(level, ends);
                break;
            case BgSoundSy:
                DoSound();
                GetToken();
                break;
            case MetaSy:
                DoMeta();
                GetToken();
                break;
            default:
                // Common tags are read even when they are also in ends, so only other tags can end
                // a body; for example, TD ends a cell's body because TD is not common.
                if (IsCommon(Sy)) {
                    DoCommon(level);
                } else if (ends[Sy]) {
                    // The end symbol is not consumed, so the caller sees it.
                    --depth_;
                    return;
                } else {
                    GetToken();
                }
                break;
        }
    }
    GetToken();
    --depth_;
}

// CENTER centers. DIV keeps the current alignment unless its ALIGN names another, read from the
// DIV's own attributes before GetToken replaces them.
void ThlParser::CenterOrDiv(int32_t level, const SymbolSet& ends) {
    AddSection();
    const int saved = justify_;
    justify_ = Sy == CenterSy ? 2 : AlignOf(justify_);
    section_ = NewSection(level, justify_);
    GetToken();
    if (depth_ < kMaxNesting) {
        // Either end tag ends either block, so "<CENTER>...</DIV>" closes the center.
        SymbolSet inner = ends;
        inner[CenterEndSy] = inner[DivEndSy] = true;
        DoBody(level, inner);
    } else {
        // Beyond the cap the content stays at this depth until its end tag.
        while (Sy != EofSy && Sy != CenterEndSy && Sy != DivEndSy && !ends[Sy]) {
            if (IsCommon(Sy))
                DoCommon(level);
            else
                GetToken();
        }
    }
    AddSection();
    // The outer alignment returns with a fresh section. Only a /CENTER or /DIV is consumed;
    // another end symbol is left for the caller.
    justify_ = saved;
    section_ = NewSection(level, justify_);
    if (Sy == CenterEndSy || Sy == DivEndSy) GetToken();
}

// An LI outside any list becomes a bullet item indented by 15, holding only the inline tags that
// follow; the first other tag ends it, and the old indent returns.
void ThlParser::LooseListItem() {
    AddSection();
    const int savedIndent = ListIndent;
    ListIndent = 15;
    section_ = std::make_unique<TUListItem>(list_, 1, CurFont(), inLink_ ? &link_ : nullptr);
    SkipBlanks();
    GetToken();
    while (IsInline(Sy)) DoCommon(1);
    AddSection();
    ListIndent = savedIndent;
}

void ThlParser::DoBodyTag() {
    // BODY counts only before any content: once the cell has blocks or the section holds text, its
    // attributes are ignored.
    if (cell_->Count() != 0 || (section_ && section_->Len > 0)) return;
    // An anchor already made for the discarded block moves to the new one.
    std::unique_ptr<TSection> old = std::move(section_);
    for (int i = 0; i < Attributes.Count(); ++i) {
        const TAttribute& a = Attributes[i];
        // An attribute whose color does not parse changes nothing.
        TColor c = 0;
        switch (a.Symbol) {
            case TextAttrSy:
                if (ColorFromString(a.Text, c)) {
                    CurFont().Color = c | kPaletteRelative;
                    list_->FontColor = c | kPaletteRelative;
                }
                break;
            case LinkSy:
                if (ColorFromString(a.Text, c)) list_->HotSpotColor = c | kPaletteRelative;
                break;
            case VLinkSy:
                if (ColorFromString(a.Text, c)) list_->VisitedColor = c | kPaletteRelative;
                break;
            case OLinkSy:
                if (ColorFromString(a.Text, c)) {
                    list_->OverColor = c | kPaletteRelative;
                    list_->LinksActive = true;
                }
                break;
            case BGColorSy:
                if (ColorFromString(a.Text, c)) list_->ApplyBackground(c | kPaletteRelative);
                break;
            case BackgroundSy:
                list_->SetBackgroundBitmap(a.Text);
                break;
            case MarginWidthSy:
                // Margins count only in the viewer and are clamped to 0 through kMaxPageMargin.
                if (InViewer) list_->MarginWidth = std::clamp(a.IntValue, 0, kMaxPageMargin);
                break;
            case MarginHeightSy:
                if (InViewer) list_->MarginHeight = std::clamp(a.IntValue, 0, kMaxPageMargin);
                break;
            default:
                break;
        }
    }
    // A new section replaces the discarded one so that it takes the BODY's text color; names that
    // pointed to the old block, destroyed when this returns, are moved to it.
    section_ = NewSection(0, justify_);
    if (names_ && old)
        for (auto& [name, block] : *names_)
            if (block == old.get()) block = section_.get();
}

void ThlParser::DoBase() {
    // When HREF or TARGET appears more than once, the last one wins.
    for (int i = 0; i < Attributes.Count(); ++i) {
        if (Attributes[i].Symbol == HrefSy)
            Base = Attributes[i].Text;
        else if (Attributes[i].Symbol == TargetSy)
            BaseTarget = Attributes[i].Text;
    }
}

void ThlParser::DoSound() {
    const TAttribute* src = Attributes.Find(SrcSy);
    // Without a handler or a SRC nothing happens; LOOP defaults to 1.
    if (!OnSoundRequest || !src) return;
    const TAttribute* loop = Attributes.Find(LoopSy);
    OnSoundRequest(src->Text, loop ? loop->IntValue : 1, false);
}

void ThlParser::DoMeta() {
    // A missing attribute gives an empty string, and each META replaces the values the previous
    // one left.
    const auto text = [&](Symbol sy) {
        const TAttribute* a = Attributes.Find(sy);
        return a ? a->Text : std::string();
    };
    HttpEq = text(HttpEqSy);
    MetaName = text(NameSy);
    MetaContent = text(ContentSy);
    // The character set: HTTP-EQUIV Content-Type with CONTENT, or CHARSET.
    const TAttribute* charset = Attributes.Find(CharSetSy);
    // The character set changes only in the viewer, and falls back to the list's own when no known
    // name is found; ApplyFont makes the following text use it.
    if (InViewer && (runtime::SameText(HttpEq, "content-type") || charset)) {
        CurFont().CharSet =
            CharsetFromContent(charset ? charset->Text : MetaContent, list_->CharSet);
        CodePage = CodePageOfCharSet(CurFont().CharSet);
        ApplyFont();
    }
    if (OnMeta) OnMeta(HttpEq, MetaName, MetaContent);
}

// ---- inline and block tags -------------------------------------------------------

void ThlParser::DoParagraph(int32_t level) {
    // The paragraph space is added unless SuppressParaSpace is set, which this routine itself
    // leaves set, as the cell code does.
    AddSection();
    if (!SuppressParaSpace) cell_->Add(std::make_unique<TParagraphSpace>(list_));
    int align = justify_;
    // A run of P and /P tags makes one break, aligned by its last tag: a P uses its ALIGN, and a
    // /P uses justify_, so "<P ALIGN=right></P>" ends on justify_.
    do {
        align = Sy == PSy ? AlignOf(justify_) : justify_;
        SuppressParaSpace = true;
        SkipBlanks();
        GetToken();
    } while (Sy == PSy || Sy == PEndSy);
    section_ = NewSection(level, align);
}

void ThlParser::DoHeading(int32_t level) {
    if (Sy == HeadingSy) {
        // With the font stack full, a heading start is skipped without any break.
        if (fontStack_.size() >= kFontStackSize) return GetToken();
        AddSection();
        PushFont();
        TMyFont& f = CurFont();
        f.SetNormalSize(*list_, kHeadingSizes[static_cast<size_t>(HeadingLevel)]);
        // Levels above 0 are bold and take their size from kHeadingSizes, so H1 is 24 points.
        if (HeadingLevel > 0) f.Style |= fsBold;
        cell_->Add(std::make_unique<THeadingSpace>(list_, HeadingLevel));
        section_ = NewSection(level, AlignOf(justify_));
    } else if (fontStack_.size() > 1) {
        AddSection();
        cell_->Add(std::make_unique<THeadingSpace>(list_, HeadingLevel));
        PopFont();
    }
    GetToken();
}

void ThlParser::DoAnchor(int32_t level) {
    // One TARGET serves every HREF in the tag. Each HREF first ends the open link, and an empty
    // HREF ends it without starting another.
    const TAttribute* target = Attributes.Find(TargetSy);
    for (int i = 0; i < Attributes.Count(); ++i) {
        const TAttribute& a = Attributes[i];
        if (a.Symbol == HrefSy) {
            EndLink();
            if (a.Text.empty()) continue;
            link_.Assign(a.Text, target ? target->Text : std::string());
            inLink_ = true;
            PushFont();
            CurFont().Style |= list_->LinkStyle;
            CurFont().Color = list_->HotSpotColor;
            if (section_) section_->SetLink(true, CurFont(), &link_);
        } else if (a.Symbol == NameSy && !a.Text.empty()) {
            EnsureSection(level);
            // Names are kept in upper case without a leading "#", so "#top" and "TOP" are
            // registered under the same key.
            std::string name = runtime::UpperCase(a.Text);
            if (name[0] == '#') name.erase(0, 1);
            if (names_) names_->emplace(name, section_.get());
        }
    }
    GetToken();
}

// InScript is held only while the MAP or SCRIPT body is skipped, and is cleared before the next
// token.
void ThlParser::SkipBodyTo(Symbol end) {
    InScript = end == ScriptEndSy;
    SkipPastEndTag(end == ScriptEndSy ? "SCRIPT" : "MAP");
    InScript = false;
    GetToken();
}

// script := SCRIPT raw-text /SCRIPT ; the text goes to the script handler
void ThlParser::DoScript() {
    // Without a script handler, the body is skipped.
    if (!list_->OnScript) return SkipBodyTo(ScriptEndSy);
    const TAttribute* name = Attributes.Find(NameSy);
    const TAttribute* language = Attributes.Find(LanguageSy);
    const std::string nameText = name ? name->Text : std::string();
    const std::string languageText = language ? language->Text : std::string();
    std::string body;
    InScript = true;
    // The body is collected as raw text up to /SCRIPT and passed with the tag's NAME and LANGUAGE,
    // which are empty when missing.
    SkipPastEndTag("SCRIPT", &body);
    InScript = false;
    list_->OnScript(nameText, languageText, body);
    GetToken();
}

// map := MAP { AREA | text } /MAP ; a third other tag abandons it
void ThlParser::DoMap() {
    // A map that holds other tags is no map: it is dropped at the third.
    constexpr int kMaxOtherTags = 3;
    // The map name is upper-cased, as anchor names are.
    auto map = std::make_unique<TMapItem>();
    if (const TAttribute* a = Attributes.Find(NameSy)) map->Name = runtime::UpperCase(a->Text);
    GetToken();
    int others = 0;
    // At the third tag that is neither AREA nor text the loop stops without reading on; the map is
    // then dropped, and the GetToken below steps past that tag.
    while (Sy != MapEndSy && Sy != EofSy && others < kMaxOtherTags) {
        if (Sy == AreaSy)
            map->AddArea(Attributes);
        else if (Sy != TextSy)
            ++others;
        if (others < kMaxOtherTags) GetToken();
    }
    // A map joins the list only when its /MAP was reached.
    if (Sy == MapEndSy) list_->MapList.push_back(std::move(map));
    GetToken();
}

// common := P | B | ... : the tags that may stand anywhere text can
void ThlParser::DoCommon(int32_t level) {
    // Plain font changes come first through the rule table. Cases that return consume their own
    // tokens; the rest fall through to the final GetToken.
    if (DoFontChange(Sy)) {
        ApplyFont();
        GetToken();
        return;
    }
    switch (Sy) {
        case PSy:
        case PEndSy:
            return DoParagraph(level);
        case BRSy:
            DoLineBreak(level);
            break;
        case HeadingSy:
        case HeadingEndSy:
            return DoHeading(level);
        case AddressSy:
            AddSection();
            // ADDRESS makes text italic only if the push succeeded; /ADDRESS pops whatever font is
            // on top.
            if (PushFont()) CurFont().Style |= fsItalic;
            section_ = NewSection(level, justify_);
            break;
        case AddressEndSy:
            AddSection();
            PopFont();
            break;
        case ImageSy:
            EnsureSection(level);
            section_->AddImage(Attributes, NoBreak, TagPosition, cell_);
            break;
        case ASy:
            return DoAnchor(level);
        case AEndSy:
            EndLink();
            break;
        case TextSy:
            EnsureSection(level);
            AddTextToken();
            break;
        case FontSy:
        case BaseFontSy:
            if (DoFont(Sy)) ApplyFont();
            break;
        case SubSy:
        case SupSy:
            EnsureSection(level);
            // SubSup is 1 for SUB and 2 for SUP, and 0 after either end tag.
            SubSup = Sy == SubSy ? 1 : 2;
            ApplyFont();
            break;
        case SubEndSy:
        case SupEndSy:
            SubSup = 0;
            ApplyFont();
            break;
        case BigSy:
        case SmallSy:
            if (DoBigSmall(Sy)) ApplyFont();
            break;
        case MapSy:
            return DoMap();
        case ScriptSy:
            return DoScript();
        case NoBrSy:
        case NoBrEndSy:
            NoBreak = Sy == NoBrSy;
            if (section_) section_->AddTokenObj(TokenObj(), NoBreak);
            break;
        case WbrSy:
            // WBR adds something only inside NOBR: a space at the tag's position.
            if (section_ && NoBreak) section_->AddChar(' ', TagPosition, NoBreak);
            break;
        case InputSy:
            EnsureSection(level);
            // A null control, which AddFormControl can return, is not reset.
            if (TFormControlObj* c =
                    section_->AddFormControl(Sy, Attributes, NoBreak, TagPosition, cell_))
                c->ResetToValue();
            break;
        case FormSy:
            // Controls made after FORM belong to this form until /FORM clears CurrentForm.
            list_->FormList.push_back(std::make_unique<ThtmlForm>(list_, Attributes));
            list_->CurrentForm = list_->FormList.back().get();
            break;
        case FormEndSy:
            list_->CurrentForm = nullptr;
            break;
        case PreSy:
            return DoPre(level);
        case TableSy:
            return DoTable(level);
        case SelectSy:
        case TextAreaSy:
            DoListControl(level);
            break;
        default:
            break;
    }
    GetToken();
}

// Style tags change only FontStyleBits, not the stack. A fixed-font tag counts as handled even
// when the stack is full, and a pop tag pops whatever is on top.
bool ThlParser::DoFontChange(Symbol sy) {
    const TTagRule& rule = RuleOf(sy);
    switch (rule.Effect) {
        case TTagEffect::StyleOn:
            FontStyleBits |= rule.Style;
            return true;
        case TTagEffect::StyleOff:
            // The cast is needed because ~ turns the byte into an int.
            FontStyleBits &= static_cast<uint8_t>(~rule.Style);
            return true;
        case TTagEffect::FixedFont:
            if (PushFont()) {
                CurFont().Name = list_->PreFontName;
                CurFont().Fixed = true;
                CurFont().SetNormalSize(*list_, 10);
            }
            return true;
        case TTagEffect::PopFont:
            PopFont();
            return true;
        case TTagEffect::Other:
            break;
    }
    return false;
}

void ThlParser::DoLineBreak(int32_t level) {
    // FinishLine gives the alignment the next block continues with; without a section, justify_ is
    // used.
    const int align = section_ ? section_->FinishLine(TagPosition, NoBreak) : justify_;
    AddSection();
    section_ = NewSection(level, align);
    section_->SetClear(Attributes);
}

// SELECT and TEXTAREA: a control whose body the builder reads as its items
// or its text.
void ThlParser::DoListControl(int32_t level) {
    EnsureSection(level);
    // Sy is saved because reading the body moves it on.
    const Symbol sy = Sy;
    TFormControlObj* control =
        section_->AddFormControl(sy, Attributes, NoBreak, TagPosition, cell_);
    // Past the page's cap the body is still read, into nothing.
    std::unique_ptr<TFormControlObj> unplaced;
    // A local control takes the body so that it is consumed, and the control is destroyed on
    // return.
    if (!control) {
        unplaced = std::make_unique<TFormControlObj>(nullptr, FormControlKindOf(sy, Attributes),
                                                     Attributes, 0);
        control = unplaced.get();
    }
    if (sy == SelectSy)
        DoSelect(*control);
    else
        DoTextArea(*control);
    control->ResetToValue();
}

// table := TABLE { text | TR | /TR | (TD | TH) body | /TD | /TH | CAPTION body [/CAPTION] } /TABLE
// Long: one loop over the table's tags, whose cases share the open row, cell and style.
void ThlParser::DoTable(int32_t level) {
    if (depth_ >= kMaxNesting) {
        // Past the nesting cap a table is read past; its text shows.
        if (section_) section_->FinishLine(TagPosition, NoBreak);
        // Only the TABLE tag is consumed; the tags of its rows and cells are left to the enclosing
        // loop.
        GetToken();
        return;
    }
    ++depth_;
    EndLink();
    // The font depth, cell, alignment, style and no-break state saved here are restored by finish,
    // so nothing set inside the table reaches the text after it.
    const size_t fontCount = fontStack_.size();
    TCell* const outer = cell_;
    const int outerJustify = justify_;
    const uint8_t outerStyle = FontStyleBits;
    const bool outerNoBreak = NoBreak;
    AddSection();
    auto table = std::make_unique<ThtmlTable>(list_, level, outer, justify_, Attributes);
    SymbolSet cellEnds;
    // A cell's body, a caption or text between cells ends at any of these symbols, which the loop
    // below then handles.
    for (Symbol e :
         {TableEndSy, TDSy, TDEndSy, TRSy, TREndSy, THSy, THEndSy, CaptionSy, CaptionEndSy})
        cellEnds[e] = true;
    std::unique_ptr<TCellList> row;
    std::unique_ptr<TCellObj> open;
    int rowAlign = 0, rowVAlign = 1;
    // Sections go to the open cell, the cell goes to its row, and the builder returns to the outer
    // cell.
    const auto closeCell = [&] {
        AddSection();
        if (open && row) row->Cells.push_back(std::move(open));
        open.reset();
        cell_ = outer;
    };
    const auto addRow = [&] {
        closeCell();
        if (row) table->Rows.push_back(std::move(row));
    };
    const auto newRow = [&](const TAttributeList& attributes, int align, int vAlign) {
        row = std::make_unique<TCellList>(attributes);
        rowAlign = align;
        rowVAlign = vAlign;
    };
    // Fonts pushed inside a cell are popped down to the table's starting depth, so an unclosed
    // FONT does not reach the next cell.
    const auto resetStyle = [&] {
        EndLink();
        while (fontStack_.size() > fontCount) PopFont();
        FontStyleBits = outerStyle;
    };
    // A table ends where the page does, also where an open comment ends
    // it: what was read of it stays, and the builder is left in the outer
    // cell, never in one of the table's.
    const auto finish = [&] {
        addRow();
        resetStyle();
        cell_ = outer;
        outer->Add(std::move(table));
        NoBreak = outerNoBreak;
        justify_ = outerJustify;
        --depth_;
    };
    cell_ = outer;
    try {
        GetToken();
        while (Sy != TableEndSy && Sy != EofSy) {
            switch (Sy) {
                case TextSy:
                    // Text between cells shows before the table.
                    cell_ = outer;
                    // The builder then goes back to the open cell, or to the outer cell when none
                    // is open.
                    DoBody(0, cellEnds);
                    AddSection();
                    cell_ = open ? open->Cell.get() : outer;
                    break;
                case TDSy:
                case THSy: {
                    resetStyle();
                    // NOWRAP counts only when there is no WIDTH.
                    NoBreak = Attributes.Find(NoWrapSy) && !Attributes.Find(WidthSy);
                    // A cell without a TR opens a row with no attributes, left to the cell
                    // alignment, with vertical alignment 1.
                    if (row)
                        closeCell();
                    else
                        newRow(TAttributeList(), 0, 1);
                    if (Sy == THSy) {
                        // Row ALIGN comes first, otherwise TH centers (2) and TD goes left (1),
                        // and the cell's own ALIGN overrides both; for example, "<TR
                        // ALIGN=right><TH>" gives 3.
                        justify_ = rowAlign ? rowAlign : 2;
                        FontStyleBits |= fsBold;
                    } else {
                        justify_ = rowAlign ? rowAlign : 1;
                        FontStyleBits &= static_cast<uint8_t>(~fsBold);
                    }
                    justify_ = AlignOf(justify_);
                    open = std::make_unique<TCellObj>(list_, Attributes,
                                                      VAlignOf(Attributes, rowVAlign));
                    cell_ = open->Cell.get();
                    SkipBlanks();
                    GetToken();
                    // Blanks after the tag are skipped, and a P at the start of the cell adds no
                    // space.
                    SuppressParaSpace = true;
                    DoBody(0, cellEnds);
                    break;
                }
                case TDEndSy:
                case THEndSy:
                    closeCell();
                    GetToken();
                    break;
                case TRSy: {
                    EndLink();
                    addRow();
                    newRow(Attributes, AlignOf(0), VAlignOf(Attributes, 1));
                    GetToken();
                    break;
                }
                case TREndSy:
                    EndLink();
                    addRow();
                    GetToken();
                    break;
                case CaptionSy: {
                    resetStyle();
                    NoBreak = false;
                    closeCell();
                    const TAttribute* a = Attributes.Find(AlignSy);
                    // The caption goes on top unless its ALIGN is "bottom".
                    table->TopCaption = !(a && runtime::LowerCase(a->Text) == "bottom");
                    cell_ = table->Caption->Cell.get();
                    justify_ = 2;
                    GetToken();
                    DoBody(0, cellEnds);
                    AddSection();
                    cell_ = outer;
                    if (Sy == CaptionEndSy) GetToken();
                    break;
                }
                default:
                    GetToken();
                    break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // Steps past /TABLE, or reads again at the end of the text.
    GetToken();
}

// pre := PRE { text | CR | P | BR | style | common } (/PRE | /TD | /TH)
// Each line of the text is a block of its own in the fixed-pitch font.
void ThlParser::DoPre(int32_t level) {
    // Runs are flushed to their line in pieces, as the text is read.
    constexpr size_t kMaxPreRun = 200;
    // fontCount is the stack size before the fixed font is pushed, so the whole preformatted part
    // can be unwound to it.
    const size_t fontCount = BeginPreformatted(level);
    const auto startLine = [&] { StartPreLine(level); };
    TokenObj run;
    // The run becomes a token of the current line and is emptied.
    const auto flush = [&] {
        if (run.Text.empty()) return;
        EnsureSection(level);
        section_->AddTokenObj(run, NoBreak);
        run.Clear();
    };
    const auto newLine = [&] {
        flush();
        AddSection();
        startLine();
    };
    GetToken();
    bool done = false;
    while (!done) {
        switch (Sy) {
            case TextSy:
            case OtherChar:
                // A UTF-8 token is added whole rather than split at line ends.
                if (TokenUtf8) {
                    flush();
                    EnsureSection(level);
                    AddTextToken();
                    GetToken();
                    break;
                }
                // Each CR starts a new line block, and other characters keep their source
                // positions. A run is flushed once it passes 200 characters, so 450 characters
                // without a CR go out as 201, 201 and 48.
                for (size_t i = 0; i < Token.Text.size(); ++i) {
                    if (Token.Text[i] == '\r') {
                        newLine();
                        continue;
                    }
                    run.AddChar(Token.Text[i], Token.Positions()[i]);
                    if (run.Text.size() > kMaxPreRun) flush();
                }
                GetToken();
                break;
            case PSy:
            case BRSy:
                newLine();
                // A line end right after P or BR is dropped, so the tag and the line end make one
                // new line, not two.
                if (Ch == '\r') GetChar();
                GetToken();
                break;
            case FontEndSy:
                // Only what the preformatted text pushed is popped.
                flush();
                // fontCount plus one is the stack with the fixed font, so only fonts pushed inside
                // the text are popped.
                if (fontStack_.size() > fontCount + 1) PopFont();
                ApplyFont();
                GetToken();
                break;
            case PreEndSy:
                GetToken();
                done = true;
                break;
            // These tags are not consumed; the cell's end or the page's end is left for the
            // caller.
            case TDEndSy:
            case THEndSy:
            case EofSy:
                // The cell's end is left to the table.
                done = true;
                break;
            default:
                // Tags allowed in preformatted text go to DoCommon with the run flushed first; any
                // other tag is dropped.
                if (RuleOf(Sy).Places & tpInPre) {
                    flush();
                    EnsureSection(level);
                    DoCommon(level);
                } else {
                    GetToken();
                }
                break;
        }
    }
    flush();
    EndPreformatted(fontCount);
}

size_t ThlParser::BeginPreformatted(int32_t level) {
    AddSection();
    const size_t fontCount = fontStack_.size();
    // If the stack is full, the text keeps the current font; EndPreformatted still pops back down
    // to fontCount.
    if (PushFont()) {
        CurFont().Name = list_->PreFontName;
        CurFont().Fixed = true;
        CurFont().SetNormalSize(*list_, 10);
    }
    StartPreLine(level);
    InPre = true;
    return fontCount;
}

void ThlParser::StartPreLine(int32_t level) {
    // Each line is a block of its own, left-aligned, in the current font and link.
    section_ =
        std::make_unique<TPreFormated>(list_, level, CurFont(), inLink_ ? &link_ : nullptr, 1);
}

void ThlParser::EndPreformatted(size_t fontCount) {
    AddSection();
    InPre = false;
    while (fontStack_.size() > fontCount) PopFont();
}

// Plain text has no anchor names. finish resets the flags and the font stack on both paths, so
// what was read stays in the list.
void ThlParser::ParseText(std::string_view text, TSectionList& list) {
    Init(list, nullptr);
    Start(text);
    const auto finish = [&] {
        InScript = InPre = false;
        AddSection();
        fontStack_.clear();
        list.Parser = nullptr;
    };
    try {
        DoPlainText();
    } catch (...) {
        // What was read stays in the document.
        finish();
        throw;
    }
    finish();
}

// Plain text: every character as it is, a line a block, in the fixed font.
// The raw reading keeps "<!" and "<!--" as text.
void ThlParser::DoPlainText() {
    // Characters come straight from the reader rather than as tokens, with InScript held while it
    // runs; CR ends a line, and runs are flushed past 200 characters as in DoPre.
    constexpr size_t kMaxPreRun = 200;
    const size_t fontCount = BeginPreformatted(0);
    InScript = true;
    TokenObj run;
    const auto flush = [&] {
        if (run.Text.empty()) return;
        EnsureSection(0);
        section_->AddTokenObj(run, false);
        run.Clear();
    };
    for (GetChar(); Ch != kEofChar; GetChar()) {
        if (LCh == '\r') {
            flush();
            AddSection();
            StartPreLine(0);
            continue;
        }
        run.AddChar(static_cast<char>(LCh), SourcePos);
        if (run.Text.size() > kMaxPreRun) flush();
    }
    flush();
    InScript = false;
    EndPreformatted(fontCount);
}

// select := SELECT { OPTION | /OPTION | text } /SELECT
void ThlParser::DoSelect(TFormControlObj& control) {
    // NoBreak is off while options are read and comes back afterwards.
    constexpr size_t kMaxOptionText = 255;
    const bool noBreak = NoBreak;
    NoBreak = false;
    std::string text, value;
    bool hasValue = false, selected = false, open = false;
    // An option is added only while one is open and its trimmed text is not empty; the value
    // defaults to that text, and all option state is cleared either way.
    const auto addOpen = [&] {
        const std::string trimmed = TrimBlanks(text);
        if (open && !trimmed.empty())
            control.AddOption(trimmed, hasValue ? value : trimmed, selected);
        text.clear();
        value.clear();
        hasValue = selected = false;
    };
    for (GetToken(); Sy != SelectEndSy && Sy != EofSy; GetToken()) {
        if (Sy == TextSy) {
            // Option text stops at 255 characters: with 250 held, a 10-character token adds 5, and
            // once it is full each later append adds 0.
            text.append(TokenText(), 0, kMaxOptionText - std::min(kMaxOptionText, text.size()));
        } else if (Sy == OptionSy || Sy == OptionEndSy) {
            // OPTION or /OPTION closes the previous option. After /OPTION, open is false, so text
            // up to the next OPTION is dropped by the next addOpen.
            addOpen();
            open = Sy == OptionSy;
            if (!open) continue;
            selected = Attributes.Find(SelectedSy) != nullptr;
            if (const TAttribute* a = Attributes.Find(ValueSy)) {
                hasValue = true;
                value = a->Text;
            }
        }
    }
    // The last open option is added at /SELECT or at the end of the text.
    addOpen();
    NoBreak = noBreak;
}

// textarea := TEXTAREA raw-text /TEXTAREA ; entities decoded, lines kept
void ThlParser::DoTextArea(TFormControlObj& control) {
    // Reads characters directly: CR ends a line, entities are decoded, and any tag other than
    // /TEXTAREA stays as text.
    std::string line;
    for (;;) {
        if (Ch == kEofChar) break;
        if (Ch == '\r') {
            control.AddLine(line);
            line.clear();
            GetChar();
        } else if (Ch == '<') {
            std::string tag;
            // The tag's text runs up to, but not including, a space, CR, ">" or the end, so "<b>"
            // adds "<b" here and the ">" on the next pass.
            do {
                tag.push_back(static_cast<char>(LCh));
                GetChar();
            } while (Ch != ' ' && Ch != '\r' && Ch != '>' && Ch != kEofChar);
            // The match ignores case.
            if (runtime::LowerCase(tag) == "</textarea") break;
            line += tag;
        } else if (Ch == '&') {
            TokenObj entity;
            GetEntity(entity);
            line += entity.Text;
        } else {
            line.push_back(static_cast<char>(LCh));
            GetChar();
        }
    }
    while (Ch != '>' && Ch != kEofChar) GetChar();
    // The rest of the end tag, up to its ">", is skipped.
    if (Ch == '>') GetChar();
    // The last line is added only when not empty.
    if (!line.empty()) control.AddLine(line);
}

bool ThlParser::DoFont(Symbol sy) {
    // step -1 means no SIZE was given.
    int32_t step = -1;
    bool hasColor = false;
    TColor color = 0;
    std::string face;
    for (int i = 0; i < Attributes.Count(); ++i) {
        const TAttribute& a = Attributes[i];
        if (a.Symbol == SizeSy) {
            // The value is clamped to ±100 before the base step is added. A signed value such as
            // "+2" is relative: with a base of 3 it gives 5, and "-5" gives -2, which is clamped
            // to 1. A lone "+" is not relative.
            int32_t v = std::clamp(a.IntValue, -100, 100);
            if (a.Text.size() > 1 && (a.Text[0] == '+' || a.Text[0] == '-')) v += baseFontSize_;
            step = std::clamp(v, 1, 7);
            // BASEFONT changes the base step even when the check below then refuses the tag.
            if (sy == BaseFontSy) baseFontSize_ = step;
        } else if (a.Symbol == ColorSy && sy == FontSy) {
            // A color that does not parse keeps an earlier one.
            hasColor = ColorFromString(a.Text, color) || hasColor;
        } else if (a.Symbol == FaceSy && sy == FontSy) {
            // FACE is cut to 50 characters and keeps only its first name, trimmed: "Arial,
            // Helvetica" gives "Arial".
            std::string f = a.Text.substr(0, 50);
            face = TrimBlanks(f.substr(0, f.find(',')));
        }
    }
    // BASEFONT counts only before any content, and only at the document's top level.
    if (sy == BaseFontSy &&
        (cell_ != list_ || list_->Count() != 0 || (section_ && section_->Len > 0)))
        return false;
    // The font is pushed before checking whether anything changes, so an empty FONT still has an
    // entry for its /FONT to pop.
    if (!PushFont()) return false;
    if (step < 0 && !hasColor && face.empty()) return false;
    TMyFont& f = CurFont();
    if (hasColor) f.Color = color | kPaletteRelative;
    // Step 5 gives 18 in normal text and 15 inside preformatted text.
    if (step > 0)
        f.SetNormalSize(*list_,
                        (InPre ? kFixedFontSizes : kFontSizes)[static_cast<size_t>(step - 1)]);
    if (!face.empty()) f.Name = face;
    return true;
}

bool ThlParser::DoBigSmall(Symbol sy) {
    // The current step is the largest one whose size is at most the current size: 13 points gives
    // step 3, so BIG gives 14. Steps stay within 1 to 7, and any size under the first entry counts
    // as step 1.
    const auto& sizes = InPre ? kFixedFontSizes : kFontSizes;
    int step = 1;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] <= CurFont().NormalSize) step = static_cast<int>(i) + 1;
    if (sy == BigSy && step <= 6)
        ++step;
    else if (sy == SmallSy && step >= 2)
        --step;
    if (!PushFont()) return false;
    CurFont().SetNormalSize(*list_, sizes[static_cast<size_t>(step - 1)]);
    return true;
}

// list := (OL | UL | DIR | MENU | DL | BLOCKQUOTE) { LI | DD | DT | common | list } list-end
void ThlParser::DoLists(int32_t level, Symbol tag, const SymbolSet& ends) {
    // The tag is consumed by the caller, which reads the items as its own. skippedLists_ counts
    // the lists whose end tag a list loop must absorb.
    if (depth_ >= kMaxNesting) {
        // Read as if at the cap: the caller reads the items, and the list
        // loop that meets this list's end tag absorbs it.
        ++skippedLists_;
        return;
    }
    int32_t counter = 1;
    char style = '1';
    bool plain = false;
    if (tag == OLSy) {
        // A negative START is ignored, and a larger one is capped at kMaxListNumber. The first
        // character of TYPE becomes the numbering style.
        if (const TAttribute* a = Attributes.Find(StartSy); a && a->IntValue >= 0)
            counter = std::min(a->IntValue, kMaxListNumber);
        if (const TAttribute* a = Attributes.Find(TypeSy); a && !a->Text.empty())
            style = a->Text[0];
    } else if (tag == ULSy) {
        plain = Attributes.Find(PlainSy) != nullptr;
    }
    AddSection();
    GetToken();
    // For a list that ends at once, depth_ is not raised, and the caller's GetToken consumes the
    // end tag.
    if (IsListEnd(Sy)) return;
    ++depth_;
    // CENTER and DIV bodies inside the list stop at any list end or the end of the text, as well
    // as at the outer ends.
    SymbolSet innerEnds = ends;
    for (Symbol e : {OLEndSy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy, BlockQuoteEndSy, EofSy})
        innerEnds[e] = true;
    int32_t itemLevel = level;
    while (Sy != EofSy) {
        // Any list end closes this list, not only the matching one, unless the end is owed to a
        // list read at the cap.
        if (IsListEnd(Sy)) {
            if (skippedLists_ == 0) break;
            --skippedLists_;  // the end of a list read as if at the cap
            GetToken();
            continue;
        }
        if (IsCommon(Sy)) {
            DoCommon(itemLevel);
            continue;
        }
        switch (Sy) {
            case HRSy:
                AddSection();
                cell_->Add(std::make_unique<THorzLine>(list_, Attributes));
                GetToken();
                break;
            case LISy:
                AddSection();
                if (tag == OLSy) {
                    section_ = std::make_unique<TOListItem>(
                        list_, level, CurFont(), inLink_ ? &link_ : nullptr, style, counter);
                    // Numbering stops growing at kMaxListNumber.
                    counter = std::min(counter + 1, kMaxListNumber);
                } else {
                    section_ = std::make_unique<TUListItem>(list_, level, CurFont(),
                                                            inLink_ ? &link_ : nullptr);
                    section_->Plain = plain;
                }
                SkipBlanks();
                GetToken();
                // A P directly after LI is skipped, so the item starts without a paragraph break.
                if (Sy == PSy) GetToken();
                itemLevel = level;
                break;
            case DDSy:
            case DTSy:
                AddSection();
                // DT sits one level out from DD, and the level chosen holds for the common tags
                // that follow.
                itemLevel = Sy == DDSy ? level : level - 1;
                section_ = std::make_unique<TDListItem>(list_, itemLevel, CurFont(),
                                                        inLink_ ? &link_ : nullptr);
                GetToken();
                break;
            case BlockQuoteSy:
            case OLSy:
            case ULSy:
            case DirSy:
            case MenuSy:
            case DLSy:
                if (Sy == BlockQuoteSy) AddSection();
                DoLists(level + 1, Sy, ends);
                GetToken();
                break;
            case CenterSy:
            case DivSy:
                // DoBody is entered on the CENTER or DIV tag itself and reads on past its end,
                // until a list end or an outer end, which it leaves for this loop.
                DoBody(itemLevel, innerEnds);
                break;
            case TableSy:
                // A table inside a list is not built: the line is finished, the TABLE tag is
                // dropped, and its contents are read as list content.
                if (section_) section_->FinishLine(TagPosition, NoBreak);
                GetToken();
                break;
            default:
                // An outer end is left unconsumed for the caller.
                if (ends[Sy]) {
                    --depth_;
                    return;
                }
                GetToken();
                break;
        }
    }
    AddSection();
    --depth_;
}

}  // namespace html
