#pragma once
// What the map's fuzz targets share beyond the common fuzz support: the
// trap, the sizeless file and the file over the input a choice bit selects,
// under this namespace, and the tiles the oldest formats place.

#include <cstddef>
#include <cstdint>

#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace map_fuzz {

using fuzz::check;
using fuzz::fileOver;
using fuzz::SizelessFile;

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
