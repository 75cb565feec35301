/*
 * Decides, object by object, what each kind of map search keeps. The walk calls visit for objects
 * near the search's box; most kinds first apply their own check, then admits, which stamps the
 * object so that a second meeting is ignored. Results gather in the search's own fields, and done
 * asks the walk to stop.
 */
#include "engine/map/map_searches.h"

#include <algorithm>
#include <cmath>

#include "engine/map/map_entity.h"

namespace {

float distanceTo(const Vec3& point, MapObjectCore* object) {
  const Vec3 d = MapEntity::fromObject(object)->position - point;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

void TouchSearch::visit(MapObjectCore* object) {
  if (!includeEntities && !object->isPlaced()) return;
  // With withFlag0001 at 0, a low object 12 units high is tested as 5 high, unless fullHeight is
  // set.
  if (!admits(object, fullHeight == 0)) return;
  hit = object;
  done = 1;
}

void ListCollision::visit(MapObjectCore* object) {
  if (skipPlaced && object->isPlaced()) return;
  if (!admits(object)) return;
  results.push_back(object);
}

void SphereSearch::visit(MapObjectCore* object) {
  if (object->searchStamp == stamp) return;
  object->searchStamp = stamp;
  // Must come before distanceTo, which treats the object as an entity.
  if (object->isPlaced()) return;
  if (distanceTo(centre, object) <= radius) results.push_back(object);
}

void SphereSearch::sortByDistance(const Vec3& point) {
  // Each distance once, then a stable sort on it: ties keep the walk order.
  std::vector<std::pair<float, MapObjectCore*>> keyed;
  keyed.reserve(results.size());
  for (MapObjectCore* object : results) keyed.emplace_back(distanceTo(point, object), object);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) results[i] = keyed[i].second;
}

// Passing the subject as the exclusion stamps it, so it never counts as overlapping itself. Only
// its own bit is cleared here; bits set on other objects stay.
CheckIntersect::CheckIntersect(MapObjectCore* subject) : MapSearch(subject->box, subject), subject(subject) {
  withFlag0800 = 1;
  withFlag0001 = 1;
  subject->mapFlags &= static_cast<std::uint8_t>(~MapObjectCore::intersectsBit);
}

void CheckIntersect::visit(MapObjectCore* object) {
  if (!admits(object)) return;
  ++count;
  subject->mapFlags |= MapObjectCore::intersectsBit;
  object->mapFlags |= MapObjectCore::intersectsBit;
}

void LineSearch::visit(MapObjectCore* object) {
  if (!admits(object)) return;
  // An entity that does not stop the search is only stamped.
  if (!stopAtEntities && !object->isPlaced()) return;
  hit = object;
  done = 1;
}

FlagSearch::FlagSearch(const MapBox& box, std::uint16_t mask, MapObjectCore* exclude)
    : MapSearch(box, exclude), mask(mask) {
  // Both filters are opened so that the mask alone chooses by flag, even for 0x0800 or 0x0001.
  withFlag0800 = 1;
  withFlag0001 = 1;
}

void FlagSearch::visit(MapObjectCore* object) {
  if ((object->flags & mask) == 0) return;
  if (!admits(object)) return;
  results.push_back(object);
}

void BlockSearch::visit(MapObjectCore* object) {
  if (!admits(object)) return;
  // Tested before isPlaced, so a soft placement is counted and passed instead of blocking.
  if (object->flags & MapObjectCore::softObstacleFlag)
    ++passCount;
  else if (object->isPlaced())
    done = 1;
  else if (MapEntity::fromObject(object)->isActor())
    ++passCount;
  else
    done = 1;
}
