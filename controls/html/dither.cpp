/*
 * Turns 24-bit pixels into 8-bit palette indexes. Palettes come from fixed tables, a computed
 * cube, a screen palette kept in program-wide slots, or an octree quantizer fed every pixel. A
 * lookup maps a colour to an entry, by cached search or by cube arithmetic. A dither engine calls
 * the lookup once per pixel, with or without Floyd-Steinberg error diffusion, and sets the column
 * order. ReduceBitmapColors chooses the palette, lookup and engine, and DitherRows walks the rows.
 */
#include "controls/html/dither.h"

#include <algorithm>
#include <cstdlib>

namespace html {

namespace {

std::optional<TPalette>& DisplayPaletteSlot() {
    static std::optional<TPalette> palette;
    return palette;
}

int32_t& DisplayColorBitsSlot() {
    static int32_t bits = 24;
    return bits;
}

// Each MapPixel moves the engine's column one step, and NextRow flips the direction and moves the
// column to the other end. Rows therefore alternate left-to-right and right-to-left, and the inner
// loop ends when the column leaves 0 to width-1. Input pixels are 3 bytes, blue first.
void DitherRows(TDIB& reader, TDIB& writer, int32_t width, int32_t height, TDitherEngine& engine) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = reader.RowPointer(y);
        uint8_t* out = writer.RowPointer(y);
        while (engine.Column() >= 0 && engine.Column() < width) {
            int32_t x = engine.Column();
            const uint8_t* p = in + 3 * x;
            out[x] = engine.MapPixel(p[2], p[1], p[0]);
        }
        engine.NextRow();
    }
}

}  // namespace

const TPalette& StockDefaultPalette() {
    static const TPalette palette = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    return palette;
}

TPalette CubePalette216() {
    TPalette p;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                p.push_back({uint8_t(51 * i), uint8_t(51 * j), uint8_t(51 * k), 0});
    return p;
}

TPalette CreateDisplayPalette(const TPalette& systemPalette) {
    TPalette p(256);
    std::copy_n(systemPalette.begin(), std::min<size_t>(256, systemPalette.size()), p.begin());
    for (TPaletteEntry& e : p) e.Flags = 0;
    static constexpr uint8_t kLevels[6] = {55, 115, 165, 205, 235, 255};
    size_t at = 10;
    for (uint8_t b : kLevels)
        for (uint8_t g : kLevels)
            for (uint8_t r : kLevels)
                if (!(r == 255 && g == 255 && b == 255)) p[at++] = {r, g, b, 0};
    // Levels 135 to 250 in steps of 5 make 24 grays; 165, 205 and 235 are already cube grays,
    // which leaves 21. Entries 246-255 keep the system palette's colours.
    for (int v = 135; v <= 250; v += 5)
        if (v != 165 && v != 205 && v != 235) p[at++] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
    return p;
}

void SetDisplayPalette(std::optional<TPalette> palette) {
    DisplayPaletteSlot() = std::move(palette);
}

const TPalette* DisplayPalette() {
    return DisplayPaletteSlot() ? &*DisplayPaletteSlot() : nullptr;
}

void SetDisplayColorBits(int32_t screenBits) {
    DisplayColorBitsSlot() = screenBits <= 4 ? 4 : screenBits <= 8 ? 8 : 24;
}

int32_t DisplayColorBits() {
    return DisplayColorBitsSlot();
}

std::optional<TPalette> DuplicatePalette(const TPalette* palette) {
    if (palette == nullptr || palette->empty()) return std::nullopt;
    return TPalette(palette->begin(),
                    palette->begin() + ptrdiff_t(std::min<size_t>(256, palette->size())));
}

// colorCount_ is set by the base first and caps the copy at 256 entries. Each key joins the top 5
// bits of red, green and blue into 32768 slots, with -1 meaning unknown; e.g. (200, 100, 50) keys
// 25 + 384 + 6144 = 6553.
TFastColorLookup::TFastColorLookup(const TPalette& palette)
    : TColorLookup(int32_t(std::min<size_t>(256, palette.size()))),
      palette_(palette.begin(), palette.begin() + colorCount_),
      inverse_(32768, -1) {
    for (int32_t i = 0; i < colorCount_; ++i) {
        const TPaletteEntry& e = palette_[size_t(i)];
        // Each palette colour seeds its own slot, and the lowest index wins a shared slot, so that
        // colour is returned without a search.
        int16_t& slot = inverse_[size_t(e.Red / 8 + 32 * (e.Green / 8) + 1024 * (e.Blue / 8))];
        if (slot == -1) slot = int16_t(i);
    }
}

uint8_t TFastColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                  uint8_t& outGreen, uint8_t& outBlue) {
    int16_t& slot = inverse_[size_t(red / 8 + 32 * (green / 8) + 1024 * (blue / 8))];
    // A miss searches the whole palette and stores the result in the slot, so later colours with
    // the same key reuse it instead of searching. 196608 exceeds the largest possible distance,
    // 765.
    if (slot == -1) {
        int best = 196608;
        for (int32_t i = 0; i < colorCount_; ++i) {
            const TPaletteEntry& e = palette_[size_t(i)];
            int d = std::abs(red - e.Red) + std::abs(green - e.Green) + std::abs(blue - e.Blue);
            if (d < best) {
                best = d;
                slot = int16_t(i);
            }
        }
    }
    const TPaletteEntry& e = palette_[size_t(slot)];
    outRed = e.Red;
    outGreen = e.Green;
    outBlue = e.Blue;
    return uint8_t(slot);
}

uint8_t TNetscapeColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                      uint8_t& outGreen, uint8_t& outBlue) {
    // Adding 3 shifts each level's range down: 100 gives 103 / 51 = 2, level 102; 48 already gives
    // 51; 255 gives 5, so the index stays within 0-215.
    int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
    outRed = uint8_t(r * 51);
    outGreen = uint8_t(g * 51);
    outBlue = uint8_t(b * 51);
    return uint8_t(36 * r + 6 * g + b);
}

TDitherEngine::TDitherEngine(int32_t width, TColorLookup& lookup)
    : lookup_(lookup), width_(width) {}

uint8_t TDitherEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t r, g, b;
    uint8_t index = lookup_.Nearest(red, green, blue, r, g, b);
    column_ += direction_;
    return index;
}

void TDitherEngine::NextRow() {
    direction_ = -direction_;
    column_ = direction_ == 1 ? 0 : width_ - 1;
}

TFloydSteinbergEngine::TFloydSteinbergEngine(int32_t width, TColorLookup& lookup)
    : TDitherEngine(width, lookup) {
    // Pixel x reads slot x + 1 in either direction, so slots 0 and width + 1 only catch error
    // pushed past the edges and are never read.
    for (Channel& c : channels_) c.line.assign(size_t(width) + 2, 0);
}

uint8_t TFloydSteinbergEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue) {
    // position_ is x on left-to-right rows and x + 2 on right-to-left ones, so position_ + d, the
    // slot read, is x + 1 either way.
    const int32_t d = direction_;
    int32_t value[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        Channel& c = channels_[size_t(k)];
        // Errors are kept 16 times over, and adding 8 before dividing rounds them; division
        // truncates toward zero, so a carry of -14 adds (-14 + 8) / 16 = 0.
        value[k] =
            std::clamp(value[k] + (c.line[size_t(position_ + d)] + c.carry + 8) / 16, 0, 255);
    }
    uint8_t chosen[3];
    uint8_t index = lookup_.Nearest(uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2]),
                                    chosen[0], chosen[1], chosen[2]);
    // The error e completes the slot of the next-row pixel behind: 1 part from two pixels back, 5
    // from one back, 3 from this one. It also leaves 5e toward the slot below and e toward the one
    // ahead, and carries 7e to the next pixel. The write lags the read by one slot, so one line
    // serves both rows.
    for (int k = 0; k < 3; ++k) {
        Channel& c = channels_[size_t(k)];
        int32_t e = value[k] - chosen[k];
        c.line[size_t(position_)] = c.belowBehind + 3 * e;
        c.belowBehind = c.below + 5 * e;
        c.below = e;
        c.carry = 7 * e;
    }
    position_ += d;
    column_ += d;
    return index;
}

void TFloydSteinbergEngine::NextRow() {
    for (Channel& c : channels_) {
        // position_ is already one step past the last pixel, at the slot the next row's first
        // pixel reads. That slot gets the pending sum, and the rest is zeroed so no error wraps
        // from one end of a row to the other.
        c.line[size_t(position_)] = c.belowBehind;
        c.carry = c.below = c.belowBehind = 0;
    }
    TDitherEngine::NextRow();
    position_ = direction_ == 1 ? 0 : width_ + 1;
}

TColorQuantizer::TColorQuantizer(int32_t maxColors, int32_t colorBits)
    : root_(std::make_unique<TOctreeNode>()),
      maxColors_(std::max(1, maxColors)),
      colorBits_(std::clamp(colorBits, 1, 8)) {
    reducible_[0] = root_.get();
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
    TOctreeNode* node = root_.get();
    for (int depth = 0; !node->Leaf; ++depth) {
        int shift = 7 - depth;
        // Bit 7 - depth of each channel picks the child, with red worth 4, green 2 and blue 1;
        // e.g. at depth 0, (200, 100, 50) goes to child 4.
        int child = 4 * ((red >> shift) & 1) + 2 * ((green >> shift) & 1) + ((blue >> shift) & 1);
        std::unique_ptr<TOctreeNode>& slot = node->Children[size_t(child)];
        if (!slot) {
            slot = std::make_unique<TOctreeNode>();
            // Children at depth colorBits_ are leaves, so colours sharing their top colorBits_
            // bits share a leaf; other new nodes join their level's reducible list.
            if (depth + 1 == colorBits_) {
                slot->Leaf = true;
                ++leafCount_;
            } else {
                slot->NextReducible = reducible_[size_t(depth + 1)];
                reducible_[size_t(depth + 1)] = slot.get();
            }
        }
        node = slot.get();
    }
    ++node->PixelCount;
    node->Red += red;
    node->Green += green;
    node->Blue += blue;
    // Merging a node with one child, or having nothing to merge, leaves the count as it was and
    // stops the loop. Leaves may then exceed maxColors_, and OptimizedPalette trims the list.
    while (leafCount_ > maxColors_) {
        int32_t before = leafCount_;
        Reduce();
        if (leafCount_ == before) break;
    }
}

void TColorQuantizer::Reduce() {
    int level = colorBits_ - 1;
    while (level > 0 && reducible_[size_t(level)] == nullptr) --level;
    TOctreeNode* node = reducible_[size_t(level)];
    // Nothing left to merge (every level reduced already).
    if (node == nullptr) return;
    reducible_[size_t(level)] = node->NextReducible;
    int merged = 0;
    for (std::unique_ptr<TOctreeNode>& child : node->Children) {
        if (!child) continue;
        node->PixelCount += child->PixelCount;
        node->Red += child->Red;
        node->Green += child->Green;
        node->Blue += child->Blue;
        child.reset();
        ++merged;
    }
    node->Leaf = true;
    leafCount_ += 1 - merged;
}

void TColorQuantizer::ProcessImage(TDIB& reader, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = reader.RowPointer(y);
        for (int32_t x = 0; x < width; ++x) AddColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
}

TPalette TColorQuantizer::Colors() const {
    TPalette out;
    // Children are walked in index order, and each leaf gives its average colour, truncated.
    auto walk = [&](auto&& self, const TOctreeNode* node) -> void {
        if (node->Leaf) {
            if (node->PixelCount == 0) {
                out.push_back({});
            } else {
                out.push_back({uint8_t(node->Red / node->PixelCount),
                               uint8_t(node->Green / node->PixelCount),
                               uint8_t(node->Blue / node->PixelCount), 0});
            }
            return;
        }
        for (const auto& child : node->Children)
            if (child) self(self, child.get());
    };
    walk(walk, root_.get());
    return out;
}

TPalette OptimizedPalette(TDIB& reader, int32_t width, int32_t height, int32_t colors,
                          int32_t colorBits, bool withSystemColors) {
    if (withSystemColors) colors = 236;
    TColorQuantizer quantizer(colors, colorBits);
    quantizer.ProcessImage(reader, width, height);
    TPalette found = quantizer.Colors();
    // Cut to `colors`, since the quantizer can return more leaves than asked; a negative count
    // gives none.
    found.resize(std::min<size_t>(found.size(), size_t(std::max(colors, 0))));
    if (!withSystemColors) {
        found.resize(size_t(std::max(colors, 0)));
        return found;
    }
    TPalette p(256);
    const TPalette& stock = StockDefaultPalette();
    std::copy_n(stock.begin(), 10, p.begin());
    std::copy_n(stock.begin() + 10, 10, p.begin() + 246);
    std::copy(found.begin(), found.end(), p.begin() + 10);
    return p;
}

TPalette OptimizedPaletteOfBitmap(const TPixelBitmap& bitmap, int32_t colors, int32_t colorBits,
                                  bool withSystemColors) {
    TDIBReader reader(bitmap, pf24bit);
    return OptimizedPalette(reader, bitmap.Width(), bitmap.Height(), colors, colorBits,
                            withSystemColors);
}

std::unique_ptr<TPixelBitmap> ReduceBitmapColors(const TPixelBitmap& bitmap, int32_t reduction,
                                                 int32_t ditherMode) {
    // A 24-bit copy of the source, the row form that DitherRows and the reduction 0 copy read.
    TDIBReader reader(bitmap, pf24bit);
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    if (reduction == 0) {
        auto copy = std::make_unique<TPixelBitmap>(w, h, pf24bit);
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(reader.RowPointer(y), copy->RowSize(), copy->Row(y));
        return copy;
    }
    auto out = std::make_unique<TPixelBitmap>(w, h, pf8bit);
    std::unique_ptr<TColorLookup> lookup;
    switch (reduction) {
        case 1:
            out->Palette = StockDefaultPalette();
            break;
        case 3:
            out->Palette = CubePalette216();
            break;
        case 4:
            // Without a display palette this is empty, and the check below then returns a blank
            // bitmap.
            out->Palette = DuplicatePalette(DisplayPalette()).value_or(TPalette{});
            break;
        case 5:
            out->Palette = OptimizedPaletteOfBitmap(bitmap, 256, 8, true);
            break;
        default:
            return out;
    }
    if (out->Palette.empty()) return out;
    if (reduction == 3)
        lookup = std::make_unique<TNetscapeColorLookup>();
    else
        lookup = std::make_unique<TFastColorLookup>(out->Palette);
    std::unique_ptr<TDitherEngine> engine;
    if (ditherMode == 0)
        engine = std::make_unique<TDitherEngine>(w, *lookup);
    else if (ditherMode == 1)
        engine = std::make_unique<TFloydSteinbergEngine>(w, *lookup);
    else
        return out;
    TDIBWriter writer(*out, pf8bit);
    DitherRows(reader, writer, w, h, *engine);
    return out;
}

std::unique_ptr<TPixelBitmap> DitherToDisplay(const TPixelBitmap* bitmap,
                                              int32_t displayColorBits) {
    if (bitmap == nullptr || bitmap->Empty()) return nullptr;
    // With 8 or more bits and no display palette set, this returns a blank 8-bit bitmap.
    return ReduceBitmapColors(*bitmap, displayColorBits < 8 ? 1 : 4, 1);
}

}  // namespace html
