#include "engine/map/depth_order.h"

#include <algorithm>
#include <utility>

#include "engine/map/map_object.h"
#include "engine/map/map_search.h"

std::uint64_t drawsBeforeCalls = 0;

void sortByFarKey(std::vector<MapObjectCore*>& objects) {
  const auto further = [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  };
  // Regions are stored in this order and the view's order changes little
  // from frame to frame: a list in order costs one pass.
  if (std::is_sorted(objects.begin(), objects.end(), further)) return;
  std::sort(objects.begin(), objects.end(), further);
}

namespace {

// What the depth order reads of an object, side by side: the repair
// compares each object with hundreds of neighbours, and reads them from
// one array instead of from objects spread over the heap.
struct DepthKey {
  std::int32_t farDepth;
  std::int32_t nearDepth;
  std::int32_t left, top, right, bottom;
  MapBox box;
  std::int32_t drawOrder;
  std::int32_t stamp;
  std::uint16_t tileIndex;
  bool placed;
  bool overlay;
  MapObjectCore* object;
};

DepthKey keyOf(MapObjectCore* o) {
  const ScreenBox& s = o->screenBox;
  return DepthKey{s.farDepth, s.nearDepth, s.left, s.top, s.right, s.bottom, o->box, o->drawOrder, o->searchStamp,
                  o->tileIndex, o->isPlaced(), (o->mapFlags & MapObjectCore::overlayBit) != 0, o};
}

bool keyDrawsBefore(const DepthKey& a, const DepthKey& b, bool relaxed) {
  // Numbered placements keep the map's stored order whatever their boxes.
  if (a.drawOrder != 0 && b.drawOrder != 0)
    return static_cast<std::uint32_t>(a.drawOrder) < static_cast<std::uint32_t>(b.drawOrder);
  const MapBox& p = a.box;
  const MapBox& q = b.box;
  if (!relaxed) {
    // What stands entirely below an entity is drawn before it, and an
    // entity never before what lies entirely below it.
    if (p.y1 <= q.y0 && !b.placed) return true;
    if (p.y0 >= q.y1 && !a.placed) return false;
  }
  if (a.right <= b.left || a.left >= b.right || a.bottom <= b.top || a.top >= b.bottom) return true;
  // a lies behind or below b on some axis.
  if (p.x0 >= q.x1 || p.y1 <= q.y0 || p.z0 >= q.z1) return true;
  if (q.x0 >= p.x1 || q.y1 <= p.y0 || q.z0 >= p.z1) return false;
  // The boxes intersect.
  if (relaxed) return true;
  if (p.y1 < q.y1) return true;
  if (p.y1 > q.y1) return false;
  if (a.nearDepth > b.nearDepth) return true;
  if (a.nearDepth < b.nearDepth) return false;
  if (a.placed != b.placed) return a.placed;
  if (a.overlay != b.overlay) return b.overlay;
  return a.tileIndex < b.tileIndex;
}

template <typename Item, typename Key>
std::size_t findBlocker(const std::vector<Item>& items, std::size_t i, std::size_t end, std::size_t limit,
                        bool relaxed, Key key) {
  if (i == end) return end;
  bool passedLimit = i >= limit;
  const DepthKey& subject = key(items[i]);
  for (std::size_t p = i + 1; p < end; ++p) {
    if (p == limit) passedLimit = true;
    const DepthKey& other = key(items[p]);
    if (subject.farDepth > other.nearDepth && subject.nearDepth < other.farDepth) {
      ++drawsBeforeCalls;
      if (!keyDrawsBefore(subject, other, relaxed)) return p;
    } else if (passedLimit) {
      // Sorted by far depth, nothing further on can overlap any more.
      return end;
    }
  }
  return end;
}

}  // namespace

bool drawsBefore(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
  return keyDrawsBefore(keyOf(const_cast<MapObjectCore*>(&a)), keyOf(const_cast<MapObjectCore*>(&b)), relaxed);
}

std::size_t findDepthBlocker(const std::vector<MapObjectCore*>& objects, std::size_t i, std::size_t end,
                             std::size_t limit, bool relaxed) {
  std::vector<DepthKey> keys;
  keys.reserve(objects.size());
  for (MapObjectCore* o : objects) keys.push_back(keyOf(o));
  return findBlocker(keys, i, end, limit, relaxed, [](const DepthKey& k) -> const DepthKey& { return k; });
}

void depthSort(std::vector<MapObjectCore*>& objects) {
  sortByFarKey(objects);
  // The repair runs on the keys; the order and the stamps go back to the
  // objects at the end.
  std::vector<DepthKey> keys;
  keys.reserve(objects.size());
  for (MapObjectCore* o : objects) keys.push_back(keyOf(o));
  const auto same = [](const DepthKey& k) -> const DepthKey& { return k; };
  const std::size_t end = keys.size();
  std::int32_t stamp = nextSearchStamp();
  std::size_t i = 0;
  std::size_t limit = 0;
  bool relaxed = false;
  while (i != end) {
    const std::size_t p = findBlocker(keys, i, end, limit, relaxed, same);
    if (p == end) {
      stamp = nextSearchStamp();
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    keys[i].stamp = stamp;
    std::swap(keys[i], keys[p]);
    // The object moved in front is examined in turn, unless it was moved
    // under this stamp already: then the two (or more) form a cycle.
    if (keys[i].stamp != stamp) continue;
    if (!relaxed) {
      relaxed = true;
      stamp = nextSearchStamp();
    } else {
      stamp = nextSearchStamp();
      ++i;
      relaxed = false;
    }
  }
  for (std::size_t k = 0; k < end; ++k) {
    objects[k] = keys[k].object;
    objects[k]->searchStamp = keys[k].stamp;
  }
}
