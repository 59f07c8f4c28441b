#pragma once

// Wide text measured and drawn with the semantics of the system's
// formatted-text drawing (lines, word breaks, tabs, prefix characters,
// alignment, end, word and path ellipses), built only on
// GetTextExtentExPointW and ExtTextOutW; the layout is textlayout.h.
// Windows only.

#include <string>
#include <string_view>

#include "controls/common/textlayout.h"
#include "gui/geometry.h"
#include "gui/win.h"

namespace controls::common {

// Returns the text's height; with DT_CALCRECT sets r to its extent and
// draws nothing. `length` -1: up to the terminator.
int DrawTextWide(HDC dc, const char16_t* text, int length, UINT format, gui::TRect& r);
// With the extra parameters (may be null); DT_MODIFYSTRING puts the
// shortened text into `modified` when given.
int DrawTextWideEx(HDC dc, std::u16string_view text, UINT format, gui::TRect& r,
                   TDrawTextParams* params, std::u16string* modified = nullptr);

// Measures with the context's font.
class TGdiTextMeasurer : public TTextMeasurer {
  public:
    explicit TGdiTextMeasurer(HDC dc) : dc_(dc) {}
    TTextMetrics Metrics() override;
    void MeasureRun(std::u16string_view text, int* ends) override;

  private:
    HDC dc_;
};

}  // namespace controls::common
