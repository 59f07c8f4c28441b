/*
 * Tests of the crash report dialog, run by raising an exception on the main thread while a second
 * thread works the dialog through posted input and reads its windows, pixels, profile and log.
 * failWhile is the core: the main thread's ExceptionManager shows the dialog and blocks in its
 * message loop, while a driver thread waits for the painted dialog, acts on it, then keeps closing
 * whatever is still open until the report returns. DialogTest resets the reporter options, events,
 * profile and log before each test, so every report starts from defaults without saved
 * coordinates. Lower-level tests cover the owner-data list window and a child program whose dialog
 * is pressed from this process.
 */
#include "crashreport/dialog/dialog_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "crashreport/dialog/dialog_layout.h"
#include "crashreport/dialog/dialog_pages_win.h"
#include "crashreport/dialog/request_dialog_win.h"
#include "crashreport/dialog/source_request.h"
#include "crashreport/pipeline/reporter.h"
#include "crashreport/pipeline/reporter_state_win.h"
#include "crashreport/report/logfile.h"
#include "crashreport/testing/windows_win.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

using testing::findDialog;
using testing::textOf;
using testing::waitUntil;

// ---- windows of other threads and processes -------------------------------------------------

POINT middleOf(HWND window) {
    // Client coordinates, so the point is relative to the window's own top-left corner and fits
    // the lParam of mouse messages sent to it.
    RECT r;
    ::GetClientRect(window, &r);
    return {r.right / 2, r.bottom / 2};
}

void postClick(HWND window, POINT at) {
    // MAKELPARAM puts x in the low word and y in the high word, the layout mouse messages expect
    // for client coordinates.
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// Posts the sequence Windows itself delivers for a double-click on a window that accepts them:
// down, up, double-click, up.
void postDoubleClick(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // The first click goes through postClick, so the button-down and button-up reach the queue
    // before the double-click message.
    postClick(window, at);
    ::PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// The click lands on the control itself, at the middle of its client area, not on the dialog
// around it.
void clickItem(HWND dialog, int id) {
    const HWND control = ::GetDlgItem(dialog, id);
    postClick(control, middleOf(control));
}

// IsWindowVisible is false when the control or any parent is hidden, and for a null handle when
// the dialog has no control with that id.
bool shown(HWND dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE;
}

// ---- pixels ------------------------------------------------------------------------------------

// The window painted by its own thread into a 32-bit DIB section: the client
// area, or the whole window with its frame.
class TPrinted {
  public:
    // With frame, the window rectangle is moved to start at 0,0 so its right and bottom become the
    // width and height.
    TPrinted(HWND window, bool frame) {
        RECT r;
        if (frame) {
            ::GetWindowRect(window, &r);
            ::OffsetRect(&r, -r.left, -r.top);
        } else {
            ::GetClientRect(window, &r);
        }
        // The bitmap covers exactly the printed area, so At(x, y) takes coordinates in that same
        // area.
        width_ = r.right;
        height_ = r.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        // A negative height makes the DIB top-down: row y starts at y * width in bits_, the order
        // At relies on.
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // The DIB section's memory is written by GDI through the selected DC and read straight
        // through bits_ after GdiFlush.
        bitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<const uint32_t*>(bits);
        // A memory DC on the screen's format; selecting the DIB into it makes everything painted
        // to the DC land in bits_.
        dc_.Reset(::CreateCompatibleDC(nullptr));
        ::SelectObject(dc_.Get(), bitmap_.Get());
        ::SendMessageW(window, frame ? WM_PRINT : WM_PRINTCLIENT,
                       reinterpret_cast<WPARAM>(dc_.Get()),
                       (frame ? PRF_NONCLIENT : 0) | PRF_CLIENT | PRF_ERASEBKGND);
        ::GdiFlush();
    }
    // 0xRRGGBB.
    [[nodiscard]] uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }
    // Width and height of the captured area; At must be called with x below Width and y below
    // Height.
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }

  private:
    // The bitmap and DC handles are owned here and released with the object, which also ends the
    // life of bits_.
    gui::TBitmapHandle bitmap_;
    gui::TDCHandle dc_;
    const uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Packs a colour in the 0xRRGGBB order of TPrinted::At: rgb(64, 64, 64) is 0x404040.
uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// The window as it shows on the screen, for people to look at: written to
// the build tree's screenshots folder.
void saveScreenshot(HWND window, const std::string& name) {
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The window's thread hands its painting to the screen when it waits
    // again: twice through its queue, and it has.
    ::SendMessageW(window, WM_NULL, 0, 0);
    ::SendMessageW(window, WM_NULL, 0, 0);
    // The screen copy uses the window rectangle in screen coordinates, so anything covering the
    // window is captured with it.
    RECT r;
    ::GetWindowRect(window, &r);
    // The bitmap is as large as the whole window, frame included.
    gui::TBitmap bitmap(r.right - r.left, r.bottom - r.top);
    const gui::TWindowDC screen(nullptr);
    ::BitBlt(bitmap.Canvas().Handle(), 0, 0, r.right - r.left, r.bottom - r.top, screen.Get(),
             r.left, r.top, SRCCOPY);
    ::GdiFlush();
    // SERPLOW_BINARY_DIR is the build tree given at compile time; the folder is created when
    // missing and each name overwrites the file of the same name.
    const fs::path folder = fs::path(SERPLOW_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    gui::testing::SavePng(bitmap, (folder / (name + ".png")).u16string());
}

// ---- the pages ------------------------------------------------------------------------------

// The content of the page shown; a page is shown once it is filled.
HWND pageContent(HWND dialog) {
    // "#32770" is the system dialog class; the page is a child dialog of the tab control, and the
    // first one found is taken.
    const HWND page = ::FindWindowExW(::GetDlgItem(dialog, idTabs), nullptr, L"#32770", nullptr);
    return page != nullptr && ::IsWindowVisible(page) ? ::GetDlgItem(page, PageContentId) : nullptr;
}

// In a list with LVS_OWNERDATA this is the count set on the list, not rows it stores.
int rowCount(HWND list) {
    return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// Text longer than 511 characters comes back cut to the buffer.
std::string cell(HWND list, int row, int column) {
    char16_t text[512] = {};
    // iSubItem picks the column; column 0 is the item's own text.
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(text);
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return runtime::WideToAnsi(text);
}

// LVM_GETITEMRECT takes the part of the row to measure in the left field of the RECT it fills.
RECT rowRect(HWND list, int row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Width in pixels, as the user or the profile left it.
int columnWidth(HWND list, int column) {
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

// Clicks the tab and waits for its page.
bool selectTab(HWND dialog, int tab) {
    // TCM_GETITEMRECT gives the tab's rectangle in the tab control's client coordinates, the
    // coordinates postClick needs.
    const HWND tabs = ::GetDlgItem(dialog, idTabs);
    RECT r{};
    ::SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    // The content shown before the click; the wait below ends only when a different page's content
    // shows, so selecting the tab already shown fails.
    const HWND before = pageContent(dialog);
    postClick(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return waitUntil([&] {
        return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == tab && pageContent(dialog) != nullptr &&
               pageContent(dialog) != before;
    });
}

// ---- the reporter in this program ----------------------------------------------------------

template <class E>
__attribute__((noinline)) void Fail(const std::string& message) {
    // noinline keeps Fail as a frame of its own, so the throw happens in a function of this
    // program that the report's call stack lists.
    throw E(message);
}

// Fails on this thread (the main thread) while `drive` runs on a thread of
// its own, told when the report is done. Whatever the drive leaves open is
// closed after it, so a failed check never leaves the report waiting.
bool failWhile(const std::string& message,
               const std::function<void(const std::atomic<bool>& done)>& drive) {
    // Read by the driver after drive returns; set by this thread once ExceptionManager has
    // returned.
    std::atomic<bool> done{false};
    // The driver runs while this thread is inside ExceptionManager, whose dialog keeps this thread
    // in its message loop.
    std::thread driver([&] {
        drive(done);
        // Until the report returns, a report dialog or request dialog left open is closed every 20
        // ms; otherwise a drive that failed an assertion would leave ExceptionManager waiting for
        // ever.
        while (!done) {
            if (HWND open = ShownReportDialog()) ::PostMessageW(open, WM_CLOSE, 0, 0);
            if (HWND request = findDialog(u"Request")) ::PostMessageW(request, WM_CLOSE, 0, 0);
            ::Sleep(20);
        }
    });
    // Stays true only if Fail did not throw, which it always does here.
    bool result = true;
    try {
        // EConvertError is the exception type every report in these tests carries.
        Fail<runtime::EConvertError>(message);
    } catch (...) {
        // ExceptionManager runs the whole report on this thread and its result is what the tests
        // check, false when the program goes on.
        result = ExceptionManager(std::current_exception());
    }
    // Set before join so the driver's closing loop stops once the report has ended.
    done = true;
    driver.join();
    return result;
}

// The report with its dialog worked by `drive` as a user would, once the
// dialog is painted.
template <class Drive>
bool reportDriven(const std::string& message, Drive drive) {
    // The done flag is ignored: the drive acts at once and leaves the rest to the closing loop of
    // failWhile.
    return failWhile(message, [&](const std::atomic<bool>&) {
        // Assigned inside the wait so the handle of the last check is the one driven.
        HWND dialog = nullptr;
        // Both conditions are needed: a dialog found before it has painted could still miss input
        // or print blank.
        if (waitUntil([&] {
                dialog = ShownReportDialog();
                return dialog != nullptr && ReportDialogPainted();
            })) {
            // An ASSERT that fails inside drive returns from the lambda only; the closing loop
            // then ends the report.
            drive(dialog);
        } else {
            // A report with no dialog still ends, through the closing loop or by itself.
            ADD_FAILURE() << "no report dialog";
        }
    });
}

// The report with nobody at the dialog, for 30 seconds at most.
bool reportAlone(const std::string& message) {
    // The drive waits for the report to end on its own; if waitUntil gives up first, failWhile's
    // loop closes the dialog.
    return failWhile(message,
                     [](const std::atomic<bool>& done) { waitUntil([&] { return done.load(); }); });
}

// Every test shares one output folder and one reporter set up once per suite.
class DialogTest : public ::testing::Test {
  protected:
    // Runs once before the first test: the folder is emptied and reporting is pointed at it before
    // any exception is raised.
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        // remove_all succeeds on a folder that does not exist yet, so the first run needs no
        // special case.
        fs::remove_all(folder());
        fs::create_directories(folder());
        InitExceptionReporting({folder().u16string()});
    }

    // A fixed name under the system's temporary folder, so every run reuses the same place.
    static fs::path folder() { return fs::temp_directory_path() / "crashreport_dialog_test"; }

    // Options are global to the process, so each test starts from defaults with output in the test
    // folder.
    void SetUp() override {
        // A reference: changes made here and in the tests go straight into the reporter's current
        // options.
        TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
        // SetDefaults runs first, so the changes below are made to default values.
        o.SetDefaults();
        o.SetOutputPath(folder().string());
        // Every test fails at the same place, and more than twice a minute.
        o.SetBehaviourFlags(o.BehaviourFlags() & ~bfRepeatCrashRule);
        // Clearing lfSuppressDuplicates lets logged() count one entry per report.
        o.SetLogFlags(o.LogFlags() & ~lfSuppressDuplicates);
        // Empty events: no custom data or action handler left from an earlier test.
        SetReporterEvents({});
        // Without the profile the dialog opens at its default place and size; without the log,
        // logged() counts only this test's reports.
        fs::remove(profile());
        fs::remove(logName());
    }
    // Tests that set events or a presenter of their own get the defaults back here even when they
    // fail early.
    void TearDown() override {
        SetReporterEvents({});
        SetReportPresenter(ShowExceptionDialog);
    }

    // The profile where the dialog keeps its place, size and column widths, all under the
    // Coordinates section.
    static fs::path profile() { return folder() / "VuvuvuVoz.ini"; }
    // The report log the reporter writes into the output folder.
    static fs::path logName() { return folder() / "crashreport_dialog_test.elf"; }
    // Returns an empty string when the key is missing; values longer than 63 characters come back
    // cut.
    static std::string profileValue(const char* key) {
        wchar_t value[64] = {};
        ::GetPrivateProfileStringW(
            L"Coordinates", reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(key).c_str()), L"",
            value, 64, reinterpret_cast<const wchar_t*>(profile().u16string().c_str()));
        // The buffer was zeroed, so it is terminated even when nothing was read.
        return runtime::WideToAnsi(reinterpret_cast<const char16_t*>(value));
    }
    // Writes straight into the profile file, so the next report reads the changed value.
    static void writeProfile(const char* key, const std::string& value) {
        ::WritePrivateProfileStringW(
            L"Coordinates", reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(key).c_str()),
            reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(value).c_str()),
            reinterpret_cast<const wchar_t*>(profile().u16string().c_str()));
    }
    // Each entry is one saved report, in the order the log holds them.
    static std::vector<std::string> logged() {
        // Opens the log as it is on disk after the reports have ended.
        const TLogFile log(logName().u16string());
        std::vector<std::string> entries;
        for (int i = 0; i < log.Count(); ++i) entries.push_back(log.Entry(i));
        return entries;
    }
};

// Compact form: message, Ok, Details and Copy shown, no tabs, send or screenshot boxes, and a
// fixed-size frame.
TEST_F(DialogTest, TheCompactFormShowsTheMessageAndOkGoesOn) {
    // Written by the driver thread and read here only after failWhile has joined it.
    std::string message;
    bool tabsShown = true;
    HWND found = nullptr;
    uint32_t picture = 0;
    uint32_t background = 0;
    // The report adds a full stop to the message, as the check on message below expects.
    const bool result = reportDriven("Not a number", [&](HWND dialog) {
        // The dialog's caption is "Error.", which findDialog matches.
        found = findDialog(u"Error.");
        message = textOf(::GetDlgItem(dialog, idMessage));
        tabsShown = shown(dialog, idTabs);
        EXPECT_TRUE(shown(dialog, idOk));
        EXPECT_TRUE(shown(dialog, idDetails));
        EXPECT_TRUE(shown(dialog, idCopy));
        EXPECT_FALSE(shown(dialog, idSend));
        EXPECT_FALSE(shown(dialog, idScreenshot));
        // No WS_THICKFRAME: the compact form cannot be resized.
        EXPECT_EQ(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_THICKFRAME, 0);
        // Printed by the dialog's own thread into a bitmap, so other windows on the screen cannot
        // change the pixels read.
        const TPrinted printed(dialog, false);
        // The error sign's disc above its cross, and the dialog's ground.
        picture = printed.At(8 + 16, 8 + 4);
        // Near the corner, clear of any control, so it shows the dialog's background.
        background = printed.At(2, 2);
        saveScreenshot(dialog, "compact");
        // Ok ends the report; the program goes on.
        clickItem(dialog, idOk);
    });
    // False: the report let the program go on.
    EXPECT_FALSE(result);
    EXPECT_EQ(found, ShownReportDialog() == nullptr ? found : nullptr);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(message, "Not a number.");
    EXPECT_FALSE(tabsShown);
    // Red high and green low: the sign is painted in red.
    EXPECT_GT(picture >> 16, 0xB0u) << std::hex << picture;
    EXPECT_LT((picture >> 8) & 0xFF, 0x80u) << std::hex << picture;
    // GetSysColor gives 0x00BBGGRR while At gives 0xRRGGBB, so red and blue are swapped:
    // 0x00112233 becomes 0x332211.
    EXPECT_EQ(background, ::GetSysColor(COLOR_BTNFACE) >> 16 |
                              (::GetSysColor(COLOR_BTNFACE) & 0xFF00) |
                              (::GetSysColor(COLOR_BTNFACE) & 0xFF) << 16);
    // One report, one log entry.
    EXPECT_EQ(logged().size(), 1u);
}

// Opens the detailed form and waits for it.
bool openDetails(HWND dialog) {
    // The Details button toggles the form; the page shows once the detailed form has filled it.
    clickItem(dialog, idDetails);
    return waitUntil([&] { return shown(dialog, idTabs) && pageContent(dialog) != nullptr; });
}

// The first row of a list that names a line of this program.
int programLineRow(HWND list) {
    // rowCount is asked on every pass, so a list that changes while it is read still stops at its
    // end.
    for (int row = 0; row < rowCount(list); ++row) {
        // Column 1 holds the module; only rows of this test program with a line number qualify.
        if (!cell(list, row, LineColumn).empty() &&
            cell(list, row, 1) == "crashreport_dialog_test.exe")
            return row;
    }
    // -1 when no row names a line of this program.
    return -1;
}

// The details show five tabs with the general page first; the call stack's groups fold and unfold
// from the sign on their caption row.
TEST_F(DialogTest, DetailsShowsEveryPageAndTheGroupsFoldOnTheirSigns) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // The modules and CPU sections give their tabs content to read.
    o.SetLogFlags(o.LogFlags() | lfModulesSection | lfCpuSection);
    TReporterEvents events;
    // The custom data handler's text becomes the whole content of the last tab.
    events.OnCustomData = [](const TReportEvent&, std::string& text) { text = "Basket: 3 apples"; };
    SetReporterEvents(events);
    std::vector<std::string> texts;
    int stackRows = 0, foldedRows = 0, unfoldedRows = 0, moduleRows = 0;
    std::string firstCaption;
    // Each tab is checked on the driver thread; the results are compared after the report.
    const bool result = reportDriven("Details please", [&](HWND dialog) {
        ASSERT_TRUE(openDetails(dialog));
        // The detailed form can be resized.
        EXPECT_NE(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_THICKFRAME, 0);
        // The Details button's caption begins "<< " once open, followed by the options' text 17.
        EXPECT_EQ(textOf(::GetDlgItem(dialog, idDetails)), "<< " + o.GetText(17));
        EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog, idTabs), TCM_GETITEMCOUNT, 0, 0), 5);
        const char* names[] = {"general", "callstack", "modules", "cpu", "other"};
        // Tab 0 is already shown when the details open, so it is not clicked.
        for (int tab = 0; tab < 5; ++tab) {
            if (tab > 0) {
                ASSERT_TRUE(selectTab(dialog, tab)) << tab;
            }
            // Lists for the call stack and modules; the other tabs hold text.
            const HWND content = pageContent(dialog);
            // The first row is the exception group's caption; its sign sits near its top-left
            // corner.
            if (tab == pgCallStack) {
                stackRows = rowCount(content);
                firstCaption = cell(content, 0, 0);
                // A click on the exception group's sign folds it, a second
                // one unfolds it.
                const RECT first = rowRect(content, 0);
                // 6 pixels in from the row's corner, on the sign.
                postClick(content, {first.left + 6, first.top + 6});
                // Folding drops the group's lines from the count.
                waitUntil([&] { return rowCount(content) < stackRows; });
                foldedRows = rowCount(content);
                // A second click on the same spot unfolds the group, since the caption row stays
                // on top.
                postClick(content, {first.left + 6, first.top + 6});
                waitUntil([&] { return rowCount(content) == stackRows; });
                unfoldedRows = rowCount(content);
            } else if (tab == pgModules) {
                // One row per module the reporter knows.
                moduleRows = rowCount(content);
            } else {
                // General, CPU and other, in tab order.
                texts.push_back(textOf(content));
            }
            // One picture per tab, named after it.
            saveScreenshot(dialog, std::string("detailed_") + names[tab]);
        }
        clickItem(dialog, idOk);
    });
    // The report goes on after Ok.
    EXPECT_FALSE(result);
    // Three text tabs: general, CPU and other.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("Application:"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("Details please"), std::string::npos);
    // The CPU page lists registers.
    EXPECT_NE(texts[1].find("RIP:"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "Basket: 3 apples");
    EXPECT_GT(stackRows, 3);
    // The caption row shows no text in its first column; its caption lives in the row's record.
    EXPECT_EQ(firstCaption, "");  // a caption row keeps its text in the record
    // The exception group had at least two lines that folding hid.
    EXPECT_LE(foldedRows, stackRows - 2);
    EXPECT_EQ(unfoldedRows, stackRows);
    // Modules() is the reporter's own module list.
    EXPECT_EQ(moduleRows, Modules().Count());
}

// -1 when no row is selected.
int selectedRow(HWND list) {
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Selects and focuses the row, as a user's click would.
void selectRow(HWND list, int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&state));
}

// The list window holds no rows of its own; the selection it keeps by
// index follows the rows as a group above them folds and unfolds.
TEST(ListViewWindowTest, TheSelectedRowStaysWithItsLineAsAGroupFolds) {
    // The list is a bare window of this thread; no report is involved.
    gui::testing::EnsureGui();
    // Owner-data and owner-drawn: the list asks for each row and its look as needed, from the
    // window and items wrapped around it below.
    const gui::TWindowHandle listWindow(::CreateWindowExW(
        0, WC_LISTVIEWW, L"",
        WS_POPUP | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SINGLESEL, 0,
        0, 400, 300, nullptr, nullptr, nullptr, nullptr));
    const HWND list = listWindow.Get();
    ASSERT_NE(list, nullptr);
    // One alignment per column, in the order the columns are inserted.
    std::vector<TColumnAlign> aligns;
    for (const TColumnSpec& spec : CallStackColumns) {
        LVCOLUMNW column{};
        // Only width and sub-item are set; headers stay empty.
        column.mask = LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = spec.DefaultWidth;
        column.iSubItem = static_cast<int>(aligns.size());
        ::SendMessageW(list, LVM_INSERTCOLUMNW, aligns.size(), reinterpret_cast<LPARAM>(&column));
        aligns.push_back(spec.Align);
    }
    {
        // Takes over drawing of the list with the stock GUI font and the alignments.
        TListViewWindow window(list, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)),
                               aligns);
        // The items set the list's row count as rows are added and folded.
        TListViewItems items(window);
        // A line whose address column holds n and whose other columns are empty.
        const auto line = [](int n) {
            std::vector<std::string> cols(CallStackColumnCount);
            cols[AddressColumn] = std::to_string(n);
            return TPageRow{cols, "", false, 0, riSource};
        };
        // Two groups of three lines.
        for (int group = 0; group < 2; ++group) {
            // A blank row separates the second group from the first.
            if (group > 0)
                items.AddRow(
                    {std::vector<std::string>(CallStackColumnCount), "", false, 0, riNone});
            // The group's caption row: "Thread", folding, level 1.
            items.AddRow(
                {std::vector<std::string>(CallStackColumnCount), "Thread", true, 1, riNone});
            for (int n = 0; n < 3; ++n) items.AddRow(line(group * 3 + n));
        }
        const int rows = rowCount(list);
        // 1 caption + 3 lines, then 1 blank + 1 caption + 3 lines: 9.
        ASSERT_EQ(rows, 9);
        // Letters typed into the list find the next row whose first column
        // starts with them, going round to the top only when asked.
        const struct {
            // The text typed, the row the search starts at, its flags, and the row expected.
            const wchar_t* typed;
            int start;
            UINT flags;
            int row;
        } finds[] = {
            {L"4", 0, LVFI_STRING | LVFI_PARTIAL, 7},
            {L"0", 2, LVFI_STRING | LVFI_PARTIAL, -1},
            {L"0", 2, LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, 1},
            {L"5", 9, LVFI_STRING, 8},
            {L"x", 0, LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, -1},
            {L"4", 0, LVFI_PARAM, -1},
        };
        // FindRow is static and answers from the items alone.
        for (const auto& f : finds) {
            // The start and the text go in the notify structure, as the list sends them.
            NMLVFINDITEMW find{};
            find.iStart = f.start;
            find.lvfi.flags = f.flags;
            find.lvfi.psz = f.typed;
            // On failure the start row printed tells the cases apart.
            EXPECT_EQ(TListViewWindow::FindRow(find, items), f.row) << f.start;
        }
        // The address of the selected row as the items show it, or "none".
        const auto selectedAddress = [&] {
            const int row = selectedRow(list);
            // ShownItem maps a list row to the item shown there, folded rows skipped.
            return row < 0 ? std::string("none") : items.ShownItem(row).Cols[AddressColumn];
        };
        selectRow(list, 8);
        // Folding the first caption hides rows 1-3: 9 rows become 6 and row 8 becomes row 5.
        items.ToggleRow(0, 0, 0, false);
        EXPECT_EQ(rowCount(list), 6);
        // The selection moved with its line from row 8 to row 5.
        EXPECT_EQ(selectedRow(list), 5);
        EXPECT_EQ(selectedAddress(), "5");
        // Unfolding puts the line back at row 8.
        items.ToggleRow(0, 0, 0, false);
        EXPECT_EQ(selectedRow(list), 8);
        // A selected line that folds away leaves nothing selected.
        selectRow(list, 2);
        items.ToggleRow(0, 0, 0, false);
        EXPECT_EQ(selectedAddress(), "none");
    }
}

// A double-click on a call stack line sends its place to a tool listening on the mailslot.
TEST_F(DialogTest, ADoubleClickOnALineAsksTheListeningToolForIt) {
    // The slot is made before the report, so the dialog's request finds it; the handle closes it
    // at the end of the test.
    const runtime::os::TFileHandle slot(
        ::CreateMailslotA(SourceRequestMailslot, 0, MAILSLOT_WAIT_FOREVER, nullptr));
    ASSERT_TRUE(slot);
    // The report opens detailed on the call stack, so the list is shown at once.
    CurrentVuvuvuVozOptions().SetFirstDialogTab(pgCallStack);
    CurrentVuvuvuVozOptions().SetDialogFlags(CurrentVuvuvuVozOptions().DialogFlags() | dfDetailed);
    std::string unit, procedure, lineText, address;
    const bool result = reportDriven("Where was it", [&](HWND dialog) {
        // The content of the shown page is the call stack list.
        const HWND list = pageContent(dialog);
        ASSERT_NE(list, nullptr);
        // A line of this test program, which has unit, procedure and line.
        const int row = programLineRow(list);
        ASSERT_GE(row, 0);
        // The cells are read before the click; the message must match them.
        address = cell(list, row, AddressColumn);
        unit = cell(list, row, UnitColumn);
        procedure = cell(list, row, ProcedureColumn);
        lineText = cell(list, row, LineColumn);
        const RECT r = rowRect(list, row);
        // 40 pixels in from the row's left, inside the row.
        postDoubleClick(list, {r.left + 40, (r.top + r.bottom) / 2});
        // GetMailslotInfo sets the size of the next message, MAILSLOT_NO_MESSAGE while none is
        // waiting.
        DWORD waiting = 0;
        waitUntil([&] {
            return ::GetMailslotInfo(slot.Get(), nullptr, nullptr, &waiting, nullptr) &&
                   waiting != MAILSLOT_NO_MESSAGE;
        });
        // The report is closed only once the request has arrived.
        clickItem(dialog, idOk);
    });
    EXPECT_FALSE(result);
    // One fixed-size record; a message smaller than it would still be read.
    TSourceRequest message{};
    DWORD read = 0;
    // The message arrived before the dialog closed, so the read does not wait.
    ASSERT_TRUE(::ReadFile(slot.Get(), message.data(), message.size(), &read, nullptr));
    ASSERT_EQ(read, SourceRequestSize);
    // A field is a zero-terminated string starting at the offset.
    const auto field = [&](size_t offset) {
        return std::string(reinterpret_cast<const char*>(message.data() + offset));
    };
    // The unit sits at offset 0 and is this source file.
    EXPECT_EQ(field(0), unit);
    EXPECT_NE(unit.find("dialog_win_test.cpp"), std::string::npos) << unit;
    // The procedure starts at offset 3072; the date, line and offset follow at 4096, 4104 and
    // 4108.
    EXPECT_EQ(field(3072), procedure);
    int32_t line = 0, offset = 0;
    // The line and offset are 4-byte integers; the line must match the list's cell.
    std::memcpy(&line, message.data() + 4104, 4);
    std::memcpy(&offset, message.data() + 4108, 4);
    EXPECT_EQ(std::to_string(line), lineText);
    // -1 as the offset, as the test expects.
    EXPECT_EQ(offset, -1);
    // An 8-byte double, compared with the compile date of the module holding the line's address.
    double date = 0;
    std::memcpy(&date, message.data() + 4096, 8);
    // The address column is hexadecimal.
    const TVvModuleInfo* module =
        Modules().FindModuleInfoByAddress(std::strtoull(address.c_str(), nullptr, 16));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(date, module->CompileDate);
    // A zero date would mean the module has none.
    EXPECT_NE(date, 0.0);
}

// The dialog closes after the set number of seconds unless a click resets the count; mouse moves
// do not reset it.
TEST_F(DialogTest, TheAutoCloseCountIsResetByAClickButNotByTheMouseMoving) {
    // Two seconds: as the test expects, two ticks without a click between them close the dialog.
    CurrentVuvuvuVozOptions().SetDialogAutoCloseSecs(2);
    bool openAfterClick = false, closedAfterMove = false;
    // The drive posts the ticks itself, so the dialog's own timer is not waited for.
    reportDriven("Closing soon", [&](HWND dialog) {
        // The timer's ticks, posted: the count runs on them alone.
        ::PostMessageW(dialog, WM_TIMER, AutoCloseTimer, 0);
        // Inside the client area, near its corner.
        const LPARAM inside = MAKELPARAM(5, 5);
        ::PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, inside);
        ::PostMessageW(dialog, WM_LBUTTONUP, 0, inside);
        ::PostMessageW(dialog, WM_TIMER, AutoCloseTimer, 0);
        ::SendMessageW(dialog, WM_NULL, 0, 0);
        // After tick, click, tick the count was reset and stands at one tick, so the dialog is
        // open.
        openAfterClick = ShownReportDialog() == dialog;
        ::PostMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
        ::PostMessageW(dialog, WM_TIMER, AutoCloseTimer, 0);
        // Move, then tick: the count reaches two and the dialog closes.
        closedAfterMove = waitUntil([&] { return ShownReportDialog() == nullptr; });
    });
    // Both parts are checked after the report.
    EXPECT_TRUE(openAfterClick);
    EXPECT_TRUE(closedAfterMove);
    // Left alone, it closes on its own timer.
    bool closed = false;
    // No input at all: the real timer closes the dialog within the wait.
    reportDriven("Closing by itself",
                 [&](HWND) { closed = waitUntil([] { return ShownReportDialog() == nullptr; }); });
    EXPECT_TRUE(closed);
}

// The terminate button shows only once the process's error count reaches the options' threshold.
TEST_F(DialogTest, TheTerminateButtonComesAfterTheOptionsCountOfReports) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // The button is allowed; the count decides when it shows.
    o.SetTerminateButtonShown(1);
    // The threshold is three above the errors so far, so it depends on no earlier test.
    o.SetErrorsBeforeTerminateButton(ProcessContext().ErrorCount + 3);
    std::vector<bool> shownAt;
    // Four reports in a row, each ended with Ok.
    for (int i = 0; i < 4; ++i) {
        reportDriven("Again", [&](HWND dialog) {
            shownAt.push_back(shown(dialog, idTerminate));
            clickItem(dialog, idOk);
        });
    }
    // Only the fourth report reaches the threshold.
    EXPECT_EQ(shownAt, (std::vector<bool>{false, false, false, true}));
}

// Unchecking the send box disables the screenshot box beside it.
TEST_F(DialogTest, AnUncheckedSendBoxDisablesTheScreenshotBox) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // Mail mode with screenshots on shows both boxes, and both start checked.
    o.SetMailMode(1);
    o.SetSendFlags(o.SendFlags() | sfScreenshot);
    o.SetDialogFlags(o.DialogFlags() | dfSendChecked | dfScreenshotChecked);
    bool before = false, after = true, sendShown = false;
    reportDriven("Send it", [&](HWND dialog) {
        // Both boxes must show for the check to mean anything.
        sendShown = shown(dialog, idSend) && shown(dialog, idScreenshot);
        before = ::IsWindowEnabled(::GetDlgItem(dialog, idScreenshot)) != FALSE;
        saveScreenshot(dialog, "compact_send");
        // A click on the send box unchecks it.
        clickItem(dialog, idSend);
        // The dialog handles the click on its own thread; the wait lets it catch up.
        waitUntil([&] { return !::IsWindowEnabled(::GetDlgItem(dialog, idScreenshot)); });
        after = ::IsWindowEnabled(::GetDlgItem(dialog, idScreenshot)) != FALSE;
        clickItem(dialog, idOk);
    });
    EXPECT_TRUE(sendShown);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
}

// Place, size and column widths of the detailed form are saved to the profile and restored by the
// next report; an off-screen place is moved onto the work area.
TEST_F(DialogTest, SizePlaceAndColumnsComeBackAtTheNextReport) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // The modules page has the columns whose widths are saved.
    o.SetLogFlags(o.LogFlags() | lfModulesSection);
    o.SetDialogFlags(o.DialogFlags() | dfDetailed);
    o.SetFirstDialogTab(pgModules);
    RECT left{};
    // The dialog is moved and sized, two columns widened, and Ok saves all of it.
    reportDriven("Place one", [&](HWND dialog) {
        ::SetWindowPos(dialog, nullptr, 40, 50, 700, 420, SWP_NOZORDER);
        // The modules list, shown first.
        const HWND list = pageContent(dialog);
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 5, 111);  // Modified
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 6, 222);  // Path
        ::GetWindowRect(dialog, &left);
        // The profile is written as the dialog closes.
        clickItem(dialog, idOk);
    });
    // The profile holds the values set.
    EXPECT_EQ(profileValue("Left"), "40");
    EXPECT_EQ(profileValue("Top"), "50");
    EXPECT_EQ(profileValue("Width"), "700");
    // The keys and their columns are as the profile writes them.
    EXPECT_EQ(profileValue("ColMod6"), "111");
    EXPECT_EQ(profileValue("ColMod5"), "222");
    // The window state saved for a normal window.
    EXPECT_EQ(profileValue("WindowsState"), "1");
    // The second report reads the profile left by the first.
    RECT back{};
    int modified = 0, path = 0;
    // The second dialog opens where the first closed.
    reportDriven("Place two", [&](HWND dialog) {
        ::GetWindowRect(dialog, &back);
        const HWND list = pageContent(dialog);
        modified = columnWidth(list, 5);
        path = columnWidth(list, 6);
        saveScreenshot(dialog, "detailed_restored");
        clickItem(dialog, idOk);
    });
    // Same place and same size as the first dialog when it closed.
    EXPECT_EQ(back.left, left.left);
    EXPECT_EQ(back.top, left.top);
    EXPECT_EQ(back.right - back.left, left.right - left.left);
    EXPECT_EQ(back.bottom - back.top, left.bottom - left.top);
    // Both widths came back from the profile.
    EXPECT_EQ(modified, 111);
    EXPECT_EQ(path, 222);

    // A place far off every screen is pulled onto one.
    writeProfile("Left", "-5000");
    // Written straight into the profile, as if saved by an earlier run.
    writeProfile("Top", "9000");
    // The third report reads the far-off place.
    RECT corrected{};
    reportDriven("Place three", [&](HWND dialog) {
        ::GetWindowRect(dialog, &corrected);
        clickItem(dialog, idOk);
    });
    // The work area of the primary screen, which the dialog must fit inside.
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // All four edges inside the work area.
    EXPECT_GE(corrected.left, area.left);
    EXPECT_GE(corrected.top, area.top);
    EXPECT_LE(corrected.bottom, area.bottom);
    EXPECT_LE(corrected.right, area.right);
}

// Pixels of the text in the list's font.
int stringWidth(HWND list, const std::string& text) {
    // The list's string width uses the font the list draws with.
    const std::u16string wide = runtime::AnsiToWide(text);
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

// Without widths kept in the profile, every header shows whole, and so do
// the values of a short form of their own: the 16 digits of every address
// and handle (an indented row's too), versions, sizes, dates and lines.
TEST_F(DialogTest, TheListsShowWholeHeadersAddressesVersionsAndDates) {
    // Both lists are checked with their default widths, since SetUp removed the profile.
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetLogFlags(o.LogFlags() | lfModulesSection);
    o.SetDialogFlags(o.DialogFlags() | dfDetailed);
    // The call stack is shown first, so only the modules tab is clicked.
    o.SetFirstDialogTab(pgCallStack);
    // Runs beside this thread, so the report lists a thread with its
    // caller's group, indented.
    runtime::os::TEventHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Set by the thread once it runs, so the report is raised only after it exists.
    std::atomic<bool> running{false};
    // The thread blocks on the manual-reset event until the test sets it after the report.
    std::thread waiting([stop = stop.Get(), &running] {
        running = true;
        ::WaitForSingleObject(stop, INFINITE);
    });
    // The thread must be running before the report is raised for the report to list it.
    EXPECT_TRUE(waitUntil([&] { return running.load(); }));
    // A list page: its tab and its column specs.
    struct Page {
        int tab;
        const TColumnSpec* columns;
        size_t count;
    };
    // The two list pages and their columns.
    const Page pages[] = {{pgCallStack, CallStackColumns, CallStackColumnCount},
                          {pgModules, ModuleColumns, ModuleColumnCount}};
    // Every header or value that does not fit its column.
    std::vector<std::string> cut;
    // Rows whose value starts with a space are the indented ones.
    int indented = 0;
    reportDriven("Columns", [&](HWND dialog) {
        for (const Page& page : pages) {
            // The call stack page is already shown.
            if (page.tab != pgCallStack) {
                ASSERT_TRUE(selectTab(dialog, page.tab));
            }
            const HWND list = pageContent(dialog);
            // Each column in order of its spec; the list's columns follow the same order.
            for (size_t c = 0; c < page.count; ++c) {
                const int width = columnWidth(list, static_cast<int>(c));
                const std::string header = o.GetText(page.columns[c].Text);
                // A header needs its text width plus a margin on each side.
                if (stringWidth(list, header) + 2 * HeaderTextMargin > width) cut.push_back(header);
                // Columns with values of any length are not checked, only those marked FitsValues.
                if (!page.columns[c].FitsValues) continue;
                // The first column has its own left and right insets; the others have the same
                // inset on both sides.
                const int insets =
                    c == 0 ? FirstCellTextLeft + FirstCellTextRight : 2 * CellTextInset;
                // Every row of the list, indented ones included.
                for (int row = 0; row < rowCount(list); ++row) {
                    const std::string text = cell(list, row, static_cast<int>(c));
                    indented += text.starts_with(" ");
                    if (stringWidth(list, text) + insets > width) cut.push_back(text);
                }
            }
            // One picture per page, named by its tab number.
            saveScreenshot(dialog, std::string("columns_") + std::to_string(page.tab));
        }
        // Ok ends the report after both pages.
        clickItem(dialog, idOk);
    });
    ::SetEvent(stop.Get());
    // The thread ends before the checks, whatever the report did.
    waiting.join();
    // The first cut text is shown to explain a failure.
    EXPECT_TRUE(cut.empty()) << cut.size() << " cut, the first: \"" << cut[0] << "\"";
    // At least one row was indented: the other thread's group.
    EXPECT_GT(indented, 0);
}

// The request dialog of the report now open, once it is there.
HWND waitForRequest() {
    // Null when no request dialog shows before the wait gives up.
    HWND request = nullptr;
    // The request dialog is found by its caption.
    waitUntil([&] { return (request = findDialog(u"Request")) != nullptr; });
    return request;
}

// The answer to the steps request is logged as a section of its own; an answer of spaces alone
// adds none.
TEST_F(DialogTest, TheRequestsAnswerBecomesASectionOfTheLoggedReport) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // The request is asked after Ok; the log file keeps both reports.
    o.SetLogFlags(o.LogFlags() | lfAskReproduceSteps);
    o.SetSaveLogFile(1);
    // A blank answer first, then a real one: two reports, two log entries.
    for (const std::string answer : {"   ", "I pressed the red button twice"}) {
        reportDriven("Asked", [&](HWND dialog) {
            // Ok on the report dialog leads to the request.
            clickItem(dialog, idOk);
            const HWND request = waitForRequest();
            // An ASSERT here returns from the drive; failWhile then closes what is left.
            ASSERT_NE(request, nullptr);
            // The request's text box, filled without typing.
            const HWND edit = ::GetDlgItem(request, idRequestText);
            EXPECT_EQ(textOf(::GetDlgItem(request, idRequestLabel)),
                      "Please describe the steps to reproduce the error:");
            ::SendMessageW(edit, WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(runtime::AnsiToWide(answer).c_str()));
            // The blank answer's request is not saved as a picture.
            if (answer[0] != ' ') saveScreenshot(request, "request");
            // The request's Ok hands the answer to the report.
            clickItem(request, idRequestOk);
        });
    }
    // Two reports logged: blank answer first.
    const std::vector<std::string> entries = logged();
    ASSERT_EQ(entries.size(), 2u);
    const std::string title = "\r\nRequest:\r\n";
    // No request section for the blank answer.
    EXPECT_EQ(entries[0].find(title), std::string::npos) << entries[0];
    const size_t at = entries[1].find(title);
    ASSERT_NE(at, std::string::npos) << entries[1];
    // The section's item "8.1", searched for after the section title.
    const size_t item = entries[1].find("  8.1 ", at);
    ASSERT_NE(item, std::string::npos) << entries[1];
    // The answer ends its line: the line ends 30 characters after the answer starts, and the
    // answer has 30.
    EXPECT_EQ(entries[1].find("I pressed the red button twice", item),
              entries[1].find("\r\n", item) - 30);
    // Right after the header's sections, before the call stacks.
    EXPECT_LT(at, entries[1].find("Call Stack Information:"));
}

// A step of the report that raises ends the report. The failure, with the
// step and what raised, goes to the reporter's own log beside the report
// log; without a debugger nobody is asked about it.
TEST_F(DialogTest, AStepThatRaisesEndsTheReportAndIsWrittenToTheReportersLog) {
    // The request step is the one made to raise.
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetLogFlags(o.LogFlags() | lfAskReproduceSteps);
    // The reporter's own log, named after the program with .log beside the report's .elf.
    const fs::path ownLog = folder() / "crashreport_dialog_test.log";
    fs::remove(ownLog);
    // The request step raises instead of asking.
    SetReproduceRequest([](const TReportView&) -> std::string {
        throw runtime::EConvertError("The request broke");
    });
    // The fake desktop records message boxes instead of showing them.
    gui::testing::TFakeDesktop desktop;
    {
        // The override holds only during the report.
        const gui::TDesktopOverride fake(desktop);
        reportDriven("Broken step", [&](HWND dialog) { clickItem(dialog, idOk); });
    }
    // The real request dialog is put back for the tests after this one.
    SetReproduceRequest(ShowRequestDialog);
    // The own log is read whole, as bytes.
    std::ifstream in(ownLog, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts with its version and date lines.
    EXPECT_TRUE(text.starts_with("Version: 5.0.2\r\nDate   : ")) << text;
    // The failing step is written by its section number.
    EXPECT_NE(text.find("\r\nSection: 14\r\n"), std::string::npos) << text;
    // The exception's message is written too.
    EXPECT_NE(text.find("\r\nMessage: The request broke\r\n"), std::string::npos) << text;
    // The report ended before its log step.
    EXPECT_TRUE(logged().empty());
    // Without a debugger no message box appears.
    EXPECT_TRUE(desktop.MessageBoxes.empty());
}

// The dialog's own look paints the frame and a caption that changes with activation.
TEST_F(DialogTest, TheOwnLookPaintsItsCaptionActiveAndInactive) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // dfOwnLook turns on the dialog's own painting of caption and frame.
    o.SetDialogFlags(o.DialogFlags() | dfOwnLook);
    // Colours read with the frame: its corner and the middle of the caption.
    uint32_t active = 0, inactive = 0, frame = 0;
    // WM_NCACTIVATE is sent, so the caption state is set without changing the foreground.
    reportDriven("Own look", [&](HWND dialog) {
        ::SendMessageW(dialog, WM_NCACTIVATE, TRUE, 0);
        {
            // Printed with the frame, so the caption and border are in the picture.
            const TPrinted printed(dialog, true);
            frame = printed.At(0, 0);
            // Across the middle of the caption, at a fixed distance below its top.
            active = printed.At(printed.Width() / 2, 3 + 1);
        }
        saveScreenshot(dialog, "ownlook_active");
        ::SendMessageW(dialog, WM_NCACTIVATE, FALSE, 0);
        {
            const TPrinted printed(dialog, true);
            inactive = printed.At(printed.Width() / 2, 3 + 1);
        }
        saveScreenshot(dialog, "ownlook_inactive");
        clickItem(dialog, idOk);
    });
    // The frame's corner is dark grey.
    EXPECT_EQ(frame, rgb(64, 64, 64)) << std::hex << frame;
    // The caption's outer band: the start colour times 0.96.
    EXPECT_EQ(active, rgb(125, 149, 186)) << std::hex << active;
    // The inactive caption is plain grey.
    EXPECT_EQ(inactive, rgb(145, 145, 145)) << std::hex << inactive;
}

// ---- the dialog's own thread ---------------------------------------------------------------

// Called on the report dialog's thread once its WM_INITDIALOG has returned,
// before the dialog has had a chance to paint.
std::function<void(HWND)> onDialogInit;

// A WH_CALLWNDPROCRET hook sees each message after the window procedure has returned, so
// onDialogInit runs when WM_INITDIALOG is done.
LRESULT CALLBACK afterDialogInit(int code, WPARAM wParam, LPARAM lParam) {
    // lParam points to the message just handled and its result.
    const auto& m = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // Only the report dialog's WM_INITDIALOG, and only when a callback is set.
    if (code == HC_ACTION && m.message == WM_INITDIALOG && m.hwnd == ShownReportDialog() &&
        onDialogInit)
        onDialogInit(m.hwnd);
    // The message is passed on to any other hooks in every case.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The report, with nobody at its dialog and `onInit` run on the dialog as
// it is made; whether it was shown goes to `shown`, its message boxes to
// `desktop`. No log is kept, so the report's last warning is its dialog's.
bool reportAloneWith(const std::string& message, const std::function<void(HWND)>& onInit,
                     gui::testing::TFakeDesktop& desktop, std::vector<bool>& shown) {
    // No log file, so the last warning of the report comes from its dialog.
    CurrentVuvuvuVozOptions().SetSaveLogFile(0);
    // Message boxes and shell calls go to the fake desktop while the report runs.
    const gui::TDesktopOverride override(desktop);
    // The global is read by the hook during the report.
    onDialogInit = onInit;
    // Wraps the dialog: the hook is set on the current thread, the dialog's, just before it shows
    // and removed when it returns.
    SetReportPresenter([&shown](const TReportView& view) {
        const gui::THookHandle hook(::SetWindowsHookExW(WH_CALLWNDPROCRET, afterDialogInit, nullptr,
                                                        ::GetCurrentThreadId()));
        // Whether the dialog was shown, kept in order of reports.
        shown.push_back(ShowExceptionDialog(view));
        return shown.back();
    });
    // Cleared, so a warning seen after the report is this report's.
    ProcessContext().LastWarningCode = eeNone;
    // Nobody clicks; the dialog closes by itself or by failWhile's loop.
    const bool result = reportAlone(message);
    // The callback ends with the report so later reports run without it.
    onDialogInit = nullptr;
    return result;
}

// The window procedure of a dialog that never gets painted, as on a
// desktop nobody sees: its paints are swallowed.
WNDPROC paintedProcedure = nullptr;
// BeginPaint and EndPaint validate the area, so Windows stops sending WM_PAINT, but nothing is
// drawn.
LRESULT CALLBACK unpaintedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only painting is swallowed.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        ::BeginPaint(window, &ps);
        ::EndPaint(window, &ps);
        return 0;
    }
    // Everything else goes to the procedure the dialog had.
    return ::CallWindowProcW(paintedProcedure, window, message, wParam, lParam);
}

// A dialog that never paints is replaced by a message box and a warning.
TEST_F(DialogTest, ADialogNeverPaintedFallsBackToAMessageBoxAndWarns) {
    // The fake desktop catches the fallback message box.
    gui::testing::TFakeDesktop desktop;
    std::vector<bool> shown;
    const bool result = reportAloneWith(
        "Never seen",
        [](HWND dialog) {
            // Swapped in during WM_INITDIALOG, before the first WM_PAINT; the old procedure is
            // kept for the rest of the messages.
            paintedProcedure = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
                dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(unpaintedProcedure)));
        },
        desktop, shown);
    // The program goes on.
    EXPECT_FALSE(result);
    // The one dialog counts as not shown.
    EXPECT_EQ(shown, std::vector<bool>{false});
    // One message box carries the message and caption the dialog had.
    ASSERT_EQ(desktop.MessageBoxes.size(), 1u);
    EXPECT_EQ(desktop.MessageBoxes[0].text, u"Never seen.");
    EXPECT_EQ(desktop.MessageBoxes[0].caption, u"Error.");
    // The flags show the box task-modal, on top, as a service notification.
    EXPECT_EQ(
        desktop.MessageBoxes[0].flags,
        static_cast<UINT>(MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION));
    // The warning says the dialog could not be shown.
    EXPECT_EQ(ProcessContext().LastWarningCode, eeShowError);
    EXPECT_EQ(ProcessContext().LastWarning, "Cannot show the DialogBox window.");
}

// A click made before the first paint is kept as the dialog's answer; no fallback follows.
TEST_F(DialogTest, ADialogAnsweredBeforeItsFirstPaintKeepsTheAnswer) {
    gui::testing::TFakeDesktop desktop;
    std::vector<bool> shown;
    // A click already queued when the dialog shows, as keys typed ahead are.
    const bool result = reportAloneWith(
        "Answered at once",
        [](HWND dialog) {
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(idOk, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, idOk)));
        },
        desktop, shown);
    // Ok: the program goes on.
    EXPECT_FALSE(result);
    // The dialog counts as shown.
    EXPECT_EQ(shown, std::vector<bool>{true});
    // No fallback message box and no warning.
    EXPECT_TRUE(desktop.MessageBoxes.empty());
    EXPECT_EQ(ProcessContext().LastWarningCode, eeNone);
}

// The support link opens only http(s) and mailto addresses; clicking it also drops the dialog's
// top-most style.
TEST_F(DialogTest, TheSupportLinkOpensOnlyWebAndMailAddresses) {
    gui::testing::TFakeDesktop desktop;
    // Shell calls are caught by the fake desktop and opened nowhere.
    const gui::TDesktopOverride override(desktop);
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // dfTopMost puts the dialog on top.
    o.SetDialogFlags(o.DialogFlags() | dfCopyOption | dfTopMost);
    // Two addresses that open and two that do not, one with spaces around it.
    const std::string addresses[] = {" https://example.com/help ", "mailto:help@example.com",
                                     "file:///c:/windows/notepad.exe", "notepad.exe"};
    std::vector<bool> topMostBefore, notTopMostAfter;
    for (const std::string& address : addresses) {
        // Each report reads the address set before it.
        o.SetSupportPageURL(address);
        reportDriven("Help wanted", [&](HWND dialog) {
            RECT client;
            ::GetClientRect(dialog, &client);
            // The layout is worked out again with the dialog's own arguments to find where the
            // link is.
            const TDialogLayout l = LayoutDialog(
                client.right, client.bottom, BottomHeight(false, false, true, true), 75, 8, true);
            // Top-most when it shows.
            topMostBefore.push_back((::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) !=
                                    0);
            // Beside the link nothing opens; on it, the button's release opens it.
            postClick(dialog, {10, (l.Link.Top + l.Link.Bottom) / 2});
            // 2 pixels inside the link's right end.
            postClick(dialog, {l.Link.Right - 2, (l.Link.Top + l.Link.Bottom) / 2});
            // The click on the link has been handled once the dialog is no
            // longer top-most: nothing then covers the page it opens.
            notTopMostAfter.push_back(waitUntil(
                [&] { return (::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; }));
            clickItem(dialog, idOk);
        });
    }
    // Only two shell calls: the web and mail addresses.
    ASSERT_EQ(desktop.ShellCalls.size(), 2u);
    // The spaces around the web address are trimmed.
    EXPECT_EQ(desktop.ShellCalls[0].target, u"https://example.com/help");
    EXPECT_EQ(desktop.ShellCalls[0].showCommand, SW_SHOWMAXIMIZED);
    EXPECT_EQ(desktop.ShellCalls[1].target, u"mailto:help@example.com");
    // Each report started top-most and dropped it after the link click, whether or not anything
    // opened.
    EXPECT_EQ(topMostBefore, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(notTopMostAfter, (std::vector<bool>{true, true, true, true}));
}

// A tick of the foreground guard takes the foreground back from a window of this program opened
// before the report, but not from one opened after.
TEST_F(DialogTest, TheForegroundGoesBackToTheDialogFromTheProgramsOlderWindows) {
    // A window of the program, open before the report.
    const gui::TWindowHandle olderWindow(::CreateWindowExW(0, L"STATIC", L"Older",
                                                           WS_POPUP | WS_VISIBLE, 10, 10, 200, 100,
                                                           nullptr, nullptr, nullptr, nullptr));
    // Opened before the report, so the guard counts it as an older window.
    const HWND older = olderWindow.Get();
    ASSERT_NE(older, nullptr);
    // Windows seen in the drive, checked after the report.
    HWND shownDialog = nullptr, afterOlder = nullptr, afterNewer = nullptr, newer = nullptr;
    reportDriven("Stay in front", [&](HWND dialog) {
        // Kept for the check on afterOlder.
        shownDialog = dialog;
        ::SetForegroundWindow(older);
        // A tick of the guard's timer, handled now.
        ::SendMessageW(dialog, WM_TIMER, ForegroundTimer, 0);
        // The foreground goes back to the dialog.
        waitUntil([&] { return ::GetForegroundWindow() == dialog; });
        afterOlder = ::GetForegroundWindow();
        // A window the program opens while the dialog is up is left alone.
        gui::TWindowHandle newerWindow(::CreateWindowExW(0, L"STATIC", L"Newer",
                                                         WS_POPUP | WS_VISIBLE, 20, 20, 200, 100,
                                                         nullptr, nullptr, nullptr, nullptr));
        // Opened while the dialog shows.
        newer = newerWindow.Get();
        ::SetForegroundWindow(newer);
        waitUntil([&] { return ::GetForegroundWindow() == newer; });
        ::SendMessageW(dialog, WM_TIMER, ForegroundTimer, 0);
        afterNewer = ::GetForegroundWindow();
        // The newer window is destroyed before the report ends.
        newerWindow.Reset();
        clickItem(dialog, idOk);
    });
    EXPECT_EQ(afterOlder, shownDialog);
    EXPECT_NE(newer, nullptr);
    EXPECT_EQ(afterNewer, newer);
}

// Clearing success in action 8 keeps the program running and shows the dialog again.
TEST_F(DialogTest, ClearingTheEndInActionEightShowsTheDialogAgain) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    // The terminate button shows from the first report, since zero errors are needed.
    o.SetTerminateButtonShown(1);
    o.SetErrorsBeforeTerminateButton(0);
    std::vector<int> actions;
    TReporterEvents events;
    // Every action of the report is recorded in order.
    events.OnAction = [&](const TReportEvent&, int action, bool& success) {
        actions.push_back(action);
        // The program keeps running the first time it is asked.
        if (action == 8 && std::count(actions.begin(), actions.end(), 8) == 1) success = false;
    };
    SetReporterEvents(events);
    HWND first = nullptr, second = nullptr;
    // Terminate on the first dialog; Ok on the one that comes back.
    const bool result = reportDriven("Think again", [&](HWND dialog) {
        first = dialog;
        // Terminate runs action 8, which is refused.
        clickItem(dialog, idTerminate);
        // A different, painted dialog: the report shown again.
        waitUntil([&] {
            second = ShownReportDialog();
            return second != nullptr && second != first && ReportDialogPainted();
        });
        // Ok on the second dialog ends the report.
        clickItem(second, idOk);
    });
    // Still running: the terminate request is dropped.
    EXPECT_FALSE(result);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Action 8 ran once.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 8), 1);
    // The terminate request was dropped.
    EXPECT_FALSE(ProcessContext().TerminateRequest);
}

// A maximized dialog is saved as maximized without a size and opens maximized again.
TEST_F(DialogTest, AMaximizedWindowIsKeptMaximizedWithoutItsSize) {
    TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
    o.SetDialogFlags(o.DialogFlags() | dfDetailed);
    // Maximized before Ok, so the profile saves it so.
    reportDriven("Big", [&](HWND dialog) {
        ::ShowWindow(dialog, SW_MAXIMIZE);
        clickItem(dialog, idOk);
    });
    // The state saved for a maximized window.
    EXPECT_EQ(profileValue("WindowsState"), "3");
    // No width or height are saved for it.
    EXPECT_EQ(profileValue("Width"), "");
    EXPECT_EQ(profileValue("Height"), "");
    bool zoomed = false;
    reportDriven("Big again", [&](HWND dialog) {
        // The second dialog opens maximized.
        zoomed = ::IsZoomed(dialog) != FALSE;
        clickItem(dialog, idOk);
    });
    EXPECT_TRUE(zoomed);
}

// A window of the main thread that counts the WM_APP messages it handles.
std::atomic<int> appMessages{0};
// The count is atomic: written on the main thread, read by the driver.
LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) ++appMessages;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A WM_QUIT taken while the dialog is open is posted again once the dialog closes, with the same
// exit code.
TEST_F(DialogTest, AQuitRequestWhileTheDialogIsOpenIsPostedAgainAfterIt) {
    // The dialog runs on this thread, so the quit goes to the thread whose loop the dialog drives.
    const DWORD mainThread = ::GetCurrentThreadId();
    WNDCLASSW counting{};
    counting.lpfnWndProc = countingProcedure;
    counting.lpszClassName = L"SerplowCountingWindow";
    ::RegisterClassW(&counting);
    const gui::TWindowHandle owned(::CreateWindowExW(0, counting.lpszClassName, L"", WS_POPUP, 0, 0,
                                                     10, 10, nullptr, nullptr, nullptr, nullptr));
    // A hidden window of the main thread that counts its WM_APP messages.
    const HWND window = owned.Get();
    ASSERT_NE(window, nullptr);
    // Reset before the report so the count is only this report's.
    appMessages = 0;
    reportDriven("Quit later", [&](HWND dialog) {
        ::PostThreadMessageW(mainThread, WM_QUIT, 7, 0);
        // Handled after the quit request: the waiting thread has taken it.
        ::PostMessageW(window, WM_APP, 0, 0);
        // The window got its message: the dialog's loop went on dispatching after taking the quit.
        waitUntil([] { return appMessages > 0; });
        clickItem(dialog, idOk);
    });
    // Handled once, during the dialog.
    EXPECT_EQ(appMessages, 1);
    // After the report the quit is back in this thread's queue.
    MSG msg{};
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // With the exit code it was posted with.
    EXPECT_EQ(msg.wParam, 7u);
}

// Runs the child program in `mode`, presses its terminate or restart
// button, and gives its exit code and the starts it counted.
struct ChildRun {
    // The child's exit code.
    DWORD ExitCode = 0;
    // Lines in starts.txt: one per start of the child.
    int Starts = 0;
    // True when the child wrote continued.txt.
    bool Continued = false;
    // Whether the terminate button showed in the child's dialog.
    bool ButtonShown = false;
};
// The folder is emptied first so files from an earlier run are not counted.
ChildRun runChild(const std::string& mode, const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // This program's path, to find the child beside it.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path program = fs::path(self).parent_path() / "crashreport_dialog_child.exe";
    // The child gets the mode and folder, both quoted where they may hold spaces.
    std::u16string command = u"\"" + program.u16string() + u"\" " + runtime::AnsiToWide(mode) +
                             u" \"" + folder.u16string() + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ChildRun run;
    // CreateProcessW may change the command buffer, so it gets the string's own writable data.
    if (!::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr,
                          FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "the child did not start";
        return run;
    }
    // The handles close when the run ends.
    const runtime::os::TProcessHandle process(info.hProcess);
    const runtime::os::TThreadHandle thread(info.hThread);
    HWND dialog = nullptr;
    // The child's report dialog, matched by caption and process.
    waitUntil([&] { return (dialog = findDialog(u"Error.", info.dwProcessId)) != nullptr; });
    if (dialog != nullptr) {
        // Read as soon as the dialog is found, often before its first paint.
        run.ButtonShown = shown(dialog, idTerminate);
        // Another process's button: its click comes as the button's own.
        ::PostMessageW(::GetDlgItem(dialog, idTerminate), BM_CLICK, 0, 0);
    } else {
        ADD_FAILURE() << "the child shows no report";
    }
    // 30 seconds at most; a child still running is ended with code 9.
    if (::WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 9);
        ADD_FAILURE() << "the child did not end";
    }
    ::GetExitCodeProcess(process.Get(), &run.ExitCode);
    // The child writes a line per start.
    const fs::path starts = folder / "starts.txt";
    // A restarted copy writes its line as it starts.
    if (mode == "restart")
        waitUntil([&] {
            std::ifstream in(starts);
            std::string line;
            int lines = 0;
            while (std::getline(in, line)) ++lines;
            // Two lines: the first start and the restart.
            return lines >= 2;
        });
    // Counts lines whether or not the wait ended in time.
    std::ifstream in(starts);
    std::string line;
    while (std::getline(in, line)) ++run.Starts;
    // continued.txt exists only if the child went on after its report.
    run.Continued = fs::exists(folder / "continued.txt");
    return run;
}

// The button is pressed as soon as the dialog shows, often before its first
// paint: the answer holds either way.
TEST_F(DialogTest, TerminateEndsTheProgramAndRestartStartsASecondCopy) {
    // Each mode gets its own folder under the test folder.
    const ChildRun terminated = runChild("terminate", folder() / "terminate");
    EXPECT_TRUE(terminated.ButtonShown);
    // Terminate ends the child with exit code 1 after one start.
    EXPECT_EQ(terminated.ExitCode, 1u);
    EXPECT_EQ(terminated.Starts, 1);
    EXPECT_FALSE(terminated.Continued);
    // Restart ends the first copy with code 1 and starts a second.
    const ChildRun restarted = runChild("restart", folder() / "restart");
    EXPECT_TRUE(restarted.ButtonShown);
    EXPECT_EQ(restarted.ExitCode, 1u);
    // Two starts: the first copy and its restart.
    EXPECT_EQ(restarted.Starts, 2);
    EXPECT_FALSE(restarted.Continued);
}

}  // namespace
}  // namespace crashreport
