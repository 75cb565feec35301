// The session's hot paths: the host builds a frame every four ticks (at
// most 1000 commands, 27,024 bytes), every client copies each received
// frame, and the null network carries every message of a single-player
// game. The references, in the same run, are memcpy of the same bytes and
// a memcpy into a std::deque (what any in-process queue must do at least).
// "ratio" is our time over the reference's; the goals are 4x for encoding
// and decoding frames and 3x for a null-network send and receive. The host
// relays every command a client sends after checking who owns its acting
// entity: against a plain loop over the same records with one table lookup
// each, the goal is 3x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/network/null_network.h"
#include "engine/report/error_record.h"
#include "engine/stream/byte_order.h"
#include "game/entity/entity.h"
#include "game/net/command_frame.h"
#include "game/net/protocol_messages.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Command sampleCommand(int i) {
  Command command;
  command.opcode = static_cast<std::uint8_t>(i % 35);
  command.issuer = static_cast<std::uint16_t>(100 + i);
  command.target = EntityHandle(static_cast<std::int16_t>(i), static_cast<std::uint16_t>(2 * i));
  command.x = 0.5f * static_cast<float>(i);
  command.y = -1.25f;
  command.z = 1000.0f;
  command.item = EntityHandle(1, static_cast<std::uint16_t>(i));
  command.flagWord = static_cast<std::uint32_t>(i) << 3 | 1;
  return command;
}

std::vector<Command> sampleCommands(int n) {
  std::vector<Command> commands;
  for (int i = 0; i < n; ++i) commands.push_back(sampleCommand(i));
  return commands;
}

// An empty frame takes a few nanoseconds: repeat each timed step so that
// the clock's own cost does not count.
int repeatsFor(int commands) { return commands == 0 ? 2000 : 8; }

void setCounters(benchmark::State& state, double ours, double reference, double limit, double bytes) {
  state.counters["ratio"] = ours / reference;
  state.counters["limit"] = limit;
  state.counters["MB/s"] = bytes * static_cast<double>(state.iterations()) / ours / 1e6;
}

// The host's side: the commands that reached it appended to the frame and
// the header written; then the frame empties for the next one, as after a
// send. (The send itself is the null network's benchmark.)
void BM_FrameEncode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int repeats = repeatsFor(n);
  const std::vector<Command> commands = sampleCommands(n);
  CommandFrame frame;
  const std::size_t length = CommandFrame::headerSize + std::size_t(n) * Command::recordSize;
  std::vector<std::uint8_t> source(length, 0x5a), target(length);
  double ours = 0, reference = 0;
  std::int32_t tick = 1;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      std::memcpy(target.data(), source.data(), length);
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      for (const Command& command : commands) frame.append(command);
      benchmark::DoNotOptimize(frame.writeHeader(tick, tick + 4));
      frame.clear();
      tick += 4;
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  setCounters(state, ours, reference, 4.0, double(length) * repeats);
}

// A client's side: a received message 1 checked and copied into a frame.
void BM_FrameDecode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int repeats = repeatsFor(n);
  std::vector<std::uint8_t> message(CommandFrame::headerSize + std::size_t(n) * Command::recordSize, 0);
  storeLE32(message.data(), 1);
  storeLE32(message.data() + 12, static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    sampleCommand(i).write(message.data() + CommandFrame::headerSize + std::size_t(i) * Command::recordSize);
  }
  const auto length = static_cast<std::int32_t>(message.size());
  std::vector<std::uint8_t> target(message.size());
  CommandFrame frame;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      std::memcpy(target.data(), message.data(), message.size());
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      benchmark::DoNotOptimize(frame.copyFrom(message.data(), length));
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (frame.commandCount() != n) state.SkipWithError("the frame was not taken");
  setCounters(state, ours, reference, 4.0, double(length) * repeats);
}

class CountingHandler : public Network::Handler {
 public:
  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
    bytes += length;
    benchmark::DoNotOptimize(data);
  }
  std::int64_t bytes = 0;
};

// A full frame from the local host to its client through the null network,
// against a copy of the same bytes into a queue and out of it again.
void BM_NullNetworkFrame(benchmark::State& state) {
  constexpr std::int32_t length = 27024;
  std::vector<std::uint8_t> message(length, 0x33);
  auto* host = new NullNetwork;
  auto* client = new NullNetwork;
  CountingHandler hostHandler, clientHandler;
  host->initialise("");
  client->initialise("");
  host->host("SinglePlayer", "", &hostHandler);
  client->join("", nullptr, &clientHandler);
  while (host->receive()) {
  }
  std::deque<std::vector<std::uint8_t>> queue;
  constexpr int repeats = 8;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      std::vector<std::uint8_t>& entry = queue.emplace_back(length);
      std::memcpy(entry.data(), message.data(), length);
      benchmark::DoNotOptimize(queue.front().data());
      queue.pop_front();
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      host->send(message.data(), length, nullptr, true);
      client->receive();
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (clientHandler.bytes != std::int64_t(length) * repeats * std::int64_t(state.iterations())) {
    state.SkipWithError("messages were lost");
  }
  client->release();
  host->release();
  setCounters(state, ours, reference, 3.0, double(length) * repeats);
}

// A message 2 of 1000 commands relayed by the host: each command's acting
// entity is looked up in the World and its owner's connection compared
// with the sender's before the command joins the frame. The reference
// walks the same 27-byte records, looks each issuer's owner up in a plain
// table and copies the records it keeps.
// Takes the World's lines, the leak reports of the teardown among them.
class AcceptingHandler : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
};

void BM_HostRelay(benchmark::State& state) {
  constexpr int n = 1000;
  constexpr std::uint32_t sender = 7;
  World* const previous = theWorld;
  auto* world = new World;
  theWorld = world;
  // The entities are never placed on a map: the teardown reports each as a
  // leak, which the benchmark does not want to print.
  const auto savedHandler = warningRecord.handler;
  warningRecord.handler = nullptr;
  AcceptingHandler lines;
  world->worldHandler = &lines;
  world->players[1].setup.networkId = sender;
  std::vector<Command> commands;
  std::vector<std::int32_t> owners(n + 1, 0);
  for (int i = 0; i < n; ++i) {
    auto* entity = new Entity;
    world->allocateEntity(entity);
    entity->initDefaults();
    entity->playerIndex = 1;
    owners[entity->entryIndex] = 1;
    Command command = sampleCommand(i);
    command.issuer = entity->entryIndex;
    commands.push_back(command);
  }
  const MessageBytes message = encodeCommands(commands.data(), n);
  const auto length = static_cast<std::int32_t>(message.size());
  const std::vector<std::uint32_t> connections{0, sender};
  std::vector<std::uint8_t> kept(std::size_t(n) * Command::recordSize);
  Server server;
  // The host relays orders only while a game is played.
  server.inGame = 1;
  constexpr int repeats = 8;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      std::size_t out = 0;
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* record = message.data() + 6 + std::size_t(i) * Command::recordSize;
        const std::uint16_t issuer = loadLE16(record + 1);
        if (connections[static_cast<std::size_t>(owners[issuer])] != sender) continue;
        std::memcpy(kept.data() + out, record, Command::recordSize);
        out += Command::recordSize;
      }
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      server.relayCommands(message.data(), length, sender);
      benchmark::DoNotOptimize(server.frame.commandCount());
      server.frame.clear();
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  server.relayCommands(message.data(), length, sender);
  if (server.frame.commandCount() != n) state.SkipWithError("commands were not relayed");
  delete world;
  theWorld = previous;
  warningRecord.handler = savedHandler;
  setCounters(state, ours, reference, 3.0, double(length) * repeats);
}

BENCHMARK(BM_FrameEncode)->Arg(0)->Arg(1000);
BENCHMARK(BM_FrameDecode)->Arg(0)->Arg(1000);
BENCHMARK(BM_NullNetworkFrame);
BENCHMARK(BM_HostRelay);

}  // namespace
