#pragma once
// The sample mission's Raiders as a computer squad fights: the first holds
// its ground, the second advances and, a coward, flees once hurt, taunting
// as it goes. Between fights both walk the "patrol" route round the yard;
// the route's door stands by its first waypoint, whose action opens it.

#include <vector>

#include "engine/math/vec3.h"

class Entity;
class World;

// The route's door, beside the first "patrol" waypoint and off the route.
inline constexpr Vec3 sampleRouteDoorPosition{82.0f, 0.25f, 84.0f};

// Gives the two Raiders their tactics and natures and places the route's
// door in the World being made into the sample mission; false when a Raider
// has no brain.
bool prepareSampleRaiders(World& world, const std::vector<Entity*>& raiders);
