/*
 * Registers TFontSettings' seven properties with defaults equal to the fields' starting values.
 * Assign copies from another TFontSettings with at most one change event. ApplyFontSettings layers
 * the settings onto a TFontTraits: each value at its default leaves that part of the font alone.
 */
#include "controls/toolbar/themed/fontsettings.h"

#include "runtime/properties.h"

namespace toolbar {

RUNTIME_BEGIN_CLASS(TFontSettings, runtime::TPersistent)
RUNTIME_PROPERTY(Bold, Bold, SetBold).Default(tsDefault);
RUNTIME_PROPERTY(Italic, Italic, SetItalic).Default(tsDefault);
RUNTIME_PROPERTY(Underline, Underline, SetUnderline).Default(tsDefault);
RUNTIME_PROPERTY(StrikeOut, StrikeOut, SetStrikeOut).Default(tsDefault);
RUNTIME_PROPERTY(Size, Size, SetSize).Default(100);
RUNTIME_PROPERTY(Color, Color, SetColor).Default(gui::clNone);
RUNTIME_PROPERTY(Name, Name, SetName);
RUNTIME_END_CLASS

namespace {

// tsDefault leaves the font's style as it was.
void ApplyStyle(TTriState setting, bool& style) {
    if (setting == tsTrue)
        style = true;
    else if (setting == tsFalse)
        style = false;
}

}  // namespace

void TFontSettings::Changed() {
    if (OnChange) OnChange(this);
}

void TFontSettings::Assign(const runtime::TPersistent* source) {
    if (const auto* other = dynamic_cast<const TFontSettings*>(source)) {
        // Equal settings fire no change event.
        if (*this == *other) return;
        bold_ = other->bold_;
        italic_ = other->italic_;
        underline_ = other->underline_;
        strikeOut_ = other->strikeOut_;
        size_ = other->size_;
        color_ = other->color_;
        name_ = other->name_;
        Changed();
        return;
    }
    // Sources of other types go to the base class.
    runtime::TPersistent::Assign(source);
}

void ApplyFontSettings(const TFontSettings& settings, TFontTraits& font) {
    // Scales by a percentage with rounding to nearest. For example 8 points at 150 gives (1200 +
    // 50) / 100 = 12, and at 133 gives 1114 / 100 = 11.
    if (settings.Size() != 100) font.Size = (font.Size * settings.Size() + 50) / 100;
    // clNone and an empty name mean the font's own colour and face are kept.
    if (settings.Color() != gui::clNone) font.Color = settings.Color();
    if (!settings.Name().empty()) font.Name = settings.Name();
    ApplyStyle(settings.Bold(), font.Bold);
    ApplyStyle(settings.Italic(), font.Italic);
    ApplyStyle(settings.Underline(), font.Underline);
    ApplyStyle(settings.StrikeOut(), font.StrikeOut);
}

}  // namespace toolbar
