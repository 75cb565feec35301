// Crowds: two dozen actors of two sides, players' and computer-driven,
// ordered through a gap one walker wide in a wall, on a map whose four
// regions meet in the gap, and through a door that shuts behind them. After
// every tick no two actors' boxes overlap, none stands in a wall or in the
// shut door, and each is filed once in the entity list of every region its
// box reaches and once in every sub-cell round it that its box covers (in
// none it does not). Run twice from the same seed, the Entities section
// written at the end is the same byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/map_region.h"
#include "game/entity/usable/door.h"
#include "game/net/command.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/usable/door_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace crowd_test {

using namespace walker_test;
using actor_test::moveCommand;

std::string describe(const MapBox& b) {
  return "(" + std::to_string(b.x0) + " " + std::to_string(b.y0) + " " + std::to_string(b.z0) + " - " +
         std::to_string(b.x1) + " " + std::to_string(b.y1) + " " + std::to_string(b.z1) + ")";
}

// The crowd's scene lies at (o, o) on a map of 2 x 2 regions, so that the
// region borders (x = 256, z = 256) run through it: a floor 40 cells square
// and a wall across it at x = o + 14 .. o + 27 with a gap at z = 255 .. 257.
constexpr std::int32_t o = 236;
constexpr std::int32_t regionSide = 256;
constexpr std::int32_t subcellSide = 8;

class Crowd {
 public:
  Crowd() {
    MapManager& map = w.world().mapManager();
    map.setBounds(MapBox{0, 0, 0, 2 * regionSide, 256, 2 * regionSide});
    map.buildGrid();
    w.grid.scene.place(MapBox{o, 0, o, o + 40, 1, o + 40});
    for (const MapBox& wall : walls) w.grid.scene.place(wall);
  }

  Vec3 at(float x, float z) const { return onFloor(static_cast<float>(o) + x, static_cast<float>(o) + z); }

  Actor& add(float x, float z, std::int32_t player, WalkerWorld::Brain brain, float goalX, float goalZ) {
    Actor& a = w.walker(at(x, z), player, brain);
    actors.push_back(&a);
    goals.push_back(at(goalX, goalZ));
    return a;
  }

  void orderAll() {
    for (std::size_t i = 0; i < actors.size(); ++i) actors[i]->doAction(moveCommand(*actors[i], goals[i]));
  }

  // What is wrong after this tick.
  std::vector<std::string> check(const std::vector<MapBox>& shut = {}) {
    std::vector<std::string> problems;
    const std::string tick = "tick " + std::to_string(w.world().tickCount) + ": actor ";
    for (std::size_t i = 0; i < actors.size(); ++i) {
      Actor& a = *actors[i];
      const std::string who = tick + std::to_string(i) + " " + describe(a.box);
      for (std::size_t j = i + 1; j < actors.size(); ++j)
        if (a.box.overlaps(actors[j]->box))
          problems.push_back(who + " overlaps actor " + std::to_string(j) + " " + describe(actors[j]->box));
      for (const MapBox& wall : walls)
        if (a.box.overlaps(wall)) problems.push_back(who + " stands in a wall");
      for (const MapBox& door : shut)
        if (a.box.overlaps(door)) problems.push_back(who + " stands in the shut door");
      for (std::int64_t rx = 0; rx < 2; ++rx)
        for (std::int64_t rz = 0; rz < 2; ++rz) {
          MapRegion* region = w.world().mapManager().regionAt(rx, rz);
          const std::int32_t ox = region->origin.x, oz = region->origin.z;
          const bool reaches =
              a.box.x0 < ox + regionSide && ox < a.box.x1 && a.box.z0 < oz + regionSide && oz < a.box.z1;
          std::size_t listed = 0;
          for (MapEntity* e : region->entities) listed += e == &a ? 1 : 0;
          if (listed != (reaches ? 1u : 0u))
            problems.push_back(who + " listed " + std::to_string(listed) + " times in region " +
                               std::to_string(ox) + "," + std::to_string(oz));
          // The sub-cells the box covers and those round them, where a
          // filing left behind by a step would be.
          for (std::int32_t cx = 0; cx < MapRegion::cellsPerSide; ++cx)
            for (std::int32_t cz = 0; cz < MapRegion::cellsPerSide; ++cz) {
              const std::int32_t x = ox + cx * subcellSide, z = oz + cz * subcellSide;
              if (x + 2 * subcellSide <= a.box.x0 || a.box.x1 + subcellSide <= x ||
                  z + 2 * subcellSide <= a.box.z0 || a.box.z1 + subcellSide <= z)
                continue;
              const bool covers = a.box.x0 < x + subcellSide && x < a.box.x1 && a.box.z0 < z + subcellSide &&
                                  z < a.box.z1;
              std::size_t n = 0;
              for (MapObjectCore* object : region->cell(cx * MapRegion::cellsPerSide + cz)) n += object == &a ? 1 : 0;
              if (n != (covers ? 1u : 0u))
                problems.push_back(who + " filed " + std::to_string(n) + " times in the sub-cell at " +
                                   std::to_string(x) + "," + std::to_string(z));
            }
        }
    }
    return problems;
  }

  WalkerWorld w;
  const std::vector<MapBox> walls{MapBox{o + 14, 1, o, o + 27, 17, o + 19},
                                  MapBox{o + 14, 1, o + 21, o + 27, 17, o + 40}};
  std::vector<Actor*> actors;
  std::vector<Vec3> goals;
};

struct Outcome {
  std::vector<std::string> problems;
  std::string entities;
  // Times an actor's box crossed the region border x = 256.
  int crossings = 0;
};

void note(Outcome& out, std::vector<std::string> problems) {
  for (std::string& p : problems)
    if (out.problems.size() < 20) out.problems.push_back(std::move(p));
}

// Twelve players' actors and twelve computer-driven ones from the west half
// to the east half through the gap, a player's and a computer's side by side.
Outcome crossTheGap(std::uint32_t seed) {
  ReportCapture quiet;
  Crowd crowd;
  World& world = crowd.w.world();
  world.baseSeed = static_cast<std::int32_t>(seed);
  world.random.setSeed(seed);
  for (float x : {3.0f, 6.0f, 9.0f})
    for (float z : {4.0f, 10.0f, 16.0f, 22.0f}) {
      crowd.add(x, z, 1, WalkerWorld::Brain::none, 29 + x, z);
      crowd.add(x + 1.5f, z + 2.5f, 2, WalkerWorld::Brain::base, 30.5f + x, 37.5f - z);
    }
  Outcome out;
  note(out, crowd.check());
  crowd.orderAll();
  std::vector<bool> east(crowd.actors.size(), false);
  for (int tick = 0; tick < 2000; ++tick) {
    crowd.w.ticks(1);
    note(out, crowd.check());
    for (std::size_t i = 0; i < crowd.actors.size(); ++i) {
      const bool e = crowd.actors[i]->box.x0 >= regionSide;
      out.crossings += e != east[i] ? 1 : 0;
      east[i] = e;
    }
  }
  out.entities = entity_test::entitiesSection(world);
  return out;
}

TEST(Crowd, ActorsThroughAGapAcrossRegionBordersNeverShareCellsAndStayFiledOnce) {
  const Outcome first = crossTheGap(20261217);
  for (const std::string& p : first.problems) ADD_FAILURE() << p;
  // The crowd did pass the gap and the border, one after another.
  EXPECT_GE(first.crossings, 8);
  const Outcome second = crossTheGap(20261217);
  EXPECT_TRUE(first.entities == second.entities);
}

// A door in the gap that closes a second after it opened, or one that opens
// for whoever comes near and shuts when nobody is: computer-driven actors
// from both halves open it and crowd it while it shuts.
Outcome throughTheDoor(bool sensor, int& changes) {
  ReportCapture quiet;
  Crowd crowd;
  World& world = crowd.w.world();
  world.random.setSeed(3);
  crowd.w.tree.write(door_test::doorSprite, door_test::doorSpriteBytes(1, 8, 2));
  auto* door = static_cast<Door*>(Door::classType.create(true));
  // Its box fills the gap's middle cell column: x = o + 20, z = 255 .. 257.
  door->position = Vec3{(o + 20.5f) * 0.25f, 0.25f, 256.0f * 0.25f};
  door->sensorOpen = sensor;
  door->sensorRange = 1.0f;
  door->autoClose = !sensor;
  door->timeOpen = 1;
  door->setSprite(door_test::doorSprite);
  door->updateMapPosition();
  door->updateGeometry();
  door->postLoad();
  EXPECT_EQ(door->box, (MapBox{o + 20, 1, 255, o + 21, 9, 257}));
  for (float x : {3.0f, 7.0f})
    for (float z : {4.0f, 10.0f, 30.0f}) {
      crowd.add(x, z, 2, WalkerWorld::Brain::base, 40 - x, 40 - z);
      crowd.add(40 - x, z + 2, 2, WalkerWorld::Brain::base, x, 38 - z);
    }
  Outcome out;
  crowd.orderAll();
  changes = 0;
  bool open = door->open;
  for (int tick = 0; tick < 1500; ++tick) {
    crowd.w.ticks(1);
    std::vector<MapBox> shut;
    if ((door->flags & MapObjectCore::flag0001) == 0) shut.push_back(door->box);
    note(out, crowd.check(shut));
    changes += open != door->open ? 1 : 0;
    open = door->open;
  }
  out.entities = entity_test::entitiesSection(world);
  return out;
}

TEST(Crowd, NobodyStandsInADoorThatShutsInTheGap) {
  for (bool sensor : {false, true}) {
    SCOPED_TRACE(sensor ? "sensor door" : "closing door");
    int changes = 0;
    const Outcome first = throughTheDoor(sensor, changes);
    for (const std::string& p : first.problems) ADD_FAILURE() << p;
    // The door was worked: opened, or opened and shut again.
    EXPECT_GE(changes, sensor ? 1 : 2);
    int again = 0;
    EXPECT_TRUE(first.entities == throughTheDoor(sensor, again).entities);
  }
}

}  // namespace crowd_test
