#pragma once
// Something that happened in the game that the AI may react to, and the
// searches that decide who is affected. So far the one search the attack
// rules use: which entities a spread or a blast can reach.

#include "engine/map/map_searches.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class GameEvent {
 public:
  // The entities an attack with the weapon aimed at point can reach,
  // nearest to the attacker first (equal distances in the order the map
  // walk met them). Kind "Radius": those within the weapon's damage radius
  // of the point. Any other kind: r = the weapon's mode range for the
  // attacker + 3, and those within r of the point r world units from the
  // attacker toward the point (so the attacker lies on the sphere's
  // surface). Empty without a World.
  static SphereSearch radiusSearch(EntityHandle attacker, EntityHandle weapon, const Vec3& point,
                                   const String& kind);
};
