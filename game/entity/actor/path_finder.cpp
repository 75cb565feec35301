/*
 * Finds a way for a box through a grid of quarter-unit cells with an A* search, then hands out the
 * points of that way as the walker moves. The search runs in slices: the first constructor and
 * repath open the start cell and run one slice, and advance runs further ones until searchFinished
 * is set. A search that finds nothing sets abort; otherwise buildPath turns the chain of parent
 * links into path_, a list of turning points. current_ is the point being walked to, and marked_
 * is where repath cuts off the part already walked. A saved record holds the path and the place on
 * it, but none of the search nodes.
 */
#include "game/entity/actor/path_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/map/dir_search.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/profile/profile.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/base_entity.h"

namespace {

// A neighbour number unpacks into a step of -1 to 1 on the ground axes and -2 to 1 in height, so a
// step may drop two cells but climb only one. Number 0 is (-1, -2, -1), 22 is (0, 1, 0) and 35 is
// (1, 1, 1). The numbering has to match the order of DirSearch's cells.
int stepX(int n) { return n / 12 - 1; }
int stepY(int n) { return (n % 12) / 3 - 2; }
int stepZ(int n) { return n % 3 - 1; }

std::int32_t clampUnit(std::int32_t v) { return std::clamp(v, -1, 1); }

// Differences of cells that may come from a saved game: in 64 bits.
std::int64_t difference(std::int32_t a, std::int32_t b) { return std::int64_t{a} - std::int64_t{b}; }

// The squared tolerance in cells from world units.
std::int32_t squaredCells(float tolerance) {
  // Truncated to whole cells before squaring: a tolerance of 0.6 is 2.4 cells, taken as 2, and
  // gives 4. One below 0.25 gives 0, which leaves only the exact goal cell.
  const std::int64_t cells = truncateSaturated(4.0f * tolerance);
  return clampToInt32(static_cast<__int128>(cells) * cells);
}

// The step from a to b when its integer length is 1, else (0, 0, 0).
MapPoint unitStep(const PathNode& a, const PathNode& b) {
  const std::int64_t dx = difference(b.x, a.x), dy = difference(b.y, a.y), dz = difference(b.z, a.z);
  const __int128 squared =
      static_cast<__int128>(dx) * dx + static_cast<__int128>(dy) * dy + static_cast<__int128>(dz) * dz;
  // Squares of 1 to 3 have the integer length 1, so diagonals count as unit steps while a drop of
  // two cells (4) does not. Leaving here also keeps the 128-bit value from being cut by the cast
  // below.
  if (squared > 3) return MapPoint{};
  if (PathFinder::integerLength(static_cast<std::int64_t>(squared)) != 1) return MapPoint{};
  return MapPoint{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                  static_cast<std::int32_t>(dz)};
}

Profile& smoothProfile() {
  static Profile section("Path Smooth");
  return section;
}

void writeCell(BOStream& output, const MapPoint& cell) { output << cell.x << cell.y << cell.z; }

// Must read in the order writeCell writes. It does not test the stream, so the caller checks
// failed() before using the cell.
MapPoint readCell(BIStream& input) {
  MapPoint cell;
  input >> cell.x >> cell.y >> cell.z;
  return cell;
}

}  // namespace

Profile& pathFindProfile() {
  static Profile section("PathFind");
  return section;
}

// ---- Construction.

PathFinder::PathFinder(const MapPoint& start, const MapPoint& goal, const MapPoint& boxExtent,
                       MapObjectCore* owner, std::int32_t perThinkBudget, std::int32_t totalLimit,
                       bool acceptBest, float tolerance, bool climbSupport, bool nearFlag, bool lenientFlag)
    : toleranceSquared(squaredCells(tolerance)),
      perThinkBudget(std::min(perThinkBudget, totalLimit)),
      owner(owner),
      acceptBest(acceptBest),
      start(start),
      boxExtent(boxExtent),
      totalLimit(totalLimit),
      climbSupport(climbSupport),
      nearFlag(nearFlag),
      lenientFlag(lenientFlag),
      tolerance(tolerance),
      requestedGoal(goal),
      searchGoal(goal) {
  // Set before advance, which may finish the search at once and move both in buildPath. While a
  // search is paused they stay at the end, so there is nothing to walk yet.
  current_ = marked_ = path_.end();
  openStart();
  advance();
}

// Opens no search and leaves the path empty; read can then fill the object from a record.
PathFinder::PathFinder(const MapPoint& boxExtent, MapObjectCore* owner, bool climbSupport)
    : owner(owner), boxExtent(boxExtent), climbSupport(climbSupport) {
  current_ = marked_ = path_.end();
}

void PathFinder::openStart() {
  PathNode* node = createNode(start, 0, nullptr);
  const auto entry = open_.emplace(cellKey(node->x, node->y, node->z), node).first;
  // With g at 0 the start's f is its h alone. The queue holds iterators into open_, so an entry
  // must leave both together.
  queue_.emplace(node->h, entry);
  searchFinished = false;
}

PathNode* PathFinder::createNode(const MapPoint& cell, std::int32_t g, PathNode* parent) {
  // Parents, successors and both node sets refer to nodes by address, so nodes_ must be a
  // container that does not move its elements as it grows.
  PathNode& node = nodes_.emplace_back();
  node.x = cell.x;
  node.y = cell.y;
  node.z = cell.z;
  node.g = g;
  node.h = heuristic(cell.x, cell.y, cell.z);
  node.parent = parent;
  return &node;
}

// ---- The arithmetic.

std::int64_t PathFinder::cellKey(std::int32_t x, std::int32_t y, std::int32_t z) {
  // Unsigned, so that far cells wrap instead of overflowing; the bits are
  // those of the signed multiply-adds.
  std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::int64_t>(y)) * (std::uint64_t{1} << 32);
  // Height takes the bits from 32 up, x those from 16 and z the lowest: x 2, y 1, z 3 gives
  // 4294967296 + 131072 + 3.
  key += static_cast<std::uint64_t>(static_cast<std::int64_t>(x)) * (std::uint64_t{1} << 16);
  key += static_cast<std::uint64_t>(static_cast<std::int64_t>(z));
  return static_cast<std::int64_t>(key);
}

// A diagonal ground step costs 10, a straight one 8, and a purely vertical one 1. Height gained or
// lost along with a ground move adds nothing. Every cost is above zero, which keeps parent links
// from closing into a ring.
std::int32_t PathFinder::stepCost(std::int32_t fromX, std::int32_t fromZ, std::int32_t toX,
                                  std::int32_t toZ) {
  const bool xChanges = fromX != toX, zChanges = fromZ != toZ;
  if (xChanges && zChanges) return 10;
  if (xChanges || zChanges) return 8;
  return 1;
}

// Ten for each cell of distance along the three axes, with the first cell of height free: 3 in x,
// 2 in z and 1 in y give 50. A straight step costs 8 but brings the goal 10 nearer, so the
// estimate can exceed the real cost: the search leans toward the goal and does not promise the
// cheapest way.
std::int32_t PathFinder::heuristic(std::int32_t x, std::int32_t y, std::int32_t z) const {
  const std::int64_t dx = std::llabs(difference(x, searchGoal.x));
  const std::int64_t dy = std::llabs(difference(y, searchGoal.y));
  const std::int64_t dz = std::llabs(difference(z, searchGoal.z));
  return clampToInt32(static_cast<__int128>(10) * (dx + dz + dy - (dy != 0 ? 1 : 0)));
}

std::int32_t PathFinder::integerLength(std::int64_t squared) {
  // Zero and one must leave here: half of either is 0, and the loop would divide by it.
  if (squared < 2) return squared < 0 ? 0 : static_cast<std::int32_t>(squared);
  std::int64_t x = squared / 2;
  for (;;) {
    // Newton's steps downward until they stop falling, which gives the root rounded down. For 10
    // the values go 5, 3, 3, and the answer is 3.
    const std::int64_t next = (x + squared / x) / 2;
    if (next >= x) break;
    x = next;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(x, 0x7fffffff));
}

bool PathFinder::reachesGoal(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // Tested apart because the comparison below is strict: with a tolerance of 0 even the goal
  // itself would fail it. With 4, a cell one diagonal away (2) counts as reached and one two cells
  // away (4) does not.
  if (x == searchGoal.x && y == searchGoal.y && z == searchGoal.z) return true;
  const __int128 dx = difference(x, searchGoal.x), dy = difference(y, searchGoal.y),
                 dz = difference(z, searchGoal.z);
  return dx * dx + dy * dy + dz * dz < toleranceSquared;
}

MapBox PathFinder::boxAt(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // A box extent read from a saved record may reach the end of the int
  // range: the far corner stops there rather than wrapping round.
  return MapBox{
      x, y, z, addSaturated(x, boxExtent.x), addSaturated(y, boxExtent.y), addSaturated(z, boxExtent.z)};
}

bool PathFinder::touches(const MapBox& box) const {
  MapManager* map = BaseEntity::map();
  // Without a map nothing is touched, which tryShortcut reads both as a free way and as a missing
  // floor.
  if (map == nullptr) return false;
  TouchSearch touch(box, owner);
  map->search(touch);
  return touch.hit != nullptr;
}

// ---- The search.

bool PathFinder::advance() {
  // Call this only while searchFinished is false. After a finished search the node sets are empty,
  // and another slice would find nothing open and set abort on a good path.
  if (abort) {
    searchFinished = true;
    return true;
  }
  // The last slice gets what is left of the limit: with 250 in total and 200 used, a budget of 100
  // becomes 50.
  perThinkBudget = std::min(perThinkBudget, totalLimit - nodesUsed_);
  search();
  // The nodes can go now because path_ holds copies of their cells.
  if (searchFinished) reset();
  return searchFinished;
}

void PathFinder::reset() {
  open_.clear();
  closed_.clear();
  queue_.clear();
  nodes_.clear();
}

// Leaves path_ untouched; abort alone tells that nothing was found.
void PathFinder::endEmpty() { abort = true; }

PathNode* PathFinder::bestClosedNode() const {
  // The closed node with the lowest estimate to the goal, whatever its cost so far. Null when
  // nothing is closed, so callers make sure that at least one node is.
  PathNode* best = nullptr;
  for (const auto& [key, node] : closed_)
    if (best == nullptr || node->h < best->h) best = node;
  return best;
}

void PathFinder::search() {
  // Every way out below counts as finished except the pause for a spent budget, which clears this
  // again.
  searchFinished = true;
  MapManager* map = BaseEntity::map();
  std::int32_t j = 1;
  for (;;) {
    if (open_.empty()) {
      if (acceptBest && !closed_.empty())
        buildPath(bestClosedNode());
      else
        endEmpty();
      return;
    }

    // The lowest f; among equal f the entry inserted first.
    const auto first = queue_.begin();
    // A node keeps the queue place of the f it was opened with, even if a cheaper way to it is
    // found later.
    const NodeSet::iterator entry = first->second;
    PathNode* node = entry->second;
    // Node and key are copied out first, since erasing from open_ ends the iterator.
    const std::int64_t key = entry->first;
    queue_.erase(first);
    open_.erase(entry);
    closed_.emplace(key, node);

    if (reachesGoal(node->x, node->y, node->z)) {
      nodesUsed_ += j;
      buildPath(node);
      return;
    }

    DirSearch neighbours(boxAt(node->x, node->y, node->z), owner, nearFlag, climbSupport, lenientFlag);
    if (map != nullptr) map->search(neighbours);
    neighbours.evaluate();
    if (neighbours.firstPassable == DirSearch::cellCount) {
      // Only the start has been expanded and it has no way out. This ends empty even with
      // acceptBest set, and startBlocked tells it apart from a goal that cannot be reached.
      if (open_.empty() && closed_.size() == 1) {
        startBlocked = true;
        endEmpty();
        return;
      }
      // A dead end elsewhere just stays closed, and the next open node is tried.
      continue;
    }

    bool budgetSpent = false;
    for (int n = neighbours.firstPassable; n < DirSearch::cellCount; ++n) {
      if (!neighbours.cells[n].passable) continue;
      // No step leads past the end of the int range.
      const std::int64_t nx = std::int64_t{node->x} + stepX(n), ny = std::int64_t{node->y} + stepY(n),
                         nz = std::int64_t{node->z} + stepZ(n);
      if (nx != clampToInt32(nx) || ny != clampToInt32(ny) || nz != clampToInt32(nz)) continue;
      const MapPoint cell{static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny),
                          static_cast<std::int32_t>(nz)};
      const std::int64_t cellId = cellKey(cell.x, cell.y, cell.z);
      PathNode* known = nullptr;
      if (const auto inOpen = open_.find(cellId); inOpen != open_.end())
        known = inOpen->second;
      else if (const auto inClosed = closed_.find(cellId); inClosed != closed_.end())
        known = inClosed->second;
      if (known != nullptr) {
        // Links to known cells are recorded too, because propagate follows successors to pass a
        // lower cost on.
        node->successors.push_back(known);
        const std::int32_t g = node->g + stepCost(*node, *known);
        // If this node has g 8 and the step costs 10, a neighbour known at 26 drops to 18 and
        // takes this node as its parent. Its successors were priced from 26, so they are lowered
        // in turn.
        if (g < known->g) {
          known->g = g;
          known->parent = node;
          propagate(known);
        }
        continue;
      }
      const std::int32_t g = node->g + stepCost(node->x, node->z, cell.x, cell.z);
      PathNode* made = createNode(cell, g, node);
      const auto opened = open_.emplace(cellId, made).first;
      queue_.emplace(clampToInt32(static_cast<__int128>(made->g) + made->h), opened);
      node->successors.push_back(made);
      // Only noted, not acted on, until the remaining neighbours are done. The node is already
      // closed and will not be expanded again, so stopping here would lose them. A slice can
      // therefore overrun its budget slightly.
      if (++j >= perThinkBudget) budgetSpent = true;
    }

    if (budgetSpent) {
      nodesUsed_ += j;
      // Below the total limit this is a pause: the sets stay as they are and the next advance goes
      // on from them. At the limit the search ends with the best node or empty.
      if (nodesUsed_ < totalLimit) {
        searchFinished = false;
        return;
      }
      if (acceptBest)
        buildPath(bestClosedNode());
      else
        endEmpty();
      return;
    }
  }
}

void PathFinder::propagate(PathNode* node) {
  // Depth first, as a recursion would go, on a stack of its own: each frame
  // is a node and the next of its successors to try.
  std::vector<std::pair<PathNode*, std::size_t>> stack{{node, 0}};
  while (!stack.empty()) {
    auto& [from, next] = stack.back();
    if (next == from->successors.size()) {
      stack.pop_back();
      continue;
    }
    PathNode* to = from->successors[next++];
    const std::int32_t g = from->g + stepCost(*from, *to);
    // Only a strict drop in cost goes deeper, so the walk ends even where successors lead back to
    // earlier nodes.
    if (g < to->g) {
      to->g = g;
      to->parent = from;
      // Adding to the stack may move its frames, so from and next must not be used after this
      // line.
      stack.emplace_back(to, 0);
    }
  }
}

// ---- The path.

void PathFinder::buildPath(PathNode* end) {
  const MapPoint endCell{end->x, end->y, end->z};
  // After repath, path_ still holds the rest of the way, beginning at the detour's goal. That
  // point is taken off so that it does not stand there twice.
  if (!path_.empty() && path_.front() == endCell) path_.pop_front();
  path_.push_front(endCell);
  if (!noSmoothing) smooth(end);

  // Keep E, E's parent and every node where the direction to the parent
  // changes; the start only when it is E's parent.
  MapPoint recorded, last;
  for (PathNode* node = end->parent; node != nullptr; node = node->parent) {
    if (node->parent != nullptr) {
      // Smoothed links can span many cells; clamping leaves just their direction, so they compare
      // with single steps.
      last = MapPoint{clampUnit(node->parent->x - node->x), clampUnit(node->parent->y - node->y),
                      clampUnit(node->parent->z - node->z)};
    }
    // For cells (0,0), (1,0), (2,0), (3,1) in x and z, the end is (3,1). Its parent (2,0) is kept,
    // (1,0) has the same direction and is dropped, and the start, which leaves the direction
    // unchanged, is dropped too. A start that is the end's parent meets a zero direction and is
    // kept.
    if (last == recorded && !(last == MapPoint{})) continue;
    recorded = last;
    path_.push_front(MapPoint{node->x, node->y, node->z});
  }

  marked_ = path_.begin();
  // A single point means that the start already satisfied the goal, so there is nothing to walk.
  if (path_.size() < 2) {
    current_ = path_.end();
    return;
  }
  current_ = path_.begin();
  direction(toWorld(start));
}

void PathFinder::smooth(PathNode* end) {
  ProfileScope profile(smoothProfile());
  MapPoint previous;
  // Goes from the end back to the start. A shortcut changes p's parent, so the loop then jumps
  // over the nodes it cut out.
  for (PathNode* p = end; p->parent != nullptr; p = p->parent) {
    tryShortcut(p, previous);
    previous = unitStep(*p, *p->parent);
  }
}

// Links p straight to an earlier node on the same row or column and height if the box fits and has
// floor along the run. From (5,5) by (4,4) to (3,5) in x and z, the last shares z with p, so the
// corner at (4,4) is dropped. On false the links stay as they were.
bool PathFinder::tryShortcut(PathNode* p, const MapPoint& previousStep) {
  // Past the straight run that continues the previous step, then on to a
  // node that shares a ground axis with p.
  PathNode* q = p->parent;
  MapPoint u = unitStep(*p, *q);
  while (u == previousStep) {
    if (q->parent == nullptr) return false;
    u = unitStep(*q, *q->parent);
    q = q->parent;
  }
  while (q->x != p->x && q->z != p->z) {
    // A chain that ends unaligned gives no straight run to test.
    if (q->parent == nullptr) return false;
    q = q->parent;
  }
  if (q->y != p->y) return false;

  // Nothing in the way of the box along the run. The far sides stop at the
  // last cell: a box as wide as the range (a damaged sprite's) must not
  // wrap round to the other end.
  const std::int32_t x0 = std::min(p->x, q->x), x1 = std::max(p->x, q->x);
  const std::int32_t z0 = std::min(p->z, q->z), z1 = std::max(p->z, q->z);
  const std::int32_t farX = addSaturated(x1, boxExtent.x), farZ = addSaturated(z1, boxExtent.z);
  if (touches(MapBox{x0, p->y, z0, farX, addSaturated(p->y, boxExtent.y), farZ})) return false;

  // Floor under every position of the run.
  const bool alongZ = p->x == q->x;
  const std::int32_t low = alongZ ? z0 : x0, high = alongZ ? z1 : x1;
  const std::int32_t below = addSaturated(p->y, -1);
  // The position at high is left out because it is p's or q's own cell. For a run from x 3 to 5,
  // the floor is tested under 3 and 4.
  for (std::int32_t c = low; c < high; ++c) {
    const MapBox floor = alongZ ? MapBox{x0, below, c, farX, p->y, addSaturated(c, boxExtent.z)}
                                : MapBox{c, below, z0, addSaturated(c, boxExtent.x), p->y, farZ};
    if (!touches(floor)) return false;
  }
  p->parent = q;
  return true;
}

// ---- Walking.

MapPoint PathFinder::currentPoint() const { return isFinished() ? MapPoint{} : *current_; }

// The (0, 0, 0) of an empty path is also a possible cell, so the value alone does not tell the two
// apart.
MapPoint PathFinder::finalPoint() const { return path_.empty() ? MapPoint{} : path_.back(); }

void PathFinder::climbDirection(const Vec3& from, const Vec3& d) {
  if (MapManager* map = BaseEntity::map()) {
    const std::int32_t x = truncateSaturated(from.x * 4.0f), y = truncateSaturated(from.y * 4.0f),
                       z = truncateSaturated(from.z * 4.0f);
    // The box is widened by one cell on each ground side to catch a ladder beside the walker: at x
    // 10 with an extent of 3 it runs from 9 to 14. If several ladders are found the last one
    // stays, and if none is, climbObject keeps its value.
    ListCollision around(
        MapBox{addSaturated(x, -1), y, addSaturated(z, -1), addSaturated(x, std::int64_t{boxExtent.x} + 1),
               addSaturated(y, boxExtent.y), addSaturated(z, std::int64_t{boxExtent.z} + 1)},
        owner);
    map->search(around);
    for (MapObjectCore* object : around.results)
      if ((object->flags & MapObjectCore::ladderFlag) != 0) climbObject = object;
  }
  lastDirection = normalised(d);
}

// Moves current_ past the points it reaches, so asking also advances the walk. With 1.0 to go and
// the next point 0.6 away, it steps onto that point and goes the remaining 0.4 toward the
// following one. At the end of the path the leftover distance is dropped.
Vec3 PathFinder::pointAheadAlong(const Vec3& from, float distance) {
  Vec3 at = from;
  while (!isFinished()) {
    const Vec3 d = direction(at);
    const Vec3 toPoint = toWorld(*current_) - at;
    const float squared = dot(toPoint, toPoint);
    // Written as a negation so that a distance that is not a number returns here and does not use
    // up the path.
    if (!(distance * distance >= squared)) return at + d * distance;
    distance -= std::sqrt(squared);
    at = toWorld(*current_);
    ++current_;
  }
  return at;
}

// Length in world units, 0.25 a cell: a leg of 3 by 4 cells adds 1.25. It runs through path_ from
// its first point, not from current_, and is 0 while the search is still going.
float PathFinder::length(const MapPoint& from) const {
  if (!searchFinished || path_.empty()) return 0.0f;
  float total = 0.0f;
  MapPoint at = from;
  for (const MapPoint& point : path_) {
    const float dx = static_cast<float>(difference(point.x, at.x));
    const float dy = static_cast<float>(difference(point.y, at.y));
    const float dz = static_cast<float>(difference(point.z, at.z));
    total += std::sqrt(dx * dx + dy * dy + dz * dz) * 0.25f;
    at = point;
  }
  return total;
}

void PathFinder::repath(const MapPoint& newStart, std::int32_t budget, std::int32_t limit,
                        std::int32_t skipCount, float newTolerance) {
  start = newStart;
  noSmoothing = true;
  nearFlag = true;
  // A detour must reach its goal, as buildPath puts it in front of the remaining points. A nearest
  // try would leave a gap between the two.
  acceptBest = false;
  startBlocked = false;
  climbObject = nullptr;
  // Set again only when this detour finds nothing.
  abort = false;
  tolerance = newTolerance;
  toleranceSquared = squaredCells(newTolerance);
  totalLimit = limit;
  perThinkBudget = std::min(budget, limit);
  // Old nodes carry estimates to the old goal, so they go before a new one is set.
  reset();
  nodesUsed_ = 0;

  // current_ is used again below, so it must not lie before marked_, and path_ must keep its other
  // iterators valid across an erase.
  path_.erase(path_.begin(), marked_);
  // The way as it stands, for a detour that finds nothing: the walker then
  // waits and walks on along it, not straight at a point the detour skipped
  // to, over whatever lies between (no floor, for one).
  const Path way = path_;
  // Drops the current point and skipCount more. With A current in A, B, C, D and a skipCount of 1,
  // C becomes the detour's goal and D follows it. If nothing is left, the requested goal is used.
  for (std::int32_t i = 0; i <= skipCount && current_ != path_.end(); ++i) ++current_;
  path_.erase(path_.begin(), current_);
  marked_ = path_.begin();
  searchGoal = path_.empty() ? requestedGoal : path_.front();

  // Already close enough to the point to rejoin at, so the rest of the way is walked without a
  // search.
  if (reachesGoal(start.x, start.y, start.z)) {
    current_ = path_.begin();
    searchFinished = true;
    return;
  }
  openStart();
  advance();
  if (abort && searchFinished) {
    // The copy replaces the list, so both iterators must be set anew. abort stays set to tell the
    // caller that the detour failed.
    path_ = way;
    current_ = marked_ = path_.begin();
    searchGoal = path_.empty() ? requestedGoal : path_.front();
  }
}

// ---- The byte record.

bool PathFinder::write(BOStream& output) const {
  // The order of fields here is the format, and read must follow it exactly. A search stored
  // unfinished has no nodes once read, so its next advance ends it empty.
  output << static_cast<std::uint32_t>(path_.size());
  std::uint32_t currentIndex = 0;
  std::uint32_t i = 0;
  for (auto it = path_.begin(); it != path_.end(); ++it, ++i) {
    writeCell(output, *it);
    if (it == current_) currentIndex = i;
  }
  // The loop above cannot meet the end of the list, so a finished walk is stored as the count
  // itself: 3 for a path of three points.
  if (isFinished()) currentIndex = static_cast<std::uint32_t>(path_.size());
  output << lastDirection.x << lastDirection.y << lastDirection.z;
  output << currentIndex;
  writeCell(output, start);
  writeCell(output, boxExtent);
  output << static_cast<std::uint8_t>(climbSupport) << static_cast<std::uint8_t>(lenientFlag);
  output << tolerance;
  output << static_cast<std::uint8_t>(searchFinished) << static_cast<std::uint8_t>(abort);
  writeCell(output, reservedPoint);
  writeCell(output, requestedGoal);
  writeCell(output, searchGoal);
  return !output.failed();
}

bool PathFinder::read(BIStream& input) {
  reset();
  path_.clear();
  current_ = marked_ = path_.end();

  std::uint32_t n = 0;
  input >> n;
  // Twelve bytes a point: a count the rest of the record cannot hold is
  // refused before anything is read (a stream that cannot tell its size
  // reads point by point until it fails).
  const std::int64_t left = input.bytesLeft();
  bool sound = !input.failed() && (left < 0 || std::int64_t{n} * 12 <= left);
  for (std::uint32_t i = 0; sound && i < n; ++i) {
    path_.push_back(readCell(input));
    sound = !input.failed();
  }

  std::uint32_t currentIndex = 0;
  std::uint8_t climb = 0, lenient = 0, finished = 0, aborted = 0;
  if (sound) {
    input >> lastDirection.x >> lastDirection.y >> lastDirection.z;
    input >> currentIndex;
    start = readCell(input);
    boxExtent = readCell(input);
    input >> climb >> lenient >> tolerance >> finished >> aborted;
    reservedPoint = readCell(input);
    requestedGoal = readCell(input);
    searchGoal = readCell(input);
    sound = !input.failed();
  }
  // A broken record leaves an empty path with its search finished, though other fields may already
  // hold values from the stream.
  if (!sound) {
    path_.clear();
    current_ = marked_ = path_.end();
    searchFinished = true;
    return false;
  }

  climbSupport = climb != 0;
  lenientFlag = lenient != 0;
  searchFinished = finished != 0;
  abort = aborted != 0;
  // Not stored but worked out again, since reachesGoal uses the squared form.
  toleranceSquared = squaredCells(tolerance);
  // An index past the points means walking is over.
  current_ = path_.begin();
  for (std::uint32_t i = 0; i < currentIndex && current_ != path_.end(); ++i) ++current_;
  // Points already walked stay in path_ until a repath cuts them off here.
  marked_ = current_;
  return true;
}
