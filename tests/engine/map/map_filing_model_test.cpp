// Maps built by hand at their limits, held against a scan of every object
// on them: each sub-cell list and each region's entity list holds exactly
// the objects whose ground rectangle covers it, once; every box search
// finds exactly the objects the scan finds; a segment search finds nothing
// its segment misses; a map written and read back files and finds the same.
//
// The placements come in through region records, as a map read brings
// them: inside a square, across two and four regions, on the map's edges
// and corners, partly or wholly off it, and as wide and tall as the format
// allows. The entities are filed, moved and taken off as the World does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/map_search.h"
#include "engine/map/placement_record.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/little_endian.h"

namespace {

using little_endian::ByteBuilder;
using map_test::ByteInput;
using map_test::ByteOutput;
using map_test::TestEntity;

constexpr std::int64_t regionSide = MapRegion::size;
constexpr std::int64_t subcellSide = MapRegion::cellSize;

class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  // 0 to n - 1.
  std::int32_t below(std::int32_t n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state_ >> 8) % static_cast<std::uint32_t>(n));
  }
  std::int32_t between(std::int32_t lo, std::int32_t hi) { return lo + below(hi - lo + 1); }

 private:
  std::uint32_t state_;
};

// Whether an object's ground along one axis, from a to b, meets the open
// span (lo, hi). A side of some length meets it where the two open spans
// overlap. A side of no length stands at one coordinate: the sub-cell
// holding it, when the coordinate is inside one and not on its edge.
bool sideMeets(std::int64_t a, std::int64_t b, std::int64_t lo, std::int64_t hi) {
  if (a < b) return std::max(a, lo) < std::min(b, hi);
  return a == b && a % subcellSide != 0 && lo < a && a < hi;
}

// Whether an entity's ground along one axis lies in a region's span
// [o, o + 256): a side of no length in the region holding it.
bool sideInRegion(std::int64_t a, std::int64_t b, std::int64_t o) {
  if (a < b) return std::max(a, o) < std::min(b, o + regionSide);
  return a == b && o <= a && a < o + regionSide;
}

bool inSubcell(const MapBox& b, std::int64_t sx, std::int64_t sz) {
  return sideMeets(b.x0, b.x1, sx, sx + subcellSide) && sideMeets(b.z0, b.z1, sz, sz + subcellSide);
}

// Every object on a map, as the scan sees it.
struct MapObjects {
  std::vector<MapObjectCore*> placements;
  std::vector<TestEntity*> entities;

  std::vector<MapObjectCore*> all() const {
    std::vector<MapObjectCore*> objects = placements;
    for (TestEntity* e : entities)
      if (e->isFiled()) objects.push_back(e);
    return objects;
  }
};

MapObjects placementsOf(const MapManager& map) {
  MapObjects objects;
  for (const MapRegion* region : map.grid)
    objects.placements.insert(objects.placements.end(), region->placements.begin(), region->placements.end());
  return objects;
}

std::vector<const MapObjectCore*> sorted(std::vector<const MapObjectCore*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Each sub-cell list holds each object covering it once and nothing else;
// each region's entity list holds each filed entity covering the region
// once and no other.
void expectFiledAsTheirBoxesSay(const MapManager& map, const MapObjects& objects) {
  const std::vector<MapObjectCore*> all = objects.all();
  for (const MapRegion* region : map.grid) {
    const MapPoint o = region->origin;
    for (std::int32_t cx = 0; cx < MapRegion::cellsPerSide; ++cx) {
      for (std::int32_t cz = 0; cz < MapRegion::cellsPerSide; ++cz) {
        const std::int64_t sx = o.x + subcellSide * cx;
        const std::int64_t sz = o.z + subcellSide * cz;
        std::vector<const MapObjectCore*> want;
        for (const MapObjectCore* object : all)
          if (inSubcell(object->box, sx, sz)) want.push_back(object);
        const MapRegion::CellList& list = region->cell(cx * MapRegion::cellsPerSide + cz);
        const std::vector<const MapObjectCore*> got(list.begin(), list.end());
        ASSERT_EQ(sorted(got), sorted(want)) << "region at (" << o.x << ", " << o.z << "), sub-cell (" << cx
                                             << ", " << cz << ")";
      }
    }
    std::vector<const MapObjectCore*> want;
    for (const TestEntity* e : objects.entities)
      if (e->isFiled() && sideInRegion(e->box.x0, e->box.x1, o.x) && sideInRegion(e->box.z0, e->box.z1, o.z))
        want.push_back(e);
    const std::vector<const MapObjectCore*> got(region->entities.begin(), region->entities.end());
    ASSERT_EQ(sorted(got), sorted(want)) << "entities of the region at (" << o.x << ", " << o.z << ")";
  }
}

// What the common admission lets through, each object once.
class Admitted : public MapSearch {
 public:
  using MapSearch::MapSearch;
  void visit(MapObjectCore* object) override {
    ++visits;
    if (admits(object)) found.push_back(object);
  }
  std::vector<const MapObjectCore*> found;
  std::size_t visits = 0;
};

// The box an object is tested with: a low object counts with the lower
// five twelfths of its height.
MapBox heightTested(const MapObjectCore& object) {
  MapBox b = object.box;
  if ((object.flags & 0x0004) != 0)
    b.y1 = static_cast<std::int32_t>(b.y0 + (5 * (std::int64_t{b.y1} - b.y0)) / 12);
  return b;
}

// The scan: the objects a box search must find. Those it may examine
// (0x0001 left out), overlapping the box strictly on all three axes, where
// the ground they share with it lies on the grid; and the box's heights
// must meet the regions' 0 to 256.
std::vector<const MapObjectCore*> scanBox(const MapManager& map, const MapObjects& objects, const MapBox& box) {
  std::vector<const MapObjectCore*> want;
  if (!(box.y0 < regionSide && 0 < box.y1)) return want;
  const std::int64_t gx0 = std::int64_t{map.cellRange.minX} * regionSide;
  const std::int64_t gz0 = std::int64_t{map.cellRange.minZ} * regionSide;
  const std::int64_t gx1 = std::int64_t{map.cellRange.maxX} * regionSide;
  const std::int64_t gz1 = std::int64_t{map.cellRange.maxZ} * regionSide;
  for (const MapObjectCore* object : objects.all()) {
    if ((object->flags & 0x0001) != 0) continue;
    const MapBox b = heightTested(*object);
    if (!b.overlaps(box)) continue;
    const std::int64_t lo = std::max<std::int64_t>(box.x0, gx0), hi = std::min<std::int64_t>(box.x1, gx1);
    const std::int64_t front = std::max<std::int64_t>(box.z0, gz0), back = std::min<std::int64_t>(box.z1, gz1);
    if (sideMeets(b.x0, b.x1, lo, hi) && sideMeets(b.z0, b.z1, front, back)) want.push_back(object);
  }
  return want;
}

// A box search of random size and place: on the map, across its edges and
// off it, some above or below the regions' heights.
MapBox randomSearchBox(Random& random, const MapBox& bounds) {
  const std::int32_t x0 = random.between(bounds.x0 - 300, bounds.x1 + 40);
  const std::int32_t z0 = random.between(bounds.z0 - 300, bounds.z1 + 40);
  const std::int32_t reach = random.below(4) == 0 ? 700 : 40;
  const std::int32_t y0 = random.below(8) == 0 ? random.between(-400, 400) : random.between(-20, 40);
  return MapBox{x0, y0, z0, x0 + 1 + random.below(reach), y0 + 1 + random.below(300), z0 + 1 + random.below(reach)};
}

void expectBoxSearchesAgreeWithTheScan(MapManager& map, const MapObjects& objects, Random& random,
                                       int searches) {
  for (int i = 0; i < searches; ++i) {
    const MapBox box = randomSearchBox(random, map.bounds);
    Admitted search(box);
    map.search(search);
    const std::set<const MapObjectCore*> once(search.found.begin(), search.found.end());
    ASSERT_EQ(once.size(), search.found.size()) << "an object found twice";
    ASSERT_EQ(sorted(search.found), sorted(scanBox(map, objects, box)))
        << "box (" << box.x0 << ", " << box.y0 << ", " << box.z0 << ") to (" << box.x1 << ", " << box.y1
        << ", " << box.z1 << ")";
  }
}

// A placement record whose box is drawn from the kinds a map maker meets:
// inside its square, across its edges, at the map's edges and corners, off
// the map, as wide and deep as a tile may be (256), as tall as one and
// more, of no width, low and with the flags the searches filter.
PlacementRecord randomPlacement(Random& random, const MapPoint& origin, const MapBox& bounds,
                                std::uint16_t tiles) {
  PlacementRecord r;
  r.tileIndex = static_cast<std::uint16_t>(1 + random.below(tiles));
  static const std::uint16_t flagKinds[] = {0, 0, 0, 0x0004, 0x0001, 0x0800, 0x0008, 0x0010};
  r.flags = flagKinds[random.below(8)];
  std::int32_t x0 = 0, z0 = 0, w = 0, d = 0;
  switch (random.below(7)) {
    case 0:  // across the square's high edges
      x0 = origin.x + random.between(200, 255);
      z0 = origin.z + random.between(200, 255);
      w = random.between(2, 120);
      d = random.between(2, 120);
      break;
    case 1:  // a corner or edge of the map, reaching past it
      x0 = random.below(2) == 0 ? bounds.x0 - random.between(0, 20) : bounds.x1 - random.between(0, 20);
      z0 = random.below(2) == 0 ? bounds.z0 - random.between(0, 20) : bounds.z1 - random.between(0, 20);
      w = random.between(1, 40);
      d = random.between(1, 40);
      break;
    case 2:  // off the map altogether
      x0 = random.below(2) == 0 ? bounds.x0 - random.between(300, 9000) : bounds.x1 + random.between(1, 9000);
      z0 = random.between(bounds.z0 - 600, bounds.z1 + 600);
      w = random.between(1, 256);
      d = random.between(1, 256);
      break;
    case 3:  // as wide and deep as the format allows, anywhere near
      x0 = origin.x + random.between(-300, 300);
      z0 = origin.z + random.between(-300, 300);
      w = 256;
      d = random.between(1, 256);
      if (random.below(2) == 0) std::swap(w, d);
      break;
    case 4:  // no width or no depth
      x0 = origin.x + random.between(0, 255);
      z0 = origin.z + random.between(0, 255);
      w = random.below(2) == 0 ? 0 : random.between(1, 30);
      d = w == 0 ? random.between(0, 30) : 0;
      break;
    default:  // inside the square
      x0 = origin.x + random.between(0, 250);
      z0 = origin.z + random.between(0, 250);
      w = random.between(1, std::min<std::int32_t>(64, origin.x + 256 - x0));
      d = random.between(1, std::min<std::int32_t>(64, origin.z + 256 - z0));
      break;
  }
  const std::int32_t y0 = random.below(6) == 0 ? random.between(-300, 400) : random.between(0, 40);
  const std::int32_t h = random.below(6) == 0 ? random.between(255, 2000) : random.between(1, 60);
  r.box = MapBox{x0, y0, z0, x0 + w, y0 + h, z0 + d};
  r.screenExtents = Rect(-8, -16, 8, 0);
  r.drawOrder = random.below(3);
  return r;
}

std::string regionRecord(std::int32_t version, const std::vector<PlacementRecord>& records) {
  ByteBuilder b;
  b.header("<region>", version).u32(static_cast<std::uint32_t>(records.size()));
  for (const PlacementRecord& r : records) {
    if (version == 8) {
      std::uint8_t bytes[PlacementRecord::size];
      r.toBytes(bytes);
      b.raw(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    } else {
      // The per-record layout of version 7: flags in one byte.
      b.u16(r.tileIndex).u8(r.flags & 0xFF);
      b.i32(r.box.x0).i32(r.box.y0).i32(r.box.z0).i32(r.box.x1).i32(r.box.y1).i32(r.box.z1);
      b.i32(r.screenExtents.left).i32(r.screenExtents.top).i32(r.screenExtents.right).i32(
          r.screenExtents.bottom);
      b.u16(r.auxValue).u16(r.groupA).u16(r.groupB).u16(r.groupC).i32(r.drawOrder);
    }
  }
  return b.bytes();
}

// Reads placements into every region of the map through its records,
// version 8 and (every third region) version 7, as a map read does.
void readPlacements(MapManager& map, Random& random, int perRegion) {
  for (std::size_t i = 0; i < map.grid.size(); ++i) {
    MapRegion* region = map.grid[i];
    std::vector<PlacementRecord> records;
    for (int k = 0; k < perRegion; ++k) records.push_back(randomPlacement(random, region->origin, map.bounds, 8));
    ByteInput in(regionRecord(i % 3 == 2 ? 7 : 8, records));
    region->read(in.stream);
    ASSERT_FALSE(in.stream.failed());
    ASSERT_EQ(region->placements.size(), records.size());
  }
}

// An entity's box of random size and place, near or across the map's edges
// and corners, off it, and of no width.
MapBox randomEntityBox(Random& random, const MapBox& bounds) {
  std::int32_t x0 = 0, z0 = 0;
  if (random.below(3) == 0) {
    x0 = random.below(2) == 0 ? bounds.x0 + random.between(-30, 10) : bounds.x1 + random.between(-30, 10);
    z0 = random.below(2) == 0 ? bounds.z0 + random.between(-30, 10) : bounds.z1 + random.between(-30, 10);
  } else {
    x0 = random.between(bounds.x0 - 60, bounds.x1 + 20);
    z0 = random.between(bounds.z0 - 60, bounds.z1 + 20);
  }
  const std::int32_t w = random.below(8) == 0 ? 0 : random.between(1, 48);
  const std::int32_t d = random.below(8) == 0 ? 0 : random.between(1, 48);
  const std::int32_t y0 = random.between(-10, 60);
  return MapBox{x0, y0, z0, x0 + w, y0 + random.between(1, 90), z0 + d};
}

// Files, moves and takes off the entities at random: walkers' steps across
// sub-cell and region edges, jumps, and removals.
void moveEntities(MapManager& map, MapObjects& objects, Random& random, int steps) {
  for (int step = 0; step < steps; ++step) {
    TestEntity* e = objects.entities[static_cast<std::size_t>(random.below(static_cast<std::int32_t>(
        objects.entities.size())))];
    const int kind = random.below(10);
    if (kind == 0) {
      map.removeObject(e);
      continue;
    }
    MapBox box = e->box;
    if (kind <= 2 || !e->isFiled()) {
      box = randomEntityBox(random, map.bounds);
    } else {
      const std::int32_t dx = random.between(-9, 9), dz = random.between(-9, 9);
      box = box.movedBy(dx, random.between(-2, 2), dz);
    }
    e->box = box;
    map.updateObject(e, box);
  }
}

// A segment search over the map: every object it finds is one its segment
// meets (clipped against the box the object is tested with), each once. A
// segment along an axis walks its whole bounding box, and finds every
// object the scan of that box finds that the segment meets. (Any other
// segment is walked sub-cell by sub-cell along its integer points, which
// may pass by an object the segment grazes: not asked here.)
void expectSegmentSearchesFindOnlyWhatTheyCross(MapManager& map, const MapObjects& objects, Random& random,
                                                int searches) {
  const MapBox& g = map.bounds;
  for (int i = 0; i < searches; ++i) {
    const auto point = [&] {
      return MapPoint{random.between(g.x0 - 100, g.x1 + 100), random.between(-20, 120),
                      random.between(g.z0 - 100, g.z1 + 100)};
    };
    const MapPoint start = point();
    MapPoint end = point();
    const bool straight = random.below(3) == 0;
    if (straight) {
      if (random.below(2) == 0) {
        end.x = start.x;
      } else {
        end.z = start.z;
      }
    }
    // The bounding box as the line-of-fire test forms it: the ends' min
    // and max, plus one.
    const MapBox bounds{std::min(start.x, end.x),     std::min(start.y, end.y),
                        std::min(start.z, end.z),     std::max(start.x, end.x) + 1,
                        std::max(start.y, end.y) + 1, std::max(start.z, end.z) + 1};
    Admitted search(start, end, bounds);
    map.search(search);
    const std::set<const MapObjectCore*> once(search.found.begin(), search.found.end());
    ASSERT_EQ(once.size(), search.found.size()) << "an object found twice";
    const MapSegment segment{start, end};
    for (const MapObjectCore* object : objects.all()) {
      MapSegment clipped;
      const bool crossed = (object->flags & 0x0001) == 0 && (object->flags & 0x0800) == 0 &&
                           clipSegmentToBox(segment, heightTested(*object), clipped);
      const bool found = once.count(object) != 0;
      ASSERT_TRUE(crossed || !found) << "found an object the segment does not cross";
    }
    if (straight) {
      // Along an axis the walk covers the bounding box: a box search over
      // it with the segment's test finds the same.
      std::vector<const MapObjectCore*> want;
      for (const MapObjectCore* object : scanBox(map, objects, bounds)) {
        MapSegment clipped;
        if ((object->flags & 0x0800) == 0 && clipSegmentToBox(segment, heightTested(*object), clipped))
          want.push_back(object);
      }
      ASSERT_EQ(sorted(search.found), sorted(want));
    }
  }
}

struct Shape {
  const char* name;
  MapBox bounds;
};

// From a map one region big to a grid of several rows and columns.
const Shape shapes[] = {
    {"one region", {0, 0, 0, 256, 0, 256}},
    {"a row of regions", {0, 0, 0, 1024, 0, 256}},
    {"a column of regions", {0, 0, 0, 256, 0, 1024}},
    {"three by three", {0, 0, 0, 768, 0, 768}},
    {"a grid off the origin", {-512, 0, -256, 256, 0, 512}},
};

TEST(MapFilingModel, ListsAndSearchesAgreeWithAScanOfEveryObject) {
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    MapManager map;
    ASSERT_TRUE(map.setBounds(shape.bounds));
    ASSERT_TRUE(map.buildGrid());
    map_test::enterTiles(map, 8);
    Random random(2024);
    readPlacements(map, random, 24);
    MapObjects objects = placementsOf(map);
    std::vector<std::unique_ptr<TestEntity>> entities;
    for (int i = 0; i < 40; ++i) {
      entities.push_back(std::make_unique<TestEntity>());
      objects.entities.push_back(entities.back().get());
    }
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      moveEntities(map, objects, random, round == 0 ? 60 : 400);
      expectFiledAsTheirBoxesSay(map, objects);
      expectBoxSearchesAgreeWithTheScan(map, objects, random, 400);
      expectSegmentSearchesFindOnlyWhatTheyCross(map, objects, random, 400);
    }
    // Taken off, every entity leaves every list.
    for (TestEntity* e : objects.entities) map.removeObject(e);
    expectFiledAsTheirBoxesSay(map, objects);
    for (const MapRegion* region : map.grid) EXPECT_TRUE(region->entities.empty());
    // Read over: a region's placements go from every list that held them,
    // its neighbours' included, and the new ones take their places.
    MapRegion* first = map.grid.front();
    ByteInput again(regionRecord(8, {randomPlacement(random, first->origin, map.bounds, 8)}));
    first->read(again.stream);
    objects.placements = placementsOf(map).placements;
    expectFiledAsTheirBoxesSay(map, objects);
    expectBoxSearchesAgreeWithTheScan(map, objects, random, 200);
  }
}

// The stored fields of what a search found, sorted: the objects of two
// maps compared by what they hold.
std::vector<std::string> recordsFound(const std::vector<const MapObjectCore*>& found) {
  std::vector<std::string> records;
  for (const MapObjectCore* object : found) {
    std::uint8_t bytes[PlacementRecord::size];
    PlacementRecord::fromObject(*object).toBytes(bytes);
    records.emplace_back(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  std::sort(records.begin(), records.end());
  return records;
}

// A map written and read back holds the same placements in each region, in
// the same order, filed where their boxes say, and every search finds the
// same: on grids from one region to the most the format allows (a row of
// 32,767 regions, with placements at its far end and past it).
TEST(MapFilingModel, AMapWrittenAndReadBackFilesAndFindsTheSame) {
  const Shape written[] = {
      {"one region", {0, 0, 0, 256, 0, 256}},
      {"three by three", {0, 0, 0, 768, 0, 768}},
      {"the most regions", {0, 0, 0, 32767 * 256, 0, 256}},
  };
  for (const Shape& shape : written) {
    SCOPED_TRACE(shape.name);
    MapManager map;
    ASSERT_TRUE(map.setBounds(shape.bounds));
    ASSERT_TRUE(map.buildGrid());
    map_test::enterTiles(map, 8);
    Random random(77);
    if (map.grid.size() <= 9) {
      readPlacements(map, random, 24);
    } else {
      // The last regions of the row and their neighbours only.
      for (std::size_t i = map.grid.size() - 3; i < map.grid.size(); ++i) {
        std::vector<PlacementRecord> records;
        for (int k = 0; k < 24; ++k) records.push_back(randomPlacement(random, map.grid[i]->origin, map.bounds, 8));
        ByteInput in(regionRecord(8, records));
        map.grid[i]->read(in.stream);
        ASSERT_EQ(map.grid[i]->placements.size(), records.size());
      }
    }
    ByteOutput out;
    ASSERT_TRUE(map.write(out.stream, nullptr, 0, 200, 1000));
    ByteInput in(out.bytes());
    MapManager copy;
    ASSERT_TRUE(copy.read(in.stream, nullptr, 0, 200, 1000));
    ASSERT_EQ(copy.grid.size(), map.grid.size());
    for (std::size_t i = 0; i < map.grid.size(); ++i) {
      const auto& a = map.grid[i]->placements;
      const auto& b = copy.grid[i]->placements;
      ASSERT_EQ(a.size(), b.size()) << "region " << i;
      for (std::size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ(PlacementRecord::fromObject(*a[k]), PlacementRecord::fromObject(*b[k])) << "region " << i;
    }
    const MapObjects objects = placementsOf(copy);
    if (copy.grid.size() <= 9) expectFiledAsTheirBoxesSay(copy, objects);
    // The searches, near the placements.
    const MapPoint far = copy.grid.back()->origin;
    const MapBox near{far.x - 512, 0, 0, shape.bounds.x1, 0, shape.bounds.z1};
    for (int i = 0; i < 300; ++i) {
      const MapBox box = randomSearchBox(random, copy.grid.size() <= 9 ? copy.bounds : near);
      Admitted before(box), after(box);
      map.search(before);
      copy.search(after);
      ASSERT_EQ(recordsFound(before.found), recordsFound(after.found));
      ASSERT_EQ(sorted(after.found), sorted(scanBox(copy, objects, box)));
    }
  }
}

}  // namespace
