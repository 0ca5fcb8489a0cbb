#!/usr/bin/env python3
"""Draws the Quirelle icon (a page holding a landscape picture, with a red
PDF band) at the hicolor theme's sizes from 16 to 256 pixels and writes
res/icons/quirelle-N.png, and res/icons/quirelle.ico from the small ones.
Standard library only; run it after changing the drawing, and change
res/icons/quirelle.svg, the same drawing as vector shapes, to match."""
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48)
SUPER = 8  # supersampling per axis


def shade(u, v):
    """Colour (r, g, b, a) of the icon at unit coordinates u, v in [0, 1)."""
    # The page: a white sheet with a folded top-right corner and a dark edge.
    left, right, top, bottom = 0.14, 0.86, 0.04, 0.96
    fold = 0.22
    if not (left <= u <= right and top <= v <= bottom):
        return (0, 0, 0, 0)
    if u - (right - fold) > v - top:  # cut corner
        return (0, 0, 0, 0)
    edge = 0.035
    on_edge = (u < left + edge or u > right - edge or v < top + edge or v > bottom - edge
               or abs((u - (right - fold)) - (v - top)) < edge * 1.4)
    in_fold = (u >= right - fold and v <= top + fold and
               (u - (right - fold)) <= (v - top) + 0.0)
    if in_fold:
        return (200, 205, 215, 255) if not on_edge else (70, 80, 95, 255)
    if on_edge:
        return (70, 80, 95, 255)
    # The picture on the page: sky, sun and a green hill.
    pl, pr, pt, pb = 0.24, 0.76, 0.30, 0.66
    if pl <= u <= pr and pt <= v <= pb:
        if (u - 0.62) ** 2 + (v - 0.40) ** 2 < 0.055 ** 2:
            return (250, 200, 40, 255)
        hill = 0.58 - 0.12 * (1 - ((u - 0.40) / 0.30) ** 2)
        if v > hill:
            return (60, 150, 70, 255)
        return (90, 160, 230, 255)
    # The red PDF band near the bottom.
    if 0.74 <= v <= 0.88 and left + edge <= u <= right - edge:
        return (205, 40, 45, 255)
    return (252, 252, 250, 255)


def render(size):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    r, g, b, a = shade((x + (sx + 0.5) / SUPER) / size,
                                       (y + (sy + 0.5) / SUPER) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SUPER * SUPER
            alpha = acc[3] / n
            if acc[3]:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(alpha)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
        blobs += data
    return header + entries + blobs


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "icons")
    os.makedirs(out, exist_ok=True)
    images = []
    for size in SIZES:
        data = png(size, render(size))
        images.append((size, data))
        with open(os.path.join(out, "quirelle-%d.png" % size), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "quirelle.ico"), "wb") as f:
        f.write(ico([(size, data) for size, data in images if size in ICO_SIZES]))


if __name__ == "__main__":
    main()
