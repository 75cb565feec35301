/*
 * Manages ownership in the frame grid of a sprite animation. Frames hand their layer pictures on
 * when moved and release them when destroyed, while the animation holds one reference to each
 * layer palette. Textures are only carried along and never released here.
 */
#include "engine/sprite/sprite_animation.h"

#include <utility>

#include "engine/image/image_zar.h"
#include "engine/image/palette.h"

SpriteFrame::SpriteFrame(SpriteFrame&& other) noexcept
    : left(other.left), top(other.top), right(other.right), bottom(other.bottom) {
  for (int i = 0; i < layerCount; ++i) {
    layers[i] = other.layers[i];
    other.layers[i].image = nullptr;
    other.layers[i].texture = nullptr;
  }
}

// Drops this frame's own pictures before taking the other's, so moving onto itself must return
// early or it would release what it keeps. A texture still set here is overwritten without a
// release, so its owner must have released it already.
SpriteFrame& SpriteFrame::operator=(SpriteFrame&& other) noexcept {
  if (this == &other) return *this;
  for (Layer& layer : layers)
    if (layer.image) layer.image->release();
  left = other.left;
  top = other.top;
  right = other.right;
  bottom = other.bottom;
  for (int i = 0; i < layerCount; ++i) {
    layers[i] = other.layers[i];
    // Without this both frames would release the same reference.
    other.layers[i].image = nullptr;
    other.layers[i].texture = nullptr;
  }
  return *this;
}

SpriteFrame::~SpriteFrame() {
  for (Layer& layer : layers)
    if (layer.image) layer.image->release();
}

SpriteAnimation::~SpriteAnimation() {
  frames.clear();
  for (Palette*& palette : palettes) {
    if (palette) palette->release();
    palette = nullptr;
  }
}

const SpriteFrame* SpriteAnimation::frame(std::size_t step, std::size_t direction) const {
  // The step is tested first because frames[step] may be read only once it is in range.
  if (step >= frames.size() || direction >= frames[step].size()) return nullptr;
  return &frames[step][direction];
}

SpriteFrame* SpriteAnimation::frame(std::size_t step, std::size_t direction) {
  if (step >= frames.size() || direction >= frames[step].size()) return nullptr;
  return &frames[step][direction];
}

void SpriteAnimation::setPalette(int layer, Palette* palette) {
  if (layer < 0 || layer >= SpriteFrame::layerCount) return;
  // Retaining first keeps a palette alive when it is set again on the layer that already holds it.
  if (palette) palette->retain();
  if (palettes[layer]) palettes[layer]->release();
  palettes[layer] = palette;
}
