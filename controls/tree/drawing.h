#pragma once

// The tree family's drawing: the kit's routines (controls/common: colour
// arithmetic, fills, frames, arrows, blits, tints, the flat border and the
// wide-text drawing) under the names the family's code uses, and the
// family's own helpers: keyboard timing, the tree's flat standard scroll
// bars and the owner form. Windows only.

#include "controls/common/colormath.h"
#include "controls/common/drawing.h"
#include "controls/common/flatborder.h"
#include "controls/common/textdraw.h"
#include "controls/tree/treetypes.h"
#include "gui/colors.h"
#include "gui/graphics.h"
#include "gui/win.h"

namespace gui {
class TCustomForm;
}

namespace runtime {
class TComponent;
}

namespace controls::tree {

using common::adDown;
using common::adLeft;
using common::adRight;
using common::adUp;
using common::AlphaTint;
using common::ColorToRgb;
using common::DarkerShade;
using common::DrawArrow;
using common::DrawButtonFrame;
using common::DrawFlatBorder;
using common::DrawScrollButtonFrame;
using common::DrawTextWide;
using common::DrawTextWideEx;
using common::FillSolid;
using common::InvertColor;
using common::kHlsMax;
using common::LighterShade;
using common::LightnessOf;
using common::RgbToColor;
using common::RGBToHLS;
using common::TRgb;
using common::WithLightness;

// SPI_GETKEYBOARDSPEED or SPI_GETKEYBOARDDELAY as milliseconds; any other
// query gives the setting's raw value.
int KeyboardTiming(UINT query);

// The tree's standard scroll bars drawn flat over the system's: `which` is
// 0 none, 1 horizontal, 2 vertical, 3 both.
void DrawFlatScrollBars(HWND window, HDC dc, const gui::TRect& windowRect, DWORD exStyle,
                        DWORD style, bool trackingHorz, bool trackingVert, bool raised, int which);

// The first form up the component's owner chain.
gui::TCustomForm* GetOwnerForm(runtime::TComponent* component);

}  // namespace controls::tree
