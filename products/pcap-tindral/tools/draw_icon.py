#!/usr/bin/env python3
"""Draws the window icon of PCAP Tindral: a 256 x 256 RGBA PNG (8 bits a channel), written with zlib alone.

A rounded dark tile with three packet bars of different lengths and a pulse line across them, anti-aliased by
4 x 4 supersampling. Run it again to redraw src/app/icon/pcap-tindral-256.png:
    tools/draw_icon.py src/app/icon/pcap-tindral-256.png
"""
import math
import struct
import sys
import zlib

SIZE = 256
SUB = 4
TILE = (28, 36, 48)
BAR = (46, 196, 182)
BAR_DIM = (38, 120, 128)
PULSE = (255, 190, 92)


def rounded_square(x, y, inset, radius):
    lo, hi = inset, SIZE - inset
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and lo <= x <= hi and lo <= y <= hi


def in_bar(x, y, top, length):
    h = 22
    r = h / 2
    left = 52
    right = left + length
    if not (top <= y <= top + h):
        return False
    cx = min(max(x, left + r), right - r)
    return (x - cx) ** 2 + (y - (top + r)) ** 2 <= r * r


def pulse_distance(x, y):
    # A polyline heartbeat across the tile.
    points = [(40, 150), (92, 150), (112, 96), (136, 200), (158, 128), (172, 150), (216, 150)]
    best = 1e9
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        best = min(best, math.hypot(x - px, y - py))
    return best


def sample(x, y):
    if not rounded_square(x, y, 12, 52):
        return None
    if pulse_distance(x, y) <= 7:
        return PULSE
    for top, length, colour in ((62, 150, BAR), (102, 112, BAR_DIM), (174, 132, BAR_DIM)):
        if in_bar(x, y, top, length):
            return colour
    return TILE


def main(path):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type None
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    c = sample(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // (SUB * SUB)))
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
