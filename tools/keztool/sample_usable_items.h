#pragma once
// The sample mission's usable items, in a row on the floor of the Wardens'
// room where the squad can pick them up: a lockpick, a repair object, a
// first-aid kit of three uses, a stimpack (10 to 20 hit points at once and
// a primary effect of more strength for a while), a book of first aid and
// a geiger counter.

class World;

// Places them in the World being made into the sample mission.
void placeSampleUsableItems(World& world);
