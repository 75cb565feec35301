#pragma once
// The full depth ordering written out step by step over the public parts
// (the far-depth order as a stable sort, then findDepthBlocker's walk with
// the objects' own stamps and the shared counter), and a runner that sets
// every object's stamp before a sort and reads back what it left: the
// depth-sort tests compare depthSort with this walk, order, stamps and the
// stamps taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_search.h"

namespace depth_walk {

inline std::vector<MapObjectCore*> referenceWalk(std::vector<MapObjectCore*> objects) {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const MapObjectCore* a, const MapObjectCore* b) { return furtherByFarKey(*a, *b); });
  const std::size_t end = objects.size();
  std::int32_t stamp = nextSearchStamp();
  std::size_t i = 0, limit = 0;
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
    if (objects[i]->searchStamp != stamp) continue;
    stamp = nextSearchStamp();
    if (!relaxed) {
      relaxed = true;
    } else {
      ++i;
      relaxed = false;
    }
  }
  return objects;
}

inline std::vector<MapObjectCore*> sortedByDepthSort(std::vector<MapObjectCore*> list) {
  depthSort(list);
  return list;
}

// What a sort left: the order, each object's stamp as its distance from the
// counter before the sort, the stamps taken and whether drawsBefore was
// asked.
struct Outcome {
  std::vector<MapObjectCore*> order;
  std::vector<std::uint32_t> stamps;
  std::uint32_t taken = 0;
  bool compared = false;
};

// Runs sort (list to order) over the list with every object's stamp set to
// the counter plus its offset (an offset past 0 is a stamp the sort itself
// may take), and reads back what it left.
template <typename Sort>
Outcome stampedRun(std::vector<MapObjectCore>& objects, const std::vector<MapObjectCore*>& list,
                   const std::vector<std::int32_t>& offsets, Sort sort) {
  const auto before = static_cast<std::uint32_t>(searchStampCounter);
  for (std::size_t k = 0; k < objects.size(); ++k)
    objects[k].searchStamp = static_cast<std::int32_t>(before + static_cast<std::uint32_t>(offsets[k]));
  drawsBeforeCalls = 0;
  Outcome out;
  out.order = sort(list);
  out.compared = drawsBeforeCalls != 0;
  for (const MapObjectCore& o : objects)
    out.stamps.push_back(static_cast<std::uint32_t>(o.searchStamp) - before);
  out.taken = static_cast<std::uint32_t>(searchStampCounter) - before;
  return out;
}

// depthSort against the walk from the same stamps: the same order, the
// same stamp left on every object and as many stamps taken; with compared
// given, whether depthSort asked drawsBefore at all.
inline void expectTheWalksOutcome(std::vector<MapObjectCore>& objects, const std::vector<MapObjectCore*>& list,
                                  const std::vector<std::int32_t>& offsets,
                                  std::optional<bool> compared = std::nullopt) {
  const Outcome walked = stampedRun(objects, list, offsets, referenceWalk);
  const Outcome sorted = stampedRun(objects, list, offsets, sortedByDepthSort);
  ASSERT_EQ(sorted.order, walked.order);
  ASSERT_EQ(sorted.stamps, walked.stamps);
  ASSERT_EQ(sorted.taken, walked.taken);
  if (compared) {
    EXPECT_EQ(sorted.compared, *compared);
  }
}

}  // namespace depth_walk
