// The rotating door: swing boxes by rotation, blocking while open, a
// sprite the map lacks, and a swing box in the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/usable/door_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/sprite_parts.h"

namespace door_test {
namespace {

MapBox boxOf(std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t x1, std::int32_t y1,
             std::int32_t z1) {
  MapBox b;
  b.x0 = x0;
  b.y0 = y0;
  b.z0 = z0;
  b.x1 = x1;
  b.y1 = y1;
  b.z1 = z1;
  return b;
}

void expectBox(const MapBox& got, const MapBox& want) {
  EXPECT_EQ(got.x0, want.x0);
  EXPECT_EQ(got.y0, want.y0);
  EXPECT_EQ(got.z0, want.z0);
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y1, want.y1);
  EXPECT_EQ(got.z1, want.z1);
}

TEST(RotatingDoor, SwingBoxesFollowTheRotation) {
  // Sprite cells sx 4, sy 8, sz 1; the door at (20, 0, 20).
  for (std::int8_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(static_cast<int>(r));
    DoorWorld w(4, 8, 1);
    auto& door = w.door<RecordingRotatingDoor>();
    door.animationRotation = r;
    door.computeSwingBoxes();
    const bool odd = (r & 1) != 0;
    const std::int32_t X = odd ? 1 : 4;
    const std::int32_t Z = odd ? 4 : 1;
    // Anchor −0.5 × size × 0.25 (swapped for odd r), in map units × 4.
    const std::int32_t x0 = static_cast<std::int32_t>(4.0f * (20.0f - 0.125f * static_cast<float>(X)));
    const std::int32_t z0 = static_cast<std::int32_t>(4.0f * (20.0f - 0.125f * static_cast<float>(Z)));
    const MapBox K = boxOf(x0, 0, z0, x0 + X, 8, z0 + Z);
    expectBox(door.closedBox, K);
    MapBox in = K;
    MapBox out = K;
    if (r == 0) {
      in.z0 = K.z0 - X, in.x1 = K.x0 + Z;
      out.x1 = K.x0 + Z, out.z1 = K.z1 + X;
    } else if (r == 1) {
      in.x0 = K.x0 - Z, in.z0 = K.z1 - X;
      out.z0 = K.z1 - X, out.x1 = K.x1 + Z;
    } else if (r == 2) {
      in.x0 = K.x1 - Z, in.z1 = K.z1 + X;
      out.x0 = K.x1 - Z, out.z0 = K.z0 - X;
    } else {
      in.x1 = K.x1 + Z, in.z1 = K.z0 + X;
      out.x0 = K.x0 - Z, out.z1 = K.z0 + X;
    }
    expectBox(door.inwardBox, in);
    expectBox(door.outwardBox, out);
    expectBox(door.box, K);
  }
}

// A door far out at the last cell of the range (a damaged saved game)
// keeps boxes held at that cell, whichever way it turns: its corners and
// swing boxes no longer wrap round to the other end of the range.
TEST(RotatingDoor, SwingBoxesAtTheEndOfTheRangeStayThere) {
  constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
  for (std::int8_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(static_cast<int>(r));
    DoorWorld w(4, 8, 1);
    auto& door = w.door<RecordingRotatingDoor>(Vec3{1.0e12f, 0.0f, 1.0e12f});
    door.animationRotation = r;
    door.computeSwingBoxes();
    for (const MapBox& b : {door.closedBox, door.inwardBox, door.outwardBox, door.box}) {
      EXPECT_LE(b.x0, b.x1);
      EXPECT_LE(b.z0, b.z1);
      EXPECT_EQ(b.x1, last);
      EXPECT_EQ(b.z1, last);
      EXPECT_EQ(b.y1, 8);
    }
  }
}

TEST(RotatingDoor, OpenDoorStillBlocksInItsSwingBox) {
  DoorWorld w;
  auto& door = w.door<RecordingRotatingDoor>();
  door.setActivated(true);
  EXPECT_TRUE(door.isOpen());
  EXPECT_EQ(door.flags & MapObjectCore::flag0001, 0);
  expectBox(door.box, door.inwardBox);
  ListCollision search(door.inwardBox.normalised());
  w.world().mapManager().search(search);
  bool found = false;
  for (MapObjectCore* object : search.results) found |= MapEntity::fromObject(object) == &door;
  EXPECT_TRUE(found);
  door.onSequenceEnd();
  door.setActivated(false);
  expectBox(door.box, door.closedBox);
}

TEST(RotatingDoor, SpriteMissingFromTheMapLeavesTheBoxes) {
  DoorWorld w;
  auto& door = w.plain<RecordingRotatingDoor>();
  door.position = Vec3{20.0f, 0.0f, 20.0f};
  door.spriteName = "sprites/doors/missing.spr";
  door.box = MapBox{76, 0, 76, 84, 8, 80};
  door.updateMapPosition();
  const MapBox before = door.box;
  ASSERT_TRUE(door.isOnMap());
  door.computeSwingBoxes();
  expectBox(door.box, before);
  expectBox(door.closedBox, MapBox{});
  expectBox(door.inwardBox, MapBox{});
  // Loading, opening and closing keep it filed where it stands.
  door.postLoad();
  door.setActivated(true);
  expectBox(door.box, before);
  EXPECT_TRUE(door.isOpen());
  door.onSequenceEnd();
  door.setActivated(false);
  expectBox(door.box, before);
  EXPECT_TRUE(door.isOnMap());
}

// A door sprite of eight directions turns a door to rotations beyond the
// four quarter turns, which give no swing boxes: such a door keeps its
// doorway's footprint when it opens, where it used to be filed at the
// map's origin with an empty box.
TEST(RotatingDoor, ARotationWithoutSwingBoxesKeepsTheDoorway) {
  constexpr const char* eightWay = "sprites/doors/eight_way.spr";
  Sprite sprite(eightWay);
  sprite.sizeX = 4;
  sprite.sizeY = 8;
  sprite.sizeZ = 1;
  sprite.animations = {sprite_parts::blankAnimation(2, 8, 16, 32)};
  for (const char* name : {"default", "Closed", "OpeningIn", "OpenedIn", "ClosingIn"})
    sprite.infos.push_back(sprite_parts::record(name, 0, {0, 1}));
  DoorWorld w;
  w.tree.write(eightWay, map_data::spriteFileBytes(sprite));
  auto& door = w.plain<RecordingRotatingDoor>();
  door.position = Vec3{20.0f, 0.0f, 20.0f};
  door.orientation.setAxisAngle(Vec3{0.0f, 1.0f, 0.0f}, 5.0f * 6.2831853f / 8.0f);
  door.setSprite(eightWay);
  door.updateMapPosition();
  door.updateGeometry();
  door.postLoad();
  ASSERT_EQ(door.animationRotation, 5);
  const MapBox doorway = door.box;
  ASSERT_LT(doorway.x0, doorway.x1);
  door.setActivated(true);
  EXPECT_TRUE(door.isOpen());
  expectBox(door.box, doorway);
  ListCollision search(doorway.normalised());
  w.world().mapManager().search(search);
  bool found = false;
  for (MapObjectCore* object : search.results) found |= MapEntity::fromObject(object) == &door;
  EXPECT_TRUE(found);
  door.onSequenceEnd();
  door.setActivated(false);
  expectBox(door.box, doorway);
}

TEST(RotatingDoor, AnythingInTheSwingBoxRefusesTheOpening) {
  DoorWorld w;
  auto& door = w.door<RecordingRotatingDoor>();
  auto& user = w.user();
  // The inward swing of rotation 0 reaches X cells back along z.
  const MapBox swing = door.inwardBox;
  auto& stander = w.user(
      Vec3{0.25f * static_cast<float>(swing.x0) + 0.25f, 0.0f, 0.25f * static_cast<float>(swing.z0) + 0.25f});
  ASSERT_NE(stander.handle, user.handle);
  const ActionResult r = door.use(user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 1);
  EXPECT_EQ(r.key, String("doorBlocked"));
  EXPECT_FALSE(door.isOpen());
  // Gone: the door swings open.
  stander.position = Vec3{5.0f, 0.0f, 5.0f};
  stander.updateMapPosition();
  EXPECT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_TRUE(door.isOpen());
}

// What the searches meet over a box, in the order they meet it.
std::vector<MapObjectCore*> metOver(World& world, const MapBox& area) {
  ListCollision search(area.normalised());
  world.mapManager().search(search);
  return search.results;
}

TEST(RotatingDoor, SavingAGameLeavesTheOpenDoorWhereTheSearchesMeetIt) {
  // The door swings open onto its user, who then stands in the swing box
  // with it: which of the two a search meets first decides, among others,
  // what a blocked walker is offered and whether it touches a door. A save
  // must leave that as it was, or a saved game and an unsaved one (or a
  // host that saves and its peers) go on differently.
  DoorWorld w;
  auto& door = w.door<RecordingRotatingDoor>();
  auto& user = w.user();
  ASSERT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  door.onSequenceEnd();
  const MapBox swing = door.inwardBox;
  user.position =
      Vec3{0.25f * static_cast<float>(swing.x0) + 0.25f, 0.0f, 0.25f * static_cast<float>(swing.z0) + 0.25f};
  user.updateMapPosition();
  const std::vector<MapObjectCore*> before = metOver(w.world(), user.box);
  ASSERT_EQ(before.size(), 2u);
  (void)entity_test::entitiesSection(w.world());
  EXPECT_EQ(metOver(w.world(), user.box), before);
  expectBox(door.box, swing);
}

TEST(RotatingDoor, ReadBackOpenItStandsInItsSwingBoxAndClosesIntoItsDoorway) {
  // None of the boxes is stored: a saved game read back works them out
  // again, files the open door in the swing box of its side, where the
  // searches meet it, and closes it into its doorway.
  for (const bool outwards : {false, true}) {
    SCOPED_TRACE(outwards ? "outwards" : "inwards");
    std::string section;
    MapBox swing;
    MapBox doorway;
    {
      DoorWorld w;
      auto& door = w.door<RecordingRotatingDoor>();
      door.openOutwards = outwards;
      door.setActivated(true);
      door.onSequenceEnd();
      ASSERT_TRUE(door.isOpen());
      swing = door.box;
      doorway = door.closedBox;
      ASSERT_TRUE(swing.z0 != doorway.z0 || swing.z1 != doorway.z1);
      section = entity_test::entitiesSection(w.world());
    }
    DoorWorld w;
    ASSERT_TRUE(entity_test::readEntitiesSection(w.world(), section));
    w.world().postLoadEntities();
    RotatingDoor* door = nullptr;
    for (std::uint16_t i = 1; i < w.world().entities.size(); ++i)
      if (auto* found = dynamic_cast<RotatingDoor*>(w.world().entities[i].entity)) door = found;
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->isOpen());
    expectBox(door->box, swing);
    const std::vector<MapObjectCore*> met = metOver(w.world(), swing);
    EXPECT_NE(std::find(met.begin(), met.end(), door), met.end());
    door->setActivated(false);
    EXPECT_FALSE(door->isOpen());
    expectBox(door->box, doorway);
  }
}

// A game in which a walker opens a rotating door onto itself, a squad mate
// is set down pressed against it, it walks off and the door is shut
// behind it: the Entities section after the walk order and at the end,
// with every tick saved (and summed) or never.
struct DoorGame {
  std::string afterOrder;
  std::string atEnd;
};

DoorGame playDoorGame(bool savingEveryTick) {
  walker_test::WalkerWorld w;
  w.tree.write(doorSprite, doorSpriteBytes(4, 8, 1));
  World& world = w.world();
  std::string ignored;
  const auto tick = [&](std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
      w.ticks(1);
      if (!savingEveryTick) continue;
      ignored = entity_test::entitiesSection(world);
      for (const World::EntityEntry& entry : world.entities)
        if (entry.entity != nullptr && entry.entity != world.nullEntity) {
          StringFile sum;
          BOStream out(true, &sum);
          entry.entity->writeChecksumFields(out);
        }
    }
  };
  // The doorway runs along x at z 4.875..5.125; the leaf swings in over
  // x 8..9 (cells), z 15..20, where the opener stands with part of its box.
  auto& door = *static_cast<RotatingDoor*>(RotatingDoor::classType.create(true));
  door.position = Vec3{2.5f, 0.25f, 5.0f};
  door.setSprite(doorSprite);
  door.updateMapPosition();
  door.updateGeometry();
  door.postLoad();
  Actor& opener = w.walker(Vec3{2.25f, 0.25f, 4.25f});
  Actor& mate = w.walker(Vec3{6.0f, 0.25f, 2.0f});
  tick(2);
  EXPECT_EQ(door.use(opener.handle, EntityHandle()).flags, 0);
  tick(12);
  EXPECT_TRUE(door.isOpen());
  mate.position = Vec3{2.5f, 0.25f, 4.25f};
  mate.updateMapPosition();
  tick(1);
  opener.moveTo(Vec3{2.25f, 0.25f, 1.0f}, false, 0.0f, 1.0f, 0);
  DoorGame game;
  game.afterOrder = entity_test::entitiesSection(world);
  tick(40);
  door.setActivated(false);
  tick(20);
  EXPECT_TRUE(door.isClosed());
  game.atEnd = entity_test::entitiesSection(world);
  return game;
}

TEST(RotatingDoor, AGameSavedEveryTickGoesOnAsOneNeverSaved) {
  const DoorGame saved = playDoorGame(true);
  const DoorGame unsaved = playDoorGame(false);
  EXPECT_TRUE(saved.afterOrder == unsaved.afterOrder);
  EXPECT_TRUE(saved.atEnd == unsaved.atEnd);
}

}  // namespace
}  // namespace door_test
