// A toolbar view of 40 items with 16-pixel images, laid out again and
// repainted whole into a memory bitmap, beside the platform's tool bar
// common control with 40 buttons (TB_AUTOSIZE and a full repaint through
// WM_PRINTCLIENT) in the same run. Best of five rounds of 200 each,
// milliseconds per relayout and repaint, and our figure's ratio. The aim:
// within 1.5 times the platform's tool bar, and under 2 ms.
//
//   cmake --build build/windows --target toolbar_view_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/toolbar_view_bench.exe
//
// A Debug tree measures our code unoptimised against the platform's
// optimised control; the figures then only bound ours from above.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "controls/toolbar/items/baractions_win.h"
#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "gui/forms.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/imagelist.h"
#include "gui/testing.h"

namespace {

constexpr int kItems = 40;
constexpr int kRounds = 5;
constexpr int kRuns = 200;
constexpr int kWidth = 1400, kHeight = 60;

double BestMs(const std::function<void()>& run) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) run();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / kRuns);
    }
    return best;
}

class THost : public gui::TCustomControl {
  public:
    explicit THost(runtime::TComponent* owner) : gui::TCustomControl(owner) {}
    toolbar::TBarViewWindow Window{*this};
};

std::u16string Caption(int i) {
    return u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
}

}  // namespace

int main() {
    gui::testing::EnsureGui();
    // The images: 40 coloured squares.
    gui::TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    for (int i = 0; i < kItems; ++i) {
        gui::TBitmap square;
        square.SetSize(16, 16);
        HDC dc = square.Canvas().Handle();
        RECT all{0, 0, 16, 16};
        const gui::TBrushHandle brush(CreateSolidBrush(RGB(i * 6, 255 - i * 6, 128)));
        FillRect(dc, &all, brush.Get());
        images.Add(square);
    }

    // Ours.
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, kWidth + 20, kHeight + 40);
    auto* host = new THost(&form);
    host->SetParent(&form);
    host->SetBounds(0, 0, kWidth, kHeight);
    host->HandleNeeded();
    toolbar::TBarImageListAdapter adapter(images);
    runtime::TComponent owner(nullptr);
    auto& root = runtime::NewComponent<toolbar::TBarRootItem>(owner);
    root.SetImages(&adapter);
    for (int i = 0; i < kItems; ++i) {
        auto& item = runtime::NewComponent<toolbar::TBarCustomItem>(owner);
        item.SetCaption(Caption(i));
        item.SetImageIndex(i);
        item.SetDisplayMode(toolbar::nbdmImageAndText);
        item.SetImages(&adapter);
        root.Add(&item);
    }
    toolbar::TBarView view(&owner, nullptr, &root, &host->Window, true, false, false);
    gui::TBitmap ourBitmap;
    ourBitmap.SetSize(kWidth, kHeight);
    gui::TCanvas& canvas = ourBitmap.Canvas();
    const double ours = BestMs([&] {
        view.InvalidateLayout();
        view.Relayout();
        RECT all{0, 0, kWidth, kHeight};
        FillRect(canvas.Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
        toolbar::DrawViewers(view, canvas, *host->Font());
    });

    // The platform's tool bar.
    const gui::TWindowHandle ownedParent(CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr));
    HWND parent = ownedParent.Get();
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | CCS_NORESIZE, 0, 0, kWidth,
                               kHeight, parent, nullptr, nullptr, nullptr);
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.Handle()));
    std::vector<std::u16string> texts;
    for (int i = 0; i < kItems; ++i) texts.push_back(Caption(i));
    for (int i = 0; i < kItems; ++i) {
        TBBUTTON button{};
        button.iBitmap = i;
        button.idCommand = 100 + i;
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        button.iString = reinterpret_cast<INT_PTR>(texts[static_cast<size_t>(i)].c_str());
        SendMessageW(bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
    gui::TBitmap theirBitmap;
    theirBitmap.SetSize(kWidth, kHeight);
    HDC theirDc = theirBitmap.Canvas().Handle();
    const double theirs = BestMs([&] {
        SendMessageW(bar, TB_AUTOSIZE, 0, 0);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(theirDc, &all, GetSysColorBrush(COLOR_BTNFACE));
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(theirDc),
                     PRF_CLIENT | PRF_ERASEBKGND);
    });
    std::printf("relayout and full repaint of %d items with 16-pixel images:\n", kItems);
    std::printf("  view           %8.3f ms\n", ours);
    std::printf("  tool bar       %8.3f ms\n", theirs);
    std::printf("  ratio          %8.2f\n", ours / theirs);
    return 0;
}
