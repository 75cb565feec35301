#!/usr/bin/env python3
"""Writes the seed corpus of the region_read fuzz target: "<region>" records
of versions 1 to 8 assembled from the format's layout, a cut record, a huge
count, a wrong tag, tile numbers past the table, placements off the map,
wider than any tile and reaching out of their region's square. Each file
starts with the target's choice byte (the grid region, bit 7 for a stream
without a size).

Usage: make_region_corpus.py [output folder]  (default tests/fuzz/corpus/region_read)
"""
import os
import struct
import sys


def header(version, tag=b"<region>"):
    return tag + b"\0" + str(version).encode() + b"\0"


def record(version, tile, flags, box, extents, aux=0, a=0, b=0, c=0, order=0, origin=(0, 0, 0)):
    out = struct.pack("<H", tile)
    if version <= 2:
        offset = [box[i] - origin[i] for i in range(3)]
        size = [box[i + 3] - box[i] for i in range(3)]
        out += bytes(offset) + struct.pack("<H", a) + b"\xee" + bytes(size)
    else:
        out += struct.pack("<H", flags) if version >= 8 else bytes([flags & 0xFF])
        out += struct.pack("<6i", *box)
    out += struct.pack("<4i", *extents)
    if version >= 3:
        out += struct.pack("<H", aux) if version >= 7 else b"\xee"
        out += struct.pack("<H", a)
        if version >= 4:
            out += struct.pack("<H", b)
        if version >= 6:
            out += struct.pack("<H", c)
        if version >= 5:
            out += struct.pack("<i", order)
    return out


def region(version, records, count=None, tag=b"<region>"):
    return header(version, tag) + struct.pack("<I", len(records) if count is None else count) + b"".join(records)


# Region 4 of the target's 3 × 3 grid from (-256, -256) has its origin at (0, 0, 0).
CENTRE = 4
ORIGIN = (0, 0, 0)


def placements(version):
    return [
        record(version, 3, 0x05, (10, 0, 20, 14, 8, 24), (-16, -40, 16, 8), 1, 2, 3, 4, 5, ORIGIN),
        record(version, 0, 0x00, (100, 0, 100, 120, 20, 130), (0, 0, 8, 8), origin=ORIGIN),
        # Reaches into the next region in x and z.
        record(version, 7, 0x0804, (250, 0, 250, 255, 30, 255), (-4, -4, 4, 4), 0, 9, 0, 0, 2, ORIGIN),
    ]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "tests/fuzz/corpus/region_read"
    os.makedirs(folder, exist_ok=True)
    files = {}
    for version in (1, 2, 3, 4, 5, 6, 7):
        files["v%d" % version] = bytes([CENTRE]) + region(version, placements(version))
    v8 = region(8, [record(8, 3, 0x0A05, (-20, 0, 5, 300, 40, 9), (-16, -40, 16, 8), 1, 2, 3, 4, 5)]
                + placements(8))
    files["v8"] = bytes([CENTRE]) + v8
    files["v8_sizeless_corner"] = bytes([0x80]) + region(8, [record(8, 1, 0, (-256, 0, -256, -250, 4, -250),
                                                                        (0, 0, 1, 1))])
    files["v8_truncated"] = bytes([CENTRE]) + v8[: len(v8) - 30]
    files["v5_truncated"] = bytes([CENTRE]) + region(5, placements(5))[:-7]
    files["v8_huge_count"] = bytes([CENTRE]) + region(8, placements(8), count=0xFFFFFFFF)
    files["wrong_tag"] = bytes([CENTRE]) + region(8, placements(8), tag=b"<regoin>")
    files["version_9"] = bytes([CENTRE]) + region(9, placements(8))
    # Tile numbers past the table and the none tile: the oldest formats ask
    # for the tile's volume, and drop such placements.
    files["v3_tiles_past_table"] = bytes([CENTRE]) + region(3, [
        record(3, 0xFFFF, 0, (10, 0, 20, 14, 8, 24), (0, 0, 8, 8)),
        record(3, 64, 0, (30, 0, 20, 34, 8, 24), (0, 0, 8, 8)),
        record(3, 0, 0, (50, 0, 20, 54, 8, 24), (0, 0, 8, 8)),
        record(3, 5, 0, (70, 0, 20, 74, 8, 24), (0, 0, 8, 8))])
    # Placements wholly off the map, inverted, and spanning the whole range.
    files["v8_off_map"] = bytes([CENTRE]) + region(8, [
        record(8, 0xFFFF, 0, (5000, 0, 5000, 5100, 8, 5100), (0, 0, 8, 8)),
        record(8, 2, 0, (-9000, 0, -9000, -8000, 8, -8000), (0, 0, 8, 8)),
        record(8, 2, 0, (200, 0, 200, 100, 8, 100), (8, 8, 0, 0)),
        record(8, 2, 0, (-2**31, -2**31, -2**31, 2**31 - 1, 2**31 - 1, 2**31 - 1),
               (-2**31, -2**31, 2**31 - 1, 2**31 - 1), order=-1)])
    # A placement of each flag on tiles of their own, spread over the
    # region, some over two sub-cells, with groups and draw orders.
    files["v8_each_flag"] = bytes([CENTRE]) + region(8, [
        record(8, 1 + i, 1 << i, (20 * i, 0, 10 + 15 * i, 20 * i + 12 + 4 * i, 8 + i, 20 + 15 * i),
               (-8 - i, -16, 8 + i, 4), i, i % 3, i % 2, i % 4, 12 - i) for i in range(12)])
    # A stack in one cell: a floor, a ladder, a low object on the floor and
    # a wall crossing them, then two placements of one tile side by side.
    files["v8_stacked"] = bytes([CENTRE]) + region(8, [
        record(8, 1, 0x0000, (64, 0, 64, 96, 1, 96), (-32, -16, 32, 16)),
        record(8, 2, 0x0010, (70, 1, 70, 72, 60, 72), (-2, -60, 2, 0), order=1),
        record(8, 3, 0x0004, (80, 1, 80, 84, 5, 84), (-4, -5, 4, 0), order=2),
        record(8, 4, 0x0008, (60, 0, 76, 100, 40, 78), (-40, -40, 40, 0), order=3),
        record(8, 5, 0x0021, (120, 0, 120, 128, 8, 128), (-8, -8, 8, 8), order=4),
        record(8, 5, 0x0021, (128, 0, 120, 136, 8, 128), (-8, -8, 8, 8), order=4)])
    # The per-record reader's refusals and its filing beyond the square: a
    # placement wider than any tile (left out, with a warning), placements
    # reaching out of the region's square into its neighbours (filed
    # through the map), one reaching back into the regions before it.
    files["v7_wide_and_across"] = bytes([CENTRE]) + region(7, [
        record(7, 3, 0, (-20, 0, 5, 300, 40, 9), (-16, -40, 16, 8), 1, 2, 3, 4, 5),
        record(7, 4, 0, (250, 0, 250, 262, 8, 262), (-4, -4, 4, 4), order=1),
        record(7, 5, 0x04, (-10, 0, 100, 6, 20, 110), (-4, -4, 4, 4), order=2),
        record(7, 6, 0, (10, 0, 20, 14, 8, 24), (-4, -4, 4, 4), order=3)])
    files["v2_across"] = bytes([CENTRE]) + region(2, [
        record(2, 3, 0, (250, 0, 250, 270, 8, 255), (0, 0, 8, 8), a=1, origin=ORIGIN),
        record(2, 4, 0, (10, 0, 250, 14, 8, 270), (0, 0, 8, 8), origin=ORIGIN)])
    # The region at the grid's corner (origin (-256, -256)) with a placement
    # on the map's corner reaching into four regions, and one as wide and
    # deep as a tile may be.
    files["v4_corner"] = bytes([0]) + region(4, [
        record(4, 2, 0, (-4, 0, -4, 4, 8, 4), (0, 0, 8, 8)),
        record(4, 2, 0, (-256, 0, -256, 0, 8, 0), (0, 0, 8, 8), b=7),
        record(4, 9, 0, (-300, 0, -300, -250, 8, -250), (0, 0, 8, 8))])
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
