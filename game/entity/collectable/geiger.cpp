/*
 * Registers the Geiger class and runs its one switch, which starts off. Using the geiger answers
 * from the switch and then flips it when the geiger is the user's active item; unequipping it from
 * an actor clears the switch.
 */
#include "game/entity/collectable/geiger.h"

#include "game/core/actor_status.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Geiger::ClassTypeGeiger Geiger::classType;

namespace {

const ClassRegistration geigerRegistration(Geiger::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezGeigerClassLinked = 1;

Entity* Geiger::ClassTypeGeiger::create(bool addToWorld) const {
  return finishCreate(new Geiger, addToWorld);
}

std::uint32_t Geiger::ClassTypeGeiger::getFlags() const { return entityClassFlags("Geiger"); }

Geiger::Geiger() { className = "Geiger"; }

void Geiger::initDefaults() {
  Collectable::initDefaults();
  on = false;
}

ActionResult Geiger::use(EntityHandle user, EntityHandle) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity* person = user.get();
  if (!person->isActor() && !person->isAlive()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  if (on) {
    result.flags |= 0x001;
    result.key = "itemOff";
  } else {
    result.key = "geigerOn";
    result.thing = user;
    result.amount = person->getActorStatus().radPoints;
  }
  // This has to follow the branch above: flipped first, a geiger that was off would answer
  // "itemOff" as it came on.
  if (person->getActiveItem() == handle) on = !on;
  return result;
}

void Geiger::onUnequip(EntityHandle actor) {
  // Clearing the switch also makes isArmed answer false again.
  if (actor.get()->isActor()) on = false;
}

std::int32_t Geiger::activate(EntityHandle user) { return Tables::getActionCost("activate", user); }
