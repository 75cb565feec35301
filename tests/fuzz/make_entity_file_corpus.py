#!/usr/bin/env python3
"""Writes the seeds of the entity_file_read fuzz target that the entity
writer makes: entity files of the collectable classes (an ammunition, an
armour, a firearm and a thrown weapon), taken from the sample data keztool
writes. The target's other seeds are files and records assembled by hand.

Usage: make_entity_file_corpus.py KEZTOOL [corpus folder]  (default tests/fuzz/corpus)
"""
import os
import sys

from keztool_sample import sample_data

SEEDS = {
    "ammo": "entities/ammo/sample_9mm_ball.ent",
    "armour": "entities/armour/sample_leather_armour.ent",
    "weapon_firearm": "entities/weapons/sample_pistol.ent",
    "weapon_thrown": "entities/weapons/sample_grenade.ent",
}


def main():
    root = sys.argv[2] if len(sys.argv) > 2 else "tests/fuzz/corpus"
    folder = os.path.join(root, "entity_file_read")
    with sample_data(sys.argv[1]) as (_, cat):
        for name, path in SEEDS.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(cat(path))


if __name__ == "__main__":
    main()
