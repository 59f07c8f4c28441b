/*
 * Drives the real report dialog from end to end. The main thread throws and hands the exception to
 * ExceptionManager, while a driver thread finds the dialog, reads its controls, prints it into a
 * bitmap, saves a screenshot and clicks as a user would. Input is posted as window messages rather
 * than typed, so the dialog does not need the foreground. DialogTest gives each test default
 * options, no saved profile and no log in a temporary folder, and puts the standard presenter back
 * afterwards. The driver keeps closing any report or request dialog that is left, until the main
 * thread is done.
 */
#include "crashreport/dialog_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "crashreport/dialog_layout.h"
#include "crashreport/dialog_pages_win.h"
#include "crashreport/logfile.h"
#include "crashreport/process_win.h"
#include "crashreport/reporter.h"
#include "crashreport/request_dialog_win.h"
#include "crashreport/source_request.h"
#include "gui/graphic.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/strings.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

// Polls until the condition holds, for at most 30 seconds.
template <class Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms, and gives up with false once 30 seconds have passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::Sleep(5);
    }
    return true;
}

// ---- windows of other threads and processes -------------------------------------------------

// A visible dialog window of the process with that caption.
HWND findDialog(const std::u16string& caption, DWORD process = ::GetCurrentProcessId()) {
    // The search travels through EnumWindows' LPARAM; found stays null when no window matches.
    struct Search {
        const std::u16string& caption;
        DWORD process;
        HWND found = nullptr;
    } search{caption, process};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            wchar_t text[256] = {};
            ::GetWindowTextW(window, text, 256);
            // "#32770" is the system's dialog class. Only a visible top-level window of the given
            // process with exactly that caption matches, and the first match stops the
            // enumeration.
            if (owner == s.process && ::IsWindowVisible(window) &&
                std::wstring(name) == L"#32770" &&
                reinterpret_cast<const char16_t*>(text) == s.caption) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string textOf(HWND window) {
    const auto length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One unit more than the length for the terminating zero; the string is cut back to the length
    // afterwards.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return runtime::WideToAnsi(text);
}

POINT middleOf(HWND window) {
    RECT r;
    ::GetClientRect(window, &r);
    return {r.right / 2, r.bottom / 2};
}

void postClick(HWND window, POINT at) {
    // Posted rather than sent, so the driver does not wait on the dialog's thread; both messages
    // go through the same queue in order.
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

[[maybe_unused]] void postDoubleClick(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // The order the system delivers a double click in: down, up, double-click, up.
    postClick(window, at);
    ::PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

void clickItem(HWND dialog, int id) {
    const HWND control = ::GetDlgItem(dialog, id);
    postClick(control, middleOf(control));
}

bool shown(HWND dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE;
}

// ---- pixels ------------------------------------------------------------------------------------

// The window painted by its own thread into a 32-bit DIB section: the client
// area, or the whole window with its frame.
class TPrinted {
  public:
    TPrinted(HWND window, bool frame) {
        RECT r;
        if (frame) {
            ::GetWindowRect(window, &r);
            ::OffsetRect(&r, -r.left, -r.top);
        } else {
            ::GetClientRect(window, &r);
        }
        width_ = r.right;
        height_ = r.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        // A negative height makes the DIB top-down, so row y starts at y * width.
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // A 32-bit DIB holds blue, green, red and a spare byte per pixel. Read as a little-endian
        // uint32 that is 0x..RRGGBB, which At masks to 0xRRGGBB.
        bits_ = static_cast<const uint32_t*>(bits);
        dc_.Reset(::CreateCompatibleDC(nullptr));
        ::SelectObject(dc_.Get(), bitmap_.Get());
        ::SendMessageW(window, frame ? WM_PRINT : WM_PRINTCLIENT,
                       reinterpret_cast<WPARAM>(dc_.Get()),
                       (frame ? PRF_NONCLIENT : 0) | PRF_CLIENT | PRF_ERASEBKGND);
        ::GdiFlush();
    }
    // 0xRRGGBB.
    [[nodiscard]] uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }

  private:
    gui::TBitmapHandle bitmap_;
    gui::TDCHandle dc_;
    const uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

[[maybe_unused]] uint32_t rgb(int r, int g, int b) {
    // Packs in TPrinted's 0xRRGGBB order.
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
    RECT r;
    ::GetWindowRect(window, &r);
    gui::TBitmap bitmap(r.right - r.left, r.bottom - r.top);
    // Copied from the screen, so anything covering the window there is in the picture too.
    const gui::TWindowDC screen(nullptr);
    ::BitBlt(bitmap.Canvas().Handle(), 0, 0, r.right - r.left, r.bottom - r.top, screen.Get(),
             r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const fs::path folder = fs::path(SERPLOW_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    gui::testing::SavePng(bitmap, (folder / (name + ".png")).u16string());
}

// ---- the pages ------------------------------------------------------------------------------

HWND pageContent(HWND dialog) {
    // The page on show is the dialog-class child of the tab control; the result is null while no
    // page exists.
    const HWND page = ::FindWindowExW(::GetDlgItem(dialog, idTabs), nullptr, L"#32770", nullptr);
    return page != nullptr ? ::GetDlgItem(page, PageContentId) : nullptr;
}

[[maybe_unused]] int rowCount(HWND list) {
    return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

[[maybe_unused]] std::string cell(HWND list, int row, int column) {
    char16_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(text);
    // Matches the buffer, so longer cell texts are cut to 511 characters.
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return runtime::WideToAnsi(text);
}

[[maybe_unused]] RECT rowRect(HWND list, int row) {
    RECT r{};
    // LVM_GETITEMRECT reads the part to measure from left; LVIR_BOUNDS asks for the whole row.
    r.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
}

[[maybe_unused]] int columnWidth(HWND list, int column) {
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

// Clicks the tab and waits for its page.
[[maybe_unused]] bool selectTab(HWND dialog, int tab) {
    const HWND tabs = ::GetDlgItem(dialog, idTabs);
    RECT r{};
    ::SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    const HWND before = pageContent(dialog);
    postClick(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // The new page counts only once the tab is selected and the content control differs from the
    // one seen before the click.
    return waitUntil([&] {
        return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == tab && pageContent(dialog) != nullptr &&
               pageContent(dialog) != before;
    });
}

// ---- the reporter in this program ----------------------------------------------------------

template <class E>
__attribute__((noinline)) void Fail(const std::string& message) {
    // Kept out of line, so the exception is thrown inside a function of its own.
    throw E(message);
}

// Fails on this thread (the main thread) while `drive` works the dialog
// from a thread of its own, as a user would. Whatever the drive leaves
// open is closed after it, so a failed check never leaves the report
// waiting.
template <class Drive>
bool reportDriven(const std::string& message, Drive drive) {
    // Set by the main thread once ExceptionManager has returned; it ends the driver's closing
    // loop.
    std::atomic<bool> done{false};
    std::thread driver([&] {
        HWND dialog = nullptr;
        if (waitUntil([&] {
                // The dialog counts only once ReportDialogPainted also holds, so the drive does
                // not read a window that is half drawn.
                dialog = ShownReportDialog();
                return dialog != nullptr && ReportDialogPainted();
            })) {
            drive(dialog);
        } else {
            // No dialog within 30 seconds fails the test, and the driver still goes on to the
            // closing loop.
            ADD_FAILURE() << "no report dialog";
        }
        while (!done) {
            // Every 20 ms, any report dialog and any dialog captioned "Request" is asked to close,
            // so the report on the main thread can return.
            if (HWND open = ShownReportDialog()) ::PostMessageW(open, WM_CLOSE, 0, 0);
            if (HWND request = findDialog(u"Request")) ::PostMessageW(request, WM_CLOSE, 0, 0);
            ::Sleep(20);
        }
    });
    bool result = true;
    try {
        Fail<runtime::EConvertError>(message);
    } catch (...) {
        // The report runs on this thread while the driver works it; the result is whatever
        // ExceptionManager answers.
        result = ExceptionManager(std::current_exception());
    }
    done = true;
    // Joined only after done is set, which is what lets the driver's loop end.
    driver.join();
    return result;
}

class DialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        // One folder serves the whole suite; it is emptied first and becomes the place the
        // reporter writes to.
        fs::remove_all(folder());
        fs::create_directories(folder());
        InitExceptionReporting({folder().u16string()});
    }

    static fs::path folder() { return fs::temp_directory_path() / "crashreport_dialog_test"; }

    void SetUp() override {
        TVvModuleOptionsEx& o = CurrentVuvuvuVozOptions();
        // Default options with output into the test folder; removing the profile and the log lets
        // saved coordinates and log counts start fresh in each test.
        o.SetDefaults();
        o.SetOutputPath(folder().string());
        SetReporterEvents({});
        fs::remove(profile());
        fs::remove(logName());
    }
    void TearDown() override {
        SetReporterEvents({});
        // Puts ShowExceptionDialog back as the presenter, whatever a test installed.
        SetReportPresenter(ShowExceptionDialog);
    }

    static fs::path profile() { return folder() / "VuvuvuVoz.ini"; }
    static fs::path logName() { return folder() / "crashreport_dialog_test.elf"; }
    static std::string profileValue(const char* key) {
        // Reads a key of the profile's [Coordinates] section; a missing key gives an empty string,
        // and values are cut at 63 characters.
        wchar_t value[64] = {};
        ::GetPrivateProfileStringW(
            L"Coordinates", reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(key).c_str()), L"",
            value, 64, reinterpret_cast<const wchar_t*>(profile().u16string().c_str()));
        return runtime::WideToAnsi(reinterpret_cast<const char16_t*>(value));
    }
    static void writeProfile(const char* key, const std::string& value) {
        ::WritePrivateProfileStringW(
            L"Coordinates", reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(key).c_str()),
            reinterpret_cast<const wchar_t*>(runtime::AnsiToWide(value).c_str()),
            reinterpret_cast<const wchar_t*>(profile().u16string().c_str()));
    }
    static std::vector<std::string> logged() {
        // The entries of the test's log file, in the log's order.
        const TLogFile log(logName().u16string());
        std::vector<std::string> entries;
        for (int i = 0; i < log.Count(); ++i) entries.push_back(log.Entry(i));
        return entries;
    }
};

TEST_F(DialogTest, TheCompactFormShowsTheMessageAndOkGoesOn) {
    std::string message;
    bool tabsShown = true;
    HWND found = nullptr;
    uint32_t picture = 0;
    uint32_t background = 0;
    const bool result = reportDriven("Not a number", [&](HWND dialog) {
        // Looked up by caption from the driver thread; it must turn out to be the report dialog
        // itself.
        found = findDialog(u"Error.");
        message = textOf(::GetDlgItem(dialog, idMessage));
        tabsShown = shown(dialog, idTabs);
        EXPECT_TRUE(shown(dialog, idOk));
        EXPECT_TRUE(shown(dialog, idDetails));
        EXPECT_TRUE(shown(dialog, idCopy));
        EXPECT_FALSE(shown(dialog, idSend));
        EXPECT_FALSE(shown(dialog, idScreenshot));
        // The compact form has no sizing frame.
        EXPECT_EQ(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_THICKFRAME, 0);
        const TPrinted printed(dialog, false);
        // The error sign's disc above its cross, and the dialog's ground.
        picture = printed.At(8 + 16, 8 + 4);
        background = printed.At(2, 2);
        saveScreenshot(dialog, "compact");
        clickItem(dialog, idOk);
    });
    EXPECT_FALSE(result);
    // Holds only when no report dialog is shown after the report returns; otherwise found is
    // compared with nullptr, and the next check rules that out.
    EXPECT_EQ(found, ShownReportDialog() == nullptr ? found : nullptr);
    EXPECT_NE(found, nullptr);
    // The dialog shows the thrown text with a full stop added.
    EXPECT_EQ(message, "Not a number.");
    EXPECT_FALSE(tabsShown);
    // The disc's pixel must be strongly red: red above 0xB0 and green below 0x80.
    EXPECT_GT(picture >> 16, 0xB0u) << std::hex << picture;
    EXPECT_LT((picture >> 8) & 0xFF, 0x80u) << std::hex << picture;
    // GetSysColor answers 0x00BBGGRR, so red and blue are swapped to match TPrinted's 0xRRGGBB:
    // 0x00112233 becomes 0x332211.
    EXPECT_EQ(background, ::GetSysColor(COLOR_BTNFACE) >> 16 |
                              (::GetSysColor(COLOR_BTNFACE) & 0xFF00) |
                              (::GetSysColor(COLOR_BTNFACE) & 0xFF) << 16);
    // One report, shown and closed with OK, leaves exactly one entry in the log.
    EXPECT_EQ(logged().size(), 1u);
}

}  // namespace
}  // namespace crashreport
