// Reads a sprite file from arbitrary bytes as the map's sprite table and
// the renderers' caches do: the geometry, then every animation's picture
// block at the position the animation records. The answers the entities
// ask for stay within bounds; a sprite that reads whole is written back and
// reads again with the same layout.
//
// The first byte chooses whether the stream can tell its size (bit 7).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"
#include "engine/sprite/sprite_writer.h"
#include "engine/stream/binary_stream.h"
#include "tests/fuzz/map_fuzz.h"

using map_fuzz::check;

namespace {

void checkLayout(const Sprite& sprite) {
  for (std::size_t a = 0; a < sprite.animations.size(); ++a) {
    const SpriteAnimation* animation = sprite.animations[a];
    check(animation != nullptr);
    for (const auto& step : animation->frames) check(step.size() == animation->directionCount());
    check(animation->directionCount() <= SpriteAnimation::maxDirections);
    check(sprite.frameCount(static_cast<std::int32_t>(a)) >= 1);
  }
  check(sprite.infos.size() <= Sprite::maxRecords);
  for (std::size_t r = 0; r < sprite.infos.size(); ++r) {
    check(sprite.infos[r].steps.size() == sprite.infos[r].stepValues.size());
    check(sprite.infos[r].steps.size() <= AnimationInfo::maxSteps);
    sprite.animationName(static_cast<std::int32_t>(r));
    check(sprite.findAnimation(sprite.infos[r].name) <= static_cast<std::int32_t>(r));
  }
  sprite.animationInfo(static_cast<std::uint16_t>(sprite.infos.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const bool sizeless = (choice & 0x80) != 0;
  std::vector<std::uint8_t> bytes(size > 0 ? data + 1 : data, data + size);

  auto* sprite = new Sprite("fuzz.spr");
  bool whole = false;
  {
    BIStream in(false, map_fuzz::fileOver(bytes.data(), bytes.size(), sizeless));
    sprite->read(in);
    whole = !in.failed();
  }
  checkLayout(*sprite);
  if (whole) {
    // Each animation's pictures, as a render cache loads them.
    for (SpriteAnimation* geometry : sprite->animations) {
      BIStream in(false, map_fuzz::fileOver(bytes.data(), bytes.size(), sizeless));
      in.seek(geometry->imageOffset);
      SpriteAnimation* images = SpriteData::createAnimation(*geometry);
      SpriteData::readImages(*images, in);
      check(images->frames.size() == geometry->frames.size());
      if (!in.failed()) {
        for (const auto& step : images->frames)
          for (const SpriteFrame& frame : step)
            for (int l = 0; l < SpriteFrame::layerCount; ++l)
              if (frame.layers[l].image) check(frame.layers[l].image->palette() == images->palettes[l]);
      }
      images->release();
    }
    // The geometry writes back and reads again with the same layout.
    auto* out = new StringFile;
    {
      BOStream writer(true, out);
      check(writeSpriteFile(writer, *sprite));
    }
    auto* again = new StringFile(out->string());
    out->release();
    BIStream in(false, again);
    Sprite read;
    read.read(in);
    check(!in.failed());
    check(read.infos.size() == sprite->infos.size());
    check(read.animations.size() == sprite->animations.size());
    for (std::size_t a = 0; a < read.animations.size(); ++a) {
      check(read.animations[a]->stepCount() == sprite->animations[a]->stepCount());
      check(read.animations[a]->directionCount() == sprite->animations[a]->directionCount());
    }
  }
  sprite->release();
  return 0;
}
