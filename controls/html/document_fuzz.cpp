// Builds a document from arbitrary bytes, lays it out at two widths, asks
// the hit tests about points spread over the page and copies a selection.
// The builder's catch-all is off: only the parse error it is meant to swallow is
// swallowed, so a fault it would hide still fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/document_test_support.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const auto word = [&](size_t i) { return static_cast<int32_t>(data[i] | (data[i + 1] << 8)); };
    const int32_t widths[] = {1 + word(0) % 1200, 1 + word(2) % 300};
    const int32_t px = word(4) % 1400, py = word(6);
    const std::string html(reinterpret_cast<const char*>(data) + 8, size - 8);
    // Pictures by name: an animation, a still, one that stays pending;
    // scripts go to a handler.
    auto page = std::make_unique<html::testing::TPage>();
    page->Images = {{"a.gif", "GIF89a 30x20 3 t"}, {"b.bmp", "BM 12x40"}, {"c.gif", "pending"}};
    html::TSectionList& list = page->List;
    list.Measure = &page->Measure;
    list.OnScript = [](std::string_view, std::string_view, std::string_view) {};
    page->Parser.CatchAll = false;
    page->Parser.ParseHtml(html, list, &page->Names);
    for (int32_t width : widths) {
        page->Layout(width);
        // Points spread over the laid-out page from the input's seed, so
        // that the hit tests reach into tables, their cells and captions.
        uint32_t seed = static_cast<uint32_t>(px) * 65537u + static_cast<uint32_t>(py);
        for (int probe = 0; probe < 8; ++probe) {
            const uint32_t w = static_cast<uint32_t>(width) + 40u;
            const uint32_t h = static_cast<uint32_t>(std::max(page->Height, 0)) + 40u;
            const int32_t hx = probe == 0 ? px : static_cast<int32_t>(seed % w) - 20;
            const int32_t hy = probe == 0 ? py : static_cast<int32_t>((seed >> 12) % h) - 20;
            seed = seed * 1103515245u + 12345u;
            html::TUrlTarget link;
            (void)list.UrlAt(hx, hy, link);
            html::TFloatingObj* object = nullptr;
            int32_t ix = 0, iy = 0;
            (void)list.PtInObject(hx, hy, object, ix, iy);
            bool inText = false;
            int32_t ht = 0, cx = 0, cy = 0;
            const int32_t curs = list.FindCursor(hx, hy, inText, ht, cx, cy);
            int32_t x = 0, y = 0;
            if (curs >= 0) (void)list.CursorToXY(curs, x, y);
        }
        page->Now += 100;
        list.AnimationTick();
        const int32_t source = list.FindSourcePos(py % (list.Len + 1));
        (void)list.FindDocPos(source, (py & 1) != 0);
        (void)list.FindString(px % (list.Len + 1), html.substr(0, 3), (px & 1) != 0);
        list.SelB = px % (list.Len + 1);
        list.SelE = list.SelB + py % (list.Len + 1);
        list.ClipStream.clear();
        list.CopyToClipboard();
        html::TDisplayList display;
        list.Draw(display, {0, 0, width, 2000}, 6000, 0, -(py % (page->Height + 1)));
    }
    serplow::fuzz::ReachedEnd();
    return 0;
}
