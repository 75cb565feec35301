#include "engine/map/depth_order.h"

#include <algorithm>

#include "engine/map/map_object.h"

void sortByFarKey(std::vector<MapObjectCore*>& objects) {
  std::sort(objects.begin(), objects.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  });
}
