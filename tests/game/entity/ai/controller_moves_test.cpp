#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/ai/squad_fixture.h"

namespace {

using squad_test::SquadMember;
using squad_test::SquadWorld;
using squad_test::zoneOf;

// A point-sized box at the entity's position, in cells.
void pointBox(Entity& e) {
  const auto cell = [](float v) { return static_cast<std::int32_t>(v * 4.0f); };
  e.box = MapBox{cell(e.position.x), cell(e.position.y), cell(e.position.z),
                 cell(e.position.x), cell(e.position.y), cell(e.position.z)};
}

TEST(ControllerMoves, AStationaryMemberKeepsItsPostWithinTheSquareRootOfTwo) {
  struct Case {
    float offset;
    float score;
    bool toPost;
  };
  for (const Case& k : {Case{1.2f, 0.0f, false}, Case{1.5f, 1.0f, true}}) {
    SCOPED_TRACE(k.offset);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& m = squad.member(Vec3{50, 0, 50});
    m.guardPoint = Vec3{50 - k.offset, 0, 50};
    Vec3 destination;
    EXPECT_EQ(c.getMoveScore(m.handle, destination), k.score);
    EXPECT_EQ(destination, k.toPost ? m.guardPoint : m.position);
  }
}

TEST(ControllerMoves, GroupMoveHurriesMembersBehindTheLeader) {
  struct Case {
    const char* name;
    float z;
    float score;
  };
  for (const Case& k : {Case{"behind", 45, 10.0f}, Case{"in front", 55, 1.0f}, Case{"close", 51, 1.0f}}) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& leader = squad.member(Vec3{50, 0, 50});
    SquadMember& m = squad.member(Vec3{50, 0, k.z});
    c.groupMove = true;
    Vec3 destination;
    EXPECT_EQ(c.getMoveScore(m.handle, destination), k.score);
    EXPECT_EQ(destination, c.formationPosition(m.handle, leader.handle));
    // The leader itself keeps the move type: a Stationary post it stands on.
    EXPECT_EQ(c.getMoveScore(leader.handle, destination), 0.0f);
  }
  // A dead leader: members follow the move type.
  SquadWorld squad;
  SquadMember& leader = squad.member(Vec3{50, 0, 50});
  SquadMember& m = squad.member(Vec3{50, 0, 45});
  squad.controller->groupMove = true;
  leader.alive = false;
  Vec3 destination;
  EXPECT_EQ(squad.controller->getMoveScore(m.handle, destination), 0.0f);
}

TEST(ControllerMoves, WaypointMovesByMobilityDistanceAndLevel) {
  struct Case {
    const char* name;
    std::int32_t mobility;
    Vec3 home;
    bool inZone;
    float score;
    Vec3 destination;
  };
  const Vec3 at{60, 0, 60};
  const std::vector<Case> cases = {
      {"Mobility 10, 20 away", 10, Vec3{80, 0, 60}, true, 1.0f, Vec3{80, 0, 60}},
      {"Mobility 4 in the zone, 18 away: 8 units", 4, Vec3{78, 0, 60}, true, 0.4f, Vec3{68, 0, 60}},
      {"Mobility 4 outside the zone, 18 away: all of it", 4, Vec3{78, 0, 60}, false, 0.4f, Vec3{78, 0, 60}},
      {"Mobility 4, 4 away", 4, Vec3{64, 0, 60}, true, 1.0f, Vec3{64, 0, 60}},
      {"Mobility 4, 3 below", 4, Vec3{60, -3, 60}, true, 0.4f, Vec3{60, -3, 60}},
      // A Mobility below 0 (a mission file's) steps no further than 0
      // does, never away from home.
      {"Mobility -9 in the zone, 18 away: no step", -9, Vec3{78, 0, 60}, true, -0.9f, Vec3{60, 0, 60}},
      {"Mobility 0 in the zone, 18 away: no step", 0, Vec3{78, 0, 60}, true, 0.0f, Vec3{60, 0, 60}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& m = squad.member(at);
    pointBox(m);
    // A leg of 3 units: the arrival radius is 2.
    squad.waypoint("w", 0, Vec3{60, 0, 57}, "1");
    squad.waypoint("w", 1, Vec3{60, 0, 60}, "0");
    c.setMobility(k.mobility);
    c.setWorkingZone(k.inZone ? zoneOf(Vec3{0, -1, 0}, Vec3{100, 5, 100})
                              : zoneOf(Vec3{0, -1, 0}, Vec3{10, 5, 10}));
    c.setMoveTypeWaypoints("w");
    m.waypointIndex = 1;
    m.guardPoint = k.home;
    Vec3 destination;
    EXPECT_FLOAT_EQ(c.getMoveScore(m.handle, destination), k.score);
    EXPECT_FLOAT_EQ(destination.x, k.destination.x);
    EXPECT_FLOAT_EQ(destination.y, k.destination.y);
    EXPECT_FLOAT_EQ(destination.z, k.destination.z);
  }
}

TEST(ControllerMoves, AnArrivedMemberTakesItsNextWaypoint) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{60, 0, 60});
  squad.waypoint("w", 0, Vec3{60, 0, 60}, "1");
  squad.waypoint("w", 1, Vec3{60, 0, 63}, "0");
  c.setMoveTypeWaypoints("w");
  // Within the arrival radius of point 0: on to point 1, 3 units on.
  Vec3 destination;
  m.waypointIndex = 0;
  m.guardPoint = Vec3{60, 0, 60.5f};
  EXPECT_EQ(c.getMoveScore(m.handle, destination), 1.0f);
  EXPECT_EQ(m.waypointIndex, 1);
  EXPECT_EQ(destination, (Vec3{60, 0, 63}));
  // Arrived with nowhere further to go: it stays where it is.
  squad.world().tags.remove("w", c.waypoints[1].waypoint);
  c.setMoveTypeWaypoints("w");
  m.waypointIndex = 0;
  m.guardPoint = Vec3{60, 0, 60.5f};
  EXPECT_EQ(c.getMoveScore(m.handle, destination), 0.0f);
  EXPECT_EQ(destination, m.position);
}

TEST(ControllerMoves, AnArrivedMemberGoesOnWhenTheLegBeforeIsNoNumber) {
  // The point before the member's lies nowhere (a damaged file), or the
  // squad's zone does: the arrival radius must still be a distance, or the
  // member never counts as arrived and stands at its point for good.
  for (const bool zone : {false, true}) {
    SCOPED_TRACE(zone ? "one point, a zone of no number" : "a leg of no number");
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& m = squad.member(Vec3{60, 0, 60});
    const float nowhere = std::numeric_limits<float>::quiet_NaN();
    if (zone) {
      squad.waypoint("w", 0, Vec3{60, 0, 60}, "0");
      c.setMoveTypeWaypoints("w");
      c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{nowhere, 2, 30});
      ASSERT_EQ(c.waypoints.size(), 1u);
    } else {
      squad.waypoint("w", 0, Vec3{50, 0, 50}, "1");
      squad.waypoint("w", 1, Vec3{60, 0, 60}, "2");
      squad.waypoint("w", 2, Vec3{60, 0, 63}, "0");
      c.setMoveTypeWaypoints("w");
      ASSERT_EQ(c.waypoints.size(), 3u);
      c.waypoints[0].position = Vec3{nowhere, 0, 50};
    }
    m.waypointIndex = zone ? 0 : 1;
    EXPECT_GE(c.arrivalRadius(m.handle), 2.0f);
    EXPECT_LE(c.arrivalRadius(m.handle), 6.0f);
    if (!zone) {
      Vec3 destination;
      m.guardPoint = Vec3{60, 0, 60.5f};
      EXPECT_EQ(c.getMoveScore(m.handle, destination), 1.0f);
      EXPECT_EQ(m.waypointIndex, 2);
      EXPECT_EQ(destination, (Vec3{60, 0, 63}));
    }
  }
}

TEST(ControllerMoves, FollowersOfAGoneTargetStayWhereTheyStand) {
  // The followed entity left the World: its handle resolves to the null
  // entity at the map's origin, and no slot behind it is anywhere to go.
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{200, 0, 200});
  SquadMember& boss = squad.member(Vec3{100, 0, 100}, false);
  boss.guardPoint = Vec3{100, 0, 100};
  squad.world().tags.add("boss", boss.handle);
  c.moveTargetTag = "boss";
  c.setMoveTypeFollow(EntityHandle());
  ASSERT_EQ(c.followTarget, boss.handle);
  squad.world().tags.remove("boss", boss.handle);
  boss.destroy();
  ASSERT_FALSE(c.followTarget.isValid());
  Vec3 destination;
  EXPECT_EQ(c.getMoveScore(m.handle, destination), 0.0f);
  EXPECT_EQ(destination, m.position);
  EXPECT_EQ(m.guardPoint, m.position);
}

TEST(ControllerMoves, FollowersOfATargetWithoutAHomeFormBehindItself) {
  // An entity no Controller gives a home (a non-actor, or a human side's
  // actor) answers the origin: the slot lies behind where it stands.
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{120, 0, 100});
  SquadMember& boss = squad.member(Vec3{100, 0, 100}, false);
  ASSERT_EQ(boss.guardPoint, Vec3{});
  squad.world().tags.add("boss", boss.handle);
  c.moveTargetTag = "boss";
  c.setMoveTypeFollow(EntityHandle());
  const Vec3 slot = boss.position - 1.5f * boss.orientation.row(2);
  EXPECT_EQ(c.formationPosition(m.handle, boss.handle), slot);
  Vec3 destination;
  EXPECT_EQ(c.getMoveScore(m.handle, destination), 1.0f);
  EXPECT_EQ(destination, slot);
}

TEST(ControllerMoves, FleeingRunsFromTheNearestThreatWithinReach) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{50, 0, 50});
  SquadMember& foe = squad.member(Vec3{40, 0, 50}, false);
  SquadMember& farFoe = squad.member(Vec3{50, 0, 350}, false);
  m.playerIndex = 1;
  foe.playerIndex = farFoe.playerIndex = 2;
  c.addThreat(foe.handle, 5, false);
  ASSERT_EQ(c.pickTarget(m.handle, true), foe.handle);
  Vec3 destination;
  EXPECT_EQ(c.getFleeDirection(m.handle, destination), 1.0f);
  EXPECT_EQ(destination, (Vec3{80, 0, 50}));
  // The first choice off the map: the second.
  m.position = Vec3{110, 0, 50};
  foe.position = Vec3{100, 0, 50};
  EXPECT_EQ(c.getFleeDirection(m.handle, destination), 1.0f);
  EXPECT_EQ(destination, (Vec3{80, 0, 50}));

  // 300 away (squared 90000 > 70000): nothing to flee from.
  foe.alive = false;
  m.position = Vec3{50, 0, 50};
  c.addThreat(farFoe.handle, 5, false);
  EXPECT_EQ(c.getFleeDirection(m.handle, destination), 0.0f);
  EXPECT_EQ(destination, (Vec3{}));
  // No threat at all.
  farFoe.alive = false;
  EXPECT_EQ(c.getFleeDirection(m.handle, destination), 0.0f);
}

TEST(ControllerMoves, WhichPointsAreAllowed) {
  struct Case {
    const char* name;
    std::int32_t priority;
    const char* type;
    bool turret;
    bool neverLeave;
    std::uint8_t touching;
    bool ignoreZone;
    Vec3 point;
    bool allowed;
  };
  const Vec3 inside{5, 1, 5};
  const Vec3 outside{50, 1, 50};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"free", 0, "Waypoints", false, false, 1, false, outside, true},
      {"priority 9 Stationary", 9, "Stationary", false, false, 1, false, inside, false},
      {"priority 9 Waypoints", 9, "Waypoints", false, false, 1, false, inside, true},
      {"turret", 0, "Waypoints", true, false, 1, false, inside, false},
      {"off the map", 0, "Waypoints", false, false, 1, false, Vec3{200, 0, 5}, false},
      {"map's far edge", 0, "Waypoints", false, false, 1, false, Vec3{128, 0, 5}, false},
      // A point that is not a number lies within no range of the map.
      {"x not a number", 0, "Waypoints", false, false, 1, false, Vec3{nan, 0, 5}, false},
      {"z not a number", 0, "Waypoints", false, false, 1, false, Vec3{5, 0, nan}, false},
      {"kept out, x not a number", 0, "Waypoints", false, true, 0, false, Vec3{nan, 1, 5}, false},
      {"kept in, inside", 0, "Waypoints", false, true, 1, false, inside, true},
      {"kept in, outside", 0, "Waypoints", false, true, 1, false, outside, false},
      {"kept in, ignoring the zone", 0, "Waypoints", false, true, 1, true, outside, true},
      {"kept out, inside", 0, "Waypoints", false, true, 0, false, inside, false},
      {"kept out, outside", 0, "Waypoints", false, true, 0, false, outside, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& m = squad.member(Vec3{1, 0, 1}, false);
    m.turret = k.turret;
    c.moveTypePriority = k.priority;
    c.controllerType = k.type;
    c.neverLeaveZone = k.neverLeave;
    c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{10, 4, 10}, "Pen");
    c.workingZone.touching = k.touching;
    EXPECT_EQ(c.isPointAllowed(m.handle, k.point, k.ignoreZone), k.allowed);
  }
}

TEST(ControllerMoves, TheFloorCorrectionKeepsWhatFitsAndDropsToTheMembersHeight) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{50, 2, 50}, false);
  Vec3 destination{60, 2.5f, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination, (Vec3{60, 2.5f, 60}));
  // Another level: left alone.
  m.fitsThere = false;
  destination = Vec3{60, 5, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination.y, 5.0f);
  // Nothing to stand on in the search: the member's own height.
  destination = Vec3{60, 2.5f, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination, (Vec3{60, 2, 60}));
  EXPECT_EQ(c.reservedRatingA(m.handle, m.handle), 0.0f);
  EXPECT_EQ(c.reservedRatingB(m.handle, m.handle), 0.0f);
}

TEST(ControllerMoves, TheFloorCorrectionStandsOnTheHighestSolidTopUnderTheControllersOffset) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{50, 2, 50}, false);
  m.fitsThere = false;
  // Four cells wide and deep, eight high.
  m.box = MapBox{196, 8, 196, 200, 16, 200};
  c.workingZone = zoneOf(Vec3{0, 0, 0}, Vec3{100, 4, 100});
  // Under the destination (cells 240..244): a solid floor with its top at
  // 4 cells, a lower solid one, and a higher one of the kind searches pass
  // over (bit 9).
  std::deque<MapObject> floors;
  const struct {
    std::int32_t top;
    std::uint16_t flags;
  } pieces[] = {{4, 0}, {2, 0}, {5, 0x0200}};
  for (const auto& piece : pieces) {
    MapObject& floor = floors.emplace_back();
    floor.box = MapBox{238, 0, 238, 246, piece.top, 246};
    floor.flags = piece.flags;
    floor.mapFlags = MapObjectCore::placedBit;
    squad.world().mapManager().fileInSubcells(&floor);
  }
  Vec3 destination{60, 2.5f, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination, (Vec3{60, 1.0f, 60}));
  // The search box is moved by the Controller's own offset, not the
  // member's: shifted off the floors, nothing is found.
  m.anchor = Vec3{10, 0, 10};
  destination = Vec3{60, 2.5f, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination.y, 1.0f);
  c.anchor = Vec3{10, 0, 10};
  destination = Vec3{60, 2.5f, 60};
  c.planMemberMove(m.handle, destination);
  EXPECT_EQ(destination.y, 2.0f);
  for (MapObject& floor : floors) squad.world().mapManager().unfileFromSubcells(&floor);
}

TEST(ControllerMoves, TheFloorCorrectionsBoxHoldsAtTheEndsOfTheCellRange) {
  // A destination far from the origin (a damaged saved game) or a working
  // zone reaching far down (a mission file): the box stops at the last
  // cell instead of wrapping round to the other end of the range, where it
  // would take in the floors near the origin.
  struct Case {
    const char* name;
    Vec3 destination;
    std::int32_t width;  // of the member's box, in cells
    Vec3 zoneLow;
    float landsOn;
  };
  // 4 x 536870880 is the last float below 2^31.
  const Case cases[] = {
      {"far east, wide member", {536870880.0f, 2.5f, 60}, 200, {0, 0, 0}, 2.0f},
      {"zone floor at the bottom of the range", {60, 2.5f, 60}, 4, {0, -536870912.0f, 0}, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquadWorld squad;
    Controller& ctl = *squad.controller;
    SquadMember& m = squad.member(Vec3{c.destination.x, 2, c.destination.z}, false);
    m.fitsThere = false;
    m.box = MapBox{196, 8, 196, 196 + c.width, 16, 200};
    ctl.workingZone = zoneOf(c.zoneLow, Vec3{100, 4, 100});
    MapObject floor;
    floor.box = MapBox{238, 0, 238, 246, 4, 246};
    floor.mapFlags = MapObjectCore::placedBit;
    squad.world().mapManager().fileInSubcells(&floor);
    Vec3 destination = c.destination;
    ctl.planMemberMove(m.handle, destination);
    EXPECT_EQ(destination.y, c.landsOn);
    squad.world().mapManager().unfileFromSubcells(&floor);
  }
}

}  // namespace
