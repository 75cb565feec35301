#include "game/entity/unusable/weapon_light_table.h"

#include "engine/report/error_record.h"
#include "engine/report/once_per_name.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

// Every light file of the table lives in one folder.
#define KEZ_WEAPON_LIGHT(file) "entities/lights/weapons/" file ".ent"

const WeaponLight weaponLightTable[weaponLightCount] = {
    {"None", "", "", ""},
    {"SingleBulletSmall", KEZ_WEAPON_LIGHT("SingleMuzzleSmall"), "", ""},
    {"SingleBulletLarge", KEZ_WEAPON_LIGHT("SingleMuzzleLarge"), "", ""},
    {"BurstBullet", KEZ_WEAPON_LIGHT("BurstMuzzle"), "", ""},
    {"SingleLaser", KEZ_WEAPON_LIGHT("SingleLaser"), KEZ_WEAPON_LIGHT("Laser"), ""},
    {"BurstLaser", KEZ_WEAPON_LIGHT("BurstLaser"), KEZ_WEAPON_LIGHT("Laser"), ""},
    {"SinglePlasma", KEZ_WEAPON_LIGHT("SinglePlasma"), KEZ_WEAPON_LIGHT("Plasma"),
     KEZ_WEAPON_LIGHT("PlasmaImpact")},
    {"BurstPlasma", KEZ_WEAPON_LIGHT("BurstPlasma"), KEZ_WEAPON_LIGHT("Plasma"),
     KEZ_WEAPON_LIGHT("PlasmaImpact")},
    {"SingleElectric", KEZ_WEAPON_LIGHT("SingleElectric"), KEZ_WEAPON_LIGHT("Electric"),
     KEZ_WEAPON_LIGHT("ElectricImpact")},
    {"BurstElectric", KEZ_WEAPON_LIGHT("BurstElectric"), KEZ_WEAPON_LIGHT("Electric"),
     KEZ_WEAPON_LIGHT("ElectricImpact")},
    {"SingleGuass", KEZ_WEAPON_LIGHT("SingleGuass"), KEZ_WEAPON_LIGHT("Guass"),
     KEZ_WEAPON_LIGHT("GuassImpact")},
    {"BurstGuass", KEZ_WEAPON_LIGHT("BurstGuass"), KEZ_WEAPON_LIGHT("Guass"),
     KEZ_WEAPON_LIGHT("GuassImpact")},
    {"SmallGrenade", "", "", KEZ_WEAPON_LIGHT("SmallGrenade")},
    {"LargeGrenade", "", "", KEZ_WEAPON_LIGHT("LargeGrenade")},
    {"FireGrenade", "", "", KEZ_WEAPON_LIGHT("FireGrenade")},
    {"ElectricGrenade", "", "", KEZ_WEAPON_LIGHT("ElectricGrenade")},
    {"PlasmaGrenade", "", "", KEZ_WEAPON_LIGHT("PlasmaGrenade")},
    {"Rocket", KEZ_WEAPON_LIGHT("LargeMuzzle"), KEZ_WEAPON_LIGHT("Rocket"), KEZ_WEAPON_LIGHT("LargeImpact")},
    {"Tank", KEZ_WEAPON_LIGHT("LargeMuzzle"), KEZ_WEAPON_LIGHT("Rocket"), KEZ_WEAPON_LIGHT("LargeImpact")},
    {"PunchGun", KEZ_WEAPON_LIGHT("PunchGun"), "", ""},
    {"CattleProd", KEZ_WEAPON_LIGHT("CattleProd"), "", ""},
    {"Flamer", KEZ_WEAPON_LIGHT("Flamer"), KEZ_WEAPON_LIGHT("Flame"), KEZ_WEAPON_LIGHT("FlameImpact")},
};

#undef KEZ_WEAPON_LIGHT

void weaponLightNames(std::vector<String>& out) {
  for (const WeaponLight& row : weaponLightTable) out.emplace_back(row.effectName);
}

std::int32_t findWeaponLight(const String& name) {
  for (std::int32_t i = 0; i < weaponLightCount; ++i)
    if (name == weaponLightTable[i].effectName) return i;
  return -1;
}

namespace {

constexpr const char* tableSource = "game/entity/unusable/weapon_light_table";

}  // namespace

const WeaponLight& weaponLightFor(const String& name) {
  const std::int32_t row = findWeaponLight(name);
  if (row >= 0) return weaponLightTable[row];
  // Warnings are not game state: the set only keeps the log short.
  static OncePerName warned;
  if (warned.first(name))
    reportWarning(tableSource, __LINE__, "Light FX %s is no weapon light: the shot gets no lights",
                  name.text());
  return weaponLightTable[0];
}

EntityHandle attachWeaponLight(const char* path, EntityHandle to, const Matrix34& offset) {
  if (path == nullptr || path[0] == '\0') return EntityHandle();
  // An entity already gone (an effect that ended while it started) gets no
  // light: one made for it would shine where its file put it, lighting
  // what is drawn, until its next look finds nothing to follow.
  if (to.isNull() || !to.isValid() || to.get()->destroying != 0) return EntityHandle();
  EntityHandle light = loadEntityFile(path);
  if (light.isNull() || !light.isValid()) return EntityHandle();
  Entity& entity = *light.get();
  if (!entity.isLight()) {
    // A file that makes something else (a mistaken or damaged data file)
    // gives no light: what it made would stay in the World for good, one
    // more with every shot or every start of an effect.
    // Warnings are not game state: the set only keeps the log short.
    static OncePerName warned;
    if (warned.first(String(path)))
      reportWarning(tableSource, __LINE__, "%s holds a %s, not a light: it gives no light", path,
                    entity.className.text());
    entity.destroy();
    return EntityHandle();
  }
  entity.setAttached(to);
  entity.setAttachOffset(offset);
  return light;
}
