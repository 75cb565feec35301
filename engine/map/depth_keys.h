#pragma once
// The keys the depth order compares objects by, read from the objects into
// one array, and the tests on them. Inline: the repair's walk asks them of
// every neighbour.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/map/map_object.h"

namespace depth_order_detail {

// What the depth order reads of an object, side by side: the repair
// compares each object with many neighbours, and reads them from one array
// instead of from objects spread over the heap.
struct DepthKey {
  std::int32_t farDepth;
  std::int32_t nearDepth;
  std::int32_t left, top, right, bottom;
  MapBox box;
  std::int32_t drawOrder;
  std::uint16_t tileIndex;
  bool placed;
  bool overlay;
  bool operator==(const DepthKey&) const = default;
};

inline DepthKey keyOf(const MapObjectCore& o) {
  const ScreenBox& s = o.screenBox;
  return DepthKey{s.farDepth,
                  s.nearDepth,
                  s.left,
                  s.top,
                  s.right,
                  s.bottom,
                  o.box,
                  o.drawOrder,
                  o.tileIndex,
                  o.isPlaced(),
                  (o.mapFlags & MapObjectCore::overlayBit) != 0};
}

static_assert(std::has_unique_object_representations_v<DepthKey>);

// Whether every key is the same, compared as bytes: the key has no padding.
inline bool sameKeys(const DepthKey& a, const DepthKey& b) {
  return std::memcmp(&a, &b, sizeof(DepthKey)) == 0;
}

inline bool depthsOverlap(const DepthKey& a, const DepthKey& b) {
  return a.farDepth > b.nearDepth && a.nearDepth < b.farDepth;
}

template <typename RectangleA, typename RectangleB>
bool screensOverlap(const RectangleA& a, const RectangleB& b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

inline bool keyDrawsBefore(const DepthKey& a, const DepthKey& b, bool relaxed) {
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
  if (!screensOverlap(a, b)) return true;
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

// Whether the loose object e holds back the numbered placement p (that is,
// drawsBefore (p, e) is false) in the strict form and in the relaxed one,
// where their screen rectangles overlap and p's top lies above e's bottom:
// the height rules and the first three rules then never decide, and the
// relaxed form holds p back exactly where e lies in front of it on some
// axis. Only boxes that intersect go through the whole order, which
// branches on every key.
struct HoldsBack {
  bool strict;
  bool relaxed;
};

inline HoldsBack looseHoldsBack(const DepthKey& p, const DepthKey& e) {
  const MapBox& a = p.box;
  const MapBox& b = e.box;
  const bool behind = (a.x0 >= b.x1) | (a.y1 <= b.y0) | (a.z0 >= b.z1);
  const bool front = (b.x0 >= a.x1) | (b.y1 <= a.y0) | (b.z0 >= a.z1);
  if (behind) return HoldsBack{false, false};
  if (front) return HoldsBack{true, true};
  return HoldsBack{!keyDrawsBefore(p, e, false), false};
}

// What the walk reads of each neighbour, in half a cache line: the depth
// range, the screen rectangle, the top and the number.
struct Reach {
  std::int32_t farDepth;
  std::int32_t nearDepth;
  std::int32_t left, top, right, bottom;
  std::int32_t y1;
  std::int32_t drawOrder;
};

inline Reach reachOf(const DepthKey& k) {
  return Reach{k.farDepth, k.nearDepth, k.left, k.top, k.right, k.bottom, k.box.y1, k.drawOrder};
}

// Whether drawsBefore (subject, b) can be false at all: only for two
// numbered objects in the wrong order, for objects whose screen rectangles
// overlap, and (height rules) for an entity above b.
class MayBlock {
 public:
  MayBlock(const DepthKey& subject, bool relaxed)
      : s_(reachOf(subject)),
        y0_(subject.box.y0),
        heights_(!relaxed && !subject.placed),
        standing_(heights_ && subject.box.y0 < subject.box.y1) {}
  // The same for a subject without a number.
  bool loose(const Reach& b) const {
    const bool screens =
        (s_.right > b.left) & (s_.left < b.right) & (s_.bottom > b.top) & (s_.top < b.bottom);
    return screens | (heights_ & (y0_ >= b.y1));
  }
  bool operator()(const Reach& b) const {
    // Worked out without branches: the walk asks it of every neighbour.
    const bool numbered = (s_.drawOrder != 0) & (b.drawOrder != 0);
    const bool later = static_cast<std::uint32_t>(s_.drawOrder) >= static_cast<std::uint32_t>(b.drawOrder);
    const bool screens =
        (s_.right > b.left) & (s_.left < b.right) & (s_.bottom > b.top) & (s_.top < b.bottom);
    const bool above = heights_ & (y0_ >= b.y1);
    return numbered ? later : screens | above;
  }
  bool overlaps(const Reach& b) const { return s_.farDepth > b.nearDepth && s_.nearDepth < b.farDepth; }
  // Whether drawsBefore (subject, b) is false by the height rules alone:
  // an entity whose box is not inside out stands on or above b, and b is
  // not inside out in height, so b cannot lie above it.
  bool above(const Reach& b, bool bUpright) const {
    return standing_ & bUpright & (y0_ >= b.y1) & ((s_.drawOrder == 0) | (b.drawOrder == 0));
  }

 private:
  Reach s_;
  std::int32_t y0_;
  bool heights_;
  bool standing_;
};

// A depth range: far, then near.
struct DepthSpan {
  std::int32_t farDepth;
  std::int32_t nearDepth;
};

inline bool spansOverlap(const DepthSpan& a, const DepthSpan& b) {
  return a.farDepth > b.nearDepth && a.nearDepth < b.farDepth;
}

}  // namespace depth_order_detail
