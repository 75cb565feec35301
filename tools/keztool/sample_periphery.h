#pragma once
// The sample mission's decoration: a wind loop heard near the yard's well
// (Min Radius 2, Max Radius 12), a bird call now and then, a shower of
// sparks by the door switch that the switch works (tag "sample_door"), a
// drift of leaves that the wind carries across the map, and a turning
// windmill. Its sprites ("sprites/fx/sparks.spr", "sprites/scenery/leaf.spr",
// "sprites/scenery/windmill.spr") and sounds ("sound/ambient/wind.wav",
// "sound/ambient/bird.wav", "sound/sparks.wav") are made here.

#include <vector>

#include "tools/keztool/sample_locale.h"

class World;

std::vector<SampleFile> samplePeripheryFiles();
// Places them in the World being made into the sample mission.
void placeSamplePeriphery(World& world);
