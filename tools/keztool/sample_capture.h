#pragma once
// The sample mission's capture flags: the Wardens' flag in the room and the
// Raiders' flag in the yard, each on a flag point of its team. A side
// carries the other's flag home to score.

#include "engine/math/vec3.h"

class World;

inline constexpr const char* sampleWardenFlagSprite = "sprites/items/sample_flag_wardens.spr";
inline constexpr const char* sampleRaiderFlagSprite = "sprites/items/sample_flag_raiders.spr";
inline constexpr Vec3 sampleWardenFlagPosition{60.5f, 0.25f, 64.0f};
inline constexpr Vec3 sampleRaiderFlagPosition{98.0f, 0.25f, 98.0f};

// Places the two flags and their points in the World being made into the
// sample mission.
void placeSampleCaptureFlags(World& world);
