// Reads arbitrary bytes as the tagged record of a breakable, a state
// breakable, a death trap or a radiation zone (the first byte picks which,
// see hazardStreamClass) into a World of its own with a map, files it
// (postLoad), then runs what the game does with it: a breaking hit with
// its blast, the trigger quantities, switching, thinks and a kill, beside
// a second breakable that the blast, the trap or the zone may reach.
// Whatever the record said, nothing may crash, only an intact breakable
// loses hit points, and a killed state breakable stays broken and off.

#include <cstddef>
#include <cstdint>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/combat_message.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/breakable.h"
#include "game/entity/unusable/deathtrap.h"
#include "game/entity/unusable/radiation.h"
#include "game/entity/unusable/state_breakable.h"
#include "game/world/mission_tables.h"
#include "game/world/world.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/world/world_scope.h"

namespace {

Entity::ClassType& hazardStreamClass(std::uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return Breakable::classType;
    case 1:
      return StateBreakable::classType;
    case 2:
      return Deathtrap::classType;
    default:
      return Radiation::classType;
  }
}

void runHazard(Entity& object, World& world) {
  object.postLoad();
  auto* breakable = dynamic_cast<Breakable*>(&object);
  const std::int32_t before = breakable != nullptr ? breakable->status.hitPoints : 0;
  const bool wasAlive = object.isAlive();
  object.getAverageDamage();
  CombatMessage hit;
  hit.damage = 1000;
  object.takeDamage(hit);
  // Only an intact breakable loses hit points, and never past 32 bits.
  if (breakable != nullptr)
    fuzz::check(breakable->status.hitPoints ==
                (wasAlive ? clampToInt32(std::int64_t{before} - 1000) : before));
  Zone anywhere;
  anywhere.name = "Anywhere";
  for (const char* kind : {"Deaths", "Alive", "Attribute"})
    object.quantity(QuantityType{kind, "hitPoints"}, anywhere);
  object.setActivated(true);
  world.gameTime += 20000;
  object.think();
  object.gameThink();
  object.setActivated(false);
  object.think();
  const bool intact = object.isAlive();
  object.kill("Explode");
  // A state breakable killed while intact is broken for good.
  if (dynamic_cast<StateBreakable*>(&object) != nullptr && intact) {
    fuzz::check(!object.isAlive());
    object.setActivated(true);
    fuzz::check(!object.isActivated());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = fuzz::quiet;
  {
    WorldScope scope;
    World& world = scope.world;
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 256, 128, 256});
    map.buildGrid();
    map.mapReady = 1;

    auto& neighbour = *static_cast<Breakable*>(Breakable::classType.create(true));
    neighbour.position = Vec3{11.0f, 0.0f, 10.0f};
    neighbour.box = MapBox{0, 0, 0, 2, 4, 2};
    neighbour.updateMapPosition();
    neighbour.status.hitPoints = 5;

    Entity* object = hazardStreamClass(data[0]).create(true);
    object->position = Vec3{10.0f, 0.0f, 10.0f};
    object->box = MapBox{0, 0, 0, 4, 4, 4};
    fuzz::readFields(*object, data + 1, size - 1, true);
    object->updateMapPosition();
    runHazard(*object, world);
    object->destroy();
    neighbour.destroy();
    world.drainRemovalQueue();
  }
  return 0;
}
