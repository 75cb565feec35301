#pragma once
// Actors standing on the search benchmarks' map: the brain, sentry and
// cover benchmarks place real actors of a side with full hit points.

#include <cstdint>

#include "bench/search_fixture.h"
#include "game/entity/actor/actor.h"
#include "game/world/world.h"

namespace bench_actors {

// A new actor of the player at the position, its box on the map (a
// footprint of 4 x 4 cells round it) and 20 hit points. The caller puts it
// in its squad, or has placeSquadActor do it.
inline Actor* placeActor(World& world, const Vec3& position, std::int32_t player) {
  auto* actor = static_cast<Actor*>(Actor::classType.create(true));
  actor->playerIndex = player;
  actor->position = position;
  const auto x = static_cast<std::int32_t>(position.x * 4.0f), z = static_cast<std::int32_t>(position.z * 4.0f);
  actor->box = search_fixture::at(search_fixture::actorBox, x - 2, 0, z - 2);
  world.mapManager().updateObject(actor, actor->box);
  actor->status.hitPoints = 20;
  return actor;
}

// The actor placeActor makes, put at the end of its player's squad.
inline Actor* placeSquadActor(World& world, const Vec3& position, std::int32_t player) {
  Actor* actor = placeActor(world, position, player);
  world.players[static_cast<std::size_t>(player)].squad.push_back(actor->handle);
  return actor;
}

}  // namespace bench_actors
