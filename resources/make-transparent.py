#!/usr/bin/env python3
"""Draws the widget tiles' pressed background, transparent.png and transparent@2x.png, into this folder.

One even tint of black at 12 % that the button stretches over the tile, so a pressed tile shows a shade darker
through it.
"""
import os
import struct
import zlib

TINT = (0, 0, 0, 31)


def png(side):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(TINT) * side for _ in range(side))
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


for scale, name in ((1, "transparent.png"), (2, "transparent@2x.png")):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(png(scale))
