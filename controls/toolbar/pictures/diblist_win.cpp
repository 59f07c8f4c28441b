// The Windows half of TDIBList32: drawing its images onto device contexts
// and taking images from system image lists.

#include "controls/common/colormath.h"
#include "controls/toolbar/pictures/color_effects.h"
#include "controls/toolbar/pictures/diblist.h"
#include "gui/handles.h"

namespace toolbar {

namespace {

TRect ClipBox(HDC dc) {
    RECT clip;
    const int kind = GetClipBox(dc, &clip);
    if (kind == ERROR || kind == NULLREGION) return {};
    return {clip.left, clip.top, clip.right, clip.bottom};
}

}  // namespace

void TDIBList32::Draw(int32_t index, int32_t overlay, HDC dc, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t bkColor, uint32_t blendColor, uint32_t style) const {
    const TDIBListDrawPlan plan =
        PlanDraw(index, overlay, ClipBox(dc), x, y, width, height, bkColor, blendColor, style,
                 GetSysColor(COLOR_HIGHLIGHT));
    if (plan.Fill) {
        const uint32_t c = plan.FillColor;
        const gui::TBrushHandle brush(
            CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
        const RECT r{plan.Target.Left, plan.Target.Top, plan.Target.Right, plan.Target.Bottom};
        FillRect(dc, &r, brush.Get());
    }
    RunDrawPlanImages(
        plan, [&](const TRect& r, uint8_t opacity) { strip_.BlendToDC(dc, x, y, r, opacity); },
        [&](const TRect& r, const TColorEffects& e) { strip_.EffectsToDC(dc, x, y, r, e); });
}

void TDIBList32::DrawBlended(int32_t index, HDC dc, int32_t x, int32_t y, uint8_t opacity) const {
    const TRect r = ImageRect(index);
    if (!r.IsEmpty()) strip_.BlendToDC(dc, x, y, r, opacity);
}

void TDIBList32::DrawWithEffects(int32_t index, HDC dc, int32_t x, int32_t y,
                                 const TColorEffects& effects) const {
    const TRect r = ImageRect(index);
    if (!r.IsEmpty()) strip_.EffectsToDC(dc, x, y, r, effects);
}

void TDIBList32::AddFromImageList(HIMAGELIST list, int32_t index) {
    if (list == nullptr) throw EDIB32Error(SDIB32InvalidParameters);
    Insert(count_, 1);
    strip_.DrawImageListImage(list, index, 0, (count_ - 1) * height_, width_, height_, true);
}

}  // namespace toolbar
