// The main window's side of the core: what the core's callbacks do on it.

#include "core/options.h"
#include "core/site.h"
#include "core/state.h"
#include "gui/desktop.h"
#include "runtime/strings.h"
#include "ui/main_form.h"
#include "ui/progress_form.h"
#include "ui/project_progress_form.h"

namespace ui {

// Each handler captures this, so the form must outlive the core's use of these callbacks; handlers
// that reach another form check it for null first.
void TForm1::InstallCoreCallbacks() {
    core::CoreCallbacks& c = core::Callbacks;
    // Resetting to an empty set first drops any handler left from an earlier install, so only the
    // handlers set below are live.
    c = {};
    c.KeywordDone = [this](const std::u16string& line) {
        if (Form6 != nullptr) Form6->KeywordDone(line);
    };
    c.LogLine = [this](const std::u16string& line) {
        if (Form6 != nullptr) Form6->LogLine(line);
    };
    c.StageText = [this](const std::string& text) {
        if (projectProgress_ == nullptr) return;
        projectProgress_->SetStageText(text);
        projectProgress_->Repaint();
    };
    // ProcessMessages runs even with no loading dialog, so the window keeps answering messages
    // during a long load.
    c.LoadProgress = [this](int64_t position, int64_t total) {
        if (projectProgress_ != nullptr) {
            projectProgress_->SetProgress(position, total);
            projectProgress_->Repaint();
        }
        gui::Application->ProcessMessages();
    };
    // Saving reports its progress through the same handler as loading.
    c.SaveProgress = c.LoadProgress;
    // Inflating passes no position: each call advances the bar by one step.
    c.InflateProgress = [this] {
        if (projectProgress_ != nullptr) {
            projectProgress_->StepIt();
            projectProgress_->Repaint();
        }
        gui::Application->ProcessMessages();
    };
    c.SitesCleared = [this] {
        ComboBox1->Items()->Clear();
        EnableSiteSelector();
    };
    c.SiteAdded = [this](const std::string& url) {
        ComboBox1->Items()->Add(url);
        EnableSiteSelector();
    };
    c.CurrentSiteShown = [this] {
        // The entry of exactly that address (the list's own search ignores case).
        int index = -1;
        // With no current site, the index stays at -1 and the selector shows no entry; the loop
        // stops at the first exact match.
        if (core::CurrentSite != nullptr)
            for (int i = 0; i < ComboBox1->Items()->Count() && index < 0; ++i)
                if (ComboBox1->Items()->Strings(i) == core::CurrentSite->URL) index = i;
        ComboBox1->SetItemIndex(index);
        // The keyword tree is filled again once the selector shows the current site.
        FillKeywordTree();
    };
    c.ShowMessage = [this](const std::string& text, const std::string& caption,
                           core::MessageKind kind, core::MessageOwner owner) {
        // Only the Error kind gets the error icon; every other kind gets the information icon, and
        // both have just an OK button.
        gui::Desktop().MessageBox(
            MessageOwner(owner), runtime::AnsiToWide(text), runtime::AnsiToWide(caption),
            MB_OK | (kind == core::MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION));
    };
    c.MakerAnswered = [this] { TellMakerAnswers(); };
    c.BackupFailed = [this](const std::string& reason) { BackupFailed(reason); };
    c.ProcessPending = [] { gui::Application->ProcessMessages(); };
    // Any tree id that TreeOf does not know gives null, so the count is 0.
    c.TreeColumnCount = [this](int tree) {
        const controls::tree::TGtTree* view = TreeOf(tree);
        return view != nullptr ? view->HeaderSections()->Count() : 0;
    };
    c.TreeColumnWidth = [this](int tree, int column) {
        const controls::tree::TGtTree* view = TreeOf(tree);
        const controls::tree::TGtHeaderSection* section =
            view != nullptr ? view->HeaderSections()->GetSection(column) : nullptr;
        // A column that GetSection does not return reads as width 0.
        return section != nullptr ? section->Width() : 0;
    };
    c.SetTreeColumnWidth = [this](int tree, int column, int width) {
        const controls::tree::TGtTree* view = TreeOf(tree);
        controls::tree::TGtHeaderSection* section =
            view != nullptr ? view->HeaderSections()->GetSection(column) : nullptr;
        // A missing tree or column leaves every width as it was.
        if (section != nullptr) section->SetWidth(width);
    };
    c.GetGeometry = [this] { return Geometry(); };
    // RestoreFromMaximized stays unset: Geometry answers a maximized
    // window's normal placement itself, so the window need not jump back
    // to normal size as the program ends.
}

// Only the keyword and result ids map to a tree; any other id gives null.
controls::tree::TGtTree* TForm1::TreeOf(int tree) const {
    return tree == core::KeywordTree ? GtTree1 : tree == core::ResultTree ? GtTree2 : nullptr;
}

// Check messages go to the check dialog while it shows; otherwise the main window owns the message
// if it shows, then the loading dialog, and with none of these showing the owner is null.
HWND TForm1::MessageOwner(core::MessageOwner owner) const {
    if (owner == core::MessageOwner::CheckProgress && Form6 != nullptr && Form6->Showing())
        return Form6->WindowHandle();
    if (Showing()) return WindowHandle();
    // While the window is being made, the loading dialog is what shows.
    if (projectProgress_ != nullptr && projectProgress_->Showing())
        return projectProgress_->WindowHandle();
    return nullptr;
}

core::WindowGeometry TForm1::Geometry() const {
    core::WindowGeometry geometry;
    geometry.Splitter = GtTree1->Width();
    gui::TRect bounds = BoundsRect();
    HWND window = WindowHandle();
    // Before the window has a handle, the form's own bounds are used and Maximized keeps its
    // default.
    if (window != nullptr) {
        // A minimized window reports false here, yet it still takes its normal placement below.
        geometry.Maximized = IsZoomed(window) != FALSE;
        if (geometry.Maximized || IsIconic(window)) {
            // The normal placement, which Windows keeps in work-area
            // coordinates.
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(window, &placement);
            RECT r = placement.rcNormalPosition;
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            // Adding the work area's offset turns work-area coordinates into screen coordinates.
            // For example, with a 40-pixel taskbar at the left, rcWork.left is 40 and
            // rcMonitor.left is 0, so a stored left of 100 becomes 140. If GetMonitorInfoW fails,
            // the rectangle is used unshifted.
            if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
                OffsetRect(&r, monitor.rcWork.left - monitor.rcMonitor.left,
                           monitor.rcWork.top - monitor.rcMonitor.top);
            bounds = {r.left, r.top, r.right, r.bottom};
        }
    }
    geometry.Left = bounds.Left;
    geometry.Top = bounds.Top;
    // The width and height come from the bounds' edges: a rectangle from (140,50) to (940,650)
    // gives 800 by 600.
    geometry.Width = bounds.Width();
    geometry.Height = bounds.Height();
    return geometry;
}

}  // namespace ui
