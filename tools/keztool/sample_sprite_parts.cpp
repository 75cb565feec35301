/*
 * Builds sprites from paint callbacks and serialises them to bytes. Callers paint animations
 * first, make the records that refer to them by index, then hand both lists over to be written as
 * one file. A layer's palette spans all its steps and directions, so its pictures are painted
 * together before any frame is filled.
 */
#include "tools/keztool/sample_sprite_parts.h"

#include <utility>

#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_writer.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/sample_art.h"
#include "tools/keztool/sample_paint.h"

SpriteAnimation* paintAnimation(const char* name, int steps, int directions, Point frameSize,
                                const std::vector<LayerDesign>& layers) {
  auto* animation = new SpriteAnimation;
  animation->name = name;
  animation->frames.resize(static_cast<std::size_t>(steps));
  for (auto& step : animation->frames) {
    step.resize(static_cast<std::size_t>(directions));
    for (SpriteFrame& frame : step) {
      frame.right = frameSize.x;
      frame.bottom = frameSize.y;
    }
  }
  // Designs beyond SpriteFrame::layerCount are silently dropped, and their paint is not called.
  for (std::size_t l = 0; l < layers.size() && l < SpriteFrame::layerCount; ++l) {
    std::vector<Image32*> pictures;
    for (int s = 0; s < steps; ++s)
      for (int d = 0; d < directions; ++d) pictures.push_back(layers[l].paint(s, d));
    Palette* palette = nullptr;
    std::vector<ImageZAR*> images = sharedPalettePictures(pictures, &palette);
    animation->setPalette(static_cast<int>(l), palette);
    palette->release();
    // Walks the images in the order they were painted, directions within steps: with 8 directions,
    // step 2, direction 3 is image 2 * 8 + 3 = 19. Both loop nests must keep the same order.
    std::size_t i = 0;
    for (int s = 0; s < steps; ++s)
      for (int d = 0; d < directions; ++d, ++i) {
        SpriteFrame::Layer& layer =
            animation->frames[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)].layers[l];
        layer.x = layers[l].at.x;
        layer.y = layers[l].at.y;
        layer.image = images[i];
      }
    for (Image32* picture : pictures) picture->release();
  }
  return animation;
}

AnimationInfo record(const char* name, std::uint16_t animation, std::vector<std::int16_t> steps,
                     float stride) {
  return AnimationInfo::playing(name, animation, std::move(steps), stride);
}

SampleFile spriteFile(const char* path, std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, Point origin,
                      std::vector<SpriteAnimation*> animations, std::vector<AnimationInfo> records) {
  Sprite sprite(path);
  sprite.sizeX = sx;
  sprite.sizeY = sy;
  sprite.sizeZ = sz;
  sprite.originX = origin.x;
  sprite.originY = origin.y;
  sprite.auxByte = 0;
  sprite.animations = std::move(animations);
  // A record's animation number is a position in the animations list, so reordering that list
  // means renumbering the records.
  sprite.infos = std::move(records);
  return {path, writtenBytes(path, [&](BOStream& out) { return writeSpriteFile(out, sprite); })};
}
