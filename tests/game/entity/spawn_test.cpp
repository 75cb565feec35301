// The mission start: participants placed into player slots, their squads
// round spawn points, the observer fallback, and the assignment pass. The
// squads are actor files in memory, written with the game's own writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/campaign.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "game/core/colour_tables.h"
#include "game/entity/ai/controller.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/spawn_point.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/campaign_in_place.h"
#include "tests/support/distinct_game_settings.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fatal_throw.h"
#include "tests/support/report_capture.h"

namespace {

using walker_test::onFloor;

class SpawnTest : public ::testing::Test {
 protected:
  SpawnTest() {
    // The files of a character and of something else, written once.
    auto* actor = static_cast<Actor*>(Actor::classType.create(true));
    actor->setSprite("sprites/walker.spr");
    actorBytes = written(actor->handle);
    actor->destroy();
    auto* light = static_cast<Light*>(Light::classType.create(true));
    lightBytes = written(light->handle);
    light->destroy();
    world().drainRemovalQueue();
  }
  ~SpawnTest() override {
    for (File* file : files) file->release();
  }

  World& world() { return w.world(); }

  // The group "pack": critters, size wolves from the test's own file.
  static Campaign::EncounterGroup wolfPack(float size) {
    Campaign::EncounterGroup pack;
    pack.name = "pack";
    pack.kind = "critter";
    pack.entityFiles = {"entities/encounter/wolf.ent"};
    pack.weights = {1};
    pack.minimum = size;
    pack.maximum = size;
    return pack;
  }

  static String written(EntityHandle handle) {
    auto* file = new StringFile;
    BOStream out(true, file);
    EXPECT_TRUE(writeEntityFile(out, handle));
    String bytes = file->string();
    file->release();
    return bytes;
  }

  // n character files, with a light's file at the places listed.
  std::vector<File*> squadFiles(std::size_t n, std::vector<std::size_t> lights = {}) {
    std::vector<File*> list;
    for (std::size_t i = 0; i < n; ++i) {
      const bool light = std::find(lights.begin(), lights.end(), i) != lights.end();
      File* file = new StringFile(light ? lightBytes : actorBytes);
      files.push_back(file);
      list.push_back(file);
    }
    return list;
  }

  SpawnPoint& spawnPoint(const Vec3& at, const char* type = SpawnPoint::typeGeneric, std::int32_t team = 0,
                         std::int32_t owner = 0) {
    auto* point = static_cast<SpawnPoint*>(SpawnPoint::classType.create(true));
    point->position = at;
    point->type = type;
    point->desiredTeam = team;
    point->playerIndex = owner;
    point->updateMapPosition();
    return *point;
  }

  static LobbyPlayer participant(std::uint8_t spawnChoice, std::int16_t team, const char* name = "p") {
    LobbyPlayer entry;
    entry.setup.spawnChoice = spawnChoice;
    entry.setup.human = 1;
    entry.setup.setName(name);
    entry.team = team;
    return entry;
  }

  // The members of the player's squad in table order.
  std::vector<Actor*> membersOf(std::int32_t player) {
    std::vector<Actor*> out;
    for (std::size_t i = 1; i < world().entities.size(); ++i) {
      Entity* e = world().entities[i].entity;
      if (e != world().nullEntity && e->isActor() && e->playerIndex == player && e->pendingRemoval == 0)
        out.push_back(static_cast<Actor*>(e));
    }
    return out;
  }

  rules_test::GameDataScope data;
  walker_test::WalkerWorld w;
  String actorBytes;
  String lightBytes;
  std::vector<File*> files;
};

TEST_F(SpawnTest, AnOfflineRequestForPlayerOneGetsPlayerOneInTeamOne) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, false);
  world.players[1].team = 0;
  SpawnPoint& point = spawnPoint(onFloor(20, 32));
  ASSERT_TRUE(world.spawnAll());
  ASSERT_EQ(world.spawnPoints.size(), 1u);
  // Eight files, the third of them no character.
  ASSERT_TRUE(world.spawnPlayer(participant(1, 5), squadFiles(8, {2}), true, true));
  Player& player = world.players[1];
  EXPECT_EQ(player.team, 1);
  EXPECT_EQ(player.joined, 1);
  EXPECT_EQ(player.setup.present, 1);
  EXPECT_EQ(player.setup.spawnChoice, 1);
  EXPECT_EQ(point.spawnCounter, 1);
  EXPECT_EQ(player.viewPosition, point.position);

  const std::vector<Actor*> members = membersOf(1);
  ASSERT_EQ(members.size(), 7u);
  // Places of the circle round the point, 1.5 units out; the light's file
  // kept place 2 (and squad number 3) to itself.
  const float c = 0.75f;
  const float s = 1.2990381f;
  const Vec3 places[] = {{1.5f, 0, 0}, {c, 0, -s}, {-1.5f, 0, 0}, {-c, 0, s},
                         {c, 0, s},    {c, 0, s},  {c, 0, s}};
  const std::int32_t slots[] = {1, 2, 4, 5, 6, 7, 8};
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(members[i]->position, point.position + places[i]);
    EXPECT_EQ(members[i]->getGuiSlot(), slots[i]);
    // Facing away from the point.
    const Vec3 facing = members[i]->orientation.row(2);
    EXPECT_GT(facing.x * places[i].x + facing.z * places[i].z, 0.0f);
    EXPECT_GE(members[i]->nextEngineThink(), world.tickTime);
    EXPECT_LT(members[i]->nextEngineThink(), world.tickTime + 1.0f);
  }
  // Spawned once: the slot is taken.
  EXPECT_THROW(
      {
        try {
          world.spawnPlayer(participant(1, 1), {}, true, true);
        } catch (const XRuntime& error) {
          EXPECT_EQ(error.message(), String("world_spawnp_already"));
          throw;
        }
      },
      XRuntime);
}

// A damaged mission may list fewer players than the scenery and the local
// human: the single-player start still spawns into a human player 1.
TEST_F(SpawnTest, AnOfflineStartIntoAMissionWithoutPlayerOneMakesIt) {
  for (std::size_t listed : {0u, 1u}) {
    SCOPED_TRACE(listed);
    World& world = w.world();
    world.setGameSettings(GameSettings{}, false);
    for (std::size_t i = 1; i < world.entities.size(); ++i)
      if (world.entities[i].entity->isSpawnPoint()) world.entities[i].entity->destroy();
    world.drainRemovalQueue();
    // As the players section of such a mission leaves them.
    world.players.resize(listed);
    SpawnPoint& point = spawnPoint(onFloor(20, 32));
    ASSERT_TRUE(world.spawnAll());
    ASSERT_TRUE(world.spawnPlayer(participant(1, 5), squadFiles(2), true, true));
    ASSERT_GE(world.players.size(), 2u);
    const Player& player = world.players[1];
    EXPECT_TRUE(player.isHuman());
    EXPECT_EQ(player.team, 1);
    EXPECT_EQ(player.setup.present, 1);
    EXPECT_EQ(player.viewPosition, point.position);
    EXPECT_EQ(membersOf(1).size(), 2u);
    ASSERT_TRUE(world.assignEntitiesToPlayers());
    EXPECT_EQ(world.players[1].squad.size(), 2u);
    for (Actor* member : membersOf(1)) member->destroy();
    world.drainRemovalQueue();
  }
}

// A damaged mission of a network game may list no players at all: the
// participants, placed with the Client's three passes, take slots from
// player 1 on, and the scenery stays the scenery, so that its characters
// are not taken for those of a human slot nobody joined.
TEST_F(SpawnTest, ANetworkStartIntoAMissionWithoutPlayersKeepsTheScenery) {
  for (const std::int16_t team : {0, 3}) {
    SCOPED_TRACE(team);
    World& world = w.world();
    world.setGameSettings(GameSettings{}, true);
    for (std::size_t i = 1; i < world.entities.size(); ++i)
      if (world.entities[i].entity->isSpawnPoint()) world.entities[i].entity->destroy();
    world.drainRemovalQueue();
    // The scenery's character, standing before the players are lost.
    EntityHandle bystanderHandle = w.walker(onFloor(8, 8), 0).handle;
    world.players.clear();
    spawnPoint(onFloor(20, 32));
    ASSERT_TRUE(world.spawnAll());
    const LobbyPlayer entry = participant(0, team);
    const bool options[3][2] = {{true, true}, {false, true}, {false, false}};
    bool spawned = false;
    for (const auto& option : options)
      if (!spawned) spawned = world.spawnPlayer(entry, squadFiles(2), option[0], option[1]);
    ASSERT_TRUE(spawned);
    ASSERT_GE(world.players.size(), 2u);
    EXPECT_FALSE(world.players[0].isHuman());
    EXPECT_EQ(world.players[0].joined, 0);
    std::int32_t slot = 0;
    for (std::size_t i = 1; i < world.players.size(); ++i)
      if (world.players[i].joined != 0) slot = static_cast<std::int32_t>(i);
    ASSERT_GE(slot, 1);
    EXPECT_EQ(world.players[static_cast<std::size_t>(slot)].team, team);
    EXPECT_EQ(membersOf(slot).size(), 2u);
    ASSERT_TRUE(world.assignEntitiesToPlayers());
    world.drainRemovalQueue();
    ASSERT_TRUE(bystanderHandle.isValid());
    EXPECT_EQ(membersOf(0).size(), 1u);
    for (Actor* member : membersOf(slot)) member->destroy();
    bystanderHandle.get()->destroy();
    world.drainRemovalQueue();
  }
}

// The players a random encounter adds to such a mission before the
// participant spawns are its groups' and those below them: player 1 among
// them is made as a fresh World makes it (the local human), not a player
// of no type, whose squad would have been made robot sentries.
TEST_F(SpawnTest, AnEncounterIntoAMissionWithoutPlayerOneMakesItHuman) {
  World& world = w.world();
  w.tree.write("entities/encounter/wolf.ent", std::string(actorBytes.text(), actorBytes.length()));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  campaign.groups = {wolfPack(1.0f)};
  world.setGameSettings(GameSettings{}, false);
  world.players.resize(1);
  spawnPoint(onFloor(8, 8));
  spawnPoint(onFloor(8, 24));
  campaign.pendingEncounters = {"pack"};
  ASSERT_TRUE(world.spawnAll());
  ASSERT_EQ(world.players.size(), 3u);
  EXPECT_TRUE(world.players[1].isHuman());
  EXPECT_EQ(world.players[1].name, "Human");
  EXPECT_TRUE(world.players[2].isAI());
  EXPECT_EQ(membersOf(2).size(), 1u);

  ASSERT_TRUE(world.spawnPlayer(participant(1, 5), squadFiles(2), true, true));
  const std::vector<Actor*> squad = membersOf(1);
  ASSERT_EQ(squad.size(), 2u);
  for (Actor* member : squad) EXPECT_FALSE(member->internalName == World::computerMemberName);
  ASSERT_TRUE(world.assignEntitiesToPlayers());
  EXPECT_EQ(world.players[1].squad.size(), 2u);
}

TEST_F(SpawnTest, ANetworkSquadSizeLimitsTheFilesLoaded) {
  struct Case {
    const char* name;
    bool networked;
    std::int32_t squadSize;
    std::size_t loaded;
  };
  // Six files each time.
  const Case cases[] = {
      {"network, 4", true, 4, 4}, {"network, 0 loads all", true, 0, 6}, {"offline forces 6", false, 4, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World& world = w.world();
    GameSettings settings;
    settings.maxSquadMembers = c.squadSize;
    world.setGameSettings(settings, c.networked);
    world.players[1].joined = 0;
    world.players[1].setup.present = 0;
    world.players[1].team = 1;
    spawnPoint(onFloor(20, 32));
    world.spawnAll();
    const std::size_t before = membersOf(1).size();
    ASSERT_TRUE(world.spawnPlayer(participant(1, 1), squadFiles(6), false, false));
    EXPECT_EQ(membersOf(1).size() - before, c.loaded);
  }
}

// The host's block goes into a network game whole. A game that is not
// networked keeps the seed, the difficulty, the hard-core switch, the turn
// setting, the start hour and the squad selection time of its block and
// plays the single-player rules in every other field, whatever the options
// held.
TEST_F(SpawnTest, AnOfflineGamePlaysTheSinglePlayerValuesOfTheSettings) {
  const GameSettings block = distinctGameSettings();
  World& world = w.world();

  ASSERT_TRUE(world.setGameSettings(block, true));
  EXPECT_EQ(world.multiplayer, 1);
  EXPECT_EQ(world.gameSettings, block);
  EXPECT_EQ(world.random.seed(), 0x01020304u);

  world.random.setSeed(1);
  ASSERT_TRUE(world.setGameSettings(block, false));
  EXPECT_EQ(world.multiplayer, 0);
  EXPECT_EQ(world.random.seed(), 0x01020304u);
  GameSettings single = block;
  single.bandwidth = 1;
  single.numTeams = 32;
  single.ctbSpeed = 1.0f;
  single.friendlyFire = 0.25f;
  single.allowTeamChanges = false;
  single.turnBasedTimeLimit = -1;
  single.lineOfSightType = 0;
  single.maxSquadMembers = 6;
  single.gameTimeLimit = -1.0f;
  EXPECT_EQ(world.gameSettings, single);
}

// A network game set to turns fights in them from its first tick: each
// character its own turn (1), or each human squad together (any other value
// but 0, the host's block holding whatever it was given). A game that is not
// networked starts in real time whatever the option says: its first attack
// starts the turns.
TEST_F(SpawnTest, ANetworkGameSetToTurnsStartsInThem) {
  struct Case {
    bool networked;
    std::int32_t setting;
    std::int32_t turnMode;
    std::size_t groups;
  };
  // Characters with hit points: only the living take turns.
  auto* living = static_cast<Actor*>(Actor::classType.create(true));
  living->setSprite("sprites/walker.spr");
  living->status.hitPoints = 30;
  actorBytes = written(living->handle);
  living->destroy();
  w.world().drainRemovalQueue();
  const Case cases[] = {{true, 0, 0, 0},   {true, 1, 1, 2},  {true, 2, 2, 1}, {true, -7, 2, 1},
                        {true, 300, 2, 1}, {false, 1, 0, 0}, {false, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.networked ? "network " : "offline ") << c.setting);
    World& world = w.world();
    GameSettings settings;
    settings.turnBased = c.setting;
    world.setGameSettings(settings, c.networked);
    world.turnMode = 0;
    world.turnGroups.clear();
    Player& player = world.players[1];
    player.joined = 0;
    player.setup.present = 0;
    player.team = 1;
    player.squad.clear();
    spawnPoint(onFloor(20, 32));
    world.spawnAll();
    ASSERT_TRUE(world.spawnPlayer(participant(1, 1), squadFiles(2), false, false));
    const std::vector<Actor*> members = membersOf(1);
    ASSERT_EQ(members.size(), 2u);
    ASSERT_TRUE(world.assignEntitiesToPlayers());
    EXPECT_EQ(world.turnMode, c.turnMode);
    EXPECT_EQ(world.turnGroups.size(), c.groups);
    // The first group has the turn: in turns per character one member,
    // the other waiting for its own; by squad both.
    const auto having =
        std::count_if(members.begin(), members.end(), [](Actor* m) { return m->isHavingTurn(); });
    EXPECT_EQ(having, c.turnMode == 0 ? 0 : c.turnMode == 1 ? 1 : 2);
    for (Actor* member : members) member->destroy();
    world.drainRemovalQueue();
  }
}

TEST_F(SpawnTest, AnAssaultGamePutsTheTeamlessIntoTheSmallestTeam) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, true);
  world.multiplayerHeader.gameMode = 2;
  world.players.resize(6);
  for (std::size_t i = 1; i < 6; ++i) world.players[i].type = Player::typeHuman;
  world.players[1].team = 3;
  world.players[2].team = 3;
  world.players[3].team = 5;
  world.players[4].team = 0;
  world.players[5].team = 0;
  for (std::size_t t = 1; t < World::teamCount; ++t) world.teams[t].inUse = t == 3 || t == 5 ? 1 : 0;
  world.spawnAll();
  // Refused with requireTeam.
  EXPECT_FALSE(world.spawnPlayer(participant(0, 0), {}, true, true));
  EXPECT_EQ(world.teams[2].role, 1);
  // Without it: team 5, the in-use team with fewest players; its slot is
  // player 3. No spawn point and no player-1 entity: he watches.
  ReportCapture warnings;
  EXPECT_TRUE(world.spawnPlayer(participant(0, 0), {}, false, false));
  EXPECT_EQ(world.players[3].joined, 1);
  EXPECT_EQ(world.players[3].team, 5);
  EXPECT_EQ(world.players[3].setup.observer, 1);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.texts()[0].find("could not spawn player - entering mission in observer mode"),
            std::string::npos);
  // A slot asked for beyond the players matches nothing; with exactSlot he
  // is refused.
  EXPECT_FALSE(world.spawnPlayer(participant(40, 3), {}, true, false));
}

// The teams a teamless participant of an assault game may be put into are
// the teams in use (those the lobby offers), whether or not a player slot
// of the mission names them yet.
TEST_F(SpawnTest, AnAssaultGameBalancesTheTeamsInUse) {
  struct Case {
    const char* name;
    std::vector<std::size_t> inUse;
    std::int32_t expected;
  };
  // Players 1 and 2 are of team 1, player 3 of team 4; 4 and 5 of none.
  const Case cases[] = {
      {"an empty team in use", {1, 2}, 2},
      {"a team not in use with fewer players", {1}, 1},
      {"the first of the empty teams in use", {1, 6, 7}, 6},
      {"no team in use", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World& world = w.world();
    world.setGameSettings(GameSettings{}, true);
    world.multiplayerHeader.gameMode = 2;
    world.players.resize(6);
    const std::uint16_t teams[] = {0, 1, 1, 4, 0, 0};
    for (std::size_t i = 1; i < 6; ++i) {
      world.players[i] = Player();
      world.players[i].type = Player::typeHuman;
      world.players[i].team = teams[i];
    }
    for (std::size_t t = 1; t < World::teamCount; ++t)
      world.teams[t].inUse = std::find(c.inUse.begin(), c.inUse.end(), t) != c.inUse.end() ? 1 : 0;
    world.spawnAll();
    ReportCapture warnings;
    ASSERT_TRUE(world.spawnPlayer(participant(0, 0), {}, false, false));
    std::int32_t joinedTeam = -1;
    for (std::size_t i = 1; i < world.players.size(); ++i)
      if (world.players[i].joined != 0) joinedTeam = world.players[i].team;
    EXPECT_EQ(joinedTeam, c.expected);
  }
}

// A team number past the nine teams (a lobby peer's own choice) is no team:
// an assault game refuses it where it refuses the teamless, and otherwise
// puts it into a team as it puts them; a network game of another mode
// keeps the participant without a team.
TEST_F(SpawnTest, ATeamPastTheNineTeamsIsNoTeam) {
  for (const std::int16_t asked :
       {std::int16_t{9}, std::int16_t{100}, std::int16_t{-1}, std::int16_t{32767}}) {
    SCOPED_TRACE(asked);
    for (const std::int32_t mode : {2, 1}) {
      SCOPED_TRACE(mode);
      World& world = w.world();
      world.setGameSettings(GameSettings{}, true);
      world.multiplayerHeader.gameMode = mode;
      world.players.resize(4);
      const std::uint16_t teams[] = {0, 3, 5, 0};
      for (std::size_t i = 1; i < 4; ++i) {
        world.players[i] = Player();
        world.players[i].type = Player::typeHuman;
        world.players[i].team = teams[i];
      }
      for (std::size_t t = 1; t < World::teamCount; ++t) world.teams[t].inUse = t == 3 || t == 5 ? 1 : 0;
      world.players[1].joined = 1;
      world.spawnAll();
      ReportCapture warnings;
      if (mode == 2) {
        EXPECT_FALSE(world.spawnPlayer(participant(0, asked), {}, false, true));
      }
      ASSERT_TRUE(world.spawnPlayer(participant(0, asked), {}, false, false));
      std::int32_t joinedTeam = -1;
      for (std::size_t i = 2; i < world.players.size(); ++i)
        if (world.players[i].joined != 0) joinedTeam = world.players[i].team;
      // Team 5 has one player, team 3 has one too: the first of them.
      EXPECT_EQ(joinedTeam, mode == 2 ? 3 : 0);
    }
  }
}

TEST_F(SpawnTest, TheStartHourOfANetworkGame) {
  struct Case {
    const char* name;
    bool networked;
    float hour;
    std::uint8_t use;
    std::int32_t startHour;
  };
  const Case cases[] = {{"25.0 is hour 0", true, 25.0f, 1, 0},
                        {"13.7 is hour 13", true, 13.7f, 1, 13},
                        {"0.0 keeps the mission's", true, 0.0f, 0, 9},
                        {"offline ignores it", false, 14.0f, 0, 9},
                        // No clock reads a negative hour.
                        {"-5.5 is hour 0", true, -5.5f, 1, 0},
                        {"-0.5 is hour 0", true, -0.5f, 1, 0},
                        // A host's block may hold any float: what is no hour
                        // an integer holds starts at hour 0.
                        {"1e30 is hour 0", true, 1e30f, 1, 0},
                        {"-1e30 is hour 0", true, -1e30f, 1, 0},
                        {"infinity is hour 0", true, std::numeric_limits<float>::infinity(), 1, 0},
                        {"NaN is hour 0", true, std::numeric_limits<float>::quiet_NaN(), 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World& world = w.world();
    world.useStartHour = 0;
    world.startHour = 9;
    GameSettings settings;
    settings.timeOfDay = c.hour;
    world.setGameSettings(settings, c.networked);
    world.spawnAll();
    EXPECT_EQ(world.useStartHour, c.use);
    EXPECT_EQ(world.startHour, c.startHour);
  }
}

// A single-player start brings no character files (the squad choice runs
// only in network games, and outside a campaign there is no party): the
// squad is the mission's own player-1 characters, where the mission
// placed them, and the view starts at the spawn point taken for player 1
// and team 1: a "Single Player" point (any team) when the mission has no
// point for team 1 (a team point would come first, as below).
TEST_F(SpawnTest, ASinglePlayerSquadIsTheMissionsOwnAndTheViewStartsAtItsPoint) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, false);
  world.players[1].team = 1;
  SpawnPoint& single = spawnPoint(onFloor(20, 32), SpawnPoint::typeSinglePlayer);
  // As a mission holds it: the squad is made at the start.
  Actor& placed = w.walker(onFloor(8, 40), 1);
  world.players[1].squad.clear();
  const Vec3 placedAt = placed.position;
  ASSERT_TRUE(world.spawnAll());
  ASSERT_TRUE(world.spawnPlayer(participant(1, 0), {}, true, true));
  ASSERT_TRUE(world.assignEntitiesToPlayers());

  EXPECT_EQ(single.spawnCounter, 1);
  EXPECT_EQ(world.players[1].team, 1);
  EXPECT_EQ(world.players[1].viewPosition, single.position);
  ASSERT_EQ(world.players[1].squad.size(), 1u);
  EXPECT_EQ(world.players[1].squad.front(), placed.handle);
  EXPECT_EQ(placed.position, placedAt);
}

TEST_F(SpawnTest, SpawnPointsByPlayerThenTeamThenGenericAndOnlyOnce) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, true);
  SpawnPoint& generic = spawnPoint(onFloor(10, 32));
  SpawnPoint& team2 = spawnPoint(onFloor(20, 32), SpawnPoint::typeSpecificTeam, 2);
  SpawnPoint& player1 = spawnPoint(onFloor(30, 20), SpawnPoint::typeSpecificPlayer, 2, 1);
  SpawnPoint& flag = spawnPoint(onFloor(30, 10), SpawnPoint::typeFlag, 2);
  world.spawnAll();
  EXPECT_EQ(world.chooseSpawnPoint(1, 2), player1.handle);
  player1.spawnCounter = 1;
  // Team 2: the team point (the flag point is of another type).
  const EntityHandle teamPoint = world.chooseSpawnPoint(1, 2);
  EXPECT_EQ(teamPoint, team2.handle);
  team2.spawnCounter = 1;
  EXPECT_EQ(world.chooseSpawnPoint(1, 2), generic.handle);
  generic.spawnCounter = 1;
  EXPECT_TRUE(world.chooseSpawnPoint(1, 2).isNull());
  (void)flag;
}

// A spawn point read in that the World's choice never takes for a player's
// squad (a team's point of another type than "Specific Team" with no player
// or "Specific Player" with one, a team no squad joins, a count of a squad
// already placed outside a saved game) sends the squad elsewhere or
// nowhere, with no word of why: it is warned of, naming the point and the
// values. Every point the choice takes for some player and team reads in
// silently, and so does the count a saved game stores; whether the choice
// takes it is asked of the World for players 1 to 3 and teams 0 to 8.
TEST_F(SpawnTest, APointNoSquadIsEverChosenForIsWarnedOfAsItIsRead) {
  struct Case {
    const char* type;
    std::int32_t team;
    std::int32_t owner;
    std::int32_t counter;
    bool savedGame;
    const char* warning;
  };
  const Case cases[] = {
      {SpawnPoint::typeGeneric, 0, 0, 0, false, nullptr},
      {SpawnPoint::typeSinglePlayer, 0, 0, 0, false, nullptr},
      {SpawnPoint::typeFlag, 0, 0, 0, false, nullptr},
      {SpawnPoint::typeGeneric, 0, 3, 0, false, nullptr},
      {SpawnPoint::typeSpecificTeam, 2, 0, 0, false, nullptr},
      {SpawnPoint::typeSpecificTeam, 8, 0, 0, false, nullptr},
      {SpawnPoint::typeSpecificPlayer, 1, 2, 0, false, nullptr},
      {SpawnPoint::typeGeneric, 2, 0, 0, false,
       "Type \"Generic\", desiredTeam 2 and Player Index 0: no player's"},
      {SpawnPoint::typeFlag, 1, 0, 0, false, "Type \"Flag\", desiredTeam 1 and Player Index 0: no player's"},
      {SpawnPoint::typeSinglePlayer, 1, 1, 0, false,
       "Type \"Single Player\", desiredTeam 1 and Player Index 1"},
      {SpawnPoint::typeSpecificTeam, 2, 1, 0, false,
       "Type \"Specific Team\", desiredTeam 2 and Player Index 1"},
      {SpawnPoint::typeSpecificPlayer, 2, 0, 0, false,
       "Type \"Specific Player\", desiredTeam 2 and Player Index 0"},
      {SpawnPoint::typeSpecificTeam, 9, 0, 0, false,
       "Type \"Specific Team\", desiredTeam 9 and Player Index 0"},
      {SpawnPoint::typeGeneric, -1, 0, 0, false, "Type \"Generic\", desiredTeam -1 and Player Index 0"},
      {SpawnPoint::typeGeneric, 0, 0, 1, false, "spawnCounter 1: it counts as taken"},
      {SpawnPoint::typeSpecificTeam, 2, 0, 1, true, nullptr},
  };
  World& world = w.world();
  world.setGameSettings(GameSettings{}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " team " + std::to_string(c.team) + " player " +
                 std::to_string(c.owner) + " count " + std::to_string(c.counter) +
                 (c.savedGame ? " saved" : ""));
    SpawnPoint& written = spawnPoint(onFloor(10, 32), c.type, c.team, c.owner);
    written.displayName = "Gate";
    written.spawnCounter = c.counter;
    const std::string bytes = entity_test::entityFileBytes(written.handle);
    written.destroy();
    world.drainRemovalQueue();
    ReportCapture warnings;
    EntityHandle read;
    {
      const SavedGameScope savedGame(c.savedGame);
      read = entity_test::readEntityFileBytes(bytes);
    }
    auto* point = dynamic_cast<SpawnPoint*>(read.get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->type, c.type);
    EXPECT_EQ(point->desiredTeam, c.team);
    EXPECT_EQ(point->playerIndex, c.owner);
    EXPECT_EQ(point->spawnCounter, c.counter);
    bool chosen = false;
    world.spawnAll();
    for (std::int32_t player = 1; player <= 3; ++player)
      for (std::int32_t team = 0; team < World::teamCount; ++team)
        chosen = chosen || world.chooseSpawnPoint(player, team) == point->handle;
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      EXPECT_EQ(chosen, c.counter == 0);
    } else {
      EXPECT_FALSE(chosen);
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("SpawnPoint Gate: "), std::string::npos) << warnings.last();
      EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
    }
    point->destroy();
    world.drainRemovalQueue();
  }
}

// A point whose stored count is below 0 (a damaged mission) takes one
// squad, as a fresh point does, and no other: two participants never share
// a point.
TEST_F(SpawnTest, APointStoredWithANegativeCountTakesOneSquad) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, true);
  for (const std::int32_t stored : {-1, -5, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(stored);
    SpawnPoint& point = spawnPoint(onFloor(10, 32));
    point.spawnCounter = stored;
    world.spawnAll();
    ASSERT_EQ(world.chooseSpawnPoint(1, 0), point.handle);
    world.spawnSquad(point.handle, 1, {}, "");
    EXPECT_GE(point.spawnCounter, 1);
    EXPECT_TRUE(world.chooseSpawnPoint(2, 0).isNull());
    point.destroy();
    world.drainRemovalQueue();
  }
}

// A spawn point at no place (a damaged mission) is no place for a squad:
// the choice passes over it to the next kind of point, and a squad is never
// stood round a position that is no number.
TEST_F(SpawnTest, ASpawnPointAtNoPlaceIsNotChosen) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  for (const Vec3& nowhere : {Vec3{nan, nan, nan}, Vec3{nan, 0.25f, 8.0f}, Vec3{infinity, 0.25f, 8.0f}}) {
    SCOPED_TRACE(::testing::Message() << nowhere.x << " " << nowhere.y << " " << nowhere.z);
    World& world = w.world();
    world.setGameSettings(GameSettings{}, true);
    for (EntityHandle point : world.spawnPoints) point.get()->destroy();
    world.drainRemovalQueue();
    SpawnPoint& generic = spawnPoint(onFloor(10, 32));
    spawnPoint(nowhere, SpawnPoint::typeSpecificPlayer, 2, 1);
    spawnPoint(nowhere, SpawnPoint::typeSpecificTeam, 2);
    world.spawnAll();
    EXPECT_EQ(world.chooseSpawnPoint(1, 2), generic.handle);
    // Kept for the squad by a random encounter, it is passed over too.
    world.encounterChoice = 1;
    for (std::size_t i = 1; i < world.players.size(); ++i) world.players[i].joined = 0;
    world.players[1].setup.present = 0;
    world.players[1].team = 2;
    ASSERT_TRUE(world.spawnPlayer(participant(1, 2), squadFiles(2), true, false));
    EXPECT_EQ(generic.spawnCounter, 1);
    const std::vector<Actor*> members = membersOf(1);
    EXPECT_EQ(members.size(), 2u);
    for (Actor* member : members) {
      EXPECT_TRUE(isFinite(member->position));
      member->destroy();
    }
    world.drainRemovalQueue();
    world.encounterChoice = -1;
  }
}

TEST_F(SpawnTest, TheAssignmentGivesEachCharacterToItsPlayer) {
  World& world = w.world();
  GameSettings settings;
  settings.randomSeed = 1234;
  world.setGameSettings(settings, true);
  world.players.resize(4);
  world.players[3].type = Player::typeHuman;  // a slot nobody joined
  world.players[1].team = 1;
  spawnPoint(onFloor(20, 32));
  world.spawnAll();
  LobbyPlayer coloured = participant(1, 1);
  coloured.setup.colour = 19;  // entry 3
  ASSERT_TRUE(world.spawnPlayer(coloured, squadFiles(2), true, true));
  Actor& unjoined = w.walker(onFloor(8, 8), 3);
  world.players[3].squad.clear();
  auto* controller = static_cast<Entity*>(Controller::classType.create(true));
  controller->playerIndex = 2;

  // The tint's generator draws, from the state the settings' seed left.
  Random expected = world.random;
  ASSERT_TRUE(world.assignEntitiesToPlayers());
  world.drainRemovalQueue();
  EXPECT_TRUE(membersOf(3).empty());
  (void)unjoined;
  EXPECT_EQ(world.players[2].controller, controller->handle);

  const std::vector<Actor*> members = membersOf(1);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(world.players[1].squad.size(), 2u);
  const ColourTint& tint = playerColour(3);
  for (Actor* member : members) {
    float v = 0.0f;
    for (int i = 0; i < 4; ++i) v = expected.range(-1.0f, 1.0f);
    EXPECT_FLOAT_EQ(member->remaps[0].color.r, tint.color.r + tint.color.r * v * 0.2f);
    EXPECT_FLOAT_EQ(member->remaps[0].blend, tint.blend);
  }
  EXPECT_EQ(world.earlyCampaign, 1);
}

// A character placed for a side the mission does not have stays where it
// stands, in no squad, and the author is told which one; a character of a
// side that exists is not mentioned.
TEST_F(SpawnTest, ACharacterOfASideTheMissionLacksIsNamed) {
  World& world = w.world();
  world.setGameSettings(GameSettings{}, false);
  world.players.resize(3);
  world.players[2].type = Player::typeAI;
  Actor& stray = w.walker(onFloor(8, 8), 2);
  stray.displayName = "Stray";
  stray.playerIndex = 7;
  w.walker(onFloor(16, 8), 2);
  // The assignment makes the squads.
  world.players[2].squad.clear();
  ReportCapture warnings;
  ASSERT_TRUE(world.assignEntitiesToPlayers());
  world.drainRemovalQueue();
  EXPECT_EQ(world.players[2].squad.size(), 1u);
  EXPECT_EQ(stray.pendingRemoval, 0);
  EXPECT_EQ(warnings.countContaining("names no side"), 1u);
  EXPECT_EQ(warnings.countContaining("Stray: player index 7 names no side of the 3 the mission has"), 1u);
}

// Two peers that start from the same settings spawn the same World: the
// same entities, written byte for byte alike, and the generator at the
// same state. Another seed gives another World (the think times and the
// colour tint are drawn).
TEST_F(SpawnTest, TheSameSeedSpawnsTheSameWorld) {
  const auto peer = [&](std::int32_t seed) {
    walker_test::WalkerWorld run;
    World& world = run.world();
    GameSettings settings;
    settings.randomSeed = seed;
    world.setGameSettings(settings, true);
    world.players.resize(4);
    world.players[3].type = Player::typeHuman;
    spawnPoint(onFloor(20, 32));
    spawnPoint(onFloor(40, 32));
    spawnPoint(onFloor(20, 60));
    EXPECT_TRUE(world.spawnAll());
    LobbyPlayer first = participant(0, 0, "a");
    first.setup.colour = 2;
    LobbyPlayer second = participant(0, 0, "b");
    second.setup.colour = 5;
    EXPECT_TRUE(world.spawnPlayer(first, squadFiles(3), false, false));
    EXPECT_TRUE(world.spawnPlayer(second, squadFiles(2), false, false));
    EXPECT_TRUE(world.assignEntitiesToPlayers());
    world.drainRemovalQueue();
    Status silent;
    auto* file = new StringFile;
    {
      BOStream output(true, file);
      EXPECT_TRUE(world.writeEntities(output, silent));
      output << world.random.seed();
    }
    const String bytes = file->string();
    file->release();
    return std::string(bytes.text(), bytes.length());
  };
  const std::string once = peer(77);
  EXPECT_EQ(peer(77), once);
  EXPECT_NE(peer(78), once);
}

// A host's files message with a squad size of 0 and a thousand character
// files, met by an entity table with room for two characters and a part of
// a third: two are placed, the third is not left half made, the rest are
// not read, and the program goes on.
TEST_F(SpawnTest, AFullEntityTableEndsTheSquadWithAWarning) {
  World& world = w.world();
  FatalThrow fatal;
  GameSettings settings;
  settings.maxSquadMembers = 0;
  world.setGameSettings(settings, true);
  world.players[1].joined = 0;
  world.players[1].setup.present = 0;
  world.players[1].team = 1;
  spawnPoint(onFloor(20, 32));
  world.spawnAll();
  // The entries one character takes: itself, its brain and its pack.
  const std::size_t before = freeEntries(world);
  {
    auto* file = new StringFile(actorBytes);
    files.push_back(file);
    BIStream input(true, file);
    EntityHandle one = loadEntityFromStream(input);
    ASSERT_TRUE(one.isValid());
    const std::size_t perCharacter = before - freeEntries(world);
    ASSERT_GE(perCharacter, 2u);
    one.get()->destroy();
    world.drainRemovalQueue();
    const std::size_t members = membersOf(1).size();
    FullEntityTable full(world, 2 * perCharacter + 1);
    ReportCapture warnings;
    ASSERT_TRUE(world.spawnPlayer(participant(1, 1), squadFiles(1000), false, false));
    const std::vector<Actor*> squad = membersOf(1);
    EXPECT_EQ(squad.size() - members, 2u);
    // Every member placed is whole.
    for (Actor* member : squad) EXPECT_TRUE(member->inventory.isValid());
    std::size_t refused = 0, stopped = 0;
    for (const std::string& text : warnings.texts()) {
      if (text.find("The entity table is full") != std::string::npos) ++refused;
      if (text.find("the entity table is full: the characters of player 1 from file 3 of 1000 on are not "
                    "spawned") != std::string::npos)
        ++stopped;
    }
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(stopped, 1u);
    // The half-made third goes at the drain and gives its entries back.
    world.drainRemovalQueue();
    EXPECT_GE(freeEntries(world), 1u);
    for (Actor* member : membersOf(1)) member->destroy();
    world.drainRemovalQueue();
  }
}

// A character file that is damaged, names a class this build does not
// know, or holds something else than a character brings nobody into the
// squad, and leaves nothing behind: the player is told which file it was,
// where his squad used to be one short without a word.
TEST_F(SpawnTest, ACharacterFileThatBringsNobodyIsWarnedOf) {
  World& world = w.world();
  std::string unknownClass(actorBytes.text(), actorBytes.length());
  const std::size_t name = unknownClass.find("Actor");
  ASSERT_NE(name, std::string::npos);
  unknownClass[name + 4] = 'x';
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
  };
  const Case cases[] = {
      {"cut short", std::string(actorBytes.text(), actorBytes.length() / 2),
       "character file 2 of 3 of player 1 does not read as an entity"},
      {"a class unknown", unknownClass, "character file 2 of 3 of player 1 does not read as an entity"},
      {"a light", std::string(lightBytes.text(), lightBytes.length()),
       "character file 2 of 3 of player 1 holds a Light, not a character"},
  };
  world.setGameSettings(GameSettings{}, false);
  SpawnPoint& point = spawnPoint(onFloor(20, 32));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.players[1].joined = 0;
    world.players[1].setup.present = 0;
    point.spawnCounter = 0;
    ASSERT_TRUE(world.spawnAll());
    const std::size_t before = freeEntries(world);
    std::vector<File*> squad = squadFiles(3);
    squad[1]->release();
    squad[1] = new StringFile(String::fromBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                static_cast<std::uint32_t>(c.bytes.size())));
    files[files.size() - 2] = squad[1];
    ReportCapture warnings;
    ASSERT_TRUE(world.spawnPlayer(participant(1, 1), squad, true, true));
    EXPECT_EQ(warnings.countContaining(c.warning), 1u);
    const std::vector<Actor*> members = membersOf(1);
    EXPECT_EQ(members.size(), 2u);
    for (Actor* member : members) member->destroy();
    world.drainRemovalQueue();
    EXPECT_EQ(freeEntries(world), before);
  }
}

TEST_F(SpawnTest, ARandomEncounterTakesTheSpawnPointsNearestTheSquad) {
  World& world = w.world();
  w.tree.write("entities/encounter/wolf.ent", std::string(actorBytes.text(), actorBytes.length()));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  Campaign::EncounterGroup pack = wolfPack(2.0f);
  Campaign::EncounterGroup band = pack;
  band.name = "band";
  band.kind = "bad";
  campaign.groups = {pack, band};

  struct Case {
    const char* name;
    std::size_t points;
    std::size_t placedGroups;
  };
  for (const Case& c : {Case{"two besides the reserved", 3, 2}, Case{"two in all", 2, 1}}) {
    SCOPED_TRACE(c.name);
    world.players.resize(2);
    world.encounterChoice = -1;
    for (EntityHandle point : world.spawnPoints) point.get()->destroy();
    world.drainRemovalQueue();
    const Vec3 places[] = {onFloor(8, 8), onFloor(8, 24), onFloor(32, 8)};
    for (std::size_t i = 0; i < c.points; ++i) spawnPoint(places[i]);
    campaign.pendingEncounters = {"pack", "band", "pack"};
    ReportCapture warnings;
    ASSERT_TRUE(world.spawnAll());
    EXPECT_TRUE(campaign.pendingEncounters.empty());
    ASSERT_GE(world.encounterChoice, 0);
    std::size_t notEnough = 0;
    for (const std::string& text : warnings.texts())
      if (text.find("not enough spawn points for full random encounter") != std::string::npos) ++notEnough;
    EXPECT_EQ(notEnough, 1u);
    ASSERT_EQ(world.players.size(), 2 + c.placedGroups);
    EXPECT_EQ(world.players[2].team, 3);  // critters
    EXPECT_TRUE(world.players[2].isAI());
    EXPECT_EQ(membersOf(2).size(), 2u);
    if (c.placedGroups == 2) {
      EXPECT_EQ(world.players[3].team, 2);  // the bad
      EXPECT_EQ(membersOf(3).size(), 2u);
    }
    for (std::size_t i = 0; i < World::teamCount; ++i)
      for (std::size_t j = 0; j < World::teamCount; ++j)
        EXPECT_EQ(world.alignment[i][j], i == j && i != 0 ? 10 : -10) << i << " " << j;
    for (Actor* member : membersOf(2)) member->destroy();
    for (Actor* member : membersOf(3)) member->destroy();
    world.drainRemovalQueue();
  }
}

// An encounter group whose entity file is missing, or does not read, brings
// nobody: its author is told which file of which group, once however many
// members were drawn from it.
TEST_F(SpawnTest, AnEncounterFileThatDoesNotLoadIsWarnedOfOnce) {
  World& world = w.world();
  w.tree.write("entities/encounter/cut.ent", std::string(actorBytes.text(), actorBytes.length() / 2));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  Campaign::EncounterGroup ghosts = wolfPack(3.0f);
  ghosts.name = "ghosts";
  ghosts.entityFiles = {"entities/encounter/missing.ent"};
  Campaign::EncounterGroup broken = wolfPack(3.0f);
  broken.name = "broken";
  broken.entityFiles = {"entities/encounter/cut.ent"};
  campaign.groups = {ghosts, broken};
  campaign.pendingEncounters = {"ghosts", "broken"};
  world.players.resize(2);
  spawnPoint(onFloor(8, 8));
  spawnPoint(onFloor(8, 24));
  spawnPoint(onFloor(32, 8));
  ReportCapture warnings;
  ASSERT_TRUE(world.spawnAll());
  EXPECT_EQ(warnings.countContaining(
                "random encounter group ghosts: entity file entities/encounter/missing.ent does not load"),
            1u);
  EXPECT_EQ(warnings.countContaining(
                "random encounter group broken: entity file entities/encounter/cut.ent does not load"),
            1u);
  EXPECT_TRUE(membersOf(2).empty());
  EXPECT_TRUE(membersOf(3).empty());
}

// A campaign's waiting groups left over from a mission that never began
// (the player went from the world map to a network game) are no part of a
// network game: every peer must start from the host's seed, and only the
// one that still holds the list would draw an encounter from its own clock.
TEST_F(SpawnTest, ANetworkGameSpawnsNoLeftoverRandomEncounter) {
  World& world = w.world();
  w.tree.write("entities/encounter/wolf.ent", std::string(actorBytes.text(), actorBytes.length()));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  Campaign::EncounterGroup pack = wolfPack(2.0f);
  campaign.groups = {pack};
  campaign.pendingEncounters = {"pack"};
  spawnPoint(onFloor(8, 8));
  spawnPoint(onFloor(8, 24));
  GameSettings settings;
  settings.randomSeed = 4242;
  world.setGameSettings(settings, true);
  const World::AlignmentTable before = world.alignment;
  const std::size_t players = world.players.size();

  ASSERT_TRUE(world.spawnAll());
  EXPECT_TRUE(campaign.pendingEncounters.empty());
  EXPECT_EQ(world.random.seed(), 4242u);
  EXPECT_EQ(world.encounterChoice, -1);
  EXPECT_EQ(world.players.size(), players);
  EXPECT_TRUE(membersOf(2).empty());
  EXPECT_EQ(world.alignment, before);
}

// A spawn point at no place (a damaged mission) is the farthest from every
// other: the groups take the nearest of the others first, whichever point
// the squad's is.
TEST_F(SpawnTest, ARandomEncounterRanksASpawnPointAtNoPlaceLast) {
  World& world = w.world();
  // Ground wide enough that the groups' scatter around a point stays
  // nearer it than any other point.
  w.grid.scene.place(MapBox{0, 0, 0, 256, 1, 256});
  w.tree.write("entities/encounter/wolf.ent", std::string(actorBytes.text(), actorBytes.length()));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  Campaign::EncounterGroup pack = wolfPack(3.0f);
  campaign.groups = {pack};
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Made in this order: the far corner before the point at no place, the
  // near one after it.
  const Vec3 places[] = {onFloor(60, 60), onFloor(230, 230), Vec3{nan, nan, nan}, onFloor(230, 60)};
  bool reservedFinite = false;
  for (const std::uint32_t second : {99u, 100u, 101u, 102u, 103u, 104u}) {
    SCOPED_TRACE(second);
    FixedWallClock clock(second);
    world.players.resize(2);
    world.encounterChoice = -1;
    for (EntityHandle point : world.spawnPoints) point.get()->destroy();
    world.drainRemovalQueue();
    for (const Vec3& at : places) spawnPoint(at);
    campaign.pendingEncounters = {"pack"};
    ASSERT_TRUE(world.spawnAll());
    ASSERT_GE(world.encounterChoice, 0);
    ASSERT_EQ(world.spawnPoints.size(), 4u);
    const auto reservedAt = static_cast<std::size_t>(world.encounterChoice);
    ASSERT_LT(reservedAt, 4u);
    const Vec3 reserved = world.spawnPoints[reservedAt].get()->position;
    if (!isFinite(reserved)) continue;
    reservedFinite = true;
    // The nearest of the other points that are somewhere.
    Vec3 nearest;
    float best = -1.0f;
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec3 at = world.spawnPoints[i].get()->position;
      if (i == reservedAt || !isFinite(at)) continue;
      const Vec3 d = at - reserved;
      const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
      if (best < 0.0f || squared < best) {
        nearest = at;
        best = squared;
      }
    }
    ASSERT_FALSE(membersOf(2).empty());
    for (Actor* member : membersOf(2)) {
      const Vec3 d = member->position - nearest;
      EXPECT_LE(std::abs(d.x), 8.0f);
      EXPECT_LE(std::abs(d.z), 8.0f);
      member->destroy();
    }
    world.drainRemovalQueue();
  }
  EXPECT_TRUE(reservedFinite);
}

// A group's count from a damaged campaign file (no number, or more than a
// World holds) draws at most as many names as a World has entities, one
// generator step each; a count in range draws its trunc(range(min, max)).
TEST_F(SpawnTest, AnEncounterGroupDrawsNoMoreNamesThanAWorldHolds) {
  Campaign campaign;
  Campaign::EncounterGroup pack;
  pack.name = "pack";
  pack.entityFiles = {"entities/encounter/wolf.ent"};
  pack.weights = {1};
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  constexpr auto most = static_cast<std::int32_t>(World::maxEntities);
  struct Case {
    float minimum;
    float maximum;
    std::int32_t names;
  };
  const Case cases[] = {
      {3.0f, 3.0f, 3},
      {nan, nan, 0},
      {nan, 4.0f, 0},
      {-infinity, -infinity, 0},
      {100000.0f, 100000.0f, most},
      {1e30f, 1e30f, most},
      {1.0f, infinity, most},
      {-5.0f, -5.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minimum << " " << c.maximum);
    pack.minimum = c.minimum;
    pack.maximum = c.maximum;
    campaign.groups = {pack};
    w.world().random.setSeed(5);
    std::vector<String> names;
    EXPECT_EQ(campaign.drawGroupEntities("pack", names), c.names);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(c.names));
    // One step for the count, one for each name.
    Random expected(5);
    for (std::int32_t i = 0; i <= c.names; ++i) expected.draw();
    EXPECT_EQ(w.world().random.seed(), expected.seed());
  }
}

// Every member of a group can be drawn whatever its weights add up to: a
// total the 15-bit draw spans picks draw mod total, a larger one scales the
// draw onto the total (draw × total ÷ 32768), so that a member past the
// 32768th unit of weight is still met and the first of two heavy members
// is not the only one ever drawn.
TEST_F(SpawnTest, AnEncounterGroupDrawsEveryMemberWhateverItsWeightsAddUpTo) {
  Campaign campaign;
  Campaign::EncounterGroup group;
  group.name = "mixed";
  group.entityFiles = {"a.ent", "b.ent", "c.ent"};
  group.minimum = 400.0f;
  group.maximum = 400.0f;
  struct Case {
    std::vector<std::int32_t> weights;
  };
  const Case cases[] = {
      {{3, 1, 4}},
      {{40000, 40000, 0}},
      {{20000, 20000, 20000}},
      {{1, 50000, 1000000}},
      {{2000000000, 2000000000, 2000000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.weights[0] << " " << c.weights[1] << " " << c.weights[2]);
    group.weights = c.weights;
    campaign.groups = {group};
    w.world().random.setSeed(11);
    std::vector<String> names;
    ASSERT_EQ(campaign.drawGroupEntities("mixed", names), 400);
    // The same draws through the weighted pick written out: the point in
    // [0, total) the draw stands for, and the member whose span holds it.
    Random model(11);
    model.draw();  // the count
    std::int64_t total = 0;
    for (std::int32_t weight : c.weights) total += weight;
    std::vector<std::int32_t> picked(3, 0);
    std::vector<std::int32_t> expected(3, 0);
    std::size_t mismatches = 0;
    for (const String& name : names) {
      const std::int64_t draw = model.draw();
      const auto point = total <= 32768
                             ? draw % total
                             : static_cast<std::int64_t>(static_cast<long double>(draw) *
                                                         static_cast<long double>(total) / 32768.0L);
      std::size_t member = 0;
      for (std::int64_t end = c.weights[0]; point >= end; end += c.weights[++member]) {
      }
      ++expected[member];
      if (name != group.entityFiles[member]) ++mismatches;
      ++picked[static_cast<std::size_t>(name.text()[0] - 'a')];
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(picked, expected);
    // Each member with a share of a tenth or more is drawn.
    for (std::size_t i = 0; i < 3; ++i) {
      if (static_cast<std::int64_t>(c.weights[i]) * 10 >= total) {
        EXPECT_GT(picked[i], 0) << "member " << i;
      }
    }
  }
}

// A campaign's encounter group of a thousand characters on a table with
// room for one and a part: one is placed, the encounter stops there with a
// warning and the program goes on.
TEST_F(SpawnTest, AFullEntityTableEndsARandomEncounter) {
  World& world = w.world();
  FatalThrow fatal;
  w.tree.write("entities/encounter/wolf.ent", std::string(actorBytes.text(), actorBytes.length()));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  Campaign::EncounterGroup horde;
  horde.name = "horde";
  horde.kind = "critter";
  horde.entityFiles = {"entities/encounter/wolf.ent"};
  horde.weights = {1};
  horde.minimum = 1000.0f;
  horde.maximum = 1000.0f;
  campaign.groups = {horde};
  spawnPoint(onFloor(8, 8));
  spawnPoint(onFloor(8, 24));
  spawnPoint(onFloor(32, 8));
  const std::size_t before = freeEntries(world);
  EntityHandle one = loadEntityFile("entities/encounter/wolf.ent");
  ASSERT_TRUE(one.isValid());
  const std::size_t perCharacter = before - freeEntries(world);
  one.get()->destroy();
  world.drainRemovalQueue();
  {
    // The controller of the group's player takes one entry too.
    FullEntityTable full(world, 1 + perCharacter + 1);
    campaign.pendingEncounters = {"horde", "horde"};
    ReportCapture warnings;
    ASSERT_TRUE(world.spawnAll());
    EXPECT_EQ(membersOf(2).size(), 1u);
    for (Actor* member : membersOf(2)) EXPECT_TRUE(member->inventory.isValid());
    std::size_t stopped = 0;
    for (const std::string& text : warnings.texts())
      if (text.find("the entity table is full: the random encounter stops at entities/encounter/wolf.ent") !=
          std::string::npos)
        ++stopped;
    EXPECT_EQ(stopped, 1u);
    // The second group is not begun.
    EXPECT_EQ(world.players.size(), 3u);
    for (Actor* member : membersOf(2)) member->destroy();
    world.drainRemovalQueue();
  }
}

TEST_F(SpawnTest, TheCampaignKeepsItsPartyAsEntityFiles) {
  World& world = w.world();
  Campaign campaign;
  Actor& hero = w.walker(onFloor(8, 8));
  hero.displayName = "Hero";
  ASSERT_TRUE(campaign.storeEntity(hero.handle));
  world.drainRemovalQueue();
  ASSERT_EQ(campaign.characters.size(), 1u);
  EXPECT_FALSE(campaign.storeEntity(EntityHandle()));
  // The party is the squad of the next mission.
  world.setGameSettings(GameSettings{}, false);
  world.players[1].squad.clear();
  spawnPoint(onFloor(20, 32));
  world.spawnAll();
  ASSERT_TRUE(world.spawnPlayer(participant(1, 1), campaign.characters, true, true));
  const std::vector<Actor*> members = membersOf(1);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->displayName, String("Hero"));
}

TEST_F(SpawnTest, ACharacterThatCannotBeWrittenStaysInTheWorld) {
  World& world = w.world();
  Campaign campaign;
  // The bare entity class has no file image of its own.
  Entity* unwritable = Entity::classType.create(true);
  const EntityHandle handle = unwritable->handle;
  EXPECT_FALSE(campaign.storeEntity(handle));
  world.drainRemovalQueue();
  EXPECT_TRUE(campaign.characters.empty());
  ASSERT_TRUE(handle.isValid());
  unwritable->destroy();
  world.drainRemovalQueue();
}

TEST_F(SpawnTest, ThinningAnEncounterInventoryDrawsForItsItemsOnly) {
  World& world = w.world();
  Campaign campaign;
  Actor& raider = w.walker(onFloor(8, 8));
  Actor& bystander = w.walker(onFloor(20, 20));
  auto* inventory = static_cast<Inventory*>(raider.getInventoryHandle().get());
  auto* stack = static_cast<Collectable*>(Collectable::classType.create(true));
  stack->setCount(40);
  // A link from damaged data to something that is not an item comes first:
  // it is no item of the raider's, so it is neither drawn for nor touched.
  const EntityHandle other = bystander.handle;
  const EntityHandle item = stack->handle;
  inventory->items.push_back(other);
  inventory->items.push_back(item);

  world.random.setSeed(2);
  Random expected(2);
  const std::int32_t g = expected.draw() % 100;
  const std::int32_t m = expected.draw() % 100;
  ASSERT_LE(m, g);  // the stack is kept, m percent of it

  campaign.thinEncounterInventory(raider.handle);
  world.drainRemovalQueue();
  EXPECT_TRUE(other.isValid());
  ASSERT_TRUE(item.isValid());
  EXPECT_EQ(stack->getCount(), 40 * m / 100);
  EXPECT_EQ(world.random.seed(), expected.seed());
}

TEST_F(SpawnTest, AResetClearsTheCampaignsVariables) {
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  campaign.variables.setVariable("bridge", "held");
  w.world().reset();
  EXPECT_TRUE(campaign.variables.empty());
}

// The point a random encounter keeps for the squad takes it without the
// test of its count: one that a mission file gave the largest count stays
// at it instead of wrapping round to a count that makes it free again.
TEST_F(SpawnTest, TheReservedSpawnPointCountsASquadWithoutWrapping) {
  World& world = w.world();
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  FixedWallClock clock(99u);
  Campaign::EncounterGroup pack;
  pack.name = "pack";
  pack.kind = "critter";
  campaign.groups = {pack};
  campaign.pendingEncounters = {"pack"};
  world.setGameSettings(GameSettings{}, false);
  SpawnPoint& point = spawnPoint(onFloor(20, 32));
  point.spawnCounter = std::numeric_limits<std::int32_t>::max();
  ASSERT_TRUE(world.spawnAll());
  ASSERT_EQ(world.encounterChoice, 0);
  ASSERT_TRUE(world.spawnPlayer(participant(1, 1), squadFiles(1), true, true));
  EXPECT_EQ(membersOf(1).size(), 1u);
  EXPECT_EQ(point.spawnCounter, std::numeric_limits<std::int32_t>::max());
}

TEST_F(SpawnTest, AnEncounterWithoutSpawnPointsLeavesTheSquadWatching) {
  World& world = w.world();
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  Campaign::EncounterGroup pack;
  pack.name = "pack";
  pack.kind = "critter";
  campaign.groups = {pack};
  campaign.pendingEncounters = {"pack"};
  world.setGameSettings(GameSettings{}, false);
  ReportCapture warnings;
  ASSERT_TRUE(world.spawnAll());
  // The reserved point is index 0 of an empty list: no point to spawn at.
  EXPECT_EQ(world.encounterChoice, 0);
  EXPECT_TRUE(world.spawnPlayer(participant(1, 1), squadFiles(2), true, true));
  EXPECT_TRUE(membersOf(1).empty());
  EXPECT_EQ(world.players[1].joined, 1);
}

// A spawned member takes the spawn point's tag in place of the one its file
// carried: the tag map finds it by the new tag, once, and no longer by the
// old one.
TEST_F(SpawnTest, ASpawnedMemberIsFoundByTheSpawnPointsTagOnly) {
  struct Case {
    const char* name;
    const char* fileTag;
    const char* pointTag;
  };
  const Case cases[] = {
      {"another tag", "Bob", "Alpha"},
      {"the same tag", "Alpha", "Alpha"},
      {"no tag at the point", "Bob", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World& world = w.world();
    auto* tagged = static_cast<Actor*>(Actor::classType.create(true));
    tagged->setSprite("sprites/walker.spr");
    tagged->tagName = c.fileTag;
    const String bytes = written(tagged->handle);
    tagged->destroy();
    world.drainRemovalQueue();

    world.setGameSettings(GameSettings{}, false);
    SpawnPoint& point = spawnPoint(onFloor(20, 32));
    point.tagName = c.pointTag;
    ASSERT_TRUE(world.spawnAll());
    auto* file = new StringFile(bytes);
    files.push_back(file);
    ASSERT_TRUE(world.spawnPlayer(participant(1, 1), {file}, true, true));
    const std::vector<Actor*> members = membersOf(1);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->tagName, String(c.pointTag));

    std::vector<EntityHandle> found;
    if (String(c.fileTag) != String(c.pointTag)) {
      world.tags.findAll(c.fileTag, found);
      EXPECT_TRUE(found.empty());
    }
    world.tags.findAll(c.pointTag, found);
    if (*c.pointTag != 0) {
      EXPECT_EQ(found, std::vector<EntityHandle>{members[0]->handle});
    }

    // Gone, it leaves no pair behind under either tag.
    members[0]->destroy();
    world.drainRemovalQueue();
    world.tags.findAll(c.fileTag, found);
    EXPECT_TRUE(found.empty());
    world.tags.findAll(c.pointTag, found);
    EXPECT_TRUE(found.empty());
    point.destroy();
    world.drainRemovalQueue();
    world.players[1] = Player();
    world.players[1].setType(Player::typeHuman);
  }
}

}  // namespace
