/*
 * Turns AREA attributes into hit-test regions and answers which area of a map holds a pixel.
 * NextCoordToken cuts COORDS text into number tokens. AddArea clamps those numbers and builds a
 * rectangle, an ellipse's box or a polygon's point list, then appends the link, target name and
 * region to three parallel vectors together. HitTest walks the regions in the order they were
 * added and stops at the first one whose Contains holds the pixel. Coordinates are clamped on
 * entry and their sums are formed in 64 bits before being held to 32.
 */
#include "controls/html/maps.h"

#include <algorithm>
#include <cstdint>

#include "controls/html/symbols.h"
#include "controls/html/urlpath.h"
#include "runtime/strings.h"

namespace html {

namespace {

// A longer token is cut to its first 20 characters before it is read, so
// "123456789012345678901234" reads as "12345678901234567890".
constexpr size_t kMaxCoordTokenLength = 20;
// Numbers are held to what a region on screen can use (GDI keeps 27 bits),
// so the polygon test's cross products stay inside 64 bits.
constexpr int32_t kMaxCoord = 1 << 28;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The winding number of the polygon around the pixel centre (x + 1/2,
// y + 1/2), in doubled coordinates so everything stays integral.
int WindingNumber(const std::vector<int32_t>& pts, int32_t x, int32_t y) {
    // Doubling every coordinate and adding one puts the pixel centre on odd integers and every
    // vertex on even ones. The point is therefore never level with a vertex, and the half-open y
    // tests below need no rule for ties.
    const int64_t px = 2 * int64_t{x} + 1, py = 2 * int64_t{y} + 1;
    const size_t n = pts.size() / 2;
    int winding = 0;
    for (size_t i = 0; i < n; ++i) {
        // The last vertex joins back to the first, which closes the polygon.
        const size_t j = (i + 1) % n;
        const int64_t x1 = 2 * int64_t{pts[2 * i]}, y1 = 2 * int64_t{pts[2 * i + 1]};
        const int64_t x2 = 2 * int64_t{pts[2 * j]}, y2 = 2 * int64_t{pts[2 * j + 1]};
        // Cross product of the edge with the vector to the point. It is positive when the point
        // lies to the left of the edge running from (x1, y1) to (x2, y2).
        const int64_t side = (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1);
        // An upward edge that crosses the point's row with the point on its left adds one. A
        // downward edge that crosses it with the point on its right takes one away. Edges that do
        // not cross the row count nothing.
        if (y1 <= py) {
            if (y2 > py && side > 0) ++winding;
        } else if (y2 <= py && side < 0) {
            --winding;
        }
    }
    return winding;
}

}  // namespace

bool TAreaRegion::Contains(int32_t x, int32_t y) const {
    switch (Kind) {
        case Shape::Rect:
            // Right and Bottom are exclusive: AddArea stores them one past the last pixel that
            // COORDS names.
            return x >= Left && x < Right && y >= Top && y < Bottom;
        case Shape::Ellipse: {
            // The pixel centre against the ellipse inscribed in the box,
            // in doubled coordinates.
            const int64_t w = int64_t{Right} - Left, h = int64_t{Bottom} - Top;
            // An empty or inverted box holds no pixel, and this test also keeps the divisions
            // below off zero.
            if (w <= 0 || h <= 0) return false;
            // dx and dy are twice the pixel centre's offset from the box centre, so they are
            // compared with the full width and height rather than half of them. Example: box
            // 40..61 (w = 21), pixel 40 gives dx = 81 - 101 = -20, inside; pixel 39 gives dx =
            // -22, outside.
            const int64_t dx = 2 * int64_t{x} + 1 - (int64_t{Left} + Right);
            const int64_t dy = 2 * int64_t{y} + 1 - (int64_t{Top} + Bottom);
            // dx²/w² + dy²/h² < 1, as long double to keep the products safe.
            const long double fx = static_cast<long double>(dx) / static_cast<long double>(w);
            const long double fy = static_cast<long double>(dy) / static_cast<long double>(h);
            return fx * fx + fy * fy < 1.0L;
        }
        case Shape::Polygon:
            return WindingNumber(Points, x, y) != 0;
    }
    return false;
}

// Takes the text up to the first comma or blank, whichever comes first, or the whole remainder
// when neither is left. It then strips every comma and blank that follows, so the next call starts
// on a number. Empty fields collapse: "1,,2" gives "1" then "2". An empty rest gives an empty
// token, which callers take as the end.
std::string NextCoordToken(std::string& rest) {
    const size_t comma = rest.find(',');
    const size_t blank = std::find_if(rest.begin(), rest.end(), IsBlank) - rest.begin();
    std::string token;
    if (comma != std::string::npos && comma < blank) {
        token = rest.substr(0, comma);
        rest.erase(0, comma + 1);
    } else if (blank >= rest.size()) {
        token = TrimBlanks(rest);
        rest.clear();
    } else {
        token = rest.substr(0, blank);
        rest.erase(0, blank + 1);
    }
    if (token.size() > kMaxCoordTokenLength) token.resize(kMaxCoordTokenLength);
    const size_t keep = rest.find_first_not_of(", \t\r\n");
    rest.erase(0, keep == std::string::npos ? rest.size() : keep);
    return token;
}

// Later attributes overwrite earlier ones: a second COORDS replaces the first list, and NOHREF
// clears an HREF seen before it. An area with too few numbers for its shape is dropped before the
// three parallel lists are touched.
void TMapItem::AddArea(const TAttributeList& attributes) {
    std::string link, target;
    TAreaRegion::Shape shape = TAreaRegion::Shape::Rect;
    std::vector<int32_t> coords;
    for (int i = 0; i < attributes.Count(); ++i) {
        const TAttribute& a = attributes[i];
        switch (a.Symbol) {
            case HrefSy:
                link = a.Text;
                break;
            case ShapeSy: {
                // Only the first four letters of SHAPE count, in any case. "circle" or "CIRC"
                // gives an ellipse and "poly" or "polygon" a polygon; anything else, such as
                // "default", keeps a rectangle.
                const std::string s = runtime::LowerCase(a.Text).substr(0, 4);
                if (s == "circ") shape = TAreaRegion::Shape::Ellipse;
                if (s == "poly") shape = TAreaRegion::Shape::Polygon;
                break;
            }
            case CoordsSy: {
                coords.clear();
                std::string rest = TrimBlanks(a.Text);
                // Reading stops at kMaxAreaCoords numbers or at the first empty token. Each token
                // becomes a number (0 when it is not one) clamped to plus or minus kMaxCoord.
                while (static_cast<int>(coords.size()) < kMaxAreaCoords) {
                    const std::string token = NextCoordToken(rest);
                    if (token.empty()) break;
                    coords.push_back(
                        std::clamp(runtime::StrToIntDef(token, 0), -kMaxCoord, kMaxCoord));
                }
                break;
            }
            case NoHrefSy:
                link.clear();
                break;
            case TargetSy:
                target = a.Text;
                break;
            default:
                break;
        }
    }
    TAreaRegion region;
    region.Kind = shape;
    // Coordinates come from the page: the sums below stay in 64 bits and
    // are held to 32.
    const auto at = [&](size_t i) { return int64_t{coords[i]}; };
    const auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    switch (shape) {
        case TAreaRegion::Shape::Rect:
            // A rectangle needs x1, y1, x2, y2, and its second corner is inclusive. 10,20,30,40
            // therefore holds pixels 10..30 across and 20..40 down.
            if (coords.size() < 4) return;
            region.Left = coords[0];
            region.Top = coords[1];
            region.Right = clamp32(at(2) + 1);
            region.Bottom = clamp32(at(3) + 1);
            break;
        case TAreaRegion::Shape::Ellipse:
            // A circle x, y, r becomes the box from (x-r, y-r) to (x+r+1, y+r+1): 50,50,10 gives
            // (40,40) to (61,61).
            if (coords.size() < 3) return;
            region.Left = clamp32(at(0) - at(2));
            region.Top = clamp32(at(1) - at(2));
            region.Right = clamp32(at(0) + at(2) + 1);
            region.Bottom = clamp32(at(1) + at(2) + 1);
            break;
        case TAreaRegion::Shape::Polygon:
            // A polygon needs three points. An odd trailing number is dropped, so 7 numbers keep
            // the first 6.
            if (coords.size() < 6) return;
            region.Points.assign(coords.begin(), coords.begin() + (coords.size() / 2) * 2);
            break;
    }
    // All three lists grow together here, which keeps index i the same area in each.
    AreaLinks.push_back(std::move(link));
    AreaTargetNames.push_back(std::move(target));
    Regions.push_back(std::move(region));
}

// The first region holding the point wins even when its link is empty, so a NOHREF area shadows
// every later area it overlaps. target is written only on a hit with a link.
bool TMapItem::HitTest(int32_t x, int32_t y, TUrlTarget& target) const {
    for (size_t i = 0; i < Regions.size(); ++i) {
        if (!Regions[i].Contains(x, y)) continue;
        if (AreaLinks[i].empty()) return false;
        target.Assign(AreaLinks[i], AreaTargetNames[i]);
        return true;
    }
    return false;
}

}  // namespace html
