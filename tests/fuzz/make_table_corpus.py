#!/usr/bin/env python3
"""Writes the seeds of the game_data_read and combat_text fuzz targets
made from the tables keztool sample-data writes, each with one kind of
damage a modder's edit can leave (separators, short rows, missing keys,
numbers in other forms), and the combat and reason tables of a humanoid
with a few choice tails.

Usage: make_table_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import re
import sys

from keztool_sample import sample_data


def edited(text, old, new):
    if old not in text:
        raise SystemExit("the sample table has no %r" % old)
    return text.replace(old, new, 1)


def without_lines(text, pattern):
    return "".join(line for line in text.splitlines(True) if not re.match(pattern, line))


def game_data_seeds(ai, races):
    both = lambda a, r: (a + "\0" + r).encode()
    stats = re.search(r"\{statbase_Human\} = [^\r\n]*", races).group(0)
    locmap = re.search(r"\{locmap_Humanoid\} = [^\r\n]*", races).group(0)
    return {
        # The minimum stats end at a ";" and the maxima are short.
        "stats_wrong_separator": both(ai, edited(races, stats, "{statbase_Human} = { {1,1,1,1,1,1,1}; {5,5}, {10} }")),
        # Hit locations in hexadecimal, octal and signed, too few of them.
        "locmap_number_forms": both(ai, edited(races, locmap, "{locmap_Humanoid} = { 0x2,+03,-1,6 }")),
        # Unarmed rows too short to hold a race, an entity and the minima.
        "unarmed_short_rows": both(ai, edited(races, "{ 2 0 1 0 0 0 }", "{ 2 0 1 }")),
        # AI rows of unequal length, a starting desire that is no number.
        "ai_ragged_rows": both(edited(edited(ai, "{ 6 3 5 3 2 0 1 2 3 5 }", "{ 6 3 5 3 2 0 1 2 3 5 9 9 }"),
                                        "{ 1 0 0 2 0 0 0 0 0 0 }", "{ 1 x 0 2 }"), races),
        # The race table without its unarmed and usable lists.
        "races_missing_lists": both(ai, without_lines(races, r"(usable_races|punch_|kick_)")),
        # No zero byte: both files are the AI table followed by the races.
        "one_file_for_both": (ai + races).encode(),
    }


# The choice bytes combat_text takes from the input's end, backwards: four
# rounds of gender, side, life, target, damage, shots, location and
# critical, refusal and reason choices.
TAILS = {
    "female_self_criticals": bytes([0x05, 0xFF, 0x3C, 0x7F, 0x01, 0x20, 0x04] * 9),
    "thing_dead_fumbles": bytes([0x02, 0x02, 0x04, 0x08, 0x30, 0x41, 0x07, 0x0B] * 8),
    # Line ends would end the comment the tail stands in.
    "ramp": bytes(b for b in range(1, 80) if b not in (0x0A, 0x0D)),
}


def combat_seeds(combat, reason):
    # A humanoid's lines: no other race's extras or locations.
    humanoid = without_lines(combat, r"(Extra|CombatLocation)(?!Humanoid)")
    return {name: (humanoid + "\0" + reason + "// ").encode("latin-1") + tail for name, tail in TAILS.items()}


def main():
    root = sys.argv[2] if len(sys.argv) > 2 else "tests/fuzz/corpus"
    with sample_data(sys.argv[1]) as (_, cat_bytes):

        def cat(path):
            return cat_bytes(path).decode("latin-1")
        ai, races = cat("tables/aitable.txt"), cat("tables/races.txt")
        combat, reason = cat("locale/game/combat.txt"), cat("locale/game/reason.txt")

    for target, seeds in (("game_data_read", game_data_seeds(ai, races)), ("combat_text", combat_seeds(combat, reason))):
        for name, data in seeds.items():
            with open(os.path.join(root, target, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
