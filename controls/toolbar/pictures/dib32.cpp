#include "controls/toolbar/pictures/dib32.h"

#include "controls/toolbar/pictures/color_effects.h"

namespace toolbar {

TDIB32::TDIB32(int32_t width, int32_t height) {
    // Here rather than in the base's constructor, which would make the
    // base's surfaces.
    SetDimensions(width, height, false);
}

void TDIB32::EffectsTo(codecs::TDIB32& dest, int32_t x, int32_t y, const TRect& sourceRect,
                       const TColorEffects& effects) const {
    TRect source = sourceRect;
    if (!ClipTransfer(Bounds(), dest.Bounds(), x, y, source)) return;
    for (int32_t row = 0; row < source.Height(); ++row)
        effects.Apply(ScanLine(source.Top + row) + source.Left, dest.ScanLine(y + row) + x,
                      source.Width());
}

}  // namespace toolbar
