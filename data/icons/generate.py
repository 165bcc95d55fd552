#!/usr/bin/env python3
"""Draws the viewer's icon: a page holding an outline tree (file node, sections, entries).

The design is a list of flat shapes on a 32-unit grid. At 32 px every pixel takes the colour of
the topmost shape under its centre, so the base image keeps the 16-colour palette exactly; the
larger sizes are rendered from the same shapes with supersampled edges. Only the standard library
is used. Run it after changing the design and commit what it writes:

    data/icons/generate.py [output-dir]   (default: data/icons/hicolor next to this script)
"""

import math
import os
import struct
import sys
import zlib

# The 16 colours of the base image; entry 0 is transparent.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 transparent
    (0x1F, 0x27, 0x33),  # 1 page outline
    (0xFF, 0xFF, 0xFF),  # 2 page
    (0xE3, 0xE8, 0xEE),  # 3 page shade
    (0xB4, 0xBD, 0xC7),  # 4 fold
    (0x8A, 0x96, 0xA3),  # 5 tree lines
    (0x17, 0x4E, 0x99),  # 6 file node
    (0x6F, 0xA8, 0xE8),  # 7 file node face
    (0x23, 0x7A, 0x35),  # 8 section node
    (0x86, 0xCF, 0x6F),  # 9 section node face
    (0x4A, 0x54, 0x60),  # 10 header text
    (0xB8, 0x6B, 0x0C),  # 11 key text
    (0xF2, 0xB1, 0x4C),  # 12 value text
    (0xA6, 0xCA, 0xF0),  # 13 title band
    (0x9A, 0x2C, 0x2C),  # 14 comment mark
    (0xC9, 0x8C, 0x8C),  # 15 comment text
]
TRANSPARENT = 0
SIZES = [32, 48, 64, 128, 256]
SUPERSAMPLE = 4


def rect(colour, x0, y0, x1, y1):
    """A rectangle covering the grid cells x0..x1-1, y0..y1-1."""
    return (colour, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def node(outline, face, x, y, size):
    """An outline node: a square with a one-unit border and a lighter face."""
    return [rect(outline, x, y, x + size, y + size), rect(face, x + 1, y + 1, x + size - 1, y + size - 1)]


def entry(y, key, value):
    """An entry row: a branch from the section's line, a key and its value."""
    return [rect(5, 15, y, 18, y + 1), rect(11, 18, y - 1, 18 + key, y + 1),
            rect(12, 19 + key, y - 1, 19 + key + value, y + 1)]


# Painted in order: later shapes cover earlier ones.
SHAPES = [
    (1, [(4, 1), (21, 1), (28, 8), (28, 31), (4, 31)]),  # page outline
    (2, [(5, 2), (20.5, 2), (27, 8.5), (27, 30), (5, 30)]),  # page
    rect(3, 5, 29, 27, 30),  # shade at the foot of the page
    (1, [(20, 1), (21, 1), (28, 8), (28, 9), (20, 9)]),  # fold outline
    (4, [(21, 2), (27, 8), (21, 8)]),  # fold
    rect(13, 5, 2, 20, 4),  # title band
    # The file item and the line down to its sections.
    *node(6, 7, 7, 5, 5),
    rect(10, 13, 6, 19, 8),
    rect(5, 9, 10, 10, 24),
    # First section with two entries.
    rect(5, 10, 13, 12, 14),
    *node(8, 9, 12, 11, 5),
    rect(10, 18, 12, 24, 14),
    rect(5, 14, 16, 15, 21),
    *entry(17, 3, 4),
    *entry(20, 2, 5),
    # Second section with a comment.
    rect(5, 10, 24, 12, 25),
    *node(8, 9, 12, 22, 5),
    rect(10, 18, 23, 23, 25),
    rect(5, 14, 27, 15, 29),
    rect(5, 15, 28, 18, 29),
    rect(14, 18, 27, 19, 29),
    rect(15, 20, 27, 25, 29),
]


def raster(count):
    """Palette indices of count x count samples, each at the centre of its cell on the grid."""
    unit = 32 / count
    grid = [[TRANSPARENT] * count for _ in range(count)]
    for colour, points in SHAPES:
        edges = list(zip(points, points[1:] + points[:1]))
        for j, row in enumerate(grid):
            y = (j + 0.5) * unit
            # Even-odd rule: the samples between each pair of edge crossings are inside.
            crossings = sorted(xa + (y - ya) * (xb - xa) / (yb - ya)
                               for (xa, ya), (xb, yb) in edges if (ya > y) != (yb > y))
            for start, stop in zip(crossings[::2], crossings[1::2]):
                first = max(0, math.ceil(start / unit - 0.5))
                last = min(count, math.ceil(stop / unit - 0.5))
                row[first:last] = [colour] * (last - first)
    return grid


def render_indexed():
    """The base image: one palette index per pixel, sampled at the pixel's centre."""
    return raster(32)


def render_rgba(size):
    """The design at size x size pixels, each pixel the average of its samples."""
    grid = raster(size * SUPERSAMPLE)
    rows = []
    for py in range(size):
        block = grid[py * SUPERSAMPLE:(py + 1) * SUPERSAMPLE]
        row = bytearray()
        for px in range(size):
            samples = [PALETTE[index] for line in block
                       for index in line[px * SUPERSAMPLE:(px + 1) * SUPERSAMPLE]
                       if index != TRANSPARENT]
            if samples:
                count = len(samples)
                row += bytes([round(sum(c[k] for c in samples) / count) for k in range(3)]
                             + [round(255 * count / SUPERSAMPLE ** 2)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, colour_type, depth, rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def indexed_png(pixels):
    rows = [bytes((row[x] << 4) | row[x + 1] for x in range(0, 32, 2)) for row in pixels]
    palette = chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    transparency = chunk(b"tRNS", b"\0")
    return png(32, 32, 3, 4, rows, palette + transparency)


def svg():
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32"'
             ' shape-rendering="crispEdges">']
    for colour, points in SHAPES:
        fill = "#%02x%02x%02x" % PALETTE[colour]
        coords = " ".join("%g,%g" % point for point in points)
        lines.append(f'  <polygon fill="{fill}" points="{coords}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hicolor")
    for size in SIZES:
        path = os.path.join(out, f"{size}x{size}", "apps", "iniview.png")
        if size == 32:
            write(path, indexed_png(render_indexed()))
        else:
            write(path, png(size, size, 6, 8, render_rgba(size)))
    write(os.path.join(out, "scalable", "apps", "iniview.svg"), svg().encode())


if __name__ == "__main__":
    main()
