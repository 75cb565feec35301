#pragma once
// What characters say and what the player reads: the speech nodes of a
// mission, the briefs collected during play and the debrief entries.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/string/string.h"

struct SpeechNode {
  static constexpr int lineCount = 6;
  static constexpr std::uint8_t chatNode = 0;
  static constexpr std::uint8_t speechNode = 1;

  std::uint8_t type = chatNode;
  // Entities name their click and random speech nodes by it.
  String name;
  // Text keys of the lines in the speech dictionary; an empty key is no
  // line.
  std::array<String, lineCount> lineKeys;
  // The script event of each line; may be empty.
  std::array<String, lineCount> lineEvents;
  // The script event of a line whose own event is empty.
  String event;
};

// The texts of one brief, in the order they arrived.
using BriefLines = std::vector<String>;

struct Debrief {
  std::int32_t position = 0;
  String textKey;
};
