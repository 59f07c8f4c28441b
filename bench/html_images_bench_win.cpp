// Ten animated GIFs on one page of the HTML viewer under Wine, running on
// the viewer's own timer for five seconds: the process's CPU time over
// that time, and the frames the pictures showed (each GIF has ten frames
// of 100 ms, so each should show about 50).
//
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/html_images_bench.exe [seconds]
//
// Aim: under 5% of one core.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/html/gif_test_support.h"
#include "controls/html/htmlview_win.h"
#include "controls/html/imageobj.h"
#include "gui/forms.h"
#include "gui/testing.h"

namespace {

namespace gt = gui::testing;

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

std::string TempFile(const std::string& name, const std::string& bytes) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Runs the message loop for the seconds, calling poll between messages.
void RunFor(int seconds, const std::function<void()>& poll) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(seconds) * 1000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        poll();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    gt::EnsureGui();
    html::RegisterHtmlViewClasses();
    auto& form = gui::NewForm<gui::TForm>(*gui::Application);
    form.SetBounds(20, 20, 700, 420);
    auto& view = runtime::NewComponent<html::ThtmlView>(form);
    view.SetParent(&form);
    view.SetBounds(0, 0, 680, 380);
    view.SetDefBackground(gui::clWhite);
    form.Show();
    gt::Pump();

    // The same loop over a page without animations: what the loop and Wine
    // cost by themselves.
    view.LoadFromString("<p>No animations here.</p>");
    gt::Pump();
    const double idleStart = CpuSeconds();
    RunFor(seconds, [] {});
    const double idle = CpuSeconds() - idleStart;

    // Ten different animations of 120 x 90, ten frames of 100 ms each.
    std::string page = "<p>Ten animations:</p><p>";
    for (int i = 0; i < 10; ++i) {
        const std::string file = TempFile("html_images_bench_" + std::to_string(i) + ".gif",
                                          html::testing::AnimatedGif(10 + i % 2, 120, 90, {10}));
        page += "<img src=\"" + file + "\" hspace=4 vspace=4> ";
    }
    view.LoadFromString(page + "</p>");
    gt::Pump();

    std::vector<html::THtmlPicture*> pictures;
    for (html::TFloatingObj* o : view.Document().AnimatedImages)
        if (auto* image = dynamic_cast<html::TImageObj*>(o)) pictures.push_back(image->Picture());
    std::vector<int> last(pictures.size(), 0);
    std::vector<int> shown(pictures.size(), 0);
    long frames = 0;

    const double cpuStart = CpuSeconds();
    RunFor(seconds, [&] {
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i]->CurrentFrame() != last[i]) {
                last[i] = pictures[i]->CurrentFrame();
                ++frames;
                ++shown[i];
            }
    });
    const double cpu = CpuSeconds() - cpuStart;
    std::printf(
        "%zu animated GIFs of 120 x 90 for %d s: %ld frames shown, CPU %.3f s = %.1f%% of one "
        "core\n",
        pictures.size(), seconds, frames, cpu, 100.0 * cpu / seconds);
    std::printf("the same loop without animations: CPU %.3f s = %.1f%% of one core\n", idle,
                100.0 * idle / seconds);
    std::printf("frames shown by each:");
    for (int n : shown) std::printf(" %d", n);
    std::printf("\n");
    delete &form;
    return 0;
}
