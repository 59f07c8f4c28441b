#pragma once

// The viewers of themed items: they measure through the themed arithmetic
// and paint through the current theme.

#include "controls/toolbar/barviewer.h"

namespace toolbar {

class TBarXItemViewer : public TBarItemViewer {
  public:
    TBarXItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel);

  protected:
    // A glyph-left button is one pixel wider.
    bool wide_ = true;
};

class TBarXSeparatorItemViewer : public TBarSeparatorItemViewer {
  public:
    using TBarSeparatorItemViewer::TBarSeparatorItemViewer;
};

class TBarXChevronItemViewer : public TBarChevronItemViewer {
  public:
    using TBarChevronItemViewer::TBarChevronItemViewer;
};

}  // namespace toolbar
