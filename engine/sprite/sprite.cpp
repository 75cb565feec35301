#include "engine/sprite/sprite.h"

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"
#include "engine/sprite/sprite_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const spriteSource = "sprite/sprite";

// The least bytes of one animation record (an empty name, no steps), of
// one step (an int16 and a float) and of one "<spranim>" block (a
// one-digit header, the offset, an empty name, no frame steps).
constexpr std::int64_t leastRecordBytes = 4 + 4 + 2;
constexpr std::int64_t stepBytes = 2 + 4;
constexpr std::int64_t leastAnimationBytes = 12 + 4 + 4 + 4;

// Whether the bytes left can hold count elements of the given least size;
// a stream that cannot tell what is left passes (its readers stop at the
// first failed read instead).
// left is the stream's bytesLeft, which the caller may need again.
bool fits(BIStream& stream, const String& file, std::int64_t left, std::uint32_t count, std::int64_t each,
          const char* what) {
  if (left < 0 || std::int64_t{count} * each <= left) return true;
  reportWarning(spriteSource, __LINE__, "%s%sSprite file with %u %s holds only %lld bytes", file.text(),
                fileSeparator(file), count, what, static_cast<long long>(left));
  stream.setState(Stream::fail);
  return false;
}

}  // namespace

Sprite::Sprite(const String& file) : path(file) {}

Sprite::~Sprite() { clear(); }

void Sprite::clear() {
  for (SpriteAnimation*& animation : animations) {
    if (animation) animation->release();
    animation = nullptr;
  }
  animations.clear();
  infos.clear();
}

void Sprite::read(BIStream& stream) {
  clear();
  if (!readSpriteHeader(stream, "<sprite>", version)) {
    reportWarning(spriteSource, __LINE__, "Unknown tile file type");
    stream.setState(Stream::fail);
    return;
  }
  stream >> sizeX >> sizeY >> sizeZ >> originX >> originY >> auxWord >> auxByte;
  // Measured once for every count below (on a file on disk each measure
  // asks the system); the file does not change while it is read.
  const std::int32_t fileSize = stream.fileSize();

  std::uint32_t recordCount = 0;
  stream >> recordCount;
  if (!stream.failed() && recordCount > maxRecords) {
    reportWarning(spriteSource, __LINE__, "%s%sSprite file with %u records refused (at most %u)", path.text(),
                  fileSeparator(path), recordCount, maxRecords);
    stream.setState(Stream::fail);
    return;
  }
  const std::int64_t recordsLeft = stream.bytesLeft(fileSize);
  if (stream.failed() || !fits(stream, path, recordsLeft, recordCount, leastRecordBytes, "records")) return;
  // Room for every record at once when the bytes left hold them (checked
  // above); a stream that cannot tell grows the list as records arrive.
  if (recordsLeft >= 0) infos.reserve(recordCount);
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    AnimationInfo& info = infos.emplace_back();
    std::uint32_t stepCount = 0;
    stream >> stepCount;
    if (!stream.failed() && stepCount > AnimationInfo::maxSteps) {
      reportWarning(spriteSource, __LINE__, "%s%sSprite file with a record of %u steps refused (at most %u)",
                    path.text(), fileSeparator(path), stepCount, AnimationInfo::maxSteps);
      stream.setState(Stream::fail);
      infos.pop_back();
      return;
    }
    const std::int64_t left = stream.bytesLeft(fileSize);
    if (stream.failed() || !fits(stream, path, left, stepCount, stepBytes, "steps")) {
      infos.pop_back();
      return;
    }
    if (left >= 0) {
      // Held by the bytes left (checked above): each list in one block.
      info.steps.resize(stepCount);
      info.stepValues.resize(stepCount);
      if (stepCount > 0) {
        stream.read(info.steps.data(), static_cast<std::int32_t>(stepCount * sizeof(std::int16_t)));
        stream.read(info.stepValues.data(), static_cast<std::int32_t>(stepCount * sizeof(float)));
      }
    } else {
      // Step by step: a stream that cannot tell its size still stops at
      // the first failed read.
      for (std::uint32_t i = 0; i < stepCount && !stream.failed(); ++i) {
        std::int16_t step = 0;
        stream >> step;
        info.steps.push_back(step);
      }
      for (std::uint32_t i = 0; i < stepCount && !stream.failed(); ++i) {
        float value = 0.0f;
        stream >> value;
        info.stepValues.push_back(value);
      }
    }
    stream >> info.name >> info.animationIndex;
    if (stream.failed()) {
      // Only records read whole stay: steps and values always pair up.
      infos.pop_back();
      return;
    }
  }

  std::uint32_t animationCount = 0;
  stream >> animationCount;
  const std::int64_t animationsLeft = stream.bytesLeft(fileSize);
  if (stream.failed() ||
      !fits(stream, path, animationsLeft, animationCount, leastAnimationBytes, "animations"))
    return;
  if (animationsLeft >= 0) animations.reserve(animationCount);
  for (std::uint32_t a = 0; a < animationCount; ++a) {
    auto* animation = new SpriteAnimation;
    animations.push_back(animation);
    SpriteData::readAnimation(*animation, stream, fileSize, path);
    if (stream.failed()) return;
  }
}

std::int32_t Sprite::findAnimation(const String& name) const {
  if (name.isEmpty()) return -1;
  for (std::size_t i = 0; i < infos.size(); ++i)
    if (equalIgnoringCase(infos[i].name, name)) return static_cast<std::int32_t>(i);
  return -1;
}

const AnimationInfo& Sprite::animationInfo(std::uint16_t index) const {
  static const AnimationInfo empty;
  return index < infos.size() ? infos[index] : empty;
}

String Sprite::animationName(std::int32_t index) const {
  if (index < 0) index = 0;
  if (static_cast<std::size_t>(index) >= infos.size() ||
      infos[static_cast<std::size_t>(index)].name.isEmpty())
    return "empty";
  return infos[static_cast<std::size_t>(index)].name;
}

std::int32_t Sprite::frameCount(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= animations.size()) return 1;
  const SpriteAnimation* animation = animations[static_cast<std::size_t>(index)];
  if (!animation || animation->directionCount() == 0) return 1;
  return static_cast<std::int32_t>(animation->directionCount());
}

Rect Sprite::screenExtents(const SpriteFrame& frame) const {
  const std::int64_t x = originX;
  const std::int64_t y = originY;
  return Rect(clampToInt32(frame.left - x), clampToInt32(frame.top - y), clampToInt32(frame.right - x),
              clampToInt32(frame.bottom - y));
}
