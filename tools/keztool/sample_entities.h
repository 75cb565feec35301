#pragma once
// The sample data's entity files, written by the game's own entity-file
// writer: a light and a character of the race "KEZ", the 18 demo
// characters of network games, the campaign's starting character, the
// punch and kick weapons the sample race table names and a pistol.

#include <cstddef>
#include <filesystem>

// The campaign's starting character.
inline constexpr const char* sampleCampaignCharacter = "entities/characters/demo/wanderer.ent";

// The sample pistol, a weapon with a sound type ("pistolLight").
inline constexpr const char* samplePistol = "entities/weapons/sample_pistol.ent";

// Writes "entities/sample_light.ent", "entities/sample_tribal.ent", the
// demo characters, the campaign character, the unarmed weapons
// "entities/weapons/Punches/sample_jab.ent", ".../sample_hook.ent" and
// "entities/weapons/Kicks/sample_kick.ent", and the pistol under the data
// folder core. False when one cannot be written.
bool writeSampleEntities(const std::filesystem::path& core);
inline constexpr std::size_t sampleEntityFileCount = 2 + 18 + 1 + 3 + 1;
