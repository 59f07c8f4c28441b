// Builds a document from arbitrary bytes, lays it out at two widths, asks
// the hit tests about points and copies a selection. The builder's
// catch-all is off: only the parse error it is meant to swallow is
// swallowed, so a fault it would hide still fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/document_test_support.h"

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
        html::TUrlTarget link;
        (void)list.UrlAt(px, py, link);
        html::TFloatingObj* object = nullptr;
        int32_t ix = 0, iy = 0;
        (void)list.PtInObject(px, py, object, ix, iy);
        list.AnimationTick(100);
        bool inText = false;
        int32_t ht = 0, cx = 0, cy = 0;
        const int32_t curs = list.FindCursor(px, py % (page->Height + 1), inText, ht, cx, cy);
        int32_t x = 0, y = 0;
        if (curs >= 0) (void)list.CursorToXY(curs, x, y);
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
    return 0;
}
