#!/usr/bin/env python3
"""Draws the application icon, shell/zanto-icon.png.

A white burst of sixteen thin wedge-shaped rays, spread evenly around the centre, on a square
with rounded corners in the primary violet (#6d42cc); transparent outside the corners. 1024 x 1024
pixels, 8-bit RGBA. Edges are anti-aliased from signed distances, one pixel wide.

Uses only the standard library (zlib and struct write the PNG), so it runs anywhere:

    python3 scripts/make_icon.py [OUTPUT] [--size N]

--size draws the same picture at N x N pixels (the desktop's icon theme wants 256 x 256).

The notification-area glyph is the burst alone in black on a transparent background, 36 x 36
pixels, 8-bit RGBA, with rays widened so that they stay visible at that size:

    python3 scripts/make_icon.py OUTPUT --tray-glyph

Where the notification area does not tint that glyph (Linux panels, light or dark), the tray
shows the colour icon instead, drawn with the glyph's widened rays at a size hosts ask for (22,
24, 32 or 48):

    python3 scripts/make_icon.py OUTPUT --tray-icon SIZE

The Quick Ask page draws the same burst as an inline SVG path; print its path data with

    python3 scripts/make_icon.py --svg-mark VIEW_BOX_SIZE
"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 1024
VIOLET = (0x6D, 0x42, 0xCC)
WHITE = (0xFF, 0xFF, 0xFF)

CORNER_RADIUS = 0.225 * SIZE
RAYS = 16
RAY_START = 0.085 * SIZE  # distance from the centre where a ray begins
RAY_TIP = 0.4 * SIZE  # distance from the centre of a ray's point
RAY_BASE_HALF_WIDTH = 0.014 * SIZE  # half the ray's width where it begins


def coverage(signed_distance):
    """Share of a pixel inside a shape, from the distance of its centre to the edge."""
    return min(1.0, max(0.0, 0.5 - signed_distance))


def rounded_square_distance(x, y):
    half = SIZE / 2
    qx = abs(x - half) - (half - CORNER_RADIUS)
    qy = abs(y - half) - (half - CORNER_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - CORNER_RADIUS


RAY_DIRECTIONS = [
    (math.cos(2 * math.pi * k / RAYS - math.pi / 2), math.sin(2 * math.pi * k / RAYS - math.pi / 2))
    for k in range(RAYS)
]
# The sides of a wedge lean in by this angle; distances across are scaled back by its cosine.
TAPER_COS = math.cos(math.atan2(RAY_BASE_HALF_WIDTH, RAY_TIP - RAY_START))


def ray_distance(px, py, direction, widen=1.0):
    dx, dy = direction
    along = px * dx + py * dy
    across = abs(px * -dy + py * dx)
    half_width = widen * RAY_BASE_HALF_WIDTH * (RAY_TIP - along) / (RAY_TIP - RAY_START)
    side = (across - half_width) * TAPER_COS
    start = RAY_START - along
    return max(side, start)


def burst_distance(x, y, widen=1.0):
    px = x - SIZE / 2
    py = y - SIZE / 2
    angle = math.atan2(py, px) + math.pi / 2
    nearest = round(angle / (2 * math.pi / RAYS))
    return min(
        ray_distance(px, py, RAY_DIRECTIONS[(nearest + offset) % RAYS], widen)
        for offset in (-1, 0, 1)
    )


def pixel(x, y, scale=1.0, widen=1.0):
    """One output pixel; `scale` is the drawing's units per output pixel (1 at full size)."""
    cx, cy = (x + 0.5) * scale, (y + 0.5) * scale
    alpha = coverage(rounded_square_distance(cx, cy) / scale)
    if alpha == 0.0:
        return (0, 0, 0, 0)
    white = coverage(burst_distance(cx, cy, widen) / scale)
    rgb = tuple(round(v + (w - v) * white) for v, w in zip(VIOLET, WHITE))
    return rgb + (round(255 * alpha),)


TRAY_GLYPH_SIZE = 36
# At 36 pixels a ray of the icon's width would be under one pixel wide and fade to grey.
TRAY_RAY_WIDEN = 2.2
# The colour icon at the sizes notification-area hosts draw; its rays widened the same way.
TRAY_ICON_SIZES = (22, 24, 32, 48)


def tray_glyph_pixel(x, y):
    """One pixel of the tray glyph: the burst, its tips at the glyph's edges, in black."""
    scale = 2 * RAY_TIP / TRAY_GLYPH_SIZE
    cx = SIZE / 2 + (x + 0.5 - TRAY_GLYPH_SIZE / 2) * scale
    cy = SIZE / 2 + (y + 0.5 - TRAY_GLYPH_SIZE / 2) * scale
    alpha = coverage(burst_distance(cx, cy, TRAY_RAY_WIDEN) / scale)
    return (0, 0, 0, round(255 * alpha))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def svg_mark_path(view_box):
    """The burst alone as SVG path data, its rays' tips touching the edges of a square view box."""
    scale = view_box / 2 / RAY_TIP
    centre = view_box / 2

    def point(along, across, direction):
        dx, dy = direction
        x = centre + (along * dx - across * dy) * scale
        y = centre + (along * dy + across * dx) * scale
        return " ".join(f"{v:.2f}".rstrip("0").rstrip(".") for v in (x, y))

    wedges = []
    for direction in RAY_DIRECTIONS:
        left = point(RAY_START, -RAY_BASE_HALF_WIDTH, direction)
        right = point(RAY_START, RAY_BASE_HALF_WIDTH, direction)
        tip = point(RAY_TIP, 0.0, direction)
        wedges.append(f"M{left}L{tip}L{right}Z")
    return "".join(wedges)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--svg-mark":
        print(svg_mark_path(float(sys.argv[2])))
        return
    arguments = sys.argv[1:]
    if len(arguments) == 3 and arguments[1] == "--tray-icon":
        size = int(arguments[2])
        if size not in TRAY_ICON_SIZES:
            sys.exit(f"--tray-icon draws only these sizes: {TRAY_ICON_SIZES}")
        write_picture(Path(arguments[0]), size, TRAY_RAY_WIDEN)
        return
    if len(arguments) == 2 and arguments[1] == "--tray-glyph":
        rows = [
            b"".join(bytes(tray_glyph_pixel(x, y)) for x in range(TRAY_GLYPH_SIZE))
            for y in range(TRAY_GLYPH_SIZE)
        ]
        Path(arguments[0]).write_bytes(encode_png(TRAY_GLYPH_SIZE, TRAY_GLYPH_SIZE, rows))
        return
    size = SIZE
    if len(arguments) >= 2 and arguments[-2] == "--size":
        size = int(arguments[-1])
        if not 16 <= size <= SIZE:
            sys.exit(f"--size must be between 16 and {SIZE}")
        arguments = arguments[:-2]
    default = Path(__file__).resolve().parent.parent / "shell" / "zanto-icon.png"
    output = Path(arguments[0]) if arguments else default
    write_picture(output, size)


def write_picture(output, size, widen=1.0):
    scale = SIZE / size
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            row.extend(pixel(x, y, scale, widen))
        rows.append(bytes(row))
    output.write_bytes(encode_png(size, size, rows))


if __name__ == "__main__":
    main()
