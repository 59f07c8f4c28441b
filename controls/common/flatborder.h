#pragma once

// The flat window border a control draws in its non-client area: the sides
// it takes and its kinds (system edges, flat rings, lines), with their
// type information so that controls can publish them. The types are
// portable; the drawing is Windows only.

#include "gui/colors.h"
#include "gui/geometry.h"
#include "runtime/typeinfo.h"

#ifdef _WIN32
#include "gui/win.h"
#endif

namespace controls::common {

RUNTIME_ENUM(TGtBorderSide, ebsLeft, ebsRight, ebsTop, ebsBottom)
RUNTIME_SET(TGtBorderSides, TGtBorderSide)
inline constexpr TGtBorderSides kAllBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom};
RUNTIME_ENUM(TGtFlatBorderType, fbtFlat, fbtSunken, fbtSunkenInner, fbtSunkenOuter, fbtRaised,
             fbtRaisedInner, fbtRaisedOuter, fbtBump, fbtBigBump, fbtEtched, fbtFramed, fbtLine,
             fbtLineBorder, fbtNone, fbtColorLineBorder)

#ifdef _WIN32
// The border of `type` in r on the sides listed; `lineColour` is the ring
// of fbtColorLineBorder, `background` the rings between.
void DrawFlatBorder(HDC dc, gui::TRect r, gui::TColor lineColour, TGtFlatBorderType type,
                    TGtBorderSides sides, gui::TColor background);
#endif

}  // namespace controls::common
