#pragma once
// The map part of a mission file, the section "<mapManager>" that
// MapManager::read and MapManager::write handle (version 50 written,
// 1 to 50 read):
//
//   header "<mapManager>" 50
//   ambient colour, sun colour, sun direction (3 floats each; the
//     direction is written and skipped on reading)      from version 12
//   limits box (x0 × 4, 128, z0 × 4, x1 × 4, 128, z1 × 4)  from version 18
//   u32 tile name count N, N Strings (index 0 the none entry)
//   N - 1 "<tile>" records                  from 12; before, the tile files
//   u32 total placement count T                           from version 16
//   bounds box, u32 region count, the "<region>" records in grid order
//   the groups section                                     from version 7
//
// and the group record of the groups section, MapGroup.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"

class BIStream;
class BOStream;

// A group of placements that the scene treats together, above all the
// parts of one roof. Stored: its name, then (section versions above 7) its
// child list and its aux list, each a u32 count and that many int32.
struct MapGroup {
  // State 0, empty name, empty lists, timer and previous state 0.
  MapGroup() = default;

  // Reads a record of a section of the given version: both lists emptied,
  // the name, the lists from version 8, then state 0, previous state 1 and
  // timer 0. A list count the bytes left cannot hold is refused (fail
  // bit); a list stops at its first failed read. True when the stream has
  // not failed.
  bool read(BIStream& stream, std::int32_t version);
  // The name and both lists. True when the stream has not failed.
  bool write(BOStream& stream) const;

  // 0 normal, 1 popped; other values stay until the hold runs out.
  std::int32_t state = 0;
  // The state at the previous tick of the groups.
  std::int32_t previousState = 0;
  // Passes left before the state falls back to 0; 200 when just popped.
  std::uint8_t holdTimer = 0;
  String name;
  // Child groups: the low 16 bits of each entry index the group list.
  std::vector<std::int32_t> children;
  // Kept and stored with the group; nothing here reads it.
  std::vector<std::int32_t> auxList;
};
