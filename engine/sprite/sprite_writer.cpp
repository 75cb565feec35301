/*
 * Turns a whole Sprite into file bytes, or one animation into either of its two blocks.
 * writeSpriteFile checks the counts, writes the sprite's fields, records and animation count, then
 * sends the geometry through writeAnimationBlock twice, around the picture blocks. Both block
 * writers walk steps, then directions up to directionCount(), then layers for pictures; the walks
 * must stay alike, because a picture block stores no counts of its own. Errors gather in the
 * stream's state.
 */
#include "engine/sprite/sprite_writer.h"

#include <vector>

#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const writerSource = "sprite/sprite_writer";

// The reader refuses an animation of more directions than an entity can
// face: such a block is not written (warning, fail bit).
bool directionsReadable(BOStream& stream, const SpriteAnimation& animation) {
  if (animation.directionCount() <= SpriteAnimation::maxDirections) return true;
  reportWarning(writerSource, __LINE__, "Sprite animation of %zu directions cannot be written (at most %u)",
                animation.directionCount(), SpriteAnimation::maxDirections);
  stream.setState(Stream::fail);
  return false;
}

// Whether the reader takes the sprite's counts back: the records, the steps
// of each record and the directions of each animation. A sprite it would
// refuse is refused here (warning, fail bit) before anything is written,
// rather than stored as a file that never loads.
bool countsReadable(BOStream& stream, const Sprite& sprite) {
  // A count equal to its limit passes, here and in the checks below.
  if (sprite.infos.size() > Sprite::maxRecords) {
    reportWarning(writerSource, __LINE__, "Sprite of %zu records cannot be written (at most %u)",
                  sprite.infos.size(), Sprite::maxRecords);
    stream.setState(Stream::fail);
    return false;
  }
  for (const AnimationInfo& info : sprite.infos) {
    if (info.steps.size() > AnimationInfo::maxSteps) {
      reportWarning(writerSource, __LINE__, "Sprite record of %zu steps cannot be written (at most %u)",
                    info.steps.size(), AnimationInfo::maxSteps);
      stream.setState(Stream::fail);
      return false;
    }
  }
  for (const SpriteAnimation* animation : sprite.animations)
    if (!directionsReadable(stream, *animation)) return false;
  return true;
}

// The offset is an argument so that writeSpriteFile can store 0 first and the real position later
// in a const sprite. The block's length depends only on the name and the counts: 2 steps of 8
// directions take 16 rectangles of 16 bytes, 256 bytes, whatever they hold.
void writeAnimationBlock(BOStream& stream, const SpriteAnimation& animation, std::int32_t imageOffset) {
  // Tested ahead of the header, so a refused animation leaves no bytes; writeSpriteAnimation has
  // no other check.
  if (!directionsReadable(stream, animation)) return;
  BinaryHeader("<spranim>", 1).write(stream);
  stream << imageOffset << animation.name;
  const auto steps = static_cast<std::uint32_t>(animation.frames.size());
  stream << steps;
  if (steps == 0) return;
  // Every step with the directions of step 0, as the reader lays them out.
  const std::size_t directions = animation.directionCount();
  stream << static_cast<std::uint32_t>(directions);
  for (const std::vector<SpriteFrame>& step : animation.frames) {
    for (std::size_t d = 0; d < directions; ++d) {
      // With 8 directions and a step holding 5, d = 5 to 7 give null and are stored as zeros;
      // directions beyond the count are dropped.
      const SpriteFrame* frame = d < step.size() ? &step[d] : nullptr;
      if (!frame || frame->left >= frame->right || frame->top >= frame->bottom) {
        stream << std::int32_t{0} << std::int32_t{0} << std::int32_t{0} << std::int32_t{0};
      } else {
        stream << frame->left << frame->top << frame->right << frame->bottom;
      }
    }
  }
}

}  // namespace

void writeSpriteAnimation(BOStream& stream, const SpriteAnimation& animation) {
  writeAnimationBlock(stream, animation, animation.imageOffset);
}

void writeSpriteImages(BOStream& stream, const SpriteAnimation& animation) {
  BinaryHeader("<spranim_img>", 1).write(stream);
  for (const Palette* palette : animation.palettes) {
    if (palette) {
      palette->write(stream);
    } else {
      // A missing palette still fills its place with four bytes, so the next layer's palette is
      // not read in its stead.
      stream << std::uint32_t{0};
    }
  }
  const std::size_t directions = animation.directionCount();
  for (const std::vector<SpriteFrame>& step : animation.frames) {
    for (std::size_t d = 0; d < directions; ++d) {
      const SpriteFrame* frame = d < step.size() ? &step[d] : nullptr;
      for (int i = 0; i < SpriteFrame::layerCount; ++i) {
        const SpriteFrame::Layer* layer = frame ? &frame->layers[i] : nullptr;
        const ImageZAR* image = layer ? layer->image : nullptr;
        // Zero width or height still counts as present. A null frame gives one 0 byte per layer,
        // which keeps later frames aligned.
        if (!image || image->width() < 0 || image->height() < 0) {
          stream << std::uint8_t{0};
          continue;
        }
        stream << std::uint8_t{1} << layer->x << layer->y;
        image->writeWithoutPalette(stream);
      }
    }
  }
}

bool writeSpriteFile(BOStream& stream, const Sprite& sprite) {
  if (!countsReadable(stream, sprite)) return false;
  BinaryHeader("<sprite>", Sprite::version).write(stream);
  stream << sprite.sizeX << sprite.sizeY << sprite.sizeZ << sprite.originX << sprite.originY << sprite.auxWord
         << sprite.auxByte;
  stream << static_cast<std::uint32_t>(sprite.infos.size());
  for (const AnimationInfo& info : sprite.infos) {
    // This one count covers both the steps and their values: 3 steps with 1 value store that
    // value, then 0 and 0.
    stream << static_cast<std::uint32_t>(info.steps.size());
    for (std::int16_t step : info.steps) stream << step;
    // As many values as steps, whatever the record holds.
    for (std::size_t i = 0; i < info.steps.size(); ++i)
      stream << (i < info.stepValues.size() ? info.stepValues[i] : 0.0f);
    stream << info.name << info.animationIndex;
  }
  stream << static_cast<std::uint32_t>(sprite.animations.size());
  // Taken after the animation count, so the second pass lands exactly on the first geometry block.
  const std::int32_t geometryStart = stream.tell();
  for (const SpriteAnimation* animation : sprite.animations) writeAnimationBlock(stream, *animation, 0);
  std::vector<std::int32_t> offsets;
  for (const SpriteAnimation* animation : sprite.animations) {
    // Pushed in the order of sprite.animations, so offsets[a] belongs to animation a below.
    offsets.push_back(stream.tell());
    writeSpriteImages(stream, *animation);
  }
  const std::int32_t end = stream.tell();
  stream.seek(geometryStart);
  for (std::size_t a = 0; a < sprite.animations.size(); ++a)
    writeAnimationBlock(stream, *sprite.animations[a], offsets[a]);
  // Leaves the stream behind the last picture block, not in the middle of the file.
  stream.seek(end);
  // One test is enough: after a failure BOStream::write skips further output and keeps fail set.
  // False can still leave part of the sprite written.
  return !stream.failed();
}
