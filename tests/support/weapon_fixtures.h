#pragma once
// Test support for weapons, shared by the weapon tests, the weapon_stream
// fuzz target's seeds and the weapon stream benchmark: weapons made in code
// in the current World, stored with the engine's own writer where a file
// is needed, and the seed layout of the fuzz target.

#include <cstdint>
#include <string>
#include <vector>

#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/weapon.h"
#include "tests/support/item_fixtures.h"

namespace weapon_test {

// The pistol of the fixtures: modes 0 and 1 enabled, 2 disabled, 3 to 5
// enabled (and so not counted).
inline Weapon& fixturePistol() {
  auto& pistol = *static_cast<Weapon*>(Weapon::classType.create(true));
  pistol.displayName = "Pistol";
  pistol.itemType = "Pistol";
  pistol.magazineCapacity = 12;
  pistol.projectileSprite = "sprites/projectiles/bullet.spr";
  pistol.ammoType = "9mm";
  pistol.weaponPerk = "Night Scope";
  pistol.minDamage = 4;
  pistol.maxDamage = 9;
  pistol.damageRadius = 0.5f;
  pistol.damageBaseType = "energy";
  pistol.damageSpecialType = "stun";
  pistol.ammoVariant = "Ball";
  pistol.currentMode = 1;
  pistol.targeted = true;
  pistol.soundType = "pistolLight";
  pistol.destroyUser = true;
  pistol.modifiers.stats[Stats::agility] = 2;
  const char* names[] = {"Single", "Burst", "Off", "Three", "Four", "Five"};
  for (std::size_t i = 0; i < Weapon::modeCount; ++i) {
    WeaponMode& mode = pistol.modes[i];
    mode.enabled = i != 2;
    mode.displayName = names[i];
    mode.weaponSkill = "energyWeapons";
    mode.animationName = i == 1 ? "Burst" : "Single";
    mode.rangeClass = "Short";
    mode.maximumRange = 20.0f + static_cast<float>(i);
    mode.spread = i == 1 ? "Burst" : "Straight";
    mode.accuracyBonus = 5;
    mode.damageMultiplier = 1.25f;
    mode.ammoUsage = i == 1 ? 3 : 1;
    mode.actionCost = i == 1 ? "Ranged Burst" : "Ranged Single";
    mode.canCallShot = i == 0;
    mode.criticalChance = 7;
    mode.knockOverChance = 9;
    mode.impactFx = "sprites/impactfx/spark.spr";
    mode.impactSoundFx = "bulletHit";
    mode.hasProjectile = true;
    mode.destroyOnUse = i == 5;
    mode.lightFx = "SingleBulletSmall";
  }
  return pistol;
}

// A grenade: no magazine, base damage "explode", radius 4, maximum damage
// 20, one throw mode that destroys it.
inline Weapon& fixtureGrenade() {
  auto& grenade = *static_cast<Weapon*>(Weapon::classType.create(true));
  grenade.displayName = "Grenade";
  grenade.itemType = "None";
  grenade.magazineCapacity = 0;
  grenade.damageBaseType = "explode";
  grenade.damageRadius = 4.0f;
  grenade.minDamage = 10;
  grenade.maxDamage = 20;
  grenade.soundType = "throw";
  WeaponMode& mode = grenade.modes[0];
  mode.enabled = true;
  mode.displayName = "Throw";
  mode.weaponSkill = "throwing";
  mode.animationName = "Throw";
  mode.rangeClass = "Thrown";
  mode.maximumRange = 30.0f;
  mode.spread = "None";
  mode.actionCost = "Throw";
  mode.hasProjectile = true;
  mode.destroyOnUse = true;
  mode.impactSoundFx = "grenadeExplode";
  mode.lightFx = "SmallGrenade";
  return grenade;
}

// A stack of count rounds of the ammunition type and variant.
inline Ammo& fixtureRounds(const char* type, const char* variant, std::int32_t count) {
  auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
  rounds.displayName = "Rounds";
  rounds.ammoType = type;
  rounds.ammoVariant = variant;
  rounds.count = count;
  rounds.weight = 0.02f;
  return rounds;
}

// A leather armour that adds to its wearer's agility.
inline Armour& fixtureArmour() {
  auto& armour = *static_cast<Armour*>(Armour::classType.create(true));
  armour.displayName = "Leather Armour";
  armour.itemType = "Leather";
  armour.weight = 8.0f;
  armour.effect.stats[Stats::agility] = 1;
  return armour;
}

// One input of the weapon_stream fuzz target: a flag byte (bit 0 single
// player, bit 1 multiplayer), the command's opcode and 32-bit word, then
// each record as a 32-bit length and its bytes: the weapon's (its loaded
// stack inline), the loose rounds', the armour's.
inline std::string weaponStreamInput(std::uint8_t flags, std::uint8_t opcode, std::uint32_t word,
                                     const std::vector<std::string>& records) {
  std::string out;
  out += static_cast<char>(flags);
  out += static_cast<char>(opcode);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((word >> (8 * i)) & 0xffu);
  for (const std::string& record : records) {
    const auto n = static_cast<std::uint32_t>(record.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xffu);
    out += record;
  }
  return out;
}

// A weapon that owns and embeds whatever its "Ammo" link names, as an
// edited or damaged file may: what it embeds need not be rounds.
class LooseWeapon : public Weapon {
 public:
  static LooseWeapon& make() { return *static_cast<LooseWeapon*>(finishCreate(new LooseWeapon, true)); }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (ammo.isValid()) owned.push_back(ammo);
  }
};

}  // namespace weapon_test
