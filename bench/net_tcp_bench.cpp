// The networked game's paths: a largest frame (1000 commands, 27,024 bytes)
// sent from a client to its host and back over the loopback address
// through DPTCPNetwork, against the same bytes sent there and back over a
// pair of raw sockets polled the same way (goal: at most 2x); and a
// 30-minute replay (6,400 frames) read and queued as the client queues
// received frames, against zlib inflating the same body (goal: at most
// 3x). "ratio" is our time over the reference's.
//
// Everything talks over 127.0.0.1 only; the loopback-only guard is on.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/network/win32/dp_tcp_network.h"
#include "engine/stream/binary_stream.h"
#include "engine/stream/byte_order.h"
#include "game/net/recording.h"
#include "platform/dplay/dplay.h"
#include "platform/net/socket_backend.h"
#include "tools/keztool/recording_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::size_t frameBytes = 24 + 27 * 1000;

// The host answers every message with the same bytes; the client counts
// what comes back.
struct Echo : Network::Handler {
  void playerJoined(Network::PlayerRecord* player) override { joined = player; }
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    if (network != nullptr) network->send(data, length, from, true);
    ++received;
  }
  Network* network = nullptr;
  Network::PlayerRecord* joined = nullptr;
  int received = 0;
};

void moveAll(plat::SocketId from, plat::SocketId to, const std::uint8_t* data, std::uint8_t* into,
             std::size_t length) {
  plat::SocketBackend& backend = plat::socketBackend();
  std::size_t sent = 0, got = 0;
  while (got < length) {
    if (sent < length) {
      const auto n = backend.send(from, data + sent, length - sent);
      if (n > 0) sent += std::size_t(n);
    }
    const auto n = backend.receive(to, into + got, length - got);
    if (n > 0) got += std::size_t(n);
  }
}

void BM_FrameRoundTrip(benchmark::State& state) {
  setenv("KEZ_NET_LOOPBACK_ONLY", "1", 1);
  plat::dp::directPlaySettings().port = 0;
  std::vector<std::uint8_t> frame(frameBytes, 0x5A);
  storeLE32(frame.data(), 1);
  std::vector<std::uint8_t> back(frameBytes);

  // The raw pair.
  plat::NetAddress bound;
  const plat::SocketId listener = plat::netListen(plat::NetAddress::loopback4(0), &bound, nullptr);
  const plat::SocketId a = plat::netConnect(bound, nullptr);
  plat::SocketId b = plat::noSocket;
  while (b == plat::noSocket) b = plat::socketBackend().tcpAccept(listener, nullptr);

  // The networks.
  Echo hostEcho, clientEcho;
  DPTCPNetwork* host = createDPTCPNetwork();
  host->initialise("");
  host->host("Bench", "", &hostEcho);
  hostEcho.network = host;
  DPTCPNetwork* client = createDPTCPNetwork();
  client->initialise(("127.0.0.1:" + std::to_string(host->directPlay->listeningPort())).c_str());
  client->join("", nullptr, &clientEcho);
  while (hostEcho.joined == nullptr) host->receive();

  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    moveAll(a, b, frame.data(), back.data(), frameBytes);
    moveAll(b, a, back.data(), back.data(), frameBytes);
    auto t1 = Clock::now();
    const int expected = clientEcho.received + 1;
    client->send(frame.data(), std::int32_t(frameBytes), nullptr, true);
    while (clientEcho.received < expected) {
      host->receive();
      client->receive();
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  state.counters["ratio"] = ours / reference;
  state.counters["limit"] = 2.0;
  state.counters["us/trip"] = ours * 1e6 / double(state.iterations());
  state.counters["raw us/trip"] = reference * 1e6 / double(state.iterations());
  hostEcho.network = nullptr;
  client->release();
  host->handler = nullptr;
  host->release();
  for (plat::SocketId s : {a, b, listener}) plat::socketBackend().close(s);
}
BENCHMARK(BM_FrameRoundTrip)->UseRealTime()->MinTime(1.0);

// A 30-minute game: a frame every four ticks of 70 ms, mostly quiet, now
// and then a few commands.
std::string sampleReplay(std::size_t& bodyStart) {
  Recording recording;
  recording.playerListBlock.assign(328, 0);
  storeLE32(recording.playerListBlock.data(), 201);
  recording.startBlock = {203, 0, 0, 0, 5, 0, 0, 0};
  recording.filesBlock = {204, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6400; ++i) {
    auto frame = std::make_unique<CommandFrame>();
    Command command;
    command.opcode = 1;
    command.issuer = std::uint16_t(100 + i % 7);
    command.x = float(i);
    for (int c = 0; c < (i % 5 == 0 ? 3 : 0); ++c) frame->append(command);
    frame->writeHeader(1 + 4 * i, 5 + 4 * i);
    recording.frames.push_back(std::move(frame));
  }
  StringFile file;
  writeRecording(recording, &file);
  bodyStart = std::strlen(Recording::tag) + 3 + 4;
  return std::string(file.string().text(), file.string().length());
}

void BM_ReplayReadAndQueue(benchmark::State& state) {
  std::size_t bodyStart = 0;
  std::string replay = sampleReplay(bodyStart);
  const std::uint32_t plainSize =
      loadLE32(reinterpret_cast<const std::uint8_t*>(replay.data()) + bodyStart - 4);
  std::vector<std::uint8_t> plain(plainSize);
  double ours = 0, reference = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    uLongf size = plainSize;
    uncompress(plain.data(), &size, reinterpret_cast<const Bytef*>(replay.data() + bodyStart),
               uLong(replay.size() - bodyStart));
    benchmark::DoNotOptimize(plain.data());
    auto t1 = Clock::now();
    Recording recording;
    auto* file = new RamFile;
    file->open(replay.data(), std::int32_t(replay.size()));
    {
      BIStream in(true, file);
      file->release();
      readRecording(recording, in);
    }
    // Queued as the client queues a received frame (Client::onFrame): a copy
    // of its message.
    std::list<std::unique_ptr<CommandFrame>> queue;
    for (const auto& frame : recording.frames) {
      queue.push_back(CommandFrame::copyOf(frame->data(), frame->messageLength()));
    }
    frames = queue.size();
    // Freeing is ours too, so that it cannot fall into the reference's
    // next allocations.
    queue.clear();
    recording.clear();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  state.counters["ratio"] = ours / reference;
  state.counters["limit"] = 3.0;
  state.counters["frames"] = double(frames);
  state.counters["ms/replay"] = ours * 1e3 / double(state.iterations());
}
BENCHMARK(BM_ReplayReadAndQueue)->UseRealTime();

}  // namespace
