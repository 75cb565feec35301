/*
 * Makes the remote known to the entity registry and hands a chosen frequency straight to the
 * World, which finds and sets off the mines.
 */
#include "game/entity/collectable/trap_trigger.h"

#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

TrapTrigger::ClassTypeTrapTrigger TrapTrigger::classType;

namespace {
// Must stay below classType: objects in one source file are constructed in order of definition.
const ClassRegistration trapTriggerRegistration(TrapTrigger::classType);
}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezTrapTriggerClassLinked = 1;

Entity* TrapTrigger::ClassTypeTrapTrigger::create(bool addToWorld) const {
  return finishCreate(new TrapTrigger, addToWorld);
}

std::uint32_t TrapTrigger::ClassTypeTrapTrigger::getFlags() const { return entityClassFlags("TrapTrigger"); }

TrapTrigger::TrapTrigger() { className = "TrapTrigger"; }

std::int32_t TrapTrigger::activate(EntityHandle user) { return Tables::getActionCost("Set Trap", user); }

// The user is ignored, so the World never learns who fired; without a World nothing happens.
void TrapTrigger::setCounter(EntityHandle, std::int32_t value) {
  if (World* world = theWorld) world->detonateTriggerMines(value);
}
