#pragma once
// The spatial questions the game asks of the map, one search kind each:
// what touches a box, what lies within a radius, what a line passes
// through, what carries given flags, whether a segment is blocked. Each is
// a short-lived local: build it, hand it to MapManager::search, read its
// result fields. Only the result lists allocate.
//
// The searches ask entities what they are through MapEntity's hooks
// (isActor, isDoor, ...), which the game's Entity answers; the map never
// sees the game's classes.

#include <cstdint>
#include <vector>

#include "engine/map/map_search.h"
#include "engine/math/vec3.h"

// An object touching a box. The result is the last touching object, in walk
// order, of the first sub-cell that holds one; it is not the nearest.
class TouchSearch : public MapSearch {
 public:
  explicit TouchSearch(const MapBox& box, MapObjectCore* exclude = nullptr) : MapSearch(box, exclude) {}
  void visit(MapObjectCore* object) override;

  // 0: only placed objects (tile placements) count.
  std::uint8_t includeEntities = 1;
  // Non-zero: low objects count at their full height.
  std::uint8_t fullHeight = 0;
  MapObjectCore* hit = nullptr;
};

// Every object touching a box, in visiting order.
class ListCollision : public MapSearch {
 public:
  explicit ListCollision(const MapBox& box, MapObjectCore* exclude = nullptr) : MapSearch(box, exclude) {}
  void visit(MapObjectCore* object) override;
  bool isEmpty() const { return results.empty(); }

  std::vector<MapObjectCore*> results;
  // Non-zero: placed objects are ignored.
  std::uint8_t skipPlaced = 0;
};

// The entities whose position lies within a radius of a point. box must
// cover the sphere in map units: the walk finds nothing outside it. Its
// admission is its own: placed objects never count, and neither the flag
// filters nor the box test apply.
class SphereSearch : public MapSearch {
 public:
  SphereSearch(const Vec3& centre, float radius, const MapBox& box, MapObjectCore* exclude = nullptr)
      : MapSearch(box, exclude), centre(centre), radius(radius) {}
  void visit(MapObjectCore* object) override;
  // Orders results by increasing distance from point (world units) to each
  // entity's position. Equal distances keep the walk order: the order of
  // the results decides the order of random draws in combat, so it must not
  // depend on anything but the walk.
  void sortByDistance(const Vec3& point);

  std::vector<MapObjectCore*> results;
  Vec3 centre;   // world units
  float radius;  // world units
};

// Every object overlapping one given object. Marks both with the
// intersects bit; the subject's bit stays clear when nothing overlaps it.
class CheckIntersect : public MapSearch {
 public:
  explicit CheckIntersect(MapObjectCore* subject);
  void visit(MapObjectCore* object) override;

  MapObjectCore* subject;
  std::int32_t count = 0;
};

// An object that a segment passes through. As with TouchSearch the result
// is the last stopping object of the first sub-cell that holds one, not the
// object nearest the start.
class LineSearch : public MapSearch {
 public:
  LineSearch(const MapPoint& start, const MapPoint& end, const MapBox& bounds,
             MapObjectCore* exclude = nullptr, MapObjectCore* exclude2 = nullptr)
      : MapSearch(start, end, bounds, exclude, exclude2) {}
  void visit(MapObjectCore* object) override;

  MapObjectCore* hit = nullptr;
  // 0: only placed objects stop the search (lines of sight pass entities).
  std::uint8_t stopAtEntities = 1;
};

// Every object carrying one of the mask's flag bits.
class FlagSearch : public MapSearch {
 public:
  FlagSearch(const MapBox& box, std::uint16_t mask, MapObjectCore* exclude = nullptr);
  void visit(MapObjectCore* object) override;

  std::vector<MapObjectCore*> results;
  std::uint16_t mask;
};

// Whether a segment is blocked (done), and how many soft obstacles it
// crosses: objects with the soft flag and actors are passed and counted,
// anything else blocks. The rest of the sub-cell in which the segment was
// blocked is still visited and still counts.
class BlockSearch : public MapSearch {
 public:
  BlockSearch(const MapPoint& start, const MapPoint& end, const MapBox& bounds,
              MapObjectCore* exclude = nullptr, MapObjectCore* exclude2 = nullptr)
      : MapSearch(start, end, bounds, exclude, exclude2) {}
  void visit(MapObjectCore* object) override;

  std::int32_t passCount = 0;
};
