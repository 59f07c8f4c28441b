// The report dialog's costs, printed as figures:
//   - from a failure to the compact dialog painted;
//   - filling the call-stack page with 20 threads of 256 frames each;
//   - folding and unfolding the largest group.
// Run with a display:
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/crashreport_dialog_bench.exe

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crashreport/dialog/dialog_pages_win.h"
#include "crashreport/dialog/dialog_win.h"
#include "crashreport/dialog/listview_items.h"
#include "crashreport/pipeline/reporter.h"
#include "gui/handles.h"
#include "runtime/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock cannot jump with the wall clock, so a figure never goes negative.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Kept out of line so the throw comes from a frame of its own below the catch, as a real failure
// would.
__attribute__((noinline)) void failOnPurpose() {
    throw std::runtime_error("Failed on purpose");
}

// From the throw to the first paint of the dialog, watched from a thread
// of its own that closes the dialog once it is painted.
double failureToPainted(const std::string& folder) {
    // Reporting starts and ends within this call, and the options send the report's output into
    // the bench folder.
    crashreport::InitExceptionReporting({runtime::AnsiToWide(folder)});
    auto& options = crashreport::CurrentVuvuvuVozOptions();
    options.SetOutputPath(folder);
    options.SetSaveLogFile(0);
    // Written on the watcher thread and read here only after the join.
    std::atomic<double> painted{0};
    // Captured by reference and set only after the thread is running, so starting the thread is
    // not timed. The watcher reads it only once the dialog has painted, which can only follow the
    // throw below.
    Clock::time_point start;
    std::thread watcher([&] {
        // Yields with Sleep(0) until the dialog has painted and its handle is known, since the
        // close below needs that handle.
        while (!crashreport::ReportDialogPainted() || crashreport::ShownReportDialog() == nullptr)
            ::Sleep(0);
        // Taken before WM_CLOSE is posted, so closing the dialog is not part of the figure.
        painted = millisecondsSince(start);
        ::PostMessageW(crashreport::ShownReportDialog(), WM_CLOSE, 0, 0);
    });
    start = Clock::now();
    try {
        failOnPurpose();
    } catch (...) {
        // Hands the caught exception to the reporter, which shows the dialog the watcher is
        // waiting for.
        crashreport::ExceptionManager(std::current_exception());
    }
    watcher.join();
    crashreport::DoneExceptionReporting();
    return painted;
}

// Gives each thread its own address range: thread 2, frame 3 gives 0x140001000 + 0x20000 + 0x30 =
// 0x140021030, printed as 16 hex digits. Source names cycle through seven files, and the line
// column is frame + 1.
crashreport::TPageRow frameRow(int thread, int frame) {
    return {{runtime::IntToHex(0x140001000 + thread * 0x10000 + frame * 16, 16), "prog.exe",
             "source" + std::to_string(frame % 7) + ".cpp", "TWorker",
             "Step" + std::to_string(frame), std::to_string(frame + 1)},
            "",
            false,
            0,
            crashreport::riSource};
}

// The list's owner, as the call-stack page is: it draws the rows the list
// asks it to draw.
struct TPageHost {
    // Both stay null until a TBenchList points them at its list.
    crashreport::TListViewWindow* Window = nullptr;
    crashreport::TListViewItems* Items = nullptr;
};

// WM_MEASUREITEM is answered without the host because the list asks for its row height while it is
// being created, before its constructor has set the host's pointers.
LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<TPageHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
        return TRUE;
    }
    // Rows are drawn only once a list's items exist; until then the default procedure handles the
    // message.
    if (message == WM_DRAWITEM && host != nullptr && host->Items != nullptr) {
        host->Window->DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *host->Items);
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Time of `change`, and of the paint it leaves waiting.
struct TSplit {
    double Change = 0;
    double Paint = 0;
    [[nodiscard]] double Total() const { return Change + Paint; }
};
// UpdateWindow paints what `change` invalidated right away, so the change and the paint it caused
// are timed apart.
template <class Change>
TSplit timed(HWND list, Change change) {
    TSplit split;
    Clock::time_point start = Clock::now();
    change();
    split.Change = millisecondsSince(start);
    start = Clock::now();
    ::UpdateWindow(list);
    split.Paint = millisecondsSince(start);
    return split;
}

// The best of five runs: a busy machine only ever adds time.
constexpr int runs = 5;
template <class Run>
TSplit best(Run run) {
    // Starting from a huge total lets the first run always replace it. Runs are compared by their
    // total, so the kept Change and Paint come from one run.
    TSplit fastest{1e300, 0};
    for (int i = 0; i < runs; ++i) {
        const TSplit split = run();
        if (split.Total() < fastest.Total()) fastest = split;
    }
    return fastest;
}

// A call-stack list as the page makes it, in the host window `page`.
struct TBenchList {
    gui::TWindowHandle Owned;  // goes after the items and window that use it
    HWND List;
    std::unique_ptr<crashreport::TListViewWindow> Window;
    // Declared after Window, so it is destroyed first, because it was built over *Window.
    std::unique_ptr<crashreport::TListViewItems> Items;

    // The host is pointed at this list's window and items last. The page then draws whichever list
    // was made most recently.
    TBenchList(HWND page, TPageHost& host) {
        Owned.Reset(::CreateWindowExW(
            0, WC_LISTVIEWW, L"",
            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SINGLESEL,
            0, 0, 700, 400, page, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        List = Owned.Get();
        ::SendMessageW(List, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                       LVS_EX_FULLROWSELECT);
        // Holds each column's alignment in insertion order; its size before a push is the next
        // column's index.
        std::vector<crashreport::TColumnAlign> aligns;
        for (const crashreport::TColumnSpec& spec : crashreport::CallStackColumns) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH | LVCF_SUBITEM;
            column.cx = spec.DefaultWidth;
            column.iSubItem = static_cast<int>(aligns.size());
            ::SendMessageW(List, LVM_INSERTCOLUMNW, aligns.size(),
                           reinterpret_cast<LPARAM>(&column));
            aligns.push_back(spec.Align);
        }
        Window = std::make_unique<crashreport::TListViewWindow>(
            List, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)), aligns);
        Items = std::make_unique<crashreport::TListViewItems>(*Window);
        host = {Window.get(), Items.get()};
    }
    TBenchList(const TBenchList&) = delete;
    TBenchList& operator=(const TBenchList&) = delete;
};

void pageFigures() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = hostProcedure;
    hostClass.hInstance = ::GetModuleHandleW(nullptr);
    hostClass.lpszClassName = L"SerplowBenchPage";
    ::RegisterClassW(&hostClass);
    TPageHost host;
    const gui::TWindowHandle ownedPage(
        ::CreateWindowExW(0, hostClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 720, 420,
                          nullptr, nullptr, hostClass.hInstance, nullptr));
    const HWND page = ownedPage.Get();
    ::SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    // 20 threads of 256 frames plus 19 blank separators give 20 × 257 + 19 = 5159 page rows.
    constexpr int threads = 20, frames = 256;
    std::vector<crashreport::TPageRow> rows;
    for (int t = 0; t < threads; ++t) {
        // A blank row separates each thread from the one before it, so the first thread gets none.
        if (t > 0) {
            rows.push_back({std::vector<std::string>(crashreport::CallStackColumnCount), "", false,
                            0, crashreport::riNone});
        }
        rows.push_back({std::vector<std::string>(crashreport::CallStackColumnCount),
                        "Running Thread: ID=" + std::to_string(100 + t), true, 1,
                        crashreport::riNone});
        for (int f = 0; f < frames; ++f) rows.push_back(frameRow(t, f));
    }
    int count = 0;
    // Each run builds and fills a fresh list, so every run starts empty. Redraw is off while rows
    // are added, and the first paint is timed by timed's UpdateWindow.
    const TSplit fill = best([&] {
        TBenchList fresh(page, host);
        const TSplit split = timed(fresh.List, [&] {
            fresh.Window->SetRedraw(false);
            for (const crashreport::TPageRow& row : rows) fresh.Items->AddRow(row);
            fresh.Window->SetRedraw(true);
        });
        // Taken from the list's own count, which may differ from the number of page rows it was
        // given.
        count = fresh.Items->Count();
        return split;
    });
    std::printf(
        "fill the call-stack page, %d threads x %d frames (%d rows): %.1f ms (aim 100): rows %.1f, "
        "first paint %.1f\n",
        threads, frames, count, fill.Total(), fill.Change, fill.Paint);
    // This list stays filled for the repaint and fold figures. Its first paint is flushed untimed,
    // so the repaint starts from a painted list.
    TBenchList filled(page, host);
    filled.Window->SetRedraw(false);
    for (const crashreport::TPageRow& row : rows) filled.Items->AddRow(row);
    filled.Window->SetRedraw(true);
    ::UpdateWindow(filled.List);
    const TSplit repaint = best(
        [&] { return timed(filled.List, [&] { ::InvalidateRect(filled.List, nullptr, TRUE); }); });
    std::printf("paint the rows in view again: %.1f ms\n", repaint.Paint);
    // Every group is as large; the first one's sign is the one users meet.
    TSplit folded{1e300, 0}, unfolded{1e300, 0};
    // The same call is made twice per round, folding the first group and then unfolding it, so
    // each round leaves the list as it found it.
    for (int i = 0; i < runs; ++i) {
        const TSplit fold = timed(filled.List, [&] { filled.Items->ToggleRow(0, 0, 0, false); });
        if (fold.Total() < folded.Total()) folded = fold;
        const TSplit unfold = timed(filled.List, [&] { filled.Items->ToggleRow(0, 0, 0, false); });
        if (unfold.Total() < unfolded.Total()) unfolded = unfold;
    }
    std::printf(
        "fold a group of %d rows: %.1f ms (rows %.1f, paint %.1f), unfold it: %.1f ms (rows %.1f, "
        "paint %.1f) (aim 30)\n",
        frames, folded.Total(), folded.Change, folded.Paint, unfolded.Total(), unfolded.Change,
        unfolded.Paint);
}

}  // namespace

int main() {
    // GetTempPathW's result ends with a backslash, so the folder name can be appended directly. If
    // the folder already exists, CreateDirectoryW fails and that failure is ignored.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::string folder =
        runtime::WideToAnsi(reinterpret_cast<const char16_t*>(temp)) + "crashreport_dialog_bench";
    ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(folder).c_str()),
                       nullptr);
    // The page figures come first, while the exception reporter has not yet been started.
    pageFigures();
    std::printf("failure to the painted compact dialog: %.1f ms (aim 300)\n",
                failureToPainted(folder));
    return 0;
}
