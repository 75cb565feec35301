#include "engine/map/map_search.h"

#include <algorithm>
#include <vector>

#include "engine/map/line_segment.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"

std::int32_t searchStampCounter = 1;

namespace {

constexpr std::uint32_t halfRound = 0x80000000u;

// Whether a stamp lies in the half of the range that holds half.
bool stampInHalf(std::int32_t stamp, std::uint32_t half) {
  return (static_cast<std::uint32_t>(stamp) & halfRound) == (half & halfRound);
}

std::vector<MapManager*>& stampedMaps() {
  static std::vector<MapManager*> maps;
  return maps;
}

// The counter moved on by count from before: when it entered the other
// half, the stamps of that half are a round old; after half a round or
// more at once, every stamp is.
void forgetStampsEntered(std::uint32_t before, std::uint32_t count) {
  const std::uint32_t after = before + count;
  const bool every = count >= halfRound;
  if (!every && ((before ^ after) & halfRound) == 0) return;
  for (MapManager* map : stampedMaps()) map->forgetStamps(after, every);
}

}  // namespace

std::int32_t nextSearchStamp() { return takeSearchStamps(1); }

std::int32_t takeSearchStamps(std::uint32_t count) {
  const auto before = static_cast<std::uint32_t>(searchStampCounter);
  searchStampCounter = static_cast<std::int32_t>(before + count);
  // Before any of the new stamps is given to an object.
  forgetStampsEntered(before, count);
  return static_cast<std::int32_t>(before + 1u);
}

void addStampedMap(MapManager* map) { stampedMaps().push_back(map); }

void removeStampedMap(MapManager* map) { std::erase(stampedMaps(), map); }

void forgetOldStamp(MapObjectCore& object, std::uint32_t half, bool every) {
  if (every || stampInHalf(object.searchStamp, half)) object.searchStamp = 0;
}

void forgetStampAhead(MapObjectCore& object) {
  const auto counter = static_cast<std::uint32_t>(searchStampCounter);
  if (stampInHalf(object.searchStamp, counter) && static_cast<std::uint32_t>(object.searchStamp) > counter)
    object.searchStamp = 0;
}

namespace {

// The next stamp for a search, never 0: objects start with stamp 0, and
// the counter wraps (the depth sort draws from it every frame), so the
// search that took 0 would pass over every object nothing has examined.
std::int32_t nextStampForSearch() {
  const std::int32_t stamp = nextSearchStamp();
  return stamp != 0 ? stamp : nextSearchStamp();
}

}  // namespace

MapSearch::MapSearch(const MapBox& searchBox, MapObjectCore* exclude)
    : withFlag0800(1),
      withFlag0001(0),
      done(0),
      box(searchBox.normalised()),
      stamp(nextStampForSearch()),
      useBox(1) {
  if (exclude != nullptr) exclude->searchStamp = stamp;
}

MapSearch::MapSearch(const MapPoint& start, const MapPoint& end, const MapBox& bounds, MapObjectCore* exclude,
                     MapObjectCore* exclude2)
    : withFlag0800(0),
      withFlag0001(0),
      done(0),
      box(bounds.normalised()),
      segment{start, end},
      stamp(nextStampForSearch()),
      useBox(0) {
  if (exclude != nullptr) exclude->searchStamp = stamp;
  if (exclude2 != nullptr) exclude2->searchStamp = stamp;
}

MapBox MapSearch::testBox(const MapObjectCore& object, bool lowObjectRule) const {
  MapBox tested = object.box;
  if (lowObjectRule && withFlag0001 == 0 && (object.flags & MapObjectCore::lowObjectFlag) != 0) {
    const std::int64_t height = std::int64_t{tested.y1} - tested.y0;
    tested.y1 = static_cast<std::int32_t>(tested.y0 + 5 * height / 12);
  }
  return tested;
}

bool MapSearch::admits(MapObjectCore* object, bool lowObjectRule) {
  if (withFlag0001 == 0 && (object->flags & MapObjectCore::flag0001) != 0) return false;
  if (withFlag0800 == 0 && (object->flags & MapObjectCore::flag0800) != 0) return false;
  if (object->searchStamp == stamp) return false;
  object->searchStamp = stamp;
  const MapBox tested = testBox(*object, lowObjectRule);
  if (useBox != 0) return box.overlaps(tested);
  MapSegment clipped;
  return clipSegmentToBox(segment, tested, clipped);
}

namespace {

std::int32_t axis(const MapPoint& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
std::int32_t& axis(MapPoint& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
std::int32_t boxMin(const MapBox& b, int a) { return a == 0 ? b.x0 : a == 1 ? b.y0 : b.z0; }
std::int32_t boxMax(const MapBox& b, int a) { return a == 0 ? b.x1 : a == 1 ? b.y1 : b.z1; }

// On every axis one end point at or above the min and one below the max.
bool spansBox(const MapPoint& c0, const MapPoint& c1, const MapBox& b) {
  for (int a = 0; a < 3; ++a) {
    const std::int32_t lo = boxMin(b, a);
    const std::int32_t hi = boxMax(b, a);
    if (!(axis(c0, a) >= lo || axis(c1, a) >= lo)) return false;
    if (!(axis(c0, a) < hi || axis(c1, a) < hi)) return false;
  }
  return true;
}

// The point of the segment where the driving axis has the value v, the
// other two axes interpolated from pk toward pj.
MapPoint pointAt(int driving, std::int32_t v, const MapPoint& pk, const MapPoint& pj) {
  MapPoint p;
  for (int a = 0; a < 3; ++a) {
    if (a == driving) {
      axis(p, a) = v;
    } else {
      axis(p, a) = interpolateTruncated(axis(pk, a), std::int64_t{v} - axis(pk, driving),
                                        std::int64_t{axis(pj, a)} - axis(pk, a),
                                        std::int64_t{axis(pj, driving)} - axis(pk, driving));
    }
  }
  return p;
}

}  // namespace

bool clipSegmentToBox(const MapSegment& segment, const MapBox& b, MapSegment& clipped) {
  const MapPoint& p0 = segment.start;
  const MapPoint& p1 = segment.end;
  clipped = MapSegment{};
  if (!spansBox(p0, p1, b)) return false;
  MapPoint c0 = p0;
  MapPoint c1 = p1;
  // The planes of x, then y, then z; the comparisons on the current end
  // points, every intersection from the given ones.
  for (int a = 0; a < 3; ++a) {
    if (axis(p0, a) == axis(p1, a)) continue;
    const std::int32_t lo = boxMin(b, a);
    const std::int32_t last = static_cast<std::int32_t>(std::int64_t{boxMax(b, a)} - 1);
    if (axis(c0, a) < lo) c0 = pointAt(a, lo, p0, p1);
    if (axis(c1, a) < lo) c1 = pointAt(a, lo, p1, p0);
    if (axis(c0, a) > last) c0 = pointAt(a, last, p1, p0);
    if (axis(c1, a) > last) c1 = pointAt(a, last, p0, p1);
  }
  if (!spansBox(c0, c1, b)) return false;
  clipped = MapSegment{c0, c1};
  return true;
}
