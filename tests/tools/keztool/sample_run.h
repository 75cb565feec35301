#pragma once
// Plays the sample mission as the game starts it, inside the test process:
// the game tables of the data tree read as start-up reads them (the
// characters' races name their sound sets and unarmed attacks), a fresh
// World, a manual calendar and clock, and the client run modally by a loop
// application with the settings seed given. prepare receives the
// application and the client before the run and installs the frame script,
// which ends the mission by posting Escape; finished looks at the
// application once the run is over. The previous World comes back, and the
// settings seed goes back to 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "common/options.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/exception.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/core/game_data.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tools/keztool/sample_mission.h"

namespace sample_run {

// The local player once the game window stands and the client takes
// commands, with someone in its squad; null before, so that a frame script
// acts only when there is a squad to order.
inline Player* commandingPlayer(const Client& client) {
  WGameMain* main = WGameMain::singleton;
  if (theWorld == nullptr || main == nullptr || client.acceptCommands == 0) return nullptr;
  Player* local = main->localPlayer();
  if (local == nullptr || local->squad.empty()) return nullptr;
  return local;
}

// The whole game as a saved game holds it, written by the frame client
// given (null: none), under "user/save/NAME.sav". The view is saved too,
// and a viewer looks where it likes: every run looks at one spot first.
inline std::string savedGame(World& world, const char* name, FrameClient* frames = nullptr) {
  world.mapManager().projection.setCentre(Vec3{50.0f, 0.0f, 50.0f});
  const String path = String("user/save/") + name + ".sav";
  EXPECT_TRUE(world.writeMission(path, nullptr, true, frames));
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) return std::string();
  std::string bytes(static_cast<std::size_t>(std::max(file->size(), 0)), '\0');
  if (file->read(bytes.data(), static_cast<std::int32_t>(bytes.size())) != file->size()) bytes.clear();
  file->release();
  return bytes;
}

// The saves of a script that plays one game twice, the second time saved
// part way as well, to show that saving changes nothing that follows: at
// step lastAt the whole game under NAME, and the run ends (true: the script
// is done); at step earlyAt a save under NAME_early (none while earlyAt is
// negative).
inline bool takeComparedSaves(World& world, Client& client, const char* name, std::int32_t at,
                              std::int32_t earlyAt, std::int32_t lastAt, std::string& last,
                              std::string& early) {
  bool ends = false;
  if (at == lastAt) {
    last = savedGame(world, name, &client);
    eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
    ends = true;
  }
  if (at == earlyAt) early = savedGame(world, (std::string(name) + "_early").c_str(), &client);
  return ends;
}

// The game loaded from the file (the sample mission or a game saved from
// it) and played as playSampleMission plays the sample mission.
inline void playSampleFile(const char* file, std::uint32_t seed,
                           const std::function<void(net_test::LoopApplication&, Client&)>& prepare,
                           const std::function<void(net_test::LoopApplication&)>& finished = nullptr) {
  gameData.create();
  World* const previous = theWorld;
  theWorld = new World;
  net_test::ManualCalendar calendar(1700000000u);
  {
    net_test::LoopClient loop;
    net_test::LoopApplication& app = loop.app;
    Client& client = loop.client;
    options.gameSettings.randomSeed = static_cast<std::int32_t>(seed);
    prepare(app, client);
    try {
      client.runSinglePlayer(file);
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    if (finished) finished(app);
    timeManager.removePeriodicTimers(&client.centreTimer);
    client.reset();
  }
  options.gameSettings.randomSeed = 0;
  delete theWorld;
  theWorld = previous;
}

// How far apart two points lie over the ground, their heights left out.
inline float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A player's order at a foe: an attack while it is near, else a walk
// toward it. A hurt Raider that flees may leave the yard by the way to the
// room, out of a shot's reach.
constexpr float chaseBeyond = 8.0f;
inline bool attackOrChase(Client& client, const Entity& attacker, const Entity& foe) {
  if (groundDistance(attacker.position, foe.position) > chaseBeyond)
    return client.queueMove(attacker.handle, foe.position, 0);
  return client.queueAttack(attacker.handle, foe.handle, false, 0, false);
}

// The game's turn setting for the scope.
class TurnSetting {
 public:
  explicit TurnSetting(std::int32_t turns) : saved_(options.gameSettings.turnBased) {
    options.gameSettings.turnBased = turns;
  }
  ~TurnSetting() { options.gameSettings.turnBased = saved_; }
  TurnSetting(const TurnSetting&) = delete;
  TurnSetting& operator=(const TurnSetting&) = delete;

 private:
  std::int32_t saved_;
};

inline void playSampleMission(std::uint32_t seed,
                              const std::function<void(net_test::LoopApplication&, Client&)>& prepare,
                              const std::function<void(net_test::LoopApplication&)>& finished = nullptr) {
  playSampleFile(sampleMissionPath, seed, prepare, finished);
}

}  // namespace sample_run
