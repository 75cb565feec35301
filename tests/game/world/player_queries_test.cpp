// The player queries: a side's and a team's named numbers combined from
// the members' answers, and the relation search over the squads.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/world/mission_tables.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_scene.h"
#include "tests/support/report_capture.h"

namespace {

// A squad member that answers every quantity with one number.
class QueryMember : public Entity {
 public:
  bool isAlive() override { return alive; }
  std::int32_t quantity(const QuantityType& type, const Zone&) override {
    asked.push_back(std::string(type.first.text()) + "/" + type.second.text());
    return answer;
  }
  bool alive = true;
  std::int32_t answer = 0;
  std::vector<std::string> asked;
};

class PlayerQueries : public ::testing::Test {
 protected:
  PlayerQueries() {
    world().players.resize(6);
    const std::uint16_t teams[] = {0, 1, 2, 3, 4, 1};
    for (std::size_t i = 0; i < 6; ++i) world().players[i].team = teams[i];
    world().players[1].type = Player::typeHuman;
    // Toward the human player 1 (team 1): team 2 hostile, team 3 neutral,
    // team 4 friendly.
    world().alignment[2][1] = -5;
    world().alignment[3][1] = 0;
    world().alignment[4][1] = 5;
  }
  World& world() { return scope.world; }
  // A member of the player standing at x, z (cells of a quarter unit).
  QueryMember& member(std::int32_t player, float x, float z, bool onMap = true) {
    auto* made = placeInWorld(world(), new QueryMember);
    made->playerIndex = player;
    made->box = MapBox{0, 0, 0, 2, 8, 2};
    made->anchor = Vec3{-0.25f, 0.0f, -0.25f};
    made->position = Vec3{x, 0.25f, z};
    if (onMap) made->updateMapPosition();
    world().players[static_cast<std::size_t>(player)].squad.push_back(made->handle);
    return *made;
  }
  std::vector<EntityHandle> found(EntityHandle source, float radius, bool aliveOnly, std::int32_t kind) {
    return PlayerRelationSearch(source, Vec3{20.0f, 0.25f, 20.0f}, radius, aliveOnly, kind).results;
  }

  WorldScope scope;
  MapScene scene{scope.world.mapManager(), MapBox{0, 0, 0, 256, 64, 256}};
};

TEST_F(PlayerQueries, AliveCountsTheLivingAnywhereAndEveryoneInsideAZone) {
  Player& side = world().players[1];
  member(1, 7.0f, 7.0f).alive = false;
  member(1, 8.0f, 8.0f);
  member(1, 30.0f, 30.0f);
  EXPECT_EQ(side.quantity("Alive", "", anywhereZone()), 2);
  EXPECT_EQ(side.quantity("Alive", "", boxZone()), 2);
  EXPECT_EQ(side.quantity("Alive", "", boxZone(0)), 1);
}

// A member that is gone (its entity removed, its handle still listed) is
// nowhere: no zone holds it, not even one that counts what lies outside.
TEST_F(PlayerQueries, AliveInAZoneLeavesOutMembersThatAreGone) {
  Player& side = world().players[1];
  member(1, 8.0f, 8.0f);
  member(1, 30.0f, 30.0f);
  EntityHandle gone = member(1, 31.0f, 31.0f).handle;
  world().removeEntity(gone);
  ASSERT_EQ(side.squad.size(), 3u);
  EXPECT_EQ(side.quantity("Alive", "", anywhereZone()), 2);
  EXPECT_EQ(side.quantity("Alive", "", boxZone()), 1);
  EXPECT_EQ(side.quantity("Alive", "", boxZone(0)), 1);
}

// 10, 20 and a dead member's 0 average 10: the dead count.
TEST_F(PlayerQueries, HitPointsAverageOverTheSquad) {
  Player& side = world().players[1];
  member(1, 7.0f, 7.0f).answer = 10;
  member(1, 8.0f, 8.0f).answer = 20;
  QueryMember& dead = member(1, 9.0f, 9.0f);
  dead.alive = false;
  EXPECT_EQ(side.quantity("Attribute", "hitPoints", anywhereZone()), 10);
  EXPECT_EQ(side.quantity("Attribute", "radPoints", anywhereZone()), 30);
  EXPECT_EQ(dead.asked, (std::vector<std::string>{"Attribute/hitPoints", "Attribute/radPoints"}));
  EXPECT_EQ(world().players[2].quantity("Skill", "doctor", anywhereZone()), 0);
}

// Players 2 and 3 on team 3: a side of members 10 and 20 (15) and one of
// 45 average 30 as a team, not 25 as members.
TEST_F(PlayerQueries, ATeamAveragesOverItsPlayers) {
  world().players[2].team = 3;
  member(2, 7.0f, 7.0f).answer = 10;
  member(2, 8.0f, 8.0f).answer = 20;
  member(3, 9.0f, 9.0f).answer = 45;
  const Team& team = world().teams[3];
  EXPECT_EQ(team.quantity("Attribute", "hitPoints", anywhereZone()), 30);
  EXPECT_EQ(team.quantity("Skill", "doctor", anywhereZone()), 75);
  EXPECT_EQ(world().teams[7].quantity("Attribute", "hitPoints", anywhereZone()), 0);
  // A team outside the World's list has no players.
  const Team loose;
  EXPECT_EQ(loose.quantity("Skill", "doctor", anywhereZone()), 0);
}

// Members' answers near the end of the int range (a damaged saved game):
// a sum no int holds stays at the end of the range instead of wrapping
// round to a negative number, and an average is taken over the whole sum.
TEST_F(PlayerQueries, SumsTooLargeForAnIntAreHeldAtItsEnds) {
  world().players[2].team = 3;
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  member(2, 7.0f, 7.0f).answer = most;
  member(2, 8.0f, 8.0f).answer = most;
  member(2, 9.0f, 9.0f).answer = 0;
  const Player& side = world().players[2];
  EXPECT_EQ(side.quantity("Skill", "doctor", anywhereZone()), most);
  // (2 × 2147483647 + 0) / 3.
  EXPECT_EQ(side.quantity("Attribute", "hitPoints", anywhereZone()), 1431655764);
  member(3, 9.0f, 9.0f).answer = most;
  const Team& team = world().teams[3];
  EXPECT_EQ(team.quantity("Skill", "doctor", anywhereZone()), most);
  // (1431655764 + 2147483647) / 2.
  EXPECT_EQ(team.quantity("Attribute", "hitPoints", anywhereZone()), 1789569705);
  member(4, 7.0f, 7.0f).answer = least;
  member(4, 8.0f, 8.0f).answer = -5;
  EXPECT_EQ(world().players[4].quantity("Skill", "doctor", anywhereZone()), least);
}

TEST_F(PlayerQueries, KillsSelectionAndUnknownNames) {
  Player& side = world().players[1];
  side.killPositions = {Vec3{5.0f, 0.0f, 5.0f}, Vec3{10.0f, 1.0f, 7.0f}, Vec3{50.0f, 0.0f, 50.0f}};
  side.deathPositions = {Vec3{6.0f, 1.0f, 6.0f}};
  EXPECT_EQ(side.quantity("Kills", "", anywhereZone()), 3);
  EXPECT_EQ(side.quantity("Kills", "", boxZone()), 1);
  EXPECT_EQ(side.quantity("Kills", "", boxZone(0)), 2);
  EXPECT_EQ(side.quantity("Deaths", "", boxZone()), 1);
  QueryMember& picked = member(1, 7.0f, 7.0f);
  member(1, 30.0f, 30.0f).entityFlags |= MapEntity::markedBit;
  picked.entityFlags |= MapEntity::markedBit;
  EXPECT_EQ(side.quantity("Selected", "", anywhereZone()), 2);
  EXPECT_EQ(side.quantity("Selected", "", boxZone()), 1);
  world().multiplayer = 1;
  EXPECT_EQ(side.quantity("Selected", "", anywhereZone()), 0);
  ReportCapture warnings;
  EXPECT_EQ(side.quantity("kills", "", anywhereZone()), 0);
  EXPECT_EQ(warnings.countContaining("Unknown quantity type kills"), 1u);
}

TEST_F(PlayerQueries, RelationKindsChooseThePlayers) {
  QueryMember& source = member(1, 20.0f, 20.0f);
  const EntityHandle scenery = member(0, 21.0f, 20.0f).handle;
  const EntityHandle enemy = member(2, 22.0f, 20.0f).handle;
  const EntityHandle neutral = member(3, 23.0f, 20.0f).handle;
  const EntityHandle friendly = member(4, 24.0f, 20.0f).handle;
  const EntityHandle teammate = member(5, 25.0f, 20.0f).handle;
  using Handles = std::vector<EntityHandle>;
  EXPECT_EQ(found(source.handle, 0.0f, false, 0), (Handles{scenery, enemy}));
  EXPECT_EQ(found(source.handle, 0.0f, false, 1), (Handles{scenery, source.handle, teammate}));
  EXPECT_EQ(found(source.handle, 0.0f, false, 2), (Handles{scenery, source.handle}));
  EXPECT_EQ(found(source.handle, 0.0f, false, 3), (Handles{scenery, enemy, neutral}));
  EXPECT_EQ(found(source.handle, 0.0f, false, 4),
            (Handles{scenery, source.handle, enemy, neutral, friendly, teammate}));
  EXPECT_EQ(found(source.handle, 0.0f, false, 9), (Handles{scenery}));
}

TEST_F(PlayerQueries, RadiusNearestAliveAndOnTheMap) {
  QueryMember& source = member(1, 30.0f, 30.0f);
  const EntityHandle far = member(2, 26.0f, 20.0f).handle;
  const EntityHandle near = member(2, 21.0f, 20.0f).handle;
  member(2, 20.5f, 20.0f).alive = false;
  QueryMember& offMap = member(2, 20.2f, 20.0f, false);
  using Handles = std::vector<EntityHandle>;
  // Radius 0: everything on the map; the nearest is still the closest.
  PlayerRelationSearch all(source.handle, Vec3{20.0f, 0.25f, 20.0f}, 0.0f, true, 0);
  EXPECT_EQ(all.results, (Handles{far, near}));
  EXPECT_EQ(all.nearest, near);
  EXPECT_FLOAT_EQ(all.nearestDistanceSquared, 1.0f);
  PlayerRelationSearch close(source.handle, Vec3{20.0f, 0.25f, 20.0f}, 3.0f, true, 0);
  EXPECT_EQ(close.results, (Handles{near}));
  PlayerRelationSearch none(source.handle, Vec3{20.0f, 0.25f, 20.0f}, 0.5f, true, 0);
  EXPECT_TRUE(none.results.empty());
  EXPECT_EQ(none.nearest, near);
  // The dead are found unless only the living are asked for.
  EXPECT_EQ(found(source.handle, 0.0f, false, 0).size(), 3u);
  offMap.destroy();
}

TEST_F(PlayerQueries, AStaleSourceFindsNothingUnlessAnyoneWillDo) {
  QueryMember& source = member(1, 30.0f, 30.0f);
  member(2, 22.0f, 20.0f);
  member(4, 24.0f, 20.0f);
  const EntityHandle gone = source.handle;
  source.destroy();
  EXPECT_TRUE(found(gone, 0.0f, false, 0).empty());
  EXPECT_TRUE(found(gone, 0.0f, false, 3).empty());
  EXPECT_EQ(found(gone, 0.0f, false, 4).size(), 2u);
  // A source whose Player Index names no player finds nothing.
  QueryMember& lost = member(1, 30.0f, 30.0f);
  lost.playerIndex = 17;
  EXPECT_TRUE(found(lost.handle, 0.0f, false, 4).empty());
}

}  // namespace
