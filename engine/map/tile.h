#pragma once
// A tile is a piece of map scenery: a box of up to 255 map units a side
// with a picture. Tile holds what the map needs to place and test the
// piece; TileData holds the pictures themselves, which only the renderers'
// tile caches read. A tile file holds a "<tile>" record followed by a
// "<tiledata>" record; the map reads only the first (from the file, or
// embedded in the map section).

#include <cstdint>
#include <vector>

#include "engine/image/rect.h"
#include "engine/object/object.h"

class BIStream;
class BOStream;
class ImageZAR;
class Palette;

// The shape class of a box of the given size bytes: 5 cube, 2 flat, 3
// longer along x, 1 longer along z, 4 post, 0 a square footprint that is
// neither flat nor a post. The tests run in that order.
std::int32_t classifyTileShape(std::uint8_t sizeX, std::uint8_t sizeY, std::uint8_t sizeZ);

class Tile : public Object {
 public:
  // Bits of flags the sample data and the map's users name.
  static constexpr std::uint16_t animatedFlag = 0x0002;
  static constexpr std::uint16_t ladderFlag = 0x0010;
  static constexpr std::uint16_t noShadowFlag = 0x0020;
  // The kind byte of a floor tile.
  static constexpr std::uint8_t floorKind = 1;

  // The "<tile>" versions read, and the one written.
  static constexpr std::int32_t oldestVersion = 6;
  static constexpr std::int32_t writtenVersion = 10;
  // The body of a written record after its header.
  static constexpr std::int32_t writtenBodySize = 23;

  // Every field zero (shape class 0).
  Tile() = default;
  Tile(const Tile&) = delete;
  Tile& operator=(const Tile&) = delete;

  String className() const override { return "Tile"; }
  std::uint32_t memoryUsage() const override { return sizeof(Tile); }

  // Reads a "<tile>" record of versions 6 to 10 and answers its version.
  // Another tag or version: the warning "Unknown tile file type", the
  // stream's fail bit, -1, the tile unchanged. A record cut short leaves
  // the stream failed; the caller tests it.
  std::int32_t read(BIStream& stream);
  // A version-10 record: the header, then the 23 bytes of the body.
  void write(BOStream& stream) const;

  // Sets the three size bytes and the shape class they give.
  void setSize(std::uint8_t x, std::uint8_t y, std::uint8_t z);

  // Copied into each placement's flags.
  std::uint16_t flags = 0;
  // classifyTileShape of the size bytes, kept with them.
  std::int32_t shapeClass = 0;
  // Box size x, y, z in map units.
  std::uint8_t sizeX = 0;
  std::uint8_t sizeY = 0;
  std::uint8_t sizeZ = 0;
  // The picture pixel that sits on the projected min corner of the box.
  std::int32_t anchorX = 0;
  std::int32_t anchorY = 0;
  // The picture's size in pixels.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 1 marks a floor tile.
  std::uint8_t kind = 0;
  // The ground type an entity standing on the tile takes.
  std::uint8_t surface = 0;
};

class TileData : public Object {
 public:
  // The "<tiledata>" version read and written.
  static constexpr std::int32_t version = 1;

  // No pictures, no offsets, no palette.
  TileData() = default;
  TileData(const TileData&) = delete;
  TileData& operator=(const TileData&) = delete;
  // Releases the pictures and the palette.
  ~TileData() override;

  String className() const override { return "TileData"; }
  // The sum of the pictures' usage.
  std::uint32_t memoryUsage() const override;

  // Reads a "<tiledata>" record into an empty tile data. Another tag or
  // version: the warning "Unknown tiledata file type" and the fail bit. A
  // count of pictures the bytes left cannot hold is refused with a warning
  // and the fail bit before anything is made; a picture that fails ends
  // the record (the pictures read so far stay).
  void read(BIStream& stream);
  // A version-1 record: the count, each picture without its own palette
  // and its offset, then the shared palette (an empty one when none is
  // set) when there are pictures.
  void write(BOStream& stream) const;

  // Holds the palette (releasing the old one) and gives it to every
  // picture, each of which takes its own reference.
  void setPalette(Palette* palette);
  // Releases every picture and the palette.
  void clear();

  // Owned references, one per picture; the renderers take picture f
  // modulo their count for frame counter f.
  std::vector<ImageZAR*> images;
  // One drawing offset per picture.
  std::vector<Point> offsets;
  // Shared by every picture; owned.
  Palette* palette = nullptr;
};
