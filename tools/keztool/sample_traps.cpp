/*
 * Sets up the mines, their remote trigger and a trapped box in steps whose order matters. The
 * mines are placed first, then armed by a walk over the World's entities that takes in every Trap
 * it finds. The booby trap has to come after that walk, which would otherwise give it the arming
 * layer and an empty handle in place of its box.
 */
#include "tools/keztool/sample_traps.h"

#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/collectable/trap_trigger.h"
#include "game/world/world.h"
#include "tools/keztool/sample_sprites.h"

std::vector<SampleFile> sampleTrapSprites() {
  return {sampleItemSprite(sampleMineSprite, Color32::rgb(90, 96, 70), 10, 6),
          sampleItemSprite(sampleTriggerSprite, Color32::rgb(150, 40, 36), 6, 8),
          sampleItemSprite(sampleBlastSprite, Color32::rgb(255, 170, 60), 28, 24)};
}

namespace {

// The type is matched by text in armSampleTraps, so the spelling of "Trigger Mine" must agree in
// both places.
Trap& sampleMine(const char* type, const char* name, const Vec3& at) {
  auto& mine = *static_cast<Trap*>(Trap::classType.create(true));
  mine.itemType = type;
  mine.displayName = name;
  mine.weight = 1.5f;
  mine.difficulty = 30;
  mine.minDamage = 15;
  mine.maxDamage = 30;
  mine.damageRadius = 2.5f;
  mine.damageBaseType = "explode";
  mine.impactFx = sampleBlastSprite;
  mine.setSprite(sampleMineSprite);
  mine.position = at;
  mine.updateMapPosition();
  return mine;
}

}  // namespace

void placeSampleTraps(World&) {
  sampleMine("Pressure Mine", "Pressure Mine", samplePressureMinePosition);
  sampleMine("Trigger Mine", "Trigger Mine", sampleTriggerMinePosition);
  auto& remote = *static_cast<TrapTrigger*>(TrapTrigger::classType.create(true));
  remote.displayName = "Trap Trigger";
  remote.weight = 0.5f;
  remote.setSprite(sampleTriggerSprite);
  remote.position = sampleTrapTriggerPosition;
  remote.updateMapPosition();
}

void armSampleTraps(World& world, EntityHandle layer) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle handle : all) {
    // Gives null for entities of other classes, which are passed over.
    auto* mine = dynamic_cast<Trap*>(handle.get());
    if (mine == nullptr) continue;
    // The pressure mine gets no counter; the frequency is set only on the mine the remote is to
    // set off.
    if (mine->itemType == "Trigger Mine") mine->setCounter(layer, sampleTriggerFrequency);
    // Armed as laid by the Warden: the Raiders are hostile to its side.
    mine->setTrapOwner(layer, EntityHandle());
  }
}

void placeSampleBoobyTrap(World&, EntityHandle layer) {
  auto& box = *static_cast<Collectable*>(Collectable::classType.create(true));
  box.displayName = "Ration Box";
  box.count = 1;
  box.weight = 1.0f;
  box.position = sampleBoobyTrapPosition;
  box.box = MapBox{0, 0, 0, 1, 1, 1};
  box.updateMapPosition();
  // Inside the box, not on the map of its own. Clumsily set: anyone who
  // handles the box sees the wire first.
  auto& trap = *static_cast<Trap*>(Trap::classType.create(true));
  trap.itemType = "Item Trap";
  trap.displayName = "Booby Trap";
  trap.weight = 0.5f;
  trap.difficulty = -200;
  trap.damageBaseType = "explode";
  trap.impactFx = sampleBlastSprite;
  trap.setSprite(sampleMineSprite);
  trap.position = sampleBoobyTrapPosition;
  trap.minDamage = 5;
  trap.maxDamage = 10;
  trap.damageRadius = 1.5f;
  // Passing the box's handle ties the trap to it, where the mines on the ground get an empty one.
  trap.setTrapOwner(layer, box.handle);
}
