#include "game/entity/collectable/weapon.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/net/command.h"
#include "game/world/world.h"

Weapon::ClassTypeWeapon Weapon::classType;

namespace {

const ClassRegistration registration(Weapon::classType);

const String thrown = "Thrown";

// The action-point cost of the action at that index of the action-cost
// table for the user; an unknown action (index -1) costs nothing and says
// so, as the table's own lookup by name does.
std::int32_t actionCost(std::int32_t index, const String& name, EntityHandle user) {
  if (index < 0) return Tables::getActionCost(name, user);
  return Tables::ActionTypes[index].baseCost + Tables::actionCostModifier(index, user.get()->getAttributes());
}

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items, even one that names no Weapon in its code.
extern "C" const int kezWeaponClassLinked = 1;

Entity* Weapon::ClassTypeWeapon::create(bool addToWorld) const {
  return finishCreate(new Weapon, addToWorld);
}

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

void Weapon::cycleWeaponMode(bool backwards) {
  const std::int32_t count = getWeaponModeCount();
  if (count == 0) {
    currentMode = 0;
  } else if (backwards) {
    currentMode = currentMode - 1 < 0 ? count - 1 : currentMode - 1;
  } else {
    currentMode = currentMode + 1 >= count ? 0 : currentMode + 1;
  }
}

bool Weapon::isAimedShot(EntityHandle holder) {
  return targeted && canCallShot() && holder.get()->getAttributes().oTraits[OTraits::fastShot] == 0;
}

void Weapon::doAction(const Command& command) {
  if (command.type() == CommandType::CycleFireMode) {
    cycleWeaponMode(command.flag(0));
  } else if (command.type() == CommandType::SetCalledShot) {
    setTargeted(command.value() != 0);
  }
}

bool Weapon::setTargeted(bool on) {
  targeted = on && canCallShot();
  return targeted;
}

std::int32_t Weapon::activate(EntityHandle user) {
  // The index of the mode's action is found once for each text it has had.
  const WeaponMode& mode = getWeaponMode();
  ModeAction& cached = modeActions[static_cast<std::size_t>(currentMode)];
  if (!cached.name.sharesBlockWith(mode.actionCost))
    cached = ModeAction{mode.actionCost, Tables::actionIndex(mode.actionCost)};
  std::int32_t cost = actionCost(cached.index, cached.name, user);
  if (targeted) {
    static const String targetedName = "targeted";
    static const std::int32_t targetedIndex = Tables::actionIndex(targetedName);
    cost += actionCost(targetedIndex, targetedName, user);
  }
  return cost;
}

float Weapon::getModeRange(EntityHandle user) {
  const WeaponMode& mode = getWeaponMode();
  if (mode.rangeClass == thrown) return std::min(mode.maximumRange, Tables::throwRange(user));
  return mode.maximumRange;
}

std::int32_t Weapon::getDamageRating() {
  return truncateSaturated((damageRadius * 0.5f + 1.0f) * static_cast<float>(maxDamage));
}

void Weapon::stream(EntityStream& s) {
  Collectable::stream(s);
  constexpr std::int32_t flags = FieldFlags::classTemplate;
  static const std::vector<String> none;
  s.classMarker("Weapon");
  s.group("Weapon");
  s.choiceField("Weapon Item Type", itemType, "None", none, 0, flags);
  s.intField("Magazine capacity", magazineCapacity, 0, flags);
  s.choiceField("Type of ammo", ammoType, "None", none, 0, flags);
  s.choiceField("Weapon Perk", weaponPerk, "None", none, 0, flags);
  s.intField("Minimum Damage", minDamage, 1, flags);
  s.intField("MaximumDamage", maxDamage, 1, flags);
  s.realField("Damage radius", damageRadius, 0.0f, flags);
  s.choiceField("Default Base Damage Type", damageBaseType, "normal", none, 0, flags);
  s.choiceField("Default Special Damage Type", damageSpecialType, "normal", none, 0, flags);
  s.choiceField("Default Ammo Variant", ammoVariant, "None", none, 0, flags);
  s.intField("Mode", currentMode, 0, 0);
  s.boolField("Targeted", targeted, false, 0);
  s.choiceField("Sound Type", soundType, "None", none, 0, flags);
  s.classMarker("Weapon Modes");
  for (std::int32_t i = 0; i < modeCount; ++i) {
    String key;
    String::format(key, "Mode[%d]", i);
    s.group(key.text());
    s.structField(key.text(), modes[static_cast<std::size_t>(i)], false);
  }
  // The mode index is stored data.
  if (currentMode < 0 || currentMode >= modeCount) currentMode = 0;
}
