/*
 * Strips, compares and moves hotkey signs in captions. Parse splits a caption into plain text, the
 * index of its "&" hotkey, and, on a Far-East locale, a trailing "(&X)" group with its position;
 * the public functions all work from that result. The locale kind can be overridden by a scoped
 * object that saves the previous value, so overrides nest and unwind in order.
 */
#include "controls/unicode/hotkeys.h"

#include "runtime/strings.h"

namespace controls::unicode {

namespace {

std::optional<TSystemLocaleKind>& LocaleOverride() {
    // A function-local static, shared by every override and SystemLocaleKind.
    static std::optional<TSystemLocaleKind> kind;
    return kind;
}

// A caption taken apart: its text without hotkey signs, where the "&" hotkey
// stands in that text, and a Far-East "(&X)" hotkey with where it stood.
struct TMarkedCaption {
    std::u16string plain;
    std::optional<size_t> hotkey;
    std::optional<char16_t> parenLetter;
    size_t parenAt = 0;
};

// "&&" appends one "&" and marks nothing; "&x" records x's index in `plain`. "A&&B&c" gives plain
// "A&Bc" with hotkey 3. When there are several hotkeys the last one wins.
void AppendStripped(std::u16string_view text, TMarkedCaption& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.plain += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;  // a lone "&" at the end marks nothing
        if (text[i + 1] != u'&') out.hotkey = out.plain.size();
        out.plain += text[++i];
    }
}

TMarkedCaption Parse(std::u16string_view text) {
    TMarkedCaption out;
    if (SystemLocaleKind() == TSystemLocaleKind::FarEast) {
        // The last "(&X)" with text before it counts as one whole.
        for (size_t at = text.size() < 4 ? 0 : text.size() - 4; at > 0; --at) {
            // "(&&)" is excluded because it is an escaped ampersand, not a hotkey letter.
            if (text[at] == u'(' && text[at + 1] == u'&' && text[at + 3] == u')' &&
                text[at + 2] != u'&') {
                AppendStripped(text.substr(0, at), out);
                out.parenAt = out.plain.size();
                out.parenLetter = text[at + 2];
                AppendStripped(text.substr(at + 4), out);
                return out;
            }
        }
    }
    AppendStripped(text, out);
    return out;
}

}  // namespace

// The previous value is saved so the destructor restores it, even if it was an earlier override.
TSystemLocaleOverride::TSystemLocaleOverride(TSystemLocaleKind kind) : previous_(LocaleOverride()) {
    LocaleOverride() = kind;
}

TSystemLocaleOverride::~TSystemLocaleOverride() {
    LocaleOverride() = previous_;
}

TSystemLocaleKind SystemLocaleKind() {
    if (LocaleOverride()) return *LocaleOverride();
    return SystemLocaleKindOfPlatform();
}

std::u16string WideStripHotkeys(std::u16string_view text) {
    return Parse(text).plain;
}

bool WideSameCaption(std::u16string_view a, std::u16string_view b) {
    return runtime::WideUpperCase(WideStripHotkeys(a)) ==
           runtime::WideUpperCase(WideStripHotkeys(b));
}

std::u16string WideCarryHotkey(std::u16string_view wide, std::string_view ansi) {
    // An exact 8-bit match or captions that differ beyond hotkeys return `wide` unchanged.
    if (runtime::WideToAnsi(wide) == ansi) return std::u16string(wide);
    const std::u16string ansiWide = runtime::AnsiToWide(ansi);
    if (!WideSameCaption(wide, ansiWide)) return std::u16string(wide);
    const TMarkedCaption from = Parse(ansiWide);
    const std::u16string plain = Parse(wide).plain;
    std::u16string out;
    // Runs to plain.size() inclusive so a "(&X)" group that stood at the end can still be placed.
    for (size_t i = 0; i <= plain.size(); ++i) {
        if (from.parenLetter && from.parenAt == i)
            out += std::u16string(u"(&") + *from.parenLetter + u')';
        if (i == plain.size()) break;
        // For wide "&File" and ansi "Fi&le", plain is "File" and from.hotkey is 2, giving "Fi&le".
        if (from.hotkey == i) out += u'&';
        out += plain[i];
        // The literal "&" is doubled again so it does not become a hotkey sign.
        if (plain[i] == u'&') out += u'&';  // a literal "&" stays one
    }
    return out;
}

}  // namespace controls::unicode
