/*
 * Reads and writes the two records of a tile file: the map's box, flags and sizes, and the
 * pictures with their shared palette. Both readers check tag and version first and report trouble
 * through the stream's fail bit, which the caller must test. Older tile versions are turned into
 * the current flags on reading, so writing always gives the newest form. Pictures and palette are
 * reference counted, and TileData gives its references up in clear.
 */
#include "engine/map/tile.h"

#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const tileSource = "map/tile";

// The least bytes one picture of a "<tiledata>" record takes: a "<zar>"
// header of one version digit, width, height, the palette byte, the data
// size, then the offset.
constexpr std::int64_t leastPictureBytes = 8 + 4 + 4 + 1 + 4 + 8;

}  // namespace

// The cube test comes first, so 1,1,1 gives 5 and not flat. Past the two tests of z against x the
// footprint is square: 10,4,10 is flat (8 < 10), 10,21,10 is a post (20 < 21), while 10,5,10 and
// 10,20,10 both give 0.
std::int32_t classifyTileShape(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz) {
  const std::int32_t x = sx, y = sy, z = sz;
  if (x == y && y == z) return 5;
  if (y <= 1) return 2;
  if (z < x) return 3;
  if (z > x) return 1;
  if (2 * y < x) return 2;
  if (2 * x < y && 2 * z < y) return 4;
  return 0;
}

// --- Tile

void Tile::setSize(std::uint8_t x, std::uint8_t y, std::uint8_t z) {
  sizeX = x;
  sizeY = y;
  sizeZ = z;
  shapeClass = classifyTileShape(x, y, z);
}

std::int32_t Tile::read(BIStream& stream) {
  BinaryHeader header;
  header.read(stream);
  if (header.tag != "<tile>" || header.version < oldestVersion || header.version > writtenVersion) {
    reportWarning(tileSource, __LINE__, "Unknown tile file type");
    stream.setState(Stream::fail);
    return -1;
  }
  std::uint8_t size[3] = {0, 0, 0};
  stream >> size[0] >> size[1] >> size[2];
  stream >> anchorX >> anchorY >> width >> height >> kind >> surface;
  flags = 0;
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  // The flags field grew over the versions: 10 stores 16 bits, 9 one byte, 8 a byte that is
  // skipped and then the flags byte. Versions 7 and 6 store separate bytes whose lowest bits
  // become bits 0 and 1, so version 7 bytes 0, 1, 1 give flags 3.
  switch (header.version) {
    case 10:
      stream >> flags;
      break;
    case 9:
      stream >> bytes[0];
      flags = bytes[0];
      break;
    case 8:
      stream >> bytes[0] >> bytes[1];
      flags = bytes[1];
      break;
    case 7:
      stream >> bytes[0] >> bytes[1] >> bytes[2];
      flags = static_cast<std::uint16_t>((bytes[1] & 1) | ((bytes[2] & 1) << 1));
      break;
    default:
      stream >> bytes[0] >> bytes[1] >> bytes[2] >> bytes[3];
      flags = static_cast<std::uint16_t>((bytes[1] & 1) | ((bytes[3] & 1) << 1));
      break;
  }
  // Sizes go through setSize so that the shape class is worked out with them.
  setSize(size[0], size[1], size[2]);
  return header.version;
}

void Tile::write(BOStream& stream) const {
  BinaryHeader("<tile>", writtenVersion).write(stream);
  // 3 size bytes, four 4-byte numbers, 2 single bytes and 2 bytes of flags make writtenBodySize,
  // 23; read takes them in this order.
  stream << sizeX << sizeY << sizeZ << anchorX << anchorY << width << height << kind << surface << flags;
}

// --- TileData

TileData::~TileData() { clear(); }

std::uint32_t TileData::memoryUsage() const {
  std::uint32_t sum = 0;
  for (const ImageZAR* image : images)
    if (image) sum += image->memoryUsage();
  return sum;
}

void TileData::clear() {
  for (ImageZAR*& image : images) {
    if (image) image->release();
    image = nullptr;
  }
  images.clear();
  offsets.clear();
  if (palette) palette->release();
  palette = nullptr;
}

void TileData::setPalette(Palette* shared) {
  // Retained before the old one is released, so that setting the palette already held cannot
  // destroy it in between.
  if (shared) shared->retain();
  if (palette) palette->release();
  palette = shared;
  for (ImageZAR* image : images)
    if (image) image->setPalette(shared);
}

void TileData::read(BIStream& stream) {
  BinaryHeader header;
  header.read(stream);
  if (header.tag != "<tiledata>" || header.version != version) {
    reportWarning(tileSource, __LINE__, "Unknown tiledata file type");
    stream.setState(Stream::fail);
    return;
  }
  std::uint32_t count = 0;
  stream >> count;
  // An empty record ends at its count: write puts no palette after it either.
  if (stream.failed() || count == 0) return;
  const std::int64_t left = stream.bytesLeft();
  // Worked out in 64 bits so that a huge count cannot wrap. At 29 bytes a picture, a count of 10
  // needs at least 290; a negative size means unknown and skips the test.
  if (left >= 0 && std::int64_t{count} * leastPictureBytes > left) {
    reportWarning(tileSource, __LINE__, "Tile data of %u pictures holds only %lld bytes", count,
                  static_cast<long long>(left));
    stream.setState(Stream::fail);
    return;
  }
  // One picture at a time: a stream that cannot tell its size still stops
  // at the first picture that fails.
  for (std::uint32_t i = 0; i < count; ++i) {
    auto* image = new ImageZAR;
    // Listed before it is read, so that clear releases it even when the read fails.
    images.push_back(image);
    image->read(stream);
    Point offset;
    stream >> offset.x >> offset.y;
    // Added before the failure test, which keeps offsets as long as images.
    offsets.push_back(offset);
    if (stream.failed()) return;
  }
  auto* fresh = new Palette;
  fresh->read(stream);
  setPalette(fresh);
  // setPalette took its own reference; this drops the one from new.
  fresh->release();
}

void TileData::write(BOStream& stream) const {
  BinaryHeader("<tiledata>", version).write(stream);
  stream << static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The shared palette follows the pictures.
    images[i]->writeWithoutPalette(stream);
    const Point offset = i < offsets.size() ? offsets[i] : Point();
    stream << offset.x << offset.y;
  }
  if (images.empty()) return;
  if (palette) {
    palette->write(stream);
  } else {
    Palette().write(stream);
  }
}
