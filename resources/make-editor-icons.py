#!/usr/bin/env python3
"""Draws the editor's toolbar icons into this folder: crop.png and crop@2x.png (two crossing right angles, the
crop tool), rotate.png and rotate@2x.png (a square with an arrow turning a quarter counter-clockwise over it).

Both are 24-point white shapes on a clear ground; the bar tints them. Plain Python (zlib only):
python3 resources/make-editor-icons.py
"""
import math
import os

from png_writer import draw, write_png

SIDE = 24
WHITE = (255, 255, 255)


def bar(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def crop(x, y):
    """Points in a 24-point square."""
    w = 2.0
    # The right angle from the top: down the left side, along the bottom.
    first = bar(x, y, 6, 2, 6 + w, 18) or bar(x, y, 6, 16, 22, 18)
    # The one from the left: along the top, down the right side.
    second = bar(x, y, 2, 6, 18, 6 + w) or bar(x, y, 16, 6, 18, 22)
    return first or second


def rotate(x, y):
    w = 2.0
    square = (bar(x, y, 3, 10, 15, 22) and not bar(x, y, 3 + w, 10 + w, 15 - w, 22 - w))
    # A quarter arc from the top right round to the top left, above the square, with its head at the left end.
    cx, cy, r = 15.0, 10.0, 7.0
    d = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(cy - y, x - cx))
    arc = abs(d - r) <= w / 2 and 0 <= angle <= 90
    # The head: a small triangle pointing left at the arc's top end (15, 3).
    tx, ty = x - 11.0, y - 3.0
    head = 0 <= tx <= 4 and abs(ty) <= tx * 0.9
    return square or arc or head


here = os.path.dirname(os.path.abspath(__file__))
for name, shape in (("crop", crop), ("rotate", rotate)):
    for scale, suffix in ((1, ""), (2, "@2x")):
        size = SIDE * scale
        pixels = draw(size, size, lambda x, y: shape(x / scale, y / scale), WHITE)
        write_png(os.path.join(here, name + suffix + ".png"), size, size, pixels)
