#pragma once
// The parts the sample data's sprite files are made of: animations painted
// layer by layer, each layer's pictures over one palette; the sequence
// records that play them; and the file of a sprite's box, origin,
// animations and records, written with the sprite writer.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/image/rect.h"
#include "engine/sprite/sprite.h"
#include "tools/keztool/sample_locale.h"

class Image32;
class SpriteAnimation;

// One layer of every frame of an animation, drawn by paint(step,
// direction) and placed at the layer's position in the frame.
struct LayerDesign {
  Point at;
  std::function<Image32*(int step, int direction)> paint;
};

// An animation of the given steps and directions, every frame the
// rectangle (0, 0, width, height); each layer's pictures share one palette.
SpriteAnimation* paintAnimation(const char* name, int steps, int directions, Point frameSize,
                                const std::vector<LayerDesign>& layers);

// The record of the name playing the animation of the index by the step
// script; stride: how far each step carries a walking actor.
AnimationInfo record(const char* name, std::uint16_t animation, std::vector<std::int16_t> steps,
                     float stride = 0.0f);

// The sprite file at the path: a box of sx x sy x sz cells whose foot is
// at origin in its frames, with the animations (it takes them) and the
// records.
SampleFile spriteFile(const char* path, std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, Point origin,
                      std::vector<SpriteAnimation*> animations, std::vector<AnimationInfo> records);
