#pragma once
// The sample data's entity files, written by the game's own entity-file
// writer: a light and a character of the race "KEZ".

#include <cstddef>
#include <filesystem>

// Writes "entities/sample_light.ent" and "entities/sample_tribal.ent"
// under the data folder core. False when either cannot be written.
bool writeSampleEntities(const std::filesystem::path& core);
inline constexpr std::size_t sampleEntityFileCount = 2;
