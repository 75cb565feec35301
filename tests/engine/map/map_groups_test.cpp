// Map groups: the groups section of every version (one table of versions
// × counts), the popping walk through child lists with cycles, the timer
// running down, the slot table's limits, and indices outside the tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using little_endian::ByteBuilder;
using map_test::ByteInput;
using map_test::ByteOutput;

// Group records "g<i>" whose child list is {i + 1} and aux list {i}.
void appendRecords(ByteBuilder& b, int version, std::uint32_t count, std::uint32_t first = 0) {
  for (std::uint32_t i = first; i < first + count; ++i) {
    b.string("g" + std::to_string(i));
    if (version > 7) b.u32(1).i32(static_cast<std::int32_t>(i + 1)).u32(1).i32(static_cast<std::int32_t>(i));
  }
}

TEST(MapGroups, SectionsOfEveryVersion) {
  const struct {
    int version;
    std::uint32_t storedLast;  // the count the stream holds from 15 (c), 17 (n)
    std::uint32_t listRecords, slotRecords, slotCount;
    bool defaultFirst;
  } cases[] = {
      {7, 0, 512, 0, 511, true},       {9, 0, 512, 0, 511, true},     {10, 0, 512, 510, 511, true},
      {12, 0, 512, 510, 511, true},    {13, 0, 512, 510, 511, true},  {14, 0, 1024, 1022, 1023, true},
      {15, 40, 41, 1022, 1023, false}, {16, 5, 6, 1022, 1023, false}, {17, 40, 40, 9, 10, false},
      {50, 3, 3, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    ByteBuilder b;
    if (c.version >= 17) {
      b.u32(c.listRecords);
      appendRecords(b, c.version, c.listRecords);
      b.u32(c.slotCount);
      appendRecords(b, c.version, c.slotRecords, 1000);
    } else {
      if (c.version >= 15) b.u32(c.storedLast);
      appendRecords(b, c.version, c.listRecords);
      appendRecords(b, c.version, c.slotRecords, 1000);
    }
    b.u32(0xABCD);
    ByteInput in(b.bytes());
    MapManager map;
    map.groupSlots.resize(3);
    ASSERT_TRUE(map.readGroups(in.stream, c.version));
    // The section ends where the next field begins.
    EXPECT_EQ(in.stream.bytesLeft(), 4);
    const std::size_t groups = c.listRecords + (c.defaultFirst ? 1 : 0);
    ASSERT_EQ(map.groups.size(), groups);
    EXPECT_EQ(map.groupValues, std::vector<std::int32_t>(groups, 0));
    const std::size_t firstRead = c.defaultFirst ? 1 : 0;
    if (c.defaultFirst) {
      EXPECT_TRUE(map.groups[0].name.isEmpty());
    }
    if (c.listRecords > 0) {
      EXPECT_EQ(map.groups[firstRead].name, "g0");
      EXPECT_EQ(map.groups.back().name, ("g" + std::to_string(c.listRecords - 1)).c_str());
      EXPECT_EQ(map.groups[firstRead].children,
                c.version > 7 ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
    }
    ASSERT_EQ(map.groupSlots.size(), c.slotCount);
    if (c.slotRecords > 0) {
      EXPECT_EQ(map.groupSlots[1].name, "g1000");
      EXPECT_EQ(map.groupSlots.back().name, ("g" + std::to_string(1000 + c.slotRecords - 1)).c_str());
    }
    for (const MapGroup& g : map.groups) {
      EXPECT_EQ(g.state, 0);
      EXPECT_EQ(g.previousState, c.defaultFirst && &g == &map.groups[0] ? 0 : 1);
      EXPECT_EQ(g.holdTimer, 0);
    }
  }
}

TEST(MapGroups, WrittenSectionReadsBackInTheCurrentForm) {
  MapManager map;
  map.groups.resize(4);
  map.groups[2].name = "roof";
  map.groups[2].children = {3, -1};
  map.groups[3].auxList = {9, 8};
  map.groupSlots.resize(3);
  map.groupSlots[2].name = "slot";
  ByteOutput out;
  ASSERT_TRUE(map.writeGroups(out.stream));
  ByteInput in(out.bytes());
  MapManager read;
  ASSERT_TRUE(read.readGroups(in.stream, 50));
  ASSERT_EQ(read.groups.size(), 4u);
  EXPECT_EQ(read.groups[2].name, "roof");
  EXPECT_EQ(read.groups[2].children, (std::vector<std::int32_t>{3, -1}));
  EXPECT_EQ(read.groups[3].auxList, (std::vector<std::int32_t>{9, 8}));
  ASSERT_EQ(read.groupSlots.size(), 3u);
  EXPECT_EQ(read.groupSlots[2].name, "slot");
  // Slot 0 is never stored.
  EXPECT_EQ(in.stream.bytesLeft(), 0);
}

// A map read replaces the slot table: the slots a section does not store
// (all of them before version 10, slot 0 in every version) start as
// default records, not as the slots of the map read before, which a write
// would otherwise put into this map's file.
TEST(MapGroups, AReadLeavesNoSlotOfThePreviousMap) {
  for (const int version : {7, 9, 10, 16, 17, 50}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    MapManager map;
    map.groupSlots.resize(1023);
    for (MapGroup& slot : map.groupSlots) {
      slot.name = "earlier";
      slot.children = {4};
      slot.state = 1;
    }
    ByteBuilder b;
    if (version >= 17) {
      b.u32(0).u32(3);
      appendRecords(b, version, 2, 1000);
    } else {
      if (version >= 15) b.u32(0);
      const std::uint32_t listRecords = version >= 15 ? 1 : version <= 13 ? 512 : 1024;
      appendRecords(b, version, listRecords);
      if (version >= 10) appendRecords(b, version, version <= 13 ? 510 : 1022, 1000);
    }
    ByteInput in(b.bytes());
    ASSERT_TRUE(map.readGroups(in.stream, version));
    const std::size_t stored = version >= 17 ? 3 : version >= 10 ? map.groupSlots.size() : 1;
    for (std::size_t i = 0; i < map.groupSlots.size(); ++i) {
      SCOPED_TRACE(i);
      const MapGroup& slot = map.groupSlots[i];
      EXPECT_EQ(slot.state, 0);
      if (i == 0 || i >= stored) {
        EXPECT_TRUE(slot.name.isEmpty());
        EXPECT_TRUE(slot.children.empty());
      }
    }
  }
}

TEST(MapGroups, DamagedSections) {
  // Counts the bytes cannot hold, and every cut of a section.
  for (bool sizeless : {false, true}) {
    for (std::uint32_t count : {0xFFFFFFFFu, 0x10000000u}) {
      ByteBuilder b;
      b.u32(count).string("a").u32(count);
      ByteInput in(b.bytes(), sizeless);
      ReportCapture warnings;
      MapManager map;
      EXPECT_FALSE(map.readGroups(in.stream, 50));
      EXPECT_LE(map.groups.size(), 1u);
    }
    ByteBuilder stored;
    stored.u32(0xFFFFFFFEu);
    ByteInput old(stored.bytes(), sizeless);
    ReportCapture warnings;
    MapManager map;
    EXPECT_FALSE(map.readGroups(old.stream, 16));
  }
  MapManager written;
  written.groups.resize(3);
  written.groups[1].children = {1, 2};
  written.groupSlots.resize(4);
  ByteOutput out;
  written.writeGroups(out.stream);
  const std::string bytes = out.bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    ByteInput in(bytes.substr(0, n));
    ReportCapture warnings;
    MapManager map;
    EXPECT_FALSE(map.readGroups(in.stream, 50)) << n;
  }
}

// Five groups: 1 names itself and 2; 2 names 3; 3 names 2; 4 is apart.
void giveChildren(MapManager& map) {
  map.groups.resize(5);
  map.groupValues.assign(5, 0);
  map.groups[1].children = {1, 2};
  map.groups[2].children = {0x70003};  // the low 16 bits name group 3
  map.groups[3].children = {2};
}

TEST(MapGroups, PoppingWalksChildListsAndEndsInCycles) {
  MapManager map;
  giveChildren(map);
  map.setGroupState(1, 1, true, true);
  for (int g : {1, 2, 3}) {
    EXPECT_EQ(map.groups[g].state, 1) << g;
    EXPECT_EQ(map.groups[g].holdTimer, 200) << g;
  }
  EXPECT_EQ(map.groups[4].state, 0);
  // A group popped in this pass ends the walk at once.
  map.groups[3].holdTimer = 200;
  map.groups[3].state = 0;
  map.setGroupState(3, 1, true, true);
  EXPECT_EQ(map.groups[3].state, 0);
}

// Group 0 is "no group": every placement without a group names it, and the
// scene leaves out the placements of a popped group. A child list that
// names 0 (outright or in its low 16 bits) must not pop it, or a roof
// would take every ungrouped floor and wall with it.
TEST(MapGroups, AChildListNamingGroupZeroLeavesItAlone) {
  for (const std::int32_t child : {0, 0x10000}) {
    for (const std::int32_t state : {1, 6, 4}) {
      SCOPED_TRACE(testing::Message() << "child " << child << ", state " << state);
      MapManager map;
      map.groups.resize(3);
      map.groupValues.assign(3, 0);
      map.groups[1].children = {child, 2};
      map.groups[2].children = {child};
      map.setGroupState(1, state, true, true);
      EXPECT_EQ(map.getGroupState(0, true), 0);
      EXPECT_EQ(map.groups[0].holdTimer, 0);
      EXPECT_EQ(map.groups[2].state, state == 6 ? 1 : state);
    }
  }
  // Nor does a call that names group 0 itself.
  MapManager map;
  map.groups.resize(2);
  map.groupValues.assign(2, 0);
  map.groups[0].children = {1};
  map.setGroupState(0, 1, true, true);
  EXPECT_EQ(map.getGroupState(0, true), 0);
  EXPECT_EQ(map.getGroupState(1, true), 0);
}

TEST(MapGroups, OtherStatesEndInCyclesToo) {
  MapManager map;
  giveChildren(map);
  map.setGroupState(1, 4, true, true);
  for (int g : {1, 2, 3}) {
    EXPECT_EQ(map.groups[g].state, 4) << g;
    EXPECT_EQ(map.groups[g].holdTimer, 0) << g;
  }
  // Without recursion the children stay.
  map.setGroupState(2, 7, true, false);
  EXPECT_EQ(map.groups[2].state, 7);
  EXPECT_EQ(map.groups[3].state, 4);
}

// Whatever the state, a recursive walk ends at a group popped in this pass:
// it and its children keep their states.
TEST(MapGroups, AnyRecursiveWalkEndsAtAGroupPoppedThisPass) {
  MapManager map;
  map.groups.resize(5);
  map.groups[1].children = {2};
  map.groups[3].children = {4};
  map.groups[4].children = {2};
  map.setGroupState(1, 1, true, false);
  map.setGroupState(1, 4, true, true);
  EXPECT_EQ(map.groups[1].state, 1);
  EXPECT_EQ(map.groups[1].holdTimer, 200);
  EXPECT_EQ(map.groups[2].state, 0);
  // A popped child ends its own branch; the group above it takes the state.
  map.setGroupState(4, 1, true, false);
  map.setGroupState(3, 4, true, true);
  EXPECT_EQ(map.groups[3].state, 4);
  EXPECT_EQ(map.groups[4].state, 1);
  EXPECT_EQ(map.groups[2].state, 0);
}

TEST(MapGroups, StateSixPopsOnlyTheChildren) {
  MapManager apart;
  apart.groups.resize(3);
  apart.groups[1].children = {2};
  apart.groups[1].state = 5;
  apart.groups[1].holdTimer = 17;
  apart.setGroupState(1, 6, true, true);
  EXPECT_EQ(apart.groups[1].state, 5);
  EXPECT_EQ(apart.groups[1].holdTimer, 17);
  EXPECT_EQ(apart.groups[2].state, 1);
  EXPECT_EQ(apart.groups[2].holdTimer, 200);
  // A child that names the group back pops it after all, as any popped
  // child's children are popped.
  MapManager map;
  giveChildren(map);
  map.groups[2].state = 5;
  map.setGroupState(2, 6, true, true);
  EXPECT_EQ(map.groups[3].state, 1);
  EXPECT_EQ(map.groups[2].state, 1);
  EXPECT_EQ(map.groups[2].holdTimer, 200);
  EXPECT_EQ(map.groups[1].state, 0);
}

TEST(MapGroups, APopLastsTwoHundredTicks) {
  MapManager map;
  map.groups.resize(2);
  map.groups[1].previousState = 0;
  map.setGroupState(1, 1, true, false);
  EXPECT_TRUE(map.tickGroups());
  EXPECT_EQ(map.groups[1].holdTimer, 199);
  for (int i = 0; i < 199; ++i) ASSERT_FALSE(map.tickGroups()) << i;
  EXPECT_EQ(map.groups[1].holdTimer, 0);
  EXPECT_EQ(map.groups[1].state, 1);
  EXPECT_TRUE(map.tickGroups());
  EXPECT_EQ(map.groups[1].state, 0);
  EXPECT_FALSE(map.tickGroups());
  EXPECT_FALSE(map.tickGroups());
}

TEST(MapGroups, APopRenewedEveryPassStays) {
  MapManager map;
  map.groups.resize(2);
  for (int pass = 0; pass < 500; ++pass) {
    map.setGroupState(1, 1, true, true);
    map.tickGroups();
    ASSERT_EQ(map.groups[1].state, 1);
    ASSERT_EQ(map.groups[1].holdTimer, 199);
  }
}

TEST(MapGroups, TheFirstTickAfterAReadReportsAChange) {
  ByteBuilder b;
  b.u32(2).string("a").u32(0).u32(0).string("b").u32(0).u32(0).u32(0);
  ByteInput in(b.bytes());
  MapManager map;
  ASSERT_TRUE(map.readGroups(in.stream, 50));
  EXPECT_TRUE(map.tickGroups());
  EXPECT_FALSE(map.tickGroups());
}

TEST(MapGroups, StatesAndValuesOutsideTheTables) {
  MapManager map;
  map.groups.resize(40);
  map.groupValues.assign(40, 0);
  map.groupSlots.resize(1100);
  map.groupSlots[1023].state = 9;
  map.groupSlots[1024].state = 9;
  EXPECT_EQ(map.getGroupState(5000, true), 0);
  EXPECT_EQ(map.getGroupState(1023, false), 9);
  EXPECT_EQ(map.getGroupState(1024, false), 0);
  map.setGroupState(1023, 3, false, false);
  EXPECT_EQ(map.getGroupState(1023, false), 3);
  // Slot states leave the group list alone.
  EXPECT_EQ(map.groups[3].state, 0);

  // Reads outside the tables answer 0; writes outside are ignored, with
  // one warning for the whole map.
  map.groupSlots.resize(511);
  ReportCapture warnings;
  EXPECT_EQ(map.getGroupState(600, false), 0);
  map.setGroupState(600, 1, false, false);
  map.setGroupState(40, 1, true, true);
  map.setGroupValue(40, 5);
  EXPECT_EQ(map.getGroupValue(40), 0);
  map.groups[2].children = {39, 41, 0xFFFF};
  map.setGroupState(2, 1, true, true);
  EXPECT_EQ(map.groups[39].state, 1);
  EXPECT_EQ(map.groupSlots.size(), 511u);
  EXPECT_EQ(map.groups.size(), 40u);
  EXPECT_EQ(warnings.count(), 1u);
  // A new map warns again.
  map.clear();
  map.setGroupValue(60, 1);
  EXPECT_EQ(warnings.count(), 2u);
}

TEST(MapGroups, ValuesAndClearing) {
  MapManager map;
  map.groups.resize(3);
  map.groupValues.assign(3, 0);
  map.setGroupValue(2, 7);
  EXPECT_EQ(map.getGroupValue(2), 7);
  EXPECT_TRUE(map.resetGroupValues());
  EXPECT_EQ(map.groupValues, (std::vector<std::int32_t>{1, 1, 1}));
  map.groupSlots.resize(2);
  map.clearGroups();
  EXPECT_TRUE(map.groups.empty());
  EXPECT_EQ(map.groupValues.size(), 3u);
  EXPECT_EQ(map.groupSlots.size(), 2u);
  EXPECT_EQ(map.getGroupValue(0), 0);
}

}  // namespace
