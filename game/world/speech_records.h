#pragma once
// What characters say and what the player reads: the speech nodes of a
// mission, the briefs collected during play and the debrief entries.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/string/string.h"

class BIStream;
class BOStream;

struct SpeechNode {
  static constexpr const char* tag = "<speech_node>";
  static constexpr std::int32_t version = 3;
  // The speech list's tag, and the older spelling that still reads.
  static constexpr const char* listTag = "<speechList>";
  static constexpr const char* oldListTag = "<speachList>";
  static constexpr std::int32_t listVersion = 1;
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

  // "<speech_node>" version 3: type, name, six times key and event, the
  // node's event. Version 1 has no node event; version 2 has three Strings
  // a line (key, event, node event) and keeps the sixth line's node event.
  // Another tag warns "invalid speech node".
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  bool operator==(const SpeechNode&) const = default;
};

// The texts of one brief, in the order they arrived.
using BriefLines = std::vector<String>;

struct Debrief {
  std::int32_t position = 0;
  String textKey;
};
