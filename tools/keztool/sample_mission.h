#pragma once
// The sample mission "missions/sample.mission", written by the World's own
// mission writer as version 59: the sample map with a door, a step and an
// exit grid; the scenery, a human side on the Wardens' team and a computer
// side on the Raiders' (hostile to each other); a zone round the room, a
// timer, a variable, an objective; the multiplayer header (game mode 1,
// the speech file "missions/sample.txt"); a chat node and a speech node.
// With it its speech file and "locale/game/generic_mission.txt", whose
// "MISSION_sample_BRIEF" is the mission's brief.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

inline constexpr const char* sampleMissionPath = "missions/sample.mission";

// The speech file and the generic speech texts.
std::vector<SampleFile> sampleMissionTexts();
// Writes the mission under the data folder core over the map section given;
// false when it cannot be written.
bool writeSampleMission(const std::filesystem::path& core, const std::string& mapSection);
