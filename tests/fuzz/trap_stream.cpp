// Reads arbitrary bytes as the tagged record of a trap or of a trap
// trigger (bit 0 of the first byte picks which) into a World of its own
// with a map, as an entity file or a saved game holds it, then runs the
// trap's loading and its life: the think, the timer, the frequency, the
// skills and the blast. Bit 1 reads the record as the override from the
// trap's own entity file. Whatever was read, an armed Trigger Mine stands
// on the World's trigger-mine list exactly once, an unarmed trap nowhere,
// and a blast leaves the trap unarmed.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/collectable/trap_trigger.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::size_t listed(World& world, EntityHandle mine) {
  return static_cast<std::size_t>(std::count(world.triggerMines.begin(), world.triggerMines.end(), mine));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  const bool savedOverride = entityOverride;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 64, 256});
    world.mapManager().buildGrid();
    world.mapManager().mapReady = 1;
    world.earlyCampaign = 1;
    Entity* entity = (data[0] & 1u) != 0 ? TrapTrigger::classType.create(true) : Trap::classType.create(true);
    entityOverride = (data[0] & 2u) != 0;
    fuzz::readFields(*entity, data + 1, size - 1, true);
    entityOverride = savedOverride;
    entity->postLoad();
    entity->getUseAction();
    entity->getFrequency();
    if (auto* trap = dynamic_cast<Trap*>(entity)) {
      const bool triggerMine = trap->itemType == "Trigger Mine";
      fuzz::check(listed(world, trap->handle) == (trap->activated && triggerMine ? 1u : 0u));
      trap->getDamageRating();
      trap->getTargetDifficulty();
      trap->getAverageDamage();
      trap->canBeUsedBy(trap->handle, EntityHandle());
      trap->think();
      world.gameTime += 100000;
      trap->gameThink();
      if (trap->destroying == 0) trap->applySkill("traps", trap->handle, EntityHandle());
      if (trap->destroying == 0) trap->applySkill("science", trap->handle, EntityHandle());
      if (trap->destroying == 0) {
        trap->setTrapOwner(EntityHandle(), trap->holder);
        trap->detonate();
        fuzz::check(!trap->activated);
        fuzz::check(listed(world, trap->handle) == 0u);
      }
    } else {
      entity->setCounter(entity->handle, static_cast<std::int32_t>(size));
    }
    entity->destroy();
    world.drainRemovalQueue();
  }
  return 0;
}
