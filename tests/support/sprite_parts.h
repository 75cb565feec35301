#pragma once
// The parts of the sprites that tests write: an animation of frames without
// pictures, and a sequence record of an animation's step script.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"

namespace sprite_parts {

// An animation of steps x directions frames, each the rectangle (0, 0,
// width, height).
inline SpriteAnimation* blankAnimation(std::size_t steps, std::size_t directions, std::int32_t width,
                                       std::int32_t height) {
  auto* animation = new SpriteAnimation;
  animation->frames.resize(steps);
  for (auto& step : animation->frames) {
    step.resize(directions);
    for (SpriteFrame& frame : step) {
      frame.right = width;
      frame.bottom = height;
    }
  }
  return animation;
}

// The sequence of the name playing the animation of the index by the step
// script; stride: how far each step carries a walking actor.
inline AnimationInfo record(const char* name, std::uint16_t animation, std::vector<std::int16_t> steps,
                            float stride = 0.0f) {
  return AnimationInfo::playing(name, animation, std::move(steps), stride);
}

}  // namespace sprite_parts
