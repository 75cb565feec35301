// The direction search on scenes around a walker one unit wide, high and
// deep, so that every candidate cell is one unit cube: cell (dx, dy, dz) is
// the walker's box moved by that step. Each row builds a scene, runs the
// search and evaluate, and names the cells that must come out passable.

#include "engine/map/dir_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/support/map_scene.h"

namespace {

constexpr MapBox walker{100, 10, 100, 101, 11, 101};

// The unit cube of cell (dx, dy, dz) around a walker.
MapBox cellBox(const MapBox& w, int dx, int dy, int dz) {
  return MapBox{w.x0 + dx, w.y0 + dy, w.z0 + dz, w.x1 + dx, w.y1 + dy, w.z1 + dz};
}

// Ground one unit below the walker's feet, under it and all neighbours.
void floorUnder(MapScene& scene, const MapBox& w = walker) {
  scene.place(MapBox{w.x0 - 1, w.y0 - 1, w.z0 - 1, w.x1 + 1, w.y0, w.z1 + 1});
}

// Ground at the walker's feet over the whole of the scene's 2 x 2 regions,
// and nothing past their edges.
void floorOverTheMap(MapScene& scene) { scene.place(MapBox{0, walker.y0 - 1, 0, 512, walker.y0, 512}); }

SceneEntity& doorIn31(MapScene& scene, bool locked) {
  SceneEntity& door = scene.add(cellBox(walker, 1, 0, 0));
  door.door = true;
  door.usable = true;
  door.locked = locked;
  return door;
}

const std::set<int> levelRing{6, 7, 8, 18, 20, 30, 31, 32};
const std::set<int> ringBut31{6, 7, 8, 18, 20};

struct DirCase {
  const char* name;
  std::function<void(MapScene&)> build;
  bool includeEntities;
  bool findLadders;
  bool openDoors;
  std::set<int> passable;
  int ladderAhead;
  MapBox from = walker;
};

std::set<int> passableCells(const DirSearch& search) {
  std::set<int> cells;
  for (int n = 0; n < DirSearch::cellCount; ++n)
    if (search.cells[n].passable) cells.insert(n);
  return cells;
}

std::set<int> with(std::set<int> cells, std::initializer_list<int> more) {
  cells.insert(more);
  return cells;
}

const DirCase dirCases[] = {
    {"open floor", [](MapScene& s) { floorUnder(s); }, false, false, false, levelRing, 0},
    {"wall in cell 7 only blocks 6 and 8; up over it",
     [](MapScene& s) {
       floorUnder(s);
       s.place(cellBox(walker, -1, 0, 0));
     },
     false,
     false,
     false,
     {18, 20, 22, 30, 31, 32},
     0},
    {"no ground contact: no level step", [](MapScene&) {}, false, false, false, {}, 0},
    {"the mover's own object gives no ground contact, so only the drop",
     [](MapScene& s) {
       s.add(walker);  // the mover, excluded below
       s.place(MapBox{99, 8, 99, 102, 9, 102});
     },
     false,
     false,
     false,
     {16},
     0},
    {"ground one unit lower: level steps",
     [](MapScene& s) {
       s.place(cellBox(walker, 0, -1, 0));       // the walker stands on a step
       s.place(MapBox{99, 8, 99, 102, 9, 102});  // lower ground all round
     },
     false, false, false, levelRing, 0},
    {"from the lower ground's edge: the step down",
     [](MapScene& s) {
       s.place(cellBox(walker, 0, -1, 0));
       s.place(MapBox{99, 8, 99, 102, 9, 102});
     },
     false, false, false, with(ringBut31, {16}), 0, cellBox(walker, 1, 0, 0)},
    {"actor in 31 ignored without entities",
     [](MapScene& s) {
       floorUnder(s);
       s.addActor(cellBox(walker, 1, 0, 0));
     },
     false, false, false, levelRing, 0},
    {"actor in 31 blocks with entities",
     [](MapScene& s) {
       floorUnder(s);
       s.addActor(cellBox(walker, 1, 0, 0));
     },
     true, false, false, with(ringBut31, {22}), 0},
    {"unlocked usable door blocks without openDoors",
     [](MapScene& s) {
       floorUnder(s);
       doorIn31(s, false);
     },
     false, false, false, with(ringBut31, {22}), 0},
    {"unlocked usable door opens with openDoors",
     [](MapScene& s) {
       floorUnder(s);
       doorIn31(s, false);
     },
     false, false, true, levelRing, 0},
    {"locked door always blocks",
     [](MapScene& s) {
       floorUnder(s);
       doorIn31(s, true);
     },
     false, false, true, with(ringBut31, {22}), 0},
    {"unusable door blocks",
     [](MapScene& s) {
       floorUnder(s);
       doorIn31(s, false).usable = false;
     },
     false, false, true, with(ringBut31, {22}), 0},
    {"every door blocks with entities",
     [](MapScene& s) {
       floorUnder(s);
       doorIn31(s, false);
     },
     true, false, true, with(ringBut31, {22}), 0},
    {"ladder deeper than wide, centred on (+1, 0): up",
     [](MapScene& s) {
       floorUnder(s);
       s.place(MapBox{101, 10, 99, 102, 13, 102}, MapObjectCore::ladderFlag);
     },
     false, true, false, with(ringBut31, {22}), 1},
    {"the same ladder unlooked-for: no way up",
     [](MapScene& s) {
       floorUnder(s);
       s.place(MapBox{101, 10, 99, 102, 13, 102}, MapObjectCore::ladderFlag);
     },
     false, false, false, ringBut31, 0},
    {"ladder off centre by two: no ladder ahead",
     [](MapScene& s) {
       floorUnder(s);
       s.place(MapBox{101, 10, 101, 102, 13, 104}, MapObjectCore::ladderFlag);
     },
     false,
     true,
     false,
     {6, 7, 8, 18, 20, 30, 31},
     0},
    {"ladder wider than deep faces (0, +1), not (+1, 0)",
     [](MapScene& s) {
       floorUnder(s);
       s.place(MapBox{101, 10, 100, 104, 13, 101}, MapObjectCore::ladderFlag);
     },
     false, true, false, ringBut31, 0},
    {"ladder wider than deep centred on (0, +1): up",
     [](MapScene& s) {
       floorUnder(s);
       s.place(MapBox{99, 10, 101, 102, 13, 102}, MapObjectCore::ladderFlag);
     },
     false,
     true,
     false,
     {6, 7, 18, 22, 30, 31},
     1},
    {"at the map's near corner: no step off the map",
     floorOverTheMap,
     false,
     false,
     false,
     {20, 31, 32},
     0,
     MapBox{0, 10, 0, 1, 11, 1}},
    {"at the map's far corner: no step off the map",
     floorOverTheMap,
     false,
     false,
     false,
     {6, 7, 18},
     0,
     MapBox{511, 10, 511, 512, 11, 512}},
    {"where four regions meet: every step", floorOverTheMap, false, false, false, levelRing, 0,
     MapBox{255, 10, 255, 256, 11, 256}},
    {"shut in on every side: none",
     [](MapScene& s) {
       s.place(MapBox{99, 8, 99, 102, 13, 102});
     },
     false,
     false,
     false,
     {},
     0},
};

class DirSearchScenes : public testing::TestWithParam<DirCase> {};

TEST_P(DirSearchScenes, PassableCells) {
  const DirCase& c = GetParam();
  SCOPED_TRACE(c.name);
  MapScene scene;
  c.build(scene);
  MapObjectCore* self = nullptr;
  for (auto& e : scene.entities)
    if (e->box == c.from) self = e.get();
  DirSearch search(c.from, self, c.includeEntities, c.findLadders, c.openDoors);
  scene.map.search(search);
  search.evaluate();
  EXPECT_EQ(passableCells(search), c.passable);
  EXPECT_EQ(search.ladderAhead, c.ladderAhead);
  const int first = c.passable.empty() ? DirSearch::cellCount : *c.passable.begin();
  EXPECT_EQ(search.firstPassable, first);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DirSearchScenes, testing::ValuesIn(dirCases),
                         [](const testing::TestParamInfo<DirCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(DirSearch, CellNumbersAndBoxes) {
  EXPECT_EQ(DirSearch::cellNumber(0, -2, 0), 13);
  EXPECT_EQ(DirSearch::cellNumber(0, -1, 0), 16);
  EXPECT_EQ(DirSearch::cellNumber(0, 1, 0), 22);
  EXPECT_EQ(DirSearch::cellNumber(-1, 0, -1), 6);
  EXPECT_EQ(DirSearch::cellNumber(1, 0, 1), 32);
  const MapBox w{10, 20, 30, 14, 29, 34};
  DirSearch search(w, nullptr, false, false, false);
  EXPECT_EQ(search.cells[6].box, (MapBox{9, 20, 29, 13, 29, 33}));
  EXPECT_EQ(search.cells[22].box, (MapBox{10, 21, 30, 14, 30, 34}));
  EXPECT_EQ(search.box, (MapBox{9, 18, 29, 15, 31, 35}));
  EXPECT_EQ(search.reach, (MapBox{9, 20, 29, 15, 31, 35}));
  EXPECT_EQ(search.firstPassable, DirSearch::cellCount);
}

TEST(DirSearch, TheFirstObjectClaimsACell) {
  MapScene scene;
  floorUnder(scene);
  scene.place(cellBox(walker, 1, 0, 0));
  // Filed last, so met first: it claims cell 31, and the solid block met
  // after it changes nothing.
  MapObject& first = scene.place(cellBox(walker, 1, 0, 0), MapObjectCore::outsideLimitsFlag);
  DirSearch search(walker, nullptr, false, false, false);
  scene.map.search(search);
  EXPECT_EQ(search.cells[31].object, &first);
  EXPECT_EQ(search.cells[31].solid, 0);
}

TEST(DirSearch, PlacementsOutsideTheLimitsAreNeverSolid) {
  MapScene scene;
  scene.place(MapBox{99, 8, 99, 102, 10, 102}, MapObjectCore::outsideLimitsFlag);
  DirSearch search(walker, nullptr, false, false, false);
  scene.map.search(search);
  for (int n = 0; n < DirSearch::cellCount; ++n) {
    const int dy = (n % 12) / 3 - 2;
    SCOPED_TRACE(n);
    EXPECT_EQ(search.cells[n].occupied, dy < 0 ? 1 : 0);
    EXPECT_EQ(search.cells[n].solid, 0);
  }
  search.evaluate();
  // Ground contact, but the ground is not solid: nothing at the level.
  EXPECT_EQ(search.groundContact, 1);
  EXPECT_EQ(search.firstPassable, DirSearch::cellCount);
}

}  // namespace

namespace {

// A ladder from a damaged map file may span the whole 32-bit range: its
// width and centre are those of its box, not of a sum that wrapped.
TEST(DirSearch, ALadderAcrossTheWholeRangeFacesItsWidth) {
  MapScene scene;
  // Far wider in x than deep in z, so it faces the step (0, +1); its
  // x centre is 1, the centre of that step's cell, and it stands in the
  // cells (0, dy, +1) only among the two ladder steps.
  const MapBox w{0, 0, 0, 2, 8, 2};
  scene.place(MapBox{-2147483640, 0, 2, 2147483642, 8, 4}, MapObjectCore::ladderFlag);
  DirSearch search(w, nullptr, false, true, false);
  scene.map.search(search);
  EXPECT_EQ(search.ladderAhead, 1);
}

// A walker at the top of the range: its grown box stops at the top instead
// of wrapping round to cover the whole map from the bottom of the range.
TEST(DirSearch, AWalkerAtTheTopOfTheRangeKeepsItsBoxThere) {
  const MapBox w{2147483645, 0, 0, 2147483647, 8, 2};
  DirSearch search(w, nullptr, false, false, false);
  EXPECT_EQ(search.box, (MapBox{2147483644, -2, -1, 2147483647, 10, 3}));
  EXPECT_EQ(search.reach, (MapBox{2147483644, 0, -1, 2147483647, 10, 3}));
  EXPECT_EQ(search.cells[DirSearch::cellNumber(1, 0, 0)].box.x0, 2147483646);
  EXPECT_EQ(search.cells[DirSearch::cellNumber(1, 0, 0)].box.x1, 2147483647);
}

}  // namespace
