#include "game/entity/collectable/weapon.h"

#include <algorithm>

#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Weapon::ClassTypeWeapon Weapon::classType;

namespace {

const ClassRegistration registration(Weapon::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items, even one that names no Weapon in its code.
extern "C" const int kezWeaponClassLinked = 1;

Entity* Weapon::ClassTypeWeapon::create(bool addToWorld) const { return finishCreate(new Weapon, addToWorld); }

std::uint32_t Weapon::ClassTypeWeapon::getFlags() const { return entityClassFlags("Weapon"); }

Weapon::Weapon() { className = "Weapon"; }

void Weapon::setWeaponMode(std::int32_t index) {
  if (index >= 0 && index < modeCount) currentMode = index;
}

std::int32_t Weapon::getWeaponModeCount() {
  std::int32_t count = 0;
  while (count < modeCount && modes[static_cast<std::size_t>(count)].enabled) ++count;
  return count;
}

bool Weapon::setTargeted(bool on) {
  targeted = on && canCallShot();
  return targeted;
}

bool Weapon::isModeReady() {
  const WeaponMode& mode = getWeaponMode();
  return mode.enabled && (mode.ammoUsage == 0 || ammoCount > 0);
}

std::int32_t Weapon::activate(EntityHandle user) {
  std::int32_t cost = Tables::getActionCost(getWeaponMode().actionCost, user);
  if (targeted) cost += Tables::getActionCost("targeted", user);
  return cost;
}

float Weapon::getModeRange(EntityHandle user) {
  const WeaponMode& mode = getWeaponMode();
  if (mode.rangeClass == "Thrown") return std::min(mode.maximumRange, Tables::throwRange(user));
  return mode.maximumRange;
}
