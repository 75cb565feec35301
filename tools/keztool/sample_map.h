#pragma once
// The sample map section "maps/sample.map", written with MapManager::write:
// a stand-in for a mission file until those exist. Bounds of 2 × 2 regions
// meeting at (256, 256); around that point a walled room of stone floor
// with a ladder and a crate inside, water in front, and a roof of two
// groups ("roof_west" with "roof_east" as its child) whose pieces carry
// groupA, while the room's inner pieces carry the group of the roof that
// hides them in auxValue; the limits lie inside the bounds, the ambient and
// sun colours are the map's own, and every placement has its drawOrder.

#include <vector>

#include "tools/keztool/sample_locale.h"
#include "tools/keztool/sample_tiles.h"

// The section over the sample tiles (their records are embedded).
SampleFile sampleMapSection(const std::vector<SampleTile>& tiles);
// The sample mission's map section: the sample map with a door in the far
// wall ("tiles/door.til"), a stone step one cell up from the grass and an
// exit grid beside the water.
std::string sampleMissionMapSection(const std::vector<SampleTile>& tiles);
