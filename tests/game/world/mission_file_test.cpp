// Mission and saved-game files: every branch of the version table read from
// files built byte by byte, the saved game that reads its mission's head
// first, the brief, the errors and their texts, the writer checked against
// the format and zlib, the failed save that keeps the old file, the lobby's
// header read, and saved games that two identical runs write alike.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/gui/status.h"
#include "engine/report/exception.h"
#include "game/core/attributes.h"
#include "game/entity/entity_registry.h"
#include "game/net/server.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "platform/file/file_faults.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/mission_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_entity.h"

namespace {

using mission_fixture::Fixture;
using mission_fixture::missionBody;
using mission_fixture::missionFile;

constexpr const char* missionPath = "missions/sample.mission";
constexpr const char* speechPath = "missions/sample/speech.txt";

// The session as a saved game sees it: a client with or without a local
// host, which keeps the tick it is told to resume at.
class SavedGameClient : public FrameClient {
 public:
  explicit SavedGameClient(bool withHost) : host_(withHost ? new Server : nullptr) {}
  bool update() override { return false; }
  bool runFrames() override { return false; }
  FrameHost* localHost() const override { return host_.get(); }
  void resumeFrames(std::int32_t tick) override { resumedAt = tick; }

  std::int32_t resumedAt = -1;

 private:
  std::unique_ptr<Server> host_;
};

std::string readDisk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MissionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVoice_ = World::playVoice;
    World::playVoice = [this](const String& path) { voices.push_back(path.text()); };
    savedLocale_ = language.localeFolder;
    language.localeFolder = "locale";
    tree.write("locale/errors/game.txt",
               "mission_readOpen = \"Cannot open <file>\"\r\n"
               "mission_readHeader = \"<file> is no mission\"\r\n"
               "mission_readPlayers = \"Player <num> of <file> is damaged\"\r\n"
               "mission_readTeams = \"Team <num> of <file> is damaged\"\r\n");
    tree.write("locale/game/generic_mission.txt", "line1 = \"Generic one\"\r\n");
    tree.write(speechPath,
               "line1 = \"Mission one\"\r\nline2 = \"Mission two\"\r\n"
               "MISSION_sample_BRIEF = \"Find the bridge.\"\r\n");
  }
  void TearDown() override {
    World::playVoice = savedVoice_;
    language.localeFolder = savedLocale_;
  }

  // Loads the bytes as the file at the path; answers the error text, or ""
  // when the load went through.
  std::string load(const std::string& bytes, bool readContents = true, bool savedGame = false,
                   FrameClient* client = nullptr, const char* path = missionPath) {
    tree.write(path, bytes);
    try {
      world.loadMission(path, readContents, nullptr, savedGame, client);
    } catch (const XMissionRead& error) {
      return error.message().text();
    }
    return "";
  }

  map_data::MountedTree tree;
  // Every World of a test (the fixture's and those a test makes) seeds its
  // generator from the same second: saved games compared byte for byte
  // must not differ because a second passed between two runs.
  FixedWallClock clock{4242u};
  WorldScope scope;
  World& world = scope.world;
  std::vector<std::string> voices;
  ReportCapture warnings;

 private:
  std::function<void(const String&)> savedVoice_;
  String savedLocale_;
};

// ---- The version table.

TEST_F(MissionFileTest, EveryVersionReadsItsSections) {
  for (std::int32_t v = 1; v <= 59; ++v) {
    SCOPED_TRACE(v);
    Fixture f;
    f.version = v;
    ASSERT_EQ(load(missionFile(f)), "");
    EXPECT_EQ(world.mapManager().ambient.g, 0.5f);
    EXPECT_EQ(world.mapManager().mapReady, 1);
    EXPECT_EQ(world.multiplayerHeader.valid, v > 53 ? 1 : 0);
    EXPECT_EQ(world.zones.size(), v >= 14 ? 1u : 0u);
    EXPECT_EQ(world.players.size(), v >= 24 ? 3u : v >= 15 ? 32u : 2u);
    EXPECT_EQ(world.teams[3].name, v >= 15 ? "Raiders" : "Team 3");
    EXPECT_EQ(world.timers.size(), v >= 16 ? 1u : 0u);
    EXPECT_EQ(world.variables.getVariable("door"), v >= 16 ? "open" : "");
    EXPECT_EQ(world.speechNodes.size(), v >= 18 ? 2u : 0u);
    EXPECT_EQ(world.objectives.size(), v >= 23 ? 1u : 0u);
    EXPECT_EQ(world.missionPicture.get() != nullptr, v >= 23);
    EXPECT_EQ(world.useStartHour, v > 52 ? 1 : 0);
    EXPECT_EQ(world.startHour, v > 52 ? 14 : 9);
    // Below 54 no header; 55 and 56 carry the old game mode after the hour.
    EXPECT_EQ(world.multiplayerHeader.gameMode, v == 55 || v == 56 ? 2 : v > 53 ? 1 : 0);
    // The speech file's name from the header (54 on), from its own field
    // (19 on, but 58), else the reset's; the texts only from 19 on.
    EXPECT_EQ(world.speechFileName(), v >= 19 ? speechPath : ".txt");
    EXPECT_EQ(world.speechDictionary.Find("line1"), v >= 19 ? "Mission one" : "");

    for (int i = 0; i < 9; ++i) {
      for (int j = 0; j < 9; ++j) {
        const std::int8_t oldBase = i == j && i != 0 ? 10 : 0;
        const std::int8_t base = v >= 22 ? mission_fixture::baseAlignmentAt(i, j) : oldBase;
        ASSERT_EQ(world.baseAlignment[i][j], base) << i << "," << j;
        ASSERT_EQ(world.alignment[i][j], v >= 22 ? mission_fixture::alignmentAt(i, j) : base)
            << i << "," << j;
      }
    }
    // 9 to 24: the old bounding box gives the map's horizontal extent; the
    // grid stays the map section's.
    EXPECT_EQ(world.mapManager().bounds, (MapBox{0, 0, 0, 512, 256, 512}));
    const MapManager::Limits& extent = world.mapManager().extent;
    const Zone anywhere = world.findZone("Anywhere");
    if (v >= 9 && v <= 24) {
      EXPECT_EQ((std::vector<float>{extent.x0, extent.z0, extent.x1, extent.z1}),
                (std::vector<float>{-16.0f, 8.0f, 240.0f, 256.0f}));
      EXPECT_EQ(anywhere.maximum, (Vec3{240.0f, 64.0f, 256.0f}));
    } else {
      EXPECT_EQ((std::vector<float>{extent.x0, extent.z0, extent.x1, extent.z1}),
                (std::vector<float>{0.0f, 0.0f, 128.0f, 128.0f}));
    }
  }
}

// The branches the version table is easiest to get wrong: a body of one
// version under the header of its neighbour fails, or reads into another
// World than the right header gives.
TEST_F(MissionFileTest, NeighbouringLayoutsDiffer) {
  const auto digest = [this] {
    std::string d = std::to_string(world.useStartHour) + "/" + std::to_string(world.startHour) + "/" +
                    std::to_string(world.objectives.size()) + "/" + std::to_string(world.speechNodes.size()) +
                    "/" + world.speechFileName().text() + "/" +
                    std::to_string(world.multiplayerHeader.gameMode) + "/" +
                    std::to_string(world.missionPicture.get() != nullptr) + "/" +
                    std::to_string(world.multiplayerHeader.valid) + "/";
    for (const auto& row : world.alignment)
      for (std::int8_t a : row) d += std::to_string(a) + ",";
    return d;
  };
  struct Case {
    const char* name;
    std::int32_t writtenAs;
    std::int32_t readAs;
  };
  const Case cases[] = {
      {"58 has no speech file name", 59, 58},
      {"57 has one", 58, 57},
      {"56 carries the game mode", 57, 56},
      {"54 does not", 55, 54},
      {"53 has no header", 54, 53},
      {"51 has the picture late", 52, 51},
      {"21 skips the current alignment", 22, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.version = c.writtenAs;
    const std::string body = missionBody(f);
    ASSERT_EQ(load(missionFile(c.writtenAs, body)), "");
    const std::string right = digest();
    const std::string error = load(missionFile(c.readAs, body));
    if (error.empty()) {
      EXPECT_NE(digest(), right);
    }
  }
}

TEST_F(MissionFileTest, AHeaderOutsideTheVersionsIsRefused) {
  Fixture f;
  const std::string body = missionBody(f);
  for (std::int32_t v : {0, 60, 999}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(load(missionFile(v, body)), std::string(missionPath) + " is no mission");
    EXPECT_EQ(world.mapManager().mapReady, 0);
  }
  std::string otherTag = missionFile(59, body);
  otherTag[1] = 'W';
  EXPECT_EQ(load(otherTag), std::string(missionPath) + " is no mission");
  EXPECT_EQ(load(""), std::string(missionPath) + " is no mission");
  EXPECT_EQ(warnings.countContaining("is no mission"), 5u);
}

TEST_F(MissionFileTest, WithoutContentsTheReadStopsAfterThePicture) {
  Fixture f;
  ASSERT_EQ(load(missionFile(f), false), "");
  EXPECT_EQ(world.multiplayerHeader.valid, 1);
  EXPECT_EQ(world.mapManager().ambient.b, 0.75f);
  EXPECT_NE(world.missionPicture.get(), nullptr);
  EXPECT_TRUE(world.zones.empty());
  EXPECT_TRUE(world.speechNodes.empty());
  EXPECT_EQ(world.players.size(), 2u);
  EXPECT_EQ(world.entities.size(), 1u);
}

// ---- The brief.

TEST_F(MissionFileTest, ASinglePlayerMissionPlaysItsBrief) {
  Fixture f;
  world.singlePlayer = 1;
  ASSERT_EQ(load(missionFile(f)), "");
  ASSERT_EQ(world.briefKeys, std::vector<String>{"Brief"});
  EXPECT_EQ(world.briefLines[0], BriefLines{"Find the bridge."});
  EXPECT_EQ(voices, std::vector<std::string>{"missions/sample/speech_BRIEF.mp3"});

  // No key with both "MISSION_" and "_BRIEF": no brief.
  world.briefKeys.clear();
  world.briefLines.clear();
  voices.clear();
  tree.write(speechPath, "line1 = x\r\nMISSION_sample = y\r\nsample_BRIEF = z\r\n");
  ASSERT_EQ(load(missionFile(f)), "");
  EXPECT_TRUE(world.briefKeys.empty());
  EXPECT_TRUE(voices.empty());

  // An empty speech file name: no brief either.
  tree.write(speechPath, "MISSION_a_BRIEF = \"Go.\"\r\n");
  f.speechFile = "";
  ASSERT_EQ(load(missionFile(f)), "");
  EXPECT_TRUE(world.briefKeys.empty());
  // Not a single-player game: none.
  f.speechFile = speechPath;
  world.singlePlayer = 0;
  ASSERT_EQ(load(missionFile(f)), "");
  EXPECT_TRUE(world.briefKeys.empty());
  EXPECT_TRUE(voices.empty());
}

// A mission may come from another player: a speech file it names outside
// the data folders is not read, and the brief's voice beside it not played.
TEST_F(MissionFileTest, ASpeechFileOutsideTheDataFoldersIsRefused) {
  tree.write("locale/game/generic_mission.txt", "MISSION_x_BRIEF = \"Hold.\"\r\n");
  world.singlePlayer = 1;
  for (const char* path : {"../missions/speech.txt", "/tmp/speech.txt"}) {
    SCOPED_TRACE(path);
    world.briefKeys.clear();
    world.briefLines.clear();
    Fixture f;
    f.speechFile = path;
    ASSERT_EQ(load(missionFile(f)), "");
    EXPECT_EQ(world.speechDictionary.Find("line1"), "");
    // The shared texts are read all the same, the brief among them.
    ASSERT_EQ(world.briefKeys, std::vector<String>{"Brief"});
    EXPECT_EQ(world.briefLines[0], BriefLines{"Hold."});
  }
  EXPECT_TRUE(voices.empty());
  EXPECT_EQ(warnings.countContaining("speech file outside the data folders refused"), 2u);
  EXPECT_EQ(warnings.countContaining("brief voice outside the data folders refused"), 2u);
}

// A mission that names no speech file of its own speaks with the shared
// texts; nothing in it leaves the data folders.
TEST_F(MissionFileTest, AMissionWithoutASpeechFileIsNotRefusedAsOutsideTheDataFolders) {
  Fixture f;
  f.speechFile = "";
  ASSERT_EQ(load(missionFile(f)), "");
  EXPECT_EQ(world.speechDictionary.Find("line1"), "Generic one");
  EXPECT_EQ(warnings.countContaining("outside the data folders"), 0u);
}

// ---- Saved games.

class SavedGameTest : public MissionFileTest {
 protected:
  std::string savedGameFile(const std::string& state, std::size_t players = 4) {
    Fixture f;
    f.savedGame = true;
    f.savedState = state;
    f.playerCount = players;
    f.missionPath = missionPath;
    return missionFile(f);
  }
  void SetUp() override {
    MissionFileTest::SetUp();
    Fixture mission;
    mission.playerCount = 2;
    tree.write(missionPath, missionFile(mission));
  }
};

TEST_F(SavedGameTest, ASavedGameReadsItsMissionsHeadThenItsOwnSections) {
  SavedGameClient client(true);
  world.singlePlayer = 1;
  ASSERT_EQ(load(savedGameFile(mission_fixture::savedState(true)), true, true, &client, "user/save/a.sav"),
            "");
  // The mission's header, map and picture.
  EXPECT_EQ(world.multiplayerHeader.valid, 1);
  EXPECT_EQ(world.mapManager().ambient.r, 0.25f);
  EXPECT_NE(world.missionPicture.get(), nullptr);
  // The saved state.
  EXPECT_EQ(world.tickCount, 35);
  EXPECT_EQ(world.frameCount, 20);
  EXPECT_EQ(world.baseSeed, 777);
  EXPECT_EQ(world.random.seed(), 0xDEADBEEFu);
  EXPECT_EQ(world.gameTime, 123456);
  EXPECT_EQ(world.earlyCampaign, 1);
  EXPECT_EQ(world.lastHourlyUpdate, 3600000);
  EXPECT_EQ(world.mapManager().projection.centre(), (Vec3{10.0f, 0.0f, 20.0f}));
  EXPECT_TRUE(world.exitGridsAreOn());
  EXPECT_EQ(world.briefKeys, (std::vector<String>{"Brief", "Hero"}));
  EXPECT_EQ(world.briefLines[1], (BriefLines{"Hello", "Bye"}));
  EXPECT_EQ(client.resumedAt, 41);
  // Its own sections: four players where the mission has two.
  EXPECT_EQ(world.players.size(), 4u);
  EXPECT_EQ(world.zones.size(), 1u);
  // No brief plays for a saved game, and the path names the mission.
  EXPECT_TRUE(voices.empty());
  EXPECT_EQ(currentMissionPath, missionPath);
  // The saved game's form of the records ended with its reading.
  EXPECT_FALSE(savedGameStream);
}

// Every version of "<sgd>": turn groups from 3, the view from 2, the exit
// grids from 4, the briefs from 5.
TEST_F(SavedGameTest, EveryVersionOfTheSavedStateReads) {
  for (std::int32_t v = 1; v <= 5; ++v) {
    SCOPED_TRACE(v);
    SavedGameClient client(true);
    world.mapManager().projection.setCentre(Vec3{});
    world.exitGridsOn(false);
    ASSERT_EQ(load(savedGameFile(mission_fixture::savedStateOfVersion(v, true, true)), true, true, &client,
                   "user/save/a.sav"),
              "");
    EXPECT_EQ(world.tickCount, 35);
    EXPECT_EQ(world.turnMode, 1);
    EXPECT_EQ(world.lastHourlyUpdate, 3600000);
    ASSERT_EQ(world.turnGroups.size(), v > 2 ? 1u : 0u);
    if (v > 2) {
      EXPECT_EQ(world.turnGroups[0].initiative, 4.5f);
      EXPECT_EQ(world.turnGroups[0].members,
                (std::vector<EntityHandle>{EntityHandle(7, 3), EntityHandle(-2, 9)}));
    }
    EXPECT_EQ(world.mapManager().projection.centre(), (v > 1 ? Vec3{10.0f, 0.0f, 20.0f} : Vec3{}));
    EXPECT_EQ(world.exitGridsAreOn(), v > 3);
    EXPECT_EQ(world.briefKeys.size(), v > 4 ? 2u : 0u);
    EXPECT_EQ(client.resumedAt, 41);
    world.briefKeys.clear();
    world.briefLines.clear();
  }
  // A turn group count the bytes cannot hold.
  std::string state = mission_fixture::savedStateOfVersion(5, true, true);
  const std::size_t count = state.find("CT") - 4;
  state.replace(count, 4, std::string("\xff\xff\xff\x0f", 4));
  SavedGameClient client(true);
  EXPECT_NE(load(savedGameFile(state), true, true, &client, "user/save/a.sav"), "");
}

// A game saved without a local host has no "<SSG>": its sections follow
// "<sgd>" directly, and it loads. The frames resume at the World's tick:
// the host's fresh clock would send them at ticks 1, 5, 9 and so on, and a
// World at tick 35 would wait for good for a frame at its own tick.
TEST_F(SavedGameTest, AGameSavedWithoutAHostClockLoadsAndResumesItsFramesAtItsTick) {
  SavedGameClient client(true);
  ASSERT_EQ(load(savedGameFile(mission_fixture::savedState(false)), true, true, &client, "user/save/a.sav"),
            "");
  EXPECT_EQ(world.players.size(), 4u);
  EXPECT_EQ(world.tickCount, 35);
  EXPECT_EQ(client.resumedAt, 35);
  const auto* host = dynamic_cast<const Server*>(client.localHost());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->tickCount, 34);
  EXPECT_EQ(host->nextFrameTick, 35);
  EXPECT_FLOAT_EQ(host->nextTickTime, 34 * 0.07f);
  EXPECT_FLOAT_EQ(host->accumulatedTime, 34 * 0.07f);
}

// The World never passes the frame it waits for. One saved past its host's
// next frame (here the host at tick 30, its next frame at 34, the World at
// 35) would wait for good for a frame of its own tick, which the host,
// sending at 34, 38 and on, never sends: the frames resume at the World's
// tick, as in a game saved without a host clock. A World at the next frame
// waits for it, as it did when saved.
TEST_F(SavedGameTest, AHostClockWhoseNextFrameTheWorldPassedResumesAtTheWorldsTick) {
  struct Case {
    const char* name;
    std::int32_t hostTicks, nextFrame;
    std::int32_t resumedAt, hostTicksLoaded;
  };
  const Case cases[] = {
      {"the World past the next frame", 30, 34, 35, 34},
      {"the World a frame past the next", 27, 31, 35, 34},
      {"the World at the next frame", 34, 35, 35, 34},
      {"the World before the next frame", 35, 37, 37, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string state = mission_fixture::savedState(true, c.nextFrame);
    std::memcpy(state.data() + state.size() - 8, &c.hostTicks, sizeof(c.hostTicks));
    SavedGameClient client(true);
    ASSERT_EQ(load(savedGameFile(state), true, true, &client, "user/save/a.sav"), "");
    EXPECT_EQ(world.tickCount, 35);
    EXPECT_EQ(client.resumedAt, c.resumedAt);
    const auto* host = dynamic_cast<const Server*>(client.localHost());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->tickCount, c.hostTicksLoaded);
    EXPECT_EQ(host->nextFrameTick, c.resumedAt);
  }
}

TEST_F(SavedGameTest, ASavedStateThatCannotBeTakenFails) {
  tree.write("locale/errors/game.txt", "mission_readSavedState = \"<file>: the saved state is damaged\"\r\n");
  const std::string expected = "user/save/a.sav: the saved state is damaged";
  SavedGameClient noHost(false);
  SavedGameClient withHost(true);
  std::string otherTag = mission_fixture::savedState(true);
  otherTag[1] = 'x';
  struct Case {
    const char* name;
    std::string state;
    FrameClient* client;
  };
  const Case cases[] = {
      {"no client", mission_fixture::savedState(true), nullptr},
      {"no local host", mission_fixture::savedState(true), &noHost},
      {"another tag", otherTag, &withHost},
      {"a host clock that does not read", mission_fixture::savedState(true, 0), &withHost},
      {"a host clock behind its own tick", mission_fixture::savedState(true, 35), &withHost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(savedGameFile(c.state), true, true, c.client, "user/save/a.sav"), expected);
    // No half-read World starts.
    EXPECT_EQ(world.mapManager().mapReady, 0);
  }
}

// A turn group damaged in the middle of the list (another tag, a member
// count past the bytes left, a record of a later version, whose fields the
// reader then takes for the next group's) fails the load as a damaged saved
// state, and no half-read World starts. What the read took in before the
// damage (the clocks, the groups ahead of it) stays in the World, unready,
// until the next load, which takes none of it: a mission read next starts
// outside combat without a turn order, a saved game with its own groups.
TEST_F(SavedGameTest, ATurnGroupDamagedMidListFailsTheLoadAndLeavesNothingToTheNext) {
  tree.write("locale/errors/game.txt", "mission_readSavedState = \"damaged\"\r\n");
  const std::string whole = mission_fixture::savedStateOfVersion(5, true, true);
  // The fixture's one group: "CT" 1, the initiative, two members.
  const std::size_t groupAt = whole.find("CT");
  const std::size_t groupEnd = groupAt + 5 + 4 + 4 + 2 * 4;
  const auto withSecondGroup = [&](const ByteBuilder& second) {
    ByteBuilder count;
    count.u32(3);
    ByteBuilder third;
    third.header("CT", 1).f32(1.0f).u32(1).u16(5).i16(4);
    return whole.substr(0, groupAt - 4) + count.bytes() + whole.substr(groupAt, groupEnd - groupAt) +
           second.bytes() + third.bytes() + whole.substr(groupEnd);
  };
  ByteBuilder sound;
  sound.header("CT", 1).f32(2.0f).u32(1).u16(6).i16(8);
  const std::string good = withSecondGroup(sound);
  struct Case {
    const char* name;
    ByteBuilder second;
  };
  Case cases[] = {{"another tag", {}}, {"a member count past the bytes", {}}, {"a later version", {}}};
  cases[0].second.header("CU", 1).f32(2.0f).u32(1).u16(6).i16(8);
  cases[1].second.header("CT", 1).f32(2.0f).u32(0x40000000u).u16(6).i16(8);
  cases[2].second.header("CT", 2).f32(2.0f).u32(1).u16(6).i16(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedGameClient client(true);
    EXPECT_EQ(load(savedGameFile(withSecondGroup(c.second)), true, true, &client, "user/save/a.sav"),
              "damaged");
    EXPECT_EQ(world.mapManager().mapReady, 0);

    ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
    EXPECT_EQ(world.turnMode, 0);
    EXPECT_TRUE(world.turnGroups.empty());
    EXPECT_EQ(world.currentTurnGroup, 0);

    ASSERT_EQ(load(savedGameFile(withSecondGroup(c.second)), true, true, &client, "user/save/a.sav"),
              "damaged");
    ASSERT_EQ(load(savedGameFile(good), true, true, &client, "user/save/b.sav"), "");
    EXPECT_EQ(world.mapManager().mapReady, 1);
    ASSERT_EQ(world.turnGroups.size(), 3u);
    EXPECT_EQ(world.turnGroups[1].members, std::vector<EntityHandle>{EntityHandle(8, 6)});
    EXPECT_EQ(world.turnGroups[2].initiative, 1.0f);
  }
}

// Clocks that no running game has: a time that is not a number stops the
// ticks for good (no tick time is below it), and counts or mission times
// at the ends of their ranges overflow within the next ticks. So does a
// tick time, or a tick count whose time the first tick moves to, far
// ahead of the time gathered: no tick would run until real time caught
// up, days or ages later. Such a saved state is refused; clocks with
// years of play left load. So is a view centre that is no place: the map
// view and the listener would have none, and an action point step that is
// not a number.
TEST_F(SavedGameTest, ASavedStateWithClocksNoGameReachesIsRefused) {
  tree.write("locale/errors/game.txt", "mission_readSavedState = \"damaged\"\r\n");
  // Offsets in "<sgd>" 5 behind its 8-byte header.
  constexpr std::size_t accumulatedAt = 8;
  constexpr std::size_t tickCountAt = 12;
  constexpr std::size_t frameCountAt = 16;
  constexpr std::size_t tickTimeAt = 28;
  constexpr std::size_t gameTimeAt = 32;
  constexpr std::size_t pointsPerStepAt = 51;
  constexpr std::size_t hourlyAt = 55;
  constexpr std::size_t centreAt = 67;  // behind an empty turn-group list
  const auto with = [](std::size_t at, auto value, std::string state = mission_fixture::savedState(true)) {
    std::memcpy(state.data() + at, &value, sizeof(value));
    return state;
  };
  // The fixture's clocks: tick 35, its time 35 × 0.07 s, 2.5 s gathered.
  const float yearsTime = static_cast<float>(std::int32_t{1} << 30) * 0.07f;
  const std::string yearsPlayed =
      with(tickCountAt, std::int32_t{1} << 30, with(tickTimeAt, yearsTime, with(accumulatedAt, yearsTime)));
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  constexpr std::int32_t mostInt = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t mostLong = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t leastLong = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    std::string state;
    bool loads;
  };
  const Case cases[] = {
      {"gathered time not a number", with(accumulatedAt, nan), false},
      {"gathered time infinite", with(accumulatedAt, infinity), false},
      {"tick time not a number", with(tickTimeAt, nan), false},
      {"tick time infinite", with(tickTimeAt, -infinity), false},
      // An entity told to think now would think at 0, which is never.
      {"tick time at 0", with(tickTimeAt, 0.0f), false},
      {"tick time before the start", with(tickTimeAt, -1.0f), false},
      {"tick time at the start", with(tickTimeAt, World::startTickTime), true},
      {"tick time days ahead of the time gathered", with(tickTimeAt, 1e6f), false},
      {"tick time ages ahead of the time gathered", with(tickTimeAt, 1e30f), false},
      {"a tick count years ahead of the time gathered", with(tickCountAt, std::int32_t{1} << 30), false},
      {"gathered time an hour behind", with(accumulatedAt, -3600.0f), false},
      {"gathered time a tick behind", with(accumulatedAt, 2.38f), true},
      {"gathered time ahead", with(accumulatedAt, 100.0f), true},
      {"the last tick count", with(tickCountAt, mostInt), false},
      {"a negative tick count", with(tickCountAt, std::int32_t{-1}), false},
      {"the last frame count", with(frameCountAt, mostInt), false},
      {"a negative frame count", with(frameCountAt, std::int32_t{-5}), false},
      {"the last millisecond", with(gameTimeAt, mostLong), false},
      {"the first millisecond", with(gameTimeAt, leastLong), false},
      {"the last hourly update at the end", with(hourlyAt, mostLong), false},
      {"the last hourly update at the start", with(hourlyAt, leastLong), false},
      // Every actor's points would become no number at the next step.
      {"action points a step not a number", with(pointsPerStepAt, nan), false},
      {"action points a step infinite", with(pointsPerStepAt, -infinity), false},
      // A step below nothing takes points every step, and none gives none:
      // nobody would act again in real time.
      {"action points a step below nothing", with(pointsPerStepAt, -0.03f), false},
      {"action points a step of none", with(pointsPerStepAt, 0.0f), false},
      {"action points a step of a whole turn", with(pointsPerStepAt, 1.0f), true},
      {"a view centre that is not a number", with(centreAt, nan), false},
      {"a view centre at an infinite height", with(centreAt + 8, infinity), false},
      {"a view centre far away", with(centreAt + 4, 1e30f), true},
      {"years of ticks played", yearsPlayed, true},
      {"a mission clock before its start", with(gameTimeAt, std::int64_t{-3600000}), true},
      {"a mission clock of ages", with(gameTimeAt, std::int64_t{1} << 50), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedGameClient client(true);
    EXPECT_EQ(load(savedGameFile(c.state), true, true, &client, "user/save/a.sav"), c.loads ? "" : "damaged");
    EXPECT_EQ(world.mapManager().mapReady, c.loads ? 1 : 0);
  }
}

// A saved state that loads saves again as one that loads, also when it is
// saved before a tick has run. A tick time behind its count's time passes
// the reader while the gathered time reaches the count's time; the writer
// stores the tick time in the gathered time's place, and a tick time of
// 0.25 s at tick 35 (whose time is 2.45 s, the next 2.52 s) written there
// would hold the ticks more than a second behind. A long game's tick
// counts lie whole ticks apart as floats: tick 604,373,024 is the float
// 604,372,992 and the next tick the float 604,373,056, whose times as floats
// are 42,306,108 s and 42,306,116 s. A game gathered to the first must not
// be held to the second, 8 s ahead.
TEST_F(SavedGameTest, ALoadedSavedStateSavesAgainAsOneThatLoads) {
  constexpr std::size_t accumulatedAt = 8;
  constexpr std::size_t tickCountAt = 12;
  constexpr std::size_t tickTimeAt = 28;
  constexpr std::int32_t longCount = 604373024;
  const float longTime = static_cast<float>(longCount) * 0.07f;
  struct Case {
    const char* name;
    float tickTime;
    std::int32_t tickCount = 35;
    float gathered = 2.5f;
  };
  const Case cases[] = {
      {"the count's own time", 35 * 0.07f},
      {"a quarter of a second", 0.25f},
      {"the start", World::startTickTime},
      {"ahead of the count's time", 3.0f},
      {"a long game's count between two floats", longTime, longCount, longTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string state = mission_fixture::savedState(true);
    std::memcpy(state.data() + accumulatedAt, &c.gathered, sizeof(c.gathered));
    std::memcpy(state.data() + tickCountAt, &c.tickCount, sizeof(c.tickCount));
    std::memcpy(state.data() + tickTimeAt, &c.tickTime, sizeof(c.tickTime));
    SavedGameClient client(true);
    ASSERT_EQ(load(savedGameFile(state), true, true, &client, "user/save/a.sav"), "");
    ASSERT_TRUE(world.writeMission("user/save/again.sav", nullptr, true, &client));
    EXPECT_EQ(load(readDisk(tree.root() / "user/save/again.sav"), true, true, &client, "user/save/b.sav"),
              "");
    EXPECT_EQ(world.tickCount, c.tickCount);
    EXPECT_EQ(world.tickTime, c.tickTime);
  }
}

// A running game's hourly update lies within an hour of its clock. One
// from a damaged record far behind it would heal every character at every
// tick until it caught up, days of healing within a minute; one far ahead
// would hold all healing back as long. Either is taken to the nearest hour
// of the clock; one within an hour is kept as it was.
TEST_F(SavedGameTest, AnHourlyUpdateFarFromTheClockIsBroughtWithinAnHourOfIt) {
  constexpr std::size_t gameTimeAt = 32;
  constexpr std::size_t hourlyAt = 55;
  constexpr std::int64_t hour = 3600000;
  constexpr std::int64_t clock = 100 * hour + 123456;
  struct Case {
    const char* name;
    std::int64_t hourly;
    std::int64_t loaded;
  };
  const Case cases[] = {
      {"a hundred hours behind", clock - 100 * hour, clock - hour},
      {"at the start of the range", -(std::int64_t{1} << 60), clock - hour},
      {"an hour behind", clock - hour, clock - hour},
      {"a moment behind", clock - 5, clock - 5},
      {"a moment ahead", clock + 5, clock + 5},
      {"an hour ahead", clock + hour, clock + hour},
      {"a hundred hours ahead", clock + 100 * hour, clock + hour},
      {"at the end of the range", std::int64_t{1} << 60, clock + hour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string state = mission_fixture::savedState(true);
    std::memcpy(state.data() + gameTimeAt, &clock, sizeof(clock));
    std::memcpy(state.data() + hourlyAt, &c.hourly, sizeof(c.hourly));
    SavedGameClient client(true);
    ASSERT_EQ(load(savedGameFile(state), true, true, &client, "user/save/a.sav"), "");
    EXPECT_EQ(world.gameTime, clock);
    EXPECT_EQ(world.lastHourlyUpdate, c.loaded);
  }
}

// A game runs in real time or in one of the two turn-based modes. A saved
// mode outside them ran the game in real time while kills held their
// experience back for a combat end that never came: it is refused.
TEST_F(SavedGameTest, ATurnModeOutsideTheThreeModesIsRefused) {
  tree.write("locale/errors/game.txt", "mission_readSavedState = \"damaged\"\r\n");
  constexpr std::size_t turnModeAt = 40;
  struct Case {
    std::int32_t mode;
    bool loads;
  };
  const Case cases[] = {
      {0, true},
      {1, true},
      {2, true},
      {3, false},
      {-1, false},
      {std::numeric_limits<std::int32_t>::max(), false},
      {std::numeric_limits<std::int32_t>::min(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string state = mission_fixture::savedState(true);
    std::memcpy(state.data() + turnModeAt, &c.mode, sizeof(c.mode));
    SavedGameClient client(true);
    EXPECT_EQ(load(savedGameFile(state), true, true, &client, "user/save/a.sav"), c.loads ? "" : "damaged");
    EXPECT_EQ(world.mapManager().mapReady, c.loads ? 1 : 0);
    if (c.loads) {
      EXPECT_EQ(world.turnMode, c.mode);
    }
  }
}

TEST_F(SavedGameTest, AMissionPathOutsideTheDataFoldersIsRefused) {
  SavedGameClient client(true);
  for (const char* path : {"../sample.mission", "/etc/passwd", "c:/x.mission", ""}) {
    SCOPED_TRACE(path);
    Fixture f;
    f.savedGame = true;
    f.missionPath = path;
    f.savedState = mission_fixture::savedState(true);
    EXPECT_EQ(load(missionFile(f), true, true, &client, "user/save/a.sav"), "Cannot open user/save/a.sav");
  }
  EXPECT_EQ(warnings.countContaining("saved game's mission outside the data folders refused: "), 4u);
  EXPECT_EQ(warnings.countContaining("refused: ../sample.mission"), 1u);
}

// ---- Damaged files.

TEST_F(MissionFileTest, DamagedFilesNameTheirSection) {
  tree.write("locale/errors/game.txt",
             "mission_readHeader = \"Header\"\r\nmission_readZones = \"Zones\"\r\n"
             "mission_readPlayers = \"Players <num>\"\r\nmission_readTeams = \"Teams <num>\"\r\n"
             "mission_readObjectives = \"Objectives\"\r\nmission_readEntities = \"Entities\"\r\n"
             "mission_readTimer = \"Timer\"\r\nmission_readManager = \"Manager\"\r\n"
             "mission_readSpeech = \"Speech\"\r\nmission_readTriggers = \"Triggers\"\r\n"
             "mission_readVars = \"Vars\"\r\nmission_readAlign = \"Align\"\r\n");
  Fixture f;
  const std::string body = missionBody(f);
  const std::string file = missionFile(f);
  // Where each section starts in the body.
  const auto at = [&](const std::string& marker) { return body.find(marker); };

  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  std::string longer = file;
  longer[13] = static_cast<char>(longer[13] + 1);  // L one more than the body
  std::string shorter = file;
  shorter[13] = static_cast<char>(shorter[13] - 1);
  std::string corrupt = file;
  corrupt[corrupt.size() - 10] ^= 0x5A;
  std::string zoneCount = body;
  zoneCount.replace(at("<world_zone>") - 4, 4, std::string("\xff\xff\xff\x0f", 4));
  std::string playerCount = body;
  playerCount.replace(at("<Player>") - 4, 4, std::string("\x00\x00\x00\x40", 4));
  std::string objectiveCount = body;
  objectiveCount.replace(at("<mnob>") - 4, 4, std::string("\x00\x00\x00\x40", 4));
  std::string secondPlayer = body;
  secondPlayer[body.find("<Player>", at("<Player>") + 1) + 1] = 'Q';
  std::string fourthTeam = body;
  std::size_t team = at("<Team>");
  for (int i = 0; i < 4; ++i) team = body.find("<Team>", team + 1);
  fourthTeam[team + 1] = 'Q';
  std::string badMph = body;
  badMph[1] = 'x';
  std::string badMap = body;
  badMap[at("<mapManager>") + 1] = 'x';
  std::string badEntities = body;
  badEntities[at("<entity_file>") + 1] = 'x';
  std::string badTimer = body;
  badTimer[at("timerTableHeader") + 1] = 'x';
  std::string badVars = body;
  badVars[at("varTableHeader") + 1] = 'x';
  std::string badSpeech = body;
  badSpeech[at("<speechList>") + 1] = 'x';
  std::string badTriggers = body;
  badTriggers[at("<TriggerManager>") + 1] = 'x';
  std::string badZone = body;
  badZone[at("<world_zone>") + 1] = 'x';
  std::string badObjective = body;
  badObjective[at("<mnob>") + 1] = 'x';
  Fixture old;
  old.version = 21;
  const std::string old21 = missionBody(old);
  const Case cases[] = {
      {"the body cut short", file.substr(0, file.size() - 7), "Header"},
      {"L larger than the body", longer, "Header"},
      {"L smaller than the body", shorter, "Header"},
      {"a damaged stream", corrupt, "Header"},
      {"L beyond any mission", missionFile(59, body).replace(13, 4, std::string("\xff\xff\xff\x7f", 4)),
       "Header"},
      {"a zone count beyond the bytes", missionFile(59, zoneCount), "Zones"},
      {"a player count beyond the bytes", missionFile(59, playerCount), "Players <num>"},
      {"an objective count beyond the bytes", missionFile(59, objectiveCount), "Objectives"},
      {"the second player", missionFile(59, secondPlayer), "Players 1"},
      {"the fourth team", missionFile(59, fourthTeam), "Teams 4"},
      {"a multiplayer header that fails", missionFile(59, badMph), "Header"},
      {"the map", missionFile(59, badMap), "Manager"},
      {"the entities", missionFile(59, badEntities), "Entities"},
      {"the timers", missionFile(59, badTimer), "Timer"},
      {"the variables", missionFile(59, badVars), "Vars"},
      {"the speech", missionFile(59, badSpeech), "Speech"},
      {"the triggers", missionFile(59, badTriggers), "Triggers"},
      {"a zone", missionFile(59, badZone), "Zones"},
      {"an objective", missionFile(59, badObjective), "Objectives"},
      {"the old alignment cut", missionFile(21, old21.substr(0, old21.find("<speechList>") - 100)), "Align"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.bytes), c.error);
    EXPECT_EQ(world.mapManager().mapReady, 0);
  }
}

// A player count that the bytes after it could hold only as records far
// smaller than a player (a 1 GiB body, a megabyte deflated, could claim
// seventy million) is refused as a count, before any player is made: here a
// hundred thousand over 1.5 MB of padding would take tens of megabytes of
// empty players.
TEST_F(MissionFileTest, APlayerCountFarPastAnyMissionIsRefused) {
  tree.write("locale/errors/game.txt", "mission_readPlayers = \"Players <num>\"\r\n");
  Fixture f;
  std::string body = missionBody(f);
  const std::size_t count = body.find("<Player>") - 4;
  body.replace(count, 4, std::string("\xa0\x86\x01\x00", 4));  // 100,000
  body.append(std::size_t{3} << 19, '\0');
  EXPECT_EQ(load(missionFile(59, body)), "Players <num>");
  EXPECT_EQ(world.mapManager().mapReady, 0);
  EXPECT_LE(world.players.capacity(), 1024u);
}

// Every cut of a body (its L fixed to the cut) is refused, never a crash
// and never a World that runs; only the start hour and the game mode at the
// very end are read without a check.
TEST_F(MissionFileTest, EveryCutOfTheBodyIsRefused) {
  Fixture f;
  f.picture = false;
  const std::string body = missionBody(f);
  const std::size_t uncheckedTail = 5;
  for (std::size_t keep = 0; keep < body.size(); ++keep) {
    SCOPED_TRACE(keep);
    const std::string error = load(missionFile(59, body.substr(0, keep)));
    if (keep < body.size() - uncheckedTail) {
      EXPECT_NE(error, "");
      EXPECT_EQ(world.mapManager().mapReady, 0);
    }
  }
  EXPECT_EQ(load(missionFile(59, body)), "");
}

// A compressed body whose zlib stream fails (the file ends inside the
// length word or the stream, a byte damaged at the start or deep inside a
// stream of hundreds of kilobytes, a wrong checksum) is refused as no
// mission, in both compressed layouts (with a length from version 20,
// without one from 5 to 19), before anything of it is read: the World is
// not reset and keeps the mission it held, unready.
TEST_F(MissionFileTest, ABodyWhoseStreamFailsPartWayIsRefusedBeforeAnythingIsRead) {
  tree.write("locale/errors/game.txt", "mission_readHeader = \"Header\"\r\n");
  // A body of some 300 KB: the fixture's sections and letters of a small
  // alphabet after them (which the reader never reaches), so that the
  // stream is made of coded blocks and a damaged byte inside one breaks it
  // where it lies.
  std::string padding(300000, 'a');
  std::uint32_t state = 12345;
  for (char& letter : padding) {
    state = state * 1103515245u + 12345u;
    letter = static_cast<char>('a' + (state >> 16) % 16);
  }
  const auto damaged = [](std::string file, std::size_t at) {
    file[at] = static_cast<char>(file[at] ^ 0x5A);
    return file;
  };
  for (const std::int32_t version : {59, 19}) {
    SCOPED_TRACE(version);
    Fixture f;
    f.version = version;
    const std::string body = missionBody(f) + padding;
    const std::string file = missionFile(version, body);
    // "<world>\0", the version and a 0, and from 20 the length word.
    const std::size_t streamAt = 8 + 3 + (version >= 20 ? 4 : 0);
    ASSERT_EQ(load(file), "");
    ASSERT_EQ(world.zones.size(), 1u);
    struct Case {
      const char* name;
      std::string bytes;
    };
    std::vector<Case> cases = {
        {"the stream's first byte damaged", damaged(file, streamAt)},
        {"a byte damaged three quarters in", damaged(file, streamAt + (file.size() - streamAt) * 3 / 4)},
        {"the checksum damaged", damaged(file, file.size() - 1)},
        {"the stream cut half-way", file.substr(0, streamAt + (file.size() - streamAt) / 2)},
        {"the stream cut before its checksum", file.substr(0, file.size() - 4)},
        {"no stream", file.substr(0, streamAt)},
    };
    if (version >= 20)
      cases.push_back({"the file ending inside the length word", file.substr(0, streamAt - 2)});
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(load(c.bytes), "Header");
      EXPECT_EQ(world.mapManager().mapReady, 0);
      EXPECT_EQ(world.zones.size(), 1u);
      EXPECT_EQ(world.timers.size(), 1u);
      EXPECT_EQ(world.variables.getVariable("door"), "open");
    }
  }
}

TEST_F(MissionFileTest, TheErrorTextsNameTheFileAndTheElement) {
  EXPECT_EQ(World::formatMissionReadError("Players", "a.mission", 3), "Player 3 of a.mission is damaged");
  EXPECT_EQ(World::formatMissionReadError("Players", "a.mission", -1),
            "Player <num> of a.mission is damaged");
  EXPECT_EQ(World::formatMissionReadError("Open", "x", 0), "Cannot open x");
  // A key the texts lack is shown as it stands.
  EXPECT_EQ(World::formatMissionReadError("Nothing", "x", -1), "mission_readNothing");
  EXPECT_EQ(warnings.count(), 4u);
  EXPECT_EQ(load("", true, false, nullptr, "missions/other.mission"), "missions/other.mission is no mission");
  tree.remove("missions/other.mission");
  EXPECT_THROW(world.loadMission("missions/other.mission", true, nullptr, false, nullptr), XMissionRead);
  EXPECT_EQ(warnings.countContaining("Cannot open missions/other.mission"), 1u);
}

// ---- Writing.

// The Entities section as its owner writes it for an empty World: it names
// every registered class.
std::string emptyWorldEntities() {
  World* saved = theWorld;
  std::string bytes;
  {
    WorldScope other;
    Status silent;
    bytes = mission_fixture::writtenBytes([&](BOStream& out) { other.world.writeEntities(out, silent); });
  }
  theWorld = saved;
  return bytes;
}

// The writer's file against the format: the header, L, and a zlib stream
// that zlib inflates to the body built byte by byte.
TEST_F(MissionFileTest, TheWriterFollowsTheFormat) {
  Fixture f;
  f.entities = emptyWorldEntities();
  ASSERT_EQ(load(missionFile(f)), "");
  ASSERT_TRUE(world.writeMission("missions/written.mission", nullptr, false, nullptr));
  const std::string written = readDisk(tree.root() / "missions/written.mission");
  const std::string body = missionBody(f);
  ASSERT_GT(written.size(), 14u);
  EXPECT_EQ(written.substr(0, 10), std::string("<world>\0"
                                               "59\0",
                                               11)
                                       .substr(0, 10));
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(written[11 + i])) << (8 * i);
  EXPECT_EQ(length, body.size());
  EXPECT_EQ(mission_fixture::inflated(written.substr(15), length), body);
  // And exactly what zlib's own compression of the body gives.
  EXPECT_EQ(written, missionFile(f));
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "missions/written.mission.tmp"));
}

// A body past what the reader takes is not written: the save fails with a
// warning and the file that was there stays, rather than being replaced by
// one that cannot be loaded. The readers' own limit is too large to build
// here, so the writer is given small ones around the body's size.
TEST_F(MissionFileTest, ABodyTheReaderWouldRefuseIsNotWritten) {
  Fixture f;
  f.entities = emptyWorldEntities();
  ASSERT_EQ(load(missionFile(f)), "");
  const auto size = static_cast<std::int64_t>(missionBody(f).size());
  const std::string old = "the old mission";
  const auto onDisk = tree.root() / "missions/written.mission";
  const struct {
    const char* name;
    std::int64_t limit;
    bool written;
  } cases[] = {
      {"a limit of the body's size", size, true},
      {"one byte short", size - 1, false},
      {"no room at all", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.write("missions/written.mission", old);
    ReportCapture warnings;
    EXPECT_EQ(world.writeMission("missions/written.mission", nullptr, false, nullptr, c.limit), c.written);
    EXPECT_EQ(warnings.countContaining("Mission body too large"), c.written ? 0u : 1u);
    EXPECT_EQ(warnings.countContaining("(missions/written.mission)"), c.written ? 0u : 1u);
    EXPECT_EQ(readDisk(onDisk) == old, !c.written);
    EXPECT_FALSE(std::filesystem::exists(tree.root() / "missions/written.mission.tmp"));
  }
}

// A mission written while its clock has run (an editor over a game in
// play, the campaign's day) is read with the clock at its start: its
// timers read as they did when it was written. A saved game keeps its
// clock and its timers as they are.
TEST_F(MissionFileTest, AMissionsTimersReadAsTheyStoodWhenItWasWritten) {
  Fixture f;
  f.entities = emptyWorldEntities();
  ASSERT_EQ(load(missionFile(f)), "");
  world.moveGameClock(3 * 24 * 3600 * 1000LL);
  world.timers.setTimer("reinforcements", 120, true);
  world.timers.setTimer("since", 30, false);
  world.timers.setTimer("held", 7, true);
  world.timers.stopTimer("held");
  world.gameTime += 5000;
  ASSERT_TRUE(world.writeMission("missions/written.mission", nullptr, false, nullptr));

  ASSERT_EQ(load(readDisk(tree.root() / "missions/written.mission")), "");
  EXPECT_EQ(world.gameTime, World::startGameTime);
  EXPECT_EQ(world.timers.getTime("reinforcements"), 115000);
  EXPECT_EQ(world.timers.getTime("since"), 35000);
  EXPECT_EQ(world.timers.getTime("held"), 7000);
}

// write → read → write gives the same bytes; the golden file, kept from an
// earlier build, still reads and writes back unchanged. With
// KEZ_WRITE_GOLDEN set it is written anew (tests/data/world/
// make_world_golden.sh, on purpose only: it holds the names of the entity
// classes this test program registers).
TEST_F(MissionFileTest, AVersion59MissionWritesBackByteForByte) {
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  const std::filesystem::path golden =
      std::filesystem::path(root != nullptr ? root : ".") / "tests/data/world/mission_v59.mission";
  if (std::getenv("KEZ_WRITE_GOLDEN") != nullptr) {
    Fixture f;
    f.entities = emptyWorldEntities();
    tree.write("golden.mission", missionFile(f));
    world.loadMission("golden.mission", true, nullptr, false, nullptr);
    ScriptedEntity* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
    entity->counter = 7;
    entity->label = "golden";
    ASSERT_TRUE(world.writeMission("golden.mission", nullptr, false, nullptr));
    std::filesystem::create_directories(golden.parent_path());
    std::filesystem::copy_file(tree.root() / "golden.mission", golden,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string bytes = readDisk(golden);
  ASSERT_FALSE(bytes.empty()) << golden;
  ASSERT_EQ(load(bytes), "");
  ASSERT_GT(world.entities.size(), 1u);
  auto* entity = dynamic_cast<ScriptedEntity*>(world.entities[1].entity);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->label, "golden");
  EXPECT_EQ(entity->counter, 7);
  ASSERT_TRUE(world.writeMission("missions/again.mission", nullptr, false, nullptr));
  EXPECT_EQ(readDisk(tree.root() / "missions/again.mission"), bytes);
}

// A failed save leaves the file that was there: a body that cannot be
// written, a file that cannot be opened, a disk that fills up.
TEST_F(MissionFileTest, AFailedSaveKeepsTheOldFile) {
  class BrokenEntity : public Entity {
   public:
    void stream(EntityStream& s) override {
      Entity::stream(s);
      if (s.mode == StreamMode::write) s.output->setState(Stream::bad);
    }
  };
  const std::string old = "the old quick save";
  tree.write("user/save/quick_save.sav", old);
  const auto quickSave = tree.root() / "user/save/quick_save.sav";

  ScriptedEntity::classType.create(true);
  ASSERT_TRUE(world.writeMission("user/save/quick_save.sav", nullptr, false, nullptr));
  EXPECT_NE(readDisk(quickSave), old);
  tree.write("user/save/quick_save.sav", old);

  // The body: an entity whose record fails.
  {
    auto* broken = new BrokenEntity;
    world.allocateEntity(broken);
    broken->initDefaults();
    EXPECT_FALSE(world.writeMission("user/save/quick_save.sav", nullptr, false, nullptr));
    EXPECT_EQ(readDisk(quickSave), old);
    EntityHandle handle = EntityHandle::fromEntity(broken);
    world.removeEntity(handle);
    world.drainRemovalQueue();
  }
  // The file: its folder takes no new file.
  plat::fileFaults().failAsides = 1;
  EXPECT_FALSE(world.writeMission("user/save/quick_save.sav", nullptr, false, nullptr));
  plat::fileFaults().failAsides = 0;
  EXPECT_EQ(warnings.countContaining("Failed to open file (user/save/quick_save.sav) for write"), 1u);
  EXPECT_EQ(readDisk(quickSave), old);

  // The disk: no file may grow past 64 bytes (writes past it fail).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = world.writeMission("user/save/quick_save.sav", nullptr, false, nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(readDisk(quickSave), old);
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "user/save/quick_save.sav.tmp"));

  // A first save makes its folders.
  EXPECT_TRUE(world.writeMission("user/new/deeper/first.sav", nullptr, false, nullptr));
}

TEST_F(SavedGameTest, ASavedGameWritesAndReadsBack) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  // The clocks of a game 120 ticks in: the frame step keeps the tick time
  // at the count's.
  world.tickCount = 120;
  world.tickTime = 120 * world.tickLength;
  world.gameTime = 99000;
  world.baseSeed = 5;
  world.random.setSeed(1234);
  world.addBrief("Brief", "Go.");
  world.exitGridsOn(true);
  world.timers.setTimer("t", 3, true);
  auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
  entity->counter = 42;
  world.turnMode = 2;
  world.currentTurnGroup = 1;
  world.turnGroups.resize(2);
  world.turnGroups[0].members = {entity->handle};
  world.turnGroups[0].initiative = 3.0f;
  world.turnGroups[1].members = {EntityHandle(4, 9), EntityHandle(5, 11)};
  world.turnGroups[1].initiative = 1.5f;
  // The host stands at the World's tick, its next frame due at the next.
  client.localHost()->resumeClock(121);
  ASSERT_TRUE(world.writeMission("user/save/quick_save.sav", nullptr, true, &client));

  World& loaded = world;
  loaded.tickCount = 0;
  ASSERT_EQ(load(readDisk(tree.root() / "user/save/quick_save.sav"), true, true, &client, "user/save/b.sav"),
            "");
  EXPECT_EQ(loaded.tickCount, 120);
  EXPECT_EQ(loaded.tickTime, 120 * loaded.tickLength);
  EXPECT_EQ(loaded.gameTime, 99000);
  EXPECT_EQ(loaded.random.seed(), 1234u);
  EXPECT_EQ(loaded.briefLines[0], BriefLines{"Go."});
  EXPECT_TRUE(loaded.exitGridsAreOn());
  EXPECT_EQ(loaded.timers.size(), 2u);
  EXPECT_EQ(loaded.timers.getTime("t"), 3000);
  EXPECT_EQ(loaded.turnMode, 2);
  EXPECT_EQ(loaded.currentTurnGroup, 1);
  ASSERT_EQ(loaded.turnGroups.size(), 2u);
  EXPECT_EQ(loaded.turnGroups[1].members,
            (std::vector<EntityHandle>{EntityHandle(4, 9), EntityHandle(5, 11)}));
  EXPECT_EQ(loaded.turnGroups[1].initiative, 1.5f);
  EXPECT_EQ(currentMissionPath, missionPath);
  // The host's clock came back: frames resume where the host stood.
  EXPECT_EQ(client.resumedAt, 121);
  bool found = false;
  for (const World::EntityEntry& entry : loaded.entities)
    if (auto* scripted = dynamic_cast<ScriptedEntity*>(entry.entity)) {
      found = scripted->counter == 42;
      // Read in the saved game's form, though the mission's own head was
      // read in between in the plain one.
      EXPECT_TRUE(scripted->streamedInSavedGameForm);
    }
  EXPECT_TRUE(found);

  // Without a local host the game is saved without "<SSG>" and still loads;
  // its frames resume at its tick.
  SavedGameClient noHost(false);
  ASSERT_TRUE(world.writeMission("user/save/nohost.sav", nullptr, true, &noHost));
  const std::string bytes = readDisk(tree.root() / "user/save/nohost.sav");
  client.resumedAt = -1;
  ASSERT_EQ(load(bytes, true, true, &client, "user/save/c.sav"), "");
  EXPECT_EQ(client.resumedAt, 120);
  EXPECT_EQ(world.tickCount, 120);
}

// A turn-based game saved during a turn with a time limit, late in the
// mission: the loaded game goes on with that turn and its full limit, not
// with a turn whose clock ran out long ago.
TEST_F(SavedGameTest, ALoadedTurnKeepsItsTimeLimit) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
  world.gameSettings.turnBasedTimeLimit = 30;
  world.tickCount = 2000;
  world.tickTime = 140.0f;
  world.turnMode = 1;
  world.turnGroups.resize(2);
  world.turnGroups[0].members = {entity->handle};
  world.turnGroups[1].members = {EntityHandle(4, 9)};
  world.currentTurnGroup = 1;
  world.turnGroups[1].turnStartTime = 130.0f;
  ASSERT_EQ(world.getTurnTimeLeft(), 20.0f);
  ASSERT_TRUE(world.writeMission("user/save/turn.sav", nullptr, true, &client));

  ASSERT_EQ(load(readDisk(tree.root() / "user/save/turn.sav"), true, true, &client, "user/save/turn.sav"),
            "");
  ASSERT_TRUE(world.isTurnBased());
  EXPECT_EQ(world.currentTurnGroup, 1);
  EXPECT_EQ(world.tickTime, 140.0f);
  EXPECT_EQ(world.getTurnTimeLeft(), 30.0f);
}

// A mission read into a World that held a game (the next match of a
// network session, a campaign's next mission, a mission started after a
// saved game) starts outside combat and with only its own briefs: a
// mission carries no turn order, and the one left over named the old
// game's characters by handles the new table gives out again, while its
// turn mode kept the new mission's combat from ever starting.
TEST_F(SavedGameTest, AMissionAfterAGameInCombatStartsOutsideCombatWithItsOwnBriefs) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
  world.turnMode = 2;
  world.turnGroups.resize(2);
  world.turnGroups[0].members = {entity->handle};
  world.turnGroups[1].members = {EntityHandle(0, 3)};
  world.currentTurnGroup = 1;
  world.addBrief("Old", "Gone by.");
  ASSERT_TRUE(world.writeMission("user/save/fight.sav", nullptr, true, &client));
  ASSERT_EQ(load(readDisk(tree.root() / "user/save/fight.sav"), true, true, &client, "user/save/fight.sav"),
            "");
  ASSERT_TRUE(world.isTurnBased());
  ASSERT_EQ(world.briefKeys.size(), 1u);

  world.singlePlayer = 1;
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  EXPECT_FALSE(world.isTurnBased());
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_EQ(world.briefKeys, std::vector<String>{"Brief"});
  EXPECT_EQ(world.briefLines.size(), 1u);
}

// A trigger mine armed in one game is torn down with it without leaving the
// list of trigger mines; a mission read afterwards into the same World gives
// its entries out again from serial 0. Kept, the old handle would name the
// new mission's entity at that entry: a radio of the old frequency would set
// off a trap of the new mission that no trigger ever armed.
TEST_F(MissionFileTest, AMissionReadAfterAGameKeepsNoTriggerMineOfIt) {
  struct Mine : Entity {
    bool isArmed() override { return true; }
    std::int32_t getFrequency() override { return 7; }
    void detonate() override { ++detonations; }
    int detonations = 0;
  };
  const std::string mission = missionFile(Fixture());
  ASSERT_EQ(load(mission), "");
  Mine* old = placeInWorld(world, new Mine);
  const EntityHandle oldHandle = old->handle;
  world.addTriggerMine(oldHandle);

  ASSERT_EQ(load(mission), "");
  EXPECT_TRUE(world.triggerMines.empty());
  Mine* fresh = placeInWorld(world, new Mine);
  // The case that matters: the old handle names the new entity.
  ASSERT_EQ(fresh->handle, oldHandle);
  EXPECT_FALSE(world.detonateTriggerMines(7));
  EXPECT_EQ(fresh->detonations, 0);
}

// The exit grids a script switched on belong to that game: a saved game
// stores them, a mission read afterwards into the same World starts with
// them off (and a save of it stored them on).
TEST_F(SavedGameTest, AMissionAfterASavedGameStartsWithItsExitGridsOff) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  world.exitGridsOn(true);
  ASSERT_TRUE(world.writeMission("user/save/exit.sav", nullptr, true, &client));
  ASSERT_EQ(load(readDisk(tree.root() / "user/save/exit.sav"), true, true, &client, "user/save/exit.sav"),
            "");
  ASSERT_TRUE(world.exitGridsAreOn());
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  EXPECT_FALSE(world.exitGridsAreOn());
}

// The saved game's own form of the records lasts only while one is written
// or read: a character written afterwards (a campaign carrying its squad
// into the next mission) reads back outside a saved game with every
// attribute group.
TEST_F(SavedGameTest, RecordsWrittenAfterASaveOrALoadKeepTheirGroups) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  Attributes carried;
  carried.stats[Stats::strength] = 9;
  carried.skills[Skills::sneak] = 55;
  const auto readInTheNextMission = [&] {
    const std::string bytes = estream_test::writeBlock(carried);
    const SavedGameScope nextMission(false);
    Attributes read;
    EXPECT_TRUE(estream_test::readBlock(read, bytes));
    return read;
  };

  ASSERT_TRUE(world.writeMission("user/save/carry.sav", nullptr, true, &client));
  EXPECT_FALSE(savedGameStream);
  EXPECT_EQ(readInTheNextMission(), carried);

  ASSERT_EQ(load(readDisk(tree.root() / "user/save/carry.sav"), true, true, &client, "user/save/carry.sav"), "");
  EXPECT_FALSE(savedGameStream);
  EXPECT_EQ(readInTheNextMission(), carried);
}

// Two runs from the same seed with the same frames write the same saved
// game at the same tick.
TEST_F(SavedGameTest, TwoIdenticalRunsSaveTheSameBytes) {
  std::string saves[2];
  for (std::string& save : saves) {
    WorldScope run;
    World& w = run.world;
    w.loadMission(missionPath, true, nullptr, false, nullptr);
    for (int i = 0; i < 20; ++i) {
      auto* e = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
      e->period = 0.07f * static_cast<float>(1 + i % 3);
      e->setNextEngineThink(0.07f);
    }
    ScriptedFrames frames;
    frames.seedFor = [](std::int32_t tick) { return tick * 31 + 7; };
    std::int64_t now = w.lastRealTime;
    for (int frame = 0; frame < 200; ++frame) {
      now += 50;
      w.frame(now, &frames, nullptr);
    }
    SavedGameClient client(true);
    ASSERT_TRUE(w.writeMission("user/save/run.sav", nullptr, true, &client));
    save = readDisk(tree.root() / "user/save/run.sav");
  }
  ASSERT_FALSE(saves[0].empty());
  EXPECT_EQ(saves[0], saves[1]);
}

// Peers at the same tick differ in what their windows did: the frames they
// ran and the real time gathered towards the next tick. Their saved games
// do not: the record carries the ticks run and the time the ticks reached
// in those places, and a loaded game goes on from them.
TEST_F(SavedGameTest, PeersAtTheSameTickSaveTheSameClock) {
  struct Peer {
    std::int32_t frames;
    float ahead;  // real time gathered beyond the last tick
  };
  const Peer peers[] = {{120, 0.0f}, {377, 0.05f}, {95, -0.03f}};
  std::string saves[3];
  for (std::size_t i = 0; i < 3; ++i) {
    WorldScope run;
    World& w = run.world;
    w.loadMission(missionPath, true, nullptr, false, nullptr);
    w.tickCount = 120;
    w.tickTime = 120 * w.tickLength;
    w.frameCount = peers[i].frames;
    w.accumulatedTime = w.tickTime + peers[i].ahead;
    SavedGameClient client(false);
    ASSERT_TRUE(w.writeMission("user/save/peer.sav", nullptr, true, &client));
    saves[i] = readDisk(tree.root() / "user/save/peer.sav");
  }
  ASSERT_FALSE(saves[0].empty());
  EXPECT_EQ(saves[0], saves[1]);
  EXPECT_EQ(saves[0], saves[2]);

  SavedGameClient reader(true);
  ASSERT_EQ(load(saves[1], true, true, &reader, "user/save/peer.sav"), "");
  EXPECT_EQ(world.tickCount, 120);
  EXPECT_EQ(world.frameCount, 120);
  EXPECT_EQ(world.accumulatedTime, 120 * world.tickLength);
  EXPECT_EQ(world.tickTime, world.accumulatedTime);
}

// ---- The lobby's header read.

TEST_F(MissionFileTest, TheLobbyReadsOnlyTheHeader) {
  for (std::int32_t v : {53, 54, 59}) {
    SCOPED_TRACE(v);
    Fixture f;
    f.version = v;
    tree.write("missions/lobby.mission", missionFile(f));
    MultiplayerHeader header;
    header.gameMode = 9;
    EXPECT_EQ(World::readMissionHeader("missions/lobby.mission", header), v >= 54);
    EXPECT_EQ(header.gameMode, v >= 54 ? 1 : 0);
    EXPECT_EQ(header.speechFile, v >= 54 ? speechPath : "");
  }
  MultiplayerHeader header;
  EXPECT_FALSE(World::readMissionHeader("missions/none.mission", header));
  tree.write("missions/lobby.mission",
             "<world>\0"
             "60\0");
  EXPECT_FALSE(World::readMissionHeader("missions/lobby.mission", header));
}

// A body's length word bounds the counts of the records read from it. One
// past what a full load accepts is refused by the lobby's read too, even
// when the record it holds is whole: the few bytes of a header could
// otherwise claim gigabytes of names.
TEST_F(MissionFileTest, TheLobbyRefusesABodyLengthTheLoadRefuses) {
  Fixture f;
  const std::string whole = missionFile(f);
  // The length word follows "<world>\0" and "59\0".
  constexpr std::size_t lengthAt = 11;
  for (std::uint32_t claimed : {std::uint32_t{1} << 30 | 1u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(claimed);
    std::string bytes = whole;
    ByteBuilder length;
    length.u32(claimed);
    bytes.replace(lengthAt, 4, length.bytes());
    tree.write("missions/lobby.mission", bytes);
    MultiplayerHeader header;
    const std::size_t before = warnings.countContaining("mission body past 1073741824 bytes refused");
    EXPECT_FALSE(World::readMissionHeader("missions/lobby.mission", header));
    EXPECT_EQ(header.valid, 0);
    EXPECT_TRUE(header.playerNames.empty());
    EXPECT_EQ(warnings.countContaining("mission body past 1073741824 bytes refused"), before + 1);
    EXPECT_NE(load(bytes), "");
  }
}

// ---- A saved game as a whole.

// Gives every record a saved game holds a value other than its default:
// the clocks mid-day, a combat turn under way, timers running, stopped and
// exactly at their end, variables, a zone, changed alignments, the players'
// scores and kill records, the speech list, objectives, briefs, the start
// hour, the exit grids, the view and the generator.
void fillEveryRecord(World& w) {
  constexpr std::int64_t hour = 3600000 / 3;
  w.tickCount = 600;
  w.tickTime = 600 * w.tickLength;
  w.accumulatedTime = w.tickTime;
  w.frameCount = 600;
  w.gameTime = 14 * hour + 12345;
  w.lastHourlyUpdate = 14 * hour;
  w.baseSeed = 99;
  w.random.setSeed(4321);
  w.earlyCampaign = 1;
  w.actionPointsPerSecond = 1.0f / 7.0f;
  w.actionPointsPerStep = 0.03f;

  std::vector<EntityHandle> made;
  for (int i = 0; i < 4; ++i) {
    auto* e = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
    e->counter = 10 * i;
    e->label = "e";
    made.push_back(e->handle);
  }
  w.turnMode = 1;
  w.turnGroups.resize(2);
  w.turnGroups[0].members = {made[0], made[1]};
  w.turnGroups[0].initiative = 7.25f;
  w.turnGroups[1].members = {made[2]};
  w.turnGroups[1].initiative = 2.5f;
  w.currentTurnGroup = 1;

  w.timers.setTimer("down", 30, true);
  w.timers.setTimer("up", 5, false);
  w.timers.setTimer("frozen", 12, true);
  w.timers.stopTimer("frozen");
  w.timers.setTimer("end", 0, true);
  w.variables.setVariable("door", "open");
  w.variables.setVariable("count", "3");
  w.zones.push_back(boxZone());
  w.zones.back().name = "camp";
  w.alignment[1][2] = -7;
  w.alignment[2][1] = -3;
  w.baseAlignment[3][1] = 4;

  Player& human = w.players[1];
  human.pendingExperience = 12.5f;
  human.captureScore = 14;
  human.killCounters = {0, 3, 1};
  human.killPositions = {Vec3{1.0f, 0.0f, 2.0f}};
  human.deathPositions = {Vec3{3.0f, 0.0f, 4.0f}, Vec3{5.0f, 0.0f, 6.0f}};
  human.lastTrapFrequency = 7;
  human.selectionGroups[2].members = {true, false, true};
  human.selectionGroups[2].stored = 1;
  human.currentMember = made[0];
  human.secondMember = made[1];
  human.joined = 1;
  w.teams[2].role = 1;
  w.teams[3].name = "Raiders";

  SpeechNode node;
  node.type = SpeechNode::speechNode;
  node.name = "guard";
  node.lineKeys[0] = "line1";
  node.lineEvents[0] = "said";
  node.event = "done";
  w.speechNodes.push_back(node);
  MinimapObjective objective;
  objective.x = 40;
  objective.y = 50;
  objective.titleKey = "line2";
  objective.status = 1;
  objective.number = 2;
  w.objectives.push_back(objective);
  w.addBrief("Brief", "Go.");
  w.useStartHour = 1;
  w.startHour = 6;
  w.exitGridsOn(true);
  w.mapManager().projection.setCentre(Vec3{12.0f, 0.0f, 30.0f});
}

// Save, load and start as the session does, save: the bytes are the same,
// and the loaded game goes on as the one it was saved from: both run the
// same frames and save alike.
TEST_F(SavedGameTest, EveryRecordOfASavedGameSurvivesALoad) {
  SavedGameClient client(false);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  fillEveryRecord(world);
  ASSERT_TRUE(world.writeMission("user/save/all.sav", nullptr, true, &client));
  const std::string saved = readDisk(tree.root() / "user/save/all.sav");

  const auto runAndSave = [&](const char* path) {
    ScriptedFrames frames;
    frames.seedFor = [](std::int32_t tick) { return tick * 17 + 3; };
    std::int64_t now = world.lastRealTime;
    for (int frame = 0; frame < 40; ++frame) {
      now += 50;
      world.frame(now, &frames, nullptr);
    }
    EXPECT_TRUE(world.writeMission(path, nullptr, true, &client));
    return readDisk(tree.root() / path);
  };
  const std::string ranOn = runAndSave("user/save/ran.sav");

  SavedGameClient loader(true);
  ASSERT_EQ(load(saved, true, true, &loader, "user/save/all.sav"), "");
  loadingSavedGame = true;
  const bool started = world.assignEntitiesToPlayers();
  loadingSavedGame = false;
  ASSERT_TRUE(started);
  ASSERT_TRUE(world.writeMission("user/save/again.sav", nullptr, true, &client));
  EXPECT_TRUE(readDisk(tree.root() / "user/save/again.sav") == saved);
  EXPECT_TRUE(runAndSave("user/save/ran2.sav") == ranOn);
}

// The start pass that follows every load gives a new mission's players
// fresh scores; a saved game's players keep the experience they had earned
// and not yet been given, and their capture score.
TEST_F(SavedGameTest, AGameStartedFromASavedGameKeepsItsPlayersScores) {
  struct Case {
    bool savedGame;
    float experience;
    std::int32_t captures;
  };
  const Case cases[] = {{false, 0.0f, 0}, {true, 250.0f, 21}};
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  world.players[1].pendingExperience = 250.0f;
  world.players[1].captureScore = 21;
  ASSERT_TRUE(world.writeMission("user/save/scores.sav", nullptr, true, &client));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedGame);
    const std::string bytes = readDisk(tree.root() / (c.savedGame ? "user/save/scores.sav" : missionPath));
    ASSERT_EQ(load(bytes, true, c.savedGame, &client, c.savedGame ? "user/save/scores.sav" : missionPath),
              "");
    if (c.savedGame) {
      ASSERT_EQ(world.players[1].pendingExperience, 250.0f);
      ASSERT_EQ(world.players[1].captureScore, 21);
    } else {
      // Left from a game played before.
      world.players[1].pendingExperience = 250.0f;
      world.players[1].captureScore = 21;
    }
    loadingSavedGame = c.savedGame;
    const bool started = world.assignEntitiesToPlayers();
    loadingSavedGame = false;
    ASSERT_TRUE(started);
    EXPECT_EQ(world.players[1].pendingExperience, c.experience);
    EXPECT_EQ(world.players[1].captureScore, c.captures);
  }
}

// Whether the mission is early in a campaign is decided at its start and
// stored in its saved games. A saved game goes on with it, wherever it is
// loaded: a campaign's mission loaded from the menu, where no campaign
// runs, took the easier rolls of a campaign's first days.
TEST_F(SavedGameTest, AGameStartedFromASavedGameKeepsItsEarlyCampaignFlag) {
  struct Case {
    bool savedGame;
    std::uint8_t stored;
    std::uint8_t started;
  };
  // The calendar shows day 1 and no campaign runs: a new mission starts
  // early in the campaign.
  const Case cases[] = {{false, 0, 1}, {true, 0, 0}, {true, 1, 1}};
  SavedGameClient client(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.savedGame << " " << int{c.stored});
    ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
    world.earlyCampaign = c.stored;
    ASSERT_TRUE(world.writeMission("user/save/early.sav", nullptr, true, &client));
    const std::string bytes = readDisk(tree.root() / (c.savedGame ? "user/save/early.sav" : missionPath));
    ASSERT_EQ(load(bytes, true, c.savedGame, &client, c.savedGame ? "user/save/early.sav" : missionPath), "");
    loadingSavedGame = c.savedGame;
    const bool started = world.assignEntitiesToPlayers();
    loadingSavedGame = false;
    ASSERT_TRUE(started);
    EXPECT_EQ(world.earlyCampaign, c.started);
  }
}

// A disk that stops reading at any point of a saved game's load: the load
// is refused, or it reads the game that was saved (the failure fell on the
// mission's speech texts, which play does without). A file read part-way
// is never taken for the whole game.
TEST_F(SavedGameTest, ADiskThatStopsReadingAnywhereInALoadRefusesItOrGivesTheSavedGame) {
  SavedGameClient client(true);
  ASSERT_EQ(load(readDisk(tree.root() / missionPath)), "");
  world.tickCount = 120;
  world.tickTime = 120 * world.tickLength;
  world.gameTime = 99000;
  auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
  entity->counter = 42;
  client.localHost()->resumeClock(121);
  ASSERT_TRUE(world.writeMission("user/save/quick_save.sav", nullptr, true, &client));
  const std::string saved = readDisk(tree.root() / "user/save/quick_save.sav");

  constexpr int failing = 1000000;
  int refused = 0;
  // Every read fails from the first on, then from the second on, and so
  // on, until the load needs no more reads than are let through.
  for (int passed = 0;; ++passed) {
    ASSERT_LT(passed, 200);
    SCOPED_TRACE(::testing::Message() << passed << " reads pass");
    world.tickCount = 0;
    world.gameTime = 0;
    plat::fileFaults().passReads = passed;
    plat::fileFaults().failReads = failing;
    const std::string error = load(saved, true, true, &client, "user/save/b.sav");
    const bool failed = plat::fileFaults().failReads != failing;
    plat::fileFaults().passReads = 0;
    plat::fileFaults().failReads = 0;
    if (!failed) break;
    if (!error.empty()) {
      ++refused;
      continue;
    }
    EXPECT_EQ(world.tickCount, 120);
    EXPECT_EQ(world.gameTime, 99000);
    int counter = -1;
    for (const World::EntityEntry& entry : world.entities)
      if (auto* scripted = dynamic_cast<ScriptedEntity*>(entry.entity)) counter = scripted->counter;
    EXPECT_EQ(counter, 42);
  }
  // The saved game's own file and its mission's were both among the reads
  // that failed.
  EXPECT_GE(refused, 2);
}

}  // namespace
