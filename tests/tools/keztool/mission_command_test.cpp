// Runs the built keztool's mission command on the sample data tree: the
// sample mission the World's writer made, a saved game this test writes
// with the World's writer, and files that do not read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/file/manager/file_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "game/core/game_data.h"
#include "game/entity/ai/controller.h"
#include "game/entity/unusable/capture_item.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "tests/support/mission_fixtures.h"
#include "tests/support/process_support.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;
using process_support::readAll;

using MissionRun = keztool_test::ToolRun;

// A session without a local host: its saved games carry no host clock.
class HostlessClient : public FrameClient {
 public:
  bool update() override { return false; }
  bool runFrames() override { return false; }
};

// The sample mission read by the World's reader into a World made current,
// the sample tree being the search path, with the game's tables of the
// sample tree loaded as start-up loads them (without them each character
// read warned of its race, its punch and its kick, each brain of its
// nature). However the test ends, the players let go of their entities
// before the World goes, and the World and the search path before come
// back after it.
struct MissionStart {
  bool singlePlayer = true;
};

class SampleMission {
 public:
  SampleMission(const fs::path& core, MissionStart start = {}) : scope_(core) {
    theWorld = &world;
    if (start.singlePlayer) world.singlePlayer = 1;
    world.loadMission("missions/sample.mission", true, nullptr, false, nullptr);
  }
  ~SampleMission() {
    for (Player& player : world.players) player.reset();
  }
  SampleMission(const SampleMission&) = delete;
  SampleMission& operator=(const SampleMission&) = delete;

 private:
  // Made before the World and put back after it.
  struct Scope {
    explicit Scope(const fs::path& core) {
      fileManager.setSearchPath(core.string().c_str());
      gameData.create();
    }
    ~Scope() {
      theWorld = savedWorld;
      fileManager.setSearchPath(savedPath);
    }
    World* savedWorld = theWorld;
    String savedPath = fileManager.searchPath();
  } scope_;

 public:
  World world;
};

class KeztoolMission : public keztool_test::KeztoolTest {
 protected:
  KeztoolMission() : KeztoolTest("keztool_mission_") {}
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(std::system((quoted(tool_) + " sample-data " + quoted(root_) + " > /dev/null 2>&1").c_str()),
              0);
  }

  MissionRun dump(const std::string& path) const { return run("mission dump " + quoted(fs::path(path))); }
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(root_ / "core" / relative, std::ios::binary);
    out << bytes;
  }
};

TEST_F(KeztoolMission, TheSampleMissionListsItsSections) {
  const MissionRun run = dump("missions/sample.mission");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("header \"<world>\" version 59 length ", 0), 0u);
  for (const char* line : {
           "\nkind mission\n",
           "\n<mph> valid 1 gameMode 1 reserved 2 speechFile \"missions/sample.txt\"\n",
           "\n  teams 3: 1 \"Wardens\" 2 \"Raiders\" 3 \"Robots\"\n",
           "\nmap bounds 0 0 512 512 ",
           "\nentities entries ",
           "\n  entity 1 \"Controller\" ",
           "\n  entity 2 \"SpawnPoint\" ",
           "\n  entity 6 \"Light\" ",
           "\nzones 2\n  zone \"Room\" 60 0 60 to 68 5 68\n  zone \"Yard\" 80 0 80 to 100 5 100\n",
           "\nplayers 4\n",
           "\n  player 2 \"Raiders\" type 1 team 2 squad 0\n",
           "\ntimers 1\n  timer \"reinforcements\" ",
           "\nvariables 1\n  variable \"door_state\" = \"closed\"\n",
           "\nspeech nodes 2\n  chat \"sample_chat\" ",
           "\n  speech \"sample_talk\" event \"sample_talked\" ",
           "\nspeech file \"missions/sample.txt\"\n",
           "\nobjectives 1\n",
           "\nstart hour 1 8\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

// Read back with the World's reader: the map has its door, its step one
// cell above the grass and its exit grid; the brief is in the generic
// texts.
TEST_F(KeztoolMission, TheSampleMissionsMapAndBrief) {
  SampleMission mission(root_ / "core");
  World& world = mission.world;
  MapManager& map = world.mapManager();
  bool door = false, step = false, exitGrid = false, ladder = false;
  for (const MapRegion* region : map.grid) {
    for (const MapObjectCore* p : region->placements) {
      const String& name = map.tileNames[p->tileIndex];
      door = door || name == "tiles/door.til";
      step = step || (name == "tiles/floor_stone.til" && p->box.y0 == 1);
      exitGrid = exitGrid || (p->flags & MapObjectCore::exitGridFlag) != 0;
      ladder = ladder || (p->flags & MapObjectCore::ladderFlag) != 0;
    }
  }
  EXPECT_TRUE(door);
  EXPECT_TRUE(step);
  EXPECT_TRUE(exitGrid);
  EXPECT_TRUE(ladder);
  ASSERT_EQ(world.briefKeys, std::vector<String>{"Brief"});
  EXPECT_GE(world.briefLines[0][0].find("Hold the room"), 0);
  EXPECT_EQ(world.speechDictionary.Find("CHAT_sample_1"), "Quiet out here.");
  EXPECT_EQ(world.getPlayerAlignment(1, 2), -10);
}

// The Raiders' Controller walks the four "patrol" waypoints, stored out of
// order, in the order of their indices, inside the yard.
TEST_F(KeztoolMission, TheRaidersPatrolTheYard) {
  SampleMission mission(root_ / "core");
  World& world = mission.world;
  // The mission start hands the placed squads to their sides.
  ASSERT_TRUE(world.assignEntitiesToPlayers());
  // The Wardens, the Raiders and the robot guard's side.
  ASSERT_EQ(world.players.size(), 4u);
  auto* raiders = dynamic_cast<Controller*>(world.players[2].controller.get());
  ASSERT_NE(raiders, nullptr);
  EXPECT_EQ(raiders->getControllerType(), "Waypoints");
  EXPECT_EQ(raiders->getMoveTargetTag(), "patrol");
  EXPECT_EQ(raiders->workingZone.name, "Yard");
  EXPECT_EQ(raiders->workingZone.maximum, (Vec3{100.0f, 5.0f, 100.0f}));
  ASSERT_EQ(raiders->waypoints.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    Entity* point = raiders->waypoints[i].waypoint.get();
    EXPECT_EQ(point->getWaypointIndex(), static_cast<std::int32_t>(i));
    EXPECT_EQ(raiders->waypoints[i].next,
              (std::vector<std::int32_t>{static_cast<std::int32_t>((i + 1) % 4)}));
  }
  EXPECT_EQ(raiders->waypoints[0].waypoint.get()->getWaypointAction(), "Open Door");
  EXPECT_EQ(raiders->waypoints[2].waypoint.get()->getWaypointAction(), "Look Around");
}

TEST_F(KeztoolMission, TheCaptureFlagsRestOnTheirTeamsPoints) {
  SampleMission mission(root_ / "core");
  World& world = mission.world;
  std::vector<CaptureItem*> flags;
  std::vector<FlagPoint*> points;
  for (auto& entry : world.entities) {
    if (auto* flag = dynamic_cast<CaptureItem*>(entry.entity)) flags.push_back(flag);
    if (auto* point = dynamic_cast<FlagPoint*>(entry.entity)) points.push_back(point);
  }
  ASSERT_EQ(flags.size(), 2u);
  ASSERT_EQ(points.size(), 2u);
  for (CaptureItem* flag : flags) {
    SCOPED_TRACE(flag->team);
    // Home is where the flag was placed, on the point of its team.
    EXPECT_EQ(flag->homePosition, flag->position);
    EXPECT_FALSE(flag->spriteName.isEmpty());
    EXPECT_TRUE(flag->team == 1 || flag->team == 2);
    const bool onItsPoint = std::any_of(points.begin(), points.end(), [&](FlagPoint* point) {
      return point->teamIndex == flag->team && point->position == flag->position;
    });
    EXPECT_TRUE(onItsPoint);
  }
  EXPECT_NE(flags[0]->team, flags[1]->team);
}

TEST_F(KeztoolMission, ASavedGameNamesItsMissionAndState) {
  {
    SampleMission mission(root_ / "core", {.singlePlayer = false});
    World& world = mission.world;
    // A game 77 ticks in: the frame step keeps the tick time at the count's.
    world.tickCount = 77;
    world.tickTime = 77 * world.tickLength;
    world.addBrief("Brief", "Hold.");
    HostlessClient client;
    ASSERT_TRUE(world.writeMission("user/save/test.sav", nullptr, true, &client));
  }

  const MissionRun run = dump("user/save/test.sav");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"\nkind saved game\n", "\n<sgd> mission \"missions/sample.mission\" tick 77 ",
                           "\n  briefs 1\n    brief \"Brief\" lines 1\n", "\n<SSG> none\n", "\nzones 2\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST_F(KeztoolMission, AFileThatDoesNotReadGivesTheReadersMessage) {
  const std::string mission = readAll(root_ / "core" / "missions" / "sample.mission");
  write("missions/cut.mission", mission.substr(0, mission.size() / 2));
  write("missions/other.mission", std::string("<world>\0"
                                              "60\0",
                                              11));
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"missions/cut.mission", "missions/cut.mission is not a mission file this game can read."},
      {"missions/other.mission", "missions/other.mission is not a mission file this game can read."},
      {"missions/none.mission", "The mission file missions/none.mission could not be opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const MissionRun run = dump(c.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string("keztool mission: ") + c.message + "\n"), std::string::npos)
        << run.err;
  }
  const std::string usage = "cd " + quoted(root_) + " && " + quoted(tool_) + " mission > /dev/null 2>&1";
  const int raw = std::system(usage.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
}

// The reader's message comes from the language tables, which a mod folder
// may replace: control bytes in it reach the terminal escaped, never raw.
TEST_F(KeztoolMission, TheReadersMessageShowsControlBytesEscaped) {
  std::string table = readAll(root_ / "core" / "locale" / "errors" / "game.txt");
  const std::string said = "\"The mission file <file>";
  const std::size_t at = table.find(said);
  ASSERT_NE(at, std::string::npos);
  table.replace(at, said.size(), "\"The mission file\x1b[2J\x07 <file>");
  put("mod/locale/errors/game.txt", table);
  const MissionRun shown = run("mission -path mod dump missions/none.mission");
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(
      shown.err.find("keztool mission: The mission file\\x1B[2J\\x07 missions/none.mission could not be "
                     "opened.\n"),
      std::string::npos)
      << shown.err;
  for (const char control : {'\x07', '\x1b'}) EXPECT_EQ(shown.err.find(control), std::string::npos);
}

// The sample mission with the class table of its Entities section naming
// "Lumen" where it named "Light": the World's reader warns about each
// entity of that class, leaves it out and reads on.
std::string missionWithAnUnknownClass(const std::string& mission) {
  // "<world>" and "59", each ended by a zero byte, then the inflated
  // body's length, then the zlib stream.
  constexpr std::size_t lengthAt = 11;
  constexpr std::size_t bodyAt = lengthAt + 4;
  if (mission.size() < bodyAt) return std::string();
  std::size_t length = 0;
  for (std::size_t i = 0; i < 4; ++i)
    length |= static_cast<std::size_t>(static_cast<unsigned char>(mission[lengthAt + i])) << (8 * i);
  std::string body = mission_fixture::inflated(mission.substr(bodyAt), length);
  const std::size_t section = body.find("<entity_file>");
  if (body.size() != length || section == std::string::npos) return std::string();
  const std::string light("\x05\0\0\0Light", 9);
  const std::size_t name = body.find(light, section);
  if (name == std::string::npos) return std::string();
  body.replace(name + 4, 5, "Lumen");
  return mission.substr(0, bodyAt) + mission_fixture::deflated(body);
}

// A mission the reader warned about has left something out: the dump shows
// what was read and ends with exit code 1, as a map dump does.
TEST_F(KeztoolMission, AMissionReadWithWarningsIsNoSuccess) {
  const std::string damaged =
      missionWithAnUnknownClass(readAll(root_ / "core" / "missions" / "sample.mission"));
  ASSERT_FALSE(damaged.empty());
  write("missions/damaged.mission", damaged);

  const MissionRun run = dump("missions/damaged.mission");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\nkind mission\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("warning: entity read failure: Lumen\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(
                "keztool mission: missions/damaged.mission read with warnings: not all it holds was shown\n"),
            std::string::npos)
      << run.err;
}

// The sample mission starts as a single-player game: the participant
// takes player 1 and its Wardens, the Raiders' Controller takes its pair,
// the spawn points and the lights are the World's.
TEST_F(KeztoolMission, TheSampleMissionStartsASinglePlayerGame) {
  SampleMission mission(root_ / "core");
  World& world = mission.world;
  ASSERT_TRUE(world.setGameSettings(GameSettings{}, false));
  EXPECT_NE(world.selectionCircleSprite, 0);
  ASSERT_TRUE(world.spawnAll());
  EXPECT_EQ(world.spawnPoints.size(), 4u);
  LobbyPlayer solo;
  solo.setup.setName("Solo");
  solo.setup.human = 1;
  solo.setup.spawnChoice = 1;
  ASSERT_TRUE(world.spawnPlayer(solo, {}, true, true));
  ASSERT_TRUE(world.assignEntitiesToPlayers());
  EXPECT_EQ(world.players[1].squad.size(), 2u);
  EXPECT_EQ(world.players[2].squad.size(), 2u);
  EXPECT_TRUE(world.players[2].controller.isValid());
  EXPECT_EQ(world.lightSources.size(), 2u);
  // The start hour 8 of the mission: the calendar shows 8:00.
  EXPECT_EQ(world.startHour, 8);
  EXPECT_EQ(world.getCountdownSeconds(), -1.0f);
}

}  // namespace
