// Loads arbitrary bytes as a mission or saved game with World::loadMission,
// through a file device that holds its files in memory, then checks what the
// game relies on: a load either throws XMissionRead or leaves a World whose
// entity table is whole and whose parallel tables agree; and a World that
// loaded writes a mission that loads again and writes the same bytes. The
// lobby's header-only read of the same bytes either fails with the header
// cleared or gives lists that go side by side.
//
// The first byte chooses: bit 0 a saved game (whose mission, when it names
// "missions/m.mission", is a mission the World's writer made), bit 1 the
// head only, bit 2 a single-player game (the brief), bit 3 a client with a
// local host.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "game/net/server.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_device.h"
#include "tests/fuzz/world_checks.h"
#include "tests/support/scripted_entity.h"

namespace {

using fuzz::check;
using fuzz::checkEntityTable;

using fuzz::MemoryDevice;

MemoryDevice& device() { return fuzz::memoryDevice(); }

class FuzzClient : public FrameClient {
 public:
  explicit FuzzClient(bool withHost) : host_(withHost ? new Server : nullptr) {}
  bool update() override { return false; }
  bool runFrames() override { return false; }
  FrameHost* localHost() const override { return host_.get(); }

 private:
  std::unique_ptr<Server> host_;
};

void checkHeader(const MultiplayerHeader& h) {
  check(h.teamNumbers.size() == h.teamNames.size());
  check(h.playerNumbers.size() == h.playerNames.size() && h.playerTeams.size() == h.playerNames.size() &&
        h.playerSetupWords.size() == h.playerNames.size());
}

void checkWorld(World& world) {
  checkEntityTable(world);
  const std::size_t timers = world.timers.names.size();
  check(world.timers.values.size() == timers && world.timers.countsDown.size() == timers &&
        world.timers.stopped.size() == timers && world.timers.shown.size() == timers);
  check(world.variables.values.size() == world.variables.names.size());
  checkHeader(world.multiplayerHeader);
  check(world.briefLines.size() == world.briefKeys.size());
  check(world.mapManager().mapReady == 1);
}

std::string writeBack(World& world) {
  if (!world.writeMission("out.mission", nullptr, false, nullptr)) return std::string();
  return device().files["out.mission"];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::string bytes(reinterpret_cast<const char*>(size > 0 ? data + 1 : data), size > 0 ? size - 1 : 0);
  MemoryDevice& files = device();
  static const std::int32_t registered = scriptedEntityClassNumber;
  (void)registered;
  World* saved = theWorld;
  // The mission of the saved games: an empty World's, written once.
  static const std::string mission = [] {
    World* before = theWorld;
    std::string bytes;
    {
      auto world = std::make_unique<World>();
      theWorld = world.get();
      world->mapManager().setBounds(MapBox{0, 0, 0, 256, 0, 256});
      world->mapManager().buildGrid();
      check(world->writeMission("missions/m.mission", nullptr, false, nullptr));
      bytes = device().files["missions/m.mission"];
    }
    theWorld = before;
    return bytes;
  }();
  files.files.clear();
  files.files["fuzz.mission"] = bytes;
  files.files["user/save/fuzz.sav"] = bytes;
  files.files["missions/m.mission"] = mission;

  static fuzz::AcceptingHandler handler;
  {
    auto world = std::make_unique<World>();
    theWorld = world.get();
    world->worldHandler = &handler;
    world->singlePlayer = (choice & 4) != 0 ? 1 : 0;
    World::playVoice = [](const String&) {};
    FuzzClient client((choice & 8) != 0);
    const bool savedGame = (choice & 1) != 0;
    const bool contents = (choice & 2) == 0;
    bool loaded = false;
    try {
      world->loadMission(savedGame ? "user/save/fuzz.sav" : "fuzz.mission", contents, nullptr, savedGame,
                         &client);
      loaded = true;
    } catch (const XMissionRead&) {
    }
    if (loaded) {
      checkWorld(*world);
      if (contents && !savedGame) {
        const std::string first = writeBack(*world);
        check(!first.empty());
        files.files["again.mission"] = first;
        auto again = std::make_unique<World>();
        theWorld = again.get();
        again->worldHandler = &handler;
        // Read as it was written: a stack list stored in a holder is read
        // only by a game played alone.
        again->singlePlayer = world->singlePlayer;
        try {
          again->loadMission("again.mission", true, nullptr, false, nullptr);
        } catch (const XMissionRead&) {
          check(false);
        }
        checkWorld(*again);
        check(writeBack(*again) == first);
        for (Player& player : again->players) player.reset();
        again.reset();
        theWorld = world.get();
      }
    }
    for (Player& player : world->players) player.reset();
  }
  MultiplayerHeader header;
  if (World::readMissionHeader("fuzz.mission", header))
    checkHeader(header);
  else
    check(header.valid == 0 && header.playerNames.empty() && header.teamNames.empty());
  theWorld = saved;
  return 0;
}
