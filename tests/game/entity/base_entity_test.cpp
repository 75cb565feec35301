// The base entity's sprite and map side over a World whose map loads
// sprite files from a temporary data tree: the footprint and sequence a
// sprite gives, the facing as a direction, the frame's screen extents,
// filing on moves, the draw record, and the light level cached per tick.

#include "game/entity/base_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/map_region.h"
#include "engine/render/render.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/entity/entity.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

// An animation of the given steps and directions whose frame (s, d) is the
// rectangle (d, s, d + 30, s + 60).
SpriteAnimation* animation(std::size_t steps, std::size_t directions) {
  auto* a = new SpriteAnimation;
  a->frames.resize(steps);
  for (std::size_t s = 0; s < steps; ++s) {
    a->frames[s].resize(directions);
    for (std::size_t d = 0; d < directions; ++d) {
      SpriteFrame& f = a->frames[s][d];
      f.left = static_cast<std::int32_t>(d);
      f.top = static_cast<std::int32_t>(s);
      f.right = f.left + 30;
      f.bottom = f.top + 60;
    }
  }
  return a;
}

AnimationInfo record(const char* name, std::uint16_t index, std::vector<std::int16_t> steps) {
  AnimationInfo info;
  info.name = name;
  info.animationIndex = index;
  for (std::size_t i = 0; i < steps.size(); ++i) info.stepValues.push_back(0.25f * static_cast<float>(i + 1));
  info.steps = std::move(steps);
  return info;
}

// A World current for the test, with sprite files in its data tree:
// "walker" (6 × 20 × 10 units, origin (15, 50); "Stand" and "default"
// playing an animation of 2 steps × 8 directions, "Turn" one without
// frames) and "statue" (no "default" record).
class BaseEntityTest : public testing::Test {
 protected:
  void SetUp() override {
    Sprite walker("sprites/walker.spr");
    walker.sizeX = 6;
    walker.sizeY = 20;
    walker.sizeZ = 10;
    walker.originX = 15;
    walker.originY = 50;
    walker.animations = {animation(1, 1), animation(2, 8), new SpriteAnimation};
    walker.infos = {record("Stand", 0, {0}), record("default", 1, {0, 1, -4}), record("Turn", 2, {0})};
    tree.write("sprites/walker.spr", map_data::spriteFileBytes(walker));
    Sprite statue("sprites/statue.spr");
    statue.sizeX = 4;
    statue.animations = {animation(1, 1)};
    statue.infos = {record("pose", 0, {0})};
    tree.write("sprites/statue.spr", map_data::spriteFileBytes(statue));
    MapManager& map = scope.world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 512, 0, 512});
    map.buildGrid();
  }

  map_data::MountedTree tree;
  WorldScope scope;
};

TEST_F(BaseEntityTest, ASpriteGivesTheFootprintAndStartsDefault) {
  // The base part alone: an Entity's own start also runs the first step.
  BaseEntity entity;
  entity.initDefaults();
  entity.box = MapBox{40, 4, 80, 41, 5, 81};
  scope.world.frameCount = 41;
  ReportCapture warnings;
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(entity.spriteName, "sprites/walker.spr");
  EXPECT_EQ(entity.spriteIndex, 1);
  EXPECT_FLOAT_EQ(entity.anchor.x, -6 * 0.25f / 2);
  EXPECT_FLOAT_EQ(entity.anchor.y, 0.0f);
  EXPECT_FLOAT_EQ(entity.anchor.z, -10 * 0.25f / 2);
  EXPECT_EQ(entity.box, (MapBox{40, 4, 80, 46, 24, 90}));
  // The "default" record, its animation, steps and values.
  EXPECT_EQ(entity.sequenceName, "default");
  EXPECT_EQ(entity.sequenceIndex, 1);
  EXPECT_EQ(entity.animationName, "default");
  EXPECT_EQ(entity.animationIndex, 1);
  EXPECT_EQ(entity.stepScript, (std::vector<std::int16_t>{0, 1, -4}));
  EXPECT_EQ(entity.animationValues, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(entity.sequenceFrame, 0xFFFF);
  EXPECT_EQ(entity.sequenceDelay, 66);
  EXPECT_EQ(entity.started, 0);
  // Not on the map: setting the sprite filed nothing.
  EXPECT_FALSE(entity.isFiled());

  // Another sequence by name, letter case aside; an unknown one fails
  // quietly, keeping the running one.
  entity.sequenceDelay = 5;
  EXPECT_TRUE(entity.startDefaultSequence("stand"));
  EXPECT_EQ(entity.sequenceName, "stand");
  EXPECT_EQ(entity.animationIndex, 0);
  EXPECT_FALSE(entity.startDefaultSequence("Run"));
  EXPECT_EQ(entity.sequenceName, "stand");
  EXPECT_EQ(entity.sequenceDelay, 66);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(BaseEntityTest, SpritesThatDoNotLoadOrLackADefault) {
  Entity entity;
  entity.initDefaults();
  entity.box = MapBox{1, 2, 3, 4, 5, 6};
  ReportCapture warnings;
  EXPECT_FALSE(entity.setSprite("sprites/none.spr"));
  EXPECT_EQ(entity.spriteName, "sprites/none.spr");
  EXPECT_EQ(entity.spriteIndex, 0);
  EXPECT_EQ(entity.box, (MapBox{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(warnings.empty());

  EXPECT_FALSE(entity.setSprite("sprites/statue.spr"));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("No default sequence for sprite: Entity:sprites/statue.spr"),
            std::string::npos);
  EXPECT_EQ(warnings.reports()[0].source, "game/entity/base_entity");
  EXPECT_EQ(entity.box.x1, entity.box.x0 + 4);
  // Each time the default is asked for; other names never warn.
  EXPECT_FALSE(entity.startDefaultSequence("default"));
  EXPECT_FALSE(entity.startDefaultSequence("walk"));
  EXPECT_EQ(warnings.count(), 2u);
}

TEST_F(BaseEntityTest, FacingAsADirection) {
  const float almostTwoPi = std::nextafter(6.28318530717958647692f, 0.0f);
  const struct {
    Vec3 facing;
    std::int32_t directions;
    std::uint8_t direction;
  } cases[] = {
      {{0, 0, 0}, 8, 0},
      {{1, 0, 0}, 8, 2},
      {{-1, 0, 0}, 8, 6},
      {{0, 0, 1}, 8, 0},
      {{0, 0, -1}, 8, 4},
      {{1, 0, 1}, 8, 1},
      {{-1, 0, 1}, 8, 7},
      // Just below a full turn rounds up to 8, which is direction 0.
      {{std::sin(almostTwoPi), 0, std::cos(almostTwoPi)}, 8, 0},
      {{-0.01f, 0, 1}, 8, 0},
      {{1, 0, 0}, 1, 0},
      {{1, 0, 0}, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.facing.x << "," << c.facing.z << " of " << c.directions);
    EXPECT_EQ(BaseEntity::facingDirection(c.facing, c.directions), c.direction);
  }
}

TEST_F(BaseEntityTest, TheFacingFrameGivesTheScreenExtents) {
  Entity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.orientation.setRow(2, Vec3{1, 0, 0});
  entity.animationFrame = 1;
  scope.world.frameCount = 9;
  entity.updateFacingFrame();
  EXPECT_EQ(entity.animationRotation, 2);
  // Frame (1, 2) is (2, 1, 32, 61); the origin (15, 50) comes off.
  EXPECT_EQ(entity.screenExtents, Rect(2 - 15, 1 - 50, 32 - 15, 61 - 50));
  EXPECT_EQ(entity.changeStamp, 10);

  // A frame past the animation's steps keeps the extents.
  entity.animationFrame = 7;
  entity.orientation.setRow(2, Vec3{0, 0, -1});
  entity.updateFacingFrame();
  EXPECT_EQ(entity.animationRotation, 4);
  EXPECT_EQ(entity.screenExtents, Rect(2 - 15, 1 - 50, 32 - 15, 61 - 50));

  // An animation without frames has one direction: nothing divides by 0.
  ASSERT_TRUE(entity.startDefaultSequence("Turn"));
  entity.animationFrame = 0;
  entity.updateFacingFrame();
  EXPECT_EQ(entity.animationRotation, 0);

  // Without a sprite the extents are cleared.
  Entity plain;
  plain.initDefaults();
  plain.screenExtents = Rect(1, 2, 3, 4);
  plain.updateFacingFrame();
  EXPECT_EQ(plain.screenExtents, Rect());
  EXPECT_EQ(plain.changeStamp, 10);
}

bool filedIn(const MapRegion& region, const MapEntity* entity) {
  for (const MapEntity* e : region.entities)
    if (e == entity) return true;
  return false;
}

TEST_F(BaseEntityTest, MovesAreFiledInTheMap) {
  Entity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.position = Vec3{10.0f, 0.5f, 20.3f};
  scope.world.frameCount = 3;
  entity.updateMapPosition();
  // (10 - 0.75, 0.5, 20.3 - 1.25) × 4, truncated.
  EXPECT_EQ(entity.box, (MapBox{37, 2, 76, 43, 22, 86}));
  EXPECT_TRUE(entity.isFiled());
  MapManager& map = scope.world.mapManager();
  EXPECT_TRUE(filedIn(*map.regionAt(0, 0), &entity));
  EXPECT_EQ(entity.changeStamp, 4);

  // Across into the next region; a new sprite re-files the entity too.
  entity.position = Vec3{70.0f, 0.0f, 20.0f};
  entity.updateMapPosition();
  EXPECT_FALSE(filedIn(*map.regionAt(0, 0), &entity));
  EXPECT_TRUE(filedIn(*map.regionAt(1, 0), &entity));
  ASSERT_FALSE(entity.setSprite("sprites/statue.spr"));
  EXPECT_EQ(entity.box.x1 - entity.box.x0, 4);
  EXPECT_EQ(entity.filedBox.x1 - entity.filedBox.x0, 4);

  // An entity kept off the map keeps its box.
  const MapBox kept = entity.box;
  entity.offMap = 1;
  entity.position = Vec3{100.0f, 0.0f, 100.0f};
  entity.updateMapPosition();
  EXPECT_EQ(entity.box, kept);
  map.removeObject(&entity);
}

class RecordingRender : public NullRender {
 public:
  void drawSprite(SpriteDrawRecord& record) override { drawn.push_back(record); }
  std::vector<SpriteDrawRecord> drawn;
};

TEST_F(BaseEntityTest, TheDrawRecord) {
  auto* render = new RecordingRender;
  Entity entity;
  entity.initDefaults();
  SpriteDrawRecord record;
  entity.getDrawInfo(render, record);
  EXPECT_TRUE(render->drawn.empty());

  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.animationFrame = 1;
  entity.animationRotation = -1;
  entity.remaps[BaseEntity::HairRemap] = ColorRemap{ColorVector{0.2f, 0.3f, 0.4f}, 0.5f, 0.25f};
  entity.getDrawInfo(render, record);
  ASSERT_EQ(render->drawn.size(), 1u);
  const SpriteDrawRecord& drawn = render->drawn[0];
  EXPECT_EQ(drawn.spriteNumber, entity.spriteIndex);
  EXPECT_EQ(drawn.animationNumber, 1);
  EXPECT_EQ(drawn.frame, 1);
  EXPECT_EQ(drawn.direction, 0xFFFF);
  ASSERT_NE(drawn.layerTints, nullptr);
  EXPECT_EQ(drawn.layerTints[0].r, 1.0f);
  EXPECT_EQ(drawn.layerTints[0].amount, 0.0f);
  EXPECT_EQ(drawn.layerTints[2].g, 0.3f);
  EXPECT_EQ(drawn.layerTints[2].amount, 0.5f);
  EXPECT_EQ(drawn.layerTints[2].desaturation, 0.25f);

  // Partly seen: one shared set of ghost tints for every entity.
  Entity other;
  other.initDefaults();
  ASSERT_TRUE(other.setSprite("sprites/walker.spr"));
  SpriteDrawRecord ghost;
  ghost.partlySeen = 1;
  entity.getDrawInfo(render, ghost);
  SpriteDrawRecord otherGhost;
  otherGhost.partlySeen = 1;
  other.getDrawInfo(render, otherGhost);
  ASSERT_EQ(render->drawn.size(), 3u);
  EXPECT_EQ(render->drawn[1].layerTints, render->drawn[2].layerTints);
  for (int i = 0; i < 4; ++i) {
    const LayerTint& t = render->drawn[1].layerTints[i];
    EXPECT_EQ(t.r, 0.3f);
    EXPECT_EQ(t.g, 0.4f);
    EXPECT_EQ(t.b, 0.3f);
    EXPECT_EQ(t.amount, 1.0f);
    EXPECT_EQ(t.desaturation, 1.0f);
  }
  render->release();
}

TEST_F(BaseEntityTest, TheLightLevelIsAskedOncePerTick) {
  Entity entity;
  entity.initDefaults();
  scope.world.tickCount = 5;
  scope.world.answers.lightIndex = 0.25f;
  EXPECT_EQ(entity.getLightLevel(), 0.25f);
  scope.world.answers.lightIndex = 0.75f;
  EXPECT_EQ(entity.getLightLevel(), 0.25f);
  scope.world.tickCount = 6;
  EXPECT_EQ(entity.getLightLevel(), 0.75f);
  // A reset forgets the cached tick.
  entity.initDefaults();
  scope.world.tickCount = 6;
  scope.world.answers.lightIndex = 0.5f;
  EXPECT_EQ(entity.getLightLevel(), 0.5f);
}

TEST_F(BaseEntityTest, ResetPositionClearsTheMapAndSpriteState) {
  Entity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.offMap = 1;
  entity.position = Vec3{1, 2, 3};
  entity.orientation.setRow(2, Vec3{1, 0, 0});
  entity.remaps[0].blend = 1.0f;
  entity.changeStamp = 7;
  entity.mapFlags = 3;
  entity.resetPosition();
  EXPECT_EQ(entity.offMap, 0);
  EXPECT_EQ(entity.box, MapBox{});
  EXPECT_EQ(entity.position.x, 0.0f);
  EXPECT_EQ(entity.anchor.x, 0.0f);
  EXPECT_EQ(entity.orientation, Matrix3());
  EXPECT_EQ(entity.spriteIndex, 0);
  EXPECT_TRUE(entity.spriteName.isEmpty());
  EXPECT_TRUE(entity.sequenceName.isEmpty());
  EXPECT_EQ(entity.sequenceIndex, 0);
  EXPECT_EQ(entity.sequenceFrame, 0);
  EXPECT_EQ(entity.sequenceDelay, 66);
  EXPECT_EQ(entity.changeStamp, 0);
  EXPECT_EQ(entity.mapFlags, 0);
  EXPECT_EQ(entity.remaps[0], ColorRemap());
}

}  // namespace
