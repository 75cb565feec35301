#pragma once
// Ordering map objects for drawing: a larger depth lies further back on
// screen and is drawn earlier. A fast sort by one key puts everything in
// far-depth order; depthSort then repairs the order pairwise wherever
// objects overlap on screen and in depth, so that what lies behind, below
// or lower is drawn first.

#include <cstdint>
#include <vector>

#include "engine/map/map_object.h"

// The order of sortByFarKey: whether a comes before b.
inline bool furtherByFarKey(const MapObjectCore& a, const MapObjectCore& b) {
  if (a.screenBox.farDepth != b.screenBox.farDepth) return a.screenBox.farDepth > b.screenBox.farDepth;
  return static_cast<std::uint32_t>(a.drawOrder) < static_cast<std::uint32_t>(b.drawOrder);
}

// Sorts by far depth, largest first; equal depths by the map's numbers
// (drawOrder, unsigned); objects equal in both keep their order in the
// list (it only decides which of two equally deep objects draws first).
void sortByFarKey(std::vector<MapObjectCore*>& objects);

// Whether a may be drawn before b. relaxed drops the height rules for
// objects that are not both numbered, which breaks the cycles that
// mutually overlapping objects can form.
bool drawsBefore(const MapObjectCore& a, const MapObjectCore& b, bool relaxed);

// The position of the first object after i that must be drawn before the
// object at i, or end. Past limit (the furthest position swapped so far)
// the scan stops at the first object whose depth range does not overlap
// the one at i.
std::size_t findDepthBlocker(const std::vector<MapObjectCore*>& objects, std::size_t i, std::size_t end,
                             std::size_t limit, bool relaxed);

// The full depth ordering: sortByFarKey, then the pairwise repair. Takes
// stamps from the search-stamp counter and writes them into the objects'
// searchStamp. Always ends: a cycle is broken first by relaxing the height
// rules, then by keeping the current order.
void depthSort(std::vector<MapObjectCore*>& objects);

// The number of drawsBefore calls depthSort made since the counter was
// last set to 0 (for the benchmarks).
extern std::uint64_t drawsBeforeCalls;
