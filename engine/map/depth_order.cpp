#include "engine/map/depth_order.h"

#include <algorithm>

#include "engine/map/map_object.h"

void sortByFarKey(std::vector<MapObjectCore*>& objects) {
  const auto further = [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  };
  // Regions are stored in this order and the view's order changes little
  // from frame to frame: a list in order costs one pass.
  if (std::is_sorted(objects.begin(), objects.end(), further)) return;
  std::sort(objects.begin(), objects.end(), further);
}
