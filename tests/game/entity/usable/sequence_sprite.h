#pragma once
// The sprite files the usable objects' tests write: the named sequences,
// each of the given steps (two frames unless told), in one direction, of a
// footprint and picture size.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/sprite_parts.h"

struct SequenceSpriteShape {
  std::uint8_t cellsX = 2, cellsY = 4, cellsZ = 1;
  std::int32_t width = 8, height = 16;
};

inline std::string sequenceSpriteBytes(const char* path, const std::vector<const char*>& names,
                                       const SequenceSpriteShape& shape = {},
                                       const std::vector<std::int16_t>& steps = {0, 1}) {
  Sprite sprite(path);
  sprite.sizeX = shape.cellsX;
  sprite.sizeY = shape.cellsY;
  sprite.sizeZ = shape.cellsZ;
  sprite.animations = {sprite_parts::blankAnimation(2, 1, shape.width, shape.height)};
  for (const char* name : names) sprite.infos.push_back(sprite_parts::record(name, 0, steps));
  return map_data::spriteFileBytes(sprite);
}
