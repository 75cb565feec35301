#pragma once
// The small value types that records declare as fields of their own kind
// (see estream.h): what an inventory list holds, the colour remap of a
// sprite layer, the trigger values (modifier, random range, quantity type,
// player selection) and the qualified number. Each is streamed member by
// member in the order declared here, and two values are equal only when
// every member is (floats compared exactly, texts as text).

#include <cstdint>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/string/string.h"
#include "engine/string/string_pair.h"

// One line of an inventory list: which item entity file, how many carried,
// and how many of those cannot be looted. On disk the two counts come first
// and the path last.
struct InventoryEntry {
  String entPath;
  std::int32_t count = 0;
  std::int32_t nonLootableCount = 0;

  friend bool operator==(const InventoryEntry& a, const InventoryEntry& b) {
    return a.entPath == b.entPath && a.count == b.count && a.nonLootableCount == b.nonLootableCount;
  }
};

// What a character or container carries, in order.
using InventoryList = std::vector<InventoryEntry>;

// How a sprite layer is tinted: a colour (white leaves the layer as drawn)
// and two amounts, in the order the palette's colourise takes them. Five
// floats on disk.
struct ColorRemap {
  ColorVector color = ColorVector::white;
  float blend = 0.0f;
  float desaturation = 0.0f;

  friend bool operator==(const ColorRemap& a, const ColorRemap& b) = default;
};

// A trigger action's "Set Modifier" value: the operation ("Set", "Add",
// "Subtract" as the editor offers them) and a range. What they mean is the
// action's concern.
struct ModifierValue {
  std::uint8_t operation = 0;
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;

  friend bool operator==(const ModifierValue& a, const ModifierValue& b) = default;
};

// What a trigger counts: a condition and a unit (the editor's default is
// "Alive" with nothing chosen). Two texts on disk.
using QuantityType = StringPair;

// A trigger's random number range.
struct RandomRange {
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;

  friend bool operator==(const RandomRange& a, const RandomRange& b) = default;
};

// Which player a trigger means: a selection mode, then a player index. The
// editors' player chooser fills it; the stream only copies, compares and
// stores its two bytes.
struct PlayerSelection {
  std::uint8_t mode = 0;
  std::uint8_t playerIndex = 0;

  friend bool operator==(const PlayerSelection& a, const PlayerSelection& b) = default;
};
