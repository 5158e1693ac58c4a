#!/usr/bin/env python3
"""Draws the home screen's pictures into resources/: settings@2x.png, the gear of the settings button.

Plain Python (zlib only), so that any machine can redraw them: python3 resources/draw-home-pictures.py
"""
import math
import os

from png_writer import draw, write_png

TINT = (0, 122, 255)


def gear(size, teeth=8):
    centre = size / 2
    body, tip, hole = size * 0.33, size * 0.46, size * 0.14

    def inside(x, y):
        dx, dy = x - centre, y - centre
        r = math.hypot(dx, dy)
        if r < hole:
            return False
        angle = math.atan2(dy, dx) * teeth
        # A tooth is flat on top and slopes to the body: clamp a stretched cosine.
        tooth = min(1.0, max(0.0, 0.5 + 1.4 * math.cos(angle)))
        return r <= body + (tip - body) * tooth

    return inside


here = os.path.dirname(os.path.abspath(__file__))
write_png(os.path.join(here, "settings@2x.png"), 50, 50, draw(50, 50, gear(50), TINT))
