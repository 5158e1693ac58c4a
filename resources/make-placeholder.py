#!/usr/bin/env python3
"""Draws the page-images grid's thumbnail placeholder, placeholder@2x.png, into this folder.

A light grey square (80 points at scale 2) with a simple picture sign in a darker grey: a sun over two hills,
so an item that has not started downloading reads as "a picture comes here". The grid fills its square cells
with it.
"""
import os
import struct
import zlib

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


def png():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = []
    for y in range(SIDE):
        row = bytearray(b"\x00")
        for x in range(SIDE):
            row += bytes(SIGN if inside(x, y) else BACKGROUND)
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "placeholder@2x.png"), "wb") as out:
    out.write(png())
