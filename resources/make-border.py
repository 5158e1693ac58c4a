#!/usr/bin/env python3
"""Draws the crop rectangle's border, border.png and border@2x.png, into this folder.

The picture is 41 x 41 points and is stretched in nine slices with caps of 20 points: a thin white line
2 points in from every edge (where the crop rectangle's edge lies) and white corner brackets 3 points wide
and 18 points long that reach outwards from the corners.
"""
import os
import struct
import zlib

SIDE = 41
EDGE = 2        # the crop edge, in points from the picture's edge
LINE = 1        # the thin line inside the edge
BRACKET = 3     # the brackets' width: the 2 points outside the edge and the line
LENGTH = 18     # the brackets' length along each side


def pixel(x, y, scale):
    """Straight RGBA of the pixel whose centre lies at (x, y) points."""
    side = SIDE
    near_x = min(x, side - x)
    near_y = min(y, side - y)
    in_bracket = (near_x < EDGE + LINE and near_y < LENGTH) or (near_y < EDGE + LINE and near_x < LENGTH)
    in_bracket = in_bracket and min(near_x, near_y) >= EDGE + LINE - BRACKET
    if in_bracket:
        return (255, 255, 255, 255)
    inside = EDGE <= near_x and EDGE <= near_y
    on_line = inside and (near_x < EDGE + LINE or near_y < EDGE + LINE)
    if on_line:
        return (255, 255, 255, 230)
    # A faint dark hairline just outside the edge keeps the line visible on light pictures.
    outside = EDGE - 1.0 / scale <= near_x and EDGE - 1.0 / scale <= near_y and not inside
    if outside:
        return (0, 0, 0, 60)
    return (0, 0, 0, 0)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def draw(scale, name):
    pixels = SIDE * scale
    rows = []
    for j in range(pixels):
        row = []
        for i in range(pixels):
            row.extend(pixel((i + 0.5) / scale, (j + 0.5) / scale, scale))
        rows.append(row)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(png(pixels, pixels, rows))


draw(1, "border.png")
draw(2, "border@2x.png")
