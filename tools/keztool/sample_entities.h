#pragma once
// The sample data's entity files, written by the game's own entity-file
// writer: a light and a character of the race "KEZ", the 18 demo
// characters of network games and the campaign's starting character.

#include <cstddef>
#include <filesystem>

// The campaign's starting character.
inline constexpr const char* sampleCampaignCharacter = "entities/characters/demo/wanderer.ent";

// Writes "entities/sample_light.ent", "entities/sample_tribal.ent", the
// demo characters and the campaign character under the data folder core.
// False when one cannot be written.
bool writeSampleEntities(const std::filesystem::path& core);
inline constexpr std::size_t sampleEntityFileCount = 2 + 18 + 1;
