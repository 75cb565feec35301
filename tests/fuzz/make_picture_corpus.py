#!/usr/bin/env python3
"""Writes the seeds of the picture fuzz targets that the engine's picture
writers make: the sample cursors keztool writes as ZAR records, converted
by keztool img convert into the other formats the game reads. They go to
zar_read (some followed by drawing-option bytes), picture_cache_read (one
of each format, after its choice byte) and palette_read (the cursors'
palette blocks, after its mode byte). The targets' other seeds are records
assembled by hand.

Usage: make_picture_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import struct
import subprocess
import sys

from keztool_sample import sample_data

CURSORS = ("arrow", "caret", "wait", "cross")

# zar_read's drawing options, three passes: blended with a source rectangle
# and clip; alpha-tested, stippled and shaded; dimmed rows off the edges.
OPTIONS = (bytes([0x41, 90, 250, 251, 1, 1, 14, 14, 0, 0, 40, 30])
           + bytes([0x2E, 100] + list(range(10, 22)) + [5, 250])
           + bytes([0x18, 40, 35]))


def palette_block(zar):
    """The palette as Palette::write makes it, taken from a ZAR record that
    carries one (tag, version, width, height, then the palette's flag)."""
    at = zar.index(b"\0", zar.index(b"\0") + 1) + 1 + 8
    if zar[at] != 1:
        raise SystemExit("the sample cursor has no palette")
    count = struct.unpack_from("<I", zar, at + 1)[0]
    return zar[at + 1: at + 5 + 4 * count]


def main():
    keztool = os.path.abspath(sys.argv[1])
    root = sys.argv[2] if len(sys.argv) > 2 else "tests/fuzz/corpus"
    with sample_data(keztool) as (tree, cat):
        zars = {}
        for name in CURSORS:
            zars[name] = cat("gui/misc/cursor_%s.zar" % name)
            with open(os.path.join(tree, name + ".zar"), "wb") as f:
                f.write(zars[name])

        def convert(name, extension, *options):
            out = os.path.join(tree, "%s_%s.%s" % (name, "_".join(options[1:]) or "x", extension))
            subprocess.run([keztool, "img", "convert", *options, os.path.join(tree, name + ".zar"), out],
                           check=True, stdout=subprocess.DEVNULL)
            with open(out, "rb") as f:
                return f.read()

        others = {"tga_alpha_arrow": convert("arrow", "tga"), "bmp_wait": convert("wait", "bmp"),
                  "pcx_cross": convert("cross", "pcx"), "jpeg_wait": convert("wait", "jpg", "-q", "50")}

    def write(target, name, data):
        with open(os.path.join(root, target, name), "wb") as f:
            f.write(data)

    for name in CURSORS:
        write("zar_read", "cursor_" + name, zars[name])
    write("zar_read", "cursor_wait_options", zars["wait"] + OPTIONS)
    write("zar_read", "cursor_cross_options", zars["cross"] + OPTIONS[::-1])

    # The choice byte: bit 0 keeps alpha, bit 1 blends, bit 2 moves the
    # drawing up.
    write("picture_cache_read", "cursor_tga_alpha_arrow", bytes([0x07]) + others["tga_alpha_arrow"])
    write("picture_cache_read", "cursor_bmp_wait", bytes([0x02]) + others["bmp_wait"])
    write("picture_cache_read", "cursor_pcx_cross", bytes([0x04]) + others["pcx_cross"])
    write("picture_cache_read", "cursor_jpeg_wait", bytes([0x01]) + others["jpeg_wait"])
    write("picture_cache_read", "cursor_zar_caret", bytes([0x06]) + zars["caret"])

    # The mode byte: 0 reads and writes back, 1 reads two palettes, 4 begins
    # colour matching before the read, 8 peeks first.
    arrow, wait = palette_block(zars["arrow"]), palette_block(zars["wait"])
    write("palette_read", "cursor_arrow", bytes([0x00]) + arrow)
    write("palette_read", "cursor_two_palettes", bytes([0x01]) + arrow + wait)
    write("palette_read", "cursor_wait_matching", bytes([0x04]) + wait)
    write("palette_read", "cursor_cross_peeked", bytes([0x0D]) + palette_block(zars["cross"]))


if __name__ == "__main__":
    main()
