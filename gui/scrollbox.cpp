/*
 * TScrollBox is a scrolling container that accepts child controls, starts at 185 by 41 pixels, and
 * draws a sunken client edge for bsSingle; a border change recreates the window because the
 * extended style is set at creation.
 */
#include "gui/extctrls.h"
#include "runtime/properties.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TScrollBox, TScrollingWinControl)
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(bsSingle);
RUNTIME_END_CLASS

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    SetControlStyle(
        {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    RecreateWnd();
}

}  // namespace gui
