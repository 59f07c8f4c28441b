/*
 * Turns a recorded display list into text, one line per item, so painted output can be compared as
 * strings; Dump writes each item's fields by kind, and Hex and Printable render colours and text
 * bytes.
 */
#include "controls/html/display.h"

#include <cstdio>

namespace html {

namespace {

std::string Hex(TColor c) {
    // A value with the top bit set prints as "sys" and its low byte; otherwise the low three bytes
    // are red, green and blue, so 0x00FF8000 prints as #0080FF.
    if (c & 0x80000000) return "sys" + std::to_string(c & 0xFF);
    char buf[16];
    snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(c & 0xFF),
             static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
    return buf;
}

std::string Printable(const std::string& s) {
    std::string out;
    // Bytes outside 32-126 print as a backslash and their decimal value, so a no-break 160 prints
    // as \160.
    for (unsigned char c : s)
        out += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
    return out;
}

}  // namespace

std::string TDisplayList::Dump() const {
    // Indexed by the Kind value, so the names must stay in the enum's order.
    static const char* const kKinds[] = {"text",   "fill",  "line",   "disc",
                                         "circle", "image", "control"};
    std::string out;
    for (const auto& i : Items) {
        out += kKinds[static_cast<int>(i.What)];
        out += " " + std::to_string(i.X) + "," + std::to_string(i.Y);
        if (i.What != TDisplayItem::Kind::Text)
            out += " " + std::to_string(i.X2) + "," + std::to_string(i.Y2);
        out += " " + Hex(i.Color);
        if (i.What == TDisplayItem::Kind::Text) {
            out += i.Opaque ? " on " + Hex(i.BkColor) : "";
            out += " " + i.Font.Name + "/" + std::to_string(i.Font.Size) + "/" +
                   std::to_string(i.Font.Style) + "/" + std::to_string(i.Font.CharSet) + " \"" +
                   Printable(i.Text) + "\"";
        }
        if (i.Wrapped) out += " wrapped";
        if (i.What == TDisplayItem::Kind::Image)
            out += i.Picture ? " frame " + std::to_string(i.Frame) + (i.Masked ? " masked" : "")
                             : " stock " + std::to_string(i.Stock);
        if (i.Clipped)
            out += " clip " + std::to_string(i.Clip.Left) + "," + std::to_string(i.Clip.Top) + "," +
                   std::to_string(i.Clip.Right) + "," + std::to_string(i.Clip.Bottom);
        out += "\n";
    }
    return out;
}

}  // namespace html
