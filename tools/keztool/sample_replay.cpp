// The sample replay: the sample mission played by a host and its own
// client in this process, the client's messages recorded.

#include "tools/keztool/sample_replay.h"

#include <memory>
#include <system_error>

#include "common/language.h"
#include "common/options.h"
#include "engine/file/file.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/clock.h"
#include "engine/time/time_manager.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/spawn_point.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/protocol.h"
#include "game/net/recording.h"
#include "game/net/server.h"
#include "game/world/world.h"
#include "platform/clock/clock.h"
#include "tools/keztool/recording_writer.h"
#include "tools/keztool/sample_mission.h"
#include "tools/keztool/sample_world.h"
#include "tools/keztool/whole_file.h"

namespace {

// The clocks of the run: milliseconds moved by the run, and a calendar
// that gives the frames their seeds the same way every time.
std::uint32_t sampleMilliseconds = 1000;
std::uint32_t sampleCalendarReads = 0;

// The player's client: keeps what a recording holds of the host's messages.
class RecordingClient : public Client {
 public:
  explicit RecordingClient(Recording& target) : recording(target) {}
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    recordMessage(recording, data, length, startReceived != 0);
    Client::handleMessage(data, length, from);
  }
  // The main game window stays for the whole run (its view tells when the
  // squad is in sight); the loop below plays the game, no modal run does.
  WWindow* makeGameScreen() override { return nullptr; }
  Recording& recording;
};

// One frame of 70 ms: the timers fire and the client's tick polls the
// host and the client and runs the World's frame step.
template <typename Done>
bool runUntil(Client& client, Done&& done, int bound = 20000) {
  for (int i = 0; i < bound; ++i) {
    if (done()) return true;
    sampleMilliseconds += 70;
    timeManager.processEvents();
    client.tickAll();
  }
  return done();
}

// The classes of the sample mission's entities and characters: naming them
// links their registrations into every program that plays the sample.
const Entity::ClassType* const sampleClasses[] = {&Actor::classType, &SpawnPoint::classType,
                                                  &Light::classType};

}  // namespace

std::string lockstepState(World& world) {
  auto* file = new StringFile;
  Status silent;
  {
    BOStream output(true, file);
    output << world.tickCount << world.baseSeed << world.random.seed();
    world.writeEntities(output, silent);
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

std::int32_t recordSampleGame(Recording& recording, std::int32_t ticks, std::string* state) {
  recording.clear();
  for (const Entity::ClassType* type : sampleClasses)
    if (type == nullptr) return 0;
  // The language tables of the data tree, as the game reads them at
  // start-up: a taunt draws from the World's generator only when the taunt
  // table holds its line, so a run without them would not play back in the
  // game as it was recorded.
  if (!language.load("locale", options.languageFilter)) return 0;
  sampleMilliseconds = 1000;
  sampleCalendarReads = 0;
  plat::setTickSource([] { return sampleMilliseconds; });
  restartMillisecondClock();
  setCalendarClock([] { return 1700000000u + sampleCalendarReads++ / 3; });
  // The game tables of the data tree, read as the game reads them at
  // start-up: the characters' punches and kicks come from them, so the run
  // must not depend on what the process read before.
  gameData.create();
  World* const previous = theWorld;
  theWorld = new World;
  std::int32_t lastTick = 0;
  {
    RecordingClient client(recording);
    client.clock = [] { return static_cast<std::int64_t>(sampleMilliseconds); };
    // A child of the client, which deletes it.
    new WGameMain(&client, &client);
    try {
      auto* server = new Server;
      server->missionName = sampleMissionPath;
      server->addNullNetwork();
      server->host("Sample", String());
      client.setLocalServer(server);
      client.useNullNetwork();
      client.joinSession(String(), nullptr);
      client.localSetup.setName("Sampler");
      client.localSetup.ready = 1;
      client.sendPlayerInfo();
      if (runUntil(client, [&] { return !server->players.empty() && server->players[0].setup.present; })) {
        server->startGame(false);
        if (runUntil(client, [&] { return client.startReceived != 0; })) {
          client.missionName = sampleMissionPath;
          // The squad the squad choice would give: the first demo characters.
          client.ownFiles.clear();
          for (std::size_t i = 0; i < 2; ++i)
            client.ownFiles.push_back(String(demoCharacterFolder) + demoCharacterFiles[i]);
          // The main game window has no manager here: it returns at once
          // and this loop plays the game.
          client.connectToWorld();
          World& world = *theWorld;
          std::int32_t lastOrder = -1;
          const auto script = [&] {
            const std::int32_t tick = world.tickCount;
            if (client.acceptCommands == 0 || tick % 20 != 0 || tick == lastOrder) return;
            for (const Player& player : world.players) {
              if (!client.isLocalPlayer(player) || player.squad.empty()) continue;
              lastOrder = tick;
              client.queueMove(
                  player.squad.front(),
                  Vec3{60.0f + static_cast<float>(tick % 9), 0.25f, 60.0f + static_cast<float>(tick % 5)}, 0);
            }
          };
          if (runUntil(client, [&] {
                script();
                return world.tickCount >= ticks;
              })) {
            // The host's clock stops; the World runs to the tick the last
            // frame names and waits there.
            server->inGame = 0;
            runUntil(client, [&] {
              return client.waitingFrameCount() == 0 && world.tickCount == client.nextFrameTick;
            });
            lastTick = world.tickCount;
            if (state != nullptr) *state = lockstepState(world);
          }
        }
      }
    } catch (const Exception& error) {
      std::fprintf(stderr, "keztool sample-data: the sample game: %s\n", error.message().text());
      lastTick = 0;
    }
    timeManager.removePeriodicTimers(&client.centreTimer);
    client.reset();
  }
  destroyEveryEntity(*theWorld);
  delete theWorld;
  theWorld = previous;
  setCalendarClock(nullptr);
  plat::setTickSource(nullptr);
  restartMillisecondClock();
  return lastTick;
}

bool writeSampleReplay(const std::filesystem::path& core) {
  Recording recording;
  bool recorded = false;
  {
    const MountedFolder mounted(core);
    recorded = recordSampleGame(recording, 400) > 0;
  }
  if (!recorded) return false;
  // A folder that cannot be made (a file in its place) fails the write.
  std::error_code error;
  std::filesystem::create_directories(core / Recording::folder, error);
  if (error) return false;
  auto* file = new StringFile;
  const bool written = writeRecording(recording, file);
  const String bytes = file->string();
  file->release();
  if (!written) return false;
  return writeWholeFile((core / sampleReplayPath).string(), bytes.text(),
                        static_cast<std::size_t>(bytes.length()));
}
