#pragma once
// Every moving actor's path search: an incremental A* over the map's cells
// (a quarter of a world unit each) that creates a bounded number of nodes
// per think, resumes at the next think, and turns what it found into a
// short list of corner points. The map's direction search says where the
// actor's box can stand, step up, step down or climb from a cell; two
// touch searches smooth the result. The movement step walks the corner
// points, asks for a point a given distance ahead and asks for a local
// detour when the way is blocked. A finished search is saved with its
// actor as a byte record (write, read).
//
// Nodes live in a deque, so their addresses never move and parents,
// successors and the sets hold plain pointers. The open and closed sets are
// ordered by a 64-bit cell key; the queue orders open-set entries by
// f = g + h and, among equal f, keeps the entry inserted first. A lowered g
// does not re-key the queue entry: it keeps the f it was entered with.

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <vector>

#include "engine/map/map_box.h"
#include "engine/math/normalised_memo.h"
#include "engine/math/vec3.h"

class BIStream;
class BOStream;
class MapObjectCore;
class Profile;

struct PathNode {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  // Cost from the start, heuristic to the search goal.
  std::int32_t g = 0;
  std::int32_t h = 0;
  // Null for the start node.
  PathNode* parent = nullptr;
  // Every neighbour this node reached, known ones included.
  std::vector<PathNode*> successors;
};

class PathFinder {
 public:
  using Path = std::list<MapPoint>;

  // A new search from start to goal (cells) for a box of boxExtent cells;
  // the owner's map object is left out of every map search. The tolerance
  // is in world units: a node within it of the goal ends the search. The
  // three switches go to the direction search: climbSupport finds ladders,
  // nearFlag counts other actors as obstacles, lenientFlag lets the walker
  // pass unlocked doors. Runs the first think's search at once.
  PathFinder(const MapPoint& start, const MapPoint& goal, const MapPoint& boxExtent, MapObjectCore* owner,
             std::int32_t perThinkBudget, std::int32_t totalLimit, bool acceptBest, float tolerance,
             bool climbSupport, bool nearFlag, bool lenientFlag);
  // An empty, finished path finder that a saved one is read into.
  PathFinder(const MapPoint& boxExtent, MapObjectCore* owner, bool climbSupport);
  PathFinder(const PathFinder&) = delete;
  PathFinder& operator=(const PathFinder&) = delete;

  // One think's share of the search, as the actor's think runs it: a search
  // with its abort flag set finishes without searching; otherwise the
  // budget is held to what the total limit leaves, the search runs, and a
  // search that finished releases its working sets. Answers whether the
  // search is finished.
  bool advance();
  // One step of the search: until the goal is reached, the open set runs
  // dry or the think's budget of new nodes is spent. A think ends after the
  // node whose neighbours spent the budget, so that a search spread over
  // thinks expands the very nodes one uninterrupted search does.
  void search();
  // Empties the open and closed sets, the queue and the node store; the
  // path stays.
  void reset();

  // Walking is over: the current point is the end of the path.
  bool isFinished() const { return current_ == path_.end(); }
  // The current cell, (0, 0, 0) when finished.
  MapPoint currentPoint() const;
  // The last cell of the path, (0, 0, 0) for an empty path.
  MapPoint finalPoint() const;
  // The unit vector (world units) from `from` to the current point, stored
  // as the last direction; when finished the last direction. When the
  // current point lies at another height, the last climbable object next to
  // the box at `from` becomes the climb object.
  //
  // Inline, as is pointAhead's first stretch: a walker asks both every
  // step, and a call that takes and returns its vectors through memory
  // waits on loads of values it has just stored in pieces.
  __attribute__((always_inline)) Vec3 direction(const Vec3& from) {
    climbObject = nullptr;
    if (!isFinished()) {
      const Vec3 d = toWorld(*current_) - from;
      if (d.y != 0.0f) {
        climbDirection(from, d);
      } else {
        // A walker asks from the same spot twice: at the end of one step
        // and the start of the next.
        const Vec3 unit = levelDirection_(d);
        lastDirection.x = unit.x;
        lastDirection.y = unit.y;
        lastDirection.z = unit.z;
      }
    }
    return lastDirection;
  }
  // The world point `distance` further along the path from `from`; the
  // current point moves past every point reached. When finished, from.
  __attribute__((always_inline)) Vec3 pointAhead(const Vec3& from, float distance) {
    // Most steps of a walk end on level ground short of the current point.
    if (!isFinished()) {
      const Vec3 toPoint = toWorld(*current_) - from;
      if (toPoint.y == 0.0f && !(distance * distance >= dot(toPoint, toPoint))) {
        const Vec3 d = direction(from);
        return from + d * distance;
      }
    }
    return pointAheadAlong(from, distance);
  }
  // Marks the current point, where a detour will join the path.
  void markCurrent() { marked_ = current_; }
  // A local detour from newStart around a blocked stretch: the points before
  // the marked one go, the current point moves skipCount + 1 points on and
  // the points before it go; the search then runs to the first remaining
  // point (or the requested goal) without smoothing, counting other actors,
  // and its cells join the kept points. One that finds nothing leaves the
  // way from the marked point on as it was.
  void repath(const MapPoint& newStart, std::int32_t perThinkBudget, std::int32_t totalLimit,
              std::int32_t skipCount, float tolerance);
  // World units along the path from the cell through every point to the
  // last; 0 while searching or for an empty path.
  float length(const MapPoint& from) const;

  // The byte record of a finished path finder. read bounds the point count
  // by the bytes left and holds the current index to the point count; a
  // record that does not fit fails and leaves an empty, finished path.
  bool write(BOStream& output) const;
  bool read(BIStream& input);

  // ---- The search's arithmetic.

  // y × 2^32 + x × 2^16 + z, wrapping as two's complement does.
  static std::int64_t cellKey(std::int32_t x, std::int32_t y, std::int32_t z);
  // 1 for a pure height change, 8 for one changed ground axis, 10 for two.
  static std::int32_t stepCost(std::int32_t fromX, std::int32_t fromZ, std::int32_t toX, std::int32_t toZ);
  static std::int32_t stepCost(const PathNode& from, const PathNode& to) {
    return stepCost(from.x, from.z, to.x, to.z);
  }
  // 10 × (|dx| + |dz| + |dy| − [dy ≠ 0]) to the search goal: one level of
  // height is free.
  std::int32_t heuristic(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // The integer square root by Newton's iteration from half the value.
  static std::int32_t integerLength(std::int64_t squared);
  // Cells to world units.
  static Vec3 toWorld(const MapPoint& cell) {
    return Vec3{static_cast<float>(cell.x) * 0.25f, static_cast<float>(cell.y) * 0.25f,
                static_cast<float>(cell.z) * 0.25f};
  }

  const Path& path() const { return path_; }
  std::int32_t nodesUsed() const { return nodesUsed_; }
  std::size_t nodeCount() const { return nodes_.size(); }

  // The fields, in their order.
  std::int32_t toleranceSquared = 0;
  std::int32_t perThinkBudget = 0;
  MapObjectCore* owner = nullptr;
  Vec3 lastDirection;
  bool acceptBest = false;
  MapPoint start;
  MapPoint boxExtent;
  std::int32_t totalLimit = 0;
  bool noSmoothing = false;
  bool climbSupport = false;
  bool nearFlag = false;
  // The last climbable object found next to the walker by direction.
  MapObjectCore* climbObject = nullptr;
  // The search ended with the start node alone closed: the box cannot move.
  bool startBlocked = false;
  bool lenientFlag = false;
  float tolerance = 0.0f;
  // The search is done (or idle).
  bool searchFinished = true;
  // Finish at the next think without searching; set when a search found
  // nothing.
  bool abort = false;
  MapPoint reservedPoint;
  MapPoint requestedGoal;
  MapPoint searchGoal;

 private:
  using NodeSet = std::map<std::int64_t, PathNode*>;

  // The start node with its open-set and queue entries.
  void openStart();
  PathNode* createNode(const MapPoint& cell, std::int32_t g, PathNode* parent);
  // The goal test: the goal cell, or closer than the tolerance.
  bool reachesGoal(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // A lowered g passes on to every successor it improves, depth first.
  void propagate(PathNode* node);
  // The closed node with the smallest heuristic, the first in key order.
  PathNode* bestClosedNode() const;
  // Ends a search that found nothing to walk to.
  void endEmpty();
  void buildPath(PathNode* end);
  void smooth(PathNode* end);
  bool tryShortcut(PathNode* p, const MapPoint& previousStep);
  // Whether a box at these cells touches anything but the owner.
  bool touches(const MapBox& box) const;
  MapBox boxAt(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // direction toward a current point at another height (d from `from`):
  // the climb object is looked for and d normalised is the last direction.
  void climbDirection(const Vec3& from, const Vec3& d);
  // pointAhead's walk along the points, past as many as the distance
  // reaches.
  Vec3 pointAheadAlong(const Vec3& from, float distance);

  Path path_;
  Path::iterator current_;
  Path::iterator marked_;
  NodeSet open_;
  NodeSet closed_;
  std::multimap<std::int32_t, NodeSet::iterator> queue_;
  std::int32_t nodesUsed_ = 0;
  std::deque<PathNode> nodes_;
  // Normalises the level offsets of direction.
  NormalisedMemo levelDirection_;
};

// The profile section of path searches ("PathFind").
Profile& pathFindProfile();
