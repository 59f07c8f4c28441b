/*
 * Draws a control that owns its own brush and pen and repaints when either of them or its shape
 * kind changes. Paint copies both onto the canvas and draws Rectangle, RoundRect or Ellipse inside
 * ShapeRect. ShapeRect takes the pen's width off the control's size and, for the square and circle
 * kinds, shrinks the area to the shorter side and centres it.
 */
#include "gui/shape.h"

#include <algorithm>

#include "runtime/properties.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TShape, TGraphicControl)
RUNTIME_PROPERTY(Brush, Brush, SetBrush);
RUNTIME_PROPERTY(Pen, Pen, SetPen);
RUNTIME_PROPERTY(Shape, Shape, SetShape).Default(stRectangle);
RUNTIME_END_CLASS

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), brush_(std::make_unique<TBrush>()), pen_(std::make_unique<TPen>()) {
    SetBounds(0, 0, 65, 65);
    // Both handlers capture this, and the brush and pen are owned by the shape and destroyed with
    // it. Changes made through the Brush() or Pen() pointers therefore repaint the shape through
    // these handlers.
    brush_->OnChange = [this](TObject*) { Invalidate(); };
    pen_->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() = default;

void TShape::SetBrush(TBrush* value) {
    // Assign copies the value's settings into the shape's own brush, so the caller keeps ownership
    // of value.
    brush_->Assign(value);
}

void TShape::SetPen(TPen* value) {
    pen_->Assign(value);
}

void TShape::SetShape(TShapeType value) {
    if (shape_ == value) return;
    shape_ = value;
    Invalidate();
}

TRect TShape::ShapeRect() const {
    // A pen of width w draws its outline centred on the path; the path lies
    // half a pen inside the control so that the whole outline shows.
    const int pen = pen_->Style() == psClear ? 0 : pen_->Width();
    const int inset = pen / 2;
    // Example: a 65x65 control with a 3-pixel pen gives an inset of 1 and a width of 65-3+1 = 63,
    // so the path runs from 1 to 64. A clear pen counts as 0 and uses the full 65.
    int width = Width() - pen + (pen > 0 ? 1 : 0);
    int height = Height() - pen + (pen > 0 ? 1 : 0);
    int left = inset;
    int top = inset;
    // Example: a 100x40 control with no pen gets a side of 40, and left moves by (100-40)/2 = 30,
    // giving {30,0,70,40}.
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        const int side = std::min(width, height);
        left += (width - side) / 2;
        top += (height - side) / 2;
        width = side;
        height = side;
    }
    return {left, top, left + width, top + height};
}

void TShape::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Pen().Assign(pen_.get());
    canvas.Brush().Assign(brush_.get());
    const TRect r = ShapeRect();
    // The corner ellipse is a quarter of the shorter side, so a 63x63 rect gets 15.
    const int corner = std::min(r.Width(), r.Height()) / 4;
    switch (shape_) {
        case stRectangle:
        case stSquare:
            canvas.Rectangle(r);
            break;
        case stRoundRect:
        case stRoundSquare:
            canvas.RoundRect(r, corner, corner);
            break;
        case stEllipse:
        case stCircle:
            canvas.Ellipse(r);
            break;
    }
}

}  // namespace gui
