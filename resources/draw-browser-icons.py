#!/usr/bin/env python3
"""Draws the results browser's bar pictures into resources/: back, forward, export, delete, stop, reload,
list-back and list-back-landscape-iphone, each "name@2x.png", black line art on transparency (the bars tint them).

Plain Python (zlib only): python3 resources/draw-browser-icons.py
"""
import math
import os

from png_writer import draw, write_png


def segment(ax, ay, bx, by, half):
    """Inside a stroke of half-width `half` from a to b, with round ends."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half
    return inside


def arc(cx, cy, r, start, end, half):
    def inside(x, y):
        angle = math.atan2(y - cy, x - cx) % (2 * math.pi)
        within = start <= angle <= end if start <= end else angle >= start or angle <= end
        return within and abs(math.hypot(x - cx, y - cy) - r) <= half
    return inside


def union(*parts):
    return lambda x, y: any(part(x, y) for part in parts)


BLACK = (0, 0, 0)
S = 44  # 22 points at scale 2
W = 2.0  # half of a 2-point... 4-pixel stroke
pictures = {
    "back": union(segment(28, 8, 14, 22, W), segment(14, 22, 28, 36, W)),
    "forward": union(segment(16, 8, 30, 22, W), segment(30, 22, 16, 36, W)),
    "export": union(segment(22, 4, 22, 26, W), segment(22, 4, 14, 12, W), segment(22, 4, 30, 12, W),
                    segment(12, 18, 8, 18, W), segment(8, 18, 8, 40, W), segment(8, 40, 36, 40, W),
                    segment(36, 40, 36, 18, W), segment(36, 18, 32, 18, W)),
    "delete": union(segment(6, 10, 38, 10, W), segment(16, 10, 18, 5, W), segment(18, 5, 26, 5, W),
                    segment(26, 5, 28, 10, W), segment(10, 10, 12, 40, W), segment(12, 40, 32, 40, W),
                    segment(32, 40, 34, 10, W), segment(18, 16, 18, 34, W * 0.75), segment(26, 16, 26, 34, W * 0.75)),
    "stop": union(segment(10, 10, 34, 34, W), segment(34, 10, 10, 34, W)),
    "reload": union(arc(22, 23, 14, math.radians(300), math.radians(240), W),
                    segment(29, 11, 37, 4, W), segment(29, 11, 37, 17, W)),
    "list-back": union(segment(14, 8, 6, 16, W), segment(6, 16, 14, 24, W), segment(20, 8, 38, 8, W),
                       segment(20, 16, 38, 16, W), segment(20, 24, 38, 24, W), segment(20, 32, 38, 32, W)),
}
here = os.path.dirname(os.path.abspath(__file__))
for name, inside in pictures.items():
    write_png(os.path.join(here, name + "@2x.png"), S, S, draw(S, S, inside, BLACK))
# The landscape phone bar is lower: the same list, smaller.
small = lambda x, y: pictures["list-back"](x * 44 / 32, y * 44 / 32)
write_png(os.path.join(here, "list-back-landscape-iphone@2x.png"), 32, 32, draw(32, 32, small, BLACK))
