// The check log's growth: 10,000 and 20,000 Lines.Add calls on a read-only,
// word-wrapped TUniMemo, beside the same lines appended with bare
// EM_SETSEL/EM_REPLACESEL on a platform edit control of the same style in
// the same run; and setting and reading 1 MB of Text.
//
//   cmake --build build/windows --target unicode_controls_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/unicode_controls_bench.exe
#include <cstdio>
#include <memory>
#include <string>

#include "bench/growth.h"
#include "controls/unicode/unistdctrls_win.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/init.h"
#include "runtime/strings.h"

namespace {

std::u16string Line(int i) {
    return u"keyword " + runtime::AnsiToWide(std::to_string(i)) +
           u" \u4E2D\u6587 \u043A\u043B\u044E\u0447 - position " +
           runtime::AnsiToWide(std::to_string(i % 100));
}

struct TLog {
    std::unique_ptr<gui::TForm> form = std::make_unique<gui::TForm>(nullptr);
    controls::unicode::TUniMemo* memo = new controls::unicode::TUniMemo(form.get());
    // Goes before the form whose window holds it.
    gui::TWindowHandle bareWindow;
    HWND bare = nullptr;

    TLog() {
        form->SetBounds(0, 0, 420, 320);
        memo->SetParent(form.get());
        memo->SetBounds(8, 8, 356, 144);
        memo->SetReadOnly(true);
        memo->SetScrollBars(gui::ssVertical);
        form->HandleNeeded();
        const DWORD style = GetWindowLongW(memo->Handle(), GWL_STYLE);
        bareWindow.Reset(CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 8, 160, 356, 144,
                                         form->Handle(), nullptr, GetModuleHandleW(nullptr),
                                         nullptr));
        bare = bareWindow.Get();
        // No limit, as the memo has: the system's default stops at 32,767 characters.
        SendMessageW(bare, EM_LIMITTEXT, 0, 0);
        // The memo's font, so that both wrap their lines alike.
        SendMessageW(bare, WM_SETFONT, SendMessageW(memo->Handle(), WM_GETFONT, 0, 0), FALSE);
    }
};

void AppendBare(HWND edit, const std::u16string& line) {
    const std::u16string text = line + u"\r\n";
    const LRESULT end = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

int main() {
    gui::init();
    double memoMs[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        const int lines = pass == 0 ? 10000 : 20000;
        TLog log;
        const double memo = bench::BestMs(1, [&] {
            for (int i = 0; i < lines; ++i) log.memo->Lines()->Add(Line(i));
        });
        const double bare = bench::BestMs(1, [&] {
            for (int i = 0; i < lines; ++i) AppendBare(log.bare, Line(i));
        });
        memoMs[pass] = memo;
        std::printf("Lines.Add %6d lines: TUniMemo %9.1f ms, bare edit %9.1f ms: %4.2f times\n",
                    lines, memo, bare, memo / bare);
        if (log.memo->Lines()->Count() != lines ||
            GetWindowTextLengthW(log.bare) != GetWindowTextLengthW(log.memo->Handle()))
            std::printf("  the two logs differ!\n");
        std::fflush(stdout);
    }
    std::printf("20,000 lines took %4.2f times the time of 10,000\n", memoMs[1] / memoMs[0]);

    TLog log;
    std::u16string megabyte;
    for (int i = 0; megabyte.size() * 2 < 1 << 20; ++i) megabyte += Line(i) + u"\r\n";
    std::u16string back;
    const double set = bench::BestMs(
        3, [&] { log.memo->SetWideText(megabyte); }, [&] { log.memo->SetWideText(u""); });
    const double read = bench::BestMs(3, [&] { back = log.memo->WideText(); });
    std::printf("1 MB of Text: set %8.1f ms, read %8.1f ms%s\n", set, read,
                back == megabyte ? "" : " (read back differs!)");
    gui::shutdown();
    return 0;
}
