// Tiles: the shape classes, the "<tile>" record of every version (one
// table of versions × flag bytes), the "<tiledata>" record with its shared
// palette, and damaged records.

#include "engine/map/tile.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using byte_streams::ByteInput;
using little_endian::ByteBuilder;

// Each size is checked twice, through the free function and through setSize, so the class a tile
// stores cannot drift from the classifier. Axis order matters: (16, 8, 4) gives 3 while (4, 8, 16)
// gives 1. The all-zero size falls in with the cube, class 5.
TEST(Tile, ShapeClasses) {
  const struct {
    std::uint8_t x, y, z;
    std::int32_t shape;
  } cases[] = {{4, 4, 4, 5},  {8, 1, 8, 2},  {16, 8, 4, 3}, {4, 8, 16, 1}, {16, 6, 16, 2},
               {2, 16, 2, 4}, {8, 10, 8, 0}, {0, 0, 0, 5},  {8, 0, 2, 2},  {4, 8, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.x} << "," << int{c.y} << "," << int{c.z});
    EXPECT_EQ(classifyTileShape(c.x, c.y, c.z), c.shape);
    Tile tile;
    tile.setSize(c.x, c.y, c.z);
    EXPECT_EQ(tile.shapeClass, c.shape);
  }
}

// The 21 bytes every version shares: size (16, 8, 4), anchor (-3, 70),
// picture 96 × 80, kind 1, surface 7.
ByteBuilder tileBody(int version, const char* tag = "<tile>") {
  ByteBuilder b;
  // The flag bytes are left out because their number depends on the version; the caller appends
  // them. The fields add up as 3 size bytes, four 32-bit values and 2 single bytes, 21 in all.
  b.header(tag, version).u8(16).u8(8).u8(4).i32(-3).i32(70).i32(96).i32(80).u8(1).u8(7);
  return b;
}

TEST(Tile, FlagsOfEveryVersion) {
  // Version 10 holds a little-endian 16-bit value, 9 a single byte, and 8 a skipped byte before
  // the flags. Versions 7 and 6 give each flag its own byte, of which the lowest bit counts: in 7,
  // {FF, 03, 02} skips FF, sets bit 0 from 03 and leaves bit 1 clear from 02. Version 6 skips a
  // further byte before the second flag.
  const struct {
    int version;
    std::vector<std::uint8_t> flagBytes;
    std::uint16_t flags;
  } cases[] = {
      {10, {0x34, 0x12}, 0x1234},
      {9, {0xFF}, 0x00FF},
      {8, {0xAA, 0x5C}, 0x005C},
      {7, {0xFF, 0x03, 0x02}, 0x0001},
      {7, {0x00, 0x00, 0x01}, 0x0002},
      {6, {0xFF, 0x01, 0xFF, 0x03}, 0x0003},
      {6, {0x00, 0x02, 0x01, 0x00}, 0x0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    ByteBuilder b = tileBody(c.version);
    for (std::uint8_t byte : c.flagBytes) b.u8(byte);
    ByteInput in(b.bytes());
    Tile tile;
    EXPECT_EQ(tile.read(in.stream), c.version);
    EXPECT_FALSE(in.stream.failed());
    EXPECT_EQ(tile.flags, c.flags);
    EXPECT_EQ(tile.sizeX, 16);
    EXPECT_EQ(tile.sizeY, 8);
    EXPECT_EQ(tile.sizeZ, 4);
    // The record carries no shape byte, so read must work the class out from the size (16, 8, 4).
    EXPECT_EQ(tile.shapeClass, 3);
    EXPECT_EQ(tile.anchorX, -3);
    EXPECT_EQ(tile.anchorY, 70);
    EXPECT_EQ(tile.width, 96);
    EXPECT_EQ(tile.height, 80);
    EXPECT_EQ(tile.kind, 1);
    EXPECT_EQ(tile.surface, 7);
    // The record ends with its flag bytes.
    EXPECT_EQ(in.stream.bytesLeft(), 0);
  }
}

TEST(Tile, WrittenRecordReadsBackAsVersionTen) {
  Tile tile;
  tile.setSize(2, 16, 2);
  tile.anchorX = 5;
  tile.anchorY = -6;
  tile.width = 7;
  tile.height = 8;
  tile.kind = 3;
  tile.surface = 9;
  // A bit is set in each hex digit, so losing either byte of the flags would show.
  tile.flags = 0x8421;
  const std::string bytes = map_data::writtenBytes([&](BOStream& out) { tile.write(out); });
  // After the header come the 21 shared bytes and 2 flag bytes; the shape class is not written.
  EXPECT_EQ(bytes.size(), ByteBuilder().header("<tile>", 10).bytes().size() + 23);
  ByteInput in(bytes);
  Tile read;
  EXPECT_EQ(read.read(in.stream), 10);
  EXPECT_EQ(read.flags, 0x8421);
  EXPECT_EQ(read.shapeClass, 4);
  EXPECT_EQ(read.sizeY, 16);
  EXPECT_EQ(read.anchorX, 5);
  EXPECT_EQ(read.anchorY, -6);
  EXPECT_EQ(read.width, 7);
  EXPECT_EQ(read.height, 8);
  EXPECT_EQ(read.kind, 3);
  EXPECT_EQ(read.surface, 9);
  EXPECT_EQ(read.memoryUsage(), sizeof(Tile));
}

TEST(Tile, OtherTagsAndVersionsAreRefused) {
  const struct {
    const char* tag;
    // The versions just outside the accepted 6 to 10, a tag one letter too long, and an empty tag.
    int version;
  } cases[] = {{"<tile>", 5}, {"<tile>", 11}, {"<tiles>", 10}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.version);
    ByteBuilder b = tileBody(c.version, c.tag);
    // Two flag bytes complete a version 10 body, so a refusal comes from the header and not from
    // running out of data.
    b.u16(0xFFFF);
    ByteInput in(b.bytes());
    ReportCapture warnings;
    Tile tile;
    // The body holds kind 1, so a 42 that survives the read shows the tile was left untouched by a
    // refused record.
    tile.kind = 42;
    EXPECT_EQ(tile.read(in.stream), -1);
    EXPECT_TRUE(in.stream.failed());
    EXPECT_EQ(tile.kind, 42);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Unknown tile file type"), std::string::npos);
  }
}

TEST(Tile, EveryCutOfARecordFails) {
  ByteBuilder b = tileBody(10);
  b.u16(3);
  const std::string bytes = b.bytes();
  // Runs over every proper prefix, the empty one included; the whole record is not among them.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    ByteInput in(bytes.substr(0, n));
    ReportCapture warnings;
    Tile tile;
    tile.read(in.stream);
    EXPECT_TRUE(in.stream.failed()) << n;
  }
}

// A picture of one pixel of palette index 1.
ImageZAR* onePixel() {
  auto* palette = new Palette;
  const Color32 colours[2] = {Color32::rgb(0, 0, 0), Color32::rgb(10, 200, 30)};
  palette->setEntries(colours, 2);
  Image8Pal* indexes = Image8Pal::create(Point(1, 1), palette);
  // Drops the creation reference; the index image still needs the palette for the encoding below.
  palette->release();
  indexes->pixels()[0] = 1;
  auto* image = new ImageZAR;
  image->encodePalettised(indexes, nullptr);
  indexes->release();
  // The caller receives the reference and must release the picture or hand it on.
  return image;
}

TEST(TileData, NoPicturesEndsAfterTheCount) {
  ByteBuilder b;
  // The trailing word must stay unread: with a count of zero, no palette is looked for.
  b.header("<tiledata>", 1).u32(0).u32(0xDEADBEEF);
  ByteInput in(b.bytes());
  TileData data;
  data.read(in.stream);
  EXPECT_FALSE(in.stream.failed());
  EXPECT_TRUE(data.images.empty());
  EXPECT_EQ(data.palette, nullptr);
  EXPECT_EQ(in.stream.bytesLeft(), 4);
}

TEST(TileData, OnePictureSharesThePaletteThatFollows) {
  ImageZAR* image = onePixel();
  const std::string zar = map_data::writtenBytes([&](BOStream& out) { image->writeWithoutPalette(out); });
  image->release();
  // The stored palette gives index 1 another colour than the picture had.
  ByteBuilder b;
  // Each picture is followed by its offset, x then y. The palette comes once, after the last
  // picture: an entry count, then one 32-bit colour per entry.
  b.header("<tiledata>", 1).u32(1).raw(zar).i32(-4).i32(9);
  b.u32(2).u32(0xFF000000u).u32(0xFF0A0B0Cu);
  ByteInput in(b.bytes());
  TileData data;
  data.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  ASSERT_EQ(data.images.size(), 1u);
  ASSERT_EQ(data.offsets.size(), 1u);
  EXPECT_EQ(data.offsets[0], Point(-4, 9));
  ASSERT_NE(data.palette, nullptr);
  EXPECT_EQ(data.images[0]->palette(), data.palette);
  // Held by the tile data and by the picture.
  EXPECT_EQ(data.palette->referenceCount(), 2);
  // The picture was encoded with (10, 200, 30), so this colour can only come from the palette in
  // the record.
  EXPECT_EQ(data.images[0]->getPixel(Point(0, 0)), Color32::rgb(0x0A, 0x0B, 0x0C));
  EXPECT_EQ(data.memoryUsage(), data.images[0]->memoryUsage());
}

TEST(TileData, WrittenPicturesReadBack) {
  TileData written;
  for (int i = 0; i < 3; ++i) {
    written.images.push_back(onePixel());
    written.offsets.emplace_back(i, -i);
  }
  // Each picture was made with its own palette of equal colours; the first one's becomes the
  // shared palette that is written.
  written.setPalette(written.images[0]->palette());
  Tile tile;
  tile.setSize(8, 1, 8);
  const std::string file = map_data::tileFileBytes(tile, written);
  ByteInput in(file);
  Tile readTile;
  EXPECT_EQ(readTile.read(in.stream), 10);
  TileData read;
  // Continues on the same stream, so it depends on the tile read having stopped exactly at the end
  // of its record.
  read.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  EXPECT_EQ(in.stream.bytesLeft(), 0);
  ASSERT_EQ(read.images.size(), 3u);
  EXPECT_EQ(read.offsets[2], Point(2, -2));
  for (ImageZAR* image : read.images) {
    EXPECT_EQ(image->palette(), read.palette);
    EXPECT_EQ(image->getPixel(Point(0, 0)), Color32::rgb(10, 200, 30));
  }
  read.clear();
  EXPECT_TRUE(read.images.empty());
  EXPECT_EQ(read.palette, nullptr);
}

TEST(TileData, RefusedAndDamagedRecords) {
  ReportCapture warnings;
  {
    ByteBuilder b;
    b.header("<tiledata>", 2).u32(0);
    ByteInput in(b.bytes());
    TileData data;
    data.read(in.stream);
    EXPECT_TRUE(in.stream.failed());
    EXPECT_NE(warnings.last().find("Unknown tiledata file type"), std::string::npos);
  }
  // A count the bytes left cannot hold: refused before anything is made;
  // without a size to tell, the first picture that fails ends the record.
  for (bool sizeless : {false, true}) {
    ByteBuilder b;
    b.header("<tiledata>", 1).u32(0xFFFFFFFFu).raw("<zar>");
    ByteInput in(b.bytes(), sizeless);
    TileData data;
    data.read(in.stream);
    EXPECT_TRUE(in.stream.failed());
    // Allows for the failed picture being either kept or dropped; what must hold is that pictures
    // and offsets stay paired.
    EXPECT_LE(data.images.size(), 1u);
    EXPECT_EQ(data.images.size(), data.offsets.size());
  }
  ImageZAR* image = onePixel();
  TileData two;
  two.images = {image, onePixel()};
  two.offsets = {Point(), Point()};
  two.setPalette(image->palette());
  const std::string file = map_data::writtenBytes([&](BOStream& out) { two.write(out); });
  // Cuts fall in the header, the count, both pictures, their offsets and the palette, and each
  // must fail the stream.
  for (std::size_t n = 0; n < file.size(); ++n) {
    ByteInput in(file.substr(0, n));
    TileData data;
    data.read(in.stream);
    EXPECT_TRUE(in.stream.failed()) << n;
  }
}

}  // namespace
