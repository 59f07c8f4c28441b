// The HTML viewer control under Wine: load, layout and first paint of the
// 50 KB news page and of a 1 MB page, a resize step and a Page Down
// repaint, beside the platform's own text layout (DrawTextW with
// DT_WORDBREAK of the same page's plain text into a panel of the same
// size) in the same run.
//
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/html_view_bench.exe [runs]
//   ... html_view_bench.exe 1 parse|layout   (300 parses or layouts of the
//                                             50 KB page, for a profiler)
//
// Prints the median of the runs in milliseconds, and where the time goes:
// the parse, the layout, the page's paint and the paint of the platform's
// scroll bar beside it (under Wine that alone takes several milliseconds).
// Aims: the 50 KB page to its first paint within 30 ms and within 3 times
// DrawTextW; a resize step and a Page Down repaint each under 16 ms.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/html_pages.h"
#include "bench/median.h"
#include "controls/html/htmlview_win.h"
#include "gui/dibsection.h"
#include "gui/forms.h"
#include "gui/testing.h"
#include "runtime/strings.h"

namespace {

namespace gt = gui::testing;

// The page's text without its markup, for the platform's layout.
std::u16string PlainText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return runtime::AnsiToWide(text);
}

// Paints what waits to be painted: the page, and the bars when they
// changed.
void PaintNow(html::ThtmlView& view) {
    RedrawWindow(view.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

double Ms(double seconds) {
    return seconds * 1000.0;
}

}  // namespace

// Long: the measured steps in the order they print, each beside the platform's.
int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    gt::EnsureGui();
    html::RegisterHtmlViewClasses();
    auto& form = gui::NewForm<gui::TForm>(*gui::Application);
    form.SetBounds(20, 20, 640, 320);
    auto& view = runtime::NewComponent<html::ThtmlView>(form);
    view.SetParent(&form);
    view.SetBounds(0, 0, 611, 251);
    view.SetDefBackground(gui::clWhite);
    view.SetBorderStyle(html::htSingle);
    view.SetScrollBars(gui::ssVertical);
    form.Show();
    gt::Pump();

    if (argc > 2) {
        const std::string page = bench::GeneratedPage(size_t{50} << 10);
        view.LoadFromString(page);
        PaintNow(view);
        const bool parse = std::string(argv[2]) == "parse";
        for (int i = 0; i < 300; ++i) {
            if (parse) {
                html::TSectionList list;
                html::TNameList names;
                html::ThlParser().ParseHtml(page, list, &names);
            } else {
                view.DoLogic();
            }
        }
        return 0;
    }
    std::printf("HTML viewer, median of %d runs (ms)\n", runs);
    for (const size_t bytes : {size_t{50} << 10, size_t{1} << 20}) {
        const std::string page = bench::GeneratedPage(bytes);
        const double first = bench::MedianSeconds(runs, [&] {
            view.Clear();
            view.LoadFromString(page);
            PaintNow(view);
        });
        // The platform's word-wrapping layout of the same text (the whole
        // of it, as the viewer lays out the whole page), then drawn into a
        // bitmap of the panel's size.
        const std::u16string text = PlainText(page);
        const int w = view.PaintPanel()->Width(), h = view.PaintPanel()->Height();
        gui::TDibSection surface(w, h);
        const double platform = bench::MedianSeconds(runs, [&] {
            const auto* chars = reinterpret_cast<const wchar_t*>(text.c_str());
            RECT all{0, 0, w, 0};
            DrawTextW(surface.DC(), chars, static_cast<int>(text.size()), &all,
                      DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            RECT r{0, 0, w, h};
            DrawTextW(surface.DC(), chars, static_cast<int>(text.size()), &r,
                      DT_WORDBREAK | DT_NOPREFIX);
        });
        std::printf("%4zu KB: load, layout and first paint %8.2f   DrawTextW %8.2f   ratio %.2f\n",
                    bytes >> 10, Ms(first), Ms(platform), first / platform);
        // Where the first paint's time goes: the parse, the layout, one
        // paint of the page and one of the scroll bar.
        const double parse = bench::MedianSeconds(runs, [&] {
            html::TSectionList list;
            html::TNameList names;
            html::ThlParser().ParseHtml(page, list, &names);
        });
        const double layout = bench::MedianSeconds(runs, [&] { view.DoLogic(); });
        const HWND panel = view.PaintPanel()->Handle(), bar = view.VScrollBar()->Handle();
        const auto paintOf = [&](HWND window) {
            return bench::MedianSeconds(runs, [&] {
                InvalidateRect(window, nullptr, FALSE);
                UpdateWindow(window);
            });
        };
        const double pagePaint = paintOf(panel), barPaint = paintOf(bar);
        std::printf(
            "%4zu KB:   of it: parse %8.2f   layout %8.2f   page paint %8.2f   "
            "scroll bar paint %8.2f\n",
            bytes >> 10, Ms(parse), Ms(layout), Ms(pagePaint), Ms(barPaint));
        bool narrow = false;
        const double resize = bench::MedianSeconds(runs, [&] {
            narrow = !narrow;
            view.SetWidth(narrow ? 601 : 611);
            PaintNow(view);
        });
        view.ScrollTo(0);
        PaintNow(view);
        const double pageDown = bench::MedianSeconds(runs, [&] {
            SendMessageW(view.Handle(), WM_KEYDOWN, VK_NEXT, 0);
            PaintNow(view);
        });
        view.ScrollTo(0);
        PaintNow(view);
        const double pageDownPage = bench::MedianSeconds(runs, [&] {
            SendMessageW(view.Handle(), WM_KEYDOWN, VK_NEXT, 0);
            UpdateWindow(panel);
            ValidateRect(bar, nullptr);
        });
        std::printf(
            "%4zu KB: resize step %8.2f   Page Down repaint %8.2f   (the page alone %.2f)\n",
            bytes >> 10, Ms(resize), Ms(pageDown), Ms(pageDownPage));
    }
    delete &form;
    return 0;
}
