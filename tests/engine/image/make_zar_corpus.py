#!/usr/bin/env python3
"""Writes the seed corpus of the zar_read fuzz target: small ZAR records
assembled from the format's layout, some followed by drawing-option bytes.

Usage: make_zar_corpus.py [output folder]  (default tests/fuzz/corpus/zar_read)
"""
import os
import struct
import sys


def run(kind, count, payload=b""):
    return bytes([count << 2 | kind]) + payload


def record(width, height, runs, version=b"4", palette=None, shadow=0, tag=b"<zar>", size=None):
    out = tag + b"\0" + version + b"\0" + struct.pack("<ii", width, height)
    if palette is None:
        out += b"\0"
    else:
        out += b"\1" + struct.pack("<I", len(palette))
        for b, g, r, a in palette:
            out += bytes([b, g, r, a])
        if int(version or b"0") >= 4:
            out += bytes([shadow])
    out += struct.pack("<I", len(runs) if size is None else size) + runs
    return out


PALETTE = [(i * 31 % 256, i * 67 % 256, i * 13 % 256, 255 - i) for i in range(8)]
PALETTE[5] = (2, 3, 4, 255)

# 6 × 3 with every kind, count-0 runs and a shadow run.
ALL_KINDS = (run(1, 2, bytes([1, 2])) + run(2, 2, bytes([3, 128, 4, 20])) + run(3, 2, bytes([200, 90]))
             + run(0, 0) + run(0, 3) + run(1, 1, bytes([6])) + run(3, 1, bytes([255])) + run(2, 1, bytes([7, 129]))
             + run(2, 3, bytes([1, 0, 2, 255, 3, 77])) + run(3, 0) + run(1, 3, bytes([4, 5, 6])))

# Options: flags, alpha, threshold, 12 corner bytes, position, source and clip.
ALL_OPTIONS = bytes([0x7F, 180, 128] + list(range(40, 52)) + [3, 2, 0, 0, 6, 3, 1, 1, 40, 30])

SEEDS = {
    "v2_palette": record(6, 3, ALL_KINDS, version=b"2", palette=PALETTE),
    "v3_no_palette": record(6, 3, ALL_KINDS, version=b"3"),
    "v4_all_kinds": record(6, 3, ALL_KINDS, palette=PALETTE, shadow=5),
    "v4_options_blend": record(6, 3, ALL_KINDS, palette=PALETTE, shadow=5) + bytes([0x01, 120, 5, 7]) * 3,
    "v4_options_shade": record(6, 3, ALL_KINDS, palette=PALETTE, shadow=5) + ALL_OPTIONS * 3,
    "v4_options_alpha_test": record(6, 3, ALL_KINDS, palette=PALETTE, shadow=5) + bytes([0x2E, 128] + [255] * 12 + [1, 1]) * 3,
    "v4_dim_rows": record(6, 3, ALL_KINDS, palette=PALETTE) + bytes([0x10, 250, 251]) * 3,
    "long_runs": record(100, 2, run(1, 63, bytes(range(63))) + run(1, 37, bytes(37)) + run(0, 63) + run(2, 37, bytes(74)), palette=PALETTE),
    "width_zero": record(0, 3, run(0, 1), palette=PALETTE),
    "past_edge": record(4, 2, run(1, 5, bytes(5)) + run(0, 4), palette=PALETTE),
    "missing_rows": record(2, 5, run(0, 2) * 2, palette=PALETTE),
    "payload_outside": record(4, 1, run(2, 4, bytes(3)), palette=PALETTE),
    "size_past_end": record(6, 3, ALL_KINDS, palette=PALETTE, size=0xFFFFFFF0),
    "truncated": record(6, 3, ALL_KINDS, palette=PALETTE)[:-5],
    "version_5": record(6, 3, ALL_KINDS, version=b"5", palette=PALETTE),
    "short_palette": record(2, 1, run(1, 2, bytes([200, 255])), palette=PALETTE[:2], shadow=250),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "fuzz", "corpus", "zar_read")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
