#!/usr/bin/env python3
"""Rewrites JFIF JPEGs as cameras write them: the APP0 segment replaced by
an Exif APP1 segment that carries an orientation. The scan data stays.

    exif_first.py ORIENTATION IN.jpg OUT.jpg [IN.jpg OUT.jpg ...]
"""
import struct
import sys


def exif_segment(orientation):
    # Big-endian TIFF header, IFD0 with one entry: Orientation (SHORT).
    ifd = struct.pack(">H", 1) + struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0)
    ifd += struct.pack(">I", 0)
    tiff = b"MM" + struct.pack(">HI", 42, 8) + ifd
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def rewrite(data, orientation):
    if data[:2] != b"\xff\xd8":
        raise ValueError("not a JPEG")
    rest = data[2:]
    if rest[:2] == b"\xff\xe0":
        length = struct.unpack(">H", rest[2:4])[0]
        rest = rest[2 + length:]
    return b"\xff\xd8" + exif_segment(orientation) + rest


def main(argv):
    orientation = int(argv[1])
    pairs = argv[2:]
    for source, target in zip(pairs[0::2], pairs[1::2]):
        with open(source, "rb") as f:
            data = f.read()
        with open(target, "wb") as f:
            f.write(rewrite(data, orientation))


if __name__ == "__main__":
    main(sys.argv)
