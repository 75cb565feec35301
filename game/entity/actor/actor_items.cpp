// The actor moving items between the ground, containers, other actors and
// its own hands and inventory, and using them. Every move takes the item out
// of one place first and then puts it into the other; when the second step
// is refused the first is undone, so an item is never lost or doubled.
// A trap on an item is checked before the item is touched.

#include <algorithm>
#include <cmath>

#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/core/reason_message.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/actor/physics.h"
#include "game/entity/ai/game_event.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

// Degrees a radian, as the detection angle has always used it.
constexpr float itemDegreesPerRadian = 57.29578f;

// The angle in degrees between the way from the thief to the victim and
// the victim's facing; a zero vector gives 0.
float detectionAngle(const Vec3& towardVictim, const Vec3& facing) {
  const float d = length(towardVictim);
  const float f = length(facing);
  if (!(d > 0.0f) || !(f > 0.0f)) return 0.0f;
  const Vec3 a{towardVictim.x / d, towardVictim.y / d, towardVictim.z / d};
  const Vec3 b{facing.x / f, facing.y / f, facing.z / f};
  const float cosine = dot(a, b);
  return lockstep::angleOfCosine(cosine) * itemDegreesPerRadian;
}

// Whether the thing lies on the map to be carried off. Asked before it is
// touched: an armed mine answers as collectable again once off the map,
// and taken off it whole it would go into a pack armed, or a part of it
// would, the rest left armed nowhere. A container, a character or the
// actor itself is no item at all, and a thing in a pack or a hand is its
// holder's. A vehicle's mounted gun rides on the map with its vehicle: it
// does not lie there, and taken it would be torn off into a pack.
bool liesForTheTaking(EntityHandle item) {
  Entity* thing = item.get();
  return item.isValid() && thing->isOnMap() && thing->isCollectable() && !thing->isVehicleWeapon();
}

}  // namespace

// ---- Traps ----

ActionResult Actor::checkBoobyTrap(EntityHandle item) {
  Entity* thing = item.get();
  ActionResult result = ActionResult::success();
  result.thing = thing->trap;
  if (!thing->isTrapped()) return result;
  Entity* trap = thing->trap.get();
  if (item == foundTrap) {
    // Touched again after it was spotted: it goes off where the actor is.
    trap->position = position;
    trap->updateMapPosition();
    trap->detonate();
    result.flags = 0x001;
    result.key = "trapBooby";
    return result;
  }
  result.flags = 0x001;
  if (trap->spotTrap(handle)) {
    foundTrap = item;
    result.key = "trapFound";
  } else {
    // Not spotted: the trap went off inside its own test.
    result.key = "trapBooby";
  }
  return result;
}

bool Actor::hasSpottedTrapOn(EntityHandle item) {
  return item.isValid() && item == foundTrap && item.get()->isTrapped();
}

// ---- Picking up ----

ActionResult Actor::pickUpItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool skipChecks) {
  if (!skipChecks && !canReach(item)) return ActionResult::failure(ActionResult::BadReachRange);
  if (!liesForTheTaking(item)) return ActionResult::failure(ActionResult::BadItem);
  ActionResult result = checkBoobyTrap(item);
  if (result.flags != 0) return result;
  World* world = theWorld;
  if (world == nullptr) return ActionResult::failure(ActionResult::CannotDoThat);
  // The count was given with the order, and the stack may have shrunk
  // since (or the order asked for more than it held): what lies there is
  // the most that comes up.
  count = std::min(count, item.get()->getCount());
  EntityHandle taken = world->takeOffGround(item, count);
  result = addItem(taken, out, count, false);
  if (result.flags != 0) {
    // Refused: back where it lay (into the stack it came from).
    Entity* part = taken.get();
    out = world->putOnGround(taken, part->getCount(), part->position);
  }
  return result;
}

ActionResult Actor::pickUpAndEquip(EntityHandle item, EntityHandle& out, std::int32_t slot, bool skipChecks) {
  if (!skipChecks && !canReach(item)) return ActionResult::failure(ActionResult::BadReachRange);
  if (!liesForTheTaking(item)) return ActionResult::failure(ActionResult::BadItem);
  ActionResult result = checkBoobyTrap(item);
  if (result.flags != 0) return result;
  World* world = theWorld;
  if (world == nullptr) return ActionResult::failure(ActionResult::CannotDoThat);
  out = world->takeOffGround(item, 1);
  EntityHandle previous;
  result = equipFromSlot(out, previous, slot, false);
  if (result.flags != 0) {
    Entity* part = out.get();
    out = world->putOnGround(out, 1, part->position);
    return result;
  }
  EntityHandle scratch;
  if (previous.isValid() && addItem(previous, scratch, slotItemCount(previous), true).flags != 0) {
    reportError("destroying item that failed invAdd");
    previous.get()->destroy();
  }
  return result;
}

// ---- Dropping ----

ActionResult Actor::dropItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  if (isEquipped(item)) return dropEquipped(item, out);
  if (containsItem(item)) return dropFromInventory(item, out, count);
  return ActionResult::failure(ActionResult::BadItem);
}

ActionResult Actor::dropEquipped(EntityHandle item, EntityHandle& out) {
  if (!item.isValid()) return ActionResult::failure(ActionResult::BadItem);
  for (std::int32_t slot = 0; slot < handSlotCount; ++slot)
    if (handSlots[slot].item == item) return dropFromSlot(slot, out);
  return ActionResult::failure(ActionResult::BadItem);
}

ActionResult Actor::dropFromSlot(std::int32_t slot, EntityHandle& out) {
  ActionResult result = unequipSlot(slot, out);
  if (result.flags != 0) return result;
  if (theWorld != nullptr && out.isValid()) out = putDownHere(out, slotItemCount(out));
  return ActionResult::success();
}

ActionResult Actor::dropFromInventory(EntityHandle item, EntityHandle& out, std::int32_t count) {
  ActionResult result = removeItem(item, out, count);
  if (result.flags != 0) return result;
  // The stack taken out says how many: a count beyond the stack (or the
  // whole stack asked for with a negative one) was held to it.
  if (theWorld != nullptr) out = putDownHere(out, out.get()->getCount());
  return ActionResult::success();
}

EntityHandle Actor::putDownHere(EntityHandle item, std::int32_t count) {
  if (theWorld == nullptr) return EntityHandle();
  const EntityHandle lying = theWorld->putOnGround(item, count, position);
  letFallBeside(lying, "Item Physics");
  return lying;
}

void Actor::letFallBeside(EntityHandle thing, const char* name) {
  const Physics* carrier = Physics::carrying(handle);
  // A stack already falling (the one a drop merged into) keeps its fall.
  if ((carrier == nullptr && !isClimbing()) || Physics::carrying(thing) != nullptr) return;
  Physics::startFall(thing, carrier != nullptr ? carrier->velocity : Vec3{}, handle, name);
}

// ---- Taking everything ----

std::int32_t Actor::offeredPart(Entity& item) {
  if (!item.isLootable()) return 0;
  return clampToInt32(std::max<std::int64_t>(std::int64_t{item.getCount()} - item.getNonLootableCount(), 0));
}

ActionResult Actor::takeAll(EntityHandle container) {
  ActionResult result = ActionResult::success();
  Entity* box = container.get();
  for (EntityHandle item : box->getItems()) {
    const std::int32_t lootable = offeredPart(*item.get());
    if (lootable < 1) continue;
    EntityHandle taken;
    result = box->removeItem(item, taken, lootable);
    if (result.flags != 0) continue;
    EntityHandle moved = taken;
    result = addItem(moved, taken, moved.get()->getCount(), false);
    if (result.flags != 0) {
      // Back where it came from, whatever the container's limits: one
      // already over them (as a mission may fill it) would refuse it, and
      // the stack would be nowhere.
      EntityHandle back;
      box->addItem(moved, back, moved.get()->getCount(), true);
    }
  }
  return result;
}

// ---- Using ----

ActionResult Actor::applyUse(EntityHandle target, EntityHandle item) {
  // An item named but gone since (used up, destroyed) is no use without an
  // item: the use meant for it (a key, a kit) must not become a plain use
  // of the target.
  if (!item.isNull() && !item.isValid()) return ActionResult::failure(ActionResult::BadItem);
  if (item.isNull()) {
    if (!canReach(target) || !canSee(target)) return ActionResult::failure(ActionResult::BadReachRange);
    ActionResult result = checkBoobyTrap(target);
    if (result.flags != 0) return result;
    return target.get()->use(handle, target);
  }
  Entity* thing = item.get();
  if (thing->isCollectable() && !hasItem(item)) return ActionResult::failure(ActionResult::CannotDoThat);
  if (thing->isBroken()) return ActionResult::failure(0x001, "brokenItem");
  // The trap is checked while the item is still where it was: an item
  // taken out first would be lost when the trap stops the use.
  ActionResult result = checkBoobyTrap(item);
  if (result.flags != 0) return result;
  EntityHandle used = item;
  const bool takenOut = thing->isSingleUse();
  // A stack of no items (a count from a damaged record) has none to take.
  if (takenOut && thing->getCount() < 1) return ActionResult::failure(ActionResult::CannotDoThat);
  if (takenOut) {
    const std::int32_t slot = slotHolding(item);
    if (slot >= 0 && thing->getCount() > 1 && !thing->isUnique()) {
      // A stack held in a slot gives one item to the use and stays held:
      // the use would otherwise spend the whole stack as one. It is taken
      // off for the split, so that what it lends while held is lent once.
      // A unique item never splits: it goes whole, as a single item does.
      EntityHandle stack;
      result = unequipSlot(slot, stack);
      if (result.flags != 0) return result;
      used = stack.get()->split(1);
      EntityHandle none;
      equipFromSlot(stack, none, slot, true);
      if (!used.isValid()) return ActionResult::failure(ActionResult::CannotDoThat);
    } else if (slot >= 0) {
      // The slot that holds it gives it up, and is refilled from a like
      // stack: not the active hand or the other by guess, which for an
      // item worn in the armour slot would give up a hand's item instead.
      // One that may not leave its slot is not used: spent where it stays
      // held, it would run (or be read) and still be there to use again.
      result = releaseHandSlot(slot, used);
      if (result.flags != 0 && slotHolding(item) == slot) return result;
    } else {
      result = transferItem(item, used, 1);
      if (result.flags != 0) return result;
    }
  }
  result = used.get()->use(handle, target);
  // A use that leaves the item it took out nowhere, refused (a mine that is
  // not laid by use) or not (a trap that met one laid there already and was
  // not laid itself), gives it back rather than losing it: into the pack,
  // or at the actor's feet when the pack will not take it. An item the use
  // got through with is gone, laid on the map, armed, or attached to what
  // it works on.
  if (takenOut && used.isValid() && !used.isNull()) {
    Entity& left = *used.get();
    const bool putToWork = result.flags == 0 && (left.isArmed() || left.attached.isValid());
    if (!putToWork && !left.isOnMap() && !containsItem(used) && !isEquipped(used)) keepOrLayDown(*this, used);
  }
  return result;
}

void keepOrLayDown(Entity& holder, EntityHandle item) {
  const std::int32_t count = item.get()->getCount();
  EntityHandle back;
  if (holder.addItem(item, back, count, false).flags != 0 && theWorld != nullptr)
    theWorld->putOnGround(item, count, holder.position);
}

ActionResult Actor::useItemOn(EntityHandle target, EntityHandle item, bool flag) {
  QueuedCommand queued;
  queued.command.opcode = static_cast<std::uint8_t>(CommandType::UseOn);
  queued.command.target = target;
  queued.command.item = item;
  queued.command.setFlag(0, flag);
  const ActionResult result = queueUse(queued);
  // An AI's use starts at once; when it is refused as it runs, the caller
  // must hear that rather than the queueing's success.
  if (isAIControlled() && !queue.empty()) {
    const ActionResult ran = runQueuedCommand();
    if (ran.flags != 0) return ran;
  }
  return result;
}

// ---- Stealing and planting ----

ActionResult Actor::stealItem(EntityHandle victim, EntityHandle item, std::int32_t count, bool planting) {
  if (!isAlive() || isClimbing()) return ActionResult::failure(ActionResult::CannotDoThat);
  Entity* mark = victim.get();
  const Attributes& watcher = mark->getAttributes();
  // Counted wide and held to the integer range: a weight no integer holds
  // (a damaged item record) leaves the score at an end of the range
  // rather than wrapped round to the other.
  std::int64_t wide = truncateSaturated(static_cast<float>(watcher.stats[Stats::perception]) * 0.1f *
                                        static_cast<float>(watcher.skills[Skills::steal]));
  if (attributes.effective.perks[Perks::pickpocket] == 0) {
    wide = truncateSaturated(2.0f * item.get()->getWeight() + static_cast<float>(wide));
    // A victim turned toward the thief sees the hand in its pocket.
    if (detectionAngle(mark->position - position, mark->orientation.row(2)) >= 90.0f) wide += 25;
  }
  if (isHidden()) wide -= 25;
  if (mark->isSleeping() || mark->isUnconscious()) {
    wide -= 100;
  } else if (mark->isFallen()) {
    wide -= 20;
  }
  const std::int32_t score = clampToInt32(wide);
  const std::int32_t roll = rollPercent(attributes.effective.skills[Skills::steal], score);

  World* world = theWorld;
  if (mark->playerIndex != playerIndex && roll < 0) {
    Player* thief = world != nullptr ? world->getPlayer(playerIndex) : nullptr;
    Player* owner = world != nullptr ? world->getPlayer(mark->playerIndex) : nullptr;
    if (world != nullptr && world->worldHandler != nullptr) world->worldHandler->onCloseScreens(thief);
    if (sneakLink.isValid()) {
      setSneaking(false);
      reportReason(handle, "sneakRevealed");
    }
    const GameEvent caught("caughtThief", victim, handle, position, 1.0f);
    mark->attached.get()->getController().get()->notifyEvent(caught);
    if (thief != nullptr && owner != nullptr && !mark->isAlwaysFriend() && thief->isHuman() && owner->isAI())
      world->changeAlignment(playerIndex, mark->playerIndex, 5);
    setSequence(ActorNames::Magic, String());
    return ActionResult::failure(0x001, "stealCaught");
  }

  Entity* from = planting ? static_cast<Entity*>(this) : mark;
  Entity* to = planting ? mark : static_cast<Entity*>(this);
  EntityHandle taken;
  ActionResult result = from->transferItem(item, taken, count);
  if (result.flags != 0) return result;
  // The stack taken says how many moved (a whole item out of a hand).
  EntityHandle moved = taken;
  const std::int32_t moving = moved.get()->getCount();
  result = to->addItem(moved, taken, moving, false);
  if (result.flags != 0) {
    EntityHandle scratch;
    from->addItem(moved, scratch, moving, true);
    return result;
  }
  result.experience = std::clamp(score, 15, 150);
  return result;
}
