#pragma once
// The weapon light table: for each effect name a weapon mode may give as
// its "Light FX", the entity files of the light at the muzzle, the light
// that flies with the projectile and the light of the impact, each holding
// one Light entity; an empty path means no light of that kind.

#include <cstdint>
#include <vector>

#include "engine/math/matrix34.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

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
// The row of a mode's "Light FX": a name in no row is treated as row 0
// "None" (no lights), with one warning the first time each such name is
// met. Every caller that lights a shot goes through it.
const WeaponLight& weaponLightFor(const String& name);
// Loads the light entity file (none for an empty path), attaches it to the
// entity with the offset and answers its handle (the lights of shots, and
// the light an effect spawner gives its effect); a file that does not load,
// or gives no light, gives the null handle and nothing is reported; a file
// that makes something other than a light gives the null handle too, with
// a warning, and what it made is destroyed. An entity that is gone or
// going (null, stale, destroyed) gets no light.
EntityHandle attachWeaponLight(const char* path, EntityHandle to, const Matrix34& offset);
