/*
 * Turns a display list into readable text, one line per paint item, for tests to compare painter
 * output as strings. Each line has the operation's name, its rectangle as left,top,right,bottom,
 * then only the fields that operation uses.
 */
#include "controls/tree/rowdisplay.h"

#include <cstdio>

#include "runtime/strings.h"

namespace controls::tree {

namespace {

// Indexed by the TGtPaintOp value, so the order must follow the enum's. The static_assert below
// catches a wrong count but not a reordering.
constexpr const char* kOpNames[] = {"Clip",     "Unclip",    "Fill",  "Text",    "Dots",
                                    "Button",   "CheckBox",  "Image", "Picture", "OwnerDraw",
                                    "PostDraw", "FocusRect", "Tint",  "Edge"};
static_assert(std::size(kOpNames) == static_cast<size_t>(TGtPaintOp::Edge) + 1,
              "one name per paint operation");

// Four comma-separated integers, e.g. {-3,0,120,18} prints "-3,0,120,18". 64 bytes is enough for
// four signed ints, three commas and the terminator.
std::string RectText(const gui::TRect& r) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
    return buffer;
}

}  // namespace

std::string TGtDisplayList::Dump() const {
    std::string out;
    char buffer[96];
    for (const TGtPaintItem& item : Items) {
        out += kOpNames[static_cast<size_t>(item.Op)];
        out += ' ';
        out += RectText(item.Rect);
        // Fill and Dots share a form, since both use only Color and the inverted flag. Text adds
        // its origin, font id, colour, flags and the text as UTF-8 in quotes. OwnerDraw adds
        // section, brush, font and text colour. Clip, Unclip and PostDraw print only the
        // rectangle. Every other op falls to the default, which prints Clip, Value, Value2, Flags
        // and Color. Colours are eight hex digits.
        switch (item.Op) {
            case TGtPaintOp::Fill:
            case TGtPaintOp::Dots:
                std::snprintf(buffer, sizeof buffer, " #%08X%s", item.Color,
                              (item.Flags & kFillInverted) != 0 ? " inverted" : "");
                out += buffer;
                break;
            case TGtPaintOp::Text:
                std::snprintf(buffer, sizeof buffer, " at %d,%d font %d #%08X flags %u \"", item.X,
                              item.Y, item.Font, item.Color, item.Flags);
                out += buffer + runtime::WideToUtf8(item.Text) + "\"";
                break;
            case TGtPaintOp::OwnerDraw:
                std::snprintf(buffer, sizeof buffer, " section %d brush #%08X font %d #%08X",
                              item.Value, item.Color, item.Font, item.TextColor);
                out += buffer;
                break;
            case TGtPaintOp::Clip:
            case TGtPaintOp::Unclip:
            case TGtPaintOp::PostDraw:
                break;
            default:
                std::snprintf(buffer, sizeof buffer, " clip %s value %d/%d flags %u #%08X",
                              RectText(item.Clip).c_str(), item.Value, item.Value2, item.Flags,
                              item.Color);
                out += buffer;
                break;
        }
        out += '\n';
    }
    return out;
}

}  // namespace controls::tree
