#!/usr/bin/env python3
"""Writes zar_read's seeds of every run kind under every drawing path.

A picture holding transparent, opaque, translucent and shadow pixels (runs
long enough to be split at 63, rows of one kind, rows alternating kinds) is
written as a PNG and converted by keztool img convert into a ZAR record.
Each seed is that record followed by the drawing options of its nine
draws: three into each of the 32-bit, 5-6-5 and 5-5-5 targets, in that
order. Between them the seeds take every layout through every path (plain,
blended, alpha-tested), with and without stipple and shading, whole and
clipped inside runs of each kind at every edge.

Usage: make_zar_kinds_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 70, 8
CLEAR, SOLID, GLASS, SHADOW = range(4)


def pixel(kind, x, y):
    """Blue-green-red colours that do not dither into one another."""
    if kind == CLEAR:
        return (0, 0, 0, 0)
    if kind == SHADOW:
        return (0, 0, 0, 60 + 40 * (x % 4))
    colour = (40 + 50 * (x % 4), 200 - 30 * (y % 5), 90 + 70 * ((x // 4) % 3))
    return colour + ((255,) if kind == SOLID else (120,))


def kinds(y):
    """Row y's kinds, left to right."""
    if y == 0:  # a clear start, a run split at 63, then the other kinds
        return [CLEAR] * 2 + [SOLID] * 64 + [GLASS] * 2 + [SHADOW] * 2
    if y in (1, 6):  # runs of 5 of each kind in turn
        return [(x // 5 + y) % 4 for x in range(WIDTH)]
    if y == 7:  # single pixels of each kind in turn
        return [x % 4 for x in range(WIDTH)]
    return [(GLASS, SHADOW, CLEAR, SOLID, SOLID)[y - 2]] * WIDTH


def png(rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    raw = b"".join(b"\0" + bytes(v for p in row for v in (p[2], p[1], p[0], p[3])) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def draw(flags, at=(0, 0), alpha=None, threshold=None, corners=None, source=None, clip=None):
    """One draw's option bytes as zar_read takes them."""
    out = [flags]
    if flags & 1:
        out.append(alpha)
    if flags & 2:
        out.append(threshold)
    if flags & 32:
        out += corners
    out += [v & 0xFF for v in at]
    if flags & 64:
        out += [v & 0xFF for v in source] + list(clip)
    return out


STIPPLE, PHASE, DIM, SHADE, RECTS = 4, 8, 16, 32, 64
CORNERS = [255, 0, 40, 0, 255, 90, 30, 60, 255, 200, 200, 0]
# Source rectangles that start and end inside runs of each kind (left, top,
# right, bottom), clips that cut the target's left, top, right and bottom.
PLAIN = draw(0, at=(-3, -1))
BLENDED = draw(1 | RECTS, at=(2, 1), alpha=170, source=(3, 0, 61, 8), clip=(1, 1, 40, 30))
TESTED = draw(2 | RECTS, at=(-5, 3), threshold=100, source=(1, 1, 69, 7), clip=(0, 4, 30, 63))
SEEDS = {
    # Each seed's three draws, repeated for the three targets.
    "kinds_plain_blended_tested": PLAIN + BLENDED + TESTED,
    "kinds_stippled": draw(STIPPLE | PHASE, at=(1, -2)) + draw(1 | STIPPLE | DIM | RECTS, at=(-7, 2), alpha=255,
                                                                 source=(6, 2, 50, 8), clip=(3, 0, 47, 39))
                      + draw(2 | STIPPLE | PHASE, at=(2, 1), threshold=0),
    "kinds_shaded": draw(SHADE, at=(-1, 0), corners=CORNERS)
                    + draw(1 | SHADE | RECTS, at=(4, -3), alpha=90, corners=CORNERS, source=(-2, -1, 64, 9),
                           clip=(2, 2, 45, 38))
                    + draw(2 | SHADE | RECTS, at=(1, 1), threshold=128, corners=CORNERS, source=(7, 1, 66, 6),
                           clip=(0, 0, 63, 63)),
    "kinds_shaded_stippled": draw(SHADE | STIPPLE, at=(0, 1), corners=CORNERS)
                             + draw(SHADE | STIPPLE | PHASE | DIM, at=(-9, -1), corners=CORNERS)
                             + draw(2 | SHADE | STIPPLE | RECTS, at=(2, 2), threshold=20, corners=CORNERS,
                                    source=(11, 0, 57, 8), clip=(0, 0, 16, 8)),
    # Narrower than the wide copy takes: single pixels and runs of 5 cut.
    "kinds_narrow": draw(RECTS, at=(3, 0), source=(2, 1, 14, 8), clip=(0, 0, 63, 63))
                    + draw(2 | RECTS, at=(0, 2), threshold=60, source=(13, 0, 21, 8), clip=(1, 0, 63, 63))
                    + draw(2 | SHADE | RECTS, at=(5, -1), threshold=200, corners=CORNERS, source=(4, 0, 19, 8),
                           clip=(0, 0, 12, 63)),
}


def main():
    keztool = os.path.abspath(sys.argv[1])
    root = sys.argv[2] if len(sys.argv) > 2 else "tests/fuzz/corpus"
    rows = [[pixel(k, x, y) for x, k in enumerate(kinds(y))] for y in range(HEIGHT)]
    with tempfile.TemporaryDirectory() as scratch:
        picture = os.path.join(scratch, "kinds.png")
        with open(picture, "wb") as f:
            f.write(png(rows))
        record = os.path.join(scratch, "kinds.zar")
        subprocess.run([keztool, "img", "convert", picture, record], check=True, stdout=subprocess.DEVNULL)
        with open(record, "rb") as f:
            zar = f.read()
    for name, options in SEEDS.items():
        with open(os.path.join(root, "zar_read", name), "wb") as f:
            f.write(zar + bytes(options * 3))


if __name__ == "__main__":
    main()
