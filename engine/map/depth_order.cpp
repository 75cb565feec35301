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

bool drawsBefore(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
  // Numbered placements keep the map's stored order whatever their boxes.
  if (a.drawOrder != 0 && b.drawOrder != 0)
    return static_cast<std::uint32_t>(a.drawOrder) < static_cast<std::uint32_t>(b.drawOrder);
  const MapBox& p = a.box;
  const MapBox& q = b.box;
  if (!relaxed) {
    // What stands entirely below an entity is drawn before it, and an
    // entity never before what lies entirely below it.
    if (p.y1 <= q.y0 && !b.isPlaced()) return true;
    if (p.y0 >= q.y1 && !a.isPlaced()) return false;
  }
  const ScreenBox& s = a.screenBox;
  const ScreenBox& t = b.screenBox;
  if (s.right <= t.left || s.left >= t.right || s.bottom <= t.top || s.top >= t.bottom) return true;
  // a lies behind or below b on some axis.
  if (p.x0 >= q.x1 || p.y1 <= q.y0 || p.z0 >= q.z1) return true;
  if (q.x0 >= p.x1 || q.y1 <= p.y0 || q.z0 >= p.z1) return false;
  // The boxes intersect.
  if (relaxed) return true;
  if (p.y1 < q.y1) return true;
  if (p.y1 > q.y1) return false;
  if (s.nearDepth > t.nearDepth) return true;
  if (s.nearDepth < t.nearDepth) return false;
  if (a.isPlaced() != b.isPlaced()) return a.isPlaced();
  const bool aOverlay = (a.mapFlags & MapObjectCore::overlayBit) != 0;
  const bool bOverlay = (b.mapFlags & MapObjectCore::overlayBit) != 0;
  if (aOverlay != bOverlay) return bOverlay;
  return a.tileIndex < b.tileIndex;
}

std::size_t findDepthBlocker(const std::vector<MapObjectCore*>& objects, std::size_t i, std::size_t end,
                             std::size_t limit, bool relaxed) {
  if (i == end) return end;
  bool passedLimit = i >= limit;
  const MapObjectCore& subject = *objects[i];
  for (std::size_t p = i + 1; p < end; ++p) {
    if (p == limit) passedLimit = true;
    const MapObjectCore& other = *objects[p];
    const bool depthsOverlap = subject.screenBox.farDepth > other.screenBox.nearDepth &&
                               subject.screenBox.nearDepth < other.screenBox.farDepth;
    if (depthsOverlap) {
      ++drawsBeforeCalls;
      if (!drawsBefore(subject, other, relaxed)) return p;
    } else if (passedLimit) {
      // Sorted by far depth, nothing further on can overlap any more.
      return end;
    }
  }
  return end;
}

void depthSort(std::vector<MapObjectCore*>& objects) {
  sortByFarKey(objects);
  const std::size_t end = objects.size();
  std::int32_t stamp = nextSearchStamp();
  std::size_t i = 0;
  std::size_t limit = 0;
  bool relaxed = false;
  while (i != end) {
    const std::size_t p = findDepthBlocker(objects, i, end, limit, relaxed);
    if (p == end) {
      stamp = nextSearchStamp();
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    objects[i]->searchStamp = stamp;
    std::swap(objects[i], objects[p]);
    // The object moved in front is examined in turn, unless it was moved
    // under this stamp already: then the two (or more) form a cycle.
    if (objects[i]->searchStamp != stamp) continue;
    if (!relaxed) {
      relaxed = true;
      stamp = nextSearchStamp();
    } else {
      stamp = nextSearchStamp();
      ++i;
      relaxed = false;
    }
  }
}
