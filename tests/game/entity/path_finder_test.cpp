// The path finder on the grid map: its arithmetic against the formulas,
// where searches end and which points the path keeps, searches spread over
// thinks, detours, walking along the path, and the byte record.

#include "game/entity/actor/path_finder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/grid_map.h"
#include "tests/support/little_endian.h"
#include "tests/support/map_scene.h"

namespace {

constexpr MapPoint walkerBox{2, 8, 2};
constexpr std::int32_t plenty = 100000;

struct Search {
  MapPoint start;
  MapPoint goal;
  std::int32_t perThink = plenty;
  std::int32_t total = plenty;
  bool acceptBest = true;
  float tolerance = 0.0f;
  bool climb = false;
  bool nearFlag = false;
};

class PathFinderTest : public ::testing::Test {
 protected:
  // A search run to its end, unless it is to stop after its first think.
  PathFinder* run(const Search& s, bool firstThinkOnly = false) {
    finders_.push_back(std::make_unique<PathFinder>(s.start, s.goal, walkerBox, nullptr, s.perThink, s.total,
                                                    s.acceptBest, s.tolerance, s.climb, s.nearFlag, false));
    PathFinder* finder = finders_.back().get();
    for (int think = 0; !firstThinkOnly && think < 10000 && !finder->searchFinished; ++think)
      finder->advance();
    return finder;
  }

  static std::vector<MapPoint> points(const PathFinder& finder) {
    return std::vector<MapPoint>(finder.path().begin(), finder.path().end());
  }

  WorldScope scope;
  GridMap grid{scope.world.mapManager()};
  std::vector<std::unique_ptr<PathFinder>> finders_;
};

std::string bytesOf(const PathFinder& finder) {
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    EXPECT_TRUE(finder.write(output));
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

bool readFrom(PathFinder& finder, const std::string& bytes) {
  BIStream input(false,
                 new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  return finder.read(input);
}

TEST(PathFinderArithmetic, CostsHeuristicKeysAndLengthsFollowTheirFormulas) {
  // Steps: 10 diagonal, 8 straight, 1 for a pure change of height, which
  // adds nothing to the other two.
  const struct {
    MapPoint from, to;
    std::int32_t cost;
  } steps[] = {
      {{5, 0, 5}, {6, 0, 6}, 10}, {{5, 0, 5}, {4, 0, 6}, 10}, {{5, 0, 5}, {6, 0, 5}, 8},
      {{5, 0, 5}, {5, 0, 4}, 8},  {{5, 0, 5}, {5, 1, 5}, 1},  {{5, 0, 5}, {5, -2, 5}, 1},
      {{5, 0, 5}, {6, 1, 6}, 10}, {{5, 0, 5}, {6, -1, 5}, 8},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.to.x << "," << s.to.y << "," << s.to.z);
    EXPECT_EQ(PathFinder::stepCost(s.from.x, s.from.z, s.to.x, s.to.z), s.cost);
  }

  // h = 10 (|dx| + |dz| + |dy| - [dy != 0]) to the search goal (7, 3, 7).
  PathFinder finder(walkerBox, nullptr, false);
  finder.searchGoal = MapPoint{7, 3, 7};
  const struct {
    MapPoint at;
    std::int32_t h;
  } heuristics[] = {
      {{7, 3, 7}, 0},  {{7, 4, 7}, 0},  {{7, 1, 7}, 10},  {{4, 3, 7}, 30},
      {{4, 3, 9}, 50}, {{4, 0, 9}, 70}, {{10, 5, 3}, 80},
  };
  for (const auto& c : heuristics) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    EXPECT_EQ(finder.heuristic(c.at.x, c.at.y, c.at.z), c.h);
  }

  // y × 2^32 + x × 2^16 + z in signed 64 bits.
  EXPECT_EQ(PathFinder::cellKey(1, 2, 3), 2LL * 4294967296LL + 65536LL + 3);
  EXPECT_EQ(PathFinder::cellKey(-1, 0, 0), -65536LL);
  EXPECT_EQ(PathFinder::cellKey(0, -1, 5), -4294967296LL + 5);
  EXPECT_EQ(PathFinder::cellKey(0, 0, -1), -1LL);
  // Keys order by height first, then x, then z.
  EXPECT_LT(PathFinder::cellKey(39, 0, 39), PathFinder::cellKey(0, 1, 0));
  EXPECT_LT(PathFinder::cellKey(3, 0, 39), PathFinder::cellKey(4, 0, 0));

  const std::int64_t squares[][2] = {{0, 0}, {1, 1},  {2, 1},  {3, 1},  {4, 2},  {8, 2},
                                     {9, 3}, {15, 3}, {16, 4}, {24, 4}, {25, 5}, {1000000000000LL, 1000000}};
  for (const auto& c : squares) EXPECT_EQ(PathFinder::integerLength(c[0]), c[1]) << c[0];
}

TEST_F(PathFinderTest, ACorridorKeepsTheCellBeforeTheGoalAndTheGoal) {
  const PathFinder* corridor = run({{2, 1, 10}, {12, 1, 10}});
  EXPECT_EQ(points(*corridor), (std::vector<MapPoint>{{11, 1, 10}, {12, 1, 10}}));
  EXPECT_EQ(corridor->currentPoint(), (MapPoint{11, 1, 10}));
  EXPECT_FALSE(corridor->isFinished());
  // From the start cell: 9 cells to the first point, 1 to the goal.
  EXPECT_FLOAT_EQ(corridor->length({2, 1, 10}), 2.5f);

  const PathFinder* straight = run({{2, 1, 10}, {3, 1, 10}});
  EXPECT_EQ(points(*straight), (std::vector<MapPoint>{{2, 1, 10}, {3, 1, 10}}));
  const PathFinder* diagonal = run({{2, 1, 10}, {3, 1, 11}});
  EXPECT_EQ(points(*diagonal), (std::vector<MapPoint>{{2, 1, 10}, {3, 1, 11}}));
}

TEST_F(PathFinderTest, AGoalWithinToleranceEndsAtTheFirstNodeInsideIt) {
  // Tolerance 1.0: (trunc 4)^2 = 16 cells squared; the straight run
  // reaches (11, 1, 10), 3 cells short (9 < 16), before any other node.
  const PathFinder* near = run({{2, 1, 10}, {14, 1, 10}, plenty, plenty, true, 1.0f});
  EXPECT_EQ(near->toleranceSquared, 16);
  EXPECT_EQ(points(*near), (std::vector<MapPoint>{{10, 1, 10}, {11, 1, 10}}));

  // A start already within tolerance: one point, nothing to walk.
  const PathFinder* there = run({{10, 1, 10}, {11, 1, 10}, plenty, plenty, true, 0.5f});
  EXPECT_EQ(points(*there), (std::vector<MapPoint>{{10, 1, 10}}));
  EXPECT_TRUE(there->isFinished());
  EXPECT_EQ(there->currentPoint(), (MapPoint{}));
}

TEST_F(PathFinderTest, AnUnreachableGoalEndsAtTheSmallestHeuristicFirstInKeyOrder) {
  // On top of the platform without climbing: the nearest ground is four
  // cells from the goal's column on two sides, (34, 1, 38) and (38, 1, 34);
  // the first in key order wins.
  const PathFinder* best = run({{2, 1, 10}, {34, 9, 34}});
  EXPECT_EQ(best->finalPoint(), (MapPoint{34, 1, 38}));
  EXPECT_FALSE(best->abort);

  const PathFinder* none = run({{2, 1, 10}, {34, 9, 34}, plenty, plenty, false});
  EXPECT_TRUE(none->path().empty());
  EXPECT_TRUE(none->isFinished());
  EXPECT_TRUE(none->abort);
  EXPECT_FALSE(none->startBlocked);

  // A total limit cut short with accept-best: the search stops with the
  // closed node nearest by the heuristic.
  const PathFinder* cut = run({{2, 1, 10}, {36, 1, 10}, 50, 200});
  EXPECT_TRUE(cut->searchFinished);
  EXPECT_GE(cut->nodesUsed(), 200);
  EXPECT_FALSE(cut->path().empty());
  EXPECT_LT(cut->finalPoint().x, 20);
}

TEST_F(PathFinderTest, AStartThatCannotMoveIsBlocked) {
  // Floating above the floor: no ground, no ladder, nothing below.
  const PathFinder* floating = run({{10, 6, 10}, {20, 1, 30}});
  EXPECT_TRUE(floating->startBlocked);
  EXPECT_TRUE(floating->abort);
  EXPECT_TRUE(floating->isFinished());
  EXPECT_TRUE(floating->path().empty());
}

TEST_F(PathFinderTest, ASearchSpreadOverThinksFindsThePathOfOneUninterruptedSearch) {
  // Round the north end of the wall to its east side.
  const PathFinder* whole = run({{4, 1, 6}, {36, 1, 8}});
  PathFinder spread({4, 1, 6}, {36, 1, 8}, walkerBox, nullptr, 7, plenty, true, 0.0f, false, false, false);
  int thinks = 1;
  while (!spread.searchFinished) {
    spread.advance();
    ++thinks;
  }
  EXPECT_GT(thinks, 20);
  EXPECT_EQ(spread.finalPoint(), (MapPoint{36, 1, 8}));
  EXPECT_EQ(points(spread), points(*whole));
  // The way round: every point west of the wall lies south of its end, and
  // the path crosses x = 20 only north of it.
  for (auto it = whole->path().begin(); std::next(it) != whole->path().end(); ++it) {
    const MapPoint& a = *it;
    const MapPoint& b = *std::next(it);
    if ((a.x < 21) != (b.x < 21)) {
      EXPECT_GE(a.z, 28);
      EXPECT_GE(b.z, 28);
    }
  }
}

TEST_F(PathFinderTest, ClimbingFindsTheLadderAndReachesThePlatform) {
  PathFinder* up = run({{22, 1, 33}, {34, 9, 34}, plenty, plenty, true, 0.0f, true});
  EXPECT_EQ(up->finalPoint(), (MapPoint{34, 9, 34}));
  // Walking it: the stretch that changes height finds the ladder beside the
  // walker.
  Vec3 at = PathFinder::toWorld({22, 1, 33});
  bool sawLadder = false;
  for (int i = 0; i < 400 && !up->isFinished(); ++i) {
    at = up->pointAhead(at, 0.1f);
    up->direction(at);
    if (up->climbObject != nullptr) {
      EXPECT_EQ(up->climbObject->box, GridMap::ladder);
      sawLadder = true;
    }
  }
  EXPECT_TRUE(sawLadder);
  EXPECT_TRUE(up->isFinished());
}

TEST_F(PathFinderTest, SmoothingStraightensWhatTheTouchTestFindsFree) {
  // A low object sunk into the ground: the direction search meets it at its
  // full height and goes round; the touch tests count only its lower five
  // twelfths, which lie below the floor, so the straight line is free.
  grid.scene.place(MapBox{9, -6, 6, 13, 6, 14}, MapObjectCore::lowObjectFlag);
  // The goal takes the start as its parent: both stay.
  const PathFinder* smoothed = run({{2, 1, 9}, {18, 1, 9}});
  EXPECT_EQ(points(*smoothed), (std::vector<MapPoint>{{2, 1, 9}, {18, 1, 9}}));
  // The same search without smoothing keeps its corners round the object.
  PathFinder* rough = run({{2, 1, 9}, {18, 1, 9}, 1}, true);
  ASSERT_FALSE(rough->searchFinished);
  rough->noSmoothing = true;
  while (!rough->advance()) {
  }
  EXPECT_GT(rough->path().size(), 2u);
  for (const MapPoint& p : rough->path())
    EXPECT_FALSE((MapBox{p.x, p.y, p.z, p.x + 2, p.y + 8, p.z + 2}.overlaps(MapBox{9, -6, 6, 13, 6, 14})));
}

TEST_F(PathFinderTest, PointAheadWalksPastEveryPointItReaches) {
  PathFinder* walk = run({{2, 1, 10}, {12, 1, 10}});
  const Vec3 from = PathFinder::toWorld({2, 1, 10});
  Vec3 p = walk->pointAhead(from, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 1.5f);
  EXPECT_FLOAT_EQ(p.z, 2.5f);
  EXPECT_EQ(walk->currentPoint(), (MapPoint{11, 1, 10}));
  EXPECT_EQ(walk->lastDirection, (Vec3{1.0f, 0.0f, 0.0f}));
  // 2.25 to the first point, 0.05 on toward the goal.
  p = walk->pointAhead(from, 2.3f);
  EXPECT_NEAR(p.x, 2.8f, 1e-5f);
  EXPECT_EQ(walk->currentPoint(), (MapPoint{12, 1, 10}));
  // Past the end: the last point, and walking is over.
  p = walk->pointAhead(p, 5.0f);
  EXPECT_EQ(p, PathFinder::toWorld({12, 1, 10}));
  EXPECT_TRUE(walk->isFinished());
  EXPECT_EQ(walk->pointAhead(p, 1.0f), p);
  EXPECT_EQ(walk->direction(p), (Vec3{1.0f, 0.0f, 0.0f}));
}

// Walking asks for the point ahead and the direction every step: both go
// by the rule bit for bit, whichever stretch ends the step (short of the
// current point, past one or several points, climbing, at the end). The
// rule: from where the walker stands toward each point in turn, the unit
// vector to it is the last direction; a point within the distance is
// passed and the rest of the distance goes on toward the next.
TEST_F(PathFinderTest, PointAheadAndDirectionFollowTheRuleBitForBit) {
  const auto bits = [](const Vec3& v) {
    return std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                                      std::bit_cast<std::uint32_t>(v.z)};
  };
  const struct {
    Search search;
    float stride;
  } walks[] = {
      {{{2, 1, 10}, {12, 1, 10}}, 0.3f},
      {{{2, 1, 4}, {30, 1, 21}}, 0.23f},
      {{{2, 1, 4}, {30, 1, 21}}, 1.7f},
      {{{22, 1, 33}, {34, 9, 34}, plenty, plenty, true, 0.0f, true}, 0.1f},
      {{{22, 1, 33}, {34, 9, 34}, plenty, plenty, true, 0.0f, true}, 0.35f},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(testing::Message() << w.search.goal.x << "," << w.search.goal.z << " stride " << w.stride);
    PathFinder* finder = run(w.search);
    const std::vector<MapPoint> p = points(*finder);
    ASSERT_GE(p.size(), 2u);
    ASSERT_EQ(finder->currentPoint(), p[0]);
    std::size_t next = 0;
    Vec3 at = PathFinder::toWorld(w.search.start), model = at;
    int steps = 0;
    for (; steps < 2000 && !finder->isFinished(); ++steps) {
      at = finder->pointAhead(at, w.stride);
      float distance = w.stride;
      Vec3 direction = finder->lastDirection;
      while (next < p.size()) {
        const Vec3 toPoint = PathFinder::toWorld(p[next]) - model;
        direction = normalised(toPoint);
        const float squared = dot(toPoint, toPoint);
        if (!(distance * distance >= squared)) {
          model = model + direction * distance;
          break;
        }
        distance -= std::sqrt(squared);
        model = PathFinder::toWorld(p[next]);
        ++next;
      }
      ASSERT_EQ(bits(at), bits(model)) << "step " << steps;
      ASSERT_EQ(bits(finder->lastDirection), bits(direction)) << "step " << steps;
      // The walker then faces the way on from where it stands.
      if (next < p.size()) {
        const Vec3 on = normalised(PathFinder::toWorld(p[next]) - at);
        ASSERT_EQ(bits(finder->direction(at)), bits(on)) << "step " << steps;
        ASSERT_EQ(bits(finder->lastDirection), bits(on));
      }
    }
    EXPECT_TRUE(finder->isFinished());
    EXPECT_EQ(next, p.size());
    EXPECT_GT(steps, 1);
  }
}

TEST_F(PathFinderTest, ADetourJoinsTheKeptPoints) {
  PathFinder* way = run({{2, 1, 4}, {18, 1, 4}});
  ASSERT_EQ(points(*way), (std::vector<MapPoint>{{17, 1, 4}, {18, 1, 4}}));
  // Another actor stands in the way: the direction search ignores it until
  // the detour counts actors.
  grid.scene.addActor(MapBox{9, 1, 3, 11, 9, 5});
  way->markCurrent();
  way->repath({6, 1, 4}, 300, 300, 0, 0.0f);
  for (int think = 0; think < 100 && !way->searchFinished; ++think) way->advance();
  EXPECT_TRUE(way->noSmoothing);
  EXPECT_TRUE(way->nearFlag);
  EXPECT_FALSE(way->abort);
  EXPECT_EQ(way->searchGoal, (MapPoint{18, 1, 4}));
  EXPECT_EQ(way->finalPoint(), (MapPoint{18, 1, 4}));
  // No point of the detour puts the walker's box on the other actor.
  for (const MapPoint& p : way->path()) {
    const MapBox box{p.x, p.y, p.z, p.x + 2, p.y + 8, p.z + 2};
    EXPECT_FALSE(box.overlaps(MapBox{9, 1, 3, 11, 9, 5})) << p.x << "," << p.z;
  }

  // A detour whose start already meets its goal walks the kept points.
  PathFinder* done = run({{2, 1, 20}, {10, 1, 20}});
  done->markCurrent();
  done->repath({9, 1, 20}, 300, 300, 0, 0.5f);
  EXPECT_TRUE(done->searchFinished);
  EXPECT_EQ(done->currentPoint(), (MapPoint{10, 1, 20}));
  EXPECT_EQ(points(*done), (std::vector<MapPoint>{{10, 1, 20}}));
}

TEST_F(PathFinderTest, TheByteRecordRoundTrips) {
  PathFinder* way = run({{4, 1, 6}, {36, 1, 8}});
  way->pointAhead(PathFinder::toWorld({4, 1, 6}), 3.0f);
  const std::string bytes = bytesOf(*way);
  const std::size_t n = way->path().size();
  ASSERT_EQ(bytes.size(), 4 + 12 * n + 12 + 4 + 12 + 12 + 2 + 4 + 2 + 36);

  PathFinder back(walkerBox, nullptr, false);
  ASSERT_TRUE(readFrom(back, bytes));
  EXPECT_EQ(bytesOf(back), bytes);
  EXPECT_EQ(points(back), points(*way));
  EXPECT_EQ(back.currentPoint(), way->currentPoint());
  EXPECT_EQ(back.lastDirection, way->lastDirection);
  EXPECT_EQ(back.requestedGoal, (MapPoint{36, 1, 8}));
  EXPECT_EQ(back.start, (MapPoint{4, 1, 6}));
  EXPECT_TRUE(back.searchFinished);
  EXPECT_FLOAT_EQ(back.length({4, 1, 6}), way->length({4, 1, 6}));

  // Every cut of the record fails and leaves nothing to walk.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    PathFinder part(walkerBox, nullptr, false);
    EXPECT_FALSE(readFrom(part, bytes.substr(0, cut))) << cut;
    EXPECT_TRUE(part.isFinished());
    EXPECT_TRUE(part.path().empty());
  }
}

TEST_F(PathFinderTest, ABoxExtentAtTheEdgeOfTheIntRangeSaturatesInsteadOfWrapping) {
  // A saved record names the walker's box: sizes that reach the end of the
  // int range hold the boxes built from them at that end (a wrapped box
  // would lie on the other side of the map, and the sanitizers of the
  // checked build report the wrap itself).
  little_endian::ByteBuilder b;
  b.u32(2).i32(28).i32(5).i32(33).i32(28).i32(9).i32(33);
  b.f32(0.0f).f32(1.0f).f32(0.0f).u32(0);
  b.i32(28).i32(1).i32(33);
  b.i32(INT32_MAX).i32(INT32_MAX).i32(INT32_MAX);
  b.u8(1).u8(0).f32(0.0f).u8(1).u8(0);
  b.i32(0).i32(0).i32(0).i32(28).i32(9).i32(33).i32(28).i32(9).i32(33);
  PathFinder finder(walkerBox, nullptr, true);
  ASSERT_TRUE(readFrom(finder, b.bytes()));
  EXPECT_EQ(finder.boxExtent, (MapPoint{INT32_MAX, INT32_MAX, INT32_MAX}));

  // Toward a point above: the box round the walker reaches the ladder.
  finder.direction(PathFinder::toWorld({28, 1, 33}));
  ASSERT_NE(finder.climbObject, nullptr);
  EXPECT_EQ(finder.climbObject->box, GridMap::ladder);

  // A box as large as the map touches everything: a detour from here
  // cannot move at all.
  finder.markCurrent();
  finder.repath({28, 1, 33}, 300, 300, 0, 0.0f);
  EXPECT_TRUE(finder.startBlocked);
  EXPECT_TRUE(finder.abort);
}

TEST(PathFinderWideBox, SmoothingAWalkerAsWideAsTheIntRangeHoldsItsBoxesThere) {
  // A damaged sprite may make a walker as wide as the cell numbers go. On
  // an open floor it walks as a small walker does; the boxes of the
  // smoothing's touch tests end at the last cell instead of wrapping round
  // (which the sanitizers of the checked build report).
  WorldScope scope;
  MapScene scene(scope.world.mapManager(), MapBox{0, 0, 0, 256, 256, 256});
  scene.place(MapBox{0, 0, 0, 40, 1, 40});
  const auto pathOf = [](const MapPoint& box) {
    PathFinder finder({2, 1, 2}, {30, 1, 12}, box, nullptr, plenty, plenty, true, 0.0f, false, false, false);
    return std::vector<MapPoint>(finder.path().begin(), finder.path().end());
  };
  const std::vector<MapPoint> small = pathOf(walkerBox);
  ASSERT_EQ(small, (std::vector<MapPoint>{{12, 1, 12}, {29, 1, 12}, {30, 1, 12}}));
  EXPECT_EQ(pathOf(MapPoint{INT32_MAX, 8, 2}), small);
  EXPECT_EQ(pathOf(MapPoint{2, 8, INT32_MAX}), small);
}

TEST(PathFinderRecord, TheCurrentIndexIsHeldToThePointCount) {
  // Two points; the current index n (finished), past n (held to n) and a
  // point count the bytes cannot hold.
  const auto record = [](std::uint32_t n, std::uint32_t points, std::uint32_t index) {
    little_endian::ByteBuilder b;
    b.u32(n);
    for (std::uint32_t i = 0; i < points; ++i) b.i32(static_cast<std::int32_t>(i)).i32(0).i32(5);
    b.f32(1.0f).f32(0.0f).f32(0.0f).u32(index);
    b.i32(0).i32(0).i32(5).i32(2).i32(8).i32(2);
    b.u8(1).u8(0).f32(0.5f).u8(1).u8(0);
    for (int i = 0; i < 9; ++i) b.i32(i == 3 ? 1 : 0);
    return b.bytes();
  };
  const struct {
    std::uint32_t n, points, index;
    bool reads;
    bool finished;
    MapPoint current;
  } cases[] = {
      {2, 2, 0, true, false, {0, 0, 5}}, {2, 2, 1, true, false, {1, 0, 5}},
      {2, 2, 2, true, true, {}},         {2, 2, 0xFFFFFFFFu, true, true, {}},
      {0, 0, 0, true, true, {}},         {0x10000000u, 2, 0, false, true, {}},
      {3, 2, 0, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " points, index " << c.index);
    PathFinder finder(walkerBox, nullptr, false);
    EXPECT_EQ(readFrom(finder, record(c.n, c.points, c.index)), c.reads);
    EXPECT_EQ(finder.isFinished(), c.finished);
    EXPECT_EQ(finder.currentPoint(), c.current);
    if (c.reads) {
      EXPECT_EQ(finder.path().size(), c.n);
      EXPECT_EQ(finder.toleranceSquared, 4);
      EXPECT_TRUE(finder.climbSupport);
      EXPECT_EQ(finder.requestedGoal, (MapPoint{1, 0, 0}));
    }
  }
}

}  // namespace
