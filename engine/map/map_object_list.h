#pragma once
// A list of map objects the render keeps: the pick list of the objects
// under the pointer, in depth order.

#include <cstdint>
#include <vector>

class MapObjectCore;

class MapObjectList {
 public:
  std::int32_t count() const { return static_cast<std::int32_t>(objects.size()); }
  // The object at the index; an index at or past the end gives the last
  // one, a negative index the first, an empty list none.
  MapObjectCore* at(std::int32_t index) const {
    if (objects.empty()) return nullptr;
    if (index < 0) return objects.front();
    if (static_cast<std::size_t>(index) >= objects.size()) return objects.back();
    return objects[static_cast<std::size_t>(index)];
  }

  std::vector<MapObjectCore*> objects;
};
