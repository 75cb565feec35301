// Reads arbitrary bytes as the tagged record of one of the map's periphery
// classes (the first byte picks which, from periphery_classes.h), as an
// entity file holds it, into a World of its own; then the entity is loaded
// (postLoad), thinks a few times and goes. Whatever the fields said, this
// must pass without harm.

#include <cstddef>
#include <cstdint>

#include "engine/report/error_record.h"
#include "game/world/world.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/periphery_classes.h"
#include "tests/game/world/world_scope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    WorldScope scope;
    World& world = scope.world;
    const periphery_fuzz::PeripheryClass& row =
        periphery_fuzz::peripheryClasses[data[0] % periphery_fuzz::peripheryClassCount];
    Entity* entity = row.type->create(true);
    fuzz::readFields(*entity, data + 1, size - 1, true);
    entity->postLoad();
    for (int step = 0; step < 3 && entity->destroying == 0; ++step) {
      world.tickTime += 1.0f;
      entity->think();
    }
    entity->destroy();
    world.drainRemovalQueue();
  }
  return 0;
}
