#include "controls/toolbar/themedview_win.h"

namespace toolbar {

TBarXItemViewer::TBarXItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel)
    : TBarItemViewer(view, item, groupLevel) {}

}  // namespace toolbar
