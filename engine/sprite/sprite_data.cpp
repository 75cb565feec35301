#include "engine/sprite/sprite_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const source = "sprite/sprite_data";
// The line the bad-extents warning names, which tools match on.
constexpr std::int32_t badExtentsLine = 73;

constexpr std::size_t rectangleBytes = 16;

bool acceptHeader(BIStream& stream, const char* tag) {
  if (readSpriteHeader(stream, tag, 1)) return true;
  reportWarning(source, __LINE__, "Unknown tile file type");
  stream.setState(Stream::fail);
  return false;
}

// Compared, not subtracted: a file's extents may lie a whole int apart.
void checkExtents(const SpriteFrame& frame) {
  if (frame.right < frame.left || frame.bottom < frame.top)
    reportWarning(source, badExtentsLine, "Sprite with bad screen extents");
}

std::int32_t int32At(const std::uint8_t* bytes) {
  std::int32_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// The rectangles of a stream that told its size (and held them): read in
// one block, then laid out. A short read keeps the steps that came whole.
void readSizedFrames(SpriteAnimation& animation, BIStream& stream, std::uint32_t steps,
                     std::uint32_t directions) {
  const std::size_t count = std::size_t{steps} * directions;
  // A character's animation fits the buffer on the stack; a larger one
  // (bounded by the bytes left) takes room of its own.
  std::uint8_t local[256 * rectangleBytes];
  std::vector<std::uint8_t> large;
  std::uint8_t* bytes = local;
  if (count * rectangleBytes > sizeof local) {
    large.resize(count * rectangleBytes);
    bytes = large.data();
  }
  stream.read(bytes, static_cast<std::int32_t>(count * rectangleBytes));
  const std::size_t arrived =
      stream.failed() ? static_cast<std::size_t>(std::max(stream.count(), 0)) / rectangleBytes : count;
  const std::size_t wholeSteps = arrived / directions;
  animation.frames.resize(wholeSteps);
  const std::uint8_t* at = bytes;
  for (std::vector<SpriteFrame>& step : animation.frames) {
    step.resize(directions);
    for (SpriteFrame& frame : step) {
      frame.left = int32At(at);
      frame.top = int32At(at + 4);
      frame.right = int32At(at + 8);
      frame.bottom = int32At(at + 12);
      at += rectangleBytes;
      checkExtents(frame);
    }
  }
}

}  // namespace

void SpriteData::readAnimation(SpriteAnimation& animation, BIStream& stream) {
  readAnimation(animation, stream, stream.fileSize(), String());
}

void SpriteData::readAnimation(SpriteAnimation& animation, BIStream& stream, std::int32_t fileSize,
                               const String& file) {
  if (!acceptHeader(stream, "<spranim>")) return;
  stream >> animation.imageOffset >> animation.name;
  std::uint32_t steps = 0;
  stream >> steps;
  animation.frames.clear();
  if (stream.failed() || steps == 0) return;
  std::uint32_t directions = 0;
  stream >> directions;
  // Steps without directions hold no frame: nothing to lay out, and the
  // picture block holds no layer for them either.
  if (stream.failed() || directions == 0) return;
  if (directions > SpriteAnimation::maxDirections) {
    reportWarning(source, __LINE__, "%s%sSprite animation with %u directions refused (at most %u)",
                  file.text(), fileSeparator(file), directions, SpriteAnimation::maxDirections);
    stream.setState(Stream::fail);
    return;
  }
  // Checked in 64 bits before anything is made: f × d × 16 of a damaged
  // block overflows 32.
  const std::int64_t left = stream.bytesLeft(fileSize);
  const std::uint64_t frames = std::uint64_t{steps} * directions;
  if (left >= 0 && frames > static_cast<std::uint64_t>(left) / rectangleBytes) {
    reportWarning(source, __LINE__,
                  "%s%sSprite animation of %u steps and %u directions holds only %lld bytes", file.text(),
                  fileSeparator(file), steps, directions, static_cast<long long>(left));
    stream.setState(Stream::fail);
    return;
  }
  if (left >= 0) {
    readSizedFrames(animation, stream, steps, directions);
    return;
  }
  // When the stream cannot tell what is left, frames are made as their
  // rectangles arrive, and the first failed read ends the block.
  for (std::uint32_t s = 0; s < steps; ++s) {
    std::vector<SpriteFrame>& step = animation.frames.emplace_back();
    for (std::uint32_t d = 0; d < directions; ++d) {
      SpriteFrame& frame = step.emplace_back();
      stream >> frame.left >> frame.top >> frame.right >> frame.bottom;
      if (stream.failed()) {
        // The steps read whole stay; every step keeps the same directions.
        animation.frames.pop_back();
        return;
      }
      checkExtents(frame);
    }
  }
}

void SpriteData::readImages(SpriteAnimation& animation, BIStream& stream) {
  if (!acceptHeader(stream, "<spranim_img>")) return;
  for (Palette*& palette : animation.palettes) {
    if (!palette) palette = new Palette;
    palette->read(stream);
  }
  if (stream.failed()) return;
  for (std::vector<SpriteFrame>& step : animation.frames) {
    for (SpriteFrame& frame : step) {
      for (int i = 0; i < SpriteFrame::layerCount; ++i) {
        std::uint8_t present = 0;
        stream >> present;
        if (stream.failed()) return;
        if (present == 0) continue;
        SpriteFrame::Layer& layer = frame.layers[i];
        stream >> layer.x >> layer.y;
        auto* image = new ImageZAR;
        image->read(stream);
        // The layer palette replaces the one the record brought (released
        // by the image), so recolouring a layer recolours every frame.
        image->setPalette(animation.palettes[i]);
        if (layer.image) layer.image->release();
        layer.image = image;
        if (stream.failed()) return;
      }
    }
  }
}

SpriteAnimation* SpriteData::createAnimation(const SpriteAnimation& source) {
  auto* animation = new SpriteAnimation;
  for (Palette*& palette : animation->palettes) palette = new Palette;
  animation->frames.resize(source.frames.size());
  for (std::size_t s = 0; s < source.frames.size(); ++s) {
    std::vector<SpriteFrame>& step = animation->frames[s];
    step.resize(source.frames[s].size());
    for (std::size_t d = 0; d < step.size(); ++d) {
      const SpriteFrame& from = source.frames[s][d];
      step[d].left = from.left;
      step[d].top = from.top;
      step[d].right = from.right;
      step[d].bottom = from.bottom;
    }
  }
  return animation;
}
