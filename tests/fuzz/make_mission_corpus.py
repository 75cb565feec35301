#!/usr/bin/env python3
"""Writes the seed corpora of the mission_read, mission_ticks and
mission_records fuzz targets: the sample mission the World's writer makes (taken from the sample
data keztool writes), missions of every branch of the version table and
saved games assembled here from the file format with Python's zlib, broken
files (cut bodies, a length word past the body, counts past the bytes), and
every version of the small records. Each file starts with the target's
choice byte.

Usage: make_mission_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import struct
import sys
import zlib

from keztool_sample import sample_data


def header(tag, version):
    return tag + b"\0" + (str(version).encode() + b"\0" if tag else b"")


def string(text):
    return struct.pack("<I", len(text)) + text


def u32(v):
    return struct.pack("<I", v)


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


# ---- Records.

def zone(name=b"Gate", corners=range(6)):
    return header(b"<world_zone>", 1) + f32(1) + f32(1) + f32(0) + string(name) + b"".join(f32(v) for v in corners)


def timers(version):
    if version >= 2:
        return (header(b"timerTableHeader", 2) + u32(1) + struct.pack("<q", 5000) + u32(1) + string(b"clock")
                + u32(1) + i32(1) + u32(1) + i32(0) + u32(1) + i32(1))
    return (header(b"timerTableHeader", 1) + u32(1) + string(b"clock") + u32(1) + f32(1.5) + u32(1) + i32(1)
            + u32(1) + i32(0))


def variables():
    return header(b"varTableHeader", 1) + u32(1) + string(b"door") + u32(1) + string(b"open")


def mph(version):
    out = header(b"<mph>", version) + u32(1) + string(b"Wardens") + u32(1) + i32(1)
    out += u32(1) + string(b"Hero") + u32(1) + i32(1) + u32(1) + i32(1) + u32(1) + i32(5)
    if version >= 2:
        out += i32(1)
    if version >= 3:
        out += i32(2)
    if version >= 4:
        out += string(b"missions/speech.txt")
    return out


def objective(version):
    out = header(b"<mnob>", version) + i32(3) + i32(4) + string(b"bridge") + i32(1) + i32(1)
    return out + (i32(2) if version >= 2 else b"")


def speech_node(version, kind=1, name=b"talk"):
    out = header(b"<speech_node>", version) + bytes([kind]) + string(name)
    for line in range(6):
        out += string(b"line%d" % line if line < 2 else b"") + string(b"ev" if line == 0 else b"")
        if version == 2:
            out += string(b"node")
    if version >= 3:
        out += string(b"talked")
    return out


def speech_list(tag=b"<speechList>"):
    return header(tag, 1) + u32(2) + speech_node(3, 0, b"chat") + speech_node(3, 1, b"talk")


def turn_group():
    return header(b"CT", 1) + f32(4.5) + u32(2) + struct.pack("<Hh", 3, 7) + struct.pack("<Hh", 9, -2)


def saved_state(version, group=True, host_clock=True, next_frame=41):
    out = header(b"<sgd>", version) + f32(2.5) + i32(35) + i32(20) + i32(777) + u32(0xDEADBEEF) + f32(2.45)
    out += struct.pack("<q", 123456) + i32(1) + bytes([1]) + struct.pack("<H", 0) + f32(0.25) + f32(0.5)
    out += struct.pack("<q", 3600000)
    if version > 2:
        out += u32(1) + turn_group() if group else u32(0)
    if version > 1:
        out += f32(10) + f32(0) + f32(20)
    if version > 3:
        out += bytes([1])
    if version > 4:
        out += u32(1) + string(b"Brief") + u32(1) + u32(1) + string(b"Go north.")
    if host_clock:
        out += header(b"<SSG>", 1) + f32(2.5) + f32(0.07) + f32(2.52) + i32(35) + i32(next_frame)
    return out


def player(index):
    # Version 1: name, type, view position, capture score.
    return header(b"<Player>", 1) + string(b"Side%d" % index) + i32(1 if index > 1 else 0) + f32(0) * 3 + i32(0)


def team(index):
    return header(b"<Team>", 2) + string(b"Team %d" % index) + bytes([1 if index else 0]) + i32(0)


EMPTY_ENTITIES = header(b"<entity_file>", 3) + u32(0) + struct.pack("<HHH", 1, 0, 0)
TRIGGERS = header(b"<TriggerManager>", 1) + u32(0)


def entity_fields(ent):
    """The field block of an entity file the game wrote, after its header
    and class name."""
    start = len(header(b"<entity>", 2))
    return ent[start + 4 + struct.unpack_from("<I", ent, start)[0]:]


def entity_section(entity_files):
    """An entities section of a Tribal of player 1, one of player 2 and a
    light, their fields as the sample data's entity files hold them."""
    tribal = entity_fields(entity_files["sample_tribal"])
    player_index = b"Player Index" + u32(3) + u32(4)
    raider = tribal.replace(player_index + i32(1), player_index + i32(2), 1)
    assert raider != tribal
    light = entity_fields(entity_files["sample_light"])
    # Classes 0 and 1; four entries, entry 0 included, three of them live.
    out = header(b"<entity_file>", 3) + u32(2) + string(b"Actor") + string(b"Light")
    out += struct.pack("<HHH", 4, 3, 0)
    for serial, (number, fields) in enumerate(((0, tribal), (0, raider), (1, light)), 1):
        out += struct.pack("<HhH", 0, serial, number) + fields
    return out


def mission_body(v, map_section, picture=b"\0", players=3):
    out = b""
    if v > 53:
        out += mph(4)
    out += map_section
    if v > 51:
        out += picture
    if 9 <= v <= 24:
        out += header(b"<bbox>", 2) + b"".join(i32(a) for a in (-64, 0, 32, 960, 256, 1024)) + b"x" * 12
    out += saved_sections(v, players)
    return out


def saved_sections(v, players=3):
    out = b""
    if v >= 11:
        out += EMPTY_ENTITIES
    if 13 <= v <= 50:
        out += TRIGGERS
    if v >= 14:
        out += u32(1) + zone()
    if v >= 15:
        count = players if v >= 24 else 32
        if v >= 24:
            out += u32(count)
        out += b"".join(player(i) for i in range(count))
        out += b"".join(team(i) for i in range(9))
    if v >= 16:
        out += timers(2) + variables()
    if v >= 22:
        out += bytes((i * 9 + j) % 21 for i in range(9) for j in range(9))
    elif v >= 17:
        out += b"\x55" * 1024
    if v >= 18:
        out += speech_list()
    if v >= 19 and v != 58:
        out += string(b"missions/speech.txt")
    if v >= 22:
        out += bytes(81)
    elif v == 21:
        out += b"\x66" * 1024
    if v >= 23:
        out += u32(1) + objective(2)
        if v < 52:
            out += b"\0"
    if v > 50:
        out += TRIGGERS
    if v > 52:
        out += bytes([1]) + i32(14)
    if v in (55, 56):
        out += i32(2)
    return out


def mission_file(v, body):
    out = header(b"<world>", v)
    if v >= 20:
        out += u32(len(body))
    return out + (zlib.compress(body) if v >= 5 else body)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "corpus")
    with sample_data(sys.argv[1]) as (tree, _):
        with open(os.path.join(tree, "core", "missions", "sample.mission"), "rb") as f:
            sample = f.read()
        with open(os.path.join(tree, "core", "maps", "sample.map"), "rb") as f:
            sample_map = f.read()
        entity_files = {}
        for name in ("sample_tribal", "sample_light"):
            with open(os.path.join(tree, "core", "entities", name + ".ent"), "rb") as f:
                entity_files[name] = f.read()

    read = os.path.join(corpus, "mission_read")
    write(read, "sample", b"\0" + sample)
    write(read, "sample_head_only", b"\2" + sample)
    write(read, "sample_single_player", b"\4" + sample)
    for v in (1, 4, 5, 9, 12, 15, 17, 19, 21, 23, 50, 51, 53, 54, 55, 57, 58, 59):
        write(read, "v%d" % v, b"\0" + mission_file(v, mission_body(v, sample_map)))
    body = mission_body(59, sample_map)
    write(read, "cut_body", b"\0" + mission_file(59, body)[:-9])
    long_length = mission_file(59, body)
    write(read, "length_past_body", b"\0" + long_length[:11] + u32(len(body) + 100) + long_length[15:])
    # A length past what a body may hold, the header whole: the lobby's read
    # refuses it as the load does.
    write(read, "length_past_cap", b"\0" + long_length[:11] + u32((1 << 30) + 1) + long_length[15:])
    huge_zones = body.replace(u32(1) + zone(), u32(0x0FFFFFFF) + zone(), 1)
    write(read, "zone_count_past_bytes", b"\0" + mission_file(59, huge_zones))
    # Records of another tag inside the counted zones and objectives.
    write(read, "zone_wrong_tag", b"\0" + mission_file(59, body.replace(b"<world_zone>", b"<world_zonx>", 1)))
    write(read, "objective_wrong_tag", b"\0" + mission_file(59, body.replace(b"<mnob>", b"<mnox>", 1)))
    # A single-player mission that names no speech file: the shared texts
    # alone, no brief, and no path to refuse.
    no_speech = body.replace(string(b"missions/speech.txt"), string(b""))
    write(read, "no_speech_file", b"\4" + mission_file(59, no_speech))
    write(read, "version_60", b"\0" + mission_file(60, body))
    saved = string(b"missions/m.mission") + saved_state(5) + saved_sections(59)
    write(read, "saved_game_host", b"\x09" + mission_file(59, saved))
    write(read, "saved_game_no_clock",
          b"\x09" + mission_file(59, string(b"missions/m.mission") + saved_state(5, host_clock=False)
                                 + saved_sections(59)))
    write(read, "saved_game_no_host", b"\x01" + mission_file(59, saved))
    write(read, "saved_game_outside", b"\x09" + mission_file(59, string(b"../m.mission") + saved_sections(59)))

    # The sample as a whole file for the ticking target: in real time, in
    # turn-based combat, as a networked match with a time limit, saved
    # after its frames and loaded again, and as a saved game of the sample's entities and tables (the target's mission
    # "missions/m.mission" gives its map).
    ticks = os.path.join(corpus, "mission_ticks")
    write(ticks, "sample_real_time", b"\x80" + sample)
    write(ticks, "sample_turn_based", b"\x82" + sample)
    write(ticks, "sample_match", b"\x94" + sample)
    write(ticks, "sample_saved_after_frames", b"\xa0" + sample)
    sample_body = zlib.decompress(sample[15:])
    sections = sample_body[sample_body.index(b"<entity_file>\0"):]
    saved_sample = string(b"missions/m.mission") + saved_state(5) + sections
    write(ticks, "sample_saved_game", b"\x81" + mission_file(59, saved_sample))
    write(ticks, "sample_saved_game_turn_based", b"\x83" + mission_file(59, saved_sample))
    # A tick time days ahead of the time gathered: no tick would run until
    # real time caught up.
    state = saved_state(5)
    frozen = string(b"missions/m.mission") + state[:28] + f32(1e6) + state[32:] + saved_sections(59)
    write(ticks, "saved_game_tick_time_ahead", b"\x81" + mission_file(59, frozen))
    # Bodies without the file around them (the target deflates them itself),
    # so that mutations reach the sections rather than break the zlib
    # stream: a mission of the sample's map with players, teams, a zone,
    # timers, variables, speech and an objective, in real time and as a
    # networked turn-based match with a time limit; a saved game of those
    # tables, saved again after its frames; saved games holding Tribals of
    # players 1 and 2 and a light, in real time and in single-player
    # turn-based combat; the mission with those entities, saved again.
    write(ticks, "body_mission_tables", b"\x00" + mission_body(59, sample_map))
    write(ticks, "body_mission_match_turn_based", b"\x16" + mission_body(59, sample_map))
    write(ticks, "body_saved_tables_saved_again", b"\x21" + string(b"missions/m.mission") + saved_state(5)
          + saved_sections(59))
    with_entities = string(b"missions/m.mission") + saved_state(5) + saved_sections(59).replace(
        EMPTY_ENTITIES, entity_section(entity_files), 1)
    write(ticks, "body_saved_entities", b"\x01" + with_entities)
    write(ticks, "body_saved_entities_turn_based", b"\x0b" + with_entities)
    write(ticks, "body_mission_entities_saved_again", b"\x20" + mission_body(59, sample_map).replace(
        EMPTY_ENTITIES, entity_section(entity_files), 1))
    # The sample's body with every entity of player 1 (the Wardens among
    # them) given a side the mission does not have, started alone.
    sample_body = zlib.decompress(sample[len(header(b"<world>", 59)) + 4:])
    player_index = b"Player Index" + i32(3) + u32(4)
    write(ticks, "body_sample_of_no_side", b"\x08" + sample_body.replace(player_index + i32(1), player_index + i32(9)))

    records = os.path.join(corpus, "mission_records")
    write(records, "zone", b"\0" + zone())
    # Corners the other way round, and bounds that are no number.
    write(records, "zone_corners_reversed_nan", b"\0" + zone(corners=(4, float("nan"), 4, 2, 0, float("nan"))))
    write(records, "timers_v1", b"\1" + timers(1))
    write(records, "timers_v2", b"\1" + timers(2))
    write(records, "timers_counts_disagree",
          b"\1" + header(b"timerTableHeader", 2) + u32(2) + struct.pack("<qq", 1, 2) + u32(1) + string(b"a")
          + u32(2) + i32(0) * 2 + u32(2) + i32(0) * 2 + u32(2) + i32(0) * 2)
    write(records, "variables", b"\2" + variables())
    for v in range(1, 5):
        write(records, "mph_v%d" % v, b"\3" + mph(v))
    write(records, "mph_sizeless", b"\x83" + mph(4))
    write(records, "objective_v1", b"\4" + objective(1))
    write(records, "objective_v2", b"\4" + objective(2))
    write(records, "speech_list", b"\5" + speech_list())
    write(records, "speach_list", b"\5" + speech_list(b"<speachList>"))
    # Old nodes of the fewest bytes, the list ending with the bytes.
    smallest = header(b"<speech_node>", 1) + b"\0" + string(b"") * 13
    write(records, "speech_list_smallest_v1", b"\5" + header(b"<speechList>", 1) + u32(3) + smallest * 3)
    for v in range(1, 4):
        write(records, "speech_node_v%d" % v, b"\6" + speech_node(v))
    for v in range(1, 6):
        write(records, "saved_state_v%d" % v, b"\7" + saved_state(v))
    write(records, "saved_state_no_clock", b"\7" + saved_state(5, host_clock=False))
    write(records, "saved_state_group_count_past_bytes", b"\7" + saved_state(5).replace(u32(1) + b"CT", u32(0x0FFFFFFF) + b"CT", 1))
    # Clocks no running game has: a gathered time that is not a number, the
    # last frame count.
    state = saved_state(5)
    write(records, "saved_state_time_not_a_number", b"\7" + state[:8] + b"\x00\x00\xc0\x7f" + state[12:])
    write(records, "saved_state_last_frame_count", b"\7" + state[:16] + i32(0x7FFFFFFF) + state[20:])


if __name__ == "__main__":
    main()
