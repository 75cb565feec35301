#pragma once
// Fixtures of the map tests: streams over hand-built bytes (shared), tiles
// held in memory, searches that record what the walk hands them, and
// a map with a grid.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/map/map_search.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "tests/support/byte_streams.h"

namespace map_test {

using byte_streams::ByteInput;
using byte_streams::ByteOutput;
using byte_streams::SizelessFile;
using byte_streams::stringOf;

// A box search that records every object the walk hands it, in order,
// without admission: the walk's own order and coverage.
class WalkRecorder : public MapSearch {
 public:
  using MapSearch::MapSearch;
  void visit(MapObjectCore* object) override {
    visits.push_back(object);
    if (stopAfter > 0 && visits.size() >= stopAfter) done = 1;
  }
  std::vector<MapObjectCore*> visits;
  // Sets done once this many objects were visited (0: never).
  std::size_t stopAfter = 0;
};

// A search that keeps the objects the common admission lets through, once
// each and in walk order.
class AdmissionRecorder : public MapSearch {
 public:
  using MapSearch::MapSearch;
  void visit(MapObjectCore* object) override {
    if (admits(object)) found.push_back(object);
  }
  std::vector<MapObjectCore*> found;
};

// Enters tiles 1 to count into the map's tile table, held in memory (no
// file behind them), each 4 × 8 × 4 units: placements of these indices
// have volume.
inline void enterTiles(MapManager& map, std::uint16_t count) {
  for (std::uint16_t i = 1; i <= count; ++i) {
    auto* tile = new Tile;
    tile->setSize(4, 8, 4);
    if (i < map.tiles.size()) {
      if (map.tiles[i]) map.tiles[i]->release();
      map.tiles[i] = tile;
      map.tileNames[i] = "tiles/memory.til";
    } else {
      map.tiles.push_back(tile);
      map.tileNames.push_back("tiles/memory.til");
    }
  }
}

// A map entity a test places by hand.
class TestEntity : public MapEntity {
 public:
  TestEntity() = default;
  explicit TestEntity(const MapBox& b) { box = b; }
};

// One marker object per sub-cell of a region, so a walk's visits name the
// sub-cells it covered: marker (cx, cz) carries tileIndex cx × 32 + cz + 1.
class SubcellMarkers {
 public:
  explicit SubcellMarkers(MapRegion& region) : objects_(MapRegion::cellCount) {
    for (std::int32_t cx = 0; cx < MapRegion::cellsPerSide; ++cx) {
      for (std::int32_t cz = 0; cz < MapRegion::cellsPerSide; ++cz) {
        MapObjectCore& o = objects_[static_cast<std::size_t>(cx * MapRegion::cellsPerSide + cz)];
        o.tileIndex = static_cast<std::uint16_t>(cx * MapRegion::cellsPerSide + cz + 1);
        const std::int32_t x = region.origin.x + cx * MapRegion::cellSize;
        const std::int32_t z = region.origin.z + cz * MapRegion::cellSize;
        o.box = MapBox{x, 0, z, x + MapRegion::cellSize, 8, z + MapRegion::cellSize};
        region.fileObject(&o, MapBox{x, 0, z, x + 1, 8, z + 1});
      }
    }
  }
  // The sub-cell indices (cx × 32 + cz) of the visited markers, in order.
  static std::vector<std::int32_t> cellsOf(const std::vector<MapObjectCore*>& visits) {
    std::vector<std::int32_t> cells;
    for (const MapObjectCore* o : visits) cells.push_back(o->tileIndex - 1);
    return cells;
  }

 private:
  std::vector<MapObjectCore> objects_;
};

}  // namespace map_test
