#!/usr/bin/env python3
"""Draws the settings rows' icons, the popup's close button, the HUD's check mark and the help pages' pictures
into this folder, all at scale 2 ("name@2x.png").

Each picture is a list of filled shapes painted in order over a transparent (or given) background, sampled
2 x 2 per pixel so that edges are smooth.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def rect(x, y, w, h, radius=0):
    def inside(px, py):
        if not (x <= px <= x + w and y <= py <= y + h):
            return False
        cx = min(max(px, x + radius), x + w - radius)
        cy = min(max(py, y + radius), y + h - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2 + 1e-9
    return inside, (x, y, x + w, y + h)


def circle(cx, cy, r):
    return (lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r), (cx - r, cy - r, cx + r, cy + r)


def polygon(points):
    def inside(px, py):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return inside, (min(xs), min(ys), max(xs), max(ys))


def line(x1, y1, x2, y2, width):
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)])


def star(cx, cy, outer, inner):
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


def draw(name, width, height, shapes, background=(0, 0, 0, 0)):
    scale = 2
    pw, ph = int(width * scale), int(height * scale)
    pixels = [[list(background) for _ in range(pw)] for _ in range(ph)]
    samples = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]
    for (inside, (x0, y0, x1, y1)), color in shapes:
        for j in range(max(0, int(y0 * scale) - 1), min(ph, int(y1 * scale) + 2)):
            for i in range(max(0, int(x0 * scale) - 1), min(pw, int(x1 * scale) + 2)):
                hits = sum(inside((i + sx) / scale, (j + sy) / scale) for sx, sy in samples)
                if not hits:
                    continue
                a = color[3] / 255 * hits / 4
                dst = pixels[j][i]
                out_a = a + dst[3] / 255 * (1 - a)
                for c in range(3):
                    dst[c] = round((color[c] * a + dst[c] * dst[3] / 255 * (1 - a)) / out_a) if out_a else 0
                dst[3] = round(out_a * 255)
    rows = [[v for px in row for v in px] for row in pixels]
    with open(os.path.join(HERE, name.replace(".png", "@2x.png")), "wb") as out:
        out.write(png(pw, ph, rows))


GREY = (142, 142, 147, 255)
BLUE = (0, 122, 255, 255)
WHITE = (255, 255, 255, 255)
GOLD = (255, 190, 0, 255)
DARK = (40, 40, 44, 255)
LIGHT = (229, 229, 234, 255)
ENGINES = [(66, 133, 244, 255), (0, 137, 123, 255), (252, 63, 29, 255), (51, 51, 153, 255)]

draw("close-small.png", 22, 22, [(circle(11, 11, 10), LIGHT), (line(7, 7, 15, 15, 2), GREY), (line(15, 7, 7, 15, 2), GREY)])
draw("facebook.png", 29, 29, [(rect(0, 0, 29, 29, 6), (59, 89, 152, 255)), (rect(15, 9, 4, 20), WHITE),
                              (rect(15, 7, 8, 4, 2), WHITE), (rect(11, 14, 12, 3.5), WHITE)])
draw("email.png", 29, 29, [(rect(0, 0, 29, 29, 6), BLUE), (rect(5, 8, 19, 13, 2), WHITE),
                           (polygon([(5, 9), (24, 9), (14.5, 16.5)]), (200, 220, 255, 255))])
draw("stars5small2.png", 29, 29, [(rect(0, 0, 29, 29, 6), (255, 149, 0, 255))]
     + [(star(6.5 + k * 8, 10.5, 4, 1.7), WHITE) for k in range(3)]
     + [(star(10.5 + k * 8, 19.5, 4, 1.7), WHITE) for k in range(2)])
draw("37x-checkmark.png", 37, 37, [(line(6, 19, 15, 28, 4), WHITE), (line(14, 28, 31, 9, 4), WHITE)])

# The help pages: what the share sheet, the widget and the home screen look like, simplified.
phone = [(rect(0, 0, 200, 300, 24), DARK), (rect(8, 28, 184, 244, 4), WHITE)]
draw("help-extension-share.png", 200, 300, phone + [
    (rect(20, 40, 160, 110, 6), (120, 170, 220, 255)), (circle(70, 80, 16), GOLD),
    (polygon([(20, 150), (80, 100), (120, 130), (150, 105), (180, 150)]), (70, 130, 80, 255)),
    (rect(8, 172, 184, 100), LIGHT)]
    + [(rect(20 + k * 44, 186, 34, 34, 8), ENGINES[k]) for k in range(4)]
    + [(rect(20, 232, 160, 28, 6), WHITE), (rect(30, 242, 80, 8, 4), BLUE)])
draw("help-extension-results.png", 200, 300, phone + [
    (rect(8, 28, 184, 32), LIGHT), (rect(60, 38, 80, 12, 6), GREY)]
    + [(rect(20, 72 + k * 48, 44, 36, 4), ENGINES[k % 4]) for k in range(4)]
    + [(rect(72, 76 + k * 48, 100, 8, 4), GREY) for k in range(4)]
    + [(rect(72, 92 + k * 48, 70, 6, 3), LIGHT) for k in range(4)])
draw("help-widget-tiles.png", 280, 120, [(rect(0, 0, 280, 120, 14), (242, 242, 247, 255))]
     + [(rect(14 + k * 66, 26, 54, 54, 12), ENGINES[k]) for k in range(4)]
     + [(rect(24 + k * 66, 90, 34, 8, 4), GREY) for k in range(4)])
draw("help-widget-add.png", 200, 300, phone + [
    (rect(20, 44, 160, 60, 10), (242, 242, 247, 255))]
    + [(rect(28 + k * 38, 54, 30, 30, 7), ENGINES[k]) for k in range(4)]
    + [(rect(20, 120, 160, 40, 10), LIGHT), (circle(40, 140, 10), (52, 199, 89, 255)),
       (rect(35, 138.5, 10, 3), WHITE), (rect(38.5, 135, 3, 10), WHITE), (rect(58, 136, 80, 8, 4), GREY)])
