#pragma once
// Which members of which players stand near a point and relate to an
// entity's owner in a given way: the AI's target lists, the sneak test's
// observers, the minimap. The whole search runs at construction; the
// caller reads results and nearest afterwards.

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "game/world/entity_handle.h"

class PlayerRelationSearch {
 public:
  // The relations a player may have to the source's player.
  enum Kind : std::int32_t { Hostile = 0, SameTeam = 1, SamePlayer = 2, NotFriendly = 3, Any = 4 };

  // Examines every player from 0 upwards. Nothing is found when the
  // source's Player Index names no player, or when the source handle does
  // not resolve and the kind is not Any. A radius of 0 is unlimited.
  PlayerRelationSearch(EntityHandle source, const Vec3& position, float radius, bool aliveOnly,
                       std::int32_t kind);

  // Examines player i's squad when the kind lets the player through (the
  // scenery, player 0, always): members on the map, alive when aliveOnly,
  // within the radius are appended; the nearest of all examined is kept.
  void addPlayer(std::int32_t i, std::int32_t kind);

  // Members found, in player order and squad order.
  std::vector<EntityHandle> results;
  EntityHandle nearest;
  float radiusSquared = 0.0f;
  Vec3 position;
  std::int32_t sourceTeam = 0;
  std::int32_t sourcePlayer = 0;
  float nearestDistanceSquared = 3.4028235e38f;
  std::uint8_t aliveOnly = 0;
  std::uint8_t sourceIsHuman = 0;
  EntityHandle source;

 private:
  bool admits(std::int32_t i, std::int32_t kind) const;
};
