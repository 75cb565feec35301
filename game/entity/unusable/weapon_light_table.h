#pragma once
// The weapon light table: for each effect name a weapon mode may give as
// its "Light FX", the entity files of the light at the muzzle, the light
// that flies with the projectile and the light of the impact, each holding
// one Light entity; an empty path means no light of that kind.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"

struct WeaponLight {
  const char* effectName;
  const char* muzzleLight;
  const char* projectileLight;
  const char* impactLight;
};

constexpr std::int32_t weaponLightCount = 22;
extern const WeaponLight weaponLightTable[weaponLightCount];

// Appends the effect names in row order (the choices of "Light FX").
void weaponLightNames(std::vector<String>& out);
// The row whose effect name equals the name exactly, searching from row 0;
// -1 when none does.
std::int32_t findWeaponLight(const String& name);
