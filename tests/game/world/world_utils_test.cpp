// Alignment between players, line of sight with its per-tick cache, trigger
// mines, the score list and the exit grids.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/map/map_object.h"
#include "game/entity/entity.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

// ---- Alignment.

class AlignmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.players.resize(5);
    world.players[1].team = 1;
    world.players[1].setType(Player::typeHuman);
    world.players[2].team = 2;
    world.players[2].setType(Player::typeAI);
    world.players[3].team = 1;
    world.players[4].team = 0;
    for (auto& row : world.alignment) row.fill(10);
  }
  WorldScope scope;
  World& world = scope.world;
};

TEST_F(AlignmentTest, ReadingFollowsTheTeams) {
  EXPECT_EQ(world.getPlayerAlignment(1, 1), 10);
  EXPECT_EQ(world.getPlayerAlignment(1, 4), -10);  // no team
  EXPECT_EQ(world.getPlayerAlignment(0, 1), 0);
  EXPECT_EQ(world.getPlayerAlignment(1, 0), 0);
  world.alignment[1][2] = 3;
  EXPECT_EQ(world.getPlayerAlignment(1, 2), 3);
}

// A human toward a computer side sets the computer's row.
TEST_F(AlignmentTest, SettingTakesTheComputersRowForAHumanAndAComputer) {
  world.setPlayerAlignment(-3, 1, 2);
  EXPECT_EQ(world.alignment[2][1], -3);
  EXPECT_EQ(world.alignment[1][2], 10);
  world.setPlayerAlignment(-4, 2, 1);
  EXPECT_EQ(world.alignment[2][1], -4);
  world.setPlayerAlignment(-5, 3, 4);  // neither human-and-computer
  EXPECT_EQ(world.alignment[1][0], -5);
  world.setPlayerAlignment(-6, 1, 9);  // no such player
  world.setPlayerAlignment(-6, -1, 1);
  EXPECT_EQ(world.alignment[1][1], 10);
}

TEST_F(AlignmentTest, IncidentsHalveAFriendFirst) {
  // Between players 3 and 2 (neither human-and-computer rule applies for
  // b = 2, a = 3: b is the computer, a is no human).
  const std::int8_t expected[] = {4, 1, 0, -1};
  for (std::int8_t value : expected) {
    world.changeAlignment(3, 2, 1);
    EXPECT_EQ(world.getPlayerAlignment(2, 3), value);
  }
  world.alignment[2][1] = -10;
  world.changeAlignment(3, 2, 1);
  EXPECT_EQ(world.alignment[2][1], -10);
  world.alignment[2][1] = 10;
  world.changeAlignment(3, 2, 25);
  EXPECT_EQ(world.alignment[2][1], -10);
  world.alignment[2][1] = -9;
  world.changeAlignment(3, 2, -30);  // a negative amount is held to 10 too
  EXPECT_EQ(world.alignment[2][1], 10);

  // One team: nothing.
  world.changeAlignment(1, 3, 5);
  EXPECT_EQ(world.alignment[1][1], 10);
}

// A human (player 1) hurting a computer side's actor (player 2): the
// change goes to the computer's row, and each incident goes on from what
// the one before left there, so a few incidents turn an ally hostile.
TEST_F(AlignmentTest, IncidentsFromAHumanAgainstAComputerSideAddUp) {
  const std::int8_t expected[] = {4, 1, 0, -1};
  for (std::int8_t value : expected) {
    world.changeAlignment(2, 1, 1);
    EXPECT_EQ(world.alignment[2][1], value);
  }
  EXPECT_EQ(world.alignment[1][2], 10);
  // The other way round (the human side's actor hurt) it is the same row.
  for (auto& row : world.alignment) row.fill(10);
  for (std::int8_t value : expected) {
    world.changeAlignment(1, 2, 1);
    EXPECT_EQ(world.alignment[2][1], value);
  }
  EXPECT_EQ(world.alignment[1][2], 10);
}

TEST_F(AlignmentTest, AnIllegalIndexIsReportedAndChangesNothing) {
  const World::AlignmentTable before = world.alignment;
  ReportCapture warnings;
  world.changeAlignment(1, static_cast<std::int32_t>(world.players.size()), 1);
  world.changeAlignment(-1, 2, 1);
  EXPECT_EQ(world.alignment, before);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.last().find("Illegal player index") != std::string::npos, true);
  EXPECT_EQ(warnings.reports()[0].source, "world-utils");
}

TEST_F(AlignmentTest, RecoveryMovesOneStepEveryIntervalTowardANonZeroBase) {
  world.baseAlignment[1][2] = 10;
  world.alignment[1][2] = -10;
  world.baseAlignment[3][4] = 0;
  world.alignment[3][4] = -7;
  world.baseAlignment[5][6] = -4;
  world.alignment[5][6] = 2;
  world.gameTime = 0;
  world.nextAlignmentRecovery = 0;
  int recoveries = 0;
  while (world.alignment[1][2] != 10) {
    world.recoverAlignment(1);
    ++recoveries;
    // Again within the interval: nothing.
    world.recoverAlignment(1);
    world.gameTime += world.alignmentRecoveryInterval;
  }
  EXPECT_EQ(recoveries, 20);
  EXPECT_EQ(world.alignment[3][4], -7);  // a base of 0 never recovers
  EXPECT_EQ(world.alignment[5][6], -4);
  // A larger step stops at the base.
  world.alignment[1][2] = 7;
  world.recoverAlignment(5);
  EXPECT_EQ(world.alignment[1][2], 10);

  world.alignment[1][2] = 0;
  world.resetAlignment();
  EXPECT_EQ(world.alignment, world.baseAlignment);
}

// A mission that starts with a side angry at another calms it a step at a
// time from its start. The clock put forward to a campaign's time or the
// mission's start hour does not bring the first step into the first tick:
// it comes the interval after the start, as without the move.
TEST_F(AlignmentTest, TheFirstRecoveryComesAnIntervalAfterAClockPutForward) {
  world.reset();
  world.baseAlignment[1][2] = 10;
  world.alignment[1][2] = -10;
  world.moveGameClock(30 * World::hourMilliseconds);
  world.recoverAlignment(1);
  EXPECT_EQ(world.alignment[1][2], -10);
  world.gameTime += world.alignmentRecoveryInterval - 1;
  world.recoverAlignment(1);
  EXPECT_EQ(world.alignment[1][2], -10);
  world.gameTime += 1;
  world.recoverAlignment(1);
  EXPECT_EQ(world.alignment[1][2], -9);
}

// ---- Line of sight.

class LineOfSightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{-1024, 0, -1024, 1024, 256, 1024});
    map.buildGrid();
  }
  void TearDown() override {
    for (const auto& placement : placements_) world.mapManager().unfileFromSubcells(placement.get());
  }

  Entity& entityAt(const Vec3& position, std::int32_t height) {
    Entity* e = Entity::classType.create(true);
    e->position = position;
    const MapPoint p{static_cast<std::int32_t>(position.x * 4), static_cast<std::int32_t>(position.y * 4),
                     static_cast<std::int32_t>(position.z * 4)};
    e->box = MapBox{p.x - 1, p.y, p.z - 1, p.x + 1, p.y + height, p.z + 1};
    world.mapManager().updateObject(e, e->box);
    return *e;
  }

  MapObject& wall(const MapBox& box, std::uint16_t flags = 0) {
    MapObject* object = placements_.emplace_back(std::make_unique<MapObject>()).get();
    object->box = box;
    object->flags = flags;
    object->mapFlags = MapObjectCore::placedBit;
    world.mapManager().fileInSubcells(object);
    return *object;
  }

  WorldScope scope;
  World& world = scope.world;

 private:
  std::vector<std::unique_ptr<MapObject>> placements_;
};

TEST_F(LineOfSightTest, ABlockingPlacementHidesTheTarget) {
  Entity& a = entityAt(Vec3{0, 0, 0}, 8);
  Entity& b = entityAt(Vec3{20, 0, 0}, 8);
  EXPECT_TRUE(world.lineOfSight(a.handle, b.handle));
  world.clearLineOfSight();

  MapObject& block = wall(MapBox{40, 0, -20, 44, 40, 20});
  EXPECT_FALSE(world.lineOfSight(a.handle, b.handle));
  world.clearLineOfSight();
  // A soft obstacle is passed.
  block.flags = MapObjectCore::softObstacleFlag;
  EXPECT_TRUE(world.lineOfSight(a.handle, b.handle));
  world.clearLineOfSight();
  // A wall below the eyes (0.95 × 2 units) does not block.
  block.flags = 0;
  block.box.y1 = 6;
  EXPECT_TRUE(world.lineOfSight(a.handle, b.handle));
  world.clearLineOfSight();
  // Another entity on the line (an entity's object, not a placement) blocks
  // unless it is an actor; the two ends never block themselves.
  Entity& crate = entityAt(Vec3{10, 0, 0}, 40);
  EXPECT_FALSE(world.lineOfSight(a.handle, b.handle));
  world.clearLineOfSight();
  world.mapManager().removeObject(&crate);
  ActorEntity* actor = placeInWorld(world, new ActorEntity);
  actor->position = Vec3{10, 0, 0};
  actor->box = MapBox{36, 0, -4, 44, 40, 4};
  world.mapManager().updateObject(actor, actor->box);
  EXPECT_TRUE(world.lineOfSight(a.handle, b.handle));
  world.mapManager().removeObject(actor);
}

// The search runs from the viewer's eye, the distance to the target's feet:
// the two directions may differ, but the first answer of a tick serves both.
TEST_F(LineOfSightTest, TheFirstAnswerOfATickServesBothDirections) {
  Entity& tall = entityAt(Vec3{0, 0, 0}, 40);  // eye 9.5 units up
  Entity& flat = entityAt(Vec3{99.7f, 0, 0}, 0);
  EXPECT_FALSE(world.lineOfSight(tall.handle, flat.handle));  // 100.15 from the eye
  EXPECT_FALSE(world.lineOfSight(flat.handle, tall.handle));
  world.reseedRandom();                                      // a new tick
  EXPECT_TRUE(world.lineOfSight(flat.handle, tall.handle));  // 99.7
  EXPECT_TRUE(world.lineOfSight(tall.handle, flat.handle));
}

TEST_F(LineOfSightTest, ExactlyAHundredUnitsIsSearched) {
  Entity& eye = entityAt(Vec3{0, 0, 0}, 0);
  Entity& at100 = entityAt(Vec3{100.0f, 0, 0}, 0);
  Entity& beyond = entityAt(Vec3{0, 0, 100.01f}, 0);
  EXPECT_TRUE(world.lineOfSight(eye.handle, at100.handle));
  EXPECT_FALSE(world.lineOfSight(eye.handle, beyond.handle));
  world.clearLineOfSight();
  wall(MapBox{200, -4, -8, 204, 8, 8});
  EXPECT_FALSE(world.lineOfSight(eye.handle, at100.handle));
}

TEST_F(LineOfSightTest, HandlesThatDoNotResolveGiveFalseAndCacheNothing) {
  Entity& a = entityAt(Vec3{0, 0, 0}, 8);
  Entity& b = entityAt(Vec3{5, 0, 0}, 8);
  const EntityHandle stale(static_cast<std::int16_t>(b.handle.serial + 1), b.handle.index);
  EXPECT_FALSE(world.lineOfSight(a.handle, EntityHandle()));
  EXPECT_FALSE(world.lineOfSight(EntityHandle(), a.handle));
  EXPECT_FALSE(world.lineOfSight(a.handle, stale));
  EXPECT_TRUE(world.losCache.empty());
  EXPECT_TRUE(world.lineOfSight(a.handle, b.handle));
  EXPECT_FALSE(world.losCache.empty());
  world.reseedRandom();
  EXPECT_TRUE(world.losCache.empty());
}

// The results of a tick are kept by entry: an entry freed in the tick and
// given to a new entity before the next (a trigger's spawn after the think
// pass) answers for the new entity, not with the deleted one's result.
TEST_F(LineOfSightTest, AnEntryFreedInTheTickKeepsNoResultForItsNextEntity) {
  Entity& a = entityAt(Vec3{0, 0, 0}, 8);
  Entity& gone = entityAt(Vec3{20, 0, 0}, 8);
  Entity& other = entityAt(Vec3{0, 0, -10}, 8);
  EXPECT_TRUE(world.lineOfSight(a.handle, gone.handle));
  EXPECT_TRUE(world.lineOfSight(other.handle, a.handle));
  const std::uint16_t freed = gone.entryIndex;
  gone.destroy();
  world.drainRemovalQueue();
  // Beyond the 100 units of sight, in the entry just freed.
  Entity& far = entityAt(Vec3{0, 0, 150}, 8);
  ASSERT_EQ(far.entryIndex, freed);
  EXPECT_FALSE(world.lineOfSight(a.handle, far.handle));
  // The tick's other results stand.
  EXPECT_NE(world.losCache.find(a.entryIndex, other.entryIndex), nullptr);
}

// Two entities near each other far out on the map (a damaged mission's
// positions) have their eyes in the last map cell: the search box, one
// cell past the target's, stops at that cell instead of overflowing.
TEST_F(LineOfSightTest, EyesInTheLastCellAreSearchedWithoutOverflow) {
  const float farOut = 1.0e10f;
  for (const Vec3 at : {Vec3{farOut, 0, 0}, Vec3{0, farOut, 0}, Vec3{0, 0, farOut}}) {
    SCOPED_TRACE(::testing::Message() << at.x << " " << at.y << " " << at.z);
    Entity* viewer = Entity::classType.create(true);
    Entity* target = Entity::classType.create(true);
    viewer->position = at;
    target->position = at;
    EXPECT_TRUE(world.lineOfSight(viewer->handle, target->handle));
    world.clearLineOfSight();
    viewer->destroy();
    target->destroy();
  }
}

// A wall between two entities hides each from the other wherever the eyes
// lie in their cells: also when the target's eye is one cell lower on an
// axis than the viewer's, or lower across a region's edge, where the cells
// between the two ends still have to be searched.
TEST_F(LineOfSightTest, AWallHidesTheTargetWhicheverSideItLiesOn) {
  struct Case {
    const char* name;
    Vec3 viewer;
    Vec3 target;
  };
  // A wall stands across z = 10 units (cells 40 to 44), x from -10 to 10
  // units, 10 units high; the others are named where they are used.
  const Case cases[] = {
      {"same column", Vec3{1.0f, 0, 0}, Vec3{1.0f, 0, 20}},
      {"one cell higher in x", Vec3{1.0f, 0, 0}, Vec3{1.25f, 0, 20}},
      {"one cell lower in x", Vec3{1.0f, 0, 0}, Vec3{0.75f, 0, 20}},
      {"one cell lower in x at a region's edge", Vec3{0.0f, 0, 0}, Vec3{-0.25f, 0, 20}},
      {"one cell lower in x at a sub-cell's edge", Vec3{2.0f, 0, 0}, Vec3{1.75f, 0, 20}},
      {"one cell lower in z at a region's edge", Vec3{-3.0f, 0, 64.0f}, Vec3{3.0f, 0, 63.75f}},
      {"lower in x across a region's edge", Vec3{3.0f, 0, 0}, Vec3{-2.0f, 0, 20}},
      {"one cell lower in z", Vec3{1.0f, 0, 20}, Vec3{-2.0f, 0, 19.75f}},
  };
  wall(MapBox{-40, 0, 40, 40, 40, 44});
  wall(MapBox{-40, 0, 76, 40, 40, 80});  // across z = 19.5 for the last case
  wall(MapBox{-2, 0, 240, 2, 40, 270});  // across x = 0 near z = 64
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity& viewer = entityAt(c.viewer, 8);
    Entity& target = entityAt(c.target, 8);
    EXPECT_FALSE(world.lineOfSight(viewer.handle, target.handle));
    world.clearLineOfSight();
    EXPECT_FALSE(world.lineOfSight(target.handle, viewer.handle));
    world.clearLineOfSight();
    world.mapManager().removeObject(&viewer);
    world.mapManager().removeObject(&target);
  }
}

// ---- Trigger mines.

class Mine : public Entity {
 public:
  bool isArmed() override { return armed; }
  std::int32_t getFrequency() override { return frequency; }
  void detonate() override {
    ++detonations;
    if (chain != nullptr) theWorld->addTriggerMine(chain->handle);
  }
  bool armed = true;
  std::int32_t frequency = 0;
  int detonations = 0;
  Mine* chain = nullptr;
};

TEST(TriggerMines, EachArmedMineOfTheFrequencyGoesOffOnce) {
  WorldScope scope;
  World& world = scope.world;
  Mine* a = placeInWorld(world, new Mine);
  Mine* b = placeInWorld(world, new Mine);
  Mine* c = placeInWorld(world, new Mine);
  Mine* gone = placeInWorld(world, new Mine);
  a->frequency = 7;
  b->frequency = 3;
  c->frequency = 7;
  world.addTriggerMine(a->handle);
  world.addTriggerMine(b->handle);
  world.addTriggerMine(a->handle);  // once
  world.addTriggerMine(gone->handle);
  world.addTriggerMine(c->handle);
  EXPECT_EQ(world.triggerMines, (std::vector<EntityHandle>{b->handle, a->handle, gone->handle, c->handle}));

  EntityHandle goneHandle = gone->handle;
  world.removeEntity(goneHandle);
  c->armed = false;
  // A frequency no mine has still drops the dead and the disarmed.
  EXPECT_FALSE(world.detonateTriggerMines(99));
  EXPECT_EQ(world.triggerMines, (std::vector<EntityHandle>{b->handle, a->handle}));

  c->armed = true;
  world.addTriggerMine(c->handle);
  // A blast that registers a mine again does not make it go off twice.
  a->chain = c;
  EXPECT_TRUE(world.detonateTriggerMines(7));
  EXPECT_EQ(a->detonations, 1);
  EXPECT_EQ(c->detonations, 1);
  EXPECT_EQ(b->detonations, 0);
  world.removeTriggerMine(b->handle);
  world.removeTriggerMine(EntityHandle(5, 5));
  EXPECT_EQ(world.triggerMines.size(), 2u);
}

// ---- Scores.

TEST(Scores, KillsAndSurvivorsByTeam) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(5);
  const char* names[] = {"", "Ann", "Bob", "Cid", "Dee"};
  for (int i = 1; i < 5; ++i) {
    Player& p = world.players[static_cast<std::size_t>(i)];
    p.setup.present = 1;
    p.setup.inGame = 1;
    p.setup.setName(names[i]);
  }
  world.players[1].team = 2;
  world.players[2].team = 2;
  world.players[3].team = 1;
  world.players[4].setup.inGame = 0;  // no team mark: 666
  world.players[4].team = 1;
  for (auto& row : world.alignment) row.fill(-10);
  world.alignment[2][2] = 10;
  world.teams[2].name = "Blue";

  // Ann killed two of Cid's and one of Bob's (a teammate).
  world.players[1].killCounters = {0, 0, 1, 2};
  // Bob killed one of Cid's; Cid killed himself once.
  world.players[2].killCounters = {0, 0, 0, 1};
  world.players[3].killCounters = {0, 0, 0, 1};
  ActorEntity* living = placeInWorld(world, new ActorEntity);
  ActorEntity* dead = placeInWorld(world, new ActorEntity);
  dead->alive = false;
  Entity* notActor = Entity::classType.create(true);
  world.players[2].squad = {living->handle, dead->handle, notActor->handle, EntityHandle(3, 3)};
  world.players[3].squad = {dead->handle};

  const PlayerScoreList* scores = world.buildScores();
  ASSERT_NE(scores, nullptr);
  ASSERT_EQ(scores->size(), 4u);
  // Team 1 first; within team 2 Bob has a living member; Dee (666) last.
  EXPECT_EQ((*scores)[0].name, "Cid");
  EXPECT_EQ((*scores)[0].score, -1);
  EXPECT_EQ((*scores)[1].name, "Bob");
  EXPECT_EQ((*scores)[1].alive, 1);
  EXPECT_EQ((*scores)[1].dead, 1);
  EXPECT_EQ((*scores)[1].teamName, "Blue");
  EXPECT_EQ((*scores)[2].name, "Ann");
  EXPECT_EQ((*scores)[2].score, 1);  // 2 enemies less 1 teammate
  EXPECT_EQ((*scores)[3].name, "Dee");
  EXPECT_EQ((*scores)[3].team, 666);
  EXPECT_EQ((*scores)[3].teamName, "");
  EXPECT_EQ((*scores)[3].playerIndex, 4);

  // Ties keep player order.
  world.players[2].squad.clear();
  world.players[1].killCounters = {0, 0, 0, 1};
  const PlayerScoreList* again = world.buildScores();
  EXPECT_EQ((*again)[1].name, "Ann");
  EXPECT_EQ((*again)[2].name, "Bob");
  world.players[3].setup.present = 0;
  EXPECT_EQ(world.buildScores()->size(), 3u);
}

// ---- Exit grids.

TEST(ExitGrids, AnEntityStandingOnAMarkedTile) {
  WorldScope scope;
  World& world = scope.world;
  MapManager& map = world.mapManager();
  map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
  map.buildGrid();
  MapObject tile;
  tile.box = MapBox{0, 0, 0, 32, 4, 32};
  tile.flags = MapObjectCore::exitGridFlag;
  tile.mapFlags = MapObjectCore::placedBit;
  map.fileInSubcells(&tile);
  Entity* entity = Entity::classType.create(true);
  entity->box = MapBox{10, 4, 10, 14, 12, 14};
  map.updateObject(entity, entity->box);
  EXPECT_TRUE(world.isOnExitGrid(entity->handle));
  entity->box = MapBox{40, 4, 10, 44, 12, 14};
  map.updateObject(entity, entity->box);
  EXPECT_FALSE(world.isOnExitGrid(entity->handle));
  EXPECT_FALSE(world.isOnExitGrid(EntityHandle()));
  EXPECT_FALSE(world.exitGridsAreOn());
  world.exitGridsOn(true);
  EXPECT_TRUE(world.exitGridsAreOn());
  map.removeObject(entity);
  map.unfileFromSubcells(&tile);
}

// An entity whose box starts at the lowest cell (a damaged mission's
// position far below the map) has no cell under it to look into: the
// search stays at that cell rather than overflowing below it.
TEST(ExitGrids, AnEntityInTheLowestCellHasNoTileUnderIt) {
  WorldScope scope;
  World& world = scope.world;
  MapManager& map = world.mapManager();
  map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
  map.buildGrid();
  Entity* entity = Entity::classType.create(true);
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  entity->box = MapBox{10, lowest, 10, 14, lowest + 8, 14};
  EXPECT_FALSE(world.isOnExitGrid(entity->handle));
  entity->destroy();
}

}  // namespace
