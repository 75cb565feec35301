// Regions: the "<region>" record in every version (one table of versions ×
// fields), writing, damaged and cut records, and the two walks over the
// sub-cells.

#include "engine/map/map_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "engine/map/placement_record.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using little_endian::ByteBuilder;
using map_test::ByteInput;
using map_test::ByteOutput;
using map_test::SubcellMarkers;
using map_test::WalkRecorder;

// A 4 × 2 grid; the region at column 2, row 1 has its origin at (512, 0, 256).
struct RegionFixture {
  RegionFixture() {
    map.setBounds(MapBox{0, 0, 0, 1024, 0, 512});
    map.buildGrid();
    region = map.regionAt(2, 1);
    // The older formats drop placements of tiles without volume.
    map_test::enterTiles(map, 64);
  }
  MapManager map;
  MapRegion* region = nullptr;
};

// One placement in the per-record layout of a version before 8 (and the
// 56-byte layout from 8 on, which the per-record reader also takes). The
// oldest versions store the box as byte offsets from the origin.
void appendRecord(ByteBuilder& b, std::int32_t v, const PlacementRecord& r, const MapPoint& origin) {
  b.u16(r.tileIndex);
  if (v <= 2) {
    b.u8(static_cast<std::uint32_t>(r.box.x0 - origin.x))
        .u8(static_cast<std::uint32_t>(r.box.y0 - origin.y))
        .u8(static_cast<std::uint32_t>(r.box.z0 - origin.z));
    b.u16(r.groupA).u8(0xEE);
    b.u8(static_cast<std::uint32_t>(r.box.x1 - r.box.x0))
        .u8(static_cast<std::uint32_t>(r.box.y1 - r.box.y0))
        .u8(static_cast<std::uint32_t>(r.box.z1 - r.box.z0));
  } else {
    if (v >= 8) {
      b.u16(r.flags);
    } else {
      b.u8(r.flags);
    }
    b.i32(r.box.x0).i32(r.box.y0).i32(r.box.z0).i32(r.box.x1).i32(r.box.y1).i32(r.box.z1);
  }
  b.i32(r.screenExtents.left).i32(r.screenExtents.top).i32(r.screenExtents.right).i32(r.screenExtents.bottom);
  if (v >= 3) {
    if (v >= 7) {
      b.u16(r.auxValue);
    } else {
      b.u8(0xEE);
    }
    b.u16(r.groupA);
    if (v >= 4) b.u16(r.groupB);
    if (v >= 6) b.u16(r.groupC);
    if (v >= 5) b.i32(r.drawOrder);
  }
}

std::string regionBytes(std::int32_t v, const std::vector<PlacementRecord>& records, const MapPoint& origin,
                        const char* tag = "<region>") {
  ByteBuilder b;
  b.header(tag, v).u32(static_cast<std::uint32_t>(records.size()));
  for (const PlacementRecord& r : records) {
    if (v == 8) {
      std::uint8_t bytes[PlacementRecord::size];
      r.toBytes(bytes);
      b.raw(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    } else {
      appendRecord(b, v, r, origin);
    }
  }
  return b.bytes();
}

// Every field set, so each version shows which it keeps.
PlacementRecord fullRecord(const MapPoint& origin) {
  PlacementRecord r;
  r.tileIndex = 5;
  r.flags = 0x83;
  r.box = MapBox{origin.x + 10, 0, origin.z + 20, origin.x + 14, 8, origin.z + 24};
  r.screenExtents = Rect(-16, -40, 16, 8);
  r.auxValue = 11;
  r.groupA = 12;
  r.groupB = 13;
  r.groupC = 14;
  r.drawOrder = 15;
  return r;
}

// What a version keeps of the full record: the fields it lacks are 0.
PlacementRecord keptBy(std::int32_t v, PlacementRecord r) {
  if (v <= 2) r.flags = 0;
  if (v < 7) r.auxValue = 0;
  if (v < 4) r.groupB = 0;
  if (v < 6) r.groupC = 0;
  if (v < 5) r.drawOrder = 0;
  return r;
}

std::vector<PlacementRecord> recordsOf(const MapRegion& region) {
  std::vector<PlacementRecord> records;
  for (const MapObjectCore* p : region.placements) records.push_back(PlacementRecord::fromObject(*p));
  return records;
}

bool inCell(const MapRegion& region, std::int32_t index, const MapObjectCore* object) {
  const auto& list = region.cell(index);
  return std::find(list.begin(), list.end(), object) != list.end();
}

TEST(MapRegion, EveryVersionKeepsItsFields) {
  for (std::int32_t v = 1; v <= 8; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    RegionFixture f;
    const PlacementRecord full = fullRecord(f.region->origin);
    ByteInput in(regionBytes(v, {full}, f.region->origin));
    ReportCapture warnings;
    f.region->read(in.stream);
    EXPECT_FALSE(in.stream.failed());
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(f.region->placements.size(), 1u);
    const MapObjectCore* placement = f.region->placements[0];
    EXPECT_EQ(PlacementRecord::fromObject(*placement), keptBy(v, full));
    EXPECT_TRUE(placement->isPlaced());
    EXPECT_EQ(placement->searchStamp, 0);
    // Filed into the sub-cells of its box: gx 10 / 8 = 1, gz 20 / 8 = 2
    // up to (24 + 7) / 8 = 3.
    EXPECT_TRUE(inCell(*f.region, 1 * 32 + 2, placement));
    EXPECT_FALSE(inCell(*f.region, 1 * 32 + 3, placement));
    EXPECT_NE(placement->screenBox, ScreenBox{});
  }
}

TEST(MapRegion, VersionOneBoxesAreOffsetsFromTheOrigin) {
  RegionFixture f;
  ASSERT_EQ(f.region->origin, (MapPoint{512, 0, 256}));
  ByteBuilder b;
  b.header("<region>", 1).u32(1);
  b.u16(3).u8(10).u8(0).u8(20).u16(0).u8(0).u8(4).u8(8).u8(4).i32(0).i32(0).i32(0).i32(0);
  ByteInput in(b.bytes());
  f.region->read(in.stream);
  ASSERT_EQ(f.region->placements.size(), 1u);
  EXPECT_EQ(f.region->placements[0]->box, (MapBox{522, 0, 276, 526, 8, 280}));
}

TEST(MapRegion, TileZeroIsDroppedBeforeVersion8AndKeptFrom8) {
  for (std::int32_t v : {1, 3, 7, 8}) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    RegionFixture f;
    PlacementRecord none = fullRecord(f.region->origin);
    none.tileIndex = 0;
    const PlacementRecord kept = fullRecord(f.region->origin);
    ByteInput in(regionBytes(v, {none, kept, none}, f.region->origin));
    f.region->read(in.stream);
    EXPECT_FALSE(in.stream.failed());
    EXPECT_EQ(f.region->placements.size(), v == 8 ? 3u : 1u);
  }
}

TEST(MapRegion, UnknownTagsAndVersionsAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const MapPoint origin{512, 0, 256};
  const std::vector<PlacementRecord> one{fullRecord(origin)};
  const Case cases[] = {
      {"version 0", regionBytes(0, one, origin)},
      {"version 9", regionBytes(9, one, origin)},
      {"empty tag", ByteBuilder().header("", 8).u32(0).bytes()},
      {"another tag", regionBytes(8, one, origin, "<regoin>")},
      {"nothing at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionFixture f;
    // A region read twice drops what the first read gave it.
    ByteInput good(regionBytes(8, one, origin));
    f.region->read(good.stream);
    ASSERT_EQ(f.region->placements.size(), 1u);
    ReportCapture warnings;
    ByteInput in(c.bytes);
    f.region->read(in.stream);
    EXPECT_TRUE(in.stream.failed());
    EXPECT_TRUE(f.region->placements.empty());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Unknown tile file type"), std::string::npos);
    EXPECT_EQ(warnings.reports()[0].source, "map/map_region");
  }
}

TEST(MapRegion, AnEmptyVersion8RegionHasNoPlacements) {
  RegionFixture f;
  ByteInput in(regionBytes(8, {}, f.region->origin));
  f.region->read(in.stream);
  EXPECT_FALSE(in.stream.failed());
  EXPECT_TRUE(f.region->placements.empty());
}

TEST(MapRegion, WritingAnOlderRegionGivesVersion8Records) {
  RegionFixture f;
  const PlacementRecord full = fullRecord(f.region->origin);
  ByteInput in(regionBytes(3, {full}, f.region->origin));
  f.region->read(in.stream);
  ByteOutput out;
  f.region->write(out.stream);
  EXPECT_FALSE(out.stream.failed());
  // Version 3 lacks auxValue, groupB, groupC and drawOrder: written as 0.
  EXPECT_EQ(out.bytes(), regionBytes(8, {keptBy(3, full)}, f.region->origin));
}

TEST(MapRegion, Version8RoundTripInFarDepthOrder) {
  RegionFixture f;
  const MapPoint o = f.region->origin;
  std::vector<PlacementRecord> records;
  // Far depth grows with x1 + z1: stored nearest first.
  for (std::int32_t i = 0; i < 5; ++i) {
    PlacementRecord r = fullRecord(o);
    r.tileIndex = static_cast<std::uint16_t>(i + 1);
    r.box = MapBox{o.x + 8 * i, 0, o.z, o.x + 8 * i + 8, 16, o.z + 8};
    records.push_back(r);
  }
  ByteInput in(regionBytes(8, records, o));
  f.region->read(in.stream);
  ASSERT_EQ(f.region->placements.size(), 5u);
  for (std::size_t i = 1; i < f.region->placements.size(); ++i)
    EXPECT_GT(f.region->placements[i - 1]->screenBox.farDepth, f.region->placements[i]->screenBox.farDepth);
  std::reverse(records.begin(), records.end());
  EXPECT_EQ(recordsOf(*f.region), records);

  ByteOutput out;
  f.region->write(out.stream);
  RegionFixture again;
  ByteInput back(out.bytes());
  again.region->read(back.stream);
  EXPECT_EQ(recordsOf(*again.region), records);
  ByteOutput second;
  again.region->write(second.stream);
  EXPECT_EQ(second.bytes(), out.bytes());
}

TEST(MapRegion, ACutRecordKeepsThePlacementsReadWhole) {
  for (std::int32_t v : {1, 5, 7, 8}) {
    for (bool sizeless : {false, true}) {
      RegionFixture f;
      const MapPoint o = f.region->origin;
      const std::vector<PlacementRecord> records(3, fullRecord(o));
      const std::string whole = regionBytes(v, records, o);
      const std::size_t start = regionBytes(v, {}, o).size();
      const std::size_t each = (whole.size() - start) / 3;
      for (std::size_t keep = 0; keep <= whole.size(); ++keep) {
        SCOPED_TRACE(testing::Message()
                     << "version " << v << (sizeless ? ", sizeless" : "") << ", " << keep << " bytes");
        ReportCapture warnings;
        ByteInput in(whole.substr(0, keep), sizeless);
        f.region->read(in.stream);
        const std::size_t expected = keep < start ? 0 : (keep - start) / each;
        EXPECT_EQ(f.region->placements.size(), expected);
        EXPECT_EQ(in.stream.failed(), keep < whole.size());
      }
    }
  }
}

TEST(MapRegion, AHugeCountIsCappedByTheBytesLeft) {
  for (bool sizeless : {false, true}) {
    SCOPED_TRACE(sizeless ? "sizeless" : "sized");
    RegionFixture f;
    const MapPoint o = f.region->origin;
    std::string bytes = regionBytes(8, {fullRecord(o), fullRecord(o)}, o);
    // The count sits right after the 11-byte header.
    bytes.replace(11, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    ReportCapture warnings;
    ByteInput in(bytes, sizeless);
    f.region->read(in.stream);
    EXPECT_EQ(f.region->placements.size(), 2u);
    EXPECT_TRUE(in.stream.failed());
    if (!sizeless) {
      EXPECT_EQ(warnings.count(), 1u);
    }

    std::string old = regionBytes(5, {fullRecord(o)}, o);
    old.replace(11, 4, std::string("\x00\x00\x00\x40", 4));
    ByteInput oldIn(old, sizeless);
    f.region->read(oldIn.stream);
    EXPECT_EQ(f.region->placements.size(), 1u);
    EXPECT_TRUE(oldIn.stream.failed());
  }
}

// No tile is wider or deeper than a region: a record claiming more is left
// out, where filing one over the whole range took a node in every sub-cell
// of the map (gigabytes for a few records in a large map).
TEST(MapRegion, APlacementWiderThanAnyTileIsLeftOut) {
  for (std::int32_t v : {3, 7, 8}) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    RegionFixture f;
    const MapPoint o = f.region->origin;
    const auto with = [&](MapBox box) {
      PlacementRecord r = fullRecord(o);
      r.box = box;
      return r;
    };
    const PlacementRecord small = fullRecord(o);
    const PlacementRecord widest = with(MapBox{o.x - 100, 0, o.z - 100, o.x + 156, 8, o.z + 156});
    const PlacementRecord inverted = with(MapBox{INT32_MAX, 0, INT32_MAX, INT32_MIN, 8, INT32_MIN});
    const PlacementRecord whole = with(MapBox{INT32_MIN, 0, INT32_MIN, INT32_MAX, 8, INT32_MAX});
    const PlacementRecord wide = with(MapBox{o.x - 1, 0, o.z, o.x + 256, 8, o.z + 8});
    const PlacementRecord deep = with(MapBox{o.x, 0, o.z - 257, o.x + 8, 8, o.z});
    ReportCapture warnings;
    ByteInput in(regionBytes(v, {small, whole, widest, wide, inverted, deep}, o));
    f.region->read(in.stream);
    EXPECT_FALSE(in.stream.failed());
    std::vector<PlacementRecord> kept = recordsOf(*f.region);
    const std::vector<PlacementRecord> want = {keptBy(v, small), keptBy(v, widest), keptBy(v, inverted)};
    ASSERT_EQ(kept.size(), want.size());
    for (const PlacementRecord& r : want) EXPECT_NE(std::find(kept.begin(), kept.end(), r), kept.end());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("3 placements wider than any tile"), std::string::npos) << warnings.last();
    // Nothing reaches the region at the other corner of the map.
    const MapRegion* far = f.map.regionAt(0, 0);
    for (std::int32_t c = 0; c < MapRegion::cellCount; ++c) ASSERT_TRUE(far->cell(c).empty()) << c;
  }
}

TEST(MapRegion, ClearDestroysPlacementsAndTellsTheirDrawRecords) {
  RegionFixture f;
  ByteInput in(regionBytes(8, {fullRecord(f.region->origin)}, f.region->origin));
  f.region->read(in.stream);
  MapObjectLink record{f.region->placements[0]};
  f.region->placements[0]->backLink = &record;
  f.region->clear();
  EXPECT_TRUE(f.region->placements.empty());
  EXPECT_EQ(record.object, nullptr);
}

TEST(MapRegion, ReadingAgainLeavesNoSubcellPointingAtOldPlacements) {
  RegionFixture f;
  const MapPoint o = f.region->origin;
  PlacementRecord spanning = fullRecord(o);
  // Reaches 6 units into the next region in x.
  spanning.box = MapBox{o.x + 250, 0, o.z, o.x + 262, 8, o.z + 8};
  ByteInput first(regionBytes(8, {spanning}, o));
  f.region->read(first.stream);
  MapRegion* next = f.map.regionAt(3, 1);
  ASSERT_FALSE(next->cell(0).empty());
  ByteInput second(regionBytes(8, {}, o));
  f.region->read(second.stream);
  EXPECT_TRUE(next->cell(0).empty());
  EXPECT_TRUE(f.region->cell(31 * 32).empty());
  WalkRecorder search(MapBox{0, 0, 0, 1024, 256, 512});
  f.map.search(search);
  EXPECT_TRUE(search.visits.empty());
}

// The pick list outlives the frame that filled it: the placements a region
// destroys (read again, or the map cleared) must leave it, as an entity
// taken off the map does.
TEST(MapRegion, DestroyedPlacementsLeaveThePickList) {
  for (const bool clearMap : {false, true}) {
    SCOPED_TRACE(clearMap ? "map cleared" : "region read again");
    RegionFixture f;
    const MapPoint o = f.region->origin;
    PlacementRecord second = fullRecord(o);
    second.box.x0 += 20;
    second.box.x1 += 20;
    ByteInput first(regionBytes(8, {fullRecord(o), second}, o));
    f.region->read(first.stream);
    ASSERT_EQ(f.region->placements.size(), 2u);
    map_test::TestEntity entity;
    MapObjectCore* const picked[] = {f.region->placements[1], &entity, f.region->placements[0]};
    f.map.pickList.objects.assign(std::begin(picked), std::end(picked));
    if (clearMap) {
      f.map.clear();
    } else {
      ByteInput again(regionBytes(8, {}, o));
      f.region->read(again.stream);
    }
    EXPECT_EQ(f.map.pickList.objects, std::vector<MapObjectCore*>{&entity});
  }
}

TEST(MapRegion, EntitiesAreFiledInTheSubcellsTheyCoverAndAtTheFront) {
  RegionFixture f;
  const MapPoint o = f.region->origin;
  map_test::TestEntity first;
  map_test::TestEntity entity;
  map_test::TestEntity outside;
  f.region->addEntity(&first, MapBox{o.x, 0, o.z, o.x + 1, 1, o.z + 1});
  // (263 - origin + 7) / 8 = 33, cut to 32: column 31 only; z 0 to 16: rows 0, 1.
  const MapBox box{o.x + 250, 0, o.z, o.x + 263, 8, o.z + 16};
  f.region->addEntity(&entity, box);
  // A box beside the region covers no sub-cell, yet the entity is listed.
  f.region->addEntity(&outside, MapBox{o.x + 300, 0, o.z, o.x + 310, 8, o.z + 8});
  std::vector<std::int32_t> cells;
  for (std::int32_t i = 0; i < MapRegion::cellCount; ++i)
    if (inCell(*f.region, i, &entity)) cells.push_back(i);
  EXPECT_EQ(cells, (std::vector<std::int32_t>{31 * 32 + 0, 31 * 32 + 1}));
  EXPECT_EQ(f.region->entities, (std::list<MapEntity*>{&outside, &entity, &first}));

  f.region->removeEntity(&entity, MapBox{box.x0, 0, box.z0, box.x1, 1, box.z1});
  for (std::int32_t i = 0; i < MapRegion::cellCount; ++i) EXPECT_FALSE(inCell(*f.region, i, &entity));
  EXPECT_EQ(f.region->entities, (std::list<MapEntity*>{&outside, &first}));
  f.region->removeEntity(&outside, MapBox{o.x + 300, 0, o.z, o.x + 310, 1, o.z + 8});
  f.region->removeEntity(&first, MapBox{o.x, 0, o.z, o.x + 1, 1, o.z + 1});
  EXPECT_TRUE(f.region->entities.empty());
  EXPECT_TRUE(f.region->cell(0).empty());
}

TEST(MapRegion, AnEntityLeavesACrowdedListFromWhereverItStands) {
  RegionFixture f;
  const MapPoint o = f.region->origin;
  const MapBox box{o.x, 0, o.z, o.x + 1, 1, o.z + 1};
  std::vector<map_test::TestEntity> crowd(300);
  for (map_test::TestEntity& e : crowd) f.region->addEntity(&e, box);
  // From the middle, the back and the front; the others keep their order.
  f.region->removeEntity(&crowd[150], box);
  f.region->removeEntity(&crowd[0], box);
  f.region->removeEntity(&crowd[299], box);
  std::list<MapEntity*> expected;
  for (std::size_t i = 1; i < 299; ++i)
    if (i != 150) expected.push_front(&crowd[i]);
  EXPECT_EQ(f.region->entities, expected);
  EXPECT_TRUE(crowd[150].regionLinks.empty());
  EXPECT_EQ(crowd[1].regionLinks.size(), 1u);
  // Filed again, it is listed once, at the front.
  f.region->addEntity(&crowd[1], box);
  f.region->addEntity(&crowd[1], box);
  EXPECT_EQ(f.region->entities.front(), &crowd[1]);
  EXPECT_EQ(f.region->entities.size(), expected.size());
  // Taking out what is not filed here changes nothing; after the region is
  // cleared, its entities keep no place in it.
  f.region->removeEntity(&crowd[150], box);
  EXPECT_EQ(f.region->entities.size(), expected.size());
  f.region->clear();
  EXPECT_TRUE(f.region->entities.empty());
  f.region->removeEntity(&crowd[2], box);
  EXPECT_TRUE(f.region->entities.empty());
  EXPECT_TRUE(crowd[2].regionLinks.empty());
  // Filed in the new list, it leaves it as before.
  f.region->addEntity(&crowd[3], box);
  f.region->addEntity(&crowd[4], box);
  f.region->removeEntity(&crowd[3], box);
  EXPECT_EQ(f.region->entities, (std::list<MapEntity*>{&crowd[4]}));
  EXPECT_EQ(crowd[3].regionLinks.size(), 0u);
}

// --- Walks.

struct WalkFixture : RegionFixture {
  WalkFixture() : markers(*region) {}
  SubcellMarkers markers;
  MapPoint o() const { return region->origin; }
};

std::int32_t cellAt(std::int32_t cx, std::int32_t cz) { return cx * 32 + cz; }

TEST(MapRegion, ABoxOverTheRegionVisitsEverySubcellCxMajor) {
  WalkFixture f;
  WalkRecorder all(MapBox{f.o().x, 0, f.o().z, f.o().x + 256, 256, f.o().z + 256});
  f.region->search(all);
  std::vector<std::int32_t> expected(1024);
  for (std::int32_t i = 0; i < 1024; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(SubcellMarkers::cellsOf(all.visits), expected);
}

TEST(MapRegion, BoxWalkCoverage) {
  WalkFixture f;
  const MapPoint o = f.o();
  struct Case {
    const char* name;
    MapBox box;
    std::vector<std::int32_t> cells;
  };
  const Case cases[] = {
      {"below the origin in x", {o.x - 100, 0, o.z, o.x, 10, o.z + 50}, {}},
      {"above the region's heights", {o.x, 256, o.z, o.x + 10, 300, o.z + 10}, {}},
      {"below height 0", {o.x, -20, o.z, o.x + 10, 0, o.z + 10}, {}},
      // (263 + 7) / 8 = 33, cut to 32: column 31 only.
      {"x from 250 to 263", {o.x + 250, 0, o.z, o.x + 263, 8, o.z + 8}, {cellAt(31, 0)}},
      {"one unit", {o.x + 17, 0, o.z + 9, o.x + 18, 1, o.z + 10}, {cellAt(2, 1)}},
      // x -6 / 8 truncates to 0; (9 + 7) / 8 = 2.
      {"reaching in from outside", {o.x - 6, 0, o.z + 0, o.x + 9, 1, o.z + 1}, {cellAt(0, 0), cellAt(1, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkRecorder search(c.box);
    f.region->search(search);
    EXPECT_EQ(SubcellMarkers::cellsOf(search.visits), c.cells);
  }
}

TEST(MapRegion, TheWalkLooksAtDoneAfterEachSubcell) {
  WalkFixture f;
  MapObjectCore second;
  f.region->fileObject(&second, MapBox{f.o().x, 0, f.o().z, f.o().x + 1, 1, f.o().z + 1});
  WalkRecorder search(MapBox{f.o().x, 0, f.o().z, f.o().x + 256, 256, f.o().z + 256});
  search.stopAfter = 1;
  f.region->search(search);
  // Both objects of the first sub-cell, then the walk ends.
  EXPECT_EQ(search.visits.size(), 2u);
  EXPECT_EQ(search.visits[0], &second);
}

// A segment search whose box is the segment's bounds plus one.
WalkRecorder segmentSearch(const MapPoint& a, const MapPoint& b) {
  const MapBox bounds{std::min(a.x, b.x),     std::min(a.y, b.y),     std::min(a.z, b.z),
                      std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1, std::max(a.z, b.z) + 1};
  return WalkRecorder(a, b, bounds);
}

TEST(MapRegion, ADiagonalVisitsEachSubcellOnce) {
  WalkFixture f;
  const MapPoint o = f.o();
  WalkRecorder diagonal = segmentSearch(MapPoint{o.x, 1, o.z}, MapPoint{o.x + 255, 1, o.z + 255});
  f.region->search(diagonal);
  std::vector<std::int32_t> expected;
  for (std::int32_t i = 0; i < 32; ++i) expected.push_back(cellAt(i, i));
  EXPECT_EQ(SubcellMarkers::cellsOf(diagonal.visits), expected);

  // Walked from the other end it visits the same sub-cells.
  WalkRecorder back = segmentSearch(MapPoint{o.x + 255, 1, o.z + 255}, MapPoint{o.x, 1, o.z});
  f.region->search(back);
  EXPECT_EQ(SubcellMarkers::cellsOf(back.visits), expected);
}

TEST(MapRegion, AShallowLineStepsThroughNeighbouringSubcells) {
  WalkFixture f;
  const MapPoint o = f.o();
  // Starts outside the region: clipped at its left edge first.
  WalkRecorder shallow = segmentSearch(MapPoint{o.x - 40, 1, o.z + 3}, MapPoint{o.x + 300, 1, o.z + 40});
  f.region->search(shallow);
  const std::vector<std::int32_t> cells = SubcellMarkers::cellsOf(shallow.visits);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(std::set<std::int32_t>(cells.begin(), cells.end()).size(), cells.size());
  EXPECT_EQ(cells.front() / 32, 0);
  EXPECT_EQ(cells.back() / 32, 31);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const std::int32_t dx = cells[i] / 32 - cells[i - 1] / 32;
    const std::int32_t dz = cells[i] % 32 - cells[i - 1] % 32;
    EXPECT_TRUE(dx >= 0 && dx <= 1 && dz >= 0 && dz <= 1 && dx + dz > 0) << i;
  }

  WalkRecorder stopped = segmentSearch(MapPoint{o.x, 1, o.z}, MapPoint{o.x + 255, 1, o.z + 255});
  stopped.stopAfter = 3;
  f.region->search(stopped);
  EXPECT_EQ(stopped.visits.size(), 3u);
}

TEST(MapRegion, AStraightSegmentWalksTheSearchBox) {
  WalkFixture f;
  const MapPoint o = f.o();
  // Equal in z after clipping: the walk covers the search's box, not the
  // line (x 0..16 and z 16..24 of the region).
  WalkRecorder straight(MapPoint{o.x - 50, 1, o.z + 20}, MapPoint{o.x + 300, 1, o.z + 20},
                        MapBox{o.x, 0, o.z + 16, o.x + 16, 2, o.z + 24});
  f.region->search(straight);
  EXPECT_EQ(SubcellMarkers::cellsOf(straight.visits),
            (std::vector<std::int32_t>{cellAt(0, 2), cellAt(1, 2)}));

  WalkRecorder outside = segmentSearch(MapPoint{o.x + 300, 1, o.z}, MapPoint{o.x + 400, 1, o.z + 90});
  outside.box = MapBox{o.x, 0, o.z, o.x + 256, 2, o.z + 256};
  f.region->search(outside);
  EXPECT_TRUE(outside.visits.empty());
}

// The last unit of a region, x (or z) from origin + 255 up to origin + 256,
// is the region's: a steep line crossing it is walked there, to the last
// whole point that rounds into the region, and a line lying wholly on the
// next region's first unit visits nothing here.
TEST(MapRegion, TheWalkKeepsTheRegionsLastUnit) {
  WalkFixture f;
  const MapPoint o = f.o();
  const auto column = [](std::int32_t cx, std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> cells;
    for (std::int32_t cz = from; cz <= to; ++cz) cells.push_back(cellAt(cx, cz));
    return cells;
  };
  const auto row = [](std::int32_t cz, std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> cells;
    for (std::int32_t cx = from; cx <= to; ++cx) cells.push_back(cellAt(cx, cz));
    return cells;
  };
  struct Case {
    const char* name;
    MapPoint a;
    MapPoint b;
    std::vector<std::int32_t> cells;
  };
  const Case cases[] = {
      // x = 254 + 2z / 255: the nearest whole x is 254 up to z 63, 255 up
      // to z 191 (sub-cell row 23), then 256, the next region's.
      {"x from 254 to 256", {o.x + 254, 1, o.z}, {o.x + 256, 1, o.z + 255}, column(31, 0, 23)},
      {"back from 256 to 254", {o.x + 256, 1, o.z + 255}, {o.x + 254, 1, o.z}, column(31, 0, 23)},
      {"z from 254 to 256", {o.x, 1, o.z + 254}, {o.x + 255, 1, o.z + 256}, row(31, 0, 23)},
      // Past the edge: the part up to x 256 is walked (x = 254 + 4z / 380
      // reaches 255.5 at z 142.5, in row 17).
      {"x from 254 to 258", {o.x + 254, 1, o.z}, {o.x + 258, 1, o.z + 380}, column(31, 0, 17)},
      // Within one unit of the edge the walk covers the search's box.
      {"x from 255 to 256", {o.x + 255, 1, o.z}, {o.x + 256, 1, o.z + 255}, column(31, 0, 31)},
      {"x at 255", {o.x + 255, 1, o.z}, {o.x + 255, 1, o.z + 255}, column(31, 0, 31)},
      {"a point at 255, 255", {o.x + 255, 1, o.z + 255}, {o.x + 255, 1, o.z + 255}, {cellAt(31, 31)}},
      // On the next region's first unit: nothing of this region.
      {"x at 256", {o.x + 256, 1, o.z}, {o.x + 256, 1, o.z + 255}, {}},
      {"z at 256", {o.x, 1, o.z + 256}, {o.x + 255, 1, o.z + 256}, {}},
      {"a point at 256, 100", {o.x + 256, 1, o.z + 100}, {o.x + 256, 1, o.z + 100}, {}},
      {"x from 256 to 300", {o.x + 256, 1, o.z}, {o.x + 300, 1, o.z + 255}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkRecorder search = segmentSearch(c.a, c.b);
    // A box reaching a few units into the region on every side.
    search.box = MapBox{std::min(c.a.x, c.b.x) - 4, 0, std::min(c.a.z, c.b.z) - 4,
                        std::max(c.a.x, c.b.x) + 1, 2, std::max(c.a.z, c.b.z) + 1};
    f.region->search(search);
    std::vector<std::int32_t> cells = SubcellMarkers::cellsOf(search.visits);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, c.cells);
  }
}

// The walk of a region at a negative origin, and of a line either way,
// is the walk of the same line moved to a region at a positive origin.
TEST(MapRegion, TheWalkIsTheSameAtANegativeOriginAndEitherWay) {
  struct NegativeFixture {
    NegativeFixture() {
      map.setBounds(MapBox{-1024, 0, -512, 0, 0, 0});
      map.buildGrid();
      region = map.regionAt(-2, -1);
    }
    MapManager map;
    MapRegion* region = nullptr;
  };
  WalkFixture positive;
  NegativeFixture negative;
  ASSERT_NE(negative.region, nullptr);
  SubcellMarkers markers(*negative.region);
  ASSERT_LT(negative.region->origin.x, 0);
  ASSERT_LT(negative.region->origin.z, 0);
  const auto walk = [](MapRegion& region, MapPoint a, MapPoint b) {
    const MapPoint o = region.origin;
    a = MapPoint{o.x + a.x, 1, o.z + a.z};
    b = MapPoint{o.x + b.x, 1, o.z + b.z};
    WalkRecorder search = segmentSearch(a, b);
    search.box = MapBox{std::min(a.x, b.x) - 4, 0, std::min(a.z, b.z) - 4, std::max(a.x, b.x) + 1, 2,
                        std::max(a.z, b.z) + 1};
    region.search(search);
    std::vector<std::int32_t> cells = SubcellMarkers::cellsOf(search.visits);
    std::sort(cells.begin(), cells.end());
    return cells;
  };
  // Offsets from the origin: steep lines over the last unit, lines from
  // outside on every side, lines ending exactly on the next region's first
  // unit.
  const MapPoint lines[][2] = {
      {{254, 1, 0}, {256, 1, 255}}, {{254, 1, 0}, {258, 1, 380}}, {{0, 1, 254}, {255, 1, 256}},
      {{-40, 1, -300}, {300, 1, 500}}, {{300, 1, -7}, {-50, 1, 270}}, {{-3, 1, 100}, {256, 1, 101}},
      {{10, 1, 512}, {250, 1, -256}}, {{255, 1, 256}, {100, 1, 0}}, {{37, 1, 1}, {200, 1, 256}},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(testing::Message() << line[0].x << "," << line[0].z << " to " << line[1].x << "," << line[1].z);
    const std::vector<std::int32_t> forth = walk(*positive.region, line[0], line[1]);
    EXPECT_FALSE(forth.empty());
    // No sub-cell twice.
    EXPECT_EQ(std::adjacent_find(forth.begin(), forth.end()), forth.end());
    EXPECT_EQ(walk(*negative.region, line[0], line[1]), forth);
    EXPECT_EQ(walk(*negative.region, line[1], line[0]), walk(*positive.region, line[1], line[0]));
    EXPECT_EQ(walk(*positive.region, line[1], line[0]), forth);
  }
}

TEST(MapRegion, ASegmentAtTheMapOriginIsWalked) {
  // The point (0, 0) of the map: clipped, it is four zeros, yet it meets
  // the region.
  MapManager map;
  map.setBounds(MapBox{0, 0, 0, 256, 0, 256});
  map.buildGrid();
  MapRegion* region = map.regionAt(0, 0);
  SubcellMarkers markers(*region);
  WalkRecorder point(MapPoint{0, 1, 0}, MapPoint{0, 1, 0}, MapBox{0, 0, 0, 1, 2, 1});
  region->search(point);
  EXPECT_EQ(SubcellMarkers::cellsOf(point.visits), std::vector<std::int32_t>{0});
}

}  // namespace
