// Reads a tile file from arbitrary bytes as the map and the renderers'
// caches do: the "<tile>" record, then the "<tiledata>" record. What reads
// whole is written back and must read the same.
//
// The first byte chooses whether the stream can tell its size (bit 7).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/image_zar.h"
#include "engine/map/tile.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "tests/fuzz/map_fuzz.h"

using map_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  std::vector<std::uint8_t> bytes(size > 0 ? data + 1 : data, data + size);

  Tile tile;
  auto* data_ = new TileData;
  bool whole = false;
  {
    BIStream in(false, map_fuzz::fileOver(bytes.data(), bytes.size(), (choice & 0x80) != 0));
    const std::int32_t version = tile.read(in);
    check(version == -1 || (version >= 6 && version <= 10));
    check(tile.shapeClass >= 0 && tile.shapeClass <= 5);
    if (version > 0) check(tile.shapeClass == classifyTileShape(tile.sizeX, tile.sizeY, tile.sizeZ));
    if (version > 0) data_->read(in);
    // Every picture has its offset, and every picture the shared palette.
    check(data_->images.size() == data_->offsets.size());
    check(data_->images.size() <= bytes.size() / 29 + 1);
    whole = !in.failed();
    if (whole) {
      for (const ImageZAR* image : data_->images) check(image->palette() == data_->palette);
      // The renderers take the first picture's pixels.
      if (!data_->images.empty()) data_->images[0]->getPixel(Point(0, 0));
    }
  }
  if (whole && !data_->images.empty()) {
    bool drawable = true;
    for (const ImageZAR* image : data_->images)
      drawable = drawable && image->width() > 0 && image->height() > 0;
    if (drawable) {
      auto* out = new StringFile;
      {
        BOStream writer(true, out);
        tile.write(writer);
        data_->write(writer);
        check(!writer.failed());
      }
      auto* again = new StringFile(out->string());
      out->release();
      BIStream in(false, again);
      Tile read;
      check(read.read(in) == 10);
      check(read.flags == tile.flags && read.sizeX == tile.sizeX && read.anchorY == tile.anchorY &&
            read.kind == tile.kind && read.surface == tile.surface);
      TileData pictures;
      pictures.read(in);
      check(!in.failed());
      check(pictures.images.size() == data_->images.size());
      for (std::size_t i = 0; i < pictures.images.size(); ++i) {
        check(pictures.images[i]->width() == data_->images[i]->width());
        check(pictures.offsets[i] == data_->offsets[i]);
      }
    }
  }
  data_->release();
  return 0;
}
