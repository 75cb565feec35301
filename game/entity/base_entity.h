#pragma once
// The part of every entity that ties it to a sprite and to the map: it
// loads the sprite by name through the map's sprite table, sizes the
// entity's footprint from it, starts the sprite's "default" sequence,
// turns the facing into a sprite direction and the current frame's screen
// extents, files the entity in the map when it moves, and hands the
// renderer a draw record. It introduces the table operations 2 to 4,
// which Entity continues.

#include <cstdint>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/render/render_records.h"
#include "engine/string/string.h"
#include "game/entity/estream_values.h"

class MapManager;
class Sprite;

class BaseEntity : public MapEntity {
 public:
  // Map units per world unit: map units are world units × 4, truncated
  // toward zero.
  static constexpr float mapUnitsPerWorldUnit = 4.0f;
  static constexpr float worldUnitsPerMapUnit = 0.25f;
  // The milliseconds between frames a sequence starts with.
  static constexpr std::uint16_t defaultSequenceDelay = 66;

  BaseEntity();
  BaseEntity(const BaseEntity&) = delete;
  BaseEntity& operator=(const BaseEntity&) = delete;
  ~BaseEntity() override;

  // BaseEntity's initDefaults: resetPosition.
  virtual void initDefaults();  // 2
  // Starts the named sequence of the sprite: its record's animation, step
  // script and values. False without a sprite, or when the sprite has no
  // such record (for "default" with the warning "No default sequence for
  // sprite: Entity:<sprite name>").
  virtual bool startDefaultSequence(const String& name);  // 3
  // Stores the name and loads the sprite through the map's sprite table,
  // sizes the footprint from it (re-filed when the entity is on the map),
  // then starts "default". False when the sprite does not load (the
  // footprint stays) or has no default sequence.
  virtual bool setSprite(const String& name);  // 4

  // Draws nothing without a sprite; otherwise fills the record's sprite
  // fields and tints (the shared ghost tints when the record is partly
  // seen) and has the renderer draw it.
  void getDrawInfo(Render* render, SpriteDrawRecord& record) override;
  // The record's sprite fields and tints as getDrawInfo fills them,
  // without drawing; nothing without a sprite.
  void fillDrawRecord(SpriteDrawRecord& record);

  // Off the map flag, filed box, box, screen extents, change stamp and map
  // flags cleared; orientation identity; position and anchor zero; no
  // sprite, no sprite or sequence name; sequence index, frame and
  // animation frame 0, delay 66, not started; the remaps white; then the
  // screen rectangle.
  void resetPosition();
  // The facing (row 3 of the orientation) as a direction of the running
  // animation, and the screen extents of the current frame in it; without
  // a sprite the extents are cleared. Stamps the change.
  void updateFacingFrame();
  // Turns the orientation's forward axis along the direction and picks the
  // facing frame again. No direction (a zero vector, or one that is no
  // number or infinite, as an offset to a point from a damaged saved game
  // is) leaves the facing as it is rather than the orientation zero or no
  // number.
  void faceAlong(const Vec3& direction);
  // The box moved so that its min corner lies at position + anchor (in map
  // units, truncated toward zero), then filed in the map anew; nothing for
  // an entity kept off the map.
  void updateMapPosition();
  // Unfiled from the map, its place on screen redrawn; nothing for an
  // entity that is not filed (or when there is no World).
  void takeOffMap();
  // The World's light level at the entity, asked once per World tick.
  float getLightLevel();

  // The direction of a facing among n directions: the angle round from +z
  // toward +x, scaled to n and rounded, n turning back to 0.
  static std::uint8_t facingDirection(const Vec3& facing, std::int32_t directions);

  // The map the entity lives in (the World's), or null.
  static MapManager* map();
  // The loaded sprite of the entity, or null.
  Sprite* sprite() const;

  enum Remap { BaseRemap, SkinRemap, HairRemap, TeamRemap, RemapCount };
  ColorRemap remaps[RemapCount];
  std::uint16_t spriteIndex = 0;  // in the map's sprite table; 0 = none
  String spriteName;
  String sequenceName;
  String animationName;
  std::uint16_t animationIndex = 0;
  std::vector<std::int16_t> stepScript;
  // The record's step values, copied with the steps.
  std::vector<float> animationValues;
  // The step value of the frame the sequence showed (the position after a
  // step is the shown one plus one): the first before any step, the last
  // past the end; 0 when the sequence has none.
  float shownStepValue() const;
  std::uint16_t sequenceIndex = 0;
  std::uint16_t sequenceFrame = 0;
  // Counts the sequences started, so that a step whose command started
  // another (an action frame or a release that ends in a death or a
  // flinch) knows the script it was running is gone. Not stored.
  std::uint32_t sequenceStarts = 0;
  std::uint16_t sequenceDelay = defaultSequenceDelay;  // milliseconds between frames
  std::uint16_t animationFrame = 0;
  std::int8_t animationRotation = 0;  // direction index
  // The World's frame counter + 1 when the entity last moved or changed
  // frame.
  std::int32_t changeStamp = 0;
  std::uint8_t started = 0;  // the sequence has shown a frame
  // Set: the entity is never filed in the map.
  std::uint8_t offMap = 0;

  // Sets the change stamp to the next frame's, the one the screens compare
  // to know what to redraw.
  void stampChange();

 private:
  // The remaps as the renderer takes them, filled by getDrawInfo.
  LayerTint drawTints_[RemapCount];
};
