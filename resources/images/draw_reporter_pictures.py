#!/usr/bin/python3
"""Draws the exception reporter's pictures into a C++ source file.

    draw_reporter_pictures.py <output .cpp>

The report dialog shows an error sign beside its message, and its lists
show a picture per row (a library, a package, the program, a source line)
and a plus or minus sign on each thread's caption. The dialog draws them
with the colour of their top-left pixel transparent, so every picture here
is opaque, with that corner in the key colour: edges that the drawing
covers less than half keep the key, the rest is laid over white.

The pictures are shapes of draw_images.py; the source file holds them as
rows of 0xRRGGBB pixels, so every program that links the reporter has them
without a resource file.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_images as d  # noqa: E402

KEY = (255, 0, 255)


def error_sign(c, s):
    """A red disc with a white cross."""
    disc = d.circle(8 * s, 8 * s, 7.4 * s)
    c.fill(disc, d.DARK_RED)
    c.fill(d.inset(disc, max(1.0, 0.7 * s)), d.vertical(d.rgb(0xF07060), d.RED, 1 * s, 15 * s))
    w = max(1.8, 1.9 * s)
    c.fill(d.union(d.segment(5 * s, 5 * s, 11 * s, 11 * s, w),
                   d.segment(11 * s, 5 * s, 5 * s, 11 * s, w)), d.WHITE)


def library(c, s):
    """A grey gear: code the program loads."""
    g = d.gear(8 * s, 8 * s, 7.0 * s, 5.2 * s, 7, 2.0 * s)
    c.fill(g, d.DARK_GREY)
    c.fill(d.inset(g, max(1.0, 0.8 * s)), d.vertical(d.rgb(0xD5DAE1), d.rgb(0x9AA2AD), 1 * s,
                                                     15 * s))


def package(c, s):
    """A brown box with a lid."""
    body = d.box(2 * s, 5 * s, 14 * s, 14.5 * s, 0.8 * s)
    c.fill(body, d.rgb(0x7A5230))
    c.fill(d.inset(body, max(1.0, 0.7 * s)), d.vertical(d.rgb(0xE2B27A), d.rgb(0xB98449),
                                                        5 * s, 14 * s))
    lid = d.box(1.2 * s, 2.5 * s, 14.8 * s, 6.2 * s, 0.8 * s)
    c.fill(lid, d.rgb(0x7A5230))
    c.fill(d.inset(lid, max(1.0, 0.7 * s)), d.rgb(0xF0C894))


def program(c, s):
    """A window: the program itself."""
    frame = d.box(1 * s, 2 * s, 15 * s, 14 * s, 1.0 * s)
    c.fill(frame, d.DARK_BLUE)
    c.fill(d.inset(frame, max(1.0, 0.7 * s)), d.PAPER)
    c.fill(d.box(1.7 * s, 2.7 * s, 14.3 * s, 5.5 * s, 0.6 * s),
           d.vertical(d.rgb(0x6FA8F5), d.BLUE, 2.7 * s, 5.5 * s))


def source_line(c, s):
    """A page of text with one line marked."""
    d.page(c, s, 2, 1, 14, 15)
    w = max(1.0, 0.9 * s)
    for i, length in enumerate((7.0, 5.0, 7.5, 4.0)):
        y = (5.0 + i * 2.6) * s
        c.fill(d.segment(4.2 * s, y, (4.2 + length) * s, y, w),
               d.BLUE if i == 2 else d.rgb(0x8A9099))


def rgb_rows(canvas):
    rows = []
    n = canvas.size
    for py in range(n):
        row = []
        for px in range(n):
            r, g, b, a = canvas.pixels[py * n + px]
            if a < 0.5:
                row.append(KEY)
            else:
                row.append(tuple(round(v * a + 255 * (1 - a)) for v in (r, g, b)))
        rows.append(row)
    return rows


def sign(minus):
    """13 x 13: a grey square with rounded corners (the corners keep the
    key), white inside, and a black plus or minus."""
    n = 13
    grey, white, black = (128, 128, 128), (255, 255, 255), (0, 0, 0)
    rows = [[white] * n for _ in range(n)]
    for i in range(n):
        for edge in (0, n - 1):
            rows[edge][i] = grey
            rows[i][edge] = grey
    for y, x in ((0, 0), (0, n - 1), (n - 1, 0), (n - 1, n - 1)):
        rows[y][x] = KEY
    for i in range(3, n - 3):
        rows[n // 2][i] = black
        if not minus:
            rows[i][n // 2] = black
    return rows


def pictures():
    def drawn(picture, size):
        rows = rgb_rows(d.draw(picture, size))
        rows[0][0] = KEY
        return rows

    return [
        ("VV_Error", drawn(error_sign, 32)),
        ("VV_DLL", drawn(library, 16)),
        ("VV_BPL", drawn(package, 16)),
        ("VV_VCL", drawn(program, 16)),
        ("VV_PAS", drawn(source_line, 16)),
        ("VV_PLUS", sign(False)),
        ("VV_MINUS", sign(True)),
    ]


def source(items):
    out = ["// Drawn by resources/images/draw_reporter_pictures.py; do not edit.",
           '#include "crashreport/dialog/pictures_win.h"', "", "namespace crashreport {", "",
           "namespace {", ""]
    for index, (name, rows) in enumerate(items):
        values = ["0x%06X" % (r << 16 | g << 8 | b) for row in rows for r, g, b in row]
        out.append("const uint32_t picture%d[] = {" % index)
        for i in range(0, len(values), 8):
            out.append("    " + ", ".join(values[i:i + 8]) + ",")
        out.append("};")
    out += ["", "const TPictureData pictures[] = {"]
    for index, (name, rows) in enumerate(items):
        out.append('    {"%s", %d, %d, picture%d},' % (name, len(rows[0]), len(rows), index))
    out += ["};", "", "}  // namespace", "",
            "std::span<const TPictureData> ReporterPictures() {", "    return pictures;", "}", "",
            "}  // namespace crashreport", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_reporter_pictures.py <output .cpp>")
    text = source(pictures()).encode()
    path = sys.argv[1]
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    try:
        with open(path, "rb") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(text)


if __name__ == "__main__":
    main()
