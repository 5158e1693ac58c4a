"""What the picture scripts of this folder share: a PNG writer and the shape sampler, in plain Python (zlib only),
so that any machine can redraw the pictures and the same script always writes the same bytes.
"""
import struct
import zlib

_COLOUR_TYPES = {3: 2, 4: 6}  # channels to the PNG colour type: RGB, RGBA


def png_bytes(width, height, pixels, channels=4):
    """A PNG of 8-bit pixels given row after row as one flat sequence of RGBA (or, with channels=3, RGB) values."""
    stride = width * channels
    raw = b"".join(b"\x00" + bytes(pixels[y * stride:(y + 1) * stride]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, _COLOUR_TYPES[channels], 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_png(path, width, height, pixels, channels=4):
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, pixels, channels))


def draw(width, height, inside, colour, samples=4):
    """RGBA pixels of one colour whose alpha is the share of samples x samples points per pixel that `inside` takes
    in, so that edges are smooth; `inside(x, y)` is asked in pixels from the top left."""
    pixels = []
    for y in range(height):
        for x in range(width):
            hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                       for i in range(samples) for j in range(samples))
            pixels += [colour[0], colour[1], colour[2], round(255 * hits / (samples * samples))]
    return pixels
