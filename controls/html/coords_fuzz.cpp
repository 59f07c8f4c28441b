// Image-map areas from arbitrary COORDS and SHAPE texts: parsing and hit
// tests anywhere, near the numbers given and at the extremes, stay defined
// (UBSan: no overflow in the shapes' arithmetic) and keep the map's lists
// parallel.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/html/maps.h"
#include "controls/html/symbols.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* const shapes[] = {"rect", "circle", "polygon", "default"};
    html::TAttributeList attributes;
    attributes.Add(std::make_unique<html::TAttribute>(html::ShapeSy, shapes[data[0] % 4], 0));
    if (data[0] & 4) attributes.Add(std::make_unique<html::TAttribute>(html::HrefSy, "a.htm", 0));
    const std::string coords(reinterpret_cast<const char*>(data + 1), size - 1);
    attributes.Add(std::make_unique<html::TAttribute>(html::CoordsSy, coords, 0));
    html::TMapItem map;
    map.AddArea(attributes);
    if (map.AreaLinks.size() != map.Regions.size() ||
        map.AreaTargetNames.size() != map.Regions.size())
        __builtin_trap();
    html::TUrlTarget target;
    for (const html::TAreaRegion& r : map.Regions) {
        const int32_t probes[] = {INT32_MIN, -1, 0, 1, INT32_MAX, r.Left, r.Right, r.Top, r.Bottom};
        for (int32_t x : probes)
            for (int32_t y : probes) (void)map.HitTest(x, y, target);
        for (size_t i = 0; i + 1 < r.Points.size(); i += 2)
            (void)map.HitTest(r.Points[i], r.Points[i + 1], target);
    }
    serplow::fuzz::ReachedEnd();
    return 0;
}
