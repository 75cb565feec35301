#!/usr/bin/env python3
"""Writes the seed corpus of the font_picture fuzz target: font pictures with
marker columns in row 0 (a few glyphs, a marker in the last column, none at
all, a one-row picture, a picture without rows, markers in every column),
palettes with and without a magenta entry and with more entries than a
palette keeps, each cut straight and through the font list, with a text that
holds letters of either case, control characters and bytes above 127.

Usage: make_font_picture_corpus.py [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import sys

INK, MARKER = 1, 3
# blue, green, red: black, white, magenta twice (the higher one marks)
PALETTE = [(0, 0, 0), (255, 255, 255), (255, 0, 255), (255, 0, 255)]
TEXT = b"Hello, World! az AZ \t\x01\x7f\x80\xe9\xff"


def picture(width, height, markers, palette=PALETTE, count=None, choice=0, text=TEXT):
    out = bytes([width, height, len(palette) if count is None else count, choice])
    for entry in palette:
        out += bytes(entry)
    indexes = bytearray(INK if y else 0 for y in range(height) for x in range(width))
    for x in markers:
        if height:
            indexes[x] = MARKER
    alpha = bytes(255 if y else 0 for y in range(height) for x in range(width))
    return out + bytes(indexes) + alpha + text


def seeds():
    alphabet = list(range(1, 63, 2))
    yield "two_glyphs", picture(10, 5, [3, 7])
    yield "marker_in_last_column", picture(6, 4, [0, 2, 5])
    yield "no_markers", picture(12, 3, [])
    yield "one_row", picture(8, 1, [1, 4])
    yield "no_rows", picture(9, 0, [])
    yield "every_column", picture(63, 2, list(range(63)))
    yield "no_magenta", picture(10, 5, [3, 7], palette=PALETTE[:2])
    yield "long_palette", picture(10, 5, [3, 7], palette=PALETTE * 75, count=0)
    yield "remove_alpha_black", picture(20, 6, [4, 9, 14], choice=1)
    yield "many_glyphs_text", picture(63, 4, alphabet, text=bytes(range(256)) * 4)
    for name, data in [("list_two_glyphs", picture(10, 5, [3, 7], choice=2)),
                       ("list_one_row", picture(8, 1, [1, 4], choice=2)),
                       ("list_no_rows", picture(9, 0, [], choice=2))]:
        yield name, data


def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "tests/fuzz/corpus", "font_picture")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
