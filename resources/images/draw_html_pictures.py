#!/usr/bin/python3
"""Draws the HTML viewer's stock pictures as the bitmap resources it loads:

    draw_html_pictures.py <output folder>

html_delayed.bmp (resource 1002) stands in for a picture still to come or
while pictures are off; html_error.bmp (1001) for a picture that did not
load, drawn through html_error_mask.bmp (1005, one bit a pixel, white where
the picture is transparent). The two pictures are 16 x 16 in 16 colours.
The shapes are drawn here with draw_images.py's anti-aliased shapes and
reduced to the 16 standard colours.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_images as d  # noqa: E402

SIZE = 16
# The 16 colours of the standard palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def page(c, s, colour):
    sheet = d.subtract(d.box(*d.scaled(s, 2.5, 1.5, 13.5, 14.5)), d.polygon(
        [(9.5 * s, 1.0 * s), (14.0 * s, 1.0 * s), (14.0 * s, 5.5 * s)]))
    c.fill(sheet, d.rgb(0x404040))
    c.fill(d.inset(sheet, s), colour)


def error_picture(c, s):
    """A sheet with a red cross over it."""
    page(c, s, d.WHITE)
    c.fill(d.segment(*d.scaled(s, 5, 5, 11, 11), 2.2 * s), d.RED)
    c.fill(d.segment(*d.scaled(s, 11, 5, 5, 11), 2.2 * s), d.RED)


# Colours of the 16 that the pictures use as they are.
PURE_BLUE = d.rgb(0x0000FF)


def delayed_picture(c, s):
    """A sheet with a clock face: the picture is on its way."""
    page(c, s, d.WHITE)
    c.fill(d.circle(8 * s, 8.5 * s, 3.6 * s), PURE_BLUE)
    c.fill(d.circle(8 * s, 8.5 * s, 2.6 * s), d.WHITE)
    c.fill(d.polyline([(8 * s, 6.6 * s), (8 * s, 8.5 * s), (9.6 * s, 8.5 * s)], 0.9 * s),
           PURE_BLUE)


def nearest(r, g, b):
    return min(range(16), key=lambda i: (PALETTE[i][0] - r) ** 2 + (PALETTE[i][1] - g) ** 2 +
               (PALETTE[i][2] - b) ** 2)


def pixels_over(canvas, background):
    """Rows top first of (red, green, blue, alpha 0..1) over the background."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            r, g, b, a = canvas.pixels[y * SIZE + x]
            mix = lambda v, bg: v * a + bg * (1 - a)
            row.append((mix(r, background[0]), mix(g, background[1]), mix(b, background[2]), a))
        rows.append(row)
    return rows


def bmp(bits, palette, rows_top_first):
    """A BMP file of packed rows (each already padded to 4 bytes)."""
    data = b"".join(reversed(rows_top_first))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, bits, 0, len(data), 0, 0,
                       len(palette), 0)
    return header + info + table + data


def four_bit(rows):
    out = []
    for row in rows:
        indices = [nearest(r, g, b) for r, g, b, _ in row]
        packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2))
        out.append(packed + bytes(-len(packed) % 4))
    return bmp(4, PALETTE, out)


def mask(rows):
    """White (1) where the picture is mostly transparent."""
    out = []
    for row in rows:
        value = 0
        for x, (_, _, _, a) in enumerate(row):
            if a < 0.5:
                value |= 1 << (SIZE - 1 - x)
        packed = value.to_bytes(SIZE // 8, "big")
        out.append(packed + bytes(-len(packed) % 4))
    return bmp(1, [(0, 0, 0), (255, 255, 255)], out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    error = pixels_over(d.draw(error_picture, SIZE), (255, 255, 255))
    delayed = pixels_over(d.draw(delayed_picture, SIZE), (192, 192, 192))
    files = {
        "html_error.bmp": four_bit(error),
        "html_error_mask.bmp": mask(error),
        "html_delayed.bmp": four_bit(delayed),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
