// Hosts and clients over the session layer in one process, through the
// engine's client and host roles, over the IPv4 and (where the machine has
// it) the IPv6 loopback address; and peers that break the wire's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/network/network_client.h"
#include "engine/network/network_server.h"
#include "engine/report/exception.h"
#include "platform/dplay/dplay_internal.h"
#include "platform/dplay/dplay_lobby.h"
#include "platform/dplay/dplay_wire.h"
#include "tests/engine/network/dp_fixture.h"
#include "tests/engine/network/network_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/one_peer_socket_backend.h"

namespace {

using namespace plat::dp;

struct RecordingServer : NetworkServer {
  void playerJoined(Network::PlayerRecord* player) override { log.playerJoined(player); }
  void playerLeft(Network::PlayerRecord* player) override { log.playerLeft(player); }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    log.handleMessage(data, length, from);
    senders.push_back(from);
  }
  HandlerLog log;
  std::vector<Network::PlayerRecord*> senders;
};

struct RecordingClient : NetworkClient {
  void sessionLost() override { log.sessionLost(); }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    log.handleMessage(data, length, from);
  }
  HandlerLog log;
};

std::vector<std::uint8_t> numbered(std::int32_t id, std::int32_t sequence) {
  std::vector<std::uint8_t> bytes(8);
  for (int i = 0; i < 4; ++i) {
    bytes[std::size_t(i)] = std::uint8_t(std::uint32_t(id) >> (8 * i));
    bytes[std::size_t(4 + i)] = std::uint8_t(std::uint32_t(sequence) >> (8 * i));
  }
  return bytes;
}

struct PeersCase {
  int family;
  int peers;
};

class DPPeersTest : public DPFixture, public ::testing::WithParamInterface<PeersCase> {};

bool pollAll(RecordingServer& server, std::vector<std::unique_ptr<RecordingClient>>& clients,
             const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    server.poll();
    for (auto& client : clients) client->poll();
  }
  return true;
}

TEST_P(DPPeersTest, AHostAndItsClientsExchangeMessagesInOrder) {
  const PeersCase c = GetParam();
  if (c.family == 6 && !plat::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  RecordingServer server;
  DPTCPNetwork* hostNetwork = createDPTCPNetwork();
  server.addNetwork(hostNetwork);
  hostNetwork->release();
  server.host("Peers", "pw");
  const std::string port = std::to_string(hostNetwork->directPlay->listeningPort());
  const std::string address = c.family == 6 ? "[::1]:" + port : "127.0.0.1:" + port;

  std::vector<std::unique_ptr<RecordingClient>> clients;
  for (int i = 1; i < c.peers; ++i) {
    auto client = std::make_unique<RecordingClient>();
    DPTCPNetwork* network = createDPTCPNetwork();
    client->setNetwork(network, address.c_str());
    network->release();
    client->joinSession("pw", nullptr);
    clients.push_back(std::move(client));
  }
  const std::size_t remote = clients.size();
  ASSERT_TRUE(pollAll(server, clients, [&] { return hostNetwork->links.size() == remote; }));

  // Each client sends twenty numbered messages; the host hears each
  // client's in order, from that client's record.
  constexpr int count = 20;
  for (int n = 0; n < count; ++n)
    for (std::size_t i = 0; i < remote; ++i)
      ASSERT_TRUE(clients[i]->send(numbered(500 + std::int32_t(i), n).data(), 8, true));
  ASSERT_TRUE(pollAll(server, clients, [&] { return server.log.messages.size() == remote * count; }));
  for (std::size_t i = 0; i < remote; ++i) {
    int next = 0;
    for (std::size_t m = 0; m < server.log.messages.size(); ++m) {
      const auto& message = server.log.messages[m];
      if (std::uint8_t(message[0]) != 500 + i - 256 || std::uint8_t(message[1]) != 1) continue;
      EXPECT_EQ(std::uint8_t(message[4]), next++);
      EXPECT_EQ(server.senders[m], hostNetwork->links[i]);
    }
    EXPECT_EQ(next, count);
  }

  // A broadcast reaches everybody; a message to one record only that one.
  ASSERT_TRUE(server.broadcast(numbered(1, 77).data(), 8, true));
  ASSERT_TRUE(server.sendTo(numbered(1, 88).data(), 8, hostNetwork->links.back(), true));
  ASSERT_TRUE(pollAll(server, clients, [&] { return clients.back()->log.messages.size() == 2; }));
  for (std::size_t i = 0; i + 1 < remote; ++i) {
    ASSERT_TRUE(pollAll(server, clients, [&] { return clients[i]->log.messages.size() == 1; }));
    EXPECT_EQ(clients[i]->log.lines, (std::vector<std::string>{"message 8 from none"}));
  }
  EXPECT_EQ(std::uint8_t(clients.back()->log.messages[1][4]), 88);

  // A client that leaves is reported; the host leaving ends the others'
  // sessions.
  clients.front()->leaveSession();
  ASSERT_TRUE(pollAll(server, clients, [&] { return hostNetwork->links.size() == remote - 1; }));
  server.stop();
  for (std::size_t i = 1; i < remote; ++i)
    ASSERT_TRUE(pollAll(server, clients, [&] { return clients[i]->log.lines.back() == "lost"; }));
}

INSTANTIATE_TEST_SUITE_P(Loopback, DPPeersTest,
                         ::testing::Values(PeersCase{4, 2}, PeersCase{4, 3}, PeersCase{6, 2},
                                           PeersCase{6, 3}),
                         [](const auto& info) {
                           return "IPv" + std::to_string(info.param.family) + "_" +
                                  std::to_string(info.param.peers) + "Peers";
                         });

// A peer speaking the wire by hand.
class RawPeer {
 public:
  explicit RawPeer(std::uint16_t port) {
    socket_ = plat::netConnect(plat::NetAddress::loopback4(port), nullptr);
  }
  ~RawPeer() { plat::socketBackend().close(socket_); }
  bool connected() { return plat::socketBackend().connectState(socket_) == plat::ConnectState::connected; }
  void send(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto sent = plat::socketBackend().send(socket_, bytes.data() + at, bytes.size() - at);
      ASSERT_GE(sent, 0);
      at += std::size_t(sent);
      if (sent == 0) IDirectPlay4A::pumpAll();
    }
  }
  // Sends what the socket takes now of the bytes from at on; how many.
  std::size_t sendSome(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at >= bytes.size()) return 0;
    const auto sent = plat::socketBackend().send(socket_, bytes.data() + at, bytes.size() - at);
    return sent > 0 ? std::size_t(sent) : 0;
  }
  // Whether the host closed the connection (reads what is waiting).
  bool closedByPeer() {
    std::uint8_t buffer[4096];
    for (;;) {
      const auto got = plat::socketBackend().receive(socket_, buffer, sizeof buffer);
      if (got < 0) return true;
      if (got == 0) return false;
    }
  }
  void sendJoin(const char* password = "") {
    JoinRequest request;
    request.application = DPTCPNetwork::applicationId;
    request.password = password;
    const auto payload = encodeJoinRequest(request);
    std::vector<std::uint8_t> frame;
    appendFrame(frame, frameJoinRequest, payload.data(), std::uint32_t(payload.size()));
    send(frame);
  }

 private:
  plat::SocketId socket_ = plat::noSocket;
};

std::vector<std::uint8_t> header(std::uint32_t length, std::uint8_t type) {
  return {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
          std::uint8_t(length >> 24), type};
}

// A whole frame of zero bytes.
std::vector<std::uint8_t> zeroFrame(std::uint32_t length, std::uint8_t type) {
  auto bytes = header(length, type);
  bytes.resize(bytes.size() + length, 0);
  return bytes;
}

using DPWireTest = DPFixture;

// A host that gives up its transport as soon as a player joins, inside the
// report of the join.
struct ClosingServer : RecordingServer {
  void playerJoined(Network::PlayerRecord* player) override {
    RecordingServer::playerJoined(player);
    if (Network* network = std::exchange(closing, nullptr)) removeNetwork(network);
  }
  Network* closing = nullptr;
};

// The poll that brought the join must not touch the network it was serving
// once the handler has let it go: the network ends the session, the player
// that joined is reported gone, and the poll ends.
TEST_F(DPWireTest, AHandlerThatRemovesTheNetworkItHearsFromEndsThePollSafely) {
  ClosingServer server;
  DPTCPNetwork* hostNetwork = createDPTCPNetwork();
  server.addNetwork(hostNetwork);
  hostNetwork->release();
  server.host("Game", "");
  server.closing = hostNetwork;
  const std::string address = "127.0.0.1:" + std::to_string(hostNetwork->directPlay->listeningPort());

  RecordingClient client;
  DPTCPNetwork* network = createDPTCPNetwork();
  client.setNetwork(network, address.c_str());
  network->release();
  client.joinSession("", nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.networks.empty() && std::chrono::steady_clock::now() < end) {
    server.poll();
    client.poll();
  }
  EXPECT_TRUE(server.networks.empty());
  const std::string id = server.log.lastJoinedId;
  EXPECT_EQ(server.log.lines, (std::vector<std::string>{"joined " + id, "left " + id}));
}

TEST_F(DPWireTest, ALongerOrGarbledFrameDropsTheConnectionAndReachesTheHostAsDestroyPlayer) {
  struct Case {
    const char* name;
    bool joinFirst;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"a message longer than the largest legal one", true, header(maxMessageBytes + 1, frameMessage)},
      {"a frame of an unknown type", true, header(4, 9)},
      {"a join answer from a client", true, zeroFrame(joinAnswerBytes, frameJoinAnswer)},
      {"a second join request", true, zeroFrame(joinRequestMinBytes, frameJoinRequest)},
      {"a message before the handshake", false, zeroFrame(4, frameMessage)},
      {"a handshake longer than its bound", false, header(joinRequestMaxBytes + 1, frameJoinRequest)},
      {"a handshake whose password length disagrees", false,
       [] {
         auto bytes = header(joinRequestMinBytes + 2, frameJoinRequest);
         bytes.resize(bytes.size() + joinRequestMinBytes + 2, 0);
         bytes[frameHeaderSize + 32] = 7;
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerLog hostLog;
    DPTCPNetwork* host = makeHost(hostLog);
    RawPeer peer(host->directPlay->listeningPort());
    ASSERT_TRUE(pollUntil([&] { return peer.connected(); }));
    if (c.joinFirst) {
      peer.sendJoin();
      ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
    } else {
      ASSERT_TRUE(pollUntil([&] { return host->directPlay->connectionCount() == 1; }));
    }
    peer.send(c.bytes);
    ASSERT_TRUE(pollUntil([&] { return host->directPlay->connectionCount() == 0; }));
    EXPECT_TRUE(host->links.empty());
    if (c.joinFirst)
      EXPECT_EQ(hostLog.lines.back().substr(0, 5), "left ");
    else
      EXPECT_TRUE(hostLog.lines.empty());
    ASSERT_TRUE(pollUntil([&] { return peer.closedByPeer(); }));
    host->shutdown();
  }
}

// Before its handshake a connection may send nothing but its join request.
// A header that announces any other frame, up to the largest message, ends
// the connection at once: the host does not hold what a peer that never
// gave the password sends until that frame is whole (or its silence runs
// out).
TEST_F(DPWireTest, AFrameHeaderOtherThanTheJoinRequestEndsAConnectionBeforeItsPayload) {
  directPlaySettings().sessionTimeoutMs = 600000;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto message = header(maxMessageBytes, frameMessage);
  message.resize(message.size() + 4096, 0);
  const std::vector<Case> cases = {
      {"the start of the largest message", message},
      {"the header of a join answer", header(joinAnswerBytes, frameJoinAnswer)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerLog hostLog;
    DPTCPNetwork* host = makeHost(hostLog);
    RawPeer peer(host->directPlay->listeningPort());
    ASSERT_TRUE(pollUntil([&] { return peer.connected(); }));
    ASSERT_TRUE(pollUntil([&] { return host->directPlay->connectionCount() == 1; }));
    peer.send(c.bytes);
    EXPECT_TRUE(pollUntil([&] { return host->directPlay->connectionCount() == 0; }, 3000));
    EXPECT_TRUE(hostLog.lines.empty());
    host->shutdown();
  }
}

// Accepted connections made to look as if they came from another machine
// while machine is not 0 (the last byte of its IPv4 address). All of them
// are on the loopback address; nothing goes anywhere else.
class AcceptsFromAnotherMachine : public plat::FaultInjectingBackend {
 public:
  AcceptsFromAnotherMachine() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  plat::SocketId tcpAccept(plat::SocketId listener, plat::NetAddress* peer) override {
    const plat::SocketId socket = FaultInjectingBackend::tcpAccept(listener, peer);
    if (socket != plat::noSocket && peer != nullptr && peer->family == 4 && machine != 0)
      peer->bytes[3] = machine;
    return socket;
  }
  std::uint8_t machine = 0;
};

// A host that runs for years gives out every player id and comes round to
// its first ones. A player still in the game keeps its id: a newcomer given
// it would take that player's messages and be taken for it.
TEST_F(DPWireTest, AnIdComingRoundSkipsThePlayersStillInTheGame) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  const std::uint16_t port = host->directPlay->listeningPort();
  std::vector<std::unique_ptr<RawPeer>> peers;
  const auto join = [&](DPID next) {
    if (next != 0) host->directPlay->setNextPlayerId(next);
    peers.push_back(std::make_unique<RawPeer>(port));
    RawPeer& peer = *peers.back();
    const std::size_t before = host->links.size();
    if (!pollUntil([&] { return peer.connected(); })) return DPID{0};
    peer.sendJoin();
    if (!pollUntil([&] { return host->links.size() == before + 1; })) return DPID{0};
    return host->links.back()->playerId;
  };
  // The last id, then the count starts again past everyone's and the host's.
  EXPECT_EQ(join(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(join(0), 2u);
  // Both are still in: the next two free ids.
  EXPECT_EQ(join(0xFFFFFFFFu), 3u);
  EXPECT_EQ(join(0), 4u);
  host->shutdown();
}

// One machine opens as many connections as a host keeps in their handshake
// and never asks to join on any of them. A player on another machine still
// joins at once, and the silent connections go once a join of theirs would
// have given up, long before silence ends a joined player's session.
TEST_F(DPWireTest, SilentConnectionsOfOneMachineKeepNobodyElseOut) {
  AcceptsFromAnotherMachine backend;
  const network_test::BackendScope scope(backend);
  // Until the player has joined, however long a busy machine takes to join
  // it, the silent connections keep their places.
  directPlaySettings().connectTimeoutMs = 60000;
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  const std::uint16_t port = host->directPlay->listeningPort();
  backend.machine = 66;
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (std::size_t i = 0; i < maxHandshaking; ++i) silent.push_back(std::make_unique<RawPeer>(port));
  // The host has taken every one of them: kept in its handshake, or closed.
  std::vector<bool> closed(silent.size(), false);
  const auto taken = [&] {
    for (std::size_t i = 0; i < silent.size(); ++i)
      if (!closed[i]) closed[i] = silent[i]->closedByPeer();
    return host->directPlay->connectionCount() +
               std::size_t(std::count(closed.begin(), closed.end(), true)) ==
           silent.size();
  };
  ASSERT_TRUE(pollUntil(taken));
  EXPECT_LE(host->directPlay->connectionCount(), maxHandshakingPerMachine);

  backend.machine = 0;
  HandlerLog clientLog;
  try {
    makeClient(host, clientLog);
  } catch (const Exception& error) {
    FAIL() << "the player could not join: " << error.message().text();
  }
  // From here on a join of theirs gives up after a second.
  directPlaySettings().connectTimeoutMs = 1000;
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  EXPECT_TRUE(pollUntil([&] { return host->directPlay->connectionCount() == 1; }, 5000));
  EXPECT_EQ(host->links.size(), 1u);
  EXPECT_TRUE(hostLog.lines.size() == 1u && hostLog.lines[0].substr(0, 7) == "joined ");
}

TEST_F(DPWireTest, APeerThatClosesMidMessageIsHeardUpToItsLastWholeMessage) {
  struct Case {
    const char* name;
    // Bytes of a further frame sent before the close.
    std::size_t partial;
  };
  for (const Case& c : {Case{"after whole messages", 0}, Case{"inside a frame's header", 3},
                        Case{"inside a frame's payload", frameHeaderSize + 2}}) {
    SCOPED_TRACE(c.name);
    HandlerLog hostLog;
    DPTCPNetwork* host = makeHost(hostLog);
    auto peer = std::make_unique<RawPeer>(host->directPlay->listeningPort());
    ASSERT_TRUE(pollUntil([&] { return peer->connected(); }));
    // The handshake, two whole messages and the start of a third go out
    // together, and then the peer is gone.
    std::vector<std::uint8_t> bytes;
    JoinRequest request;
    request.application = DPTCPNetwork::applicationId;
    const auto join = encodeJoinRequest(request);
    appendFrame(bytes, frameJoinRequest, join.data(), std::uint32_t(join.size()));
    for (std::int32_t sequence : {1, 2}) {
      const auto message = numbered(7, sequence);
      appendFrame(bytes, frameMessage, message.data(), std::uint32_t(message.size()));
    }
    std::vector<std::uint8_t> third;
    const auto message = numbered(7, 3);
    appendFrame(third, frameMessage, message.data(), std::uint32_t(message.size()));
    bytes.insert(bytes.end(), third.begin(), third.begin() + std::ptrdiff_t(c.partial));
    peer->send(bytes);
    peer.reset();
    ASSERT_TRUE(
        pollUntil([&] { return !hostLog.lines.empty() && hostLog.lines.back().substr(0, 5) == "left "; }));
    const std::string id = hostLog.lastJoinedId;
    EXPECT_EQ(hostLog.lines, (std::vector<std::string>{"joined " + id, "message 8 from " + id,
                                                       "message 8 from " + id, "left " + id}));
    EXPECT_TRUE(host->links.empty());
    host->shutdown();
  }
}

// An answer to a ping carries back the time stamp the ping carried; a peer
// may answer with any stamp at all. One this side cannot have sent (from
// before the connection joined, or after its last ping) or not of the last
// few minutes measures nothing, however long the machine has been up.
TEST_F(DPWireTest, AnAnswerToAPingWithAStampFromNowhereMeasuresNothing) {
  // The layer's clock: a steady one, in milliseconds. Read before the host
  // is made, so that a second before it is before the join however long a
  // busy machine takes to get there.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  RawPeer peer(host->directPlay->listeningPort());
  ASSERT_TRUE(pollUntil([&] { return peer.connected(); }));
  peer.sendJoin();
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  for (const std::int64_t stamp :
       {std::numeric_limits<std::int64_t>::min() + 5, std::int64_t(-1), now - 3600000, now - 1000,
        now + 3600000, std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(stamp);
    std::uint8_t pong[pingBytes];
    const auto word = std::uint32_t(pongWord);
    for (int i = 0; i < 4; ++i) pong[i] = std::uint8_t(word >> (8 * i));
    for (int i = 0; i < 8; ++i) pong[4 + i] = std::uint8_t(std::uint64_t(stamp) >> (8 * i));
    std::vector<std::uint8_t> frame;
    appendFrame(frame, frameMessage, pong, pingBytes);
    peer.send(frame);
    pollFor(30);
    // No measure: the floor.
    EXPECT_EQ(host->getLatency(), 10);
  }
  EXPECT_TRUE(hostLog.messages.empty());
}

// A peer that sends faster than the host takes its messages is held back
// by its own connection instead of filling the host's memory: the layer
// reads no more from it while much of what it sent waits to be taken. Held
// back is not lost: once the host takes them, every message arrives, in
// order.
TEST_F(DPWireTest, AFloodingPeerIsHeldBackAndLosesNothing) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  RawPeer peer(host->directPlay->listeningPort());
  ASSERT_TRUE(pollUntil([&] { return peer.connected(); }));
  peer.sendJoin();
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  constexpr std::int32_t count = 48000;
  constexpr std::uint32_t length = 1000;
  std::vector<std::uint8_t> stream;
  for (std::int32_t n = 0; n < count; ++n) {
    auto message = numbered(7, n);
    message.resize(length, 0x33);
    appendFrame(stream, frameMessage, message.data(), length);
  }
  // 48 MB go out while the host only counts what waits, until the peer
  // makes no headway for a while.
  std::size_t at = 0;
  DWORD waiting = 0;
  auto headway = std::chrono::steady_clock::now();
  while (at < stream.size() && std::chrono::steady_clock::now() - headway < std::chrono::milliseconds(300)) {
    if (const std::size_t sent = peer.sendSome(stream, at); sent > 0) {
      at += sent;
      headway = std::chrono::steady_clock::now();
    }
    ASSERT_EQ(host->directPlay->GetMessageCount(host->localPlayer, &waiting), DP_OK);
  }
  EXPECT_LT(at, stream.size()) << "the host read all of it";
  EXPECT_LT(waiting, DWORD(count / 2));
  ASSERT_TRUE(pollUntil(
      [&] {
        at += peer.sendSome(stream, at);
        return hostLog.messages.size() == std::size_t(count);
      },
      30000));
  for (std::int32_t n = 0; n < count; ++n) {
    const std::string& message = hostLog.messages[std::size_t(n)];
    ASSERT_EQ(message.size(), length);
    std::int32_t sequence = 0;
    std::memcpy(&sequence, message.data() + 4, 4);
    ASSERT_EQ(sequence, n);
  }
}

// A peer that sends faster than it is heard, as no real socket can be made
// to in a test that runs on one thread: every read of its connection finds
// more whole messages (after the handshake's own frame), until the test
// stops it. Given a stream, it finds that instead, in reads as large as
// the layer asks for, and then nothing more (or, repeated, the stream again
// and again). What the layer sends is taken and forgotten.
class EndlessPeerBackend : public OnePeerSocketBackend {
 public:
  // As the host's joining client (else as a client's host).
  explicit EndlessPeerBackend(bool peerJoins, std::vector<std::uint8_t> stream = {}, bool repeat = false)
      : stream_(std::move(stream)), repeat_(repeat) {
    if (peerJoins) {
      JoinRequest request;
      request.application = DPTCPNetwork::applicationId;
      const auto payload = encodeJoinRequest(request);
      appendFrame(handshake_, frameJoinRequest, payload.data(), std::uint32_t(payload.size()));
    } else {
      JoinAnswer answer;
      answer.player = 2;
      const auto payload = encodeJoinAnswer(answer);
      appendFrame(handshake_, frameJoinAnswer, payload.data(), std::uint32_t(payload.size()));
    }
    const auto message = numbered(7, 1);
    while (messages_.size() + frameHeaderSize + message.size() <= 4096)
      appendFrame(messages_, frameMessage, message.data(), std::uint32_t(message.size()));
  }

  bool stopped = false;
  // Once the whole stream has been read the peer is gone: reads find its
  // connection closed and sends find it broken.
  bool goneAfterStream = false;
  // Bytes of the stream read so far.
  std::size_t streamRead = 0;

  plat::IoResult send(plat::SocketId, const void*, std::size_t length) override {
    return gone() ? -1 : plat::IoResult(length);
  }
  plat::IoResult receive(plat::SocketId socket, void* data, std::size_t capacity) override {
    if (socket != peer || stopped) return 0;
    if (gone()) return -1;
    if (handshakeSent_ && !stream_.empty()) {
      if (repeat_ && streamAt_ == stream_.size()) streamAt_ = 0;
      const std::size_t length = std::min(capacity, stream_.size() - streamAt_);
      std::memcpy(data, stream_.data() + streamAt_, length);
      streamAt_ += length;
      streamRead += length;
      return plat::IoResult(length);
    }
    const std::vector<std::uint8_t>& next = handshakeSent_ ? messages_ : handshake_;
    handshakeSent_ = true;
    const std::size_t length = std::min(capacity, next.size());
    std::memcpy(data, next.data(), length);
    return plat::IoResult(length);
  }
  void close(plat::SocketId) override {}

 private:
  bool gone() const { return goneAfterStream && !stream_.empty() && streamAt_ == stream_.size(); }

  std::vector<std::uint8_t> handshake_;
  std::vector<std::uint8_t> messages_;
  std::vector<std::uint8_t> stream_;
  std::size_t streamAt_ = 0;
  bool repeat_ = false;
  bool handshakeSent_ = false;
};

// The host's and the client's poll each end while their peer still sends:
// what arrives meanwhile waits for the next poll, instead of holding the
// game thread for as long as the peer keeps on.
TEST_F(DPWireTest, APollEndsWhileThePeerKeepsSending) {
  // Far more than one poll takes: a poll that gets there never ended on
  // its own.
  constexpr std::size_t endless = 20 * Network::maxMessagesPerPoll;
  for (const bool hosting : {true, false}) {
    SCOPED_TRACE(hosting ? "host" : "client");
    EndlessPeerBackend backend(hosting);
    plat::setSocketBackend(&backend);
    std::size_t heard = 0;
    const auto count = [&] {
      if (++heard >= endless) backend.stopped = true;
    };
    if (hosting) {
      RecordingServer server;
      server.log.onMessage = count;
      DPTCPNetwork* network = createDPTCPNetwork();
      server.addNetwork(network);
      network->release();
      server.host("Game", "");
      for (int tries = 0; tries < 1000 && network->links.empty(); ++tries) network->receive();
      ASSERT_EQ(network->links.size(), 1u);
      server.poll();
      EXPECT_FALSE(backend.stopped);
      EXPECT_EQ(heard, Network::maxMessagesPerPoll);
      server.poll();
      EXPECT_EQ(heard, 2 * Network::maxMessagesPerPoll) << "the next poll goes on where the last one ended";
    } else {
      RecordingClient client;
      client.log.onMessage = count;
      DPTCPNetwork* network = createDPTCPNetwork();
      client.setNetwork(network, "127.0.0.1:47700");
      network->release();
      client.joinSession("", nullptr);
      client.poll();
      EXPECT_FALSE(backend.stopped);
      EXPECT_EQ(heard, Network::maxMessagesPerPoll);
    }
    plat::setSocketBackend(nullptr);
  }
}

// A session object whose connection names the host and port; null when
// none is made.
IDirectPlay4A* connectionTo(const char* host, std::uint16_t port) {
  void* object = nullptr;
  if (CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_ALL, IID_IDirectPlay4A, &object) != S_OK)
    return nullptr;
  auto* directPlay = static_cast<IDirectPlay4A*>(object);
  const auto address = encodeAddress(host, port);
  if (directPlay->InitializeConnection(address.data(), 0) != S_OK) {
    directPlay->Release();
    return nullptr;
  }
  return directPlay;
}

// A session object over the test's backend, hosting or joined.
IDirectPlay4A* openOverBackend(bool hosting) {
  IDirectPlay4A* directPlay = connectionTo(hosting ? "" : "127.0.0.1", 47700);
  if (directPlay == nullptr) return nullptr;
  DPSESSIONDESC2 description;
  description.dwSize = 80;
  description.guidApplication = DPTCPNetwork::applicationId;
  HRESULT result = DPERR_CONNECTING;
  for (int tries = 0; result == DPERR_CONNECTING && tries < 1000; ++tries)
    result = directPlay->Open(&description, hosting ? DPOPEN_CREATE : DPOPEN_JOIN);
  if (result != S_OK) {
    directPlay->Release();
    return nullptr;
  }
  return directPlay;
}

// Repeats the join until the listener has accepted it and holds its
// request, or the join stops connecting; the connection accepted
// (noSocket when none) and the join's last answer.
struct JoinAsked {
  plat::SocketId accepted = plat::noSocket;
  HRESULT result = DPERR_CONNECTING;
  bool asked = false;
};
JoinAsked joinUntilAsked(IDirectPlay4A* directPlay, DPSESSIONDESC2& description, plat::SocketId listener) {
  JoinAsked join;
  plat::SocketBackend& system = plat::systemSocketBackend();
  for (int pass = 0; pass < 5000 && join.result == DPERR_CONNECTING && !join.asked; ++pass) {
    join.result = directPlay->Open(&description, DPOPEN_JOIN);
    if (join.accepted == plat::noSocket) join.accepted = system.tcpAccept(listener, nullptr);
    join.asked = join.accepted != plat::noSocket && system.waitReadable(join.accepted, 0);
  }
  return join;
}

// Counts the waits of the layer's join loop, and those that ended early.
class WaitCountingBackend : public plat::FaultInjectingBackend {
 public:
  WaitCountingBackend() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  int waits = 0;
  int wakes = 0;
  bool waitReadable(plat::SocketId socket, int milliseconds) override {
    return counted(FaultInjectingBackend::waitReadable(socket, milliseconds));
  }
  bool waitConnected(plat::SocketId socket, int milliseconds) override {
    return counted(FaultInjectingBackend::waitConnected(socket, milliseconds));
  }

 private:
  bool counted(bool woken) {
    ++waits;
    wakes += woken ? 1 : 0;
    return woken;
  }
};

// Once connected, a join waits for the host's answer: a host that has not
// answered yet wakes none of the join loop's waits, so the loop does not
// spin until its time limit.
TEST_F(DPWireTest, AJoinWaitsForTheHostsAnswerInsteadOfSpinning) {
  directPlaySettings().connectTimeoutMs = 60000;
  plat::NetAddress bound;
  const plat::SocketId listener = plat::netListen(plat::NetAddress::loopback4(0), &bound, nullptr);
  ASSERT_NE(listener, plat::noSocket);
  WaitCountingBackend counting;
  plat::setSocketBackend(&counting);
  IDirectPlay4A* directPlay = connectionTo("127.0.0.1", bound.port);
  ASSERT_NE(directPlay, nullptr);
  DPSESSIONDESC2 description;
  description.dwSize = 80;
  description.guidApplication = DPTCPNetwork::applicationId;
  // Until the host has the join request: the join is connected then.
  const JoinAsked join = joinUntilAsked(directPlay, description, listener);
  ASSERT_TRUE(join.asked);
  HRESULT result = join.result;
  counting.waits = counting.wakes = 0;
  for (int pass = 0; pass < 20 && result == DPERR_CONNECTING; ++pass)
    result = directPlay->Open(&description, DPOPEN_JOIN);
  EXPECT_EQ(result, DPERR_CONNECTING);
  EXPECT_EQ(counting.waits, 20);
  EXPECT_EQ(counting.wakes, 0);
  directPlay->Release();
  plat::setSocketBackend(nullptr);
  for (plat::SocketId socket : {listener, join.accepted}) plat::systemSocketBackend().close(socket);
}

// "twohomes" stands for both loopback addresses, in the order the case
// gives.
bool ipv6First = true;
std::vector<plat::NetAddress> twoHomes(const std::string& host) {
  if (host != "twohomes") return {};
  if (ipv6First) return {plat::NetAddress::loopback6(0), plat::NetAddress::loopback4(0)};
  return {plat::NetAddress::loopback4(0), plat::NetAddress::loopback6(0)};
}

struct HostResolverScope {
  explicit HostResolverScope(plat::HostResolver resolver) { plat::setHostResolver(resolver); }
  ~HostResolverScope() { plat::setHostResolver(nullptr); }
};

// A host name that stands for several addresses is joined at whichever of
// them the host listens on: a refused address gives way to the next.
TEST_F(DPWireTest, AJoinByNameTriesEachAddressTheNameStandsFor) {
  HostResolverScope resolver(twoHomes);
  for (const int listenFamily : {4, 6}) {
    SCOPED_TRACE(listenFamily);
    if (listenFamily == 6 && !plat::ipv6LoopbackAvailable()) continue;
    // The host's address comes last.
    ipv6First = listenFamily == 4;
    plat::NetAddress bound;
    const plat::SocketId listener = plat::netListen(
        listenFamily == 4 ? plat::NetAddress::loopback4(0) : plat::NetAddress::loopback6(0), &bound, nullptr);
    ASSERT_NE(listener, plat::noSocket);
    IDirectPlay4A* directPlay = connectionTo("twohomes", bound.port);
    ASSERT_NE(directPlay, nullptr);
    DPSESSIONDESC2 description;
    description.dwSize = 80;
    description.guidApplication = DPTCPNetwork::applicationId;
    // Until the host has the join request, or the join gives up.
    const JoinAsked join = joinUntilAsked(directPlay, description, listener);
    EXPECT_TRUE(join.asked);
    EXPECT_EQ(join.result, DPERR_CONNECTING);
    directPlay->Release();
    for (plat::SocketId socket : {listener, join.accepted}) plat::socketBackend().close(socket);
  }
}

// Connects to IPv6 addresses that never answer, as when the packets are
// dropped on the way: the connect stays pending for good.
class SilentIPv6 : public plat::FaultInjectingBackend {
 public:
  SilentIPv6() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  plat::SocketId tcpConnect(const plat::NetAddress& address, std::string* error) override {
    const plat::SocketId socket = FaultInjectingBackend::tcpConnect(address, error);
    if (address.family == 6) silent.push_back(socket);
    return socket;
  }
  plat::ConnectState connectState(plat::SocketId socket) override {
    if (std::find(silent.begin(), silent.end(), socket) != silent.end()) return plat::ConnectState::pending;
    return FaultInjectingBackend::connectState(socket);
  }
  bool waitConnected(plat::SocketId socket, int milliseconds) override {
    if (std::find(silent.begin(), silent.end(), socket) == silent.end())
      return FaultInjectingBackend::waitConnected(socket, milliseconds);
    FaultInjectingBackend::waitReadable(socket, milliseconds);
    return false;
  }
  std::vector<plat::SocketId> silent;
};

// A name whose first address never answers is still joined at the next
// one within the join's time limit: the silent address does not use it all.
TEST_F(DPWireTest, AJoinByNameGivesUpOnAnAddressThatNeverAnswers) {
  if (!plat::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  HostResolverScope resolver(twoHomes);
  ipv6First = true;
  // The silent address has a listener, so that its connect would complete
  // but for the fault; the host listens on IPv4 at the same port.
  plat::NetAddress bound;
  const plat::SocketId silentListener = plat::netListen(plat::NetAddress::loopback6(0), &bound, nullptr);
  ASSERT_NE(silentListener, plat::noSocket);
  const plat::SocketId listener = plat::netListen(plat::NetAddress::loopback4(bound.port), nullptr, nullptr);
  ASSERT_NE(listener, plat::noSocket);
  SilentIPv6 silent;
  plat::setSocketBackend(&silent);
  IDirectPlay4A* directPlay = connectionTo("twohomes", bound.port);
  ASSERT_NE(directPlay, nullptr);
  DPSESSIONDESC2 description;
  description.dwSize = 80;
  description.guidApplication = DPTCPNetwork::applicationId;
  const JoinAsked join = joinUntilAsked(directPlay, description, listener);
  EXPECT_EQ(silent.silent.size(), 1u);
  EXPECT_TRUE(join.asked);
  EXPECT_EQ(join.result, DPERR_CONNECTING);
  directPlay->Release();
  plat::setSocketBackend(nullptr);
  for (plat::SocketId socket : {silentListener, listener, join.accepted})
    plat::systemSocketBackend().close(socket);
}

// Opens no IPv6 datagram socket, or sends no IPv6 datagram, as on a
// machine whose IPv6 is off.
class NoIPv6Datagrams : public plat::FaultInjectingBackend {
 public:
  NoIPv6Datagrams() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  bool opensNone = true;
  plat::SocketId udpOpen(const plat::NetAddress& address, std::string* error) override {
    if (address.family != 6 || !opensNone) return FaultInjectingBackend::udpOpen(address, error);
    if (error) *error = "no IPv6 (injected)";
    return plat::noSocket;
  }
  bool udpSendTo(plat::SocketId socket, const void* data, std::size_t length,
                 const plat::NetAddress& to) override {
    return to.family != 6 && FaultInjectingBackend::udpSendTo(socket, data, length, to);
  }
};

// A session search by a name that stands for ::1 and then 127.0.0.1 asks
// at both addresses: a host is found whether the IPv6 probe cannot go out
// or the host answers on IPv4 alone, and a host that answers on both is
// listed once.
TEST_F(DPWireTest, ASearchByNameProbesEachAddressTheNameStandsFor) {
  enum class ProbeFault { none, ipv6SocketFails, ipv6SendFails };
  struct Case {
    const char* name;
    bool hostAnswersOnIPv6;
    ProbeFault fault;
  };
  const Case cases[] = {
      {"the IPv6 probe socket cannot open", true, ProbeFault::ipv6SocketFails},
      {"the probe cannot be sent to ::1", true, ProbeFault::ipv6SendFails},
      {"the host answers on IPv4 only", false, ProbeFault::none},
      {"the host answers on both", true, ProbeFault::none},
  };
  HostResolverScope resolver(twoHomes);
  // The backends below live in the loop: the system's is back at each end.
  struct BackendScope {
    ~BackendScope() { plat::setSocketBackend(nullptr); }
  };
  ipv6First = true;
  for (const Case& c : cases) {
    BackendScope backend;
    SCOPED_TRACE(c.name);
    HandlerLog hostLog;
    NoIPv6Datagrams noIPv6;
    if (!c.hostAnswersOnIPv6) plat::setSocketBackend(&noIPv6);
    DPTCPNetwork* host = makeHost(hostLog);
    plat::setSocketBackend(nullptr);
    plat::FaultInjectingBackend faults(plat::systemSocketBackend());
    // The search opens its IPv6 socket first, for the first address.
    if (c.fault == ProbeFault::ipv6SocketFails) faults.failUdpOpens = 1;
    NoIPv6Datagrams noSends;
    noSends.opensNone = false;
    plat::setSocketBackend(c.fault == ProbeFault::ipv6SendFails ? &noSends : &faults);
    DPTCPNetwork* client = make();
    client->initialise(("twohomes:" + std::to_string(host->directPlay->listeningPort())).c_str());
    std::vector<Network::Session*> out;
    std::string thrown;
    const bool found = pollUntil(
        [&] {
          thrown = network_test::keyThrownBy([&] { client->enumerateSessions(out); });
          return !thrown.empty() || !out.empty();
        },
        3000);
    EXPECT_TRUE(found);
    EXPECT_EQ(thrown, "");
    // Answers to later probes at both addresses change nothing.
    pollUntil(
        [&] {
          thrown = network_test::keyThrownBy([&] { client->enumerateSessions(out); });
          return !thrown.empty();
        },
        1200);
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(out.size(), 1u);
    for (auto& network : networks_) network->handler = nullptr;
    networks_.clear();
  }
}

// Whoever answers a search may answer with any number of made-up sessions:
// they take one place in the list, so that a host that comes up during the
// flood is still listed. Here the search asks "twohomes": the answerer holds
// the IPv4 address, the host, which comes later, answers on IPv6.
TEST_F(DPWireTest, MadeUpSessionsFromOneAnswererLeaveRoomForARealHost) {
  if (!plat::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback";
  HostResolverScope resolver(twoHomes);
  ipv6First = false;
  std::string error;
  std::uint16_t port = 0;
  const plat::SocketId answerer = network_test::openAnswerer(port, nullptr, error);
  ASSERT_NE(answerer, plat::noSocket) << error;

  DPTCPNetwork* client = make();
  client->initialise(("twohomes:" + std::to_string(port)).c_str());
  std::vector<Network::Session*> out;
  client->enumerateSessions(out);
  plat::NetAddress prober;
  ASSERT_TRUE(network_test::awaitProbe(answerer, prober)) << "no probe came";
  const auto flood = [&](std::uint32_t first) {
    for (std::uint32_t n = first; n < first + 2 * maxFoundSessions; ++n) {
      SessionReply reply;
      reply.application = DPTCPNetwork::applicationId;
      std::memcpy(reply.instance.bytes, &n, sizeof n);
      reply.instance.bytes[15] = 1;
      reply.maxPlayers = 16;
      reply.port = port;
      reply.name = "Made up";
      const auto bytes = encodeReply(reply);
      ASSERT_TRUE(plat::netSendTo(answerer, bytes.data(), bytes.size(), prober, &error)) << error;
      if (n % 16 == 15) client->enumerateSessions(out);
    }
  };
  flood(0);
  pollFor(50);

  // The host's IPv4 discovery port is the answerer's: it answers on IPv6.
  directPlaySettings().port = port;
  HandlerLog hostLog;
  makeHost(hostLog);
  flood(2 * maxFoundSessions);
  const auto listed = [&](const char* name) {
    return std::count_if(out.begin(), out.end(), [&](const Network::Session* session) {
      return std::string(session->name.text()) == name;
    });
  };
  EXPECT_TRUE(pollUntil(
      [&] {
        client->enumerateSessions(out);
        return listed("Game") == 1;
      },
      3000));
  EXPECT_EQ(listed("Made up"), 1);
  plat::socketBackend().close(answerer);
}

// Many small frames in one read: the layer takes frames off a connection
// only while what it holds of that peer's is within its bound, and keeps
// the rest as the bytes they came in, so that a peer of tiny messages
// cannot make the host hold many times the bound in waiting messages.
// Every message still arrives once the waiting ones are taken.
// Empty messages, half as many again as the layer holds of one peer before
// it holds the rest back: that bound, their count and the stream of them.
struct FramesPastTheBound {
  std::size_t bound = maxQueuedBytes / queuedCost(0) + 1;
  std::size_t frames = bound + bound / 2;
  std::vector<std::uint8_t> stream;
  FramesPastTheBound() {
    for (std::size_t n = 0; n < frames; ++n) appendFrame(stream, frameMessage, nullptr, 0);
  }
};

TEST_F(DPWireTest, ManySmallFramesInOneReadWaitWithinThePeersBound) {
  const FramesPastTheBound past;
  const std::size_t bound = past.bound;
  const std::size_t frames = past.frames;
  const std::vector<std::uint8_t>& stream = past.stream;
  for (const bool hosting : {true, false}) {
    SCOPED_TRACE(hosting ? "host" : "client");
    EndlessPeerBackend backend(hosting, stream);
    plat::setSocketBackend(&backend);
    IDirectPlay4A* directPlay = openOverBackend(hosting);
    ASSERT_NE(directPlay, nullptr);
    // The handshake's read, then one read of the whole stream.
    IDirectPlay4A::pumpAll();
    IDirectPlay4A::pumpAll();
    DWORD waiting = 0;
    ASSERT_EQ(directPlay->GetMessageCount(0, &waiting), DP_OK);
    EXPECT_LE(waiting, bound + (hosting ? 1 : 0)) << "with the create-player message on the host";
    std::size_t taken = 0;
    std::vector<std::uint8_t> buffer(64);
    for (std::size_t tries = 0; tries < 4 * frames; ++tries) {
      DPID from = 0;
      DPID to = 0;
      DWORD size = DWORD(buffer.size());
      if (directPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size) != DP_OK) break;
      if (from != DPID_SYSMSG) ++taken;
    }
    EXPECT_EQ(taken, frames);
    directPlay->Release();
    plat::setSocketBackend(nullptr);
  }
}

// A peer that goes while frames of its wait held back still has every one
// of them taken, and its departure (the host's destroy-player message, the
// client's session loss) comes after them.
TEST_F(DPWireTest, APeerThatGoesWhileHeldBackIsHeardToItsLastMessage) {
  // A ping at every pump: the one after the stream finds the peer gone
  // while most of its frames wait.
  directPlaySettings().pingIntervalMs = 0;
  const FramesPastTheBound past;
  const std::size_t frames = past.frames;
  const std::vector<std::uint8_t>& stream = past.stream;
  for (const bool hosting : {true, false}) {
    SCOPED_TRACE(hosting ? "host" : "client");
    EndlessPeerBackend backend(hosting, stream);
    backend.goneAfterStream = true;
    plat::setSocketBackend(&backend);
    IDirectPlay4A* directPlay = openOverBackend(hosting);
    ASSERT_NE(directPlay, nullptr);
    std::size_t taken = 0;
    DWORD lastSystem = 0;
    bool systemLast = false;
    std::vector<std::uint8_t> buffer(256);
    for (std::size_t tries = 0; tries < 4 * frames; ++tries) {
      DPID from = 0;
      DPID to = 0;
      DWORD size = DWORD(buffer.size());
      if (directPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size) != DP_OK) break;
      systemLast = from == DPID_SYSMSG;
      if (systemLast)
        std::memcpy(&lastSystem, buffer.data(), sizeof lastSystem);
      else
        ++taken;
    }
    EXPECT_EQ(taken, frames);
    EXPECT_TRUE(systemLast);
    EXPECT_EQ(lastSystem, hosting ? DPSYS_DESTROYPLAYERORGROUP : DPSYS_SESSIONLOST);
    directPlay->Release();
    plat::setSocketBackend(nullptr);
  }
}

// A held-back peer that keeps sending: each message taken makes room for
// one more, and the layer does not read on while frames of the peer's wait
// unread in it. What it holds of the peer as bytes stays within two reads,
// however many messages are taken one by one.
TEST_F(DPWireTest, AHeldBackPeerIsNotReadFurtherWhileItsFramesWait) {
  // Frames of 8 bytes fill every read the layer makes to the brim, so that
  // it reads on to its budget.
  const std::uint8_t message[3] = {};
  const std::size_t frameBytes = frameHeaderSize + sizeof message;
  std::vector<std::uint8_t> stream;
  while (stream.size() < 65536) appendFrame(stream, frameMessage, message, sizeof message);
  for (const bool hosting : {true, false}) {
    SCOPED_TRACE(hosting ? "host" : "client");
    EndlessPeerBackend backend(hosting, stream, true);
    plat::setSocketBackend(&backend);
    IDirectPlay4A* directPlay = openOverBackend(hosting);
    ASSERT_NE(directPlay, nullptr);
    IDirectPlay4A::pumpAll();
    IDirectPlay4A::pumpAll();
    std::size_t taken = 0;
    std::vector<std::uint8_t> buffer(64);
    for (int round = 0; round < 8; ++round) {
      DPID from = 0;
      DPID to = 0;
      DWORD size = DWORD(buffer.size());
      ASSERT_EQ(directPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size), DP_OK);
      if (from != DPID_SYSMSG) ++taken;
      IDirectPlay4A::pumpAll();
    }
    DWORD waiting = 0;
    ASSERT_EQ(directPlay->GetMessageCount(0, &waiting), DP_OK);
    const std::size_t framed = (taken + waiting) * frameBytes;
    EXPECT_LE(backend.streamRead, framed + 2 * readBudget);
    directPlay->Release();
    plat::setSocketBackend(nullptr);
  }
}

TEST_F(DPWireTest, TheLoopbackOnlyGuardRefusesEveryOtherDestination) {
  DPTCPNetwork* client = make();
  // A documentation address (never reached: the guard refuses it first).
  client->initialise("192.0.2.1:47700");
  HandlerLog log;
  EXPECT_THROW(client->join("", nullptr, &log), XNetwork);
  EXPECT_NE(client->directPlay->lastError().find("KEZ_NET_LOOPBACK_ONLY"), std::string::npos);
  // An empty address asks by broadcast, which the guard refuses as well.
  DPTCPNetwork* finder = make();
  finder->initialise("");
  std::vector<Network::Session*> out;
  EXPECT_THROW(finder->enumerateSessions(out), XNetwork);
  EXPECT_NE(finder->directPlay->lastError().find("KEZ_NET_LOOPBACK_ONLY"), std::string::npos);
}

TEST_F(DPWireTest, ALobbyLaunchedHostAndClientMeet) {
  LobbyLaunch hostLaunch;
  hostLaunch.sessionName = "Lobby";
  hostLaunch.password = "pw";
  hostLaunch.playerName = "Host";
  prepareLobbyLaunch(hostLaunch);
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = make();
  ASSERT_TRUE(host->connectLobby(&hostLog));
  EXPECT_FALSE(host->isLobbyLaunched()) << "the launch is used up";
  // initialise, host, join, leave and enumerate do nothing while
  // lobby-launched (host only stores the handler).
  host->initialise("somewhere");
  EXPECT_TRUE(host->host("Other", "", &hostLog));
  EXPECT_EQ(std::string(host->name.text()), "Lobby");

  LobbyLaunch clientLaunch;
  clientLaunch.host = false;
  clientLaunch.password = "pw";
  clientLaunch.playerName = "Guest";
  clientLaunch.address = "127.0.0.1:" + std::to_string(host->directPlay->listeningPort());
  prepareLobbyLaunch(clientLaunch);
  DPTCPNetwork* client = make();
  ASSERT_TRUE(client->isLobbyLaunched());
  EXPECT_EQ(std::string(client->getLobbyPlayerName().text()), "Guest");
  ASSERT_TRUE(client->connectLobby(&clientLog));
  EXPECT_EQ(client->hosting, 0);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  const auto bytes = numbered(7, 1);
  ASSERT_TRUE(client->send(bytes.data(), 8, nullptr, true));
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 1; }));

  client->leave();
  EXPECT_EQ(client->inSession, 1) << "leave keeps a lobby's session";
  client->shutdown();
  EXPECT_EQ(client->lobbyLaunched, 0);
  ASSERT_TRUE(pollUntil([&] { return host->links.empty(); }));
}

TEST_F(DPWireTest, ALobbyJoinWithoutAHostFailsAsNoConnection) {
  LobbyLaunch launch;
  launch.host = false;
  launch.address = "127.0.0.1:1";
  prepareLobbyLaunch(launch);
  HandlerLog log;
  DPTCPNetwork* client = make();
  EXPECT_THROW(client->connectLobby(&log), XNetwork);
  prepareLobbyLaunch(std::nullopt);
  EXPECT_THROW(make()->connectLobby(&log), XNetwork);
}

// A host and a client as two processes of their own over 127.0.0.1: the
// client's numbered messages reach the host and come back, in order.
TEST(DPProcesses, AHostAndAClientInSeparateProcessesExchangeMessages) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  namespace fs = std::filesystem;
  if (bin == nullptr || !fs::exists(fs::path(bin) / "net_peer"))
    GTEST_SKIP() << "KEZ_BIN_DIR has no net_peer";
  const std::string program = (fs::path(bin) / "net_peer").string();
  std::random_device random;
  const fs::path portFile = fs::temp_directory_path() / ("net_peer_port_" + std::to_string(random()));
  process_support::ChildProcess host("exec '" + program + "' host '" + portFile.string() + "'");
  ASSERT_TRUE(host.started());
  std::string port;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (port.empty() && std::chrono::steady_clock::now() < end) {
    std::ifstream in(portFile);
    std::getline(in, port);
    if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code ignored;
  fs::remove(portFile, ignored);
  ASSERT_FALSE(port.empty()) << "the host never said its port";
  process_support::ChildProcess client("exec '" + program + "' join 127.0.0.1:" + port);
  ASSERT_TRUE(client.waitFor(15));
  EXPECT_EQ(client.exitCode(), 0);
  ASSERT_TRUE(host.waitFor(15));
  EXPECT_EQ(host.exitCode(), 0);
}

}  // namespace
