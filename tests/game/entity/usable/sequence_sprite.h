#pragma once
// The sprite files the usable objects' tests write: the named sequences,
// two steps each, in one direction, of a footprint and picture size.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "tests/support/map_data_tree.h"

struct SequenceSpriteShape {
  std::uint8_t cellsX = 2, cellsY = 4, cellsZ = 1;
  std::int32_t width = 8, height = 16;
};

inline std::string sequenceSpriteBytes(const char* path, const std::vector<const char*>& names,
                                       const SequenceSpriteShape& shape = {}) {
  Sprite sprite(path);
  sprite.sizeX = shape.cellsX;
  sprite.sizeY = shape.cellsY;
  sprite.sizeZ = shape.cellsZ;
  auto* animation = new SpriteAnimation;
  animation->frames.resize(2);
  for (auto& step : animation->frames) {
    step.resize(1);
    step[0].right = shape.width;
    step[0].bottom = shape.height;
  }
  sprite.animations = {animation};
  for (const char* name : names) {
    AnimationInfo info;
    info.name = name;
    info.animationIndex = 0;
    info.steps = {0, 1};
    info.stepValues.assign(2, 0.0f);
    sprite.infos.push_back(info);
  }
  return map_data::spriteFileBytes(sprite);
}
