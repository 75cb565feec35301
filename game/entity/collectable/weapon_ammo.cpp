// The weapon's ammunition: its loaded rounds are an Ammo stack of its own
// that it names in "Ammo" and owns. Loading takes rounds out of a holder's
// stack, firing spends them, unloading gives them back; the damage types,
// the variant and the impact effects of a weapon that takes ammunition are
// those of the rounds loaded.

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/entity/collectable/weapon.h"
#include "game/world/world.h"

namespace {

const String noAmmo = "None";
const String normalDamage = "normal";

// The sound event a holder plays when a weapon took its rounds.
constexpr std::int32_t reloadSoundEvent = 1;

// The loaded stack, or null when the handle names nothing any more, or
// names what is no ammunition (damaged data: the weapon itself, another
// weapon); such a handle is dropped then.
Entity* loadedStack(EntityHandle& ammo) {
  if (!ammo.isValid() || !ammo.get()->isAmmo()) {
    ammo.clear();
    return nullptr;
  }
  return ammo.get();
}

}  // namespace

EntityHandle Weapon::getAmmoHandle(const EntityHandleList& items) {
  if (ammoType == noAmmo) return EntityHandle();
  Entity* loaded = loadedStack(ammo);
  // A count below none (damaged data) holds no rounds, as loading and
  // firing take it.
  const bool roundsLoaded = loaded != nullptr && loaded->getCount() > 0;
  for (EntityHandle item : items) {
    Entity* rounds = item.get();
    if (!rounds->isAmmo() || !(rounds->getAmmoType() == ammoType)) continue;
    if (roundsLoaded && !loaded->canMergeWith(item)) continue;
    return item;
  }
  return EntityHandle();
}

ActionResult Weapon::checkLoad(Entity& rounds, std::int32_t& take) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  take = 0;
  if (!rounds.isAmmo()) {
    result.flags |= ActionResult::CannotDoThat;
    return result;
  }
  // The type is asked even of rounds that would merge with those loaded:
  // a weapon's record may hold rounds it does not take (an edited file, a
  // type changed under them), and more of them are no better.
  if (!(rounds.getAmmoType() == ammoType) || ammoType == noAmmo) {
    result.flags |= 0x001;
    result.key = "wrongAmmo";
    return result;
  }
  Entity* loaded = loadedStack(ammo);
  const bool sameKind = loaded != nullptr && rounds.canMergeWith(ammo);
  // Rounds of another kind will go back to the user, which leaves the
  // whole magazine free.
  // A count below none (damaged data) holds no rounds and leaves the whole
  // magazine free as well.
  const std::int32_t loadedCount = sameKind ? std::max(loaded->getCount(), 0) : 0;
  take = std::min(clampToInt32(static_cast<std::int64_t>(magazineCapacity) - loadedCount), rounds.getCount());
  if (take <= 0) {
    result.flags |= 0x001;
    result.key = "weaponFull";
    return result;
  }
  // A unique stack is never split: it would leave the holder whole and
  // fill the magazine past its capacity. One that does not fit whole
  // cannot be loaded.
  if (rounds.isUnique() && take < rounds.getCount()) {
    result.flags |= ActionResult::CannotDoThat;
    return result;
  }
  return result;
}

bool Weapon::canLoadAmmo(EntityHandle stack) {
  std::int32_t take = 0;
  return checkLoad(*stack.get(), take).flags == 0;
}

ActionResult Weapon::loadAmmo(EntityHandle user, EntityHandle stack) {
  Entity* rounds = stack.get();
  std::int32_t take = 0;
  ActionResult result = checkLoad(*rounds, take);
  if (result.flags != 0) return result;
  Entity* loaded = loadedStack(ammo);
  const bool sameKind = loaded != nullptr && rounds->canMergeWith(ammo);

  // The rounds leave the user before they join the weapon: if the user
  // cannot give them (it does not hold the stack), nothing has changed.
  EntityHandle taken;
  const ActionResult removal = user.get()->removeItem(stack, taken, take);
  if (removal.flags != 0) return removal;
  if (!taken.get()->isAmmo()) return ActionResult::failure(ActionResult::BadItem);

  if (!sameKind && loaded != nullptr) {
    unloadAmmo(user, true);
    if (loadedStack(ammo) != nullptr) {
      // The old rounds found no room with the user: the new ones go back,
      // whatever the user's limits (they were the user's a moment ago, and
      // refused they would be nowhere), and the weapon keeps what it had.
      EntityHandle back;
      user.get()->addItem(taken, back, taken.get()->getCount(), true);
      return ActionResult::failure(ActionResult::CannotDoThat);
    }
  }
  if (Entity* current = loadedStack(ammo)) {
    const std::int64_t held = std::max(current->getCount(), 0);
    current->setCount(clampToInt32(held + taken.get()->getCount()));
    taken.get()->destroy();
  } else {
    // The rounds taken out are an entity of their own: the weapon keeps it.
    ammo = taken;
  }
  user.get()->playSound(reloadSoundEvent);
  return result;
}

EntityHandle Weapon::unloadAmmo(EntityHandle user, bool backToUser) {
  Entity* loaded = loadedStack(ammo);
  if (loaded == nullptr) return EntityHandle();
  if (loaded->getCount() <= 0) {
    // Fired empty, or below none from damaged data: no rounds to give.
    loaded->destroy();
    ammo.clear();
    return EntityHandle();
  }
  const EntityHandle unloaded = ammo;
  if (backToUser) {
    EntityHandle listed;
    // The rounds are the user's now (merged into a stack of the user's, or
    // listed on their own); the weapon no longer names them.
    if (user.get()->addItem(ammo, listed, loaded->getCount(), false).flags == 0) ammo.clear();
  }
  return unloaded;
}

bool Weapon::isModeReady() {
  const WeaponMode& mode = getWeaponMode();
  if (!mode.enabled) return false;
  return mode.ammoUsage <= 0 || getAmmoCount() > 0;
}

bool Weapon::useAmmo() {
  if (!isModeReady()) return false;
  const std::int32_t usage = getWeaponMode().ammoUsage;
  if (usage <= 0) return true;
  // An emptied stack stays loaded with no rounds until it is unloaded,
  // reloaded or destroyed.
  Entity* loaded = loadedStack(ammo);
  loaded->setCount(std::max(loaded->getCount() - usage, 0));
  return true;
}

std::int32_t Weapon::getAmmoCount() {
  Entity* loaded = loadedStack(ammo);
  return loaded != nullptr ? loaded->getCount() : 0;
}

float Weapon::getWeight() {
  // The rounds left the holder's stack when they were loaded: they weigh
  // here now.
  Entity* loaded = loadedStack(ammo);
  const float rounds = loaded != nullptr ? loaded->getWeight() : 0.0f;
  return rounds + Collectable::getWeight();
}

String Weapon::getDamageBaseType() {
  if (ammoType == noAmmo) return damageBaseType;
  Entity* loaded = loadedStack(ammo);
  return loaded != nullptr ? loaded->getDamageBaseType() : String();
}

String Weapon::getDamageSpecialType() {
  if (ammoType == noAmmo) return damageSpecialType;
  Entity* loaded = loadedStack(ammo);
  return loaded != nullptr ? loaded->getDamageSpecialType() : String();
}

String Weapon::getAmmoVariant() {
  Entity* loaded = loadedStack(ammo);
  if (!(ammoType == noAmmo) && loaded != nullptr) return loaded->getAmmoVariant();
  return ammoVariant;
}

String Weapon::getImpactFx() {
  Entity* loaded = loadedStack(ammo);
  const String own = loaded != nullptr ? loaded->getImpactFx() : String();
  return own.isEmpty() ? getWeaponMode().impactFx : own;
}

String Weapon::getImpactSound() {
  Entity* loaded = loadedStack(ammo);
  const String own = loaded != nullptr ? loaded->getImpactSound() : String();
  return own.isEmpty() ? getWeaponMode().impactSoundFx : own;
}

void Weapon::onEquip(EntityHandle actor, std::int32_t slot) {
  if (beenApplied) return;
  Collectable::onEquip(actor, slot);
  if (!beenApplied) return;
  // The result is not reported: a weapon with nothing to load is equipped
  // all the same.
  loadAmmo(actor, getAmmoHandle(actor.get()->getItems()));
}

void Weapon::onUnequip(EntityHandle actor) {
  if (!beenApplied) return;
  Collectable::onUnequip(actor);
  unloadAmmo(actor, true);
  beenApplied = false;
}

void Weapon::getOwnedEntities(EntityHandleList& owned) {
  Entity::getOwnedEntities(owned);
  if (ammo.isValid() && ammo.get()->isAmmo()) owned.push_back(ammo);
}

void Weapon::postLoad() {
  Collectable::postLoad();
  // Only rounds are the weapon's to claim: a link to anything else is no
  // stack the weapon owns, and is left to whoever holds it.
  if (theWorld == nullptr || !ammo.isValid() || !ammo.get()->isAmmo() || theWorld->claimHeldItem(ammo))
    return;
  reportError("the loaded rounds are held elsewhere too: they are left to their first holder");
  ammo.clear();
}

bool Weapon::canMergeWith(EntityHandle other) {
  if (!Collectable::canMergeWith(other)) return false;
  // The counts are equal: none loaded on either side leaves nothing to
  // keep apart.
  if (getAmmoCount() == 0) return true;
  auto* like = dynamic_cast<Weapon*>(other.get());
  if (like == nullptr) return false;
  Entity* mine = loadedStack(ammo);
  return mine != nullptr && loadedStack(like->ammo) != nullptr && mine->canMergeWith(like->ammo);
}
