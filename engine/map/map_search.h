#pragma once
// The base of every spatial query on the map. A search is a small visitor
// that carries a box (or a segment with its bounding box), a stamp, two
// filter switches and a done flag; MapManager::search walks the regions its
// box touches and each region hands the objects of the sub-cells it covers
// to visit. The kinds of search derive from it and apply the common
// admission before their own work.

#include <cstdint>

#include "engine/map/map_box.h"

class MapManager;
class MapObjectCore;

// The one stamp counter of the searches and the depth sort; starts at 1.
extern std::int32_t searchStampCounter;
// Advances the counter and answers the new value (wrapping past the top).
std::int32_t nextSearchStamp();
// Takes count stamps at once (count > 0) and answers the first of them.
std::int32_t takeSearchStamps(std::uint32_t count);

// The maps whose objects carry the counter's stamps. The depth sort takes
// stamps every frame, so the counter runs round within hours of drawing:
// an object still marked with a stamp of the last round would be passed
// over by the search that takes that stamp again, at a point of the game
// set by how many frames this peer drew. So whenever the counter enters
// one half of its range, every object of these maps still marked with a
// stamp of that half (given half a round or more ago) is set back to 0.
void addStampedMap(MapManager* map);
void removeStampedMap(MapManager* map);
// A map's part of that: the object's stamp set back to 0 when it lies in
// the half of the range that holds half, or whatever it is when every.
void forgetOldStamp(MapObjectCore& object, std::uint32_t half, bool every);
// An object coming (back) onto a map was passed over while it was away: a
// stamp that the counter has yet to reach in its present half is set back
// to 0.
void forgetStampAhead(MapObjectCore& object);

class MapSearch {
 public:
  // A box search: the box normalised, both exclusions off but 0x0800 taken,
  // a new stamp (never 0, the stamp of objects no search has examined). The
  // excluded object takes the stamp, so the walk passes over it.
  explicit MapSearch(const MapBox& box, MapObjectCore* exclude = nullptr);
  // A segment search: the segment, its bounding box normalised, neither
  // flagged kind taken, a new stamp; each excluded object takes the stamp.
  MapSearch(const MapPoint& start, const MapPoint& end, const MapBox& bounds,
            MapObjectCore* exclude = nullptr, MapObjectCore* exclude2 = nullptr);
  // A copy keeps the stamp: it passes over what the copied search examined.
  MapSearch(const MapSearch& other) = default;
  MapSearch& operator=(const MapSearch& other) = default;
  virtual ~MapSearch() = default;

  // Called by the walk for each object met, possibly several times for one
  // object (it may stand in several sub-cells).
  virtual void visit(MapObjectCore* object) = 0;

  // The common admission, after the kind's own check: the two flag filters,
  // then the stamp (set here, before the geometric test, so an object is
  // examined once), then the box or segment test. With lowObjectRule, a low
  // object (0x0004) counts only with the lower five twelfths of its height
  // unless withFlag0001 is set.
  bool admits(MapObjectCore* object, bool lowObjectRule = true);
  // The box an object is tested with: its own, lowered for a low object
  // when the rule applies.
  MapBox testBox(const MapObjectCore& object, bool lowObjectRule = true) const;

  // 0: objects whose flags carry 0x0800 are ignored.
  std::uint8_t withFlag0800 = 1;
  // 0: objects whose flags carry 0x0001 are ignored and the low-object rule
  // applies; otherwise they are examined and every object at full height.
  std::uint8_t withFlag0001 = 0;
  // Set by visit to end the walk. The walk reads it after each sub-cell and
  // each region, so the rest of the current sub-cell is still visited.
  std::uint8_t done = 0;
  // The bounding box: the walk visits only the regions and sub-cells that
  // overlap it; with useBox it is also the test box.
  MapBox box;
  MapSegment segment;
  std::int32_t stamp = 0;
  // 1: test against box; 0: against segment.
  std::uint8_t useBox = 1;
};

// Clips the segment to the box, half-open on each axis (x0 <= x < x1 ...),
// in integers with every division truncating toward zero. Answers whether
// they meet; clipped receives the part inside, or six zeros when they do
// not meet. The answer, not the coordinates, tells a miss: a segment that
// meets the box only at (0, 0, 0) is a hit.
bool clipSegmentToBox(const MapSegment& segment, const MapBox& box, MapSegment& clipped);
