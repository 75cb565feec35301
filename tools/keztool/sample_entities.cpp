#include "tools/keztool/sample_entities.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "game/core/game_data.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tools/keztool/sample_sprites.h"
#include "tools/keztool/sample_world.h"

namespace {

// One unarmed blow of the sample race table's rows: a weapon of the item
// type "Unarmed" that rolls the unarmed skill at arm's (or leg's) length;
// its mode's animation picks the attack sound (Attack1 for "One", else
// Attack2) and the sequence.
bool saveUnarmedWeapon(const char* path, const char* name, const char* animation, const char* cost,
                       std::int32_t minDamage, std::int32_t maxDamage) {
  auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
  weapon->displayName = name;
  weapon->itemType = "Unarmed";
  weapon->soundType = "punch";
  weapon->minDamage = minDamage;
  weapon->maxDamage = maxDamage;
  WeaponMode& mode = weapon->modes[0];
  mode.enabled = true;
  mode.weaponSkill = "unarmed";
  mode.animationName = animation;
  mode.rangeClass = "Hand2Hand";
  mode.maximumRange = 1.0f;
  mode.spread = "None";
  mode.actionCost = cost;
  const bool saved = saveEntityFile(path, weapon->handle);
  weapon->destroy();
  return saved;
}

// A light pistol of "9mm" rounds, twelve to a magazine: single shots, or
// bursts of three.
bool saveSamplePistol() {
  auto* pistol = static_cast<Weapon*>(Weapon::classType.create(true));
  pistol->displayName = "Sample Pistol";
  pistol->itemType = "Pistol";
  pistol->soundType = "pistolLight";
  pistol->ammoType = "9mm";
  pistol->magazineCapacity = 12;
  pistol->minDamage = 8;
  pistol->maxDamage = 14;
  pistol->weight = 2.0f;
  pistol->setSprite(samplePistolSprite);
  // Its shots fly, and show where they land.
  pistol->projectileSprite = sampleBulletSprite;
  struct ModeDesign {
    const char* animation;
    const char* spread;
    std::int32_t ammoUsage;
    const char* actionCost;
    bool canCallShot;
  };
  const ModeDesign designs[] = {{"Single", "None", 1, "Ranged Single", true},
                                {"Burst", "Burst", 3, "Ranged Burst", false}};
  for (std::size_t i = 0; i < std::size(designs); ++i) {
    WeaponMode& mode = pistol->modes[i];
    mode.enabled = true;
    mode.weaponSkill = "smallGuns";
    mode.animationName = designs[i].animation;
    mode.rangeClass = "Short";
    mode.maximumRange = 15.0f;
    mode.spread = designs[i].spread;
    mode.ammoUsage = designs[i].ammoUsage;
    mode.actionCost = designs[i].actionCost;
    mode.canCallShot = designs[i].canCallShot;
    mode.hasProjectile = true;
    mode.lightFx = "SingleBulletSmall";
    mode.impactFx = sampleBulletHitSprite;
  }
  const bool saved = saveEntityFile(samplePistol, pistol->handle);
  pistol->destroy();
  return saved;
}

// A grenade: no magazine, thrown once, and it explodes.
bool saveSampleGrenade() {
  auto* grenade = static_cast<Weapon*>(Weapon::classType.create(true));
  grenade->displayName = "Sample Grenade";
  grenade->magazineCapacity = 0;
  grenade->damageBaseType = "explode";
  grenade->damageRadius = 4.0f;
  grenade->minDamage = 10;
  grenade->maxDamage = 20;
  grenade->weight = 1.0f;
  grenade->setSprite(sampleGrenadeSprite);
  grenade->projectileSprite = sampleThrownGrenadeSprite;
  WeaponMode& mode = grenade->modes[0];
  mode.enabled = true;
  mode.weaponSkill = "throwing";
  mode.animationName = "Throw";
  mode.rangeClass = "Thrown";
  mode.maximumRange = 20.0f;
  mode.spread = "None";
  mode.actionCost = "Throw";
  mode.hasProjectile = true;
  mode.destroyOnUse = true;
  mode.impactFx = sampleExplosionSprite;
  const bool saved = saveEntityFile(sampleGrenade, grenade->handle);
  grenade->destroy();
  return saved;
}

bool saveSampleRounds(const char* path, const char* name, const char* variant, std::int32_t count) {
  auto* rounds = static_cast<Ammo*>(Ammo::classType.create(true));
  rounds->displayName = name;
  rounds->ammoType = "9mm";
  rounds->ammoVariant = variant;
  rounds->count = count;
  rounds->weight = 0.02f;
  rounds->impactSound = "bulletHit";
  rounds->impactFx = sampleBulletHitSprite;
  rounds->setSprite(sampleAmmoSprite);
  const bool saved = saveEntityFile(path, rounds->handle);
  rounds->destroy();
  return saved;
}

// Leather armour: a point of agility less, and the leather sprite set.
bool saveSampleArmour() {
  auto* armour = static_cast<Armour*>(Armour::classType.create(true));
  armour->displayName = "Leather Armour";
  armour->itemType = "Leather";
  armour->weight = 8.0f;
  armour->effect.stats[Stats::agility] = -1;
  armour->setSprite(sampleArmourSprite);
  const bool saved = saveEntityFile(sampleLeatherArmour, armour->handle);
  armour->destroy();
  return saved;
}

// The rounds and the armour, each in a folder of its kind.
bool writeSampleItems(const std::filesystem::path& core) {
  std::error_code error;
  std::filesystem::create_directories(core / "entities/ammo", error);
  std::filesystem::create_directories(core / "entities/armour", error);
  if (error) return false;
  return saveSampleRounds(sampleBallRounds, "9mm Ball", "Ball", 24) &&
         saveSampleRounds(samplePiercingRounds, "9mm Armour Piercing", "Armour Piercing", 12) &&
         saveSampleArmour();
}

// The colour and reach of a weapon light by the family its file names.
struct WeaponLightLook {
  const char* family;
  ColorVector colour;
  float radius;
};

const WeaponLightLook weaponLightLooks[] = {
    {"Laser", {1.0f, 0.25f, 0.2f}, 2.5f},     {"Plasma", {0.35f, 1.0f, 0.4f}, 3.0f},
    {"Electric", {0.5f, 0.7f, 1.0f}, 3.0f},   {"Guass", {0.4f, 0.95f, 1.0f}, 3.0f},
    {"Grenade", {1.0f, 0.6f, 0.25f}, 5.0f},   {"Rocket", {1.0f, 0.75f, 0.35f}, 3.0f},
    {"Flame", {1.0f, 0.45f, 0.1f}, 3.5f},     {"Flamer", {1.0f, 0.45f, 0.1f}, 2.5f},
    {"CattleProd", {0.6f, 0.8f, 1.0f}, 1.5f}, {"PunchGun", {1.0f, 0.85f, 0.5f}, 1.5f},
};

// Every light file the weapon light table names, once each: a coloured
// light, the muzzle flashes warm and short, the impacts wide.
bool writeWeaponLights(const std::filesystem::path& core) {
  std::error_code error;
  std::filesystem::create_directories(core / "entities/lights/weapons", error);
  if (error) return false;
  std::vector<std::string> written;
  for (const WeaponLight& row : weaponLightTable) {
    for (const char* path : {row.muzzleLight, row.projectileLight, row.impactLight}) {
      const std::string file(path);
      if (file.empty() || std::find(written.begin(), written.end(), file) != written.end()) continue;
      written.push_back(file);
      auto* light = static_cast<Light*>(Light::classType.create(true));
      light->internalName = String(file.substr(file.rfind('/') + 1).c_str());
      light->displayName = light->internalName;
      light->color1 = ColorVector{1.0f, 0.85f, 0.45f};
      light->radius = 2.5f;
      for (const WeaponLightLook& look : weaponLightLooks) {
        if (file.find(look.family) != std::string::npos) {
          light->color1 = look.colour;
          light->radius = look.radius;
        }
      }
      // An impact lights more of the ground than its flight.
      if (file.find("Impact") != std::string::npos) light->radius = 4.0f;
      light->setNextEngineThink(0.0f);
      const bool saved = saveEntityFile(String(file.c_str()), light->handle);
      light->destroy();
      if (!saved) return false;
    }
  }
  return written.size() == sampleWeaponLightCount;
}

}  // namespace

bool writeSampleEntities(const std::filesystem::path& core) {
  std::error_code error;
  std::filesystem::create_directories(core / "entities", error);
  if (error) return false;
  const MountedFolder mounted(core);
  OwnWorld scope;

  // A warm lamp that reaches five metres.
  auto* light = static_cast<Light*>(Light::classType.create(true));
  light->displayName = "Sample Light";
  light->internalName = "sample_light";
  light->radius = 5.0f;
  light->color1 = ColorVector{1.0f, 0.85f, 0.6f};
  // A file is a template: it carries no think time of this World's clock.
  light->setNextEngineThink(0.0f);
  const bool lightSaved = saveEntityFile("entities/sample_light.ent", light->handle);
  light->destroy();
  if (!lightSaved) return false;

  // A character of the race "KEZ" for the human player, with a tinted skin
  // and team colour, in the sprite file the sprite-set rules give a male of
  // its type without armour (the sample character sprite). It starts as a
  // new character of its race, with its hit points and action points full.
  gameData.create();
  auto* tribal = static_cast<Actor*>(Actor::classType.create(true));
  tribal->displayName = "Tribal";
  tribal->internalName = "sample_tribal";
  tribal->itemType = "KEZ";
  tribal->playerIndex = 1;
  tribal->resetForRace();
  tribal->attributes.recompute();
  tribal->status.hitPoints = tribal->attributes.effective.derived[Derived::maxHitPoints];
  tribal->status.actionPoints =
      static_cast<float>(tribal->attributes.effective.derived[Derived::maxActionPoints]);
  tribal->setSprite(characterSpritePath("Male", tribal->itemType, "None"));
  tribal->remaps[BaseEntity::SkinRemap] = ColorRemap{ColorVector{0.85f, 0.65f, 0.5f}, 0.4f, 0.0f};
  tribal->remaps[BaseEntity::TeamRemap] = ColorRemap{ColorVector{0.2f, 0.4f, 1.0f}, 0.6f, 0.0f};
  tribal->setNextEngineThink(0.0f);
  tribal->setNextGameThink(0);
  bool saved = saveEntityFile("entities/sample_tribal.ent", tribal->handle);

  // The squad choice of network games offers the 18 demo characters, and a
  // campaign starts with its own character: the same tribal under their
  // names, of no player until they are spawned.
  tribal->playerIndex = 0;
  std::filesystem::create_directories(core / "entities/special/multiplayer_demo_chars", error);
  std::filesystem::create_directories(core / "entities/characters/demo", error);
  if (error) saved = false;
  for (std::size_t i = 0; saved && i < demoCharacterCount; ++i) {
    String name = demoCharacterFiles[i];
    tribal->displayName = name.substr(0, name.length() - 4);
    saved = saveEntityFile(String(demoCharacterFolder) + demoCharacterFiles[i], tribal->handle);
  }
  tribal->displayName = "Wanderer";
  if (saved) saved = saveEntityFile(sampleCampaignCharacter, tribal->handle);
  tribal->destroy();
  if (!saved) return false;

  // The unarmed weapons of the race table's punch and kick rows, and a
  // weapon with a sound type.
  std::filesystem::create_directories(core / "entities/weapons/Punches", error);
  std::filesystem::create_directories(core / "entities/weapons/Kicks", error);
  if (error) return false;
  return saveUnarmedWeapon("entities/weapons/Punches/sample_jab.ent", "Jab", "One", "H2H (Jab)", 1, 3) &&
         saveUnarmedWeapon("entities/weapons/Punches/sample_hook.ent", "Hook", "Two", "H2H (Punch)", 2, 5) &&
         saveUnarmedWeapon("entities/weapons/Kicks/sample_kick.ent", "Kick", "Two", "H2H (Kick)", 2, 4) &&
         saveSamplePistol() && saveSampleGrenade() && writeSampleItems(core) && writeWeaponLights(core);
}
