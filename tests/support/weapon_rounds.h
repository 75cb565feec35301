#pragma once
// Test support for weapons: gives a weapon a loaded stack of that many
// rounds of its own ammunition type (an Ammo entity of the current World),
// or sets the count of the stack it has, as loading would leave it.

#include <cstdint>

#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/weapon.h"

inline void setLoadedRounds(Weapon& weapon, std::int32_t count) {
  if (!weapon.ammo.isValid()) {
    auto* rounds = static_cast<Ammo*>(Ammo::classType.create(true));
    rounds->ammoType = weapon.ammoType;
    weapon.ammo = rounds->handle;
  }
  weapon.ammo.get()->setCount(count);
}
