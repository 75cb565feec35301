// A peer of the cross-process game test: one whole networked game through
// Client::runJoinGame over DPTCPNetwork on the loopback address only, its
// screens scripted, its main game window run by a loop of 70 ms frames of a
// clock of its own. Both peers write the same test mission into a data
// tree of their own and share a folder with the test:
//   game_peer host FOLDER   hosts "Game" with its own client, writes its
//                           port into FOLDER/port, starts once the guest is
//                           ready, stops its clock at tick 400, saves the
//                           game at the tick every frame stops at (host.sav
//                           and host.state), writes that tick into
//                           FOLDER/final and ends once FOLDER/join.sav exists
//   game_peer join FOLDER   joins 127.0.0.1 at the port the host wrote, plays
//                           to the tick in FOLDER/final and saves the game
//                           at that tick (join.state, then join.sav)
//   game_peer lobby-host FOLDER, game_peer lobby-join FOLDER
//                           the same through Client::runLobbyLaunched, the
//                           launch prepared by the layer's lobby stand-in
//                           (the guest's once the host wrote its port)
//   game_peer replay FOLDER  plays FOLDER/join.rep back to the tick in
//                           FOLDER/final and saves what lockstep keeps then
//                           (replay.state)
// Both order their own marchers about every five ticks. Any failure or a
// time limit of 60 seconds ends a peer with 1.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "common/options.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/network/win32/dp_tcp_network.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/gui/game_main.h"
#include "game/gui/session_screens.h"
#include "game/net/client.h"
#include "game/net/protocol_messages.h"
#include "game/net/recording.h"
#include "game/net/server.h"
#include "game/world/world.h"
#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/net/peer_mission.h"
#include "tests/support/map_data_tree.h"
#include "tools/keztool/recording_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace net_test;

// The host's World tick at which it stops its clock.
constexpr std::int32_t stopTick = 400;
constexpr auto timeLimit = std::chrono::seconds(60);

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Written beside, then renamed: the other side never reads half a file.
bool writeText(const fs::path& path, const std::string& text) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(part, path, error);
  return !error;
}

// A screen that does its work on its ticks.
class ScriptScreen : public WWindow {
 public:
  ScriptScreen(WWindow* parent, std::function<void(ScriptScreen&)> step)
      : WWindow(parent), step_(std::move(step)) {}
  void onTick() override {
    if (!isClosed()) step_(*this);
  }

 private:
  std::function<void(ScriptScreen&)> step_;
};

// The lobby: the guest answers every reset of the lobby with its ready
// record again; the host starts once both players are present and ready.
class PeerLobby : public WGameSetup {
 public:
  using WGameSetup::WGameSetup;
  void onTick() override {
    if (server == nullptr || isClosed()) return;
    const bool bothPresent =
        server->players.size() == 2 && server->players[0].setup.present && server->players[1].setup.present;
    if (bothPresent) WGameSetup::onTick();
  }
  void onLobbyUpdate(std::uint8_t) override {
    if (server != nullptr || client->localSetup.ready != 0) return;
    client->localSetup.ready = 1;
    client->sendPlayerInfo();
  }
};

class PeerClient : public Client {
 public:
  PeerClient(bool hosting, fs::path folder) : hosting_(hosting), folder_(std::move(folder)) {}

  // A lobby launch prepared through the layer's own lobby stand-in: the
  // host's session, or the host's address once it wrote its port.
  bool prepareLobby() {
    plat::dp::LobbyLaunch launch;
    launch.host = hosting_;
    launch.sessionName = "Lobby";
    launch.playerName = hosting_ ? "Host" : "Guest";
    if (!hosting_) {
      const std::string port = waitForPort();
      if (port.empty()) return false;
      launch.address = "127.0.0.1:" + port;
    }
    plat::dp::prepareLobbyLaunch(launch);
    return true;
  }

  std::string waitForPort() const {
    std::string port;
    const auto end = std::chrono::steady_clock::now() + timeLimit;
    while (port.empty() && std::chrono::steady_clock::now() < end) {
      port = readText(folder_ / "port");
      if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return port;
  }

  // The port the host's network for the others listens on.
  bool writePort() {
    Server* server = getLocalServer();
    if (server == nullptr || server->networks.empty()) return false;
    auto* remote = dynamic_cast<DPTCPNetwork*>(server->networks.back());
    if (remote == nullptr) return false;
    return writeText(folder_ / "port", std::to_string(remote->directPlay->listeningPort()));
  }

  WWindow* makeJoinScreen() override {
    return new ScriptScreen(this, [this](ScriptScreen& screen) { joinStep(screen); });
  }
  WWindow* makeLobby() override {
    // A lobby-launched host is hosting by now.
    if (hosting_ && getLocalServer() != nullptr && !portWritten_) {
      portWritten_ = true;
      // The lobby window's mission choice.
      getLocalServer()->missionName = missionPath;
      if (!writePort()) failed = true;
    }
    return new PeerLobby(this, this, getLocalServer());
  }
  // Nobody clicks the end screen away.
  WWindow* makeEndScreen(const String&, bool) override {
    return new ScriptScreen(this, [](ScriptScreen& screen) { screen.close(closeOk); });
  }
  WWindow* makeGameScreen() override {
    gameScreen_ = Client::makeGameScreen();
    return gameScreen_;
  }

  // Hosts, or joins the host at the port it wrote; goes on once connected.
  void joinStep(ScriptScreen& screen) {
    localSetup.setName(hosting_ ? "Host" : "Guest");
    localSetup.ready = 1;
    if (hosting_) {
      auto* server = new Server;
      server->missionName = missionPath;
      server->addNullNetwork();
      DPTCPNetwork* remote = createDPTCPNetwork();
      server->addNetwork(remote);
      remote->release();
      server->host("Game", String());
      setLocalServer(server);
      useNullNetwork();
      joinSession(String(), nullptr);
    } else {
      const std::string port = waitForPort();
      if (port.empty() || !connectTCP(String(("127.0.0.1:" + port).c_str())))
        failed = true;
      else
        joinSession(String(), nullptr);
    }
    screen.close(connected != 0 && !failed ? closeOk : closeCancel);
  }

  // Every frame of the loop: orders for the own marchers while the game
  // runs, then the stop, the saved game at the last frame's tick and the
  // end of the game window.
  void script() {
    World* world = theWorld;
    if (world == nullptr || acceptCommands == 0 || gameScreen_ == nullptr) return;
    const std::int32_t tick = world->tickCount;
    for (const Player& player : world->players) {
      if (!isLocalPlayer(player) || player.squad.empty() || tick % 5 != 0 || tick == lastOrder_) continue;
      lastOrder_ = tick;
      const auto which = static_cast<std::size_t>(tick / 5) % player.squad.size();
      const EntityHandle marcher = *std::next(player.squad.begin(), static_cast<std::ptrdiff_t>(which));
      queueMove(marcher, Vec3{0.01f * static_cast<float>(tick % 97), 0.0f, hosting_ ? 1.0f : 2.0f}, 0);
    }
    if (hosting_) {
      Server* server = getLocalServer();
      if (tick >= stopTick) server->inGame = 0;
      // The last frame has come round through the null network and the
      // World waits at the tick it names: that tick is the last.
      const bool settled = server->inGame == 0 && waitingFrameCount() == 0 && tick == nextFrameTick;
      settledFrames_ = settled ? settledFrames_ + 1 : 0;
      if (finalTick_ < 0 && settledFrames_ >= 10) {
        finalTick_ = tick;
        if (!save("host") || !writeText(folder_ / "final", std::to_string(tick))) failed = true;
      }
      if (finalTick_ >= 0 && (fs::exists(folder_ / "join.sav") || failed)) endGame();
    } else {
      if (finalTick_ < 0) {
        const std::string text = readText(folder_ / "final");
        if (!text.empty()) finalTick_ = std::atoi(text.c_str());
      }
      if (finalTick_ >= 0 && tick >= finalTick_) {
        if (tick != finalTick_ || !save("join")) failed = true;
        endGame();
      }
    }
  }

  void endGame() {
    gameScreen_->close(closeOk);
    gameScreen_ = nullptr;
  }

  // The saved game of this moment, written by the World into the data
  // tree and copied into the shared folder as NAME.sav; beside it NAME.state,
  // what lockstep makes the same on every peer: the tick, the frame seed,
  // the generator and the Entities section.
  bool save(const char* name) {
    saved = true;
    World& world = *theWorld;
    // Both players' orders reached this World.
    std::int32_t ordersOf[3] = {0, 0, 0};
    for (const auto& entry : world.entities)
      if (auto* marcher = dynamic_cast<OwnedMarcher*>(entry.entity))
        if (marcher->playerIndex >= 0 && marcher->playerIndex < 3)
          ordersOf[marcher->playerIndex] += marcher->orders;
    if (ordersOf[1] == 0 || ordersOf[2] == 0) {
      std::fprintf(stderr, "game_peer: orders reached player 1 %d times, player 2 %d times\n", ordersOf[1],
                   ordersOf[2]);
      return false;
    }
    // The view is saved too, and each peer looks where its own player
    // looks: both look at player 1's first marcher now, as a script's
    // "Center View" would turn them, so that the saved views agree.
    Player& first = world.players.at(1);
    if (first.squad.empty()) return false;
    world.mapManager().projection.setCentre(first.squad.front().get()->position);
    // Without the client: the host's clock record "<SSG>" is the host's
    // alone.
    const String path = String("user/save/") + name + ".sav";
    if (!world.writeMission(path, nullptr, true, nullptr)) return false;
    const std::string bytes = readText(fs::path(tree.root()) / path.text());
    const std::string state = lockstepState(world);
    if (!hosting_) {
      // The guest's game as a replay, for the playback test.
      auto* replay = new StringFile;
      const bool written = writeRecording(recording, replay);
      const String replayBytes = replay->string();
      replay->release();
      if (!written || !writeText(folder_ / "join.rep", std::string(replayBytes.text(), replayBytes.length())))
        return false;
    }
    return !bytes.empty() && writeText(folder_ / (std::string(name) + ".state"), state) &&
           writeText(folder_ / (std::string(name) + ".sav"), bytes);
  }

  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    recordMessage(recording, data, length, startReceived != 0);
    Client::handleMessage(data, length, from);
  }

  map_data::MountedTree tree;
  Recording recording;
  bool failed = false;
  bool saved = false;

 private:
  bool hosting_;
  fs::path folder_;
  bool portWritten_ = false;
  // The main game window while it runs.
  WWindow* gameScreen_ = nullptr;
  std::int32_t lastOrder_ = -1;
  std::int32_t settledFrames_ = 0;
  std::int32_t finalTick_ = -1;
};

// Plays FOLDER/join.rep back through Client::playRecording, watching as
// the recorded guest, until the tick in FOLDER/final, and writes what
// lockstep keeps at that tick into FOLDER/replay.state.
int playBack(const fs::path& folder) {
  Recording recording;
  {
    const std::string replay = readText(folder / "join.rep");
    auto* file = new StringFile(String::fromBytes(replay.data(), static_cast<std::uint32_t>(replay.size())));
    BIStream in(true, file);
    file->release();
    readRecording(recording, in);
    if (in.failed()) return 1;
  }
  PlayerListMessage list;
  if (!decodePlayerList(recording.playerListBlock.data(),
                        static_cast<std::int32_t>(recording.playerListBlock.size()), list) ||
      list.players.size() != 2)
    return 1;
  const std::int32_t tick = std::atoi(readText(folder / "final").c_str());

  std::string state;
  {
    map_data::MountedTree tree;
    if (!writePeerMission()) return 1;
    LoopClient loop;
    LoopApplication& app = loop.app;
    Client& client = loop.client;
    app.bound = std::numeric_limits<int>::max();
    client.localSetup.playerNumber = list.players[1].setup.playerNumber;
    const auto end = std::chrono::steady_clock::now() + timeLimit;
    app.script = [&] {
      World* world = theWorld;
      if (std::chrono::steady_clock::now() > end) app.quit();
      if (world == nullptr || client.acceptCommands == 0 || world->tickCount < tick || !state.empty()) return;
      if (world->tickCount == tick) state = lockstepState(*world);
      if (WGameMain::singleton != nullptr) WGameMain::singleton->close(WWindow::closeOk);
      app.quit();
    };
    try {
      client.playRecording(recording);
    } catch (const Exception& error) {
      std::fprintf(stderr, "game_peer replay: %s\n", error.message().text());
    }
    timeManager.removePeriodicTimers(&client.centreTimer);
    client.reset();
  }
  if (state.empty()) {
    std::fprintf(stderr, "game_peer replay: tick %d never reached\n", tick);
    return 1;
  }
  return writeText(folder / "replay.state", state) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the environment says, this program talks over loopback only.
  setenv("KEZ_NET_LOOPBACK_ONLY", "1", 1);
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const bool hosting = mode == "host" || mode == "lobby-host";
  const bool lobby = mode == "lobby-host" || mode == "lobby-join";
  const fs::path folder = argv[2];
  plat::dp::directPlaySettings().port = 0;
  World::wallClockSeconds = [] { return 4242u; };
  ManualCalendar calendar(1700000000u);
  theWorld = new World;
  if (mode == "replay") {
    const int replayed = playBack(folder);
    delete theWorld;
    theWorld = nullptr;
    return replayed;
  }
  int result = 1;
  {
    LoopApplication app;
    WWindowManager manager(app, nullptr);
    app.manager = &manager;
    PeerClient client(hosting, folder);
    if (!writePeerMission()) return 1;
    client.manager = &manager;
    client.clock = manualNow;
    app.root = &client;
    // The time limit ends a game that does not finish, not a count of frames.
    app.bound = std::numeric_limits<int>::max();
    const auto end = std::chrono::steady_clock::now() + timeLimit;
    app.script = [&] {
      client.script();
      // The other process gets its turn: frames need not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() > end) {
        std::fprintf(stderr, "game_peer %s: out of time\n", argv[1]);
        client.failed = true;
        app.quit();
      }
    };
    try {
      if (lobby) {
        if (!client.prepareLobby()) throw XNetwork("net_noConnection");
        DPTCPNetwork* network = createDPTCPNetwork();
        client.runLobbyLaunched(network);
        network->release();
      } else {
        client.runJoinGame();
      }
    } catch (const Exception& error) {
      std::fprintf(stderr, "game_peer %s: %s\n", argv[1], error.message().text());
      client.failed = true;
    }
    if (!client.saved) std::fprintf(stderr, "game_peer %s: never saved\n", argv[1]);
    if (client.saved && !client.failed) result = 0;
    client.reset();
  }
  delete theWorld;
  theWorld = nullptr;
  return result;
}
