#include "engine/map/depth_order.h"

#include <algorithm>
#include <utility>

#include "engine/map/map_object.h"
#include "engine/map/map_search.h"

std::uint64_t drawsBeforeCalls = 0;

void sortByFarKey(std::vector<MapObjectCore*>& objects) {
  // Equal depths go by the map's numbers (which the depth order would
  // otherwise restore pair by pair); the rest of a tie is left open.
  const auto further = [](const MapObjectCore* a, const MapObjectCore* b) { return furtherByFarKey(*a, *b); };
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
  return DepthKey{s.farDepth,
                  s.nearDepth,
                  s.left,
                  s.top,
                  s.right,
                  s.bottom,
                  o->box,
                  o->drawOrder,
                  o->searchStamp,
                  o->tileIndex,
                  o->isPlaced(),
                  (o->mapFlags & MapObjectCore::overlayBit) != 0,
                  o};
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
  return keyDrawsBefore(keyOf(const_cast<MapObjectCore*>(&a)), keyOf(const_cast<MapObjectCore*>(&b)),
                        relaxed);
}

std::size_t findDepthBlocker(const std::vector<MapObjectCore*>& objects, std::size_t i, std::size_t end,
                             std::size_t limit, bool relaxed) {
  std::vector<DepthKey> keys;
  keys.reserve(objects.size());
  for (MapObjectCore* o : objects) keys.push_back(keyOf(o));
  return findBlocker(keys, i, end, limit, relaxed, [](const DepthKey& k) -> const DepthKey& { return k; });
}

namespace {

bool depthsOverlap(const DepthKey& a, const DepthKey& b) {
  return a.farDepth > b.nearDepth && a.nearDepth < b.farDepth;
}

// The repair of the far-depth order, as findDepthBlocker walks it, with
// the blocker of a numbered placement found without walking every
// neighbour: among numbered placements only a smaller (or equal) number
// blocks, which a tree of the smallest number over each span of positions
// finds; the others (entities, placements without a number) are few and
// are met through a bit per position. Where the walk would stop is found
// by a binary search, since the positions past the furthest swap still
// hold the far-depth order. The outcome is the walk's, position by
// position.
class DepthRepair {
 public:
  explicit DepthRepair(std::vector<DepthKey>& keys) : keys_(keys), n_(keys.size()) {
    size_ = 1;
    while (size_ < n_) size_ *= 2;
    tree_.assign(2 * size_, none);
    loose_.assign(n_ / 64 + 1, 0);
    for (std::size_t p = 0; p < n_; ++p) {
      store(p);
      // A box turned inside out gives a near depth past the far one: the
      // shortcuts below rely on near <= far.
      if (keys_[p].nearDepth > keys_[p].farDepth) ordered_ = false;
    }
    for (std::size_t k = size_; k-- > 1;) tree_[k] = std::min(tree_[2 * k], tree_[2 * k + 1]);
  }

  std::size_t blocker(std::size_t i, std::size_t limit, bool relaxed) const {
    const DepthKey& subject = keys_[i];
    if (!ordered_ || subject.drawOrder == 0)
      return findBlocker(keys_, i, n_, limit, relaxed,
                         [](const DepthKey& k) -> const DepthKey& { return k; });
    const std::size_t stop = stopAt(i, limit);
    const std::uint64_t number = static_cast<std::uint32_t>(subject.drawOrder);
    std::size_t numbered = firstAtMost(i + 1, stop, number);
    while (numbered < stop && numbered < limit && !depthsOverlap(subject, keys_[numbered]))
      numbered = firstAtMost(numbered + 1, stop, number);
    for (std::size_t p = nextLoose(i + 1, numbered); p < numbered; p = nextLoose(p + 1, numbered)) {
      if (!depthsOverlap(subject, keys_[p])) continue;
      ++drawsBeforeCalls;
      if (!keyDrawsBefore(subject, keys_[p], relaxed)) return p;
    }
    if (numbered < stop) {
      ++drawsBeforeCalls;
      return numbered;
    }
    return n_;
  }

  void swap(std::size_t a, std::size_t b) {
    std::swap(keys_[a], keys_[b]);
    update(a);
    update(b);
  }

 private:
  static constexpr std::uint64_t none = std::uint64_t{1} << 32;

  std::uint64_t valueOf(std::size_t p) const {
    const std::int32_t order = keys_[p].drawOrder;
    return order != 0 ? static_cast<std::uint32_t>(order) : none;
  }
  void store(std::size_t p) {
    tree_[size_ + p] = valueOf(p);
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    loose_[p / 64] = keys_[p].drawOrder == 0 ? loose_[p / 64] | bit : loose_[p / 64] & ~bit;
  }
  void update(std::size_t p) {
    store(p);
    for (std::size_t k = (size_ + p) / 2; k >= 1; k /= 2) tree_[k] = std::min(tree_[2 * k], tree_[2 * k + 1]);
  }

  // The first position in [lo, hi) whose number is at most x, or hi.
  std::size_t firstAtMost(std::size_t lo, std::size_t hi, std::uint64_t x) const {
    if (lo >= hi) return hi;
    const std::size_t found = descend(1, 0, size_, lo, hi, x);
    return found < hi ? found : hi;
  }
  std::size_t descend(std::size_t node, std::size_t from, std::size_t to, std::size_t lo, std::size_t hi,
                      std::uint64_t x) const {
    if (to <= lo || hi <= from || tree_[node] > x) return hi;
    if (to - from == 1) return from;
    const std::size_t middle = (from + to) / 2;
    const std::size_t left = descend(2 * node, from, middle, lo, hi, x);
    if (left < hi) return left;
    return descend(2 * node + 1, middle, to, lo, hi, x);
  }

  // The first position in [lo, hi) of an object without a number, or hi.
  std::size_t nextLoose(std::size_t lo, std::size_t hi) const {
    while (lo < hi) {
      const std::uint64_t word = loose_[lo / 64] >> (lo % 64);
      if (word != 0) {
        const std::size_t p = lo + static_cast<std::size_t>(__builtin_ctzll(word));
        return p < hi ? p : hi;
      }
      lo = (lo / 64 + 1) * 64;
    }
    return hi;
  }

  // Where the walk from i would stop: the first position from the limit on
  // (from i + 1 once past it) whose depth range misses i's, or the end.
  std::size_t stopAt(std::size_t i, std::size_t limit) const {
    const DepthKey& subject = keys_[i];
    std::size_t from = i + 1;
    if (i < limit) {
      if (!depthsOverlap(subject, keys_[limit])) return limit;
      from = limit + 1;
    }
    // From here on the far depths fall and none passes i's: a range misses
    // i's when its far depth is at most i's near one, or (equal far depths
    // only) when its near depth reaches i's far one.
    std::size_t p = from;
    for (; p < n_ && keys_[p].farDepth == subject.farDepth; ++p)
      if (!depthsOverlap(subject, keys_[p])) return p;
    const auto first =
        std::partition_point(keys_.begin() + static_cast<std::ptrdiff_t>(p), keys_.end(),
                             [&](const DepthKey& k) { return k.farDepth > subject.nearDepth; });
    return static_cast<std::size_t>(first - keys_.begin());
  }

  std::vector<DepthKey>& keys_;
  std::size_t n_;
  std::size_t size_ = 1;
  std::vector<std::uint64_t> tree_;
  std::vector<std::uint64_t> loose_;
  bool ordered_ = true;
};

}  // namespace

void depthSort(std::vector<MapObjectCore*>& objects) {
  sortByFarKey(objects);
  // The repair runs on the keys; the order and the stamps go back to the
  // objects at the end.
  std::vector<DepthKey> keys;
  keys.reserve(objects.size());
  for (MapObjectCore* o : objects) keys.push_back(keyOf(o));
  DepthRepair repair(keys);
  const std::size_t end = keys.size();
  std::int32_t stamp = nextSearchStamp();
  std::size_t i = 0;
  std::size_t limit = 0;
  bool relaxed = false;
  while (i != end) {
    const std::size_t p = repair.blocker(i, limit, relaxed);
    if (p == end) {
      stamp = nextSearchStamp();
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    keys[i].stamp = stamp;
    repair.swap(i, p);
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
