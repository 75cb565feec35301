#pragma once
// The part of every entity that ties it to a sprite and to the map: the
// sprite and its running sequence, the four colour remaps it is drawn with,
// and whether it may be filed in the map at all. It introduces the table
// operations 2 to 4, which Entity continues.

#include <cstdint>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/string/string.h"
#include "game/entity/estream_values.h"

class BaseEntity : public MapEntity {
 public:
  BaseEntity();
  BaseEntity(const BaseEntity&) = delete;
  BaseEntity& operator=(const BaseEntity&) = delete;
  ~BaseEntity() override;

  // Resets the sprite, sequence and map state: off the map, no sprite, the
  // remaps white, the orientation the identity.
  virtual void initDefaults();  // 2
  // Starts the named sequence of the sprite; false without a sprite.
  virtual bool startDefaultSequence(const String& name);  // 3
  // Stores the sprite name; false while the sprite cannot be set.
  virtual bool setSprite(const String& name);  // 4

  // The direction and screen extents of the current frame.
  void updateFacingFrame();
  // The box from the position, filed again in the map.
  void updateMapPosition();

  enum Remap { BaseRemap, SkinRemap, HairRemap, TeamRemap, RemapCount };
  ColorRemap remaps[RemapCount];
  std::uint16_t spriteIndex = 0;  // in the map's sprite table; 0 = none
  String spriteName;
  String sequenceName;
  String animationName;
  std::uint16_t animationIndex = 0;
  std::vector<std::int16_t> stepScript;
  std::vector<std::int32_t> animationValues;
  std::uint16_t sequenceIndex = 0;
  std::uint16_t sequenceFrame = 0;
  std::uint16_t sequenceDelay = 66;  // milliseconds between frames
  std::uint16_t animationFrame = 0;
  std::int8_t animationRotation = 0;  // direction index
  // The World's frame counter + 1 when the entity last moved or changed
  // frame.
  std::int32_t changeStamp = 0;
  std::uint8_t started = 0;  // the sequence has shown a frame
  // Set: the entity is never filed in the map.
  std::uint8_t offMap = 0;
};
