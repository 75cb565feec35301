// The actor's side of carrying: the two hands and the armour slot, the
// owned inventory behind them, and reach. Items move by handle between the
// slots and the inventory; at every step an item is in exactly one place,
// and a refused item goes back where it came from.

#include <algorithm>
#include <cmath>

#include "engine/math/saturating.h"
#include "game/core/reason_message.h"
#include "game/core/sprite_set_rules.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

namespace {

bool validSlot(std::int32_t slot) { return slot >= 0 && slot < Actor::handSlotCount; }

// The box extents of an entity's map object, in cells.
std::int32_t widthOf(const Entity* entity) { return entity->box.x1 - entity->box.x0; }
std::int32_t depthOf(const Entity* entity) { return entity->box.z1 - entity->box.z0; }

}  // namespace

// ---- Queries ----

EntityHandle Actor::getHandItem(std::int32_t slot) {
  if (!validSlot(slot)) return EntityHandle();
  EntityHandle& held = handSlots[slot].item;
  if (slot == armourSlot) return held;
  held.get();  // a stale handle is cleared in place
  if (held.isValid()) return held;
  return slot == hand1Slot ? unarmedSlot1 : unarmedSlot2;
}

bool Actor::isEquipped(EntityHandle item) {
  if (!item.isValid()) return false;
  for (const HandSlot& slot : handSlots)
    if (slot.item == item) return true;
  return false;
}

Entity* Actor::pack() {
  if (Inventory* own = Inventory::of(inventory)) return own;
  return EntityHandle().get();
}

bool Actor::containsItem(EntityHandle item) { return pack()->containsItem(item); }

bool Actor::holdsItemTagged(const String& tag) {
  if (tag.isEmpty()) return false;
  for (HandSlot& slot : handSlots)
    if (slot.item.isValid() && slot.item.get()->getTagName() == tag) return true;
  return false;
}

bool Actor::findItemTagged(const String& tag) { return pack()->findItemTagged(tag); }

EntityHandleList Actor::getItems() { return pack()->getItems(); }

float Actor::getWeight() {
  float weight = pack()->getWeight();
  // An empty hand adds the null entity's 0 to a sum that is never -0: it
  // changes nothing, so it is not asked (a walker asks every step).
  for (HandSlot& slot : handSlots)
    if (!slot.item.isNull()) weight += slot.item.get()->getWeight();
  return weight;
}

bool Actor::isEncumbered() {
  // Held to the integer range: a weight no integer holds (from a damaged
  // item record) is still above the limit rather than an undefined
  // conversion.
  return truncateSaturated(getWeight()) > attributes.effective.derived[Derived::maxCarryWeight];
}

void Actor::setInventoryHandle(EntityHandle handle) { inventory = handle; }

// ---- Inventory ----

ActionResult Actor::addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) {
  (void)flag;
  if (!item.isValid()) return ActionResult::failure(ActionResult::BadItem);
  const bool wasEncumbered = isEncumbered();
  ActionResult result = pack()->addItem(item, out, count, false);
  if (result.flags != 0) return result;
  out.get()->onAddedToInventory(handle);
  if (isEncumbered() && !wasEncumbered) reportReason(handle, "encumbered");
  return result;
}

ActionResult Actor::removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  const bool wasEncumbered = isEncumbered();
  ActionResult result = pack()->removeItem(item, out, count);
  if (result.flags != 0) return result;
  out.get()->onRemovedFromInventory(handle);
  if (wasEncumbered && !isEncumbered()) reportReason(handle, "encumberedNot");
  return result;
}

// ---- Slots ----

std::int32_t slotItemCount(EntityHandle item) { return std::max(item.get()->getCount(), 1); }

namespace {

// After a slot's item changed the running action starts again with the
// new item's sequence, unless the actor is in the middle of an attack.
void restartAction(Actor& actor) {
  if (actor.currentAction != ActorNames::Attack) actor.setSequence(actor.currentAction, String());
}

}  // namespace

ActionResult Actor::unequipSlot(std::int32_t slot, EntityHandle& out) {
  if (!validSlot(slot)) return ActionResult::failure(0x001, "invalidSlot");
  EntityHandle& held = handSlots[slot].item;
  Entity* item = held.get();
  if (!item->canBeRemoved()) return ActionResult::failure(0x001, "cannotRemove");
  out = held;
  item->onUnequip(handle);
  held.clear();
  restartAction(*this);
  return ActionResult::success();
}

ActionResult Actor::equipFromSlot(EntityHandle item, EntityHandle& out, std::int32_t slot, bool flag) {
  (void)flag;
  ActionResult result = unequipSlot(slot, out);
  if (result.flags != 0) return result;
  handSlots[slot].item = item;
  item.get()->onEquip(handle, slot);
  restartAction(*this);
  return ActionResult::success();
}

ActionResult Actor::unequipItem(EntityHandle item, EntityHandle& out) {
  if (!item.isValid()) return ActionResult::failure(ActionResult::BadItem);
  for (std::int32_t slot = 0; slot < handSlotCount; ++slot)
    if (handSlots[slot].item == item) return unequipSlot(slot, out);
  return ActionResult::success();
}

ActionResult Actor::unequipHand(std::int32_t slot, EntityHandle& out) {
  ActionResult result = unequipSlot(slot, out);
  if (result.flags != 0) return result;
  const EntityHandle taken = out;
  result = addItem(taken, out, slotItemCount(taken), true);
  if (result.flags != 0) {
    // The inventory refused it: back into its slot.
    EntityHandle scratch;
    equipFromSlot(taken, scratch, slot, true);
    out = taken;
  }
  return result;
}

ActionResult Actor::unequipToInventory(EntityHandle item, EntityHandle& out) {
  for (std::int32_t slot = 0; slot < handSlotCount; ++slot)
    if (handSlots[slot].item == item) return unequipHand(slot, out);
  return ActionResult::success();
}

ActionResult Actor::equipItem(EntityHandle item, EntityHandle& out, std::int32_t slot) {
  if (!validSlot(slot)) return ActionResult::failure(0x001, "invalidSlot");
  ActionResult result = removeItem(item, out, 1);
  if (result.flags != 0) return result;
  const EntityHandle single = out;
  EntityHandle previous;
  result = equipFromSlot(single, previous, slot, false);
  EntityHandle scratch;
  if (result.flags != 0) {
    addItem(single, scratch, 1, true);
    return result;
  }
  if (previous.isValid() && addItem(previous, scratch, slotItemCount(previous), true).flags != 0) {
    reportError("destroying item that failed invAdd");
    previous.get()->destroy();
  }
  return result;
}

std::int32_t Actor::slotHolding(EntityHandle item) const {
  if (!item.isValid()) return -1;
  for (std::int32_t s = 0; s < handSlotCount; ++s)
    if (handSlots[s].item == item) return s;
  return -1;
}

ActionResult Actor::moveItemToSlot(EntityHandle item, std::int32_t slot) {
  if (!validSlot(slot)) return ActionResult::failure(0x001, "invalidSlot");
  const std::int32_t source = slotHolding(item);
  // Only an item in one of this actor's own slots moves: anything else
  // would end up in two places at once.
  if (source < 0) return ActionResult::failure(ActionResult::BadItem);
  if (source == slot) return ActionResult::success();
  EntityHandle taken;
  ActionResult result = unequipSlot(source, taken);
  if (result.flags != 0) return result;
  EntityHandle previous;
  result = equipFromSlot(taken, previous, slot, false);
  if (result.flags != 0) {
    // The slot's item stays: this one goes into the pack instead, or back
    // where it came from when the pack will not take it.
    EntityHandle held;
    result = addItem(taken, held, slotItemCount(taken), true);
    if (result.flags != 0) equipFromSlot(taken, held, source, true);
    return result;
  }
  // Two hands exchange their items.
  EntityHandle displaced;
  result = equipFromSlot(previous, displaced, source, false);
  if (result.flags != 0) return result;
  if (displaced.isValid()) {
    EntityHandle held;
    addItem(displaced, held, slotItemCount(displaced), true);
  }
  return result;
}

ActionResult Actor::transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  if (containsItem(item)) return removeItem(item, out, count);
  if (isEquipped(item)) return unequipItem(item, out);
  return ActionResult::failure(ActionResult::BadItem);
}

ActionResult Actor::releaseHandSlot(std::int32_t slot, EntityHandle& out) {
  EntityHandle held = getHandItem(slot);
  if (!held.isValid()) return ActionResult::failure(ActionResult::BadItem);
  Entity* item = held.get();
  if (validSlot(slot) && handSlots[slot].item == held && item->getCount() > 1 && !item->isUnique()) {
    // A stack in the slot (a file may put one there) gives up one item and
    // the slot keeps the rest: a throw or a use spends one, not the whole
    // stack. The item that leaves is the one held, which the attack and a
    // flight under way name; the rest is split off it once it has let go
    // (given back its rounds, taken back what it lent) and takes the slot.
    // A unique item never splits: it goes whole, as a single does.
    const EntityHandle before = out;
    ActionResult result = unequipSlot(slot, out);
    if (result.flags != 0) return result;
    const EntityHandle rest = item->split(item->getCount() - 1);
    EntityHandle none;
    if (!rest.isValid()) {
      // No room for the rest: the stack stays held whole.
      equipFromSlot(held, none, slot, true);
      out = before;
      return ActionResult::failure(ActionResult::CannotDoThat);
    }
    equipFromSlot(rest, none, slot, true);
    return result;
  }
  // Only the first like stack is asked, as the hand held it: the hand is
  // refilled with a copy of what it held, and the stack gives up one item
  // for it.
  EntityHandle like;
  for (EntityHandle stack : getItems())
    if (stack.get()->canMergeWith(held)) {
      like = stack;
      break;
    }
  // The hand lets go first: an item that cannot leave it is not replaced,
  // and the stack gives nothing for a copy that would go nowhere. Let go,
  // the item has taken back what it lent while held, so that its copy
  // lends it afresh when it takes the hand.
  ActionResult result = unequipItem(held, out);
  if (result.flags != 0 || !like.isValid()) return result;
  // The copy first: a full entity table makes none, and the stack must
  // then keep the item it would have given up.
  EntityHandle copy = cloneEntity(*held.get());
  if (!copy.isValid()) return result;
  EntityHandle single;
  if (removeItem(like, single, 1).flags != 0) {
    copy.get()->destroy();
    return result;
  }
  single.get()->destroy();
  EntityHandle scratch;
  return equipFromSlot(copy, scratch, slot, true);
}

void Actor::swapActiveHand() {
  currentHand = currentHand == 0 ? 1 : 0;
  restartAction(*this);
}

// ---- Reach ----

float Actor::gapTo(EntityHandle target) {
  const Entity* other = target.get();
  return static_cast<float>((widthOf(this) + depthOf(this)) + (widthOf(other) + depthOf(other))) * 0.25f *
         0.25f;
}

bool Actor::canReach(EntityHandle target) {
  Entity* other = target.get();
  if (!target.isValid() || !other->isOnMap()) return false;
  const float distance = length(other->position - position);
  return std::max(distance - gapTo(target), 0.001f) <= 1.0f;
}

ActionResult Actor::checkReach(EntityHandle target) {
  Entity* other = target.get();
  const float distance = length(other->position - position);
  if (target.isValid() && std::max(distance - gapTo(target), 0.001f) <= 4.0f && canSee(target))
    return ActionResult::success();
  return ActionResult::failure(0x001, "outOfRange");
}

// ---- The equip rules ----

ActionResult Actor::canEquip(EntityHandle item) {
  Entity* thing = item.get();
  if (!hasWeaponAnimation(itemType, thing->itemType, posture)) return ActionResult::failure(0x001, "itemNotAllowed");

  // A braced stance lends two points of strength to the heavy and energy
  // guns, for the requirement only.
  std::int32_t bonus = 0;
  if (thing->isWeapon() && isStanding() && attributes.effective.perks[Perks::bracing] != 0) {
    const String& skill = thing->getWeaponMode().weaponSkill;
    if (skill == "bigGuns" || skill == "energyWeapons") bonus = 2;
  }
  Attributes user = attributes.effective;
  // Held to the int range: a race whose table allows any strength may
  // stand at its top.
  user.stats[Stats::strength] = addSaturated(user.stats[Stats::strength], bonus);
  if (!thing->meetsRequirements(user)) return ActionResult::failure(0x001, "badRequirements");

  if (thing->isBroken()) return ActionResult::failure(0x001, "brokenItem");
  if (item.isValid()) {
    if (handSlots[hand1Slot].item == item && isLeftArmCrippled(false)) return ActionResult::failure(0x001, "leftArmBroken");
    if (handSlots[hand2Slot].item == item && isRightArmCrippled(false))
      return ActionResult::failure(0x001, "rightArmBroken");
    if (item == unarmedSlot1 && isLeftArmCrippled(false)) return ActionResult::failure(0x001, "leftArmBroken");
    if (item == unarmedSlot2 && (isRightLegCrippled(false) || isLeftLegCrippled(false)))
      return ActionResult::failure(0x001, "legBroken");
  }
  return ActionResult::success();
}

// ---- Timed effects ----

void Actor::addTimedEffect(EntityHandle effect) {
  if (effect.isValid()) effectLinks.push_back(effect);
}

void Actor::removeTimedEffect(EntityHandle effect) { effectLinks.remove(effect); }
