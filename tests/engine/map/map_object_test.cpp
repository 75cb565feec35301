// Map objects: the zeroed record, the screen box and depth keys from the
// projection's rules, placements built from the stored records, serials and
// the back link.

#include "engine/map/map_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image/iso_projection.h"
#include "engine/map/map_entity.h"
#include "engine/map/placement_record.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/little_endian.h"

namespace {

using little_endian::ByteBuilder;

TEST(MapObject, AFreshCoreIsAllZero) {
  MapObjectCore o;
  EXPECT_EQ(o.tileIndex, 0);
  EXPECT_EQ(o.flags, 0);
  EXPECT_EQ(o.box, MapBox{});
  EXPECT_EQ(o.screenExtents, Rect());
  EXPECT_EQ(o.auxValue + o.groupA + o.groupB + o.groupC, 0);
  EXPECT_EQ(o.drawOrder, 0);
  EXPECT_EQ(o.mapFlags, 0);
  EXPECT_EQ(o.backLink, nullptr);
  EXPECT_EQ(o.searchStamp, 0);
  EXPECT_EQ(o.screenBox, ScreenBox{});
  EXPECT_EQ(o.serial, 0);

  map_test::TestEntity entity;
  EXPECT_EQ(entity.serial, 0);
  EXPECT_EQ(entity.entityFlags, 0);
  EXPECT_TRUE(entity.internalName.isEmpty());
  EXPECT_FALSE(entity.isFiled());
  EXPECT_EQ(MapEntity::fromObject(&entity), &entity);
  EXPECT_EQ(entity.lightAt(Vec3{}, 4.0f), (ColorVector{1, 1, 1}));
}

struct ScreenCase {
  const char* name;
  MapBox box;
  Rect extents;
  ScreenBox expected;
};

// u = 3, h = 7.5: px = 2u(x0 - z0), py = trunc(-(u x0 + u z0 + h y0));
// near = trunc(((x0 + z0) - y1 × 0.8164966) × 8.164966),
// far = trunc(((x1 + z1) - y0 × 0.8164966) × 8.164966).
const ScreenCase screenCases[] = {
    // px 48, py -(30 + 6 + 30) = -66; a flat box: near and far both
    // trunc((12 - 4 × 0.8164966) × 8.164966) = trunc(71.31) = 71.
    {"the min corner (10, 4, 2)", {10, 4, 2, 10, 4, 2}, {-16, -40, 16, 8}, {32, -106, 71, 64, -58, 71}},
    // near trunc(-8 × 0.8164966 × 8.164966) = trunc(-53.33) = -53; far trunc(8 × 8.164966) = 65.
    {"box (0, 0, 0)-(4, 8, 4)", {0, 0, 0, 4, 8, 4}, {0, 0, 0, 0}, {0, 0, -53, 0, 0, 65}},
    // py = trunc(-7.5) = -7: toward zero, not -8.
    {"negative halves truncate toward zero", {0, 1, 0, 0, 1, 0}, {0, 0, 0, 0}, {0, -7, -6, 0, -7, -6}},
    // px = 6 × (0 - 5) = -30, py = trunc(-15) = -15; far = trunc(5 × 8.164966) = 40.
    {"left of the origin", {0, 0, 5, 0, 0, 5}, {1, 2, 3, 4}, {-29, -13, 40, -27, -11, 40}},
};

TEST(MapObject, ScreenRectFollowsTheProjection) {
  ASSERT_EQ(isoProjection.unit(), 3);
  ASSERT_EQ(isoProjection.heightScale(), 7.5f);
  for (const ScreenCase& c : screenCases) {
    SCOPED_TRACE(c.name);
    MapObjectCore o;
    o.box = c.box;
    o.screenExtents = c.extents;
    o.updateScreenRect();
    EXPECT_EQ(o.screenBox, c.expected);
  }
}

TEST(MapObject, FarOffBoxesStayDefined) {
  // A box from a damaged file: every key is held to 32 bits.
  MapObjectCore o;
  o.box = MapBox{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX};
  o.screenExtents = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  o.updateScreenRect();
  // px = 6 × (2^32 - 1) is held at the top; left adds the lowest extent.
  EXPECT_EQ(o.screenBox.left, -1);
  EXPECT_EQ(o.screenBox.right, INT32_MAX);
  EXPECT_EQ(o.screenBox.nearDepth, INT32_MIN);
  EXPECT_EQ(o.screenBox.farDepth, INT32_MAX);
}

// Boxes on both sides of the coordinates the projection takes without
// holding anything to 32 bits: each key is the formula's, worked here in
// wide integers and the formula's own float steps, held at the ends.
TEST(MapObject, ScreenRectIsTheFormulasOnBothSidesOfThePlainRange) {
  ASSERT_EQ(isoProjection.unit(), 3);
  ASSERT_EQ(isoProjection.heightScale(), 7.5f);
  const auto held = [](long double v) -> std::int32_t {
    if (v != v) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<std::int32_t>(v);
  };
  const auto key = [&](std::int64_t ground, std::int32_t height) {
    return held((static_cast<float>(ground) - static_cast<float>(height) * 0.8164966f) * 8.164966f);
  };
  const std::int32_t edge = 1 << 22;
  const std::vector<std::int32_t> values = {0,           edge - 1, edge,      edge + 1,
                                            -(edge - 1), -edge,    -edge - 1, 1 << 29};
  for (std::int32_t a : values) {
    for (std::int32_t b : values) {
      const MapBox box{a, b, -b, a + 16, b / 2, a - b};
      SCOPED_TRACE(testing::Message() << a << ", " << b);
      MapObjectCore o;
      o.box = box;
      o.screenExtents = Rect(-48, -120, 48, 8);
      o.updateScreenRect();
      const long double px = 6.0L * (static_cast<long double>(box.x0) - box.z0);
      const float ground =
          static_cast<float>(-(3 * std::int64_t{box.x0})) + static_cast<float>(-(3 * std::int64_t{box.z0}));
      const std::int32_t py = held(ground + -(7.5f * static_cast<float>(box.y0)));
      EXPECT_EQ(o.screenBox.left, held(static_cast<long double>(held(px)) - 48));
      EXPECT_EQ(o.screenBox.right, held(static_cast<long double>(held(px)) + 48));
      EXPECT_EQ(o.screenBox.top, held(static_cast<long double>(py) - 120));
      EXPECT_EQ(o.screenBox.bottom, held(static_cast<long double>(py) + 8));
      EXPECT_EQ(o.screenBox.nearDepth, key(std::int64_t{box.x0} + box.z0, box.y1));
      EXPECT_EQ(o.screenBox.farDepth, key(std::int64_t{box.x1} + box.z1, box.y0));
    }
  }
}

PlacementRecord sampleRecord() {
  PlacementRecord r;
  r.tileIndex = 0x1234;
  r.flags = 0x0A05;
  r.box = MapBox{10, 4, 2, 20, 12, 9};
  r.screenExtents = Rect(-16, -40, 16, 8);
  r.auxValue = 3;
  r.groupA = 4;
  r.groupB = 5;
  r.groupC = 6;
  r.drawOrder = -7;
  return r;
}

TEST(PlacementRecord, FieldsAtTheirOffsets) {
  const PlacementRecord r = sampleRecord();
  const std::string expected = ByteBuilder()
                                   .u16(0x1234)
                                   .u16(0x0A05)
                                   .i32(10)
                                   .i32(4)
                                   .i32(2)
                                   .i32(20)
                                   .i32(12)
                                   .i32(9)
                                   .i32(-16)
                                   .i32(-40)
                                   .i32(16)
                                   .i32(8)
                                   .u16(3)
                                   .u16(4)
                                   .u16(5)
                                   .u16(6)
                                   .i32(-7)
                                   .bytes();
  ASSERT_EQ(expected.size(), PlacementRecord::size);
  std::uint8_t bytes[PlacementRecord::size];
  r.toBytes(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), expected);
  EXPECT_EQ(PlacementRecord::fromBytes(reinterpret_cast<const std::uint8_t*>(expected.data())), r);
}

TEST(MapObject, InitFromRecordTakesTheNextSerialAndPlacesIt) {
  MapObject a;
  MapObject b;
  a.searchStamp = 9;
  a.initFromRecord(sampleRecord());
  b.initFromRecord(sampleRecord());
  EXPECT_EQ(b.serial, a.serial + 1);
  EXPECT_EQ(a.mapFlags, MapObjectCore::placedBit);
  EXPECT_EQ(a.searchStamp, 0);
  EXPECT_EQ(PlacementRecord::fromObject(a), sampleRecord());
  EXPECT_EQ(a.screenBox.left, 32);  // the projection of (10, 4, 2)
  // An entity taking a serial in between breaks the run.
  const std::int32_t entitySerial = nextMapObjectSerial();
  MapObject c;
  c.initFromRecord(sampleRecord());
  EXPECT_EQ(c.serial, entitySerial + 1);
  EXPECT_EQ(MapEntity::fromObject(&c), nullptr);
}

TEST(MapObject, DestructionClearsTheDrawRecordsReference) {
  MapObjectLink record;
  {
    MapObject o;
    o.initFromRecord(sampleRecord());
    record.object = &o;
    o.backLink = &record;
  }
  EXPECT_EQ(record.object, nullptr);
}

}  // namespace
