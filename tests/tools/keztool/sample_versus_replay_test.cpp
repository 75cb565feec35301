// A networked game of the sample mission between two people, recorded as
// the host's own client receives it and played back in a fresh World: the
// squads are ordered about (moves, postures, attacks, the pistol on the
// ground picked up, put in a hand, taken off and dropped, the supply chest
// used), under lobby rules of the host's own, the second player chats and
// then leaves in play. The played-back World holds the same state as the
// recorded one at the start of several ticks and where both come to rest,
// and saves the same game there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/language.h"
#include "common/options.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/clock.h"
#include "engine/time/time_manager.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/protocol_messages.h"
#include "game/net/recording.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "platform/clock/clock.h"
#include "tests/support/replay_bytes.h"
#include "tests/support/report_capture.h"
#include "tests/support/test_network.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tests/tools/keztool/sample_turn_orders.h"
#include "tools/keztool/recording_writer.h"
#include "tools/keztool/sample_mission.h"
#include "tools/keztool/sample_replay.h"
#include "tools/keztool/sample_world.h"

namespace {

// The ticks at whose start both Worlds are compared: the first frame's,
// ones amid the orders, the second player's leaving and the last orders.
constexpr std::int32_t comparedTicks[] = {1, 41, 101, 161, 221, 241, 281, 341};
// The host stops its clock once the World has run this far.
constexpr std::int32_t playedTicks = 360;
// The second player leaves at this tick.
constexpr std::int32_t leaveTick = 230;

std::uint32_t runMilliseconds = 1000;
std::uint32_t calendarReads = 0;

// The clocks of one run: milliseconds moved by the run and a calendar that
// gives the frames their seeds the same way every time.
struct RunClocks {
  RunClocks() {
    runMilliseconds = 1000;
    calendarReads = 0;
    plat::setTickSource([] { return runMilliseconds; });
    restartMillisecondClock();
    setCalendarClock([] { return 1700000000u + calendarReads++ / 3; });
  }
  ~RunClocks() {
    setCalendarClock(nullptr);
    plat::setTickSource(nullptr);
    restartMillisecondClock();
  }
};

// What lockstep keeps the same on every peer, and the players and teams
// (their scores, kills and leaving) as a saved game holds them.
std::string gameState(World& world) {
  std::string state = lockstepState(world);
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    for (const Player& player : world.players) EXPECT_TRUE(player.write(output));
    for (const Team& team : world.teams) EXPECT_TRUE(team.write(output));
  }
  const String bytes = file->string();
  file->release();
  return state + std::string(bytes.text(), bytes.length());
}

// A client whose World is the process's: it keeps the game's state at the
// start of the compared ticks, before their frames run, and (when asked)
// what a recording holds of the host's messages. The loop of the test plays
// the game, no modal game screen does.
class StateClient : public Client {
 public:
  bool runFrames() override {
    World& world = *theWorld;
    for (std::int32_t tick : comparedTicks)
      if (world.tickCount == tick && states.count(tick) == 0) states[tick] = gameState(world);
    return Client::runFrames();
  }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    if (recording != nullptr) recordMessage(*recording, data, length, startReceived != 0);
    Client::handleMessage(data, length, from);
  }
  WWindow* makeGameScreen() override { return nullptr; }

  std::map<std::int32_t, std::string> states;
  Recording* recording = nullptr;
};

// The second player, without a World of its own: the host's World stands
// for the one it would load. It answers the start with its files and the
// files with its load, and sends its orders as any client does.
class RemoteClient : public Client {
 public:
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    const std::int32_t id = messageIdOf(data, length);
    // It runs no frames.
    if (id == messageFrame) return;
    Client::handleMessage(data, length, from);
    if (id == messageStartGame && startReceived != 0) sendFiles();
    if (id == messageFiles && missionRunning != 0) sendLoaded();
    if (id == messageChatToAll) ++chatsHeard;
  }
  void spawnAndStart() override { missionRunning = 1; }
  int chatsHeard = 0;
};

const EntityHandleList* squadOf(const Client& client) {
  for (const Player& player : theWorld->players)
    if (client.isLocalPlayer(player) && !player.squad.empty()) return &player.squad;
  return nullptr;
}

EntityHandle memberOf(const EntityHandleList& squad, std::size_t i) {
  return *std::next(squad.begin(), static_cast<std::ptrdiff_t>(i % squad.size()));
}

EntityHandle firstLivingRaider() {
  const Player* raiders = theWorld->getPlayer(2);
  if (raiders != nullptr)
    for (EntityHandle raider : raiders->squad)
      if (raider.get()->isAlive()) return raider;
  return EntityHandle();
}

// The first entity on the ground of the class and name.
EntityHandle onTheGround(const char* className, const char* name) {
  std::vector<EntityHandle> all;
  theWorld->getAllEntities(all);
  for (EntityHandle& handle : all) {
    Entity* entity = handle.get();
    if (entity->isOnMap() && entity->playerIndex == 0 && entity->className == className &&
        entity->displayName == name)
      return handle;
  }
  return EntityHandle();
}

// The orders of both players at a tick of the game.
struct Script {
  void run(StateClient& host, RemoteClient& remote) {
    World& world = *theWorld;
    const std::int32_t tick = world.tickCount;
    if (tick == lastTick) return;
    lastTick = tick;
    if (inTurns) {
      fightInTurns(world, host, remote);
      return;
    }
    if (const EntityHandleList* squad = squadOf(host); squad != nullptr && host.acceptCommands != 0)
      orderHost(host, *squad, tick);
    if (remote.connected == 0 || remote.acceptCommands == 0) return;
    if (const EntityHandleList* squad = squadOf(remote)) orderRemote(remote, *squad, tick);
    remote.sendCommands();
    if (tick == leaveTick) remote.leaveSession();
  }

  void orderHost(Client& host, const EntityHandleList& squad, std::int32_t tick) {
    EntityHandle front = memberOf(squad, 0);
    EntityHandle second = memberOf(squad, 1);
    // The front member is sent for the pistol on the ground, told to put it
    // in its hand, take it off, drop it and pick it up again, then to use
    // the supply chest: whatever each order comes to, it comes to the same
    // on every peer and in the replay.
    if (tick == 8) {
      pistol = onTheGround("Weapon", "Sample Pistol");
      if (!pistol.isNull()) host.queuePickUp(front, pistol, 1, false);
    }
    if (!pistol.isNull()) {
      if (tick == 120) host.queueEquip(front, pistol, Actor::hand1Slot);
      if (tick == 150) host.queueUnequip(front, pistol);
      if (tick == 170) host.queueDrop(front, pistol, 1);
      if (tick == 200) host.queuePickUp(front, pistol, 1, false);
    }
    if (tick == 250) {
      const EntityHandle chest = onTheGround("Container", "Supply Chest");
      if (!chest.isNull()) host.queueUseOn(front, EntityHandle(), chest, false);
    }
    // The host's squad stands at the generic point, on the grass south-east
    // of the room: the second member is sent a few units at a time along the
    // grass toward the room.
    if (tick % 20 == 0) {
      hostLegs.reach(second);
      host.queueMove(
          second, Vec3{64.0f + static_cast<float>(tick % 9), 0.25f, 56.5f + 0.25f * static_cast<float>(tick % 5)},
          0);
    }
    if (tick == 36) host.queueSimpleCommand(second, CommandType::Crouch);
    if (tick == 70) host.queueSimpleCommand(second, CommandType::Stand);
    if (tick == 110 || tick == 190 || tick == 270) {
      const EntityHandle raider = firstLivingRaider();
      if (!raider.isNull()) host.queueAttack(second, raider, false, 0, false);
    }
    if (tick == 130) host.queueSimpleCommand(second, CommandType::SwapHands);
    if (tick == 320) host.queueSimpleCommand(second, CommandType::Prone);
  }

  void orderRemote(Client& remote, const EntityHandleList& squad, std::int32_t tick) {
    EntityHandle front = memberOf(squad, 0);
    // The second player's squad stands in the room: its front member is
    // sent out onto the grass in front of it.
    if (tick % 30 == 0) {
      remoteLegs.reach(front);
      remote.queueMove(front, Vec3{64.0f + static_cast<float>(tick % 7), 0.25f, 57.0f}, 1);
    }
    if (tick == 48) remote.queueSimpleCommand(memberOf(squad, 1), CommandType::Prone);
    if (tick == 96) remote.queueAttackLocation(front, Vec3{50.0f, 0.25f, 70.0f}, false);
    if (tick == 120) {
      const EntityHandle raider = firstLivingRaider();
      if (!raider.isNull()) remote.queueAttack(front, raider, false, 0, false);
    }
    if (tick == 140) remote.sendChat("over here", 0, front);
  }

  // In a game in turns, each player orders its member whose turn it is
  // (orderTurn); the computer's Raiders take their own turns.
  void fightInTurns(World& world, Client& host, RemoteClient& remote) {
    // Every living character of another side is a foe: the Raiders and the
    // other player's squad.
    std::vector<Actor*> living;
    for (const Player& player : world.players) {
      const std::vector<Actor*> members = sample_run::livingActors(player);
      living.insert(living.end(), members.begin(), members.end());
    }
    foughtInTurns = foughtInTurns || world.isTurnBased();
    for (Client* client : {static_cast<Client*>(&host), static_cast<Client*>(&remote)}) {
      if (client->connected == 0 || client->acceptCommands == 0) continue;
      const EntityHandleList* squad = squadOf(*client);
      if (squad == nullptr) continue;
      const Player* local = world.getPlayer(memberOf(*squad, 0).get()->playerIndex);
      std::vector<Actor*> foes;
      for (Actor* actor : living)
        if (world.getPlayer(actor->playerIndex) != local) foes.push_back(actor);
      if (local != nullptr) orderTurn(world, *client, *local, foes);
    }
    if (remote.connected != 0 && remote.acceptCommands != 0) remote.sendCommands();
  }

  // The member whose turn it is, once idle, runs a unit at a time at
  // the nearest foe until it is in reach, then attacks it; its third order
  // ends its turn.
  void orderTurn(World& world, Client& client, const Player& local, const std::vector<Actor*>& foes) {
    auto* member = dynamic_cast<Actor*>(world.getTurnEntity().get());
    if (member == nullptr || world.getPlayer(member->playerIndex) != &local ||
        !world.isEntityTurn(member->handle) || !member->isIdleAction() || member->isMoving() ||
        world.tickCount - lastOrder < 10)
      return;
    lastOrder = world.tickCount;
    MemberTurns& turns = turnsOf[member->handle.index];
    if (world.tickCount < turns.idleUntil) return;
    if (turns.step == 0 && turns.ended % 6 == 5) {
      // Every sixth turn is left idle until its time runs out.
      turns.idleUntil = world.tickCount + 200;
      ++turns.ended;
      return;
    }
    if (turns.step >= 2 || foes.empty()) {
      client.queueSimpleCommand(member->handle, CommandType::EndActorTurn);
      turns.step = 0;
      ++turns.ended;
      return;
    }
    ++turns.step;
    const Actor* nearest = *std::min_element(foes.begin(), foes.end(), [&](const Actor* a, const Actor* b) {
      return sample_run::groundDistance(a->position, member->position) <
             sample_run::groundDistance(b->position, member->position);
    });
    const float away = sample_run::groundDistance(nearest->position, member->position);
    if (away > sample_run::chaseBeyond)
      // A unit toward it: a walk in turns goes no farther than a near search
      // finds, and the squads, both on floor, close on each other in a few
      // such walks.
      client.queueMove(member->handle, member->position + (nearest->position - member->position) * (1.0f / away),
                       Client::runModifier);
    else
      client.queueAttack(member->handle, nearest->handle, false, 0, false);
  }

  bool inTurns = false;
  bool foughtInTurns = false;
  // Per member: the step of its turn, the turns it ended or left idle, and
  // the tick until which it stands idle.
  struct MemberTurns {
    std::int32_t step = 0;
    std::int32_t ended = 0;
    std::int32_t idleUntil = 0;
  };
  std::map<std::uint32_t, MemberTurns> turnsOf;
  std::int32_t lastOrder = -1;
  std::int32_t lastTick = -1;
  EntityHandle pistol;
  // The farthest a member sent somewhere walked between two of its walk
  // orders: a member standing off the floor finds no path and stays
  // within half a unit of where it stood.
  struct Legs {
    void reach(EntityHandle member) {
      const Vec3 at = member.get()->position;
      if (started) longest = std::max(longest, sample_run::groundDistance(at, last));
      started = true;
      last = at;
    }
    bool started = false;
    Vec3 last;
    float longest = 0.0f;
  };
  Legs hostLegs;
  Legs remoteLegs;
};

// One frame of 70 ms: the timers fire, the second player's messages come
// in, and the host's client ticks (its host, its network, the World).
template <typename Each, typename Done>
bool runFrames(Client& client, RemoteClient* remote, Each&& each, Done&& done, int bound = 20000) {
  for (int i = 0; i < bound; ++i) {
    if (done()) return true;
    runMilliseconds += 70;
    timeManager.processEvents();
    if (remote != nullptr && remote->connected != 0) remote->poll();
    each();
    client.tickAll();
  }
  return done();
}

// How the recorded game goes: the lobby's turn setting (0: real time, the
// orders by tick of Script), how far the host's clock runs, and the tick
// from which the host saves the game once (-1: never).
struct Rules {
  std::int32_t turnBased = 0;
  std::int32_t ticks = playedTicks;
  std::int32_t saveAt = -1;
};

// The game saved once in the middle, at the first frame at or past the tick
// (-1: never), as a player saves it: the game goes on as if it had not been.
struct MidSave {
  std::int32_t at = -1;
  bool done = false;
  void check(World& world) {
    if (at < 0 || done || world.tickCount < at) return;
    done = true;
    EXPECT_FALSE(sample_run::savedGame(world, "middle").empty());
  }
};

struct PlayedGame {
  bool foughtInTurns = false;
  std::string savedGame;
  std::map<std::int32_t, std::string> states;
  std::string finalState;
  std::int32_t finalTick = 0;
  std::int32_t hostNumber = 0;
  int chatsHeard = 0;
  float hostLongestLeg = 0.0f;
  float remoteLongestLeg = 0.0f;
};

// The recorded game: the host and its own client over a null network, the
// second player over the test network.
PlayedGame playRecordedGame(Recording& recording, const Rules& rules = Rules{}) {
  PlayedGame game;
  RunClocks clocks;
  gameData.create();
  World* const previous = theWorld;
  theWorld = new World;
  {
    TestNetworkHub hub;
    StateClient host;
    RemoteClient remote;
    host.recording = &recording;
    host.clock = [] { return static_cast<std::int64_t>(runMilliseconds); };
    new WGameMain(&host, &host);
    try {
      auto* server = new Server;
      server->missionName = sampleMissionPath;
      // The rules of the game come with it: the lobby's settings, as a
      // host of this machine takes them.
      server->gameSettings = options.gameSettings;
      server->gameSettings.ctbSpeed = 2.0f;
      server->gameSettings.friendlyFire = 0.5f;
      server->gameSettings.turnBased = rules.turnBased;
      // A turn left idle runs out of time: the end of a turn by the clock
      // is recorded nowhere but replays with the ticks.
      if (rules.turnBased != 0) server->gameSettings.turnBasedTimeLimit = 6;
      server->addNullNetwork();
      auto* remoteSide = new TestNetwork(hub);
      server->addNetwork(remoteSide);
      remoteSide->release();
      server->host("Versus", String());
      host.setLocalServer(server);
      host.useNullNetwork();
      host.joinSession(String(), nullptr);
      host.localSetup.setName("Host");
      host.localSetup.ready = 1;
      host.sendPlayerInfo();
      remote.localSetup.setName("Second");
      remote.localSetup.ready = 1;
      for (std::size_t i = 2; i < 4; ++i)
        remote.ownFiles.push_back(String(demoCharacterFolder) + demoCharacterFiles[i]);
      remote.setNetwork(new TestNetwork(hub), String());
      remote.network->release();
      remote.joinSession(String(), nullptr);
      const auto nothing = [] {};
      EXPECT_TRUE(runFrames(host, &remote, nothing, [&] {
        return server->players.size() == 2 && server->players[0].setup.present &&
               server->players[1].setup.present && server->players[1].setup.ready;
      }));
      server->startGame(false);
      EXPECT_TRUE(
          runFrames(host, &remote, nothing, [&] { return host.startReceived && remote.startReceived; }));
      host.missionName = sampleMissionPath;
      for (std::size_t i = 0; i < 2; ++i)
        host.ownFiles.push_back(String(demoCharacterFolder) + demoCharacterFiles[i]);
      host.connectToWorld();
      World& world = *theWorld;
      Script script;
      script.inTurns = rules.turnBased != 0;
      MidSave save{rules.saveAt};
      EXPECT_TRUE(runFrames(
          host, &remote,
          [&] {
            script.run(host, remote);
            save.check(world);
          },
          [&] { return world.tickCount >= rules.ticks; }));
      game.foughtInTurns = script.foughtInTurns;
      game.hostLongestLeg = script.hostLegs.longest;
      game.remoteLongestLeg = script.remoteLegs.longest;
      // The host's clock stops; the World runs to the tick the last frame
      // names and waits there.
      server->inGame = 0;
      runFrames(host, nullptr, nothing,
                [&] { return host.waitingFrameCount() == 0 && world.tickCount == host.nextFrameTick; });
      game.finalTick = world.tickCount;
      game.finalState = gameState(world);
      game.savedGame = sample_run::savedGame(world, "recorded");
      game.states = host.states;
      game.hostNumber = host.localSetup.playerNumber;
      game.chatsHeard = remote.chatsHeard;
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    timeManager.removePeriodicTimers(&host.centreTimer);
    timeManager.removePeriodicTimers(&remote.centreTimer);
    remote.reset();
    host.reset();
  }
  destroyEveryEntity(*theWorld);
  delete theWorld;
  theWorld = previous;
  return game;
}

// The recording played back in a fresh World, watched as the host's player;
// played more times, each time again in the World the last play left, as
// the game goes from one playback to the next. The watcher saves the game
// once in each play from the tick given (-1: never). Answers the last play.
PlayedGame playBack(const Recording& recording, std::int32_t playerNumber, std::int32_t finalTick,
                    std::int32_t times = 1, std::int32_t saveAt = -1) {
  PlayedGame game;
  gameData.create();
  World* const previous = theWorld;
  theWorld = new World;
  for (std::int32_t time = 0; time < times; ++time) {
    RunClocks clocks;
    StateClient viewer;
    viewer.clock = [] { return static_cast<std::int64_t>(runMilliseconds); };
    viewer.localSetup.playerNumber = playerNumber;
    new WGameMain(&viewer, &viewer);
    try {
      EXPECT_TRUE(viewer.playRecording(recording));
      World& world = *theWorld;
      MidSave save{saveAt};
      runFrames(
          viewer, nullptr, [&] { save.check(world); }, [&] { return world.tickCount >= finalTick; });
      // It waits there, as the recorded game did.
      int more = 0;
      runFrames(
          viewer, nullptr, [] {}, [&] { return ++more > 20; });
      game.finalTick = world.tickCount;
      game.finalState = gameState(world);
      game.savedGame = sample_run::savedGame(world, "replayed");
      game.states = viewer.states;
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    timeManager.removePeriodicTimers(&viewer.centreTimer);
    viewer.reset();
  }
  destroyEveryEntity(*theWorld);
  delete theWorld;
  theWorld = previous;
  return game;
}

TEST(SampleVersusReplay, ATwoPlayerGameWithOneLeavingPlaysBackTickForTick) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  ASSERT_TRUE(language.load("locale", true));

  Recording recorded;
  const PlayedGame game = playRecordedGame(recorded);
  ASSERT_GE(game.finalTick, playedTicks);
  EXPECT_EQ(game.chatsHeard, 1);
  // Both squads stand on floor and walk where they are sent.
  EXPECT_GT(game.hostLongestLeg, 1.0f);
  EXPECT_GT(game.remoteLongestLeg, 1.0f);
  // Every kind of order reached the frames, the leaving player's removal
  // among them, in its one frame.
  std::map<CommandType, int> kinds;
  for (const auto& frame : recorded.frames)
    for (std::int32_t i = 0; i < frame->commandCount(); ++i) ++kinds[frame->command(i).type()];
  for (CommandType kind :
       {CommandType::Move, CommandType::Attack, CommandType::AttackLocation, CommandType::Crouch,
        CommandType::Stand, CommandType::Prone, CommandType::SwapHands, CommandType::UseOn, CommandType::Drop,
        CommandType::PickUp, CommandType::Equip, CommandType::Unequip})
    EXPECT_GE(kinds[kind], 1) << static_cast<int>(kind);
  EXPECT_EQ(kinds[CommandType::RemovePlayer], 1);
  EXPECT_EQ(game.states.size(), std::size(comparedTicks));

  Recording recording;
  EXPECT_TRUE(readReplayBytes(replayBytes(recorded), recording));
  const PlayedGame replayed = playBack(recording, game.hostNumber, game.finalTick);
  EXPECT_EQ(replayed.finalTick, game.finalTick);
  for (std::int32_t tick : comparedTicks) {
    SCOPED_TRACE(tick);
    ASSERT_EQ(replayed.states.count(tick), 1u);
    EXPECT_TRUE(replayed.states.at(tick) == game.states.at(tick));
  }
  EXPECT_TRUE(replayed.finalState == game.finalState);
  // Beyond what lockstep keeps: the whole game, clocks, wind, players,
  // teams, timers and all, saved byte for byte alike.
  EXPECT_FALSE(game.savedGame.empty());
  EXPECT_TRUE(replayed.savedGame == game.savedGame);
  EXPECT_EQ(warnings.countContaining("cut short"), 0u);
}

// The same two players in a game in turns from the start, a turn for each
// character: each player's member whose turn it is closes on the nearest
// foe, attacks it once in reach and ends its turn, or now and then leaves
// the turn idle until its time runs out; the Raiders take their own turns;
// the host saves the game halfway. Played back in a fresh World, and again
// in the World a first playback left, each time saved by the watcher on
// the way, the recording gives the recorded game's state at the same ticks
// and saves it byte for byte.
TEST(SampleVersusReplay, AGameInTurnsPlaysBackTheSameTwice) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  ASSERT_TRUE(language.load("locale", true));

  Recording recorded;
  const PlayedGame game = playRecordedGame(recorded, Rules{1, 2400, 1200});
  ASSERT_GE(game.finalTick, 2400);
  EXPECT_TRUE(game.foughtInTurns);
  std::map<CommandType, int> kinds;
  for (const auto& frame : recorded.frames)
    for (std::int32_t i = 0; i < frame->commandCount(); ++i) ++kinds[frame->command(i).type()];
  for (CommandType kind : {CommandType::Move, CommandType::Attack, CommandType::EndActorTurn})
    EXPECT_GE(kinds[kind], 10) << static_cast<int>(kind);

  Recording recording;
  EXPECT_TRUE(readReplayBytes(replayBytes(recorded), recording));
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    const PlayedGame replayed = playBack(recording, game.hostNumber, game.finalTick, time + 1, 1600);
    EXPECT_EQ(replayed.finalTick, game.finalTick);
    for (std::int32_t tick : comparedTicks) {
      SCOPED_TRACE(tick);
      ASSERT_EQ(replayed.states.count(tick), 1u);
      EXPECT_TRUE(replayed.states.at(tick) == game.states.at(tick));
    }
    EXPECT_TRUE(replayed.finalState == game.finalState);
    EXPECT_FALSE(game.savedGame.empty());
    EXPECT_TRUE(replayed.savedGame == game.savedGame);
  }
  EXPECT_EQ(warnings.countContaining("cut short"), 0u);
}

}  // namespace
