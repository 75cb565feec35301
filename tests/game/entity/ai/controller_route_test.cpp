/*
 * Drives a squad's Controller through a small test world and checks how it binds members, builds a
 * route for its move type and steers members along it. Most cases place members and waypoints,
 * apply a move type, then read the route, the member's waypoint index and guard point, or the
 * captured warnings. Random choices are checked by replaying a second generator from the world's
 * current seed, so the seed must be copied just before the call under test. The last part reads
 * hand-made records into WayPoint and SpawnPoint to check their defaults and the older keys.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/ai/controller.h"
#include "game/entity/unusable/spawn_point.h"
#include "game/entity/unusable/way_point.h"
#include "tests/game/entity/ai/squad_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using squad_test::SquadMember;
using squad_test::SquadWorld;
using squad_test::zoneOf;

// The texts of the warnings, without their source prefix and line end.
std::vector<std::string> messagesOf(const ReportCapture& warnings) {
  // Keeps one entry per captured text, in the order of capture, so that a test can compare the
  // whole list at once.
  std::vector<std::string> out;
  for (const std::string& text : warnings.texts()) {
    const std::size_t at = text.find("warning: ");
    // The marker "warning: " is nine characters long, so the message starts nine past where it was
    // found. A text without the marker is kept whole.
    std::string message = at == std::string::npos ? text : text.substr(at + 9);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    out.push_back(message);
  }
  return out;
}
// Needs at least one captured warning, since back() on an empty vector is undefined.
std::string lastMessage(const ReportCapture& warnings) { return messagesOf(warnings).back(); }

// The positions of the route, in order.
std::vector<Vec3> routeOf(const Controller& c) {
  std::vector<Vec3> out;
  for (const WaypointRecord& r : c.waypoints) out.push_back(r.position);
  return out;
}

// Follows one member through joining, a reset under a "Deactivate" squad, and removal.
TEST(ControllerSquad, MembersAreBoundResetAndReleased) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& a = squad.member(Vec3{10, 0, 10}, false);
  // The member starts inactive and with a guard point away from where it stands, so the checks
  // below pass only if joining changed both.
  a.active = false;
  a.guardPoint = Vec3{1, 1, 1};
  // The seed is read before the join, so a second generator started from it can replay the draws.
  // Equal seeds afterwards mean that joining drew exactly once.
  const std::uint32_t before = squad.world().random.seed();
  squad.world().players[1].addMember(a.handle);
  // One draw for the brain's next think.
  Random expected(before);
  expected.draw();
  EXPECT_EQ(squad.world().random.seed(), expected.seed());
  EXPECT_EQ(SquadWorld::brainOf(a).controller, c.handle);
  EXPECT_EQ(SquadWorld::brainOf(a).waitUntil, 1.0f);
  EXPECT_TRUE(a.active);
  EXPECT_EQ(a.reactivations, 1);
  // A Stationary member guards where it stands.
  EXPECT_EQ(a.guardPoint, (Vec3{10, 0, 10}));
  EXPECT_EQ(a.waypointIndex, 0);

  // A deactivated squad is not woken by a reset.
  c.controllerType = "Deactivate";
  // Joining switched the member on, so it is switched off again by hand before the reset.
  a.active = false;
  c.resetMember(a.handle);
  EXPECT_FALSE(a.active);

  squad.world().players[1].removeMember(a.handle);
  EXPECT_TRUE(SquadWorld::brainOf(a).controller.isNull());
  // An index of -1 means that the member has no waypoint, unlike 0, which is the first point of a
  // route.
  EXPECT_EQ(a.waypointIndex, -1);
}

// setupGroup takes its place from the first member, gives the squad a working zone and applies the
// move type, which here leaves one post per member.
TEST(ControllerSquad, SetupStandsOnTheFirstMemberAndDrawsOncePerMember) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& a = squad.member(Vec3{10, 0, 12});
  squad.member(Vec3{20, 0, 12});
  squad.member(Vec3{30, 0, 12});
  // Read after the three joins, so that their own draws do not count.
  const std::uint32_t before = squad.world().random.seed();
  c.setupGroup();
  // Three updates, then three resets when the move type is applied.
  Random expected(before);
  // Three members with one update and one reset each make 3 + 3 = 6 draws.
  for (int i = 0; i < 6; ++i) expected.draw();
  EXPECT_EQ(squad.world().random.seed(), expected.seed());
  EXPECT_EQ(c.position, a.position);
  EXPECT_EQ(c.waypoints.size(), 3u);
  EXPECT_EQ(c.workingZone.name, "Anywhere");
  EXPECT_FALSE(isEmptyZone(c.workingZone));

  // An empty squad: the null entity's frame, and the move type still runs.
  SquadWorld empty;
  // Moved off the origin first, so that the zero position checked below must come from setupGroup.
  empty.controller->position = Vec3{5, 5, 5};
  empty.controller->setupGroup();
  EXPECT_EQ(empty.controller->position, (Vec3{}));
  EXPECT_EQ(empty.controller->workingZone.name, "Anywhere");
}

// Binding sorts the tagged waypoints by their index, not by the order in which they were placed,
// and keeps the route usable when an index is missing.
TEST(ControllerRoute, WaypointsBindByIndexAndReportGapsAndStrangers) {
  // The indices are in order of placement, while order is what the bound route must hold from
  // front to back.
  struct Case {
    const char* name;
    std::vector<int> indices;
    bool actor;
    std::vector<int> order;
    std::vector<std::string> warnings;
  };
  // In the second case index 2 lands in place 1 of the route, which is why the warning asks for 1.
  // Its point stands at (3, 0, 10) and is reported in cells, four to a unit: 3 x 4 = 12 and 10 x 4
  // = 40.
  const std::vector<Case> cases = {
      {"2, 0, 1", {2, 0, 1}, false, {0, 1, 2}, {}},
      {"0, 2", {0, 2}, false, {0, 2}, {"Waypoint index: 2 should be: 1, in list: a. Location(12, 0, 40)"}},
      {"an actor among 0, 1", {0, 1}, true, {0, 1}, {"Object tagged: a, is not a bound waypoint."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    for (int index : k.indices)
      squad.waypoint("a", index, Vec3{static_cast<float>(index) + 1.0f, 0, 10}, "0");
    // The stranger is entered under the same tag but is no waypoint, so the bind has to pass it
    // over and still take the two real points.
    if (k.actor) {
      SquadMember& stranger = squad.member(Vec3{40, 0, 40}, false);
      stranger.tagName = "a";
      squad.world().tags.add("a", stranger.handle);
    }
    // Capturing starts after the world is set up, so the list holds just what the bind reports.
    ReportCapture warnings;
    c.setMoveTypeWaypoints("a");
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // same counter.
    ASSERT_EQ(c.waypoints.size(), k.order.size());
    for (std::size_t i = 0; i < k.order.size(); ++i)
      EXPECT_EQ(c.waypoints[i].waypoint.get()->getWaypointIndex(), k.order[i]);
    EXPECT_EQ(messagesOf(warnings), k.warnings);
  }
}

// Lists are checked against the size of the route they bind into: with three points, 0 to 2 are
// good successors and 3 is one too far.
TEST(ControllerRoute, ANextBeyondTheRouteIsReportedOnceAndNothingBindsWithoutPoints) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  squad.waypoint("r", 0, Vec3{1, 0, 1}, "1");
  squad.waypoint("r", 1, Vec3{2, 0, 1}, "2 -1");
  // Hexadecimal is accepted, so this entry reads as 3.
  squad.waypoint("r", 2, Vec3{3, 0, 1}, "0x3");
  ReportCapture warnings;
  c.setMoveTypeWaypoints("r");
  // One warning for all three lists also shows that the -1 of node 1 is not reported.
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(lastMessage(warnings),
            "Waypoint list r, node: 2. Next node 3 is larger than the list. Location(12, 0, 4)");
  // The negative entry stays in the list, because the step to the next waypoint takes it as a dead
  // end.
  EXPECT_EQ(c.waypoints[1].next, (std::vector<std::int32_t>{2, -1}));

  // No entity carries this tag, so the route bound before must be dropped rather than kept.
  c.setMoveTypeWaypoints("none");
  EXPECT_TRUE(c.waypoints.empty());
  EXPECT_EQ(lastMessage(warnings), "Controller: 1, has no waypoints");
}

// A misspelt entry of a "Next Waypoint List" still sends the patrol
// somewhere (as far as it is a number, 0 when not at all): the bind says so.
TEST(ControllerRoute, ANextEntryThatIsNoNumberIsReportedAsTheRouteBinds) {
  struct Case {
    const char* list;
    std::vector<std::int32_t> next;
    std::vector<std::string> warnings;
  };
  // Node 1 stands at (2, 0, 1), which in cells is (8, 0, 4).
  const std::string at = ". Location(8, 0, 4)";
  // Commas and spaces both separate entries. A bad entry keeps the number it begins with, so "2a"
  // gives 2 and "1.5" gives 1, while "one" gives 0. A # is an entry by itself, so "#0" becomes two
  // entries, a reported 0 for the # and then a plain 0.
  const Case cases[] = {
      {"0 1, -1", {0, 1, -1}, {}},
      {"0x1 +1", {1, 1}, {}},
      {"2a", {2}, {"Waypoint list r, node: 1. Next node 2a is not a number" + at}},
      {"one 0", {0, 0}, {"Waypoint list r, node: 1. Next node one is not a number" + at}},
      {"1.5 #0", {1, 0, 0},
       {"Waypoint list r, node: 1. Next node 1.5 is not a number" + at,
        "Waypoint list r, node: 1. Next node # is not a number" + at}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.list);
    SquadWorld squad;
    Controller& c = *squad.controller;
    // Nodes 0 and 2 have faultless lists, so each warning must come from node 1, and a route of
    // three keeps its successors 0 to 2 in range.
    squad.waypoint("r", 0, Vec3{1, 0, 1}, "1");
    squad.waypoint("r", 1, Vec3{2, 0, 1}, k.list);
    squad.waypoint("r", 2, Vec3{3, 0, 1}, "0");
    ReportCapture warnings;
    c.setMoveTypeWaypoints("r");
    ASSERT_EQ(c.waypoints.size(), 3u);
    EXPECT_EQ(c.waypoints[1].next, k.next);
    EXPECT_EQ(messagesOf(warnings), k.warnings);
  }
}

// Entries past the 32-bit range read as the text stream reads an integer:
// held at the range's nearest end, never wrapped round onto a point of the
// route.
TEST(ControllerRoute, NextEntriesPastTheIntRangeStopAtItsEnds) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  // Cut down to 32 bits, 4294967297 would become 1 and -4294967296 would become 0, both real
  // points of this route. That is why the values are chosen.
  squad.waypoint("r", 0, Vec3{1, 0, 1}, "4294967297 -4294967296");
  // Wrapping would turn 0xFFFFFFFF into -1, a silent dead end; held at the upper end it is
  // reported instead. The other two entries are the exact limits and must come through unchanged.
  squad.waypoint("r", 1, Vec3{2, 0, 1}, "0xFFFFFFFF 2147483647 -2147483648");
  ReportCapture warnings;
  c.setMoveTypeWaypoints("r");
  ASSERT_EQ(c.waypoints.size(), 2u);
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(c.waypoints[0].next, (std::vector<std::int32_t>{most, least}));
  EXPECT_EQ(c.waypoints[1].next, (std::vector<std::int32_t>{most, most, least}));
  // Three entries sit at the upper end, one in node 0 and two in node 1, and each is reported by
  // itself. The two at the lower end are negative and raise nothing.
  EXPECT_EQ(
      messagesOf(warnings),
      (std::vector<std::string>{
          "Waypoint list r, node: 0. Next node 2147483647 is larger than the list. Location(4, 0, 4)",
          "Waypoint list r, node: 1. Next node 2147483647 is larger than the list. Location(8, 0, 4)",
          "Waypoint list r, node: 1. Next node 2147483647 is larger than the list. Location(8, 0, 4)"}));
}

// A waypoint placed where no int counts its cells (a damaged entity file)
// is reported at the cell range's ends, and at 0 for a coordinate that is
// not a number.
TEST(ControllerRoute, AFarWaypointIsReportedAtTheCellRangesEnds) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  // The route has a single point, so a successor of 1 is out of range. That warning is provoked
  // because it prints the location, which is what this test is after.
  squad.waypoint("r", 0, Vec3{1e10f, std::numeric_limits<float>::quiet_NaN(), -1e10f}, "1");
  ReportCapture warnings;
  c.setMoveTypeWaypoints("r");
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(lastMessage(warnings),
            "Waypoint list r, node: 0. Next node 1 is larger than the list. "
            "Location(2147483647, 0, -2147483648)");
}

// The pick is random, so the rule is checked over many steps: each must move the member to another
// index from 0 to 2.
TEST(ControllerRoute, RandomWaypointsNeverPickTheCurrentPoint) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  for (int i = 0; i < 3; ++i) squad.waypoint("z", i, Vec3{static_cast<float>(i) + 1, 0, 2});
  c.setMoveTypeRandomWaypoints("z");
  ASSERT_EQ(c.waypoints.size(), 3u);
  for (int round = 0; round < 200; ++round) {
    // Taken before the step, since nextWaypoint overwrites the member's index.
    const std::int32_t before = m.waypointIndex;
    EXPECT_TRUE(c.nextWaypoint(m.handle));
    EXPECT_NE(m.waypointIndex, before);
    EXPECT_GE(m.waypointIndex, 0);
    EXPECT_LT(m.waypointIndex, 3);
  }
  // One point: picked again.
  SquadWorld single;
  SquadMember& s = single.member(Vec3{5, 0, 5});
  single.waypoint("y", 0, Vec3{1, 0, 1});
  // Leaving out the current point would leave nothing to pick from here, so the step must settle
  // on index 0 again.
  single.controller->setMoveTypeRandomWaypoints("y");
  for (int round = 0; round < 3; ++round) {
    single.controller->nextWaypoint(s.handle);
    EXPECT_EQ(s.waypointIndex, 0);
  }
}

// Walks the three outcomes of nextWaypoint: no current point, a choice between successors, and a
// dead end.
TEST(ControllerRoute, TheWaypointStepTruncatesItsDrawAndFallsBackToTheNearest) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  // At x = 3.2 the member is 0.2 from the point at x = 3 and 1.2 from the one at x = 2, so index 2
  // is the nearest.
  SquadMember& m = squad.member(Vec3{3.2f, 0, 1});
  squad.waypoint("w", 0, Vec3{1, 0, 1}, "1 2");
  squad.waypoint("w", 1, Vec3{2, 0, 1}, "-1");
  squad.waypoint("w", 2, Vec3{3, 0, 1}, "0");
  c.setMoveTypeWaypoints("w");
  // The update on joining picked the nearest point, and its home there.
  m.waypointIndex = -1;
  EXPECT_TRUE(c.nextWaypoint(m.handle));
  EXPECT_EQ(m.waypointIndex, 2);
  // findWaypoint turns the index into a place to go by copying the point's position into the guard
  // point.
  EXPECT_TRUE(c.findWaypoint(m.handle));
  EXPECT_EQ(m.guardPoint, (Vec3{3, 0, 1}));
  // From 0 the draw over two successors decides.
  m.waypointIndex = 0;
  // Copied right before the step, so that both generators make the same draw.
  Random copy(squad.world().random.seed());
  // A draw of 0.7 truncates to 0 and picks the first successor, 1.4 truncates to 1 and picks the
  // second. The min holds a draw of exactly 2.0 to the last entry.
  const int k = std::min(1, static_cast<int>(copy.range(0.0f, 2.0f)));
  c.nextWaypoint(m.handle);
  EXPECT_EQ(m.waypointIndex, k == 0 ? 1 : 2);
  // A dead end sends the member to -1, and findWaypoint resets it home.
  m.waypointIndex = 1;
  EXPECT_TRUE(c.nextWaypoint(m.handle));
  EXPECT_EQ(m.waypointIndex, -1);
  // With index -1 there is no point to go to, so the answer is false and the member guards where
  // it stands.
  EXPECT_FALSE(c.findWaypoint(m.handle));
  EXPECT_EQ(m.guardPoint, m.position);
}

// Comparisons with a NaN distance are false, so a search that took the first point as its best
// would never replace it. The broken point is therefore placed first.
TEST(ControllerRoute, APointThatIsNoNumberIsNeverTheNearest) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{3, 0, 1});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The records are made by hand, with a position but no WayPoint entity, as the nearest search
  // goes by the positions alone.
  c.waypoints.clear();
  for (const Vec3& at : {Vec3{nan, 0, 1}, Vec3{9, 0, 1}, Vec3{4, 0, 1}}) {
    WaypointRecord record;
    record.position = at;
    c.waypoints.push_back(record);
  }
  // The distances from x = 3 are NaN, 6 and 1, so the third record wins.
  EXPECT_EQ(c.nearestWaypoint(m.handle), 2);
  // Alone it is still the one there is.
  c.waypoints.resize(1);
  EXPECT_EQ(c.nearestWaypoint(m.handle), 0);
}

TEST(ControllerRoute, ThePerimeterWalksTheZoneTopClockwise) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  // Writing the field applies nothing; the route is built when setWorkingZone applies the move
  // type again.
  c.controllerType = "PerimeterZone";
  c.setWorkingZone(zoneOf(Vec3{0, 0, 0}, Vec3{4, 2, 8}));
  // The eight points are the corners and the middles of the sides (x = 2 and z = 4), at the zone's
  // upper height of 2. The walk starts at the lowest x and highest z.
  const std::vector<Vec3> expected = {{0, 2, 8}, {2, 2, 8}, {4, 2, 8}, {4, 2, 4},
                                      {4, 2, 0}, {2, 2, 0}, {0, 2, 0}, {0, 2, 4}};
  EXPECT_EQ(routeOf(c), expected);
  // Each point leads to the one after it, and the modulo closes the loop: 7 leads back to 0.
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(c.waypoints[i].next, (std::vector<std::int32_t>{static_cast<std::int32_t>((i + 1) % 8)}));
}

// Slots are laid out from the leader's guard point and facing, with the members taking them in the
// order they joined.
TEST(ControllerRoute, FormationSlotsAlternateBehindTheLeader) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& leader = squad.member(Vec3{10, 0, 10});
  SquadMember& one = squad.member(Vec3{11, 0, 10});
  SquadMember& two = squad.member(Vec3{12, 0, 10});
  SquadMember& three = squad.member(Vec3{13, 0, 10});
  // The guard point differs from the leader's position (10, 0, 10), so the expected slots show
  // which of the two is used.
  leader.guardPoint = Vec3{20, 0, 20};
  // Facing +x: forward (1, 0, 0), right (0, 0, -1).
  leader.orientation = Matrix3(Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0});
  // The row of slots lies 1.5 behind the guard point, at (18.5, 0, 20).
  const Vec3 back = Vec3{20, 0, 20} - 1.5f * Vec3{1, 0, 0};
  const Vec3 right{0, 0, -1};
  EXPECT_EQ(c.formationPosition(leader.handle, leader.handle), back);
  // Minus two times right is +2 in z, so this slot is (18.5, 0, 22). The next goes to z = 18 on
  // the other side, and the third to z = 24, one step further out on the first side.
  EXPECT_EQ(c.formationPosition(one.handle, leader.handle), back - 2.0f * right);
  EXPECT_EQ(c.formationPosition(two.handle, leader.handle), back + 2.0f * right);
  EXPECT_EQ(c.formationPosition(three.handle, leader.handle), back - 4.0f * right);
}

TEST(ControllerRoute, ArrivalRadiusAndPauseTime) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{1, 0, 1});
  // The field is written directly, not through setControllerType, so no move type is applied here.
  c.controllerType = "Waypoints";
  c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{30, 2, 30});
  // No route: the zone's width and depth, a third, at most 6.
  EXPECT_FLOAT_EQ(c.arrivalRadius(m.handle), 6.0f);
  // Sides of 3 and 0 come to no more than 1 after the division, so the lower bound of 2 decides.
  c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{3, 2, 0});
  EXPECT_FLOAT_EQ(c.arrivalRadius(m.handle), 2.0f);
  // A leg of 3 gives 1, held up to 2; a leg of 12 gives 4.
  WayPoint& w0 = squad.waypoint("p", 0, Vec3{0, 0, 5}, "1");
  // The points lie on one line at z = 5, 8 and 20, so the leg into point 1 is 3 long and the leg
  // into point 2 is 12.
  squad.waypoint("p", 1, Vec3{0, 0, 8}, "2");
  squad.waypoint("p", 2, Vec3{0, 0, 20}, "0");
  c.setMoveTypeWaypoints("p");
  m.waypointIndex = 1;
  EXPECT_FLOAT_EQ(c.previousLegLength(1), 3.0f);
  EXPECT_FLOAT_EQ(c.arrivalRadius(m.handle), 2.0f);
  m.waypointIndex = 2;
  EXPECT_FLOAT_EQ(c.arrivalRadius(m.handle), 4.0f);
  // Index 7 lies past the route of three points and must still get an answer.
  m.waypointIndex = 7;
  EXPECT_FLOAT_EQ(c.previousLegLength(7), 5.0f);

  // Pause: the waypoint's own, else 20 - 2 x Mobility.
  c.setMobility(4);
  m.waypointIndex = 0;
  // With Mobility 4 the pause is 20 - 2 x 4 = 12, as long as the waypoint sets none of its own.
  EXPECT_FLOAT_EQ(c.getMemberWaitTime(m.handle), 12.0f);
  w0.pauseTime = 3.5f;
  EXPECT_FLOAT_EQ(c.getMemberWaitTime(m.handle), 3.5f);
  // Without a current waypoint the time comes from Mobility again, even though w0 now has its own
  // pause.
  m.waypointIndex = -1;
  EXPECT_FLOAT_EQ(c.getMemberWaitTime(m.handle), 12.0f);
  c.controllerType = "Stationary";
  // A Stationary member's pause is drawn from 10 to 30. Comparing the seeds as well shows that a
  // single draw was spent on it.
  Random copy(squad.world().random.seed());
  EXPECT_EQ(c.getMemberWaitTime(m.handle), copy.range(10.0f, 30.0f));
  EXPECT_EQ(squad.world().random.seed(), copy.seed());
}

TEST(ControllerRoute, TheWaypointAnswersActionRepeatAndFacing) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{1, 0, 1});
  WayPoint& w = squad.waypoint("q", 0, Vec3{2, 0, 2}, "0");
  w.action = "Open Door";
  w.repeatAction = true;
  // Row 2 of the matrix is the forward direction, so this waypoint faces +x.
  w.orientation = Matrix3(Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0});
  c.setMoveTypeWaypoints("q");
  m.waypointIndex = 0;
  EXPECT_EQ(c.getMemberWaypointAction(m.handle), "Open Door");
  EXPECT_TRUE(c.isMemberWaypointRepeat(m.handle));
  // As long as the waypoint's direction is not switched on, the member keeps its own facing.
  EXPECT_EQ(c.getFacingOf(m.handle), m.orientation.row(2));
  w.useDirection = true;
  EXPECT_EQ(c.getFacingOf(m.handle), (Vec3{1, 0, 0}));
  // The route has one point, so index 4 is past its end and the answers fall back to no action and
  // no repeat.
  m.waypointIndex = 4;
  EXPECT_EQ(c.getMemberWaypointAction(m.handle), "");
  EXPECT_FALSE(c.isMemberWaypointRepeat(m.handle));
}

// The null handle passed in leaves the target to be looked up by tag, and the three calls meet
// zero, one and two entities under it.
TEST(ControllerRoute, FollowNeedsExactlyOneTaggedEntity) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  ReportCapture warnings;
  c.moveTargetTag = "boss";
  c.setMoveTypeFollow(EntityHandle());
  EXPECT_EQ(lastMessage(warnings), "No entities with tag: boss");
  SquadMember& boss = squad.member(Vec3{50, 0, 50}, false);
  squad.world().tags.add("boss", boss.handle);
  c.setMoveTypeFollow(EntityHandle());
  EXPECT_EQ(c.followTarget, boss.handle);
  SquadMember& twin = squad.member(Vec3{60, 0, 50}, false);
  squad.world().tags.add("boss", twin.handle);
  c.setMoveTypeFollow(EntityHandle());
  EXPECT_EQ(lastMessage(warnings), "Too many entities with tag: boss");
  // An ambiguous tag changes nothing: the target found before is kept.
  EXPECT_EQ(c.followTarget, boss.handle);
}

// The two zones fill each other depending on which is set: an empty retreat zone takes the working
// zone, a set one replaces it.
TEST(ControllerRoute, FleeFillsTheEmptyZoneAndOrdersEveryMember) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& near = squad.member(Vec3{1, 0, 1});
  SquadMember& far = squad.member(Vec3{200, 0, 200});
  SquadWorld::brainOf(far).sleeping = true;
  // Communication 0 must neither hold the order back nor be changed by it: the near member hears
  // it and the value is still 0 afterwards.
  c.setCommunication(0);
  c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{10, 2, 10}, "Work");
  c.setMoveTypeFlee();
  EXPECT_EQ(c.retreatZone.name, "Work");
  EXPECT_EQ(c.retreatZone.maximum, (Vec3{10, 2, 10}));
  // Event names are compared letter by letter, so this text has to match the one the Controller
  // sends, spelling included.
  EXPECT_EQ(SquadWorld::brainOf(near).heard, (std::vector<std::string>{"ovverideFlee"}));
  // Asleep and not its own event: the order passes it by.
  EXPECT_TRUE(SquadWorld::brainOf(far).heard.empty());
  EXPECT_EQ(c.getCommunication(), 0);

  // A set retreat zone becomes the working zone.
  c.retreatZone = zoneOf(Vec3{50, 0, 50}, Vec3{60, 2, 60}, "Yard");
  c.setMoveTypeFlee();
  EXPECT_EQ(c.workingZone.name, "Yard");
}

// The unknown name is stored all the same, and the old route is cleared instead of being walked
// under the new type.
TEST(ControllerRoute, AnUnknownMoveTypeIsReportedAndLeavesNoRoute) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  squad.member(Vec3{1, 0, 1});
  ReportCapture warnings;
  c.setControllerType("Dance");
  EXPECT_TRUE(c.waypoints.empty());
  EXPECT_EQ(c.getControllerType(), "Dance");
  // Stops here when nothing was reported, since the next line reads the last warning.
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.last().find("Uknown moveType: Dance"), std::string::npos);
  // Unbound: nothing is applied.
  c.playerIndex = -1;
  // Two placeholder records stand in for a route. Applying Stationary to this squad of one would
  // leave a single post, so a size of 2 proves that nothing ran.
  c.waypoints.resize(2);
  c.setControllerType("Stationary");
  EXPECT_EQ(c.waypoints.size(), 2u);
}

// ---- WayPoint and SpawnPoint ----

// Only the keys a test writes, in an entity record of their own.
class LegacyKeys : public EntityStreamStruct {
 public:
  // The older key is written only when next is not negative, so -1 makes a record in which that
  // key is missing.
  void stream(EntityStream& s) override {
    s.intField("Waypoint Index", index, 0, FieldFlags::instance);
    if (next >= 0) s.intField("Next Waypoint", next, -7, 0);
  }
  std::int32_t index = 0;
  std::int32_t next = -1;
};

// Writes the keys as a record in memory and reads it back into the entity. The function returns
// void because the ASSERT macros need that; a failed one leaves this helper but not the calling
// test.
void readInto(Entity& entity, EntityStreamStruct& keys) {
  StringFile file;
  {
    // The inner block ends the output stream before the file's bytes are taken.
    BOStream out(true, &file);
    ASSERT_TRUE(writeEntityFields(keys, out, false));
  }
  StringFile in(file.string());
  BIStream input(true, &in);
  ASSERT_TRUE(readEntityFields(entity, input, false));
}

TEST(WayPoint, AListComesFromTheOlderKeyOrTheOwnIndex) {
  SquadWorld squad;
  struct Case {
    const char* name;
    std::int32_t index;
    std::int32_t next;
    const char* list;
  };
  // With the older key, its number 4 becomes the list. With neither key the point's own index 2
  // does, so the point leads to itself.
  for (const Case& k : {Case{"Next Waypoint 4", 0, 4, "4"}, Case{"neither key, index 2", 2, -1, "2"}}) {
    SCOPED_TRACE(k.name);
    auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
    LegacyKeys keys;
    keys.index = k.index;
    keys.next = k.next;
    readInto(*point, keys);
    EXPECT_EQ(point->getWaypointIndex(), k.index);
    EXPECT_EQ(point->getNextWaypointList(), k.list);
    EXPECT_NE(point->flags & MapObjectCore::flag0001, 0);
    point->destroy();
  }
  // This point has not been read from a record, so it shows the values set at creation: no
  // successor, no pause, no direction.
  WayPoint* fresh = static_cast<WayPoint*>(WayPoint::classType.create(true));
  EXPECT_TRUE(fresh->isWayPoint());
  EXPECT_EQ(fresh->getNextWaypointIndex(), -1);
  EXPECT_EQ(fresh->getPauseTime(), 0.0f);
  EXPECT_FALSE(fresh->usesDirection());
  fresh->destroy();
}

TEST(WayPoint, TheColourComesFromTheTagsHash) {
  SquadWorld squad;
  // The letter "a" hashes to 97, which gives no red, no green and a blue of 97/255. "patrol" first
  // passes the modulus at its fifth letter, so it covers the remainder as well.
  for (const char* tag : {"", "patrol", "a"}) {
    SCOPED_TRACE(tag);
    auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
    point->tagName = tag;
    point->updateMarkerColour();
    // The tag's hash: h = (h * 32 + c) mod 33554393 over its characters.
    std::int64_t h = 0;
    for (const char* p = tag; *p != 0; ++p) h = (h * 32 + *p) % 33554393;
    // Red comes from bits 16 to 23 of the hash, green from bits 8 to 15 and blue from the lowest
    // eight.
    EXPECT_EQ(point->markerColour.r, static_cast<float>((h >> 16) & 255) / 255.0f);
    EXPECT_EQ(point->markerColour.g, static_cast<float>((h >> 8) & 255) / 255.0f);
    EXPECT_EQ(point->markerColour.b, static_cast<float>(h & 255) / 255.0f);
    EXPECT_EQ(point->markerAlpha, 0.75f);
    // The empty tag: black.
    if (*tag == 0) {
      EXPECT_EQ(point->markerColour.r + point->markerColour.g + point->markerColour.b, 0.0f);
    }
    point->destroy();
  }
}

TEST(SpawnPoint, ANewPointIsSinglePlayerAndAFileWithoutTypeGeneric) {
  SquadWorld squad;
  auto* fresh = static_cast<SpawnPoint*>(SpawnPoint::classType.create(true));
  EXPECT_EQ(fresh->getSpawnType(), "Single Player");
  EXPECT_EQ(fresh->desiredTeam, 0);
  EXPECT_TRUE(fresh->isSpawnPoint());
  // This record carries a waypoint index but no spawn type, so reading it must replace the type
  // set at creation with the one for files that lack the key.
  LegacyKeys nothing;
  readInto(*fresh, nothing);
  EXPECT_EQ(fresh->getSpawnType(), "Generic");
  EXPECT_NE(fresh->flags & MapObjectCore::flag0001, 0);
  fresh->destroy();
}

}  // namespace
