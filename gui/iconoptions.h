#pragma once

// TIconOptions: how a list view lays out its icons (view styles vsIcon and
// vsSmallIcon).

#include "runtime/persistent.h"
#include "runtime/typeinfo.h"

namespace gui {

class TListView;

RUNTIME_ENUM(TIconArrangement, iaTop, iaLeft)

class TIconOptions : public runtime::TPersistent {
    RUNTIME_CLASS(TIconOptions)

  public:
    // A free-standing set holds values to assign to a list view's.
    TIconOptions() = default;
    explicit TIconOptions(TListView& view) : view_(&view) {}

    // Icons fill rows from the top, or columns from the left.
    TIconArrangement Arrangement() const { return arrangement_; }
    void SetArrangement(TIconArrangement value);
    // The icons are arranged again whenever items come or go.
    bool AutoArrange() const { return autoArrange_; }
    void SetAutoArrange(bool value);
    // Long captions wrap under their icons.
    bool WrapText() const { return wrapText_; }
    void SetWrapText(bool value);

    void Assign(const runtime::TPersistent* source) override;

  private:
    void Changed();

    TListView* view_ = nullptr;
    TIconArrangement arrangement_ = iaTop;
    bool autoArrange_ = false;
    bool wrapText_ = true;
};

}  // namespace gui
