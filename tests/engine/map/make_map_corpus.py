#!/usr/bin/env python3
"""Writes the seed corpora of the tile_read, sprite_read and map_section_read
fuzz targets: files written by the engine's own writers (taken from the
sample data that keztool makes), and records assembled from the formats'
layouts with the edges that matter (old versions, huge counts, cuts, wrong
tags). Each file starts with the targets' choice byte (bit 7: a stream that
cannot tell its size).

Usage: make_map_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import struct
import sys

# The seed scripts' shared reader of keztool's sample data.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
from keztool_sample import sample_data  # noqa: E402


def header(tag, version):
    return tag + b"\0" + (str(version).encode() + b"\0" if tag else b"")


def string(text):
    return struct.pack("<I", len(text)) + text


def tile_record(version, flag_bytes=b"\x34\x12", sizes=(8, 1, 8)):
    body = bytes(sizes) + struct.pack("<4i", 48, 56, 97, 57) + bytes([1, 2])
    return header(b"<tile>", version) + body + flag_bytes


def tiledata_empty():
    return header(b"<tiledata>", 1) + struct.pack("<I", 0)


def spranim(name, steps, directions, rects, offset=0):
    out = header(b"<spranim>", 1) + struct.pack("<i", offset) + string(name) + struct.pack("<I", steps)
    if steps:
        out += struct.pack("<I", directions)
        for r in rects:
            out += struct.pack("<4i", *r)
    return out


def sprite(records, animations, version=4):
    out = header(b"<sprite>", version) + bytes([4, 10, 4]) + struct.pack("<2iHB", 16, 92, 0, 0)
    out += struct.pack("<I", len(records))
    for name, index, steps in records:
        out += struct.pack("<I", len(steps)) + b"".join(struct.pack("<h", s) for s in steps)
        out += b"".join(struct.pack("<f", 0.5) for _ in steps) + string(name) + struct.pack("<H", index)
    out += struct.pack("<I", len(animations)) + b"".join(animations)
    return out


def groups(version):
    if version < 7:
        return b""
    def record(name):
        return string(name) + (struct.pack("<II", 0, 0) if version > 7 else b"")
    if version >= 17:
        return struct.pack("<I", 2) + record(b"") + record(b"roof") + struct.pack("<I", 2) + record(b"slot")
    last = 511 if version <= 13 else 1023
    out = b""
    if version >= 15:
        last = 1
        out += struct.pack("<I", last)
    out += b"".join(record(b"") for _ in range(last + 1))
    if version >= 10:
        out += b"".join(record(b"") for _ in range(1, 511 if version <= 13 else 1023))
    return out


PLACEMENT = (1, 0x21, 0, 0, 8, 8, 8, 16, -48, -56, 49, 1, 1, 1, 0, 1, 1)


def section(version, names=(b"", b"tiles/a.til"), bounds=(0, 0, 0, 256, 0, 256), regions=1, placements=1,
            records=None):
    out = header(b"<mapManager>", version)
    if version >= 12:
        out += struct.pack("<9f", 0.5, 0.5, 0.5, 1, 1, 1, 0, -1, 0)
        if version >= 18:
            out += struct.pack("<6i", 8, 128, 8, 1000, 128, 1000)
    out += struct.pack("<I", len(names)) + b"".join(string(n) for n in names)
    if version >= 12:
        out += b"".join(tile_record(10) for _ in names[1:])
    if version >= 16:
        out += struct.pack("<I", placements * regions)
    out += struct.pack("<6i", *bounds) + struct.pack("<I", regions)
    for _ in range(regions):
        if records is not None:
            out += header(b"<region>", 8) + struct.pack("<I", len(records))
            out += b"".join(struct.pack("<HH6i4iHHHHi", *r) for r in records)
            continue
        out += header(b"<region>", 8) + struct.pack("<I", placements)
        for i in range(placements):
            out += struct.pack("<HH6i4iHHHHi", 1, 0x21, 8 * i, 0, 8, 8 * i + 8, 8, 16, -48, -56, 49, 1, 1, 1, 0, 1, i + 1)
    return out + groups(version)


def write(folder, name, data, sizeless=False):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes([0x80 if sizeless else 0]) + data)


def main():
    root = sys.argv[2] if len(sys.argv) > 2 else "tests/fuzz/corpus"
    with sample_data(sys.argv[1]) as (_, cat):
        floor = cat("tiles/floor_stone.til")
        water = cat("tiles/water.til")
        beacon = cat("sprites/beacon.spr")
        sample = cat("maps/sample.map")
        # Tiles of each flag and shape the sample data has; sprites of
        # several sequences, directions and step commands.
        flagged = {name: cat("tiles/%s.til" % name) for name in ("ladder", "crate", "post", "roof")}
        sequenced = {name: cat("sprites/%s.spr" % path) for name, path in (
            ("door", "doors/sample_door"), ("windmill", "scenery/windmill"),
            ("bloodsquirt", "impactfx/bloodsquirt"), ("chest", "usable/sample_metal_chest"))}

    tiles = os.path.join(root, "tile_read")
    write(tiles, "floor_stone", floor)
    write(tiles, "floor_stone_sizeless", floor, True)
    write(tiles, "water_four_pictures", water)
    write(tiles, "floor_stone_cut", floor[: len(floor) // 2])
    for version, flags in ((6, b"\xff\x01\xff\x03"), (7, b"\xff\x03\x02"), (8, b"\xaa\x5c"), (9, b"\xff")):
        write(tiles, "tile_v%d" % version, tile_record(version, flags) + tiledata_empty())
    write(tiles, "tile_v11", tile_record(11) + tiledata_empty())
    for name, data in flagged.items():
        write(tiles, name, data)
    # A record of each shape class the sizes give, without pictures.
    for name, sizes in (("cube", (6, 6, 6)), ("flat", (8, 1, 8)), ("long_x", (8, 16, 2)), ("long_z", (2, 16, 8)),
                        ("post", (2, 18, 2)), ("square", (8, 16, 8))):
        write(tiles, "shape_" + name, tile_record(10, sizes=sizes) + tiledata_empty())
    write(tiles, "tiledata_huge_count", tile_record(10) + header(b"<tiledata>", 1) + struct.pack("<I", 0xFFFFFFFF) + b"<zar>")
    write(tiles, "tiledata_huge_count_sizeless",
          tile_record(10) + header(b"<tiledata>", 1) + struct.pack("<I", 0xFFFFFFFF) + b"<zar>", True)

    sprites = os.path.join(root, "sprite_read")
    write(sprites, "beacon", beacon)
    write(sprites, "beacon_sizeless", beacon, True)
    write(sprites, "beacon_cut", beacon[: len(beacon) * 2 // 3])
    for name, data in sequenced.items():
        write(sprites, name, data)
    eight = [(i, 0, i + 4, 8) for i in range(16)]
    write(sprites, "two_steps_eight_directions",
          sprite([(b"default", 0, [0, 1, -4]), (b"Walk", 1, [])],
                 [spranim(b"stand", 2, 8, eight), spranim(b"none", 0, 0, [])]))
    write(sprites, "bad_extents", sprite([(b"", 0, [0])], [spranim(b"a", 1, 1, [(10, 0, 5, 20)])]))
    write(sprites, "steps_without_directions", sprite([], [spranim(b"a", 4000000, 0, [])]))
    write(sprites, "version_3", sprite([(b"default", 0, [0])], [], version=3))
    write(sprites, "huge_record_count", header(b"<sprite>", 4) + bytes(11) + struct.pack("<I", 0xFFFFFFFF))
    write(sprites, "huge_frame_count",
          sprite([], [header(b"<spranim>", 1) + struct.pack("<i", 0) + string(b"") + struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF)]), True)
    # Records naming animations past the table, two records of one name.
    write(sprites, "animation_index_past_table",
          sprite([(b"default", 7, [0, 300, -1]), (b"DEFAULT", 0xFFFF, [5])], [spranim(b"a", 1, 2, [(0, 0, 4, 4)] * 2)]))
    # The second animation's block has a version the reader does not know.
    write(sprites, "second_spranim_version_2",
          sprite([(b"default", 1, [0])], [spranim(b"a", 1, 1, [(0, 0, 4, 4)]),
                                           spranim(b"b", 1, 1, [(0, 0, 4, 4)]).replace(b"<spranim>\x001", b"<spranim>\x002")]))
    # Picture blocks at the recorded positions: one with a wrong tag, one of an
    # animation without frame steps (only the palettes), one past the file.
    def with_images(blocks):
        geometry = sprite([(b"default", 0, [0])], [spranim(b"a%d" % i, 0, 0, []) for i in range(len(blocks))])
        at = len(geometry)
        offsets = []
        for block in blocks:
            offsets.append(at if block is not None else 0x7FFFFFF0)
            at += len(block or b"")
        return sprite([(b"default", 0, [0])], [spranim(b"a%d" % i, 0, 0, [], offsets[i]) for i in range(len(blocks))]) + \
            b"".join(block or b"" for block in blocks)
    palettes = struct.pack("<I", 1) + b"\x01\x02\x03\x00"
    write(sprites, "image_blocks",
          with_images([header(b"<spranim_img>", 1) + palettes * 4, header(b"<spranim_imq>", 1) + palettes * 4, None]))

    maps = os.path.join(root, "map_section_read")
    write(maps, "sample", sample)
    write(maps, "sample_sizeless", sample, True)
    write(maps, "sample_cut", sample[: len(sample) // 2])
    for version in (6, 7, 9, 11, 12, 16, 17, 18, 50):
        write(maps, "section_v%d" % version, section(version))
    write(maps, "bounds_moved", section(50, bounds=(512, 0, 256, 1024, 256, 768), regions=4, placements=2))
    write(maps, "region_count_short", section(50, bounds=(512, 0, 256, 1024, 256, 768), regions=3))
    write(maps, "no_tile_names", section(50, names=()))
    write(maps, "bounds_overflow", section(50, bounds=(-2000000000, 0, 0, 2000000000, 0, 256)))
    # A section that fails after two regions were read: the map is left empty.
    three = section(50, bounds=(0, 0, 0, 768, 256, 256), regions=3, placements=2)
    third = three.index(b"<region>", three.index(b"<region>", three.index(b"<region>") + 1) + 1)
    write(maps, "wrong_tag_third_region", three[:third] + b"<regiom>" + three[third + 8:])
    write(maps, "tile_name_outside", section(11, names=(b"", b"../../etc/passwd", b"/etc/hosts")))
    # One name twice in the table; the second tile record has a wrong version.
    names = (b"", b"tiles/a.til", b"tiles/a.til", b"tiles/b.til")
    bad_tile = section(50, names=names)
    second = bad_tile.index(b"<tile>\x0010", bad_tile.index(b"<tile>\x0010") + 1)
    write(maps, "duplicate_names_bad_tile", bad_tile[:second] + b"<tile>\x0011" + bad_tile[second + 10:])
    write(maps, "duplicate_names", section(50, names=names))
    # Placements naming tiles past the table, groups past the slots, and
    # boxes off the map, inverted or spanning the whole range.
    low, high = -2**31, 2**31 - 1
    write(maps, "placements_off_tables", section(50, bounds=(0, 0, 0, 512, 256, 256), regions=2, records=[
        (0xFFFF, 0, 10, 0, 10, 20, 8, 20, 0, 0, 8, 8, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1),
        (2, 0, 900, 0, 900, 1000, 8, 1000, 0, 0, 8, 8, 0, 5000, 0, 7, 2),
        (2, 0, 200, 0, 200, 100, 8, 100, 8, 8, 0, 0, 0, 0, 0, 0, 3),
        (2, 0, low, low, low, high, high, high, low, low, high, high, 0, 1, 0, 0, -1)]))
    # The largest grid, its first region holding placements wider than any
    # tile over the whole range, the other regions cut off.
    wide = section(50, bounds=(0, 0, 0, 256 * 181, 256, 256 * 181), regions=1, records=[
        (1, 0x21, low, 0, low, high, 8, high, -48, -56, 49, 1, 0, 1, 0, 0, i + 1) for i in range(4)])
    count_at = wide.index(b"<region>") - 4
    write(maps, "wide_placements_largest_grid",
          wide[:count_at] + struct.pack("<I", 181 * 181) + wide[count_at + 4:])
    # Counts the bytes left cannot hold, in a stream that tells its size: a
    # tile table of 65,536 names and a group's child list of 2^28 entries.
    many_names = section(50)
    names_at = len(header(b"<mapManager>", 50)) + 36 + 24
    write(maps, "tile_names_past_the_end",
          many_names[:names_at] + struct.pack("<I", 65536) + many_names[names_at + 4:])
    many_children = section(50)
    write(maps, "group_children_past_the_end", many_children[:-8] + struct.pack("<II", 1 << 28, 0))


if __name__ == "__main__":
    main()
