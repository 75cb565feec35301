#pragma once
// A sprite animation: a grid of frames, one row per frame step and one
// column per facing direction. Every frame has a screen rectangle and up
// to four layer pictures, each drawn through its own layer palette so that
// base colours, skin, hair and team colour recolour apart. The map reads
// only the geometry; a render cache makes a second animation with the
// same layout and loads the pictures into it.

#include <cstdint>
#include <vector>

#include "engine/object/object.h"
#include "engine/string/string.h"

class ImageZAR;
class Palette;
class Sprite;

// One frame. Layers in index order: 0 base, 1 skin, 2 hair, 3 team colour;
// layer i is drawn through palette i of its animation.
struct SpriteFrame {
  static constexpr int layerCount = 4;

  struct Layer {
    // The picture's position relative to the frame rectangle's top-left
    // corner.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Owned reference, or none.
    ImageZAR* image = nullptr;
    // A counted texture reference the hardware renderer makes of the
    // picture and its sprite cache releases; none otherwise.
    Object* texture = nullptr;
  };

  // All zero, no pictures.
  SpriteFrame() = default;
  // Frames own their pictures: they move, they are not copied.
  SpriteFrame(const SpriteFrame&) = delete;
  SpriteFrame& operator=(const SpriteFrame&) = delete;
  SpriteFrame(SpriteFrame&& other) noexcept;
  SpriteFrame& operator=(SpriteFrame&& other) noexcept;
  // Releases the four pictures (textures belong to the renderer that made
  // them and are released by it first).
  ~SpriteFrame();

  // The frame's screen rectangle relative to the sprite origin.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  Layer layers[layerCount];
};

class SpriteAnimation : public Object {
 public:
  // The usage an animation counts at construction.
  static constexpr std::uint32_t baseUsage = 464;

  // No frames, no layer palettes (a geometry-only animation draws nothing;
  // the render caches' animations get theirs), everything else empty.
  SpriteAnimation() = default;
  SpriteAnimation(const SpriteAnimation&) = delete;
  SpriteAnimation& operator=(const SpriteAnimation&) = delete;
  // Releases the name, the palettes and every layer picture.
  ~SpriteAnimation() override;

  String className() const override { return "SpriteAnimation"; }
  std::uint32_t memoryUsage() const override { return usage; }

  // The most directions an animation may have: an entity keeps the one it
  // faces as a signed byte, which it also saves.
  static constexpr std::uint32_t maxDirections = 127;

  // The number of frame steps, and of directions (those of step 0).
  std::size_t stepCount() const { return frames.size(); }
  std::size_t directionCount() const { return frames.empty() ? 0 : frames[0].size(); }
  // The frame of a step and direction, or null outside the grid.
  const SpriteFrame* frame(std::size_t step, std::size_t direction) const;
  SpriteFrame* frame(std::size_t step, std::size_t direction);
  // Holds the palette (null allowed) as layer's palette, releasing the old
  // one.
  void setPalette(int layer, Palette* palette);

  // By frame step, then by direction; every step has as many directions.
  std::vector<std::vector<SpriteFrame>> frames;
  // The layer palettes in layer order, one reference each, or none.
  Palette* palettes[SpriteFrame::layerCount] = {nullptr, nullptr, nullptr, nullptr};
  // Where this animation's "<spranim_img>" block starts in the sprite file;
  // 0 until read.
  std::int32_t imageOffset = 0;
  // The number a render cache gives the animation on first use; 0 until
  // then, kept across caches.
  std::int32_t cacheId = 0;
  String name;
  // The sprite the animation belongs to; set by a render cache before it
  // loads the pictures. Not owned.
  Sprite* sprite = nullptr;
  // What memoryUsage answers: baseUsage, or what a render cache counts for
  // the textures it makes.
  std::uint32_t usage = baseUsage;
};
