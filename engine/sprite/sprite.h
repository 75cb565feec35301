#pragma once
// A sprite: the picture set of a moving or animated map object, read from
// a sprite file. It holds the object's box size and screen origin, the
// named animation records that entities play ("default" first of all) and
// the animations, each a grid of frames. Only the geometry is read here;
// a render cache reads an animation's pictures from the same file, at the
// position the animation records, when it first draws it.
//
// Sprite file: "<sprite>" version 4; size x, y, z (bytes); origin x, y
// (int32); a word and a byte kept for the game; u32 record count, then
// each record (u32 m, m int16 steps, m float step values, its name, u16
// animation index); u32 animation count a; a "<spranim>" blocks; then a
// "<spranim_img>" blocks in animation order.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/image/rect.h"
#include "engine/object/object.h"
#include "engine/string/string.h"

class BIStream;
class SpriteAnimation;
struct SpriteFrame;

// An animation record: the sequence an entity plays.
struct AnimationInfo {
  // The longest step script: an entity runs it with a 16-bit step index
  // whose last value stands for "before the first step", so a longer one
  // would wrap round to its start and never end.
  static constexpr std::uint32_t maxSteps = 0xFFFF;

  String name;
  // The animation of the sprite the record plays.
  std::uint16_t animationIndex = 0;
  // A value >= 0 is a frame step of the animation, a negative one a
  // command of the sequence player.
  std::vector<std::int16_t> steps;
  // One value per step.
  std::vector<float> stepValues;

  // The record of the name playing the animation of the index by the step
  // script, every step's value the stride (how far it carries a walker).
  static AnimationInfo playing(const String& name, std::uint16_t animation, std::vector<std::int16_t> steps,
                               float stride) {
    AnimationInfo info;
    info.name = name;
    info.animationIndex = animation;
    info.stepValues.assign(steps.size(), stride);
    info.steps = std::move(steps);
    return info;
  }
};

class Sprite : public Object {
 public:
  // The sprite file version read.
  static constexpr std::int32_t version = 4;
  // The most animation records: an entity holds the record it plays as a
  // 16-bit index whose last value means none.
  static constexpr std::uint32_t maxRecords = 0xFFFF;
  // auxByte of a sprite that has not been read.
  static constexpr std::uint8_t unreadAuxByte = 100;

  // An empty sprite of that file: no size, no records, no animations.
  explicit Sprite(const String& path = String());
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
  // Clears, then releases the path.
  ~Sprite() override;

  String className() const override { return "Sprite"; }

  // Reads a sprite file's geometry after clearing. Another tag or version:
  // the warning "Unknown tile file type", the fail bit, nothing read. A
  // count the bytes left cannot hold is refused with a warning and the
  // fail bit before anything is made; reading stops at the first failed
  // read. The caller tests the stream and discards a sprite that failed.
  void read(BIStream& stream);
  // Releases every animation and empties the records.
  void clear();

  // The first record whose name equals the name, letter case ignored; -1
  // for an empty name or none.
  std::int32_t findAnimation(const String& name) const;
  // The record at the index, or a shared empty record past the end.
  const AnimationInfo& animationInfo(std::uint16_t index) const;
  // The record's name, "empty" for an empty one; a negative index counts
  // as 0, and an index past the records answers "empty" too.
  String animationName(std::int32_t index) const;
  std::int32_t animationCount() const { return static_cast<std::int32_t>(infos.size()); }
  // The number of directions of an animation: the frames of its first
  // step. 1 for an index out of range and for an animation without frames,
  // so that callers dividing the full turn by it never divide by 0.
  std::int32_t frameCount(std::int32_t index) const;
  // What an entity showing the frame covers on the screen: the frame's
  // rectangle minus the origin. Both come from the file: the difference is
  // taken wide and held to the 32-bit range, so that a hostile origin
  // cannot wrap the extents round.
  Rect screenExtents(const SpriteFrame& frame) const;

  String path;
  // Box size x, y, z in map units.
  std::uint8_t sizeX = 0;
  std::uint8_t sizeY = 0;
  std::uint8_t sizeZ = 0;
  // An entity's screen extents are a frame's rectangle minus the origin.
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  // Kept with the sprite; the map gives them no meaning.
  std::uint16_t auxWord = 0;
  std::uint8_t auxByte = unreadAuxByte;
  // Owned, one reference each.
  std::vector<SpriteAnimation*> animations;
  std::vector<AnimationInfo> infos;
};
