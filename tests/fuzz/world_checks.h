#pragma once
// What every fuzz target that loads a World asks of its entity table, once
// the load (or a run of frames) is over: entry 0 is the null entity, no
// entry is empty and every entity knows its own entry.

#include <cstddef>

#include "game/entity/entity.h"
#include "game/world/world.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline void checkEntityTable(World& world) {
  check(!world.entities.empty());
  check(world.entities[0].entity == world.nullEntity);
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    Entity* entity = world.entities[i].entity;
    check(entity != nullptr);
    if (entity != world.nullEntity) check(entity->entryIndex == i);
  }
}

}  // namespace fuzz
