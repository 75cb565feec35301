// The base entity's sprite and map side over a World whose map loads
// sprite files from a temporary data tree: the footprint and sequence a
// sprite gives, the facing as a direction, the frame's screen extents,
// filing on moves, the draw record, and the light level cached per tick.

#include "game/entity/base_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/map/map_region.h"
#include "engine/map/map_searches.h"
#include "engine/map/tile.h"
#include "engine/render/render.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/entity/entity.h"
#include "game/entity/unusable/unusable.h"
#include "game/gui/map_window.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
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
// frames), "statue" (no "default" record) and "far" (its origin at the
// ends of the 32-bit range, (INT32_MIN, INT32_MAX)).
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
    Sprite far("sprites/far.spr");
    far.sizeX = 6;
    far.sizeY = 20;
    far.sizeZ = 10;
    far.originX = INT32_MIN;
    far.originY = INT32_MAX;
    far.animations = {animation(1, 1)};
    far.infos = {record("default", 0, {0})};
    tree.write("sprites/far.spr", map_data::spriteFileBytes(far));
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

// A corner read from a damaged file at the end of the 32-bit range: the far
// corner is held there instead of overflowing.
TEST_F(BaseEntityTest, AFootprintAtTheEndOfTheRangeIsHeldThere) {
  BaseEntity entity;
  entity.initDefaults();
  constexpr std::int32_t top = 2147483647;
  entity.box = MapBox{top, top - 3, top - 20, top, top, top};
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  EXPECT_EQ(entity.box, (MapBox{top, top - 3, top - 20, top, top, top - 10}));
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

// A sprite file whose origin lies at the ends of the 32-bit range: the
// extents are the frame's edges less the origin, taken wide and held.
TEST_F(BaseEntityTest, AnOriginAtTheRangesEndsGivesHeldExtents) {
  Entity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/far.spr"));
  entity.updateFacingFrame();
  // Frame (0, 0) is (0, 0, 30, 60): 0 + 2^31 is past the end; 0 - (2^31 - 1)
  // and 60 - (2^31 - 1) fit.
  EXPECT_EQ(entity.screenExtents, Rect(INT32_MAX, INT32_MIN + 1, INT32_MAX, INT32_MIN + 61));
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

// A tint's five floats, copied out of the packed record.
std::vector<float> valuesOf(const LayerTint& t) { return {t.r, t.g, t.b, t.amount, t.desaturation}; }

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
  // The record is packed: its fields are copied out before they are
  // compared.
  const SpriteDrawRecord drawn = render->drawn[0];
  const std::uint16_t sprite = drawn.spriteNumber, animation = drawn.animationNumber, frame = drawn.frame,
                      direction = drawn.direction;
  const LayerTint* tints = drawn.layerTints;
  EXPECT_EQ(sprite, entity.spriteIndex);
  EXPECT_EQ(animation, 1);
  EXPECT_EQ(frame, 1);
  EXPECT_EQ(direction, 0xFFFF);
  ASSERT_NE(tints, nullptr);
  EXPECT_EQ(valuesOf(tints[0]), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(valuesOf(tints[2]), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.5f, 0.25f}));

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
  const LayerTint* first = render->drawn[1].layerTints;
  const LayerTint* second = render->drawn[2].layerTints;
  EXPECT_EQ(first, second);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(valuesOf(first[i]), (std::vector<float>{0.3f, 0.4f, 0.3f, 1.0f, 1.0f}));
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

// ---- The Entity over its base: reading, starting, turning, drawing ----

using little_endian::ByteBuilder;

void readBlock(Entity& entity, const std::string& bytes) {
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  ASSERT_TRUE(readEntityFields(entity, in, false));
}

std::string walkerBlock(std::int32_t rotation) {
  return ByteBuilder()
      .header("<esh>", 1)
      .u32(3)
      .string("Sprite")
      .i32(8)
      .u32(4 + 18)
      .string("sprites/walker.spr")
      .string("sequenceIndex")
      .i32(3)
      .u32(4)
      .i32(1)
      .string("animationRotation")
      .i32(3)
      .u32(4)
      .i32(rotation)
      .bytes();
}

TEST_F(BaseEntityTest, AReadTurnsTheStoredDirectionIntoTheSpritesAndStartsDefault) {
  const struct {
    std::int32_t stored;
    std::int32_t direction;
  } cases[] = {{9, 1}, {17, 0}, {7, 7}, {0, 0}, {8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Entity entity;
    entity.initDefaults();
    readBlock(entity, walkerBlock(c.stored));
    EXPECT_EQ(entity.animationRotation, c.direction);
    EXPECT_EQ(BaseEntity::facingDirection(entity.orientation.row(2), 8), c.direction);
    // The sprite set again: "default" runs from its first frame.
    EXPECT_EQ(entity.sequenceName, "default");
    EXPECT_EQ(entity.sequenceFrame, 0);
    EXPECT_EQ(entity.started, 1);
  }
}

TEST_F(BaseEntityTest, ABoundEntityThatIsNotFiledIsFiledOnce) {
  const std::string block = ByteBuilder()
                                .header("<esh>", 1)
                                .u32(2)
                                .string("bound")
                                .i32(1)
                                .u32(1)
                                .u8(1)
                                .raw(estream_test::frameRecord(Matrix3(), Vec3{10.0f, 0.0f, 20.0f}))
                                .bytes();
  Entity entity;
  entity.initDefaults();
  MapManager& map = scope.world.mapManager();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    readBlock(entity, block);
    EXPECT_TRUE(entity.isFiled());
    int filed = 0;
    for (const MapEntity* e : map.regionAt(0, 0)->entities) filed += e == &entity ? 1 : 0;
    EXPECT_EQ(filed, 1);
  }
  map.removeObject(&entity);
}

TEST_F(BaseEntityTest, AnEntitysStartShowsTheFirstFrameAndSchedulesTheNext) {
  Entity entity;
  entity.initDefaults();
  scope.world.tickTime = 2.0f;
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  EXPECT_EQ(entity.sequenceFrame, 0);
  EXPECT_EQ(entity.animationFrame, 0);
  EXPECT_EQ(entity.started, 1);
  EXPECT_FLOAT_EQ(entity.nextEngineThink(), 2.066f);
  // Without "default" nothing new is drawn, with the base's warning.
  ReportCapture warnings;
  EXPECT_FALSE(entity.setSprite("sprites/statue.spr"));
  EXPECT_EQ(warnings.countContaining("No default sequence for sprite: Entity:sprites/statue.spr"), 1u);
  EXPECT_EQ(entity.animationFrame, 0);
}

TEST_F(BaseEntityTest, StepsOfTheFacing) {
  Entity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  scope.world.frameCount = 4;
  std::vector<int> directions;
  for (int i = 0; i < 3; ++i) {
    entity.stepRotationBack();
    directions.push_back(entity.animationRotation);
  }
  for (int i = 0; i < 4; ++i) {
    entity.stepRotationForward();
    directions.push_back(entity.animationRotation);
  }
  EXPECT_EQ(directions, (std::vector<int>{7, 6, 5, 6, 7, 0, 1}));
  EXPECT_EQ(BaseEntity::facingDirection(entity.orientation.row(2), 8), 1);
  // Frame (0, 1) is (1, 0, 31, 60) less the origin (15, 50).
  EXPECT_EQ(entity.screenExtents, Rect(1 - 15, 0 - 50, 31 - 15, 60 - 50));
  EXPECT_EQ(entity.changeStamp, 5);

  Entity plain;
  plain.initDefaults();
  plain.screenExtents = Rect(1, 2, 3, 4);
  plain.stepRotationForward();
  EXPECT_EQ(plain.screenExtents, Rect());
  EXPECT_EQ(plain.changeStamp, 5);
}

TEST_F(BaseEntityTest, TheGroundTypeIsTheSurfaceOfTheTileBelow) {
  MapManager& map = scope.world.mapManager();
  Tile* floor = map_data::makeTile(64, 4, 64);
  floor->surface = 5;
  auto* pictures = new TileData;
  tree.write("tiles/floor.til", map_data::tileFileBytes(*floor, *pictures));
  floor->release();
  pictures->release();
  // After the none entry the map was reset with.
  map.tileNames.push_back("tiles/floor.til");
  map.tiles.push_back(nullptr);
  const auto floorIndex = static_cast<std::uint16_t>(map.tileNames.size() - 1);

  Entity entity;
  entity.initDefaults();
  entity.box = MapBox{20, 4, 20, 30, 24, 30};
  EXPECT_EQ(entity.getGroundType(), -1);

  MapObject placement;
  placement.tileIndex = floorIndex;
  placement.box = MapBox{0, 0, 0, 64, 4, 64};
  placement.mapFlags = MapObjectCore::placedBit;
  map.fileInSubcells(&placement);
  EXPECT_EQ(entity.getGroundType(), 5);
  // A floor one unit further down is not under the entity's feet.
  entity.box.y0 = 5;
  EXPECT_EQ(entity.getGroundType(), -1);
  map.unfileFromSubcells(&placement);
}

class AliveEntity : public Entity {
 public:
  bool isAlive() override { return true; }
  bool isHidden() override { return hiddenAnswer; }
  bool hiddenAnswer = false;
};

// Sprite draws and pixel tests as the renderer gets them.
class DrawRender : public NullRender {
 public:
  void drawSprite(SpriteDrawRecord& record) override {
    drawn.push_back(record);
    tints.emplace_back(record.layerTints, record.layerTints + 4);
  }
  float spriteAlphaAt(SpriteDrawRecord& record, Point at) override {
    tested.push_back(record);
    testedAt = at;
    return 0.7f;
  }
  std::vector<SpriteDrawRecord> drawn;
  std::vector<std::vector<LayerTint>> tints;
  std::vector<SpriteDrawRecord> tested;
  Point testedAt;
};

TEST_F(BaseEntityTest, GroundMarkersByTheLocalPlayersView) {
  World& world = scope.world;
  MapManager& map = world.mapManager();
  world.selectionCircleSprite = static_cast<std::int16_t>(map.loadSprite("sprites/statue.spr"));
  ASSERT_NE(world.selectionCircleSprite, 0);
  world.players.resize(4);
  world.players[1].team = 1;
  world.players[2].team = 2;
  world.players[3].team = 3;
  world.alignment[2][1] = world.alignment[1][2] = -10;
  world.alignment[3][1] = world.alignment[1][3] = 5;
  AliveEntity& member = *new AliveEntity;
  world.allocateEntity(&member);
  member.initDefaults();
  member.playerIndex = 1;
  world.players[1].squad.push_back(member.handle);
  WMapWindow window;
  window.setLocalPlayer(&world.players[1]);
  WMapWindow::current = &window;

  struct Case {
    const char* what;
    std::int32_t player;
    std::uint8_t flags;
    bool hidden;
    bool green;
    bool behind;
    bool marker;
    ColorVector colour;
  };
  const Case cases[] = {
      {"a selected member", 1, 0x40, false, false, false, true, {3, 3, 3}},
      {"a member not selected", 1, 0, false, true, false, false, {}},
      {"an enemy", 2, 0, false, false, false, true, {3, 0, 0}},
      {"a hidden enemy", 2, 0, true, false, false, false, {}},
      {"a friend with green markers", 3, 0, false, true, false, true, {0, 1, 0}},
      {"a friend without", 3, 0, false, false, false, false, {}},
      {"a ghost", 1, 0x40, false, false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AliveEntity entity;
    world.allocateEntity(&entity);
    entity.initDefaults();
    ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
    entity.playerIndex = c.player;
    entity.entityFlags = c.flags;
    entity.hiddenAnswer = c.hidden;
    entity.position = Vec3{4.0f, 0.0f, 6.0f};
    world.greenMarkers = c.green ? 1 : 0;
    auto* render = new DrawRender;
    SpriteDrawRecord record;
    record.x = 11;
    record.y = 22;
    record.opacity = 0.8f;
    record.behind = c.behind ? 1 : 0;
    entity.getDrawInfo(render, record);
    ASSERT_EQ(render->drawn.size(), c.marker ? 2u : 1u);
    const SpriteDrawRecord& drawnEntity = render->drawn.back();
    EXPECT_EQ(drawnEntity.spriteNumber, entity.spriteIndex);
    EXPECT_EQ(drawnEntity.x, 11);
    EXPECT_EQ(drawnEntity.y, 22);
    // A hidden entity draws at half its fade.
    EXPECT_FLOAT_EQ(drawnEntity.opacity, c.hidden ? 0.4f : 0.8f);
    if (c.marker) {
      const SpriteDrawRecord& marker = render->drawn[0];
      EXPECT_EQ(marker.spriteNumber, static_cast<std::uint16_t>(world.selectionCircleSprite));
      EXPECT_EQ(marker.animationNumber, 0);
      EXPECT_EQ(marker.frame, 0);
      EXPECT_EQ(marker.direction, 0);
      EXPECT_FLOAT_EQ(marker.opacity, 0.8f * 0.75f);
      const Point at = map.projection.worldToScreen(entity.position + entity.anchor);
      EXPECT_EQ(marker.x, at.x);
      EXPECT_EQ(marker.y, at.y);
      const LayerTint& first = render->tints[0][0];
      EXPECT_EQ((ColorVector{first.r, first.g, first.b}), c.colour);
      EXPECT_EQ(first.amount, 1.0f);
      EXPECT_EQ(first.desaturation, 0.0f);
      EXPECT_EQ(render->tints[0][1].r, 1.0f);
    }
    render->release();
    map.removeObject(&entity);
    world.entities[entity.entryIndex].entity = world.nullEntity;
  }
  WMapWindow::current = nullptr;
  // Without a map window there is no local player and no marker.
  AliveEntity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.playerIndex = 1;
  entity.entityFlags = 0x40;
  auto* render = new DrawRender;
  SpriteDrawRecord record;
  entity.getDrawInfo(render, record);
  EXPECT_EQ(render->drawn.size(), 1u);
  render->release();

  // A marker whose origin lies at the ends of the 32-bit range: its place is
  // the screen point less the origin, taken wide and held.
  world.selectionCircleSprite = static_cast<std::int16_t>(map.loadSprite("sprites/far.spr"));
  ASSERT_NE(world.selectionCircleSprite, 0);
  WMapWindow::current = &window;
  // Right of and above the screen origin: both differences pass the ends.
  entity.position = Vec3{8.0f, 20.0f, 2.0f};
  const Point at = map.projection.worldToScreen(entity.position + entity.anchor);
  ASSERT_GE(at.x, 0);
  ASSERT_LT(at.y, -1);
  render = new DrawRender;
  entity.getDrawInfo(render, record);
  ASSERT_EQ(render->drawn.size(), 2u);
  EXPECT_EQ(render->drawn[0].x,
            std::clamp<std::int64_t>(std::int64_t{at.x} - INT32_MIN, INT32_MIN, INT32_MAX));
  EXPECT_EQ(render->drawn[0].y,
            std::clamp<std::int64_t>(std::int64_t{at.y} - INT32_MAX, INT32_MIN, INT32_MAX));
  render->release();
  WMapWindow::current = nullptr;
}

TEST_F(BaseEntityTest, FadingAndHiddenEntitiesDrawWhitened) {
  AliveEntity entity;
  entity.initDefaults();
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.remaps[0] = ColorRemap{ColorVector{0.2f, 0.6f, 1.0f}, 0.5f, 0.25f};
  // The whitened colour of 0.2, 0.6 and 1.0: c + (1 - c) × 0.75.
  const float faded[3] = {0.8f, 0.9f, 1.0f};

  // Hidden: the whitened tints as they are, the fade value halved.
  entity.hiddenAnswer = true;
  auto* render = new DrawRender;
  SpriteDrawRecord hidden;
  hidden.opacity = 0.6f;
  entity.getDrawInfo(render, hidden);
  ASSERT_EQ(render->drawn.size(), 1u);
  EXPECT_FLOAT_EQ(render->drawn[0].opacity, 0.3f);
  EXPECT_FLOAT_EQ(render->tints[0][0].r, faded[0]);
  EXPECT_FLOAT_EQ(render->tints[0][0].g, faded[1]);
  EXPECT_FLOAT_EQ(render->tints[0][0].b, faded[2]);
  EXPECT_EQ(render->tints[0][0].amount, 1.0f);
  EXPECT_EQ(render->tints[0][0].desaturation, 1.0f);
  EXPECT_FLOAT_EQ(render->tints[0][1].r, 1.0f);

  // Fading in: from the whitened look toward the own colours by the fade
  // value carried in; the flag goes once it reaches 1.
  entity.hiddenAnswer = false;
  for (const float t : {0.25f, 1.0f}) {
    SCOPED_TRACE(t);
    entity.drawFlags = 1;
    SpriteDrawRecord fading;
    fading.opacity = t;
    entity.getDrawInfo(render, fading);
    const std::vector<LayerTint>& tints = render->tints.back();
    EXPECT_FLOAT_EQ(tints[0].r, faded[0] + (0.2f - faded[0]) * t);
    EXPECT_FLOAT_EQ(tints[0].g, faded[1] + (0.6f - faded[1]) * t);
    EXPECT_FLOAT_EQ(tints[0].b, 1.0f);
    EXPECT_EQ(tints[0].amount, 1.0f);
    EXPECT_EQ(render->drawn.back().opacity, 1.0f);
    EXPECT_EQ(entity.drawFlags, t >= 1.0f ? 0 : 1);
  }

  // Partly seen and hidden: the shared ghost tints win.
  entity.hiddenAnswer = true;
  SpriteDrawRecord ghost;
  ghost.partlySeen = 1;
  entity.getDrawInfo(render, ghost);
  EXPECT_EQ(render->tints.back()[0].g, 0.4f);
  render->release();
}

TEST_F(BaseEntityTest, ThePixelTestAsksTheRendererForTheCurrentFrame) {
  auto* render = new DrawRender;
  Entity entity;
  entity.initDefaults();
  EXPECT_EQ(entity.spritePixelTest(*render, Point(3, 4)), 0.0f);
  EXPECT_TRUE(render->tested.empty());
  ASSERT_TRUE(entity.setSprite("sprites/walker.spr"));
  entity.animationFrame = 1;
  EXPECT_EQ(entity.spritePixelTest(*render, Point(3, 4)), 0.7f);
  ASSERT_EQ(render->tested.size(), 1u);
  EXPECT_EQ(render->tested[0].spriteNumber, entity.spriteIndex);
  EXPECT_EQ(render->tested[0].frame, 1);
  EXPECT_EQ(render->testedAt, Point(3, 4));
  EXPECT_TRUE(render->drawn.empty());
  render->release();
}

// An entity that starts its sequence again whenever it ends, as a looping
// effect or an animated trap does, and steps it at each think.
class Restarting : public Entity {
 public:
  void onSequenceEnd() override {
    ++ends;
    startDefaultSequence(sequenceName);
  }
  void think() override { stepSequence(); }
  int ends = 0;
};

TEST_F(BaseEntityTest, ASequenceThatEndsBeforeAnyFrameAndStartsAgainWaitsForTheNextThink) {
  // Scripts of a damaged sprite that end before they show a frame: none,
  // a loop, a jump to itself, a command without its operand, commands
  // alone.
  const std::vector<std::vector<std::int16_t>> scripts = {{}, {-4}, {-5, 0}, {-3}, {-45, -42}};
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string path = "sprites/loop" + std::to_string(i) + ".spr";
    Sprite looping(path.c_str());
    looping.animations = {animation(1, 1)};
    looping.infos = {record("default", 0, scripts[i])};
    tree.write(path, map_data::spriteFileBytes(looping));
    Restarting entity;
    entity.initDefaults();
    scope.world.tickTime = 2.0f;
    EXPECT_TRUE(entity.setSprite(path.c_str()));
    // Restarted a few times, then left to the next think, which does the
    // same.
    EXPECT_GT(entity.ends, 1);
    EXPECT_LE(entity.ends, 64);
    EXPECT_GT(entity.nextEngineThink(), 2.0f);
    const int ends = entity.ends;
    entity.think();
    EXPECT_GT(entity.ends, ends);
    EXPECT_LE(entity.ends, 2 * ends + 1);
  }
}

// An entity whose action frame and release start its "other" sequence,
// as an actor's release may start its death or a hit's flinch.
class Switching : public Entity {
 public:
  void onActionFrame() override { startDefaultSequence("other"); }
  void onSequenceRelease(const SequenceRelease&) override { startDefaultSequence("other"); }
  void onSequenceEnd() override { ++ends; }
  int ends = 0;
};

TEST_F(BaseEntityTest, ASequenceStartedByAStepsCommandTakesOverTheStep) {
  // The step that ran the command stops there: the new sequence took its
  // own first step, on its own script.
  const struct {
    const char* what;
    std::vector<std::int16_t> first, other;
    int ends;
    float think;  // 0: not asked
  } cases[] = {
      {"a wait is kept", {-45, 0}, {-2, 500, 3}, 0, 2.5f},
      {"a shorter script that ends", {-45, 0, 0, 0}, {-2}, 1, 0.0f},
      {"an empty script", {-42, 0, 0}, {}, 1, 0.0f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string path = "sprites/switch" + std::to_string(i) + ".spr";
    Sprite switching(path.c_str());
    switching.animations = {animation(1, 1)};
    switching.infos = {record("default", 0, cases[i].first), record("other", 0, cases[i].other)};
    tree.write(path, map_data::spriteFileBytes(switching));
    Switching entity;
    entity.initDefaults();
    entity.animationFrame = 9;
    scope.world.tickTime = 2.0f;
    EXPECT_TRUE(entity.setSprite(path.c_str()));
    EXPECT_EQ(entity.sequenceName, "other");
    EXPECT_EQ(entity.stepScript, cases[i].other);
    EXPECT_EQ(entity.animationFrame, 9);
    EXPECT_EQ(entity.ends, cases[i].ends);
    if (cases[i].think != 0.0f) {
      EXPECT_FLOAT_EQ(entity.nextEngineThink(), cases[i].think);
    }
  }
}

TEST_F(BaseEntityTest, AnOverlayWhoseSequenceStartsAnOverlayIsBounded) {
  // The overlay runs the same sprite's sequence, whose first step starts
  // the overlay again.
  Sprite overlaid("sprites/overlaid.spr");
  overlaid.animations = {animation(1, 1)};
  overlaid.infos = {record("default", 0, {-6, 0})};
  tree.write("sprites/overlaid.spr", map_data::spriteFileBytes(overlaid));
  Entity entity;
  entity.initDefaults();
  scope.world.tickTime = 2.0f;
  EXPECT_TRUE(entity.setSprite("sprites/overlaid.spr"));
  EXPECT_EQ(entity.animationFrame, 0);
  EXPECT_EQ(entity.started, 1);
}

// Reading the entity table sets each entity's sprite, whose "default" may
// start an overlay. The overlay never takes a stored entry before the read
// has reached it, which the read would then overwrite: it starts once the
// table is whole, in a free entry. The stored entities come back at their
// entries, and the stored free list stays whole.
TEST_F(BaseEntityTest, EntitiesMadeWhileTheEntityTableIsReadTakeEntriesOfTheirOwn) {
  Sprite smoking("sprites/smoking.spr");
  smoking.animations = {animation(1, 1)};
  smoking.infos = {record("default", 0, {-6, 0})};
  tree.write("sprites/smoking.spr", map_data::spriteFileBytes(smoking));
  std::vector<std::uint16_t> stored;
  for (int i = 0; i < 3; ++i) {
    Unusable* made = Unusable::create();
    ASSERT_NE(made, nullptr);
    made->setSprite("sprites/smoking.spr");
    stored.push_back(made->entryIndex);
  }
  const std::string section = entity_test::entitiesSection(scope.world);

  // Read into a World of its own, whose table is only as large as the
  // section's.
  struct Current {
    World* saved = theWorld;
    ~Current() { theWorld = saved; }
  } current;
  World fresh;
  theWorld = &fresh;
  fresh.mapManager().setBounds(MapBox{0, 0, 0, 512, 0, 512});
  fresh.mapManager().buildGrid();
  ReportCapture warnings;
  ASSERT_TRUE(entity_test::readEntitiesSection(fresh, section));
  const std::size_t storedEntries = scope.world.entities.size();
  for (std::size_t i = 1; i < storedEntries; ++i) {
    SCOPED_TRACE(i);
    Entity* entity = fresh.entities[i].entity;
    const bool wasStored = std::find(stored.begin(), stored.end(), i) != stored.end();
    if (!wasStored) {
      // Empty, or an overlay started after the read.
      if (entity != fresh.nullEntity) {
        EXPECT_EQ(entity->getClassType().getName(), "Overlay");
      }
      continue;
    }
    ASSERT_NE(entity, fresh.nullEntity);
    EXPECT_EQ(entity->getClassType().getName(), "Unusable");
    EXPECT_EQ(entity->spriteName, "sprites/smoking.spr");
    EXPECT_EQ(fresh.entities[i].serial, scope.world.entities[i].serial);
  }
  EXPECT_EQ(warnings.countContaining("free entities"), 0u);
}

// A game saved and loaded again and again keeps its entity table: the
// entities its sprites make while the table is read take free entries the
// table already has, so that it neither grows by each load (a larger file
// each time) nor, once at its largest, refuses them.
TEST_F(BaseEntityTest, LoadingAgainAndAgainKeepsTheEntityTable) {
  Sprite smoking("sprites/smoking.spr");
  smoking.animations = {animation(1, 1)};
  smoking.infos = {record("default", 0, {-6, 0})};
  tree.write("sprites/smoking.spr", map_data::spriteFileBytes(smoking));
  for (int i = 0; i < 3; ++i) {
    Unusable* made = Unusable::create();
    ASSERT_NE(made, nullptr);
    made->setSprite("sprites/smoking.spr");
  }
  std::string section = entity_test::entitiesSection(scope.world);
  const std::size_t storedEntries = scope.world.entities.size();

  struct Current {
    World* saved = theWorld;
    ~Current() { theWorld = saved; }
  } current;
  ReportCapture warnings;
  for (int load = 1; load <= 8; ++load) {
    SCOPED_TRACE(load);
    World fresh;
    theWorld = &fresh;
    fresh.mapManager().setBounds(MapBox{0, 0, 0, 512, 0, 512});
    fresh.mapManager().buildGrid();
    ASSERT_TRUE(entity_test::readEntitiesSection(fresh, section));
    EXPECT_EQ(fresh.entities.size(), storedEntries);
    std::size_t unusables = 0;
    for (std::size_t i = 1; i < fresh.entities.size(); ++i) {
      Entity* entity = fresh.entities[i].entity;
      if (entity != fresh.nullEntity && entity->getClassType().getName() == "Unusable") ++unusables;
    }
    EXPECT_EQ(unusables, 3u);
    section = entity_test::entitiesSection(fresh);
  }
  EXPECT_EQ(warnings.countContaining("free entities"), 0u);
  EXPECT_EQ(warnings.countContaining("table is full"), 0u);
}

}  // namespace
