// The map section "<mapManager>": a version-50 round trip, sections of the
// older versions built by hand (one table of versions × parts), the bounds
// moved to the origin, progress, and the sections a reader refuses.

#include "engine/map/map_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/status.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_header.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/little_endian.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using little_endian::ByteBuilder;
using map_test::ByteInput;
using map_test::ByteOutput;

class ProgressLog : public Status {
 public:
  using Status::setProgress;
  void setProgress(std::int32_t done, std::int32_t total) override { calls.emplace_back(done, total); }
  void setMessage(const String& text) override { messages.emplace_back(text.text()); }
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
  std::vector<std::string> messages;
};

// A placement of a tile on the ground at (x, z), 8 × 8 × 8 units.
PlacementRecord placementAt(std::int32_t x, std::int32_t z, std::uint16_t tile) {
  PlacementRecord r;
  r.tileIndex = tile;
  r.flags = 0x21;
  r.box = MapBox{x, 0, z, x + 8, 8, z + 8};
  r.screenExtents = Rect(-48, -80, 48, 8);
  r.auxValue = 2;
  r.groupA = 1;
  r.groupB = 3;
  r.groupC = 4;
  r.drawOrder = x + z;
  return r;
}

void place(MapManager& map, const PlacementRecord& record) {
  MapRegion* region = map.regionAt(record.box.x0 >> 8, record.box.z0 >> 8);
  ASSERT_NE(region, nullptr);
  auto* placement = new MapObject;
  placement->initFromRecord(record);
  region->placements.push_back(placement);
  map.fileInSubcells(placement);
}

std::vector<PlacementRecord> recordsOf(const MapRegion& region) {
  std::vector<PlacementRecord> records;
  for (const MapObjectCore* p : region.placements) records.push_back(PlacementRecord::fromObject(*p));
  return records;
}

MapGroup group(const char* name, std::vector<std::int32_t> children, std::vector<std::int32_t> aux) {
  MapGroup g;
  g.name = name;
  g.children = std::move(children);
  g.auxList = std::move(aux);
  return g;
}

// A map with every part of a section: colours, limits, two tiles, 2 × 2
// regions with placements, groups and slots.
void fillMap(MapManager& map) {
  map.ambient = ColorVector{0.1f, 0.2f, 0.3f};
  map.sunColour = ColorVector{0.9f, 0.8f, 0.7f};
  map.sunDirection = Vec3{1.0f, 0.0f, 0.0f};
  map.setLimits(MapBox{8, 0, 12, 400, 0, 404});
  map_test::enterTiles(map, 2);
  map.tiles[2]->flags = 0x0010;
  map.tiles[2]->kind = 1;
  map.tiles[2]->anchorX = 48;
  map.tileNames[1] = "tiles/a.til";
  map.tileNames[2] = "tiles/b.til";
  map.setBounds(MapBox{0, 0, 0, 512, 0, 512});
  map.buildGrid();
  for (std::int32_t i = 0; i < 6; ++i)
    place(map, placementAt(240 + 8 * i, 250, static_cast<std::uint16_t>(1 + i % 2)));
  place(map, placementAt(300, 300, 2));
  map.groups = {MapGroup(), group("roof", {2, 0x10002}, {7}), group("inner", {}, {})};
  map.groupValues = {0, 0, 0};
  map.groupSlots.resize(5);
  map.groupSlots[3] = group("slot", {1}, {2, 3});
}

TEST(MapFile, Version50RoundTrip) {
  MapManager written;
  fillMap(written);
  ByteOutput out;
  ProgressLog writing;
  ASSERT_TRUE(written.write(out.stream, &writing, 0, 200, 1000));
  EXPECT_EQ(writing.messages, std::vector<std::string>{"Writing..."});
  ASSERT_EQ(writing.calls.size(), 4u);
  EXPECT_EQ(writing.calls.back(), (std::pair<std::int32_t, std::int32_t>{200, 1000}));

  const std::string bytes = out.bytes();
  // The limits box follows the header and nine floats, in map units with y
  // written as 128.
  const std::size_t limitsAt = ByteBuilder().header("<mapManager>", 50).bytes().size() + 36;
  std::int32_t limits[6];
  std::memcpy(limits, bytes.data() + limitsAt, sizeof limits);
  EXPECT_EQ(std::vector<std::int32_t>(limits, limits + 6),
            (std::vector<std::int32_t>{8, 128, 12, 400, 128, 404}));

  ReportCapture warnings;
  ByteInput in(bytes);
  MapManager read;
  ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(in.stream.bytesLeft(), 0);
  EXPECT_EQ(read.ambient, written.ambient);
  EXPECT_EQ(read.sunColour, written.sunColour);
  // The map keeps its own sun direction.
  EXPECT_NE(read.sunDirection.x, 1.0f);
  EXPECT_EQ(read.limits.x0, 2.0f);
  EXPECT_EQ(read.limits.z0, 3.0f);
  EXPECT_EQ(read.limits.x1, 100.0f);
  EXPECT_EQ(read.limits.z1, 101.0f);
  EXPECT_EQ(read.tileNames, written.tileNames);
  ASSERT_EQ(read.tiles.size(), 3u);
  ASSERT_NE(read.tiles[0], nullptr);
  EXPECT_EQ(read.tiles[2]->flags, 0x0010);
  EXPECT_EQ(read.tiles[2]->kind, 1);
  EXPECT_EQ(read.tiles[2]->anchorX, 48);
  EXPECT_EQ(read.tiles[2]->shapeClass, 0);
  // The sprite table holds the none entry alone.
  EXPECT_EQ(read.sprites.size(), 1u);
  EXPECT_EQ(read.bounds, (MapBox{0, 0, 0, 512, 256, 512}));
  ASSERT_EQ(read.grid.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    std::vector<PlacementRecord> got = recordsOf(*read.grid[i]);
    std::vector<PlacementRecord> want = recordsOf(*written.grid[i]);
    auto byDrawOrder = [](const PlacementRecord& a, const PlacementRecord& b) {
      return a.drawOrder < b.drawOrder;
    };
    std::sort(got.begin(), got.end(), byDrawOrder);
    std::sort(want.begin(), want.end(), byDrawOrder);
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(read.grid[0]->placements.size(), 2u);
  ASSERT_EQ(read.groups.size(), 3u);
  EXPECT_EQ(read.groups[1].name, "roof");
  EXPECT_EQ(read.groups[1].children, (std::vector<std::int32_t>{2, 0x10002}));
  EXPECT_EQ(read.groups[1].auxList, std::vector<std::int32_t>{7});
  EXPECT_EQ(read.groupValues, (std::vector<std::int32_t>{0, 0, 0}));
  ASSERT_EQ(read.groupSlots.size(), 5u);
  EXPECT_EQ(read.groupSlots[3].name, "slot");
  EXPECT_EQ(read.groupSlots[3].auxList, (std::vector<std::int32_t>{2, 3}));
  for (const MapGroup& g : read.groups) {
    EXPECT_EQ(g.state, 0);
    EXPECT_EQ(g.previousState, 1);
    EXPECT_EQ(g.holdTimer, 0);
  }
}

// Each region's sub-cell lists after a read hold what filing the same
// placements through the map, region by region in the order they are read,
// puts there: boxes inside one region, on its far edges, across two and
// four regions, past the map, empty and inverted.
TEST(MapFile, AReadFilesEachPlacementWhereTheMapWouldFileIt) {
  const std::vector<MapBox> boxes = {
      {10, 0, 10, 18, 8, 18},     {248, 0, 40, 256, 8, 48},   {40, 0, 248, 48, 8, 256},
      {250, 0, 40, 262, 8, 48},   {40, 0, 250, 48, 8, 262},   {250, 0, 250, 262, 8, 262},
      {256, 0, 256, 264, 8, 264}, {100, 0, 50, 100, 8, 58},   {256, 0, 50, 256, 8, 58},
      {120, 0, 60, 110, 8, 70},   {480, 0, 480, 600, 8, 600}, {0, 0, 0, 256, 8, 256},
      {300, 0, 20, 305, 8, 21},   {200, 0, 300, 455, 8, 302}, {255, 0, 255, 256, 8, 256},
  };
  MapManager written;
  map_test::enterTiles(written, 1);
  written.setBounds(MapBox{0, 0, 0, 512, 0, 512});
  written.buildGrid();
  // Filed region by region, in grid order, as the read meets them.
  for (const MapRegion* region : written.grid) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const MapBox& box = boxes[i];
      if (written.regionAt(box.x0 >> 8, box.z0 >> 8) != region) continue;
      PlacementRecord r = placementAt(box.x0, box.z0, 1);
      r.box = box;
      r.drawOrder = static_cast<std::int32_t>(i + 1);
      place(written, r);
    }
  }
  ByteOutput out;
  ASSERT_TRUE(written.write(out.stream, nullptr, 0, 200, 1000));
  ByteInput in(out.bytes());
  MapManager read;
  ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));

  const auto cellLists = [](const MapManager& map) {
    std::vector<std::vector<std::int32_t>> lists;
    for (const MapRegion* region : map.grid) {
      for (std::int32_t c = 0; c < MapRegion::cellCount; ++c) {
        std::vector<std::int32_t> list;
        for (const MapObjectCore* object : region->cell(c)) list.push_back(object->drawOrder);
        lists.push_back(list);
      }
    }
    return lists;
  };
  const auto want = cellLists(written);
  const auto got = cellLists(read);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t c = 0; c < want.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(got[c], want[c]);
  }
  EXPECT_EQ(read.filingChanged, 1);
}

TEST(MapFile, AnEmptyTileEntryIsWrittenAsAnAllZeroRecord) {
  MapManager written;
  fillMap(written);
  written.tiles[1]->release();
  written.tiles[1] = nullptr;
  ByteOutput out;
  ASSERT_TRUE(written.write(out.stream, nullptr, 0, 200, 1000));
  ByteInput in(out.bytes());
  MapManager read;
  ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
  ASSERT_NE(read.tiles[1], nullptr);
  EXPECT_EQ(read.tiles[1]->sizeX, 0);
  EXPECT_EQ(read.tiles[1]->flags, 0);
  EXPECT_EQ(read.tiles[2]->flags, 0x0010);
}

// A map whose grid was never built from its bounds (a fresh map) or was
// emptied (a map reset) still writes a section that reads back: the
// reader builds one region per cell of the bounds and takes no other
// count.
TEST(MapFile, AMapWithoutItsGridWritesASectionThatReadsBack) {
  MapManager fresh;
  MapManager cleared;
  fillMap(cleared);
  cleared.reset();
  // The default bounds hold 10 × 10 cells, those of the filled map 2 × 2.
  const struct {
    MapManager* map;
    std::size_t regions;
  } cases[] = {{&fresh, 100}, {&cleared, 4}};
  for (const auto& c : cases) {
    ByteOutput out;
    ASSERT_TRUE(c.map->write(out.stream, nullptr, 0, 200, 1000));
    ByteInput in(out.bytes());
    MapManager read;
    ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000)) << c.regions;
    EXPECT_EQ(GroundRect::of(read.bounds), GroundRect::of(c.map->bounds));
    EXPECT_EQ(read.grid.size(), c.regions);
    for (const MapRegion* region : read.grid) EXPECT_TRUE(region->placements.empty());
  }
  // Placements in a grid the bounds no longer describe cannot be written
  // so that they read back: refused, not written as a section that fails.
  MapManager moved;
  fillMap(moved);
  moved.setBounds(MapBox{0, 0, 0, 1024, 0, 1024});
  ReportCapture warnings;
  ByteOutput out;
  EXPECT_FALSE(moved.write(out.stream, nullptr, 0, 200, 1000));
  EXPECT_EQ(warnings.count(), 1u);
}

// The reader moves the bounds to the origin and builds its grid there. A
// grid away from the origin holds as many regions, but its placements
// would come back in regions of other squares, filed nowhere: refused. An
// empty one is written as the reader's grid of empty regions.
TEST(MapFile, AGridAwayFromTheOriginIsWrittenOnlyEmpty) {
  for (const bool withPlacement : {false, true}) {
    SCOPED_TRACE(withPlacement);
    MapManager map;
    map_test::enterTiles(map, 1);
    map.setBounds(MapBox{256, 0, 0, 512, 0, 256});
    ASSERT_TRUE(map.buildGrid());
    ASSERT_EQ(map.grid.size(), 1u);
    if (withPlacement) place(map, placementAt(300, 20, 1));
    ReportCapture warnings;
    ByteOutput out;
    EXPECT_EQ(map.write(out.stream, nullptr, 0, 200, 1000), !withPlacement);
    EXPECT_EQ(warnings.count(), withPlacement ? 1u : 0u);
    if (withPlacement) continue;
    ByteInput in(out.bytes());
    MapManager read;
    ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
    ASSERT_EQ(read.grid.size(), 1u);
    EXPECT_EQ(read.grid[0]->origin, (MapPoint{0, 0, 0}));
    EXPECT_TRUE(read.grid[0]->placements.empty());
  }
}

// The tile table as the reader takes it: a cleared map, whose table lost
// even its none entry, writes that entry (a section of no tile names is
// refused on reading); a table of more names than 16-bit tile indices can
// reach is refused before anything is written.
TEST(MapFile, TheTileTableIsWrittenAsTheReaderTakesIt) {
  MapManager cleared;
  fillMap(cleared);
  cleared.clear();
  // The reader keeps its own sun direction.
  cleared.sunDirection = MapManager().sunDirection;
  MapManager crowded;
  for (std::uint32_t i = 1; i <= MapManager::maxTileNames; ++i) {
    crowded.tileNames.emplace_back("tiles/a.til");
    crowded.tiles.push_back(nullptr);
  }
  const struct {
    const char* name;
    MapManager* map;
    bool written;
    std::size_t namesRead;
  } cases[] = {
      {"cleared", &cleared, true, 1},
      {"65,537 names", &crowded, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    ByteOutput out;
    EXPECT_EQ(c.map->write(out.stream, nullptr, 0, 200, 1000), c.written);
    if (!c.written) {
      EXPECT_EQ(warnings.count(), 1u);
      EXPECT_TRUE(out.bytes().empty());
      continue;
    }
    EXPECT_TRUE(warnings.empty());
    ByteInput in(out.bytes());
    MapManager read;
    ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_EQ(read.tileNames.size(), c.namesRead);
    // Written again, the same bytes.
    ByteOutput again;
    ASSERT_TRUE(read.write(again.stream, nullptr, 0, 200, 1000));
    EXPECT_EQ(again.bytes(), out.bytes());
  }
}

// The reader leaves out a placement wider or deeper than any tile (a
// damaged record): a map holding one is refused before anything is
// written, not written as a section that reads back without it. A
// placement as wide as a region is kept.
TEST(MapFile, APlacementTheReaderLeavesOutIsRefusedOnWriting) {
  const struct {
    const char* name;
    MapBox box;
    bool written;
  } cases[] = {
      {"as wide as a region", {0, 0, 0, 256, 8, 8}, true},
      {"as deep as a region", {0, 0, 0, 8, 8, 256}, true},
      {"wider than a region", {0, 0, 0, 257, 8, 8}, false},
      {"deeper than a region", {8, 0, 0, 16, 8, 300}, false},
      {"inverted across the range", {2000000000, 0, 0, -2000000000, 8, 8}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapManager map;
    fillMap(map);
    PlacementRecord r = placementAt(c.box.x0, c.box.z0, 1);
    r.box = c.box;
    auto* placement = new MapObject;
    placement->initFromRecord(r);
    map.grid[0]->placements.push_back(placement);
    ReportCapture warnings;
    ByteOutput out;
    EXPECT_EQ(map.write(out.stream, nullptr, 0, 200, 1000), c.written);
    if (!c.written) {
      EXPECT_EQ(warnings.count(), 1u);
      EXPECT_TRUE(out.bytes().empty());
      continue;
    }
    ByteInput in(out.bytes());
    MapManager read;
    ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(read.grid[0]->placements.size(), map.grid[0]->placements.size());
  }
}

// A device that fills up: it takes room bytes, then writes short.
class FullFile : public File {
 public:
  explicit FullFile(std::size_t room) : room_(room) {}
  std::int32_t read(void*, std::int32_t) override { return -1; }
  std::int32_t write(const void*, std::int32_t count) override {
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), room_ - written_);
    written_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t size() override { return static_cast<std::int32_t>(written_); }
  std::int32_t tell() override { return static_cast<std::int32_t>(written_); }

 private:
  std::size_t room_;
  std::size_t written_ = 0;
};

// A write that runs out of room anywhere, in the header, the tile table, a
// region or the groups, answers false; with room for every byte, true.
TEST(MapFile, AWriteThatRunsOutOfRoomFails) {
  MapManager map;
  fillMap(map);
  ByteOutput out;
  ASSERT_TRUE(map.write(out.stream, nullptr, 0, 200, 1000));
  const std::size_t size = out.bytes().size();
  for (std::size_t room = 0; room <= size; room += (room + 1 < size ? 3 : 1)) {
    BOStream stream(false, new FullFile(room));
    EXPECT_EQ(map.write(stream, nullptr, 0, 200, 1000), room == size) << room;
  }
}

// --- Sections built by hand.

struct Section {
  int version = 50;
  std::vector<std::string> names = {"", "tiles/a.til"};
  MapBox bounds{0, 0, 0, 256, 0, 256};
  std::uint32_t regionCount = 1;
  std::vector<std::uint32_t> placements = {0};  // per region
  std::uint32_t total = 0;
  // The ambient colour, then the sun's.
  float colours[6] = {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.0f};
};

ByteBuilder& tileRecord(ByteBuilder& b, std::uint8_t kind) {
  return b.header("<tile>", 10).u8(8).u8(1).u8(8).i32(48).i32(47).i32(96).i32(48).u8(kind).u8(0).u16(0x0002);
}

// The groups section of a section version: the group named "first" and
// default records wherever the version stores some.
void appendGroups(ByteBuilder& b, int version) {
  if (version < 7) return;
  auto record = [&](const char* name) {
    b.string(name);
    if (version > 7) b.u32(0).u32(0);
  };
  if (version >= 17) {
    b.u32(1);
    record("first");
    b.u32(3);
    record("");
    record("");
    return;
  }
  std::uint32_t last = version <= 13 ? 511 : 1023;
  if (version >= 15) {
    last = 2;
    b.u32(last);
  }
  record("first");
  for (std::uint32_t i = 1; i <= last; ++i) record("");
  if (version >= 10)
    for (std::uint32_t i = 1; i < (version <= 13 ? 511u : 1023u); ++i) record("");
}

std::string sectionBytes(const Section& s) {
  ByteBuilder b;
  b.header("<mapManager>", s.version);
  if (s.version >= 12) {
    for (const float c : s.colours) b.f32(c);
    b.f32(0.0f).f32(-1.0f).f32(0.0f);
    if (s.version >= 18) b.i32(4).i32(128).i32(8).i32(1020).i32(128).i32(1016);
  }
  b.u32(static_cast<std::uint32_t>(s.names.size()));
  for (const std::string& name : s.names) b.string(name);
  if (s.version >= 12)
    for (std::size_t i = 1; i < s.names.size(); ++i) tileRecord(b, 5);
  if (s.version >= 16) b.u32(s.total);
  b.i32(s.bounds.x0).i32(s.bounds.y0).i32(s.bounds.z0).i32(s.bounds.x1).i32(s.bounds.y1).i32(s.bounds.z1);
  b.u32(s.regionCount);
  for (std::uint32_t count : s.placements) {
    b.header("<region>", 8).u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t record[PlacementRecord::size];
      placementAt(8 * static_cast<std::int32_t>(i % 30), 0, 1).toBytes(record);
      b.raw(std::string(reinterpret_cast<const char*>(record), sizeof record));
    }
  }
  appendGroups(b, s.version);
  return b.bytes();
}

TEST(MapFile, OlderVersionsReadTheirParts) {
  map_data::MountedTree tree;
  Tile fromFile;
  fromFile.setSize(4, 4, 4);
  fromFile.kind = 9;
  TileData none;
  tree.write("tiles/a.til", map_data::tileFileBytes(fromFile, none));
  const struct {
    int version;
    bool colours, limits, tileRecords, groups;
    std::size_t groupCount, slotCount;
  } cases[] = {
      {6, false, false, false, false, 0, 0},     {7, false, false, false, true, 513, 511},
      {11, false, false, false, true, 513, 511}, {12, true, false, true, true, 513, 511},
      {15, true, false, true, true, 3, 1023},    {16, true, false, true, true, 3, 1023},
      {17, true, false, true, true, 1, 3},       {18, true, true, true, true, 1, 3},
      {50, true, true, true, true, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    Section s;
    s.version = c.version;
    s.total = 2;
    s.placements = {2};
    ByteInput in(sectionBytes(s));
    MapManager map;
    map.setLimits(MapBox{-4, 0, -4, -4, 0, -4});
    map.groupSlots.resize(7);
    ReportCapture warnings;
    ProgressLog progress;
    ASSERT_TRUE(map.read(in.stream, &progress, 0, 200, 1000));
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
    EXPECT_EQ(in.stream.bytesLeft(), 0);
    EXPECT_EQ(map.ambient.b, c.colours ? 0.75f : 0.5f);
    EXPECT_EQ(map.sunColour.g, c.colours ? 0.5f : 1.0f);
    EXPECT_EQ(map.limits.x1, c.limits ? 255.0f : -1.0f);
    ASSERT_EQ(map.tiles.size(), 2u);
    ASSERT_NE(map.tiles[1], nullptr);
    EXPECT_EQ(map.tiles[1]->kind, c.tileRecords ? 5 : 9);
    ASSERT_EQ(map.grid.size(), 1u);
    EXPECT_EQ(map.grid[0]->placements.size(), 2u);
    EXPECT_EQ(map.groups.size(), c.groupCount);
    EXPECT_EQ(map.groupValues.size(), c.groupCount);
    // Sections without groups leave no slots, whatever the map held.
    EXPECT_EQ(map.groupSlots.size(), c.groups ? c.slotCount : 0u);
    if (c.groups) {
      EXPECT_EQ(map.groups[c.version <= 14 ? 1 : 0].name, "first");
    }
    // The older reader reports plain counts; from 16 the stored total.
    const std::pair<std::int32_t, std::int32_t> last =
        c.version == 50 ? std::pair{200, 1000} : std::pair{2, c.version >= 16 ? 2 : 1};
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0], last);
  }
}

TEST(MapFile, TheOlderReaderTakesTheHeaderReadBeforeIt) {
  Section s;
  s.version = 18;
  const std::string bytes = sectionBytes(s);
  ByteInput in(bytes);
  BinaryHeader header;
  header.read(in.stream);
  MapManager map;
  EXPECT_TRUE(map.readOld(header, in.stream, nullptr, 0));
  EXPECT_EQ(map.limits.x0, 1.0f);
}

TEST(MapFile, BoundsAreMovedToTheOrigin) {
  Section s;
  s.bounds = MapBox{512, 0, 256, 1024, 256, 768};
  s.regionCount = 4;
  s.placements = {0, 0, 0, 0};
  ByteInput in(sectionBytes(s));
  MapManager map;
  ASSERT_TRUE(map.read(in.stream, nullptr, 0, 200, 1000));
  EXPECT_EQ(map.bounds, (MapBox{0, 0, 0, 512, 256, 512}));
  ASSERT_EQ(map.grid.size(), 4u);
  const MapPoint origins[4] = {{0, 0, 0}, {256, 0, 0}, {0, 0, 256}, {256, 0, 256}};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(map.grid[i]->origin, origins[i]);
}

TEST(MapFile, AColourThatIsNotAFiniteNumberTakesTheDefault) {
  // The lighting and the light level at an entity sum these colours: one
  // channel that is not a number makes every sum that.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    int version;
    float colours[6];
    ColorVector ambient, sun;
  } cases[] = {
      {"ambient red NaN", 50, {nan, 0.5f, 0.75f, 1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.0f}},
      {"sun blue infinite",
       50,
       {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, -inf},
       {0.25f, 0.5f, 0.75f},
       {1.0f, 1.0f, 1.0f}},
      {"an older section", 12, {0.25f, nan, 0.75f, nan, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Section s;
    s.version = c.version;
    std::copy(std::begin(c.colours), std::end(c.colours), s.colours);
    ByteInput in(sectionBytes(s));
    MapManager map;
    map.ambient = ColorVector{0.9f, 0.9f, 0.9f};
    ReportCapture warnings;
    ASSERT_TRUE(map.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_EQ(map.ambient, c.ambient);
    EXPECT_EQ(map.sunColour, c.sun);
    EXPECT_GE(warnings.countContaining("is not a finite colour"), 1u);
  }
}

TEST(MapFile, ASectionWithoutColoursTakesTheDefaultsNotThoseOfTheMapBefore) {
  // The World keeps its map from one mission to the next and resets it in
  // between; the daylight has faded the last mission's colours meanwhile.
  // An entity's light level, and so every hit chance, sums these colours.
  const struct {
    int version;
    ColorVector ambient, sun;
  } cases[] = {
      {6, MapManager::defaultAmbient, MapManager::defaultSunColour},
      {11, MapManager::defaultAmbient, MapManager::defaultSunColour},
      {12, {0.25f, 0.5f, 0.75f}, {1.0f, 0.5f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    MapManager map;
    map.setLight0(ColorVector{0.1f, 0.2f, 0.3f});
    map.setLight1(ColorVector{0.4f, 0.6f, 0.8f});
    map.reset();
    Section s;
    s.version = c.version;
    s.names = {""};
    ByteInput in(sectionBytes(s));
    ASSERT_TRUE(map.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_EQ(map.ambient, c.ambient);
    EXPECT_EQ(map.sunColour, c.sun);
  }
}

// A section before version 7 stores no groups and no slots: the map read
// from it has none, as a new map, not the slots and reveal values of the
// mission read before in the same World, which a write would put into this
// map's file.
TEST(MapFile, ASectionWithoutGroupsKeepsNoSlotOfTheMapBefore) {
  MapManager map;
  fillMap(map);
  map.reset();
  ASSERT_EQ(map.groupSlots.size(), 5u);
  Section s;
  s.version = 6;
  ByteInput in(sectionBytes(s));
  ASSERT_TRUE(map.read(in.stream, nullptr, 0, 200, 1000));
  EXPECT_TRUE(map.groups.empty());
  EXPECT_TRUE(map.groupValues.empty());
  EXPECT_TRUE(map.groupSlots.empty());

  ByteOutput out;
  ASSERT_TRUE(map.write(out.stream, nullptr, 0, 200, 1000));
  ByteInput again(out.bytes());
  MapManager copy;
  ASSERT_TRUE(copy.read(again.stream, nullptr, 0, 200, 1000));
  EXPECT_TRUE(copy.groupSlots.empty());
}

TEST(MapFile, ARegionCountOtherThanTheCellsFailsWithoutAWarning) {
  Section s;
  s.bounds = MapBox{512, 0, 256, 1024, 256, 768};
  s.regionCount = 3;
  s.placements = {0, 0, 0};
  ByteInput in(sectionBytes(s));
  MapManager map;
  map.setBounds(MapBox{0, 0, 0, 256, 0, 256});
  map.buildGrid();
  ReportCapture warnings;
  EXPECT_FALSE(map.read(in.stream, nullptr, 0, 200, 1000));
  EXPECT_TRUE(map.grid.empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(in.stream.failed());
}

TEST(MapFile, ProgressOverTheRegions) {
  const struct {
    std::vector<std::uint32_t> placements;
    std::uint32_t total;
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
  } cases[] = {
      {{30, 10}, 40, {{150, 1000}, {200, 1000}}},
      // A stored total of 0: the whole range at once.
      {{0, 0}, 0, {{200, 1000}, {200, 1000}}},
      // A stored total short of the placements never goes past the range.
      {{30, 10}, 20, {{200, 1000}, {200, 1000}}},
  };
  for (const auto& c : cases) {
    Section s;
    s.bounds = MapBox{0, 0, 0, 512, 0, 256};
    s.regionCount = 2;
    s.placements = c.placements;
    s.total = c.total;
    ByteInput in(sectionBytes(s));
    MapManager map;
    ProgressLog progress;
    ASSERT_TRUE(map.read(in.stream, &progress, 0, 200, 1000));
    EXPECT_EQ(progress.calls, c.calls);
  }
}

TEST(MapFile, RefusedSections) {
  const struct {
    const char* name;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"version 0",
       [] {
         Section s;
         s.version = 0;
         return sectionBytes(s);
       }(),
       "Unknown tile file type"},
      {"version 51",
       [] {
         Section s;
         s.version = 51;
         return sectionBytes(s);
       }(),
       "Unknown tile file type"},
      {"another tag", ByteBuilder().header("<mapManagers>", 50).u32(0).bytes(), "Unknown tile file type"},
      {"no tile names",
       [] {
         Section s;
         s.names = {};
         return sectionBytes(s);
       }(),
       "0 tile names"},
      {"65,537 tile names",
       [] {
         Section s;
         s.version = 11;
         s.names.assign(65537, "");
         return sectionBytes(s);
       }(),
       "65537 tile names"},
      {"bounds beyond 16-bit cells",
       [] {
         Section s;
         s.bounds = MapBox{0, 0, 0, 256 * 40000, 0, 256};
         return sectionBytes(s);
       }(),
       "give no region grid"},
      {"bounds whose size overflows",
       [] {
         Section s;
         s.bounds = MapBox{-2000000000, 0, 0, 2000000000, 0, 256};
         return sectionBytes(s);
       }(),
       "Map bounds (-2000000000, 0, 0, 2000000000, 0, 256)"},
      {"more than 32767 regions",
       [] {
         Section s;
         s.bounds = MapBox{0, 0, 0, 256 * 200, 0, 256 * 200};
         return sectionBytes(s);
       }(),
       "give no region grid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteInput in(c.bytes);
    MapManager map;
    ReportCapture warnings;
    EXPECT_FALSE(map.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_TRUE(in.stream.failed());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
    EXPECT_TRUE(map.grid.empty());
  }
}

TEST(MapFile, EveryCutOfASectionFailsAndStopsThere) {
  MapManager written;
  fillMap(written);
  ByteOutput out;
  ASSERT_TRUE(written.write(out.stream, nullptr, 0, 200, 1000));
  const std::string bytes = out.bytes();
  for (std::size_t n = 0; n < bytes.size(); n += (n < 400 ? 1 : 7)) {
    for (bool sizeless : {false, true}) {
      ByteInput in(bytes.substr(0, n), sizeless);
      ReportCapture warnings;
      MapManager map;
      EXPECT_FALSE(map.read(in.stream, nullptr, 0, 200, 1000)) << n;
      EXPECT_TRUE(in.stream.failed()) << n;
    }
  }
}

// A section that fails after the map has begun to take it (a cut in the
// third region, a wrong tag there, tile names refused, a cut in the tile
// records or in the groups) leaves the map empty, as a fresh one with the
// colours and limits it had: never the regions or groups of the map read
// before beside the tile table of the new one.
TEST(MapFile, ASectionThatFailsMidwayLeavesTheMapEmpty) {
  MapManager other;
  fillMap(other);
  other.groups.push_back(group("porch", {1}, {}));
  other.groupValues.push_back(0);
  other.tileNames[1] = "tiles/c.til";
  ByteOutput out;
  ASSERT_TRUE(other.write(out.stream, nullptr, 0, 200, 1000));
  const std::string good = out.bytes();
  const std::size_t thirdRegion = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) at = good.find("<region>", i == 0 ? 0 : at + 1);
    return at;
  }();
  ASSERT_NE(thirdRegion, std::string::npos);
  const std::size_t groupsAt = good.rfind("<region>") + 9 + 2 + 4 + PlacementRecord::size;
  const std::size_t tileRecords = good.find("<tile>");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut in the third region", good.substr(0, thirdRegion + 20)},
      {"wrong tag in the third region", std::string(good).replace(thirdRegion, 8, "<regiom>")},
      {"cut in the tile records", good.substr(0, tileRecords + 12)},
      {"cut in the groups", good.substr(0, groupsAt + 10)},
      {"no tile names",
       [] {
         Section s;
         s.names = {};
         return sectionBytes(s);
       }()},
      {"region count short",
       [] {
         Section s;
         s.regionCount = 2;
         return sectionBytes(s);
       }()},
      {"version 16 cut in its groups",
       [] {
         Section s;
         s.version = 16;
         std::string bytes = sectionBytes(s);
         return bytes.substr(0, bytes.size() - 30);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapManager map;
    fillMap(map);
    const ColorVector ambient = map.ambient;
    const float limitX1 = map.limits.x1;
    ReportCapture warnings;
    ByteInput in(c.bytes);
    EXPECT_FALSE(map.read(in.stream, nullptr, 0, 200, 1000));
    EXPECT_TRUE(map.grid.empty());
    EXPECT_EQ(map.tileNames, std::vector<String>{String()});
    ASSERT_EQ(map.tiles.size(), 1u);
    EXPECT_NE(map.tiles[0], nullptr);
    EXPECT_EQ(map.sprites.size(), 1u);
    EXPECT_TRUE(map.groups.empty());
    EXPECT_TRUE(map.groupValues.empty());
    EXPECT_TRUE(map.groupSlots.empty());
    EXPECT_EQ(map.ambient, ambient);
    EXPECT_EQ(map.limits.x1, limitX1);
    // What is left writes a section that reads back.
    ByteOutput again;
    ASSERT_TRUE(map.write(again.stream, nullptr, 0, 200, 1000));
    ByteInput back(again.bytes());
    MapManager copy;
    EXPECT_TRUE(copy.read(back.stream, nullptr, 0, 200, 1000));
  }
}

}  // namespace
