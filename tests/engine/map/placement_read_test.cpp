// The current region format's records are read in blocks and made in place
// (MapObject::makePlacements, the region's run over the placements made):
// every object and every sub-cell list must come out as the record-by-record
// path makes them (PlacementRecord::fromBytes, initFromRecord, the map's
// own filing).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "tests/engine/map/map_test_support.h"

namespace {

using map_test::ByteInput;
using map_test::ByteOutput;

// A fixed generator, so a failure names the same records every run.
class RecordDice {
 public:
  std::uint32_t next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }
  std::int32_t in(std::int32_t from, std::int32_t to) {
    return from + static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(to - from));
  }
  std::int32_t any() { return static_cast<std::int32_t>(next() << 8 ^ next()); }

 private:
  std::uint32_t seed_ = 2024;
};

// Records of every kind a file may hold: ordinary ones, boxes far outside
// the projection's plain range, empty and inverted boxes, any field value.
std::vector<PlacementRecord> mixedRecords(RecordDice& dice, std::size_t count) {
  std::vector<PlacementRecord> records;
  for (std::size_t i = 0; i < count; ++i) {
    PlacementRecord r;
    r.tileIndex = static_cast<std::uint16_t>(dice.next());
    r.flags = static_cast<std::uint16_t>(dice.next());
    switch (i % 4) {
      case 0:
      case 1: {
        const std::int32_t x = dice.in(-300, 800);
        const std::int32_t z = dice.in(-300, 800);
        r.box = MapBox{x, dice.in(0, 40), z, x + dice.in(0, 40), dice.in(0, 80), z + dice.in(0, 40)};
        break;
      }
      case 2:
        r.box = MapBox{dice.any(), dice.any(), dice.any(), dice.any(), dice.any(), dice.any()};
        break;
      default:
        r.box = MapBox{(1 << 22) + dice.in(-2, 2),
                       dice.in(-9, 9),
                       -(1 << 22) + dice.in(-2, 2),
                       INT32_MAX,
                       dice.in(-9, 9),
                       INT32_MIN};
    }
    r.screenExtents = Rect(dice.any(), dice.in(-200, 0), dice.in(0, 200), dice.any());
    r.auxValue = static_cast<std::uint16_t>(dice.next());
    r.groupA = static_cast<std::uint16_t>(dice.next());
    r.groupB = static_cast<std::uint16_t>(dice.next());
    r.groupC = static_cast<std::uint16_t>(dice.next());
    r.drawOrder = dice.any();
    records.push_back(r);
  }
  return records;
}

void expectSameObject(const MapObjectCore& got, const MapObjectCore& want) {
  EXPECT_EQ(PlacementRecord::fromObject(got), PlacementRecord::fromObject(want));
  EXPECT_EQ(got.mapFlags, want.mapFlags);
  EXPECT_EQ(got.backLink, want.backLink);
  EXPECT_EQ(got.searchStamp, want.searchStamp);
  EXPECT_EQ(got.screenBox, want.screenBox);
  EXPECT_EQ(got.serial, want.serial);
}

TEST(PlacementRead, MadeInPlaceAsRecordByRecord) {
  RecordDice dice;
  const std::vector<PlacementRecord> records = mixedRecords(dice, 400);
  std::vector<std::uint8_t> bytes(records.size() * PlacementRecord::size);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].toBytes(bytes.data() + i * PlacementRecord::size);

  // Record by record, then in place from the same counter value.
  const std::int32_t start = mapObjectSerialCounter;
  std::vector<std::unique_ptr<MapObject>> want;
  for (std::size_t i = 0; i < records.size(); ++i) {
    want.push_back(std::make_unique<MapObject>());
    want.back()->initFromRecord(PlacementRecord::fromBytes(bytes.data() + i * PlacementRecord::size));
  }
  const std::int32_t after = mapObjectSerialCounter;
  mapObjectSerialCounter = start;
  // Room filled with a pattern: every field must be written.
  void* room = ::operator new(records.size() * sizeof(MapObject));
  std::memset(room, 0xA5, records.size() * sizeof(MapObject));
  auto* made = static_cast<MapObject*>(room);
  MapObject::makePlacements(made, bytes.data(), static_cast<std::uint32_t>(records.size()));
  EXPECT_EQ(mapObjectSerialCounter, after);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    expectSameObject(made[i], *want[i]);
  }
  for (std::size_t i = 0; i < records.size(); ++i) made[i].~MapObject();
  ::operator delete(room);
}

// Every sub-cell list of every region, as the placements' draw orders.
std::vector<std::vector<std::int32_t>> subcellLists(const MapManager& map) {
  std::vector<std::vector<std::int32_t>> lists;
  for (const MapRegion* region : map.grid) {
    for (std::int32_t c = 0; c < MapRegion::cellCount; ++c) {
      std::vector<std::int32_t> list;
      for (const MapObjectCore* object : region->cell(c)) list.push_back(object->drawOrder);
      lists.push_back(std::move(list));
    }
  }
  return lists;
}

TEST(PlacementRead, ASectionReadAsTheMapFilesItByHand) {
  // 2 × 2 regions of some thousand placements each (the node blocks of a
  // region fill and follow one another, wide boxes land on a block's
  // last nodes), inside their square, across its edges and off the map.
  RecordDice dice;
  MapManager written;
  map_test::enterTiles(written, 3);
  written.setBounds(MapBox{0, 0, 0, 512, 0, 512});
  written.buildGrid();
  std::int32_t order = 0;
  for (MapRegion* region : written.grid) {
    for (int i = 0; i < 1200; ++i) {
      PlacementRecord r;
      r.tileIndex = static_cast<std::uint16_t>(1 + i % 3);
      const bool wide = i % 5 == 0;
      const std::int32_t x = region->origin.x + dice.in(wide ? -20 : 0, wide ? 260 : 248);
      const std::int32_t z = region->origin.z + dice.in(wide ? -20 : 0, wide ? 260 : 248);
      const std::int32_t w = wide ? dice.in(0, 60) : 8;
      r.box = MapBox{x, 0, z, x + w, 8, z + (wide ? dice.in(0, 60) : 8)};
      r.screenExtents = Rect(-48, -80, 48, 8);
      r.drawOrder = ++order;
      auto* placement = new MapObject;
      placement->initFromRecord(r);
      region->placements.push_back(placement);
    }
    // Stored and read in far-depth order: filed in that order here too.
    sortByFarKey(region->placements);
    for (MapObjectCore* placement : region->placements)
      written.fileInSubcells(static_cast<MapObject*>(placement));
  }
  ByteOutput out;
  ASSERT_TRUE(written.write(out.stream, nullptr, 0, 200, 1000));
  const auto want = subcellLists(written);

  MapManager read;
  for (int pass = 0; pass < 3; ++pass) {
    // Pass 1 reads into a map that holds a section; pass 2 reads each
    // region's own record again into it, so its placements' nodes were
    // given back and are taken again.
    SCOPED_TRACE(pass);
    if (pass == 2) {
      for (MapRegion* region : read.grid) {
        ByteOutput regionOut;
        region->write(regionOut.stream);
        ByteInput regionIn(regionOut.bytes());
        region->read(regionIn.stream);
        ASSERT_FALSE(regionIn.stream.failed());
      }
    } else {
      ByteInput in(out.bytes());
      ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
    }
    ASSERT_EQ(read.grid.size(), written.grid.size());
    for (std::size_t g = 0; g < read.grid.size(); ++g) {
      const auto& got = read.grid[g]->placements;
      const auto& stored = written.grid[g]->placements;
      ASSERT_EQ(got.size(), stored.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(PlacementRecord::fromObject(*got[i]), PlacementRecord::fromObject(*stored[i]));
        EXPECT_EQ(got[i]->screenBox, stored[i]->screenBox);
      }
    }
    const auto got = subcellLists(read);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t c = 0; c < want.size(); ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(got[c], want[c]);
    }
  }
}

}  // namespace
