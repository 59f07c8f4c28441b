#pragma once

// TShape: a rectangle, square, rounded one, ellipse or circle drawn with
// its pen and filled with its brush.

#include <memory>

#include "gui/controls.h"

namespace gui {

RUNTIME_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

class TShape : public TGraphicControl {
    RUNTIME_CLASS(TShape)

  public:
    explicit TShape(TComponent* owner);
    ~TShape() override;

    TBrush* Brush() const { return brush_.get(); }
    // Copies the brush in.
    void SetBrush(TBrush* value);
    TPen* Pen() const { return pen_.get(); }
    void SetPen(TPen* value);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType value);

    // Where the shape is drawn in the client area: the whole of it, the
    // pen's width inside; squares and circles as large as fit, centred.
    TRect ShapeRect() const;

  protected:
    void Paint() override;

  private:
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<TPen> pen_;
    TShapeType shape_ = stRectangle;
};

}  // namespace gui
