#pragma once

// TFontSettings: an item's changes to the font its view gives it (size in
// percent, colour, face name and the four styles, each left, added or
// removed), published so that layouts store them, and their application to
// a font. Portable: the font is described by TFontTraits, which the Windows
// half copies to and from the class library's font.

#include <cstdint>
#include <string>

#include "gui/colors.h"
#include "runtime/events.h"
#include "runtime/persistent.h"
#include "runtime/typeinfo.h"

namespace toolbar {

RUNTIME_ENUM(TTriState, tsDefault, tsTrue, tsFalse)

// What the settings change of a font.
struct TFontTraits {
    int Size = 8;  // points
    gui::TColor Color = gui::clWindowText;
    std::string Name;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const TFontTraits&, const TFontTraits&) = default;
};

class TFontSettings : public runtime::TPersistent {
    RUNTIME_CLASS(TFontSettings)

  public:
    TTriState Bold() const { return bold_; }
    void SetBold(TTriState value) { Set(bold_, value); }
    TTriState Italic() const { return italic_; }
    void SetItalic(TTriState value) { Set(italic_, value); }
    TTriState Underline() const { return underline_; }
    void SetUnderline(TTriState value) { Set(underline_, value); }
    TTriState StrikeOut() const { return strikeOut_; }
    void SetStrikeOut(TTriState value) { Set(strikeOut_, value); }
    // Percent of the view font's size.
    int Size() const { return size_; }
    void SetSize(int value) { Set(size_, value); }
    gui::TColor Color() const { return color_; }
    void SetColor(gui::TColor value) { Set(color_, value); }
    const std::string& Name() const { return name_; }
    void SetName(std::string value) { Set(name_, std::move(value)); }

    // Copies the seven values and tells one change when any differed.
    void Assign(const runtime::TPersistent* source) override;

    // The owner's answer to a change (the item re-measures).
    runtime::TNotifyEvent OnChange;

    friend bool operator==(const TFontSettings& a, const TFontSettings& b) {
        return a.bold_ == b.bold_ && a.italic_ == b.italic_ && a.underline_ == b.underline_ &&
               a.strikeOut_ == b.strikeOut_ && a.size_ == b.size_ && a.color_ == b.color_ &&
               a.name_ == b.name_;
    }

  private:
    template <typename T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        Changed();
    }
    void Changed();

    TTriState bold_ = tsDefault;
    TTriState italic_ = tsDefault;
    TTriState underline_ = tsDefault;
    TTriState strikeOut_ = tsDefault;
    int size_ = 100;
    gui::TColor color_ = gui::clNone;
    std::string name_;
};

// Size, colour, name, then the four styles.
void ApplyFontSettings(const TFontSettings& settings, TFontTraits& font);

}  // namespace toolbar
