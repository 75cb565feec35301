#pragma once
// The sample data's entity files, written by the game's own entity-file
// writer: a light and a character of the race "KEZ", the 18 demo
// characters of network games, the campaign's starting character, the
// punch and kick weapons the sample race table names, a pistol and a
// grenade, two stacks of its rounds and a leather armour, each with a
// sprite that shows it lying on the map.

#include <cstddef>
#include <filesystem>

// The campaign's starting character.
inline constexpr const char* sampleCampaignCharacter = "entities/characters/demo/wanderer.ent";

// The sample pistol, a weapon with a sound type ("pistolLight").
inline constexpr const char* samplePistol = "entities/weapons/sample_pistol.ent";
// A grenade: thrown, it goes off (radius 4, up to 20 points).
inline constexpr const char* sampleGrenade = "entities/weapons/sample_grenade.ent";
// Stacks of the pistol's "9mm" rounds of the variants "Ball" and "Armour
// Piercing".
inline constexpr const char* sampleBallRounds = "entities/ammo/sample_9mm_ball.ent";
inline constexpr const char* samplePiercingRounds = "entities/ammo/sample_9mm_ap.ent";
// Armour of the type "Leather", which dresses a wearer of the race "KEZ"
// in "sprites/characters/LeatherMale.spr".
inline constexpr const char* sampleLeatherArmour = "entities/armour/sample_leather_armour.ent";
// The item sprites, and the sprite files written with them.
inline constexpr const char* samplePistolSprite = "sprites/items/sample_pistol.spr";
inline constexpr const char* sampleGrenadeSprite = "sprites/items/sample_grenade.spr";
inline constexpr const char* sampleAmmoSprite = "sprites/items/sample_ammo.spr";
inline constexpr const char* sampleArmourSprite = "sprites/items/sample_armour.spr";

// The light files the weapon light table names, each once.
inline constexpr std::size_t sampleWeaponLightCount = 31;
// Writes "entities/sample_light.ent", "entities/sample_tribal.ent", the
// demo characters, the campaign character, the unarmed weapons
// "entities/weapons/Punches/sample_jab.ent", ".../sample_hook.ent" and
// "entities/weapons/Kicks/sample_kick.ent", the pistol, the grenade, the
// rounds, the armour and the weapon lights under the data folder core,
// whose item sprites must be written already. False when one cannot be
// written.
bool writeSampleEntities(const std::filesystem::path& core);
inline constexpr std::size_t sampleEntityFileCount = 2 + 18 + 1 + 3 + 1 + 4 + sampleWeaponLightCount;
