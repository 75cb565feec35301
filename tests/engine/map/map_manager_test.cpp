// The map manager: its starting values, the grid and its refusals, filing
// of placements and entities, and the search driver over the regions.

#include "engine/map/map_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_region.h"
#include "engine/map/map_searches.h"
#include "tests/engine/map/map_test_support.h"

namespace {

using map_test::TestEntity;
using map_test::WalkRecorder;

TEST(MapManager, StartingValues) {
  MapManager map;
  EXPECT_EQ(map.focus.x, -9999.0f);
  EXPECT_EQ(map.focus.z, -9999.0f);
  EXPECT_EQ(map.viewMode, 1);
  EXPECT_EQ(map.ambient, (ColorVector{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(map.sunColour, (ColorVector{1, 1, 1}));
  // (750, -4000, 750) over its length sqrt(2 × 750² + 4000²) = 4138.236.
  EXPECT_NEAR(map.sunDirection.x, 750.0 / 4138.236, 1e-6);
  EXPECT_NEAR(map.sunDirection.y, -4000.0 / 4138.236, 1e-6);
  EXPECT_TRUE(
      std::all_of(map.levelTable.begin(), map.levelTable.end(), [](std::uint8_t v) { return v == 255; }));
  EXPECT_EQ(map.pickRect, Rect(-1000, -1000, -1000, -1000));
  EXPECT_EQ(map.bounds, (MapBox{0, 0, 0, 2560, 0, 2560}));
  EXPECT_EQ(map.cellRange, MapManager::CellRange{});
  EXPECT_EQ(map.filingChanged, 1);
  EXPECT_EQ(map.mapReady, 1);
  EXPECT_EQ(map.tint, 0);
  EXPECT_TRUE(map.grid.empty());
  EXPECT_EQ(map.pickList.count(), 0);
  EXPECT_EQ(map.pickList.at(3), nullptr);
  EXPECT_TRUE(map.reset());
}

TEST(MapManager, TheDefaultBoundsGiveAHundredRegionsXFastest) {
  MapManager map;
  ASSERT_TRUE(map.setBounds(map.bounds));
  EXPECT_EQ(map.bounds.y1, 256);
  EXPECT_EQ(map.cellRange, (MapManager::CellRange{0, 0, 0, 10, 1, 10}));
  EXPECT_EQ(map.cellCount(), 100);
  ASSERT_TRUE(map.buildGrid());
  ASSERT_EQ(map.grid.size(), 100u);
  for (std::size_t i = 0; i < map.grid.size(); ++i) {
    SCOPED_TRACE(i);
    const std::int32_t column = static_cast<std::int32_t>(i % 10);
    const std::int32_t row = static_cast<std::int32_t>(i / 10);
    EXPECT_EQ(map.grid[i]->origin, (MapPoint{256 * column, 0, 256 * row}));
    EXPECT_EQ(map.grid[i]->map, &map);
    EXPECT_EQ(map.regionAt(column, row), map.grid[i]);
  }
  EXPECT_EQ(map.grid[1]->origin, (MapPoint{256, 0, 0}));
  EXPECT_EQ(map.grid[99]->origin, (MapPoint{2304, 0, 2304}));
  EXPECT_EQ(map.regionAt(10, 0), nullptr);
  EXPECT_EQ(map.regionAt(-1, 0), nullptr);
}

TEST(MapManager, BoundsOffTheOriginAndOneLayerInY) {
  MapManager map;
  // Arithmetic shifts: -1 lies in cell -1; 257 + 255 reaches cell 2.
  ASSERT_TRUE(map.setBounds(MapBox{-1, 50, -512, 257, 60, 0}));
  EXPECT_EQ(map.bounds, (MapBox{-1, 0, -512, 257, 256, 0}));
  EXPECT_EQ(map.cellRange, (MapManager::CellRange{-1, 0, -2, 2, 1, 0}));
  ASSERT_TRUE(map.buildGrid());
  ASSERT_EQ(map.grid.size(), 6u);
  EXPECT_EQ(map.grid[0]->origin, (MapPoint{-256, 0, -512}));
  EXPECT_EQ(map.grid[5]->origin, (MapPoint{256, 0, -256}));
}

TEST(MapManager, RefusesGridsThatDoNotFit) {
  struct Case {
    const char* name;
    MapBox box;
    bool boundsAccepted;
    bool gridBuilt;
  };
  const Case cases[] = {
      // x1 + 255 passes the 32-bit range; computed wide it is cell 8388608.
      {"x1 near the top of 32 bits", {0, 0, 0, INT32_MAX, 0, 256}, false, false},
      // -8388609 >> 8 = -32769.
      {"a cell below int16", {-8388609, 0, 0, 256, 0, 256}, false, false},
      {"the lowest int16 cell", {-8388608, 0, 0, -8388608 + 256, 0, 256}, true, true},
      {"32767 cells", {0, 0, 0, 32767 * 256, 0, 256}, true, true},
      {"32768 cells", {-256, 0, 0, 32767 * 256, 0, 256}, true, false},
      {"182 by 181 cells", {0, 0, 0, 182 * 256, 0, 181 * 256}, true, false},
      {"181 by 181 cells", {0, 0, 0, 181 * 256, 0, 181 * 256}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapManager map;
    EXPECT_EQ(map.setBounds(c.box), c.boundsAccepted);
    if (!c.boundsAccepted) {
      EXPECT_EQ(map.cellRange, MapManager::CellRange{});
      continue;
    }
    EXPECT_EQ(map.buildGrid(), c.gridBuilt);
    EXPECT_EQ(map.grid.size(), c.gridBuilt ? static_cast<std::size_t>(map.cellCount()) : 0u);
  }
}

MapManager& twoByTwo(MapManager& map) {
  map.setBounds(MapBox{0, 0, 0, 512, 0, 512});
  map.buildGrid();
  return map;
}

// Every (region index, sub-cell index) that holds the object.
std::vector<std::pair<std::size_t, std::int32_t>> whereFiled(const MapManager& map,
                                                             const MapObjectCore* object) {
  std::vector<std::pair<std::size_t, std::int32_t>> at;
  for (std::size_t r = 0; r < map.grid.size(); ++r)
    for (std::int32_t i = 0; i < MapRegion::cellCount; ++i)
      for (const MapObjectCore* o : map.grid[r]->cell(i))
        if (o == object) at.emplace_back(r, i);
  return at;
}

std::vector<std::int32_t> columnsIn(const std::vector<std::pair<std::size_t, std::int32_t>>& at,
                                    std::size_t region) {
  std::vector<std::int32_t> columns;
  for (const auto& [r, i] : at)
    if (r == region && std::find(columns.begin(), columns.end(), i / 32) == columns.end())
      columns.push_back(i / 32);
  return columns;
}

TEST(MapManager, PlacementsFileIntoTheSubcellsOfEveryRegionTheyCover) {
  MapManager map;
  twoByTwo(map);
  map.filingChanged = 0;
  MapObject spanning;
  spanning.box = MapBox{250, 0, 0, 262, 8, 8};
  map.fileInSubcells(&spanning);
  EXPECT_EQ(map.filingChanged, 1);
  const auto at = whereFiled(map, &spanning);
  // Region 0: gx 250 / 8 = 31 up to 269 / 8 = 33, cut to 32. Region 1:
  // (250 - 256) / 8 truncates to 0, up to 13 / 8 = 1.
  EXPECT_EQ(columnsIn(at, 0), std::vector<std::int32_t>{31});
  EXPECT_EQ(columnsIn(at, 1), std::vector<std::int32_t>{0});
  EXPECT_EQ(at.size(), 2u);  // one row: z 0 to 8
  EXPECT_TRUE(columnsIn(at, 2).empty());
}

TEST(MapManager, CellCoverageOfABox) {
  MapManager map;
  map.setBounds(MapBox{0, 0, 0, 768, 0, 256});
  map.buildGrid();
  struct Case {
    std::int32_t x0, x1;
    std::vector<std::size_t> regions;
  };
  const Case cases[] = {
      {0, 256, {0}},     // (256 + 255) >> 8 = 1
      {0, 257, {0, 1}},  // (257 + 255) >> 8 = 2
      {-1, 10, {0}},     // cell -1 lies outside the grid
      {600, 900, {2}},   // cell 3 lies outside the grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1);
    TestEntity entity;
    map.updateObject(&entity, MapBox{c.x0, 0, 8, c.x1, 8, 16});
    std::vector<std::size_t> regions;
    for (std::size_t r = 0; r < map.grid.size(); ++r)
      if (std::find(map.grid[r]->entities.begin(), map.grid[r]->entities.end(), &entity) !=
          map.grid[r]->entities.end())
        regions.push_back(r);
    EXPECT_EQ(regions, c.regions);
    map.removeObject(&entity);
    for (const MapRegion* region : map.grid) EXPECT_TRUE(region->entities.empty());
  }
}

// Entities of one cell, standing from height 0 to 300, at the first and
// last cells of the grid, one cell before and past them and at the ends of
// the coordinate range, on grids of one region, of three by one and of two
// by three off the origin; probes of one cell at the same places, at heights
// below 0, across the regions' height of 256 and above it. A probe finds
// exactly the entity of its cell when that cell lies in the grid and the
// probe's heights meet the regions' 0 to 256; a box over everything finds
// exactly the entities in the grid.
TEST(MapManager, SearchesAtAndPastTheGridsEdgesFindExactlyTheCellsInside) {
  struct Grid {
    const char* name;
    MapBox bounds;
  };
  const Grid grids[] = {
      {"one tile", MapBox{0, 0, 0, 1, 0, 1}},
      {"three regions by one", MapBox{0, 0, 0, 768, 0, 256}},
      {"two by three off the origin", MapBox{-300, 0, -40, -100, 0, 400}},
  };
  struct Heights {
    std::int32_t y0, y1;
  };
  const Heights heights[] = {{-9, -1}, {0, 8}, {255, 300}, {256, 300}};
  for (const Grid& grid : grids) {
    SCOPED_TRACE(grid.name);
    MapManager map;
    ASSERT_TRUE(map.setBounds(grid.bounds));
    ASSERT_TRUE(map.buildGrid());
    const MapManager::CellRange& g = map.cellRange;
    const std::int32_t x0 = g.minX * 256, x1 = g.maxX * 256, z0 = g.minZ * 256, z1 = g.maxZ * 256;
    const std::int32_t xs[] = {INT32_MIN, x0 - 1, x0, x1 - 1, x1, INT32_MAX - 1};
    const std::int32_t zs[] = {INT32_MIN, z0 - 1, z0, z1 - 1, z1, INT32_MAX - 1};
    const auto inside = [&](std::int32_t x, std::int32_t z) {
      return x >= x0 && x < x1 && z >= z0 && z < z1;
    };
    std::vector<std::unique_ptr<TestEntity>> entities;
    for (const std::int32_t x : xs)
      for (const std::int32_t z : zs) {
        entities.push_back(std::make_unique<TestEntity>(MapBox{x, 0, z, x + 1, 300, z + 1}));
        map.updateObject(entities.back().get(), entities.back()->box);
      }
    for (const auto& probed : entities) {
      const MapBox& cell = probed->box;
      for (const Heights& h : heights) {
        SCOPED_TRACE(testing::Message()
                     << "cell " << cell.x0 << ", " << cell.z0 << " heights " << h.y0 << ".." << h.y1);
        ListCollision probe(MapBox{cell.x0, h.y0, cell.z0, cell.x1, h.y1, cell.z1});
        map.search(probe);
        const bool meets = inside(cell.x0, cell.z0) && h.y0 < 256 && h.y1 > 0;
        EXPECT_EQ(probe.results,
                  meets ? std::vector<MapObjectCore*>{probed.get()} : std::vector<MapObjectCore*>{});
      }
    }
    ListCollision everything(MapBox{INT32_MIN, 0, INT32_MIN, INT32_MAX, 8, INT32_MAX});
    map.search(everything);
    std::size_t filedInside = 0;
    for (const auto& entity : entities) {
      const bool found = std::find(everything.results.begin(), everything.results.end(), entity.get()) !=
                         everything.results.end();
      EXPECT_EQ(found, inside(entity->box.x0, entity->box.z0)) << entity->box.x0 << ", " << entity->box.z0;
      if (found) ++filedInside;
    }
    EXPECT_EQ(filedInside, everything.results.size());
    for (const auto& entity : entities) map.removeObject(entity.get());
    for (const MapRegion* region : map.grid) EXPECT_TRUE(region->entities.empty());
  }
}

TEST(MapManager, UpdateObjectFilesOnceAndRefilesOnAMove) {
  MapManager map;
  twoByTwo(map);
  TestEntity entity;
  const MapBox box{100, 0, 100, 110, 20, 104};
  map.updateObject(&entity, box);
  EXPECT_EQ(entity.filedBox, (GroundRect{100, 100, 110, 104}));
  const auto first = whereFiled(map, &entity);
  // gx 12 up to 117 / 8 = 14, gz 12 up to 111 / 8 = 13.
  EXPECT_EQ(first.size(), 2u);
  // The same ground rectangle, other heights: nothing happens.
  map.updateObject(&entity, MapBox{100, 50, 100, 110, 90, 104});
  EXPECT_EQ(whereFiled(map, &entity), first);
  EXPECT_EQ(map.grid[0]->entities.size(), 1u);
  // One unit in x re-files it.
  map.updateObject(&entity, MapBox{101, 0, 100, 111, 20, 104});
  EXPECT_EQ(entity.filedBox, (GroundRect{101, 100, 111, 104}));
  EXPECT_EQ(whereFiled(map, &entity).size(), 2u);
  EXPECT_EQ(map.grid[0]->entities.size(), 1u);
  // Across the region edge, then off the map.
  map.updateObject(&entity, MapBox{300, 0, 100, 310, 20, 104});
  EXPECT_TRUE(map.grid[0]->entities.empty());
  EXPECT_EQ(map.grid[1]->entities.size(), 1u);
  map.removeObject(&entity);
  EXPECT_FALSE(entity.isFiled());
  EXPECT_TRUE(whereFiled(map, &entity).empty());
  EXPECT_TRUE(map.grid[1]->entities.empty());
}

// An entity without width or depth (a sprite of size 0) covers no cell by
// the covering rule when it stands on a cell's low edge: filed nowhere, it
// would never be drawn. It goes to the region it stands in, and leaves it
// again when it moves or goes.
TEST(MapManager, AnEntityOfNoWidthOnARegionEdgeIsFiledInTheRegionItStandsIn) {
  struct Case {
    const char* name;
    MapBox box;
    // Grid indices (x fastest) whose entity list holds it.
    std::vector<std::size_t> regions;
  };
  const Case cases[] = {
      {"no width on the x edge", MapBox{256, 0, 100, 256, 8, 110}, {1}},
      {"no depth on the z edge", MapBox{100, 0, 256, 110, 8, 256}, {2}},
      {"a point where four regions meet", MapBox{256, 0, 256, 256, 8, 256}, {3}},
      {"no width on the map's low edge", MapBox{0, 0, 100, 0, 8, 110}, {0}},
      {"no width inside a region", MapBox{100, 0, 100, 100, 8, 110}, {0}},
      {"no width on the map's far edge", MapBox{512, 0, 100, 512, 8, 110}, {}},
      {"one unit wide before the edge", MapBox{255, 0, 100, 256, 8, 110}, {0}},
  };
  const auto holding = [](const MapManager& map, const MapEntity* entity) {
    std::vector<std::size_t> regions;
    for (std::size_t r = 0; r < map.grid.size(); ++r)
      if (std::count(map.grid[r]->entities.begin(), map.grid[r]->entities.end(), entity) > 0) regions.push_back(r);
    return regions;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapManager map;
    twoByTwo(map);
    TestEntity entity(c.box);
    map.updateObject(&entity, c.box);
    EXPECT_EQ(holding(map, &entity), c.regions);
    // A step into region 0, then off the map: no list keeps it.
    map.updateObject(&entity, MapBox{10, 0, 10, 20, 8, 20});
    EXPECT_EQ(holding(map, &entity), std::vector<std::size_t>{0});
    map.updateObject(&entity, c.box);
    EXPECT_EQ(holding(map, &entity), c.regions);
    map.removeObject(&entity);
    EXPECT_TRUE(holding(map, &entity).empty());
    EXPECT_TRUE(whereFiled(map, &entity).empty());
  }
}

// A filed entity that moves keeps its node where both boxes cover a
// sub-cell; every list must still read as after taking it off the map and
// filing it again: searches meet objects in list order.
TEST(MapManager, AMoveLeavesEveryListAsRefilingWould) {
  constexpr std::size_t count = 12;
  struct Side {
    MapManager map;
    std::vector<TestEntity> entities = std::vector<TestEntity>(count);
    std::vector<MapObject> placements = std::vector<MapObject>(3);
  };
  Side moved, refiled;
  for (Side* side : {&moved, &refiled}) {
    twoByTwo(side->map);
    for (std::size_t i = 0; i < side->placements.size(); ++i) {
      const std::int32_t x = 100 + 80 * static_cast<std::int32_t>(i);
      side->placements[i].box = MapBox{x, 0, 90, x + 90, 8, 300};
      side->map.fileInSubcells(&side->placements[i]);
    }
  }
  // Lists as indices: entities 0.., placements 100..
  const auto idOf = [](const Side& side, const MapObjectCore* o) -> int {
    for (std::size_t i = 0; i < count; ++i)
      if (o == &side.entities[i]) return static_cast<int>(i);
    for (std::size_t i = 0; i < side.placements.size(); ++i)
      if (o == &side.placements[i]) return 100 + static_cast<int>(i);
    return -1;
  };
  const auto lists = [&](const Side& side) {
    std::vector<std::vector<int>> all;
    for (const MapRegion* region : side.map.grid) {
      for (std::int32_t c = 0; c < MapRegion::cellCount; ++c) {
        std::vector<int> ids;
        for (const MapObjectCore* o : region->cell(c)) ids.push_back(idOf(side, o));
        all.push_back(std::move(ids));
      }
      std::vector<int> ids;
      for (const MapEntity* e : region->entities) ids.push_back(idOf(side, e));
      all.push_back(std::move(ids));
    }
    return all;
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % n);
  };
  for (int step = 0; step < 3000; ++step) {
    const std::size_t i = static_cast<std::size_t>(next(count));
    MapBox box;
    const MapBox& at = moved.entities[i].box;
    switch (next(6)) {
      case 0:  // anywhere, some boxes across a region edge or off the grid
        box.x0 = next(560) - 24;
        box.z0 = next(560) - 24;
        box.x1 = box.x0 + 1 + next(40);
        box.z1 = box.z0 + 1 + next(40);
        break;
      case 1:  // off the map
        box = MapBox{0, 3, 0, 0, 9, 0};
        break;
      default:  // a walker's step: up to two units each way
        box = at;
        if (box.x1 == 0 && box.z1 == 0) box = MapBox{250, 0, 250, 252, 8, 252};
        box.x0 += next(5) - 2;
        box.z0 += next(5) - 2;
        box.x1 = box.x0 + 2;
        box.z1 = box.z0 + 2;
        break;
    }
    box.y1 = box.y0 + 8;
    moved.entities[i].box = box;
    moved.map.updateObject(&moved.entities[i], box);
    refiled.entities[i].box = box;
    // The same ground rectangle is no move at all.
    if (GroundRect::of(box) != refiled.entities[i].filedBox) {
      refiled.map.removeObject(&refiled.entities[i]);
      refiled.map.updateObject(&refiled.entities[i], box);
    }
    ASSERT_EQ(moved.entities[i].filedBox, refiled.entities[i].filedBox) << "step " << step;
    if (step % 7 == 0) {
      ASSERT_EQ(lists(moved), lists(refiled)) << "step " << step;
    }
  }
  EXPECT_EQ(lists(moved), lists(refiled));
  for (std::size_t i = 0; i < count; ++i) moved.map.removeObject(&moved.entities[i]);
  for (const MapRegion* region : moved.map.grid) EXPECT_TRUE(region->entities.empty());
  for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(whereFiled(moved.map, &moved.entities[i]).empty());
}

TEST(MapManager, UnboundedEntitiesLiveInTheirOwnList) {
  MapManager map;
  twoByTwo(map);
  TestEntity entity;
  entity.setUnbounded(true);
  map.updateObject(&entity, MapBox{10, 0, 10, 20, 8, 20});
  map.updateObject(&entity, MapBox{30, 0, 10, 40, 8, 20});
  EXPECT_EQ(std::count(map.unbounded.begin(), map.unbounded.end(), &entity), 1);
  EXPECT_TRUE(whereFiled(map, &entity).empty());
  EXPECT_TRUE(map.grid[0]->entities.empty());
  map.removeObject(&entity);
  EXPECT_TRUE(map.unbounded.empty());
}

TEST(MapManager, RemovingAnUnfiledEntityAndTheZeroRectangle) {
  MapManager map;
  twoByTwo(map);
  TestEntity stranger;
  map.removeObject(&stranger);  // not filed: nothing
  EXPECT_FALSE(stranger.isFiled());

  TestEntity entity;
  map.updateObject(&entity, MapBox{10, 0, 10, 20, 8, 20});
  // The ground rectangle of four zeros reads as "not filed": the entity
  // leaves the map rather than staying in lists nobody would clear.
  map.updateObject(&entity, MapBox{0, 5, 0, 0, 9, 0});
  EXPECT_FALSE(entity.isFiled());
  EXPECT_TRUE(whereFiled(map, &entity).empty());
  EXPECT_TRUE(map.grid[0]->entities.empty());
}

TEST(MapManager, SearchWalksCellsXOuterAndStopsWhenDone) {
  MapManager map;
  twoByTwo(map);
  // One entity in each region, each in its region's first sub-cell.
  std::vector<TestEntity> entities(4);
  for (std::size_t r = 0; r < 4; ++r) {
    const MapPoint o = map.grid[r]->origin;
    map.updateObject(&entities[r], MapBox{o.x, 0, o.z, o.x + 4, 8, o.z + 4});
  }
  WalkRecorder all(MapBox{0, 0, 0, 512, 256, 512});
  map.search(all);
  // Cells (0, 0), (0, 1), (1, 0), (1, 1): grid indices 0, 2, 1, 3.
  EXPECT_EQ(all.visits,
            (std::vector<MapObjectCore*>{&entities[0], &entities[2], &entities[1], &entities[3]}));

  WalkRecorder first(MapBox{0, 0, 0, 512, 256, 512});
  first.stopAfter = 1;
  map.search(first);
  EXPECT_EQ(first.visits.size(), 1u);

  // A box far outside the grid, and one spanning the whole 32-bit range.
  WalkRecorder outside(MapBox{5000, 0, 5000, 6000, 10, 6000});
  map.search(outside);
  EXPECT_TRUE(outside.visits.empty());
  WalkRecorder huge(MapBox{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX});
  map.search(huge);
  EXPECT_EQ(huge.visits.size(), 4u);
  for (TestEntity& e : entities) map.removeObject(&e);
}

TEST(MapManager, ClearEmptiesTheGridAndPurgesTheRenderer) {
  MapManager map;
  twoByTwo(map);
  TestEntity entity;
  entity.setUnbounded(true);
  map.updateObject(&entity, MapBox{1, 0, 1, 2, 2, 2});
  map.clear();
  EXPECT_TRUE(map.grid.empty());
  EXPECT_TRUE(map.unbounded.empty());
  // The entity still thinks it is filed; taking it off does nothing harmful.
  map.removeObject(&entity);
  EXPECT_FALSE(entity.isFiled());
}

TEST(MapManager, LimitsAreKeptInWorldUnitsAndTileZeroHasNoVolume) {
  MapManager map;
  map.setLimits(MapBox{4, 128, 8, 402, 128, -6});
  EXPECT_EQ(map.limits.x0, 1.0f);
  EXPECT_EQ(map.limits.z0, 2.0f);
  EXPECT_EQ(map.limits.x1, 100.5f);
  EXPECT_EQ(map.limits.z1, -1.5f);
  EXPECT_TRUE(map.tileHasNoVolume(0));
  // Past the end of the table, then a tile with volume.
  EXPECT_TRUE(map.tileHasNoVolume(1));
  map_test::enterTiles(map, 1);
  EXPECT_FALSE(map.tileHasNoVolume(1));
}

}  // namespace
