#pragma once
// The sample mission's breakables and hazards: an explosive barrel in the
// yard (blast radius 2), a generator (a state breakable) tagged with the
// two machines it powers ("sample_power"), a crusher plate (a death trap)
// worked by a switch of its tag ("sample_crusher") and a radiation zone by
// the water.

#include <vector>

#include "tools/keztool/sample_locale.h"

class World;

// Their sprites under "sprites/objects/".
std::vector<SampleFile> sampleHazardSprites();
// Places them in the World being made into the sample mission.
void placeSampleHazards(World& world);
