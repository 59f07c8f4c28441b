#pragma once

// Hotkey signs in menu captions and the system locale's kind, which decides
// how they are written.
//
// A hotkey is "&" before a character; "&&" stands for one "&". On a Far-East
// system locale a hotkey may also be written after the text in parentheses,
// "(&F)", and then counts as one whole.

#include <optional>
#include <string>
#include <string_view>

namespace controls::unicode {

enum class TSystemLocaleKind { Other, FarEast, MiddleEast };

// The kind of the system's default locale (Other natively).
TSystemLocaleKind SystemLocaleKind();

// The system's own answer, which SystemLocaleKind gives unless overridden.
TSystemLocaleKind SystemLocaleKindOfPlatform();

// Makes SystemLocaleKind answer `kind` while it lives (tests).
class TSystemLocaleOverride {
  public:
    explicit TSystemLocaleOverride(TSystemLocaleKind kind);
    ~TSystemLocaleOverride();
    TSystemLocaleOverride(const TSystemLocaleOverride&) = delete;
    TSystemLocaleOverride& operator=(const TSystemLocaleOverride&) = delete;

  private:
    std::optional<TSystemLocaleKind> previous_;
};

// The text without its hotkey signs.
std::u16string WideStripHotkeys(std::u16string_view text);

// Equal without regard to case once hotkey signs are stripped.
bool WideSameCaption(std::u16string_view a, std::u16string_view b);

// A wide caption whose 8-bit caption (`ansi`) the class library changed only
// in where its hotkey stands: the wide caption with the hotkey moved where
// the 8-bit one has it. Any other pair gives `wide` unchanged.
std::u16string WideCarryHotkey(std::u16string_view wide, std::string_view ansi);

}  // namespace controls::unicode
