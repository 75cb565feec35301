#pragma once
// What the map's fuzz targets share: a trap for a broken invariant, a
// read-only file over the input that cannot tell its size (as a pipe), and
// the stream over the input a choice bit selects: that file, or a plain
// memory file that can.

#include <cstddef>
#include <cstdint>

#include "engine/file/file.h"
#include "engine/file/ram_file.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_stream.h"

namespace map_fuzz {

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

class SizelessFile : public File {
 public:
  SizelessFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    if (count <= 0) return 0;
    std::size_t n = static_cast<std::size_t>(count);
    if (n > size_ - position_) n = size_ - position_;
    for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = data_[position_ + i];
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return -1; }
  std::int32_t tell() override { return static_cast<std::int32_t>(position_); }
  std::int32_t seek(std::int32_t position) override {
    if (position < 0 || static_cast<std::size_t>(position) > size_) return -1;
    position_ = static_cast<std::size_t>(position);
    return position;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// A file over the bytes (which must outlive it): one that cannot tell its
// size when sizeless is set. One reference, the caller's.
inline File* fileOver(const std::uint8_t* data, std::size_t size, bool sizeless) {
  if (sizeless) return new SizelessFile(data, size);
  auto* ram = new RamFile;
  // Only read: the memory file takes the bytes as they are.
  ram->open(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
  return ram;
}

// Tiles 1 to count with volume, held in memory: the readers of the oldest
// formats keep placements of these.
inline void enterTiles(MapManager& map, std::uint16_t count) {
  for (std::uint16_t i = 1; i <= count; ++i) {
    auto* tile = new Tile;
    tile->setSize(4, 8, 4);
    map.tileNames.push_back("tiles/fuzz.til");
    map.tiles.push_back(tile);
  }
}

}  // namespace map_fuzz
