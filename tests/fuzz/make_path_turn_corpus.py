#!/usr/bin/env python3
"""Writes the seed corpus of the path_turn_records fuzz target: path finder
records (a path being walked, a finished one with the current index equal to
the point count, an index past it, a point count the bytes cannot hold, a
record cut short) and "CT" turn-group records (version 1, another version,
another tag, a huge member count). Each file starts with the target's choice
byte: bit 0 picks the record (0 path finder, 1 turn group), bit 7 a stream
that cannot tell its size.

Usage: make_path_turn_corpus.py [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import struct
import sys


def header(tag, version):
    return tag + b"\0" + str(version).encode() + b"\0"


def cell(x, y, z):
    return struct.pack("<3i", x, y, z)


def path_record(points, index, count=None):
    out = struct.pack("<I", len(points) if count is None else count)
    for p in points:
        out += cell(*p)
    out += struct.pack("<3f", 1.0, 0.0, 0.0) + struct.pack("<I", index)
    out += cell(4, 1, 6) + cell(2, 8, 2)
    out += bytes([1, 0]) + struct.pack("<f", 0.5) + bytes([1, 0])
    out += cell(0, 0, 0) + cell(36, 1, 8) + cell(36, 1, 8)
    return out


def turn_group(version, members, tag=b"CT", count=None):
    out = header(tag, version) + struct.pack("<fI", 12.5, len(members) if count is None else count)
    for index, serial in members:
        out += struct.pack("<Hh", index, serial)
    return out


def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "tests/fuzz/corpus", "path_turn_records")
    os.makedirs(folder, exist_ok=True)
    walk = [(11, 1, 10), (19, 1, 30), (36, 1, 8)]
    seeds = {
        "path_walking": b"\x00" + path_record(walk, 1),
        "path_index_is_n": b"\x00" + path_record(walk, 3),
        "path_index_past_n": b"\x00" + path_record(walk, 0xFFFFFFFF),
        "path_empty": b"\x00" + path_record([], 0),
        "path_huge_count": b"\x00" + path_record(walk, 0, 0x10000000),
        "path_cut": b"\x00" + path_record(walk, 1)[:40],
        "path_sizeless": b"\x80" + path_record(walk, 2),
        "path_sizeless_huge_count": b"\x80" + path_record(walk, 0, 0x10000000),
        "ct_v1": b"\x01" + turn_group(1, [(7, 3), (65535, -2)]),
        "ct_v1_empty": b"\x01" + turn_group(1, []),
        "ct_v2": b"\x01" + turn_group(2, [(7, 3)]),
        "ct_wrong_tag": b"\x01" + turn_group(1, [(7, 3)], tag=b"CU"),
        "ct_huge_count": b"\x01" + turn_group(1, [(7, 3)], count=0x40000000),
        "ct_sizeless": b"\x81" + turn_group(1, [(7, 3), (8, 4)]),
        "ct_sizeless_huge_count": b"\x81" + turn_group(1, [(7, 3)], count=0x40000000),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
