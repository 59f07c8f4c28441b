#pragma once

// For tests: a tool bar view whose last entry is a chevron, and the chevron
// item itself, drawn as a chevron, whose popup mirrors the tool bar view it
// is given (as the tool bar's own chevron does).

#include <memory>

#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/items/barviewer.h"

namespace toolbar::testing {

class TChevronItem : public TBarCustomItem {
  public:
    using TBarCustomItem::TBarCustomItem;
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int level) override {
        return std::make_unique<TBarChevronItemViewer>(view, this, level);
    }
    TBarView* ChevronParentViewOf() const override { return Toolbar; }
    TBarView* Toolbar = nullptr;
};

class TChevronView : public TBarView {
  public:
    TChevronView(runtime::TComponent* owner, TBarCustomItem* root, IBarViewWindow* window,
                 TBarCustomItem* chevron)
        : TBarView(owner, nullptr, root, window, true, false, true), chevron_(chevron) {
        RecreateAllViewers();
    }
    TBarCustomItem* ChevronItem() const override { return chevron_; }

  private:
    TBarCustomItem* chevron_;
};

}  // namespace toolbar::testing
