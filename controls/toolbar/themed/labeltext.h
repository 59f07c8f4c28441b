#pragma once

// The DT_ flags a themed label draws and measures its caption with, from
// its alignment, reading order, wrapping and accelerator settings.
// Portable, so the table is tested natively.

#include "runtime/typeinfo.h"

namespace toolbar {

RUNTIME_ENUM(TTextWrapping, twNone, twEndEllipsis, twPathEllipsis, twWrap)

// In the order of the class library's TAlignment.
enum TLabelAlignment : int { laLeft, laRight, laCenter };

struct TLabelTextSettings {
    TLabelAlignment Alignment = laLeft;
    bool RightToLeft = false;
    TTextWrapping Wrapping = twWrap;
    bool ShowAccelChar = true;
    // The system shows keyboard cues, or the control's accelerators are
    // shown.
    bool SystemShowsCues = false;
    bool AccelsShown = false;
};

// What the caption is drawn with.
unsigned LabelTextFlags(const TLabelTextSettings& settings);

// What its height is measured with (DT_CALCRECT and DT_EXPANDTABS added).
unsigned LabelMeasureFlags(TTextWrapping wrapping);

}  // namespace toolbar
