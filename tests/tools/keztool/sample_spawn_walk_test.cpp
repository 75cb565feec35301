// Every spawn point of the sample mission as a networked game draws it: a
// participant's squad of six demo characters is placed round the point in
// the game's own formation, every member stands on floor, and each walks
// from there, in the formation it stands in, into the Wardens' room (or,
// from the room, out onto the grass south-east of it) and ends on floor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/net/client.h"
#include "game/net/player_setup.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

// Every tick may run.
struct Frames : FrameClient {
  Frames() { acceptCommands = 1; }
  bool update() override { return true; }
  bool runFrames() override { return true; }
};

// The room's floor, where squads from outside are sent round its middle,
// and the grass south-east of it, where squads from the room are sent.
constexpr float roomLow = 60.0f;
constexpr float roomHigh = 68.0f;
constexpr Vec3 roomMiddle{64.0f, 0.25f, 64.5f};
constexpr Vec3 grassOutside{76.0f, 0.25f, 58.0f};
// The yard is about 40 units from the room; a tick walks about a quarter.
constexpr std::int32_t walkTickBound = 600;

bool inRoom(const Vec3& at) { return at.x > roomLow && at.x < roomHigh && at.z > roomLow && at.z < roomHigh; }

// Whether the map's floor lies under some of the box (the placements one
// cell below it), whatever else the box touches.
bool overFloor(World& world, const MapBox& box) {
  MapBox below = box;
  below.y1 = below.y0;
  below.y0 -= 1;
  TouchSearch floor(below);
  floor.includeEntities = 0;
  world.mapManager().search(floor);
  return floor.hit != nullptr;
}

struct Member {
  Vec3 start;
  bool startsOverFloor = false;
  Vec3 goal;
  Vec3 end;
  bool endsOverFloor = false;
};

// The point drawn for a participant of the team, its squad spawned there
// and sent off.
std::vector<Member> walkFrom(std::int32_t choice, std::int16_t team, Vec3& point) {
  std::vector<Member> walked;
  WorldScope scope;
  World& world = scope.world;
  world.loadMission("missions/sample.mission", true, nullptr, false, nullptr);
  EXPECT_TRUE(world.setGameSettings(GameSettings{}, true));
  EXPECT_TRUE(world.spawnAll());
  EXPECT_EQ(world.spawnPoints.size(), 4u);
  if (static_cast<std::size_t>(choice) >= world.spawnPoints.size()) return walked;
  world.encounterChoice = choice;
  point = world.spawnPoints[static_cast<std::size_t>(choice)].get()->position;

  std::vector<File*> files;
  for (std::size_t i = 0; i < 6; ++i)
    files.push_back(fileManager.open(String(demoCharacterFolder) + demoCharacterFiles[i], fileMode::read));
  LobbyPlayer participant;
  participant.setup.setName("Walker");
  participant.setup.human = 1;
  participant.setup.playerNumber = 7;
  participant.team = team;
  EXPECT_TRUE(world.spawnPlayer(participant, files, false, false));
  for (File* file : files)
    if (file != nullptr) file->release();
  EXPECT_TRUE(world.assignEntitiesToPlayers());

  // The squad spawned round the point, not the mission's own members the
  // slot may hold.
  std::vector<Actor*> squad;
  for (Player& player : world.players)
    if (player.setup.getName() == "Walker")
      for (EntityHandle member : player.squad)
        if (auto* actor = dynamic_cast<Actor*>(member.get());
            actor != nullptr && sample_run::groundDistance(actor->position, point) < 1.6f)
          squad.push_back(actor);
  const Vec3 middle = inRoom(point) ? grassOutside : roomMiddle;
  for (Actor* actor : squad) {
    Member member;
    member.start = actor->position;
    member.startsOverFloor = overFloor(world, actor->box);
    member.goal = middle + (actor->position - point);
    actor->moveTo(member.goal, false, 0.0f, 1.0f, 0);
    walked.push_back(member);
  }
  Frames frames;
  // The frame step's clock starts where the World's real time stands: the
  // World took it from the process's clock when the mission was loaded, and
  // a start at 0 would take that much time off the first frame, so that
  // late in a slow process the walk ran hardly a tick.
  std::int64_t now = world.lastRealTime;
  for (std::int32_t tick = 0; tick < walkTickBound; ++tick) {
    now += 70;
    world.frame(now, &frames, nullptr);
  }
  EXPECT_EQ(world.tickCount, walkTickBound);
  for (std::size_t i = 0; i < squad.size(); ++i) {
    walked[i].end = squad[i]->position;
    walked[i].endsOverFloor = overFloor(world, squad[i]->box);
  }
  for (Player& player : world.players) player.reset();
  return walked;
}

std::string where(const Vec3& at) {
  return "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + ")";
}

TEST(SampleSpawnPoints, EverySquadStandsOnFloorAndWalksIntoTheRoomOrOutOfIt) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  gameData.create();
  // The single-player and generic points (team 0), the Wardens' and the
  // Raiders' points.
  for (const auto& [choice, team] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 2}}) {
    Vec3 point;
    const std::vector<Member> squad = walkFrom(choice, static_cast<std::int16_t>(team), point);
    SCOPED_TRACE("point " + std::to_string(choice) + " at " + where(point));
    EXPECT_EQ(squad.size(), 6u);
    for (const Member& member : squad) {
      SCOPED_TRACE("member from " + where(member.start) + " to " + where(member.goal) + " ended at " +
                   where(member.end));
      EXPECT_TRUE(member.startsOverFloor);
      EXPECT_TRUE(member.endsOverFloor);
      EXPECT_GT(sample_run::groundDistance(member.start, member.end), 1.0f);
      EXPECT_EQ(inRoom(member.end), !inRoom(point));
    }
  }
}

}  // namespace
