#pragma once
// The sample mission's robot guard: a character of a third side (player 3,
// "Robots", hostile to the Wardens, neutral to the Raiders) standing in the
// west of the map with a loaded pistol, watched over by a sentry brain in
// the robot guards' mode. It fires at the nearest Warden in its sight and
// within its pistol's reach, turning to face it first.

#include "engine/math/vec3.h"

class World;

// Where the guard stands, well beyond its pistol's reach of the room and
// the yard.
inline constexpr Vec3 sampleRobotGuardPosition{40.0f, 0.25f, 104.0f};

// Sets up the side and places the guard in the World being made into the
// sample mission; false when its files cannot be read.
bool placeSampleRobotGuard(World& world);
