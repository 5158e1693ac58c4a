#!/usr/bin/env python3
"""Draws the page-images grid's thumbnail placeholder, placeholder@2x.png, into this folder.

A light grey square (80 points at scale 2) with a simple picture sign in a darker grey: a sun over two hills,
so an item that has not started downloading reads as "a picture comes here". The grid fills its square cells
with it.
"""
import os

from png_writer import write_png

SIDE = 160
BACKGROUND = (239, 239, 244)
SIGN = (199, 199, 204)


def inside(x, y):
    cx, cy = x + 0.5, y + 0.5
    # The sun, upper right.
    if (cx - 104) ** 2 + (cy - 58) ** 2 <= 13 ** 2:
        return True
    # Two hills on a common ground line.
    if 48 <= cy <= 112:
        if cy >= 112 - (40 - abs(cx - 62)) * 1.3 and abs(cx - 62) <= 40:
            return True
        if cy >= 112 - (28 - abs(cx - 104)) * 1.2 and abs(cx - 104) <= 28:
            return True
    return False


pixels = []
for y in range(SIDE):
    for x in range(SIDE):
        pixels += SIGN if inside(x, y) else BACKGROUND
here = os.path.dirname(os.path.abspath(__file__))
write_png(os.path.join(here, "placeholder@2x.png"), SIDE, SIDE, pixels, channels=3)
