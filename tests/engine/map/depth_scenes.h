#pragma once
// Scenes of the depth sort tests: a square of map placements as a map
// holds them, drawn with whichever small generator a test uses (anything
// with next(n) giving 0 to n - 1).

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/image/rect.h"
#include "engine/map/map_box.h"
#include "engine/map/map_object.h"

namespace depth_scenes {

// A floor on every 4 x 4 cell of a side x side square and on most cells a
// crate, a post of the given height or a wall piece (one in insideOutOneIn
// of them inside out in height, 0: none), placed, of random tiles, their
// screen rectangles made; no numbers yet.
template <typename Random>
std::vector<MapObjectCore> placementSquare(Random& rng, std::int32_t side, std::int32_t tall,
                                           std::int32_t insideOutOneIn) {
  std::vector<MapObjectCore> objects;
  for (std::int32_t x = 0; x < side * 4; x += 4)
    for (std::int32_t z = 0; z < side * 4; z += 4) {
      MapObjectCore floor;
      floor.box = MapBox{x, 0, z, x + 4, 1, z + 4};
      floor.screenExtents = Rect(-32, -16, 32, 16);
      objects.push_back(floor);
      const std::int32_t kind = rng.next(8);
      if (kind >= 5) continue;
      MapObjectCore thing;
      const std::int32_t h = kind < 2 ? 4 : tall;
      thing.box = kind == 3   ? MapBox{x, 1, z, x + 4, 1 + h, z + 1}
                  : kind == 4 ? MapBox{x, 1, z, x + 1, 1 + h, z + 4}
                              : MapBox{x, 1, z, x + 4, 1 + h, z + 4};
      if (insideOutOneIn != 0 && rng.next(insideOutOneIn) == 0) std::swap(thing.box.y0, thing.box.y1);
      thing.screenExtents = Rect(-32, -8 * h, 32, 16);
      objects.push_back(thing);
    }
  for (MapObjectCore& o : objects) {
    o.mapFlags = MapObjectCore::placedBit;
    o.tileIndex = static_cast<std::uint16_t>(rng.next(4));
    o.updateScreenRect();
  }
  return objects;
}

// The objects in far-depth order, largest first, equal ones as they stand:
// the order a map numbers its placements in.
inline std::vector<MapObjectCore*> byFarDepth(std::vector<MapObjectCore>& objects) {
  std::vector<MapObjectCore*> list;
  for (MapObjectCore& o : objects) list.push_back(&o);
  std::stable_sort(list.begin(), list.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  });
  return list;
}

}  // namespace depth_scenes
