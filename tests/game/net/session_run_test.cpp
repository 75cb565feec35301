// A whole single-player game through Client::runSinglePlayer: the private
// host, the setup window, the mission loaded from a file, the squad of the
// mission given to the player, the main game window run modally with
// scripted clicks, and the same game twice written as the same saved game.
// The modal loops run in an application whose frames are 70 ms of a hand-
// driven clock.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "common/options.h"
#include "engine/event/event_manager.h"
#include "engine/report/exception.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/entity_registry.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/world.h"
#include "std_app/application.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using namespace net_test;

// A character of the test mission: a move order shifts it by a draw of
// the World's generator, so that the game's course shows in its field, and
// reading it draws its first look, as a brain's does while a mission loads.
class Stepper : public Entity {
 public:
  class Type : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override {
      auto* entity = new Stepper;
      if (addToWorld && theWorld != nullptr) theWorld->allocateEntity(entity);
      entity->initDefaults();
      return entity;
    }
    String getName() const override { return "Stepper"; }
  };
  static inline Type classType;

  Stepper() { className = "Stepper"; }
  ClassType& getClassType() override { return classType; }
  bool isActor() override { return true; }
  bool isAlive() override { return true; }
  void stream(EntityStream& stream) override {
    Entity::stream(stream);
    stream.realField("Walked", walked, 0.0f, 0);
    stream.intField("Orders", orders, 0, 0);
    stream.realField("First Look", firstLook, 0.0f, 0);
    if (theWorld != nullptr) firstLook = theWorld->random.range(0.0f, 2.0f);
  }
  void doAction(const Command& command) override {
    if (command.type() != CommandType::Move) return;
    walked += command.x * theWorld->random.range(0.5f, 1.5f);
    ++orders;
  }

  float walked = 0.0f;
  std::int32_t orders = 0;
  float firstLook = 0.0f;
};

const std::int32_t stepperClassNumber = registerClassType(&Stepper::classType);

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes the mission: three characters of player 1 and one of the
// scenery, on the World's empty map.
void writeTestMission(const char* path) {
  World* saved = theWorld;
  {
    World world;
    theWorld = &world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 64, 256});
    world.mapManager().buildGrid();
    for (int i = 0; i < 3; ++i) {
      Entity* member = Stepper::classType.create(true);
      member->playerIndex = 1;
      member->position = Vec3{10.0f + static_cast<float>(i), 0.0f, 10.0f};
    }
    Stepper::classType.create(true)->playerIndex = 0;
    ASSERT_TRUE(world.writeMission(path, nullptr, false, nullptr));
    world.clear();
  }
  theWorld = saved;
}

// Plays the mission in single player until tick 300, clicking a move for
// the first member every 20 ticks, and answers the saved game written then.
std::string playToTick300(map_data::MountedTree& tree, std::uint32_t seed) {
  World* const previous = theWorld;
  theWorld = new World;
  ManualCalendar calendar(1700000000u);
  std::string saved;
  {
    LoopClient loop;
    LoopApplication& app = loop.app;
    Client& client = loop.client;
    options.gameSettings.randomSeed = static_cast<std::int32_t>(seed);
    std::int32_t lastClick = -1;
    app.script = [&] {
      World* world = theWorld;
      if (world == nullptr || client.acceptCommands == 0) return;
      const std::int32_t tick = world->tickCount;
      const Player& player = world->players[1];
      if (tick % 20 == 0 && tick != lastClick && !player.squad.empty()) {
        lastClick = tick;
        client.queueMove(player.squad.front(), Vec3{0.25f * static_cast<float>(tick % 7), 0.0f, 1.0f}, 0);
      }
      if (tick >= 300 && saved.empty()) {
        // The mission's three characters are the player's squad, and every
        // click reached the first of them.
        EXPECT_EQ(player.squad.size(), 3u);
        EXPECT_EQ(player.setup.present, 1);
        EntityHandle leader = player.squad.front();
        auto* first = dynamic_cast<Stepper*>(leader.get());
        EXPECT_NE(first, nullptr);
        if (first != nullptr) {
          EXPECT_GE(first->orders, 13);
        }
        EXPECT_TRUE(world->writeMission("user/save/run.sav", nullptr, true, &client));
        saved = readFile(tree.root() / "user/save/run.sav");
        if (WGameMain::singleton != nullptr) WGameMain::singleton->close(WWindow::closeOk);
      }
    };
    try {
      client.runSinglePlayer("missions/run.mission");
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    EXPECT_LT(app.frames, app.bound);
    EXPECT_EQ(client.offline, 1);
    EXPECT_EQ(client.getLocalServer()->missionName, String("missions/run.mission"));
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
  options.gameSettings.randomSeed = 0;
  delete theWorld;
  theWorld = previous;
  return saved;
}

}  // namespace

TEST(SessionRun, ASinglePlayerMissionPlaysAndTheSameGameSavesTheSameBytes) {
  ReportCapture warnings;
  map_data::MountedTree tree;
  FixedWallClock clock(4242u);
  writeTestMission("missions/run.mission");

  const std::string first = playToTick300(tree, 77);
  ASSERT_FALSE(first.empty());
  const std::string second = playToTick300(tree, 77);
  EXPECT_TRUE(first == second);
}

TEST(SessionRun, TheSameGameLoadedAtAnotherWallClockSecondSavesTheSameBytes) {
  // The World's generator starts from the clock; what the mission draws
  // while it loads must come from the session's start seed instead.
  ReportCapture warnings;
  map_data::MountedTree tree;
  writeTestMission("missions/run.mission");
  std::string runs[2];
  for (std::uint32_t second : {4242u, 9191u}) {
    FixedWallClock clock(second);
    runs[second == 4242u ? 0 : 1] = playToTick300(tree, 77);
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_TRUE(runs[0] == runs[1]);
}

namespace {

// A peer without a local host, as a guest of a network game is: its saved
// games carry no host clock. With a host, the host's clock stands where
// the test puts it.
class GuestFrames : public FrameClient {
 public:
  bool update() override { return false; }
  bool runFrames() override { return false; }
  FrameHost* localHost() const override { return host.get(); }
  std::unique_ptr<Server> host;
};

// Runs runSinglePlayer on the file with the script called each loop frame
// while the game runs; answers the highest tick the World reached.
std::int32_t playSinglePlayer(const char* file, const std::function<bool(World&, Client&)>& script) {
  World* const previous = theWorld;
  theWorld = new World;
  ManualCalendar calendar(1700000000u);
  std::int32_t highest = -1;
  {
    LoopClient loop;
    Client& client = loop.client;
    loop.app.bound = 1500;
    loop.app.script = [&] {
      World* world = theWorld;
      if (world == nullptr || client.acceptCommands == 0) return;
      highest = std::max(highest, world->tickCount);
      if (script(*world, client) && WGameMain::singleton != nullptr) WGameMain::singleton->close(WWindow::closeOk);
    };
    try {
      client.runSinglePlayer(file);
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
  delete theWorld;
  theWorld = previous;
  return highest;
}

}  // namespace

// Saved games whose frames the host of the loaded game would never send
// for the World's tick, loaded in a game of one's own, play on from their
// tick. A guest of a network game saves without a host clock: frames from
// the fresh host clock (ticks 1, 5, 9, ...) never met a World at tick 38.
// A damaged host clock whose next frame the World has passed (the frame
// due a tick before the World's) sends them at that tick, four ticks on and
// so on, never at the World's.
TEST(SessionRun, AGameSavedWithoutAHostClockOrPastItsNextFramePlaysOnWhenLoaded) {
  ReportCapture warnings;
  map_data::MountedTree tree;
  FixedWallClock clock(4242u);
  writeTestMission("missions/run.mission");
  for (const bool withHost : {false, true}) {
    SCOPED_TRACE(withHost ? "a host clock whose next frame the World passed" : "no host clock");
    // Saved at a tick that no frame of the fresh host clock has.
    std::int32_t savedAt = -1;
    playSinglePlayer("missions/run.mission", [&](World& world, Client&) {
      if (world.tickCount < 38 || (world.tickCount - 1) % 4 == 0) return false;
      GuestFrames saver;
      if (withHost) {
        saver.host = std::make_unique<Server>();
        saver.host->resumeClock(world.tickCount - 1);
      }
      if (world.writeMission("user/save/guest.sav", nullptr, true, &saver)) savedAt = world.tickCount;
      return true;
    });
    ASSERT_GE(savedAt, 38);

    const std::int32_t reached = playSinglePlayer(
        "user/save/guest.sav", [&](World& world, Client&) { return world.tickCount >= savedAt + 20; });
    EXPECT_GE(reached, savedAt + 20);
  }
}

// A saved game is a saved game only while it loads: once its play runs, a
// character brought in (from an entity file, as a script or a spawn does)
// is a new one, and the mission's override items replace what it holds.
// The flag of the load stayed set for the whole game, and such a character
// kept the items the override should have taken the place of.
TEST(SessionRun, ACharacterBroughtIntoAContinuedSavedGameTakesItsOverrideItems) {
  ReportCapture warnings;
  map_data::MountedTree tree;
  FixedWallClock clock(4242u);
  writeTestMission("missions/run.mission");
  std::int32_t savedAt = -1;
  playSinglePlayer("missions/run.mission", [&](World& world, Client& client) {
    if (world.tickCount < 20) return false;
    if (world.writeMission("user/save/on.sav", nullptr, true, &client)) savedAt = world.tickCount;
    return true;
  });
  ASSERT_GE(savedAt, 20);

  bool checked = false;
  playSinglePlayer("user/save/on.sav", [&](World& world, Client&) {
    if (world.tickCount < savedAt + 4) return false;
    checked = true;
    EXPECT_FALSE(loadingSavedGame);
    auto* newcomer = static_cast<Actor*>(Actor::classType.create(true));
    auto* held = static_cast<Collectable*>(Collectable::classType.create(true));
    auto* override = static_cast<Collectable*>(Collectable::classType.create(true));
    if (newcomer == nullptr || held == nullptr || override == nullptr) {
      ADD_FAILURE() << "not made";
      return true;
    }
    newcomer->position = Vec3{20.0f, 0.0f, 20.0f};
    newcomer->updateMapPosition();
    newcomer->handSlots[Actor::hand1Slot] = Actor::HandSlot{held->handle, override->handle, true};
    // What reading its entity file ends with.
    newcomer->postLoad();
    EXPECT_EQ(newcomer->handSlots[Actor::hand1Slot].item, override->handle);
    EXPECT_EQ(held->pendingRemoval, 1);
    return true;
  });
  EXPECT_TRUE(checked);
  EXPECT_FALSE(loadingSavedGame);
}
