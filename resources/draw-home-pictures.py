#!/usr/bin/env python3
"""Draws the home screen's pictures into resources/: settings@2x.png, the gear of the settings button.

Plain Python (zlib only), so that any machine can redraw them: python3 resources/draw-home-pictures.py
"""
import math
import os
import struct
import zlib

TINT = (0, 122, 255)


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def draw(size, inside, colour, samples=4):
    pixels = []
    for y in range(size):
        for x in range(size):
            hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                       for i in range(samples) for j in range(samples))
            alpha = round(255 * hits / (samples * samples))
            pixels += [colour[0], colour[1], colour[2], alpha]
    return pixels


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
write_png(os.path.join(here, "settings@2x.png"), 50, 50, draw(50, gear(50), TINT))
