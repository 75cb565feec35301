#pragma once
// For tests of the map's files: a fresh temporary folder mounted as the
// file manager's only search folder for the test's lifetime, and the bytes
// of tile files and sprite files made by the engine's own writers.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/map/tile.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_writer.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/byte_streams.h"

namespace map_data {

using byte_streams::writtenBytes;

// A tile file: the tile's record, then the pictures' record.
inline std::string tileFileBytes(const Tile& tile, const TileData& data) {
  return writtenBytes([&](BOStream& out) {
    tile.write(out);
    data.write(out);
  });
}

inline std::string spriteFileBytes(const Sprite& sprite) {
  return writtenBytes([&](BOStream& out) { writeSpriteFile(out, sprite); });
}

// The file of a sprite one unit across every way (a shot, a leaf, a flare),
// of one animation and the given sequences.
inline std::string unitSpriteBytes(const char* name, SpriteAnimation* animation,
                                   std::vector<AnimationInfo> sequences) {
  Sprite sprite(name);
  sprite.sizeX = 1;
  sprite.sizeY = 1;
  sprite.sizeZ = 1;
  sprite.animations = {animation};
  sprite.infos = std::move(sequences);
  return spriteFileBytes(sprite);
}

// A tile of the given size bytes and flags.
inline Tile* makeTile(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint16_t flags = 0) {
  auto* tile = new Tile;
  tile->setSize(x, y, z);
  tile->flags = flags;
  return tile;
}

// A temporary folder mounted as the search path; the previous search path
// comes back and the folder goes at the end.
class MountedTree {
 public:
  MountedTree() : savedPath_(fileManager.searchPath()) {
    static std::atomic<int> counter{0};
    std::random_device random;
    for (;;) {
      root_ = std::filesystem::temp_directory_path() /
              ("kez_map_tree_" + std::to_string(random()) + "_" + std::to_string(counter++));
      if (std::filesystem::create_directory(root_)) break;
    }
    fileManager.setSearchPath((root_.string() + "/").c_str());
  }
  ~MountedTree() {
    fileManager.setSearchPath(savedPath_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  MountedTree(const MountedTree&) = delete;
  MountedTree& operator=(const MountedTree&) = delete;

  void write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void remove(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove(root_ / relative, ignored);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  String savedPath_;
  std::filesystem::path root_;
};

}  // namespace map_data
