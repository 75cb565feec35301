// Loads arbitrary bytes as a mission or saved game with World::loadMission,
// as the session does, starts it as the session does (its settings, the
// spawn pass, the characters given to their players) and, when it loads,
// runs the World for a number of frames of one tick each on an injected
// clock: whatever a damaged file holds that the load lets through must not
// crash or misbehave once the game runs. Afterwards the entity table is
// whole and the clocks went on.
//
// The first byte chooses: bit 0 a saved game (whose mission,
// "missions/m.mission", is one the World's writer made), bit 1 turn-based
// combat from the start, bit 2 a networked game (the host's settings kept,
// its match state run each tick), bit 3 a single-player game (the brief),
// bit 4 a match time limit of a second (the match ends within the frames),
// bit 5 the game that ran is saved and the save loaded again,
// bit 7 the bytes are the whole file; without it they are the body, which
// the target deflates behind a "<world>" 59 header and its length, so that
// mutations reach the sections rather than the zlib stream.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/game_settings.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "game/entity/entity.h"
#include "game/net/player_setup.h"
#include "game/net/server.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_device.h"
#include "tests/fuzz/world_checks.h"
#include "tests/game/world/world_scope.h"

namespace {

using fuzz::check;
using fuzz::checkEntityTable;

constexpr int frames = 20;
// One tick's length of real time a frame: every frame runs one tick.
constexpr std::int64_t frameMilliseconds = 70;

// The session while the game runs: the host's frames reach one tick
// further each frame (a peer runs no tick the host has not sent), each with
// a seed of its own; on loading a saved game, the private host whose clock
// it holds.
class FuzzClient : public FrameClient {
 public:
  explicit FuzzClient(bool withHost) : host_(withHost ? new Server : nullptr) { acceptCommands = 1; }
  bool update() override { return theWorld->tickCount < lastTick; }
  bool runFrames() override {
    theWorld->baseSeed = 12345 + theWorld->tickCount * 7;
    return true;
  }
  FrameHost* localHost() const override { return host_.get(); }

  // The tick up to which frames have arrived.
  std::int32_t lastTick = 0;

 private:
  std::unique_ptr<Server> host_;
};

// The file around a body: the header, the length and zlib's own stream.
std::string missionFile(const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string stream(size, '\0');
  check(compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                  static_cast<uLong>(body.size()), Z_BEST_SPEED) == Z_OK);
  stream.resize(size);
  std::string file(
      "<world>\0"
      "59\0",
      11);
  const auto length = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) file += static_cast<char>((length >> (8 * i)) & 0xFF);
  return file + stream;
}

// The session's start of a loaded mission, then the frames.
void run(World& world, std::uint8_t choice) {
  GameSettings settings;
  settings.randomSeed = 77;
  settings.ctbSpeed = 1.0f;
  settings.friendlyFire = 0.25f;
  settings.numTeams = 8;
  settings.maxSquadMembers = 6;
  settings.turnBased = (choice & 2) != 0 ? 1 : 0;
  settings.turnBasedTimeLimit = 1;
  settings.gameTimeLimit = (choice & 16) != 0 ? 1.0f : -1.0f;
  const bool networked = (choice & 4) != 0;
  check(world.setGameSettings(settings, networked));
  check(world.spawnAll());
  // The local participant joins as the session places it, without
  // character files: the mission's own characters of its slot are its squad.
  LobbyPlayer local;
  local.setup.spawnChoice = 1;
  local.team = 1;
  const std::vector<File*> noFiles;
  try {
    if (!world.spawnPlayer(local, noFiles, true, true) && !world.spawnPlayer(local, noFiles, false, true))
      world.spawnPlayer(local, noFiles, false, false);
  } catch (const XRuntime&) {
  }
  check(world.assignEntitiesToPlayers());
  if ((choice & 2) != 0 && !networked) world.startCombat(EntityHandle(), true);
  checkEntityTable(world);

  FuzzClient client(false);
  std::int64_t now = world.lastRealTime;
  const std::int32_t ticks = world.tickCount;
  client.lastTick = ticks;
  for (int i = 0; i < frames; ++i) {
    ++client.lastTick;
    now += frameMilliseconds;
    world.frame(now, &client, nullptr);
  }
  checkEntityTable(world);
  // A game that loaded runs: frames of real time and frames from the host
  // move it on, whatever clocks the file held.
  check(world.tickCount > ticks && world.tickCount <= client.lastTick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::string input(reinterpret_cast<const char*>(size > 0 ? data + 1 : data), size > 0 ? size - 1 : 0);
  const std::string bytes = (choice & 0x80) != 0 ? input : missionFile(input);
  fuzz::MemoryDevice& files = fuzz::memoryDevice();
  const FixedWallClock wallClock(1);
  World::playVoice = [](const String&) {};
  // The mission of the saved games: an empty World's, written once.
  static const std::string mission = [] {
    std::string written;
    WorldScope scope;
    scope.world.mapManager().setBounds(MapBox{0, 0, 0, 256, 0, 256});
    scope.world.mapManager().buildGrid();
    check(scope.world.writeMission("missions/m.mission", nullptr, false, nullptr));
    written = fuzz::memoryDevice().files["missions/m.mission"];
    return written;
  }();
  files.files.clear();
  files.files["fuzz.mission"] = bytes;
  files.files["user/save/fuzz.sav"] = bytes;
  files.files["missions/m.mission"] = mission;

  fuzz::ListeningWorld listening;
  World& world = listening.world;
  world.singlePlayer = (choice & 8) != 0 ? 1 : 0;
  const bool savedGame = (choice & 1) != 0;
  bool loaded = false;
  {
    FuzzClient loader(true);
    try {
      world.loadMission(savedGame ? "user/save/fuzz.sav" : "fuzz.mission", true, nullptr, savedGame,
                        savedGame ? &loader : nullptr);
      loaded = true;
    } catch (const XMissionRead&) {
    }
  }
  if (loaded) run(world, choice);
  if (loaded && (choice & 32) != 0) {
    // The quick save of the game that ran, without a host clock, loads.
    check(world.writeMission("user/save/quick.sav", nullptr, true, nullptr));
    fuzz::ListeningWorld again;
    FuzzClient loader(true);
    try {
      again.world.loadMission("user/save/quick.sav", true, nullptr, true, &loader);
    } catch (const XMissionRead&) {
      check(false);
    }
    checkEntityTable(again.world);
    for (Player& player : again.world.players) player.reset();
  }
  for (Player& player : world.players) player.reset();
  return 0;
}
