// The brain's tactical moves on an open map with static blocks placed by
// the test: a dead target, the booster draw, the moves out of range, the
// retreats and flanks, the detour turns, the length of a move and its
// refusals; the cover test and the cover search's filters and spot; the
// evasive step, the flee test and the reaction to a blocked shot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/map/map_searches.h"
#include "engine/map/tile.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "tests/game/entity/ai/tactics_fixture.h"

namespace {

using namespace tactics_test;
using Calls = std::vector<std::string>;

// The first seed at or after `from` whose first draw passes the test.
std::uint32_t tacticSeed(const std::function<bool(std::int32_t)>& test, std::uint32_t from = 0) {
  // Tries seeds in turn and gives each a fresh generator, so the seed it returns produces the
  // wanted value as the very first draw after setSeed. Nothing bounds the loop: a test that no
  // draw can pass would never end, so pass only conditions that a fair share of draws meet.
  for (std::uint32_t s = from;; ++s) {
    Random r(s);
    if (test(r.draw())) return s;
  }
}

// v turned about the vertical axis by the angle, as an orientation turns.
Vec3 turnedBy(const Vec3& v, float angle) {
  Matrix3 m;
  m.setRotationY(angle);
  return m.transform(v);
}

// The three checks are non-fatal, so a wrong vector reports every bad component at once. A failure
// is reported at the lines in here, not at the caller's; in the table tests it is the SCOPED_TRACE
// that tells which case it belongs to.
void expectNear(const Vec3& got, const Vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(BaseAITactics, ADeadTargetRaisesMoveFleeAndAnswersZero) {
  // The dead target has to be dealt with before the kind is looked at, so each of the seven kinds
  // must end the same way.
  for (std::int32_t kind = 0; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    TacticWorld tw;
    TacticActor& enemy = tw.target({60.0f, 0.0f, 40.0f});
    enemy.alive = false;
    // A rating other than 0 is needed here: with a live target the move answers this rating, so a
    // leftover 0 would make the check for 0 pass for the wrong reason.
    tw.brain->targetRating = 0.7f;
    const float before = tw.desire("MoveFlee");
    // The generator's seed moves on with each draw, so an unchanged seed proves that the
    // dead-target path used up no random number.
    const std::uint32_t seed = tw.world.random.seed();
    EXPECT_EQ(tw.brain->tacticalMove(kind), 0.0f);
    EXPECT_GT(tw.desire("MoveFlee"), before);
    EXPECT_EQ(tw.world.random.seed(), seed);
    EXPECT_TRUE(tw.actor->calls.empty());
  }
}

TEST(BaseAITactics, TheBoosterDrawOnlyHoldingPositionWithKindZero) {
  // The target 4 units off: in range and too near to move (K below 0), so
  // nothing but the draw and the booster can happen.
  const std::uint32_t low = tacticSeed([](std::int32_t v) { return v * Random::kUnit < 0.2f; });
  // The two seeds lie on either side of the 0.2 limit, and the limit itself counts as high: a
  // scaled draw of exactly 0.2 takes no booster.
  const std::uint32_t high = tacticSeed([](std::int32_t v) { return v * Random::kUnit >= 0.2f; });
  struct Case {
    const char* name;
    bool hold;
    std::int32_t kind;
    std::uint32_t seed;
    // With 0 the actor has no booster to use. The draw is still made in that case, so the random
    // sequence does not depend on what the actor carries.
    float cure;
    int draws;
    bool boosts;
  };
  const Case cases[] = {
      {"holding, kind 0, low draw, a booster", true, 0, low, 1.0f, 1, true},
      {"holding, kind 0, high draw", true, 0, high, 1.0f, 1, false},
      {"holding, kind 0, low draw, no booster", true, 0, low, 0.0f, 1, false},
      {"not holding", false, 0, low, 1.0f, 0, false},
      {"holding, kind 1", true, 1, low, 1.0f, 0, false},
      {"holding, kind 5", true, 5, low, 1.0f, 0, false},
  };
  // The draw and the booster are checked apart. Swapping the order of the conditions in the brain,
  // say drawing before the hold or kind test, would leave the calls right but change the number of
  // draws and so every random result after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    // The gap is the distance less 1, so 3 here. The length of a move is the gap less 5, at most
    // 10, which gives K = -2 and leaves no walk to order.
    tw.target({44.0f, 0.0f, 40.0f});
    tw.brain->holdPosition = c.hold;
    tw.brain->targetRating = 0.6f;
    tw.actor->cure = c.cure;
    tw.world.random.setSeed(c.seed);
    EXPECT_EQ(tw.brain->tacticalMove(c.kind), 0.6f);
    EXPECT_EQ(tw.world.random.seed(), perception_test::seedAfterDraws(c.seed, c.draws));
    EXPECT_EQ(tw.actor->calls, c.boosts ? Calls{"useBestBooster"} : Calls{});
  }
}

TEST(BaseAITactics, OutOfRangeAShortWeaponWalksInAndACoveredRifleLiesDown) {
  struct Case {
    const char* name;
    std::int32_t kind;
    float range;
    bool allowed;
    bool lowWall;  // a knee-high wall just in front of the actor: cover, and sight over it
    Calls calls;
  };
  const Case cases[] = {
      {"kind 1 walks in", 1, 30.0f, true, false, {"moveTo"}},
      {"kind 5 walks in", 5, 36.0f, true, false, {"moveTo"}},
      {"a short weapon walks in whatever the kind", 0, 3.0f, true, false, {"moveTo"}},
      {"the probe point refused: stop", 1, 3.0f, false, false, {"stopActions(1)"}},
      {"covered with a long weapon: down twice, action points gone", 0, 10.0f, true, true,
       {"setPronePosture", "setPronePosture", "resetActionPoints(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target 40 units off along x: the gap is 39.
    TacticWorld tw;
    tw.target({80.0f, 0.0f, 40.0f});
    tw.arm(c.range);
    tw.group->allowed = c.allowed;
    // In cells, four to the unit: the wall runs from x 41 to 41.5 and is 0.5 high, 1 unit in front
    // of the actor. It covers the actor's lower body while the line to the target passes above it.
    if (c.lowWall) tw.block(MapBox{164, 0, 0, 166, 2, 400});
    tw.brain->targetRating = 0.5f;
    EXPECT_EQ(tw.brain->tacticalMove(c.kind), 0.5f);
    EXPECT_EQ(tw.actor->calls, c.calls);
    // The goal is recorded as the target's own position even when the actor stops or lies down
    // instead of walking.
    EXPECT_EQ(tw.brain->moveGoal, (Vec3{80.0f, 0.0f, 40.0f}));
    if (c.lowWall) continue;
    // The probe: max(gap - range, 5) toward the target, the zone ignored.
    ASSERT_EQ(tw.group->asked.size(), 1u);
    EXPECT_TRUE(tw.group->asked[0].ignoreZone);
    // With the gap of 39, range 30 probes 9 units out at x 49. Range 36 leaves only 3, so the
    // floor of 5 applies and the probe is at x 45. Range 3 probes 36 out, at x 76.
    expectNear(tw.group->asked[0].point, {40.0f + std::max(39.0f - c.range, 5.0f), 0.0f, 40.0f});
    if (!c.allowed) continue;
    ASSERT_EQ(tw.actor->moves.size(), 1u);
    // The walk is ordered to the target itself, not to the probe point. The stop distance equal to
    // the weapon's range is what ends it once the target can be hit.
    EXPECT_EQ(tw.actor->moves[0].to, (Vec3{80.0f, 0.0f, 40.0f}));
    EXPECT_TRUE(tw.actor->moves[0].run);
    EXPECT_EQ(tw.actor->moves[0].stop, c.range);
    EXPECT_EQ(tw.actor->moves[0].tolerance, 1.5f);
  }
  // A hidden actor walks rather than runs.
  TacticWorld tw;
  tw.target({80.0f, 0.0f, 40.0f});
  tw.arm(3.0f);
  tw.actor->hidden = true;
  tw.brain->tacticalMove(1);
  ASSERT_EQ(tw.actor->moves.size(), 1u);
  EXPECT_FALSE(tw.actor->moves[0].run);
}

TEST(BaseAITactics, RetreatsGoTenAwayOrIntoCoverAndKindTwoOnlyIntoCover) {
  // The actor at (40, 40), the target 20 units off along +x (gap 19); a
  // block at x 19..23, z 47..50 two units high lies beyond the gap from the
  // actor and far from the target.
  struct Case {
    const char* name;
    std::int32_t kind;
    bool useCover;
    bool block;
    float targetX;
    // Decides what a refusal looks like: a walking actor is told stopActions(1), a standing one
    // gets no order at all.
    bool walking;
    Calls calls;
    Vec3 to;
  };
  // The block's side away from the target is at x 19. Less the actor's radius of 0.5 that gives x
  // 18.5, and z 48.5 is the middle of the side from 47 to 50.
  const Vec3 behindBlock{18.5f, 0.0f, 48.5f};
  const Case cases[] = {
      {"kind 4 in the open: 10 straight back", 4, true, false, 60.0f, false, {"stopActions(0)", "moveTo"},
       {30.0f, 0.0f, 40.0f}},
      {"kind 4 with cover: behind it", 4, true, true, 60.0f, false, {"stopActions(0)", "moveTo"}, behindBlock},
      {"kind 4, Use Cover clear: straight back", 4, false, true, 60.0f, false, {"stopActions(0)", "moveTo"},
       {30.0f, 0.0f, 40.0f}},
      {"kind 2 with cover: behind it", 2, true, true, 60.0f, false, {"stopActions(0)", "moveTo"}, behindBlock},
      {"kind 2 in the open: a walking actor stops", 2, true, false, 60.0f, true, {"stopActions(1)"}, {}},
      {"kind 2 in the open, standing: nothing", 2, true, false, 60.0f, false, {}, {}},
      {"kind 2, Use Cover clear", 2, false, true, 60.0f, true, {"stopActions(1)"}, {}},
      {"kind 2, gap 10 or less", 2, true, true, 51.0f, true, {"stopActions(1)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target({c.targetX, 0.0f, 40.0f});
    tw.brain->useCover = c.useCover;
    // Starting from 2 rather than 0 lets both outcomes show: a refused move must leave the count
    // at 2, an ordered one must raise it to 3.
    tw.brain->pathAttempts = 2;
    tw.actor->walking = c.walking;
    // The block's centre (21, 48.5) is about 20.8 from the actor, more than the gap of 19. A
    // nearer block would be refused for these kinds, as the search test below shows for kind 4.
    if (c.block) tw.block(MapBox{76, 0, 188, 92, 8, 200});
    tw.brain->tacticalMove(c.kind);
    EXPECT_EQ(tw.actor->calls, c.calls);
    if (c.calls.empty() || c.calls.back() != "moveTo") {
      EXPECT_EQ(tw.brain->pathAttempts, 2);
      continue;
    }
    ASSERT_EQ(tw.actor->moves.size(), 1u);
    expectNear(tw.actor->moves[0].to, c.to);
    EXPECT_EQ(tw.actor->moves[0].stop, 0.0f);
    // The tolerance grows by 0.25 with each attempt: the third attempt gives 3 x 0.25 = 0.75.
    // Later tries thus accept an end point farther from the goal.
    EXPECT_EQ(tw.actor->moves[0].tolerance, 0.75f);
    EXPECT_EQ(tw.brain->pathAttempts, 3);
  }
}

TEST(BaseAITactics, AFlankTriesStraightBackThenThirtyDegreesThenPastTheTarget) {
  // The target at (60, 40), the actor 20 units off along -x (gap 19).
  const Vec3 target{60.0f, 0.0f, 40.0f};
  // The unit vector from the target back to the actor. The other two candidates are this one
  // turned by 30 degrees, and the opposite of the turned one, which leads to the far side of the
  // target.
  const Vec3 b{-1.0f, 0.0f, 0.0f};
  const Vec3 rb = turnedBy(b, 0.5235988f);
  const Vec3 candidates[3] = {b, rb, -rb};
  struct Case {
    const char* name;
    bool blocked[3];
    int chosen;  // -1: straight at the target
  };
  const Case cases[] = {
      {"all open", {false, false, false}, 0},
      {"b blocked", {true, false, false}, 1},
      {"b and R(b) blocked", {true, true, false}, 2},
      {"only R(b) blocked", {false, true, false}, 0},
      {"all blocked", {true, true, true}, -1},
  };
  for (std::int32_t kind : {3, 6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
      TacticWorld tw;
      tw.target(target);
      // Use Cover is off so that the goal comes from the flank candidates alone and not from the
      // blocks standing round the target.
      tw.brain->useCover = false;
      // A block of 2 x 2 cells on the line 1.5 units out, clear of the
      // other lines (which pass 0.78 units away).
      for (int i = 0; i < 3; ++i) {
        if (!c.blocked[i]) continue;
        // For b the middle is (58.5, 40), which is cell (234, 160), so the block covers cells 233
        // to 235 by 159 to 161. Set nearer to the target it would cut into the neighbouring lines
        // too.
        const Vec3 mid = target + candidates[i] * 1.5f;
        const auto x = static_cast<std::int32_t>(mid.x * 4.0f);
        const auto z = static_cast<std::int32_t>(mid.z * 4.0f);
        tw.block(MapBox{x - 1, 0, z - 1, x + 1, 8, z + 1});
      }
      // A chosen line is followed outwards for the gap of 19, and the actor heads for that end
      // point, not for the target. With b open the point is (41, 40), 1 unit ahead of the actor at
      // 40.
      const Vec3 toward = c.chosen < 0 ? target : target + candidates[c.chosen] * 19.0f;
      const Vec3 d = normalised(toward - tw.actor->position);
      tw.brain->tacticalMove(kind);
      ASSERT_EQ(tw.actor->moves.size(), 1u);
      // Only the direction toward the flank point counts, for the move itself is 10 long. With b
      // chosen the direction is +x and the goal is (50, 40), though the flank point was just 1
      // unit away.
      expectNear(tw.actor->moves[0].to, tw.actor->position + d * 10.0f);
    }
  }
}

TEST(BaseAITactics, OtherKindsTurnByThirtyDegreesAKindOnlyRoundABlock) {
  struct Case {
    const char* name;
    std::int32_t kind;
    float length;  // of d, along +x
    bool wall;     // a tall wall half-way
    bool lowWall;  // a one-unit wall a unit before the target
    bool deadTarget;
    float angle;
  };
  const float turn = 0.5235988f;
  const Case cases[] = {
      {"kind 1, blocked", 1, 19.0f, true, false, false, turn},
      {"kind 5, blocked", 5, 19.0f, true, false, false, 5.0f * turn},
      {"kind 7, blocked", 7, 19.0f, true, false, false, 7.0f * turn},
      {"kind 0, blocked: no turn", 0, 19.0f, true, false, false, 0.0f},
      {"kind 1, open", 1, 19.0f, false, false, false, 0.0f},
      {"kind 1, blocked, |d|^2 = 81", 1, 9.0f, true, false, false, turn},
      {"kind 1, blocked, |d|^2 = 79.9", 1, 8.94f, true, false, false, 0.0f},
      {"kind 5, a low wall under the eye line", 5, 19.0f, false, true, false, 0.0f},
      {"kind 5, a low wall over a dead target's eye", 5, 19.0f, false, true, true, 5.0f * turn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    TacticActor& enemy = tw.target({60.0f, 0.0f, 40.0f});
    enemy.alive = !c.deadTarget;
    // From x 49.5 to 50.5 and 15 high, across the whole line to the target, so no eye height can
    // see over it.
    if (c.wall) tw.block(MapBox{198, 0, 0, 202, 60, 400});
    // From x 58.5 to 59 and 1 high, close to the target. The line to a living target's eye passes
    // over it; a dead target's eye is lower, so there the line ends in the wall and counts as
    // blocked.
    if (c.lowWall) tw.block(MapBox{234, 0, 0, 236, 4, 400});
    // d is both input and output: its length goes in as the distance to judge, and the steered
    // direction comes back in its place with length 1.
    Vec3 d{c.length, 0.0f, 0.0f};
    tw.brain->steerDirection(c.kind, d);
    expectNear(d, normalised(turnedBy(Vec3{1.0f, 0.0f, 0.0f}, c.angle)));
  }
  // Retreats turn round; the result is always a unit vector.
  TacticWorld tw;
  tw.target({60.0f, 0.0f, 40.0f});
  for (std::int32_t kind : {2, 4}) {
    Vec3 d{3.0f, 0.0f, 4.0f};
    tw.brain->steerDirection(kind, d);
    // (3, 4) has length 5, so turned round and scaled to 1 it is (-0.6, -0.8). No wall stands
    // here: the retreat kinds turn whether or not the way is blocked.
    expectNear(d, {-0.6f, 0.0f, -0.8f});
  }
}

TEST(BaseAITactics, AMoveIsTenAtMostNoneBelowFiveOfGapAndRefusedNearFriendsOrForbidden) {
  struct Case {
    const char* name;
    float targetX;  // along +x from the actor at 40
    bool allowed;
    float friendX;  // 0: none
    std::int32_t pathAttempts;
    bool walking;
    Calls calls;
    // 0 marks a case where no walk may be ordered; the checks on the move and its tolerance are
    // then skipped.
    float goalX;
    float tolerance;
  };
  const Case cases[] = {
      {"gap 19: K 10", 60.0f, true, 0.0f, 0, false, {"stopActions(0)", "moveTo"}, 50.0f, 0.25f},
      {"gap 11: K 6", 52.0f, true, 0.0f, 3, false, {"stopActions(0)", "moveTo"}, 46.0f, 1.0f},
      {"gap 4: K below 0, no stop", 45.0f, true, 0.0f, 0, true, {}, 0.0f, 0.0f},
      {"gap 5.5: goal within 1.0", 46.5f, true, 0.0f, 0, true, {"stopActions(1)"}, 0.0f, 0.0f},
      {"the Controller forbids the goal", 60.0f, false, 0.0f, 0, true, {"stopActions(1)"}, 0.0f, 0.0f},
      {"a friend 4 from the goal", 60.0f, true, 54.0f, 0, true, {"stopActions(1)"}, 0.0f, 0.0f},
      {"a friend 6 from the goal", 60.0f, true, 56.0f, 0, false, {"stopActions(0)", "moveTo"}, 50.0f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target({c.targetX, 0.0f, 40.0f});
    tw.group->allowed = c.allowed;
    // The friend is measured from the goal at x 50, not from the actor: 54 is too near and 56 is
    // far enough.
    if (c.friendX > 0.0f) tw.member(2, {c.friendX, 0.0f, 40.0f});
    tw.brain->pathAttempts = c.pathAttempts;
    tw.actor->walking = c.walking;
    // With an open view kind 5 does not turn, so each goal lies straight along +x and can be read
    // off the table.
    tw.brain->tacticalMove(5);
    EXPECT_EQ(tw.actor->calls, c.calls);
    if (c.goalX == 0.0f) {
      EXPECT_EQ(tw.brain->pathAttempts, c.pathAttempts);
      continue;
    }
    ASSERT_EQ(tw.group->asked.size(), 1u);
    // An ordinary tactical move must stay inside the working zone, unlike the walk-in probe and
    // the evasive step, which ask with the zone ignored.
    EXPECT_FALSE(tw.group->asked[0].ignoreZone);
    ASSERT_EQ(tw.actor->moves.size(), 1u);
    expectNear(tw.actor->moves[0].to, {c.goalX, 0.0f, 40.0f});
    // One quarter per attempt: 0.25 for the first, and 1.0 for the fourth when three went before.
    EXPECT_EQ(tw.actor->moves[0].tolerance, c.tolerance);
    EXPECT_EQ(tw.brain->pathAttempts, c.pathAttempts + 1);
  }
  // A target at a position that is no number (a damaged saved game) gives
  // a goal that is no number: no walk is ordered there, the actor stays.
  for (std::int32_t kind = 3; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    TacticWorld tw;
    // The target is first placed at a proper position and only then given the bad one, so the
    // scene itself is built from finite numbers.
    tw.target({60.0f, 0.0f, 40.0f}).position = Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 40.0f};
    // Walking, so that the refusal shows as a stop. A standing actor would leave the call list
    // empty, which could not be told from a brain that did nothing.
    tw.actor->walking = true;
    tw.brain->tacticalMove(kind);
    EXPECT_EQ(tw.actor->calls, Calls{"stopActions(1)"});
    EXPECT_TRUE(tw.actor->moves.empty());
    EXPECT_EQ(tw.brain->pathAttempts, 0);
  }
  // Kinds 0 and 1 hold their ground in the open.
  for (std::int32_t kind : {0, 1}) {
    TacticWorld tw;
    tw.target({60.0f, 0.0f, 40.0f});
    tw.actor->walking = true;
    tw.brain->tacticalMove(kind);
    EXPECT_EQ(tw.actor->calls, Calls{"stopActions(1)"});
  }
}

TEST(BaseAICover, NeitherIsCoveredWithinThreeAndEitherBehindAWallNearIt) {
  // The actor at (40, 40), the target along +x. The cover point P lies 3
  // units from the tested entity toward the other.
  struct Case {
    const char* name;
    float targetX;
    MapBox wall;
    bool deadTarget;
    bool actorCovered;
    bool targetCovered;
  };
  // A box of all defaults stands for no wall. The loop compares with it and then adds no block at
  // all, since even an empty box would put one more object on the map.
  const MapBox none{};
  const Case cases[] = {
      {"open ground", 60.0f, none, false, false, false},
      {"a low wall 1.5 in front of the actor", 60.0f, {164, 0, 0, 166, 2, 400}, false, true, false},
      {"a low wall 1.5 in front of the target", 60.0f, {234, 0, 0, 236, 2, 400}, false, false, true},
      {"a wall 5 out: beyond P", 60.0f, {180, 0, 0, 182, 60, 400}, false, false, false},
      {"a slab at mid height", 60.0f, {164, 5, 0, 166, 7, 400}, false, true, false},
      {"a slab over every line", 60.0f, {164, 20, 0, 166, 24, 400}, false, false, false},
      {"within 3.0 of each other", 42.5f, {164, 0, 0, 166, 60, 400}, false, false, false},
      {"a dead target is never covered", 60.0f, {234, 0, 0, 236, 2, 400}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    TacticActor& enemy = tw.target({c.targetX, 0.0f, 40.0f});
    enemy.alive = !c.deadTarget;
    if (!(c.wall == none)) tw.block(c.wall);
    EXPECT_EQ(tw.brain->hasCover(tw.actor->handle), c.actorCovered);
    EXPECT_EQ(tw.brain->hasCover(enemy.handle), c.targetCovered);
  }
}

TEST(BaseAICover, TheSearchKeepsTallStaticPlacementsAtTheRightDistances) {
  // The actor at (40, 40), the target at (60, 40): gap 19. One block of a
  // unit square centred at (x, z); the search box covers the whole area.
  struct Case {
    const char* name;
    float x, z;
    std::int32_t height;  // cells
    std::int32_t kind;
    bool found;
  };
  const Case cases[] = {
      {"10 from the actor, 30 from the target", 30.0f, 40.0f, 8, 0, true},
      {"top 0.25: below the actor's height + 0.3", 30.0f, 40.0f, 1, 0, false},
      {"top 0.5", 30.0f, 40.0f, 2, 0, true},
      {"kind 7: top 19.75 below 20", 30.0f, 40.0f, 79, 7, false},
      {"kind 7: top 20", 30.0f, 40.0f, 80, 7, true},
      {"12 from the target", 48.0f, 40.0f, 8, 0, true},
      {"10 from the target", 50.0f, 40.0f, 8, 0, false},
      {"kind 2: 12 from the target", 48.0f, 28.0f, 8, 2, false},
      {"kind 2: 16.3 from the target, beyond the gap", 44.0f, 36.0f, 8, 2, false},
      {"as far from the target as the actor is", 42.0f, 46.0f, 8, 0, false},
      {"kind 1: farther from the actor than the gap", 20.0f, 20.0f, 8, 1, false},
      {"kind 5: nearer", 30.0f, 40.0f, 8, 5, true},
      {"kind 4: nearer to the actor than the gap", 30.0f, 40.0f, 8, 4, false},
      {"kind 4: farther", 20.0f, 20.0f, 8, 4, true},
      {"kind 0: farther", 20.0f, 20.0f, 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target({60.0f, 0.0f, 40.0f});
    tw.pillar(c.x, c.z, c.height);
    const Vec3 got = tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 70.0f}, c.kind);
    // A zero vector means that nothing was found. The blocks here stand well away from the map's
    // origin, so no real spot can be mistaken for it.
    EXPECT_EQ(got != Vec3{}, c.found);
  }
  // An entity is no cover, however tall.
  TacticWorld tw;
  tw.target({60.0f, 0.0f, 40.0f});
  // The same place as the block found in the first case above, so only being an entity can rule it
  // out.
  tw.member(0, {30.0f, 0.0f, 40.0f});
  EXPECT_EQ(tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 70.0f}, 0), Vec3{});
}

TEST(BaseAICover, FarOutTheCoverAndFlankSearchesStopAtTheLastCell) {
  // A target (and a cover box round it) far past the cell range, as a
  // damaged saved game may place it: the searches end at the last cell and
  // find nothing there.
  for (const float far : {1e10f, -1e10f}) {
    SCOPED_TRACE(far);
    TacticWorld tw;
    // Filed on the map near the actor, then moved out.
    tw.target({60.0f, 0.0f, 40.0f}).position = Vec3{far, 0.0f, far};
    EXPECT_EQ(tw.brain->findCoverPosition({far, 0.0f, far}, {far, 2.0f, far}, 0), Vec3{});
    // Flanking: the first way round the target is open.
    Vec3 d{1.0f, 0.0f, 0.0f};
    tw.brain->steerDirection(3, d);
    // Only the length is checked: whatever way is chosen, the direction must still be a finite
    // unit vector after sums with such large values.
    EXPECT_NEAR(length(d), 1.0f, 1e-5f);
  }
}

TEST(BaseAICover, NoSpotIsFoundFromAPositionThatIsNoNumberOrInfinite) {
  // A damaged saved game may leave the actor or its target at a position
  // that is no number or infinite: there is then no distance to keep from
  // the target, and a spot worked out from it would be no number either. A
  // tall block stands where the search would otherwise find it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 actor;
    Vec3 target;
  };
  const Case cases[] = {
      {"the target's", {40.0f, 0.0f, 40.0f}, {nan, 0.0f, 40.0f}},
      {"the actor's", {nan, 0.0f, 40.0f}, {60.0f, 0.0f, 40.0f}},
      {"an infinite one", {40.0f, 0.0f, 40.0f}, {std::numeric_limits<float>::infinity(), 0.0f, 40.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kind 0 takes the ordinary filters and kind 7 adds the height demand; neither may let a bad
    // position through. Comparisons with a value that is no number are false, so a filter written
    // as "too near: skip" would not skip it.
    for (const std::int32_t kind : {0, 7}) {
      SCOPED_TRACE(kind);
      TacticWorld tw;
      tw.target({60.0f, 0.0f, 40.0f}).position = c.target;
      tw.actor->position = c.actor;
      // At 100 cells the block is 25 high, above the 20 that kind 7 asks for. An empty answer
      // therefore cannot come from its height.
      tw.pillar(30.0f, 40.0f, 100);
      const Vec3 got = tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 70.0f}, kind);
      EXPECT_EQ(got, Vec3{});
    }
  }
}

TEST(BaseAICover, TheSpotIsJustBehindTheNearestBlockSeenFromTheTarget) {
  struct Case {
    const char* name;
    Vec3 target;
    Vec3 block;  // the centre of a unit square 2 high
    Vec3 spot;
  };
  // The actor at (40, 40), its footprint radius 0.5.
  const float s = 0.5f * std::sqrt(0.5f);
  const Case cases[] = {
      {"seen along +x: the far side's middle", {60.0f, 0.0f, 40.0f}, {30.0f, 0.0f, 40.0f}, {29.0f, 0.0f, 40.0f}},
      {"seen along +z: the far side's middle", {40.0f, 0.0f, 70.0f}, {40.0f, 0.0f, 30.0f}, {40.0f, 0.0f, 29.0f}},
      {"seen along -x: the far side's middle", {20.0f, 0.0f, 40.0f}, {50.0f, 0.0f, 40.0f}, {51.0f, 0.0f, 40.0f}},
      {"seen diagonally: the far corner", {70.0f, 0.0f, 70.0f}, {30.0f, 0.0f, 40.0f},
       {29.5f - s, 0.0f, 39.5f - s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target(c.target);
    tw.pillar(c.block.x, c.block.z, 8);
    expectNear(tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 90.0f}, 0), c.spot);
  }
  // The nearer of two blocks wins; of two at the same distance, the one the
  // map's search lists first.
  {
    TacticWorld tw;
    tw.target({60.0f, 0.0f, 40.0f});
    // The farther block is added first, 14 from the actor against 10 for the other, so taking the
    // first one met would give the wrong spot.
    tw.pillar(26.0f, 40.0f, 8);
    tw.pillar(30.0f, 40.0f, 8);
    expectNear(tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 90.0f}, 0), {29.0f, 0.0f, 40.0f});
  }
  TacticWorld tw;
  tw.target({60.0f, 0.0f, 40.0f});
  // At (30, 30) and (30, 50) both blocks are about 14.1 from the actor and equally far from the
  // target, so distance cannot decide between them.
  MapObject& south = tw.pillar(30.0f, 30.0f, 8);
  MapObject& north = tw.pillar(30.0f, 50.0f, 8);
  // The same box as the cover search below, in cells: 10 to 90 units becomes 40 to 361 and the
  // height of 2 becomes 9, the last cell being included. The list order is asked from the map
  // rather than assumed, so the test holds for either order.
  ListCollision order(MapBox{40, 0, 40, 361, 9, 361});
  tw.world.mapManager().search(order);
  const MapObjectCore* first = nullptr;
  for (MapObjectCore* o : order.results)
    if (o == &south || o == &north) {
      first = o;
      break;
    }
  // Without this a search that listed neither block would leave a null pointer, and the comparison
  // below would still pass whenever the north block was chosen.
  ASSERT_NE(first, nullptr);
  const Vec3 got = tw.brain->findCoverPosition({10.0f, 0.0f, 10.0f}, {90.0f, 2.0f, 90.0f}, 0);
  // The south block's spot lies below z 40 and the north one's above it, so the side alone tells
  // which block was taken.
  EXPECT_EQ(got.z < 40.0f, first == &south);
}

TEST(BaseAITactics, TheEvasiveStepGoesRightTwiceInThreeTwentyThenTen) {
  // The draw modulo 3 picks the side: 0 and 2 go right, 1 goes back. Both remainders for right get
  // a seed of their own, since a test of 0 alone would not notice if 2 went elsewhere.
  const std::uint32_t right0 = tacticSeed([](std::int32_t v) { return v % 3 == 0; });
  const std::uint32_t back = tacticSeed([](std::int32_t v) { return v % 3 == 1; });
  const std::uint32_t right2 = tacticSeed([](std::int32_t v) { return v % 3 == 2; });
  struct Case {
    const char* name;
    std::uint32_t seed;
    // The number of move orders after which the actor reports that it is walking: 1 accepts the
    // step of 20, 2 only the step of 10, and 1000 neither.
    std::int32_t walksAfter;
    Vec3 direction;  // facing +z: right is +x
    bool settled;
    bool allowed = true;  // the squad's rules let it go there
  };
  const Case cases[] = {
      {"k 0, walks at 20", right0, 1, {1.0f, 0.0f, 0.0f}, true},
      {"k 2, walks at 20", right2, 1, {1.0f, 0.0f, 0.0f}, true},
      {"k 1, walks at 20", back, 1, {0.0f, 0.0f, -1.0f}, true},
      {"k 1, walks at 10", back, 2, {0.0f, 0.0f, -1.0f}, true},
      {"k 0, never walks", right0, 1000, {1.0f, 0.0f, 0.0f}, false},
      {"k 0, a step the Controller forbids", right0, 1, {1.0f, 0.0f, 0.0f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target({60.0f, 0.0f, 40.0f});
    tw.actor->walksAfterMove = c.walksAfter;
    // Starts at the opposite of the expected value, so the mark must really be written: set when a
    // step gets the actor walking, cleared when both fail.
    tw.brain->attackSettled = !c.settled;
    tw.group->allowed = c.allowed;
    tw.world.random.setSeed(c.seed);
    tw.brain->takeCover();
    // One draw serves both steps. The shorter try keeps the direction of the longer one instead of
    // choosing again.
    EXPECT_EQ(tw.world.random.seed(), perception_test::seedAfterDraws(c.seed, 1));
    EXPECT_EQ(tw.brain->attackSettled, c.settled);
    const Vec3 at = tw.actor->position;
    // Each step is first offered to the squad's rules; like a flee it may
    // leave the working zone.
    EXPECT_FALSE(tw.group->asked.empty());
    if (!tw.group->asked.empty()) {
      expectNear(tw.group->asked[0].point, at + c.direction * 20.0f);
      EXPECT_TRUE(tw.group->asked[0].ignoreZone);
    }
    if (!c.allowed) {
      // A forbidden step of 20 does not end the attempt: the step of 10 is offered as well, and
      // only then is the evasion given up, without any move ordered.
      EXPECT_EQ(tw.group->asked.size(), 2u);
      EXPECT_TRUE(tw.actor->moves.empty());
      continue;
    }
    const std::size_t tries = c.walksAfter == 1 ? 1 : 2;
    ASSERT_EQ(tw.actor->moves.size(), tries);
    EXPECT_EQ(tw.group->asked.size(), tries);
    expectNear(tw.actor->moves[0].to, at + c.direction * 20.0f);
    // The actor may stop 15 short of a goal 20 away, so it really runs about 5 units; the second
    // try stops 8 short of 10. The far goal mainly sets the direction.
    EXPECT_EQ(tw.actor->moves[0].stop, 15.0f);
    EXPECT_EQ(tw.actor->moves[0].tolerance, 1.0f);
    EXPECT_TRUE(tw.actor->moves[0].run);
    if (tries == 1) continue;
    expectNear(tw.actor->moves[1].to, at + c.direction * 10.0f);
    EXPECT_EQ(tw.actor->moves[1].stop, 8.0f);
    EXPECT_EQ(tw.actor->moves[1].tolerance, 2.0f);
  }
  // A crouching actor stands up first and, busy with it, goes no further.
  TacticWorld tw;
  tw.target({60.0f, 0.0f, 40.0f});
  tw.actor->posture = 1;
  tw.actor->idle = false;
  const std::uint32_t seed = tw.world.random.seed();
  tw.brain->takeCover();
  EXPECT_EQ(tw.actor->calls, Calls{"setStandPosture"});
  // The draw comes after the check for being idle, so waiting to stand up costs no random number.
  EXPECT_EQ(tw.world.random.seed(), seed);
  // Idle after the order, it steps aside at once.
  tw.actor->calls.clear();
  tw.actor->idle = true;
  tw.brain->takeCover();
  // Standing up is ordered again because the test's actor keeps its posture value. It never starts
  // walking here, so both the step of 20 and the step of 10 are ordered.
  EXPECT_EQ(tw.actor->calls, (Calls{"setStandPosture", "moveTo", "moveTo"}));
}

TEST(BaseAITactics, OnlyACowardWithATargetFleesOnceHurtOrUnderFlee) {
  struct Case {
    const char* name;
    const char* nature;
    float wound;
    std::int32_t aggression;
    const char* moveType;
    bool target;
    bool flees;
  };
  const Case cases[] = {
      {"coward hurt past aggression x 0.1", "Coward", 0.5f, 5, "Waypoints", true, true},
      {"coward hurt exactly to it", "Coward", 0.5f, 5, "Waypoints", true, true},
      {"coward hurt below it", "Coward", 0.4f, 5, "Waypoints", true, false},
      {"coward unhurt under Flee", "Coward", 0.0f, 5, "Flee", true, true},
      {"coward hurt, no target", "Coward", 0.9f, 5, "Waypoints", false, false},
      {"default nature hurt", "Default", 0.9f, 5, "Waypoints", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.brain->nature = c.nature;
    if (c.target) tw.target({50.0f, 0.0f, 40.0f});
    tw.brain->attackSettled = false;
    tw.actor->wound = c.wound;
    tw.group->aggression = c.aggression;
    tw.group->moveType = c.moveType;
    EXPECT_EQ(tw.brain->shouldFlee(), c.flees);
  }
}

TEST(BaseAITactics, ABlockedShotPinsDownThenProneCoverOrFlight) {
  // Set up to pass the pinned-down test: hurt 1 s ago, three refused
  // moves, not holding, a target beyond the firing arc, no burrowing.
  struct Case {
    const char* name;
    std::function<void(TacticWorld&, LineOfFireResult&)> setUp;
    // 1 lets the attack go on and 0 gives it up. In this table 0 appears exactly where the wish to
    // flee must rise.
    float answer;
    bool supressed;
    bool attempt;
    Calls calls;
    bool flees;
  };
  // From x 49.5 to 50.5 and 15 high, this hides the target completely.
  const auto wallBetween = [](TacticWorld& tw) { tw.block(MapBox{198, 0, 0, 202, 60, 400}); };
  // The block is 25 high, enough for the height of 20 that this search demands. Its far side at x
  // 29.5 plus the radius puts the spot at (29, 40), the goal checked at the end.
  const auto coverNear = [](TacticWorld& tw) { tw.pillar(30.0f, 40.0f, 100); };
  const Case cases[] = {
      {"a clean shot clears both marks",
       [](TacticWorld& tw, LineOfFireResult& hit) {
         hit.failFlags = 0;
         // Both marks are set beforehand so that clearing them can be seen; a new brain might have
         // them clear anyway.
         tw.brain->supressed = tw.brain->attemptSupressed = true;
       },
       1.0f, false, false, {}, false},
      {"fewer than three refused moves", [](TacticWorld& tw, LineOfFireResult&) { tw.brain->repeatedMoves = 2; },
       1.0f, false, false, {}, false},
      {"holding position", [](TacticWorld& tw, LineOfFireResult&) { tw.brain->holdPosition = true; }, 1.0f,
       false, false, {}, false},
      {"unhurt", [](TacticWorld& tw, LineOfFireResult&) { tw.actor->wound = 0.0f; }, 1.0f, false, false, {},
       false},
      {"never damaged", [](TacticWorld& tw, LineOfFireResult&) { tw.group->sinceDamage = -1; }, 1.0f, false,
       false, {}, false},
      {"damaged over 30 s ago", [](TacticWorld& tw, LineOfFireResult&) { tw.group->sinceDamage = 30001; }, 1.0f,
       false, false, {}, false},
      {"inside the firing arc", [](TacticWorld&, LineOfFireResult& hit) { hit.failFlags = 0x0001; }, 1.0f,
       false, false, {}, false},
      {"a seen, covered target: prone",
       [](TacticWorld& tw, LineOfFireResult&) { tw.block(MapBox{234, 0, 0, 236, 2, 400}); }, 1.0f, true, false,
       {"setPronePosture"}, false},
      {"already prone: run for tall cover",
       [=](TacticWorld& tw, LineOfFireResult&) {
         tw.block(MapBox{234, 0, 0, 236, 2, 400});
         tw.actor->postureName = "Prone";
         coverNear(tw);
       },
       1.0f, true, true, {"moveTo"}, false},
      {"a race that cannot lie: run for tall cover",
       [=](TacticWorld& tw, LineOfFireResult&) {
         tw.block(MapBox{234, 0, 0, 236, 2, 400});
         tw.actor->race = "KEZScribe";
         coverNear(tw);
       },
       1.0f, true, true, {"moveTo"}, false},
      {"unseen after 500 ms: go on",
       [=](TacticWorld& tw, LineOfFireResult&) {
         wallBetween(tw);
         // One millisecond past the limit of 500. The target is unseen and the damage no longer
         // fresh, so the actor stays pinned down but carries on without any order.
         tw.group->sinceDamage = 501;
       },
       1.0f, true, false, {}, false},
      {"unseen within 500 ms, no tall cover: flee",
       [=](TacticWorld& tw, LineOfFireResult&) {
         wallBetween(tw);
         // Exactly 500 still counts as fresh. No tall cover stands on the map, for the wall itself
         // is only 15 high, so flight is what remains.
         tw.group->sinceDamage = 500;
       },
       0.0f, true, false, {}, true},
      {"seen, uncovered, cover found though Use Cover is clear",
       [=](TacticWorld& tw, LineOfFireResult&) {
         // The setting that keeps ordinary retreats out of cover does not stop this search.
         tw.brain->useCover = false;
         coverNear(tw);
       },
       1.0f, true, true, {"moveTo"}, false},
      {"tall cover the Controller forbids: flee",
       [=](TacticWorld& tw, LineOfFireResult&) {
         coverNear(tw);
         tw.group->allowed = false;
       },
       0.0f, true, false, {}, true},
      {"cover too low for kind 7: flee", [](TacticWorld& tw, LineOfFireResult&) { tw.pillar(30.0f, 40.0f, 8); },
       0.0f, true, false, {}, true},
      {"the move to cover refused as a repeat: flee",
       [=](TacticWorld& tw, LineOfFireResult&) {
         coverNear(tw);
         // The record holds the same start, goal and stop distance of 0.5 as the move about to be
         // ordered, which makes it a repeat. The refused move must leave the attempt mark clear.
         tw.brain->historyRecords.push_back({tw.actor->position, {29.0f, 0.0f, 40.0f}, 0.5f});
       },
       0.0f, true, false, {}, true},
      {"a second blocked shot after the move to cover: flee",
       [](TacticWorld& tw, LineOfFireResult&) {
         // With the move to cover already tried, a further blocked shot leads straight to flight:
         // no second search, no order, and the mark stays set.
         tw.brain->supressed = true;
         tw.brain->attemptSupressed = true;
       },
       0.0f, true, true, {}, true},
      {"pinned down, 30 s on: free again",
       [](TacticWorld& tw, LineOfFireResult&) {
         // Being pinned down does not last by itself: once the damage is over 30 s old the entry
         // test fails and the mark is cleared, even though the shot is still blocked.
         tw.brain->supressed = true;
         tw.group->sinceDamage = 30001;
       },
       1.0f, false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacticWorld tw;
    tw.target({60.0f, 0.0f, 40.0f});
    tw.actor->wound = 0.5f;
    tw.group->sinceDamage = 1000;
    tw.brain->repeatedMoves = 3;
    tw.brain->holdPosition = false;
    tw.brain->attackSettled = false;
    LineOfFireResult hit;
    hit.failFlags = 0x0010;
    // Runs after the common values are in place, so a case needs to state only where it differs
    // from a scene that passes the pinned-down test.
    c.setUp(tw, hit);
    // Read before the call because only the rise counts; the starting value of the desire may be
    // anything.
    const float flee = tw.desire("MoveFlee");
    const float answer = tw.brain->suppressTarget(hit);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(tw.brain->supressed, c.supressed);
    EXPECT_EQ(tw.brain->attemptSupressed, c.attempt);
    EXPECT_EQ(tw.actor->calls, c.calls);
    EXPECT_EQ(tw.desire("MoveFlee") > flee, c.flees);
    // The squad is asked about the threat to the actor itself, not to the target. The clean shot
    // is left out because it needs no such answer.
    if (hit.failFlags != 0) {
      EXPECT_EQ(tw.group->askedThreatOf, tw.actor->handle);
    }
    if (c.calls == Calls{"moveTo"}) {
      // The squad's rules were asked about the spot, zone included.
      EXPECT_EQ(tw.group->asked.size(), 1u);
      if (!tw.group->asked.empty()) {
        expectNear(tw.group->asked.back().point, {29.0f, 0.0f, 40.0f});
        // Unlike the evasive step, a run for cover may not leave the working zone.
        EXPECT_FALSE(tw.group->asked.back().ignoreZone);
      }
      ASSERT_EQ(tw.actor->moves.size(), 1u);
      EXPECT_EQ(tw.actor->moves[0].stop, 0.5f);
      EXPECT_EQ(tw.actor->moves[0].tolerance, 1.5f);
      EXPECT_TRUE(tw.actor->moves[0].run);
      expectNear(tw.actor->moves[0].to, {29.0f, 0.0f, 40.0f});
    }
  }
}

TEST(BaseAITactics, APinnedDownBurrowerDigsInOnDiggableGroundOnly) {
  struct Case {
    const char* name;
    const char* type;
    std::uint8_t surface;
    bool digs;
  };
  const Case cases[] = {
      {"the burrowing type on diggable ground", "Skimrod", 1, true},
      {"on other ground", "Skimrod", 2, false},
      {"another type", "Dog", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standing one unit up on a floor tile of that surface.
    TacticWorld tw({40.0f, 1.0f, 40.0f});
    MapManager& map = tw.world.mapManager();
    // The test fills the map's tile lists by hand. The name and the tile are added together so
    // that both lists keep the same length and one index fits both.
    auto* ground = new Tile;
    ground->surface = c.surface;
    map.tileNames.emplace_back("ground");
    map.tiles.push_back(ground);
    // The floor is one cell thick, from 0.75 to 1.0, and reaches from 37.5 to 42.5 round the
    // actor, so its top is right under feet at height 1. The index names the tile just added,
    // wherever the list began.
    tw.block(MapBox{150, 3, 150, 170, 4, 170}).tileIndex = static_cast<std::uint16_t>(map.tiles.size() - 1);
    tw.target({60.0f, 1.0f, 40.0f});
    tw.actor->itemType = c.type;
    tw.actor->wound = 0.5f;
    tw.group->sinceDamage = 1000;
    tw.brain->repeatedMoves = 3;
    tw.brain->holdPosition = false;
    LineOfFireResult hit;
    hit.failFlags = 0x0010;
    const float answer = tw.brain->suppressTarget(hit);
    // Being pinned down is settled before digging is considered, so the mark is set for all three
    // cases.
    EXPECT_TRUE(tw.brain->supressed);
    if (c.digs) {
      EXPECT_EQ(answer, 1.0f);
      EXPECT_EQ(tw.actor->calls, Calls{"setBurrowed(1)"});
    } else {
      // Only the digging is ruled out here. What the actor does instead, lying down, cover or
      // flight, is left to the test above.
      EXPECT_EQ(std::count(tw.actor->calls.begin(), tw.actor->calls.end(), "setBurrowed(1)"), 0);
    }
  }
}

TEST(BaseAITactics, TheSameSeedAndSceneGiveTheSameOrdersAndDraws) {
  struct Outcome {
    std::vector<Vec3> moves;
    Calls calls;
    std::uint32_t seed;
    std::int32_t pathAttempts;
    bool settled;
  };
  const auto play = [](std::uint32_t seed) {
    TacticWorld tw;
    // Target, tall block and wall are placed so that the rounds meet both open and blocked lines
    // as the actor shifts.
    tw.target({60.0f, 0.0f, 52.0f});
    tw.pillar(30.0f, 40.0f, 100);
    tw.block(MapBox{198, 0, 150, 202, 60, 250});
    tw.actor->cure = 1.0f;
    tw.world.random.setSeed(seed);
    for (std::int32_t round = 0; round < 8; ++round) {
      // Eight rounds run through kinds 0 to 6 and then 0 again. Holding on even rounds makes the
      // first round take the booster draw, while the last has kind 0 without holding and so makes
      // none.
      tw.brain->holdPosition = round % 2 == 0;
      tw.brain->tacticalMove(round % 7);
      tw.brain->takeCover();
      // The test's actor does not walk by itself, so it is shifted a little each round, 4 units in
      // x and 2 in z over the whole run. Each round then works from new distances and directions.
      tw.actor->standAt(tw.actor->position + Vec3{0.5f, 0.0f, 0.25f});
    }
    Outcome out;
    for (const TacticActor::Move& m : tw.actor->moves) out.moves.push_back(m.to);
    out.calls = tw.actor->calls;
    out.seed = tw.world.random.seed();
    out.pathAttempts = tw.brain->pathAttempts;
    out.settled = tw.brain->attackSettled;
    return out;
  };
  for (std::uint32_t seed : {1u, 77u}) {
    // Each run builds its own world, so equal results cannot come from shared state, and any
    // dependence on memory addresses or leftovers of the first run would show as a difference.
    const Outcome a = play(seed);
    const Outcome b = play(seed);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.pathAttempts, b.pathAttempts);
    EXPECT_EQ(a.settled, b.settled);
    // These last two checks keep the comparison from being empty: two runs that drew nothing and
    // ordered no move would also be equal.
    EXPECT_NE(a.seed, seed);
    EXPECT_FALSE(a.moves.empty());
  }
}

}  // namespace
