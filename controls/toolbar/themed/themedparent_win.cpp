#include "controls/toolbar/themed/themedparent_win.h"

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/themes/themeenv.h"
#include "gui/comctrls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/themes.h"

namespace toolbar {

namespace {

void Fill(HDC dc, const gui::TRect& r, gui::TColor colour) {
    const gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(colour)));
    RECT rc = gui::ToRECT(r);
    FillRect(dc, &rc, brush.Get());
}

// What shows behind a control where its parent draws nothing for it: the
// face for an MDI frame (its client area is the system's MDI client),
// else the parent's colour.
gui::TColor ParentFillColor(gui::TWinControl& parent) {
    auto* form = dynamic_cast<gui::TCustomForm*>(&parent);
    if (form != nullptr && form->FormStyle() == gui::fsMDIForm) return gui::clBtnFace;
    return parent.Color();
}

}  // namespace

void PaintParentBackground(gui::TControl& control, HDC dc, const gui::TRect& r) {
    gui::TWinControl* parent = control.Parent();
    if (parent == nullptr) {
        Fill(dc, r, gui::clBtnFace);
        return;
    }
    if (!parent->HandleAllocated()) return;
    const int left = control.Left(), top = control.Top();
    bool done = false;
    {
        // The parent paints in its own coordinates onto the control's DC.
        gui::TSaveDC saved(dc);
        POINT origin{};
        GetWindowOrgEx(dc, &origin);
        SetWindowOrgEx(dc, origin.x + left, origin.y + top, nullptr);
        SetBrushOrgEx(dc, -left, -top, nullptr);
        const RECT clip = gui::ToRECT(r.Offset(left, top));
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        done = SendMessageW(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
        if (!done) {
            if (auto* dock = dynamic_cast<TBarDock*>(parent)) {
                dock->DrawBackground(dc, dock->ClientRect());
                done = true;
            }
        }
    }
    if (done) return;
    if (dynamic_cast<gui::TTabSheet*>(parent) != nullptr && ThemeEnv().UsingVisualStyles &&
        !control.ComponentState().Contains(runtime::csDesigning)) {
        gui::TThemeHandle tab(parent->Handle(), L"TAB");
        if (tab) {
            const gui::TRect page = parent->ClientRect().Offset(-left, -top);
            constexpr int kTabPagePane = 10;
            if (SUCCEEDED(gui::TThemeServices::Instance().DrawBackground(
                    tab.Get(), dc, kTabPagePane, 0, page, &r)))
                return;
        }
    }
    Fill(dc, r, ParentFillColor(*parent));
}

void RefreshFrameKeepClient(gui::TWinControl& control) {
    if (!control.HandleAllocated()) return;
    // The outer size follows the new frame around the same client area.
    control.SetClientSize(control.ClientWidth(), control.ClientHeight());
    SetWindowPos(control.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    control.Invalidate();
}

}  // namespace toolbar
