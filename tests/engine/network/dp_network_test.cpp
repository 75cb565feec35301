#include "engine/network/win32/dp_network.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/report/exception.h"
#include "platform/dplay/dplay_internal.h"
#include "platform/dplay/dplay_wire.h"
#include "tests/engine/network/dp_fixture.h"
#include "tests/engine/network/network_test_support.h"
#include "tests/support/report_capture.h"

namespace {

using namespace plat::dp;

using network_test::keyThrownBy;

std::vector<std::uint8_t> messageOf(std::int32_t id, std::size_t length) {
  std::vector<std::uint8_t> bytes(length, 0x5A);
  for (std::size_t i = 0; i < 4 && i < length; ++i) bytes[i] = std::uint8_t(std::uint32_t(id) >> (8 * i));
  return bytes;
}

using DPNetworkTest = DPFixture;

TEST_F(DPNetworkTest, HostAndClientMeetAndDeliverOnlyMessagesOfFourBytesOrMore) {
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  EXPECT_EQ(host->links.size(), 1u);
  EXPECT_EQ(host->links[0]->serial, static_cast<DPNetwork::PlayerLink*>(hostLog.lastJoined)->serial);
  EXPECT_EQ(client->hosting, 0);
  EXPECT_EQ(client->inSession, 1);

  for (std::size_t length : {3u, 4u}) {
    const auto bytes = messageOf(7, length);
    EXPECT_TRUE(client->send(bytes.data(), std::int32_t(length), nullptr, true));
    EXPECT_TRUE(host->send(bytes.data(), std::int32_t(length), nullptr, true));
  }
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 1 && clientLog.messages.size() == 1; }));
  pollFor(50);
  const std::string joined = hostLog.lastJoinedId;
  EXPECT_EQ(hostLog.lines, (std::vector<std::string>{"joined " + joined, "message 4 from " + joined}));
  // On a client the sender is always none: only the host sends to it.
  EXPECT_EQ(clientLog.lines, (std::vector<std::string>{"message 4 from none"}));
}

// A message of no bytes from a hostile host, as the first message a fresh
// process takes, when the receive buffer has not grown yet: it is dropped
// and the next message arrives. The child process the check runs in starts
// with that empty buffer; the alarm ends it if the receive never returns.
TEST_F(DPNetworkTest, AnEmptyMessageIsDroppedAlsoWhenItIsTheProcesssFirst) {
  const auto hostSendsAnEmptyMessage = [this] {
    alarm(10);
    HandlerLog hostLog, clientLog;
    DPTCPNetwork* host = makeHost(hostLog);
    DPTCPNetwork* client = makeClient(host, clientLog);
    const auto bytes = messageOf(7, 8);
    host->send(bytes.data(), 0, nullptr, true);
    host->send(bytes.data(), 8, nullptr, true);
    // Only the client takes messages: nothing else grows the buffer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (clientLog.messages.empty() && std::chrono::steady_clock::now() < end) client->receive();
    std::_Exit(clientLog.lines == std::vector<std::string>{"message 8 from none"} ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hostSendsAnEmptyMessage(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DPNetworkTest, ReservedPingWordsReachNobody) {
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  for (std::int32_t id : {-100, -101, 5}) {
    const auto bytes = messageOf(id, 16);
    client->send(bytes.data(), 16, nullptr, true);
    host->send(bytes.data(), 16, hostLog.lastJoined, true);
  }
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 1 && clientLog.messages.size() == 1; }));
  pollFor(50);
  EXPECT_EQ(hostLog.messages.size(), 1u);
  EXPECT_EQ(clientLog.messages.size(), 1u);
  EXPECT_EQ(hostLog.messages[0].substr(0, 4), std::string("\x05\0\0\0", 4));
}

TEST_F(DPNetworkTest, LatencyIsAtLeastTenInASessionAndOneOutside) {
  HandlerLog log;
  DPTCPNetwork* network = make();
  EXPECT_EQ(network->getLatency(), 1);
  network->initialise("");
  EXPECT_EQ(network->getLatency(), 1);
  network->host("Game", "", &log);
  directPlayFaults().latencyMs = 4;
  EXPECT_EQ(network->getLatency(), 10);
  directPlayFaults().latencyMs = 25;
  EXPECT_EQ(network->getLatency(), 25);
  directPlayFaults().failGetCaps = 1;
  EXPECT_EQ(network->getLatency(), 0);
}

TEST_F(DPNetworkTest, MeasuredLatencyComesFromThePings) {
  directPlaySettings().pingIntervalMs = 10;
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  pollFor(100);
  // Loopback answers within a millisecond; the floor of 10 shows. The
  // measure is the last ping's: on a busy machine one answer may be held up
  // past 20 ms, and the next ping measures again.
  EXPECT_TRUE(pollUntil([&] { return client->getLatency() == 10 && host->getLatency() == 10; }));
  EXPECT_EQ(client->getLatency(), 10);
  EXPECT_EQ(host->getLatency(), 10);
  EXPECT_TRUE(hostLog.messages.empty());
  EXPECT_TRUE(clientLog.messages.empty());
}

// The session description as the layer keeps it.
DPSESSIONDESC2 descriptionOf(DPNetwork* network, std::vector<std::uint8_t>& buffer) {
  DWORD size = 0;
  EXPECT_EQ(network->directPlay->GetSessionDesc(nullptr, &size), DPERR_BUFFERTOOSMALL);
  buffer.assign(size, 0);
  EXPECT_EQ(network->directPlay->GetSessionDesc(buffer.data(), &size), DP_OK);
  DPSESSIONDESC2 description;
  std::memcpy(&description, buffer.data(), sizeof description);
  return description;
}

TEST_F(DPNetworkTest, HostedSessionsOfferSixteenPlayersAndLobbyCreatedOnesNoLimit) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog, "secret");
  std::vector<std::uint8_t> buffer;
  DPSESSIONDESC2 description = descriptionOf(host, buffer);
  EXPECT_EQ(description.dwSize, 80u);
  EXPECT_EQ(description.dwFlags, 0x3040u);
  EXPECT_EQ(description.dwMaxPlayers, 16u);
  EXPECT_EQ(description.guidApplication, DPTCPNetwork::applicationId);
  EXPECT_STREQ(description.lpszSessionNameA, "Game");
  EXPECT_STREQ(description.lpszPasswordA, "secret");

  LobbyLaunch launch;
  launch.host = true;
  launch.sessionName = "Lobby game";
  launch.playerName = "Ann";
  prepareLobbyLaunch(launch);
  HandlerLog lobbyLog;
  DPTCPNetwork* lobbyHost = make();
  ASSERT_TRUE(lobbyHost->isLobbyLaunched());
  EXPECT_EQ(std::string(lobbyHost->getLobbyPlayerName().text()), "Ann");
  ASSERT_TRUE(lobbyHost->connectLobby(&lobbyLog));
  EXPECT_EQ(lobbyHost->hosting, 1);
  EXPECT_EQ(lobbyHost->lobbyLaunched, 1);
  description = descriptionOf(lobbyHost, buffer);
  EXPECT_EQ(description.dwMaxPlayers, 0u);
  EXPECT_EQ(description.dwFlags, 0x3040u);
  EXPECT_STREQ(description.lpszSessionNameA, "Lobby game");
  EXPECT_EQ(lobbyHost->localPlayer, DPID_SERVERPLAYER);
}

// A network set up for an address (and searching there) before a lobby
// connects it lets go of that first session object: kept, it stayed open
// with its search socket for the rest of the program.
TEST_F(DPNetworkTest, ALobbyConnectionLetsGoOfTheSessionObjectMadeBeforeIt) {
  const std::size_t before = everyDirectPlayObject().size();
  DPTCPNetwork* network = make();
  network->initialise("127.0.0.1:1");
  std::vector<Network::Session*> found;
  network->enumerateSessions(found);
  LobbyLaunch launch;
  launch.sessionName = "Lobby game";
  launch.playerName = "Ann";
  prepareLobbyLaunch(launch);
  HandlerLog log;
  ASSERT_TRUE(network->connectLobby(&log));
  EXPECT_EQ(network->hosting, 1);
  EXPECT_EQ(everyDirectPlayObject().size(), before + 1);
  networks_.clear();
  EXPECT_EQ(everyDirectPlayObject().size(), before);
}

// A lobby connection whose player cannot be made closes the session the
// lobby opened for it: left open, the host went on listening for a game
// that nobody hosts.
TEST_F(DPNetworkTest, ALobbyConnectionThatFailsClosesTheSessionItOpened) {
  const std::size_t before = everyDirectPlayObject().size();
  LobbyLaunch launch;
  launch.sessionName = "Lobby game";
  launch.playerName = "Ann";
  prepareLobbyLaunch(launch);
  directPlayFaults().createPlayerResult = DPERR_GENERIC;
  HandlerLog log;
  DPTCPNetwork* network = make();
  EXPECT_EQ(keyThrownBy([&] { network->connectLobby(&log); }), "net_initPlayer");
  EXPECT_EQ(network->directPlay, nullptr);
  EXPECT_EQ(network->initialised, 0);
  EXPECT_EQ(network->inSession, 0);
  EXPECT_EQ(everyDirectPlayObject().size(), before);
}

TEST_F(DPNetworkTest, EnumerationAnswersConnectingFirstAndListsTheHostLater) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog, "pw");
  const Network::SessionSettings settings{{1, 2, 3, 4}};
  host->setSessionInfo("Renamed", "pw", &settings);
  DPTCPNetwork* client = make();
  client->initialise(addressOf(host).c_str());
  std::vector<Network::Session*> out{nullptr};
  EXPECT_EQ(keyThrownBy([&] { client->enumerateSessions(out); }), "");
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(pollUntil([&] {
    client->enumerateSessions(out);
    return !out.empty();
  }));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::string(out[0]->name.text()), "Renamed");
  EXPECT_EQ(out[0]->passwordRequired, 1);
  EXPECT_EQ(out[0]->maxPlayers, 16);
  EXPECT_EQ(out[0]->currentPlayers, 1);
  EXPECT_EQ(out[0]->settings, settings);
  std::unique_ptr<Network::Session> kept(out[0]->clone());
  EXPECT_TRUE(kept->equals(*out[0]));

  HandlerLog clientLog;
  EXPECT_EQ(keyThrownBy([&] { client->join("wrong", kept.get(), &clientLog); }), "net_incorrectPassword");
  EXPECT_EQ(client->inSession, 0);
  client->join("pw", kept.get(), &clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
}

// A host bound to every address of its machine answers a search from the
// address the system picks to reach the asker, not always the one typed:
// on Linux a probe to 127.0.0.2 is answered from 127.0.0.1, and a machine
// with several addresses (an IPv6 one with a temporary address among them)
// does the same on a network. The guard binds the host to 127.0.0.1 alone:
// the backend delivers the probe to 127.0.0.2 there, as the machine would.
class SecondAddressBackend : public plat::FaultInjectingBackend {
 public:
  SecondAddressBackend() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  static plat::NetAddress second(std::uint16_t port) {
    plat::NetAddress address = plat::NetAddress::loopback4(port);
    address.bytes[3] = 2;
    return address;
  }
  bool udpSendTo(plat::SocketId socket, const void* data, std::size_t length,
                 const plat::NetAddress& to) override {
    const bool toSecond = to.sameHost(second(to.port));
    return FaultInjectingBackend::udpSendTo(socket, data, length,
                                            toSecond ? plat::NetAddress::loopback4(to.port) : to);
  }
};

// Its session is listed all the same, at the address it answered from,
// and can be joined there.
TEST_F(DPNetworkTest, ASearchToAnotherAddressOfTheHostsMachineListsItsSession) {
  SecondAddressBackend machine;
  const network_test::BackendScope scope(machine);
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = make();
  client->initialise(SecondAddressBackend::second(host->directPlay->listeningPort()).text().c_str());
  std::vector<Network::Session*> out;
  client->enumerateSessions(out);
  ASSERT_TRUE(pollUntil(
      [&] {
        client->enumerateSessions(out);
        return !out.empty();
      },
      3000));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::string(out[0]->name.text()), "Game");
  std::unique_ptr<Network::Session> kept(out[0]->clone());
  HandlerLog clientLog;
  client->join("", kept.get(), &clientLog);
  EXPECT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
}

// Anybody on the network can answer a probe, as often and with as many
// made-up sessions as it likes: the list keeps the sessions of this
// application only, one per answering address, no more than
// maxSessionsPerMachine of one machine and no more than maxFoundSessions in
// all, whatever floods in.
// Answers from the test's own sockets, all on the loopback address, made
// to look to the search as if they came from other machines: the test
// socket's port names the machine. Nothing is sent anywhere else.
class OtherMachinesBackend : public plat::FaultInjectingBackend {
 public:
  OtherMachinesBackend() : FaultInjectingBackend(plat::systemSocketBackend()) {}
  std::map<std::uint16_t, std::uint8_t> machineOfPort;
  long udpReceive(plat::SocketId socket, void* data, std::size_t capacity, plat::NetAddress* from) override {
    const long got = FaultInjectingBackend::udpReceive(socket, data, capacity, from);
    if (got > 0 && from != nullptr && from->family == 4) {
      const auto machine = machineOfPort.find(from->port);
      if (machine != machineOfPort.end()) from->bytes[3] = machine->second;
    }
    return got;
  }
};

TEST_F(DPNetworkTest, EnumerationListsAtMostItsLimitOfThisApplicationsSessions) {
  OtherMachinesBackend otherMachines;
  const network_test::BackendScope scope(otherMachines);
  // An answerer where the client sends its probes.
  std::string error;
  std::vector<plat::SocketId> held;
  std::uint16_t probedPort = 0;
  const plat::SocketId answerer = network_test::openAnswerer(probedPort, &held, error);
  ASSERT_NE(answerer, plat::noSocket) << error;

  DPTCPNetwork* client = make();
  client->initialise(("127.0.0.1:" + std::to_string(probedPort)).c_str());
  std::vector<Network::Session*> out;
  client->enumerateSessions(out);
  plat::NetAddress prober;
  ASSERT_TRUE(network_test::awaitProbe(answerer, prober)) << "no probe came";

  // Sessions under instances of their own, named after the answering
  // machine, a few at a time so that the system keeps them all.
  std::uint32_t made = 0;
  const auto answer = [&](plat::SocketId from, int machine, const GUID& application, std::uint32_t count) {
    for (std::uint32_t n = 0; n < count; ++n, ++made) {
      SessionReply reply;
      reply.application = application;
      std::memcpy(reply.instance.bytes, &made, sizeof made);
      reply.instance.bytes[15] = 1;
      reply.maxPlayers = 16;
      reply.port = 1;
      reply.name = "Made up " + std::to_string(machine);
      const auto bytes = encodeReply(reply);
      ASSERT_TRUE(plat::netSendTo(from, bytes.data(), bytes.size(), prober, &error)) << error;
      if (made % 16 == 15) client->enumerateSessions(out);
    }
  };
  GUID other = DPTCPNetwork::applicationId;
  other.bytes[0] ^= 0xFF;
  // The answerer asked: first sessions of another application, then many
  // of this one.
  answer(answerer, 1, other, 2 * maxFoundSessions);
  answer(answerer, 1, DPTCPNetwork::applicationId, 4 * maxFoundSessions);
  // More answerers than the list has room for: one more machine than it
  // takes to fill it, each with one answerer more than its share.
  std::vector<plat::SocketId> answerers;
  const int machines = int(maxFoundSessions / maxSessionsPerMachine) + 1;
  for (int machine = 2; machine < 2 + machines; ++machine) {
    for (std::size_t k = 0; k <= maxSessionsPerMachine; ++k) {
      std::uint16_t port = 0;
      const plat::SocketId socket = network_test::openAnswerer(port, &held, error);
      ASSERT_NE(socket, plat::noSocket) << error;
      otherMachines.machineOfPort[port] = std::uint8_t(machine);
      answerers.push_back(socket);
      answer(socket, machine, other, 1);
      answer(socket, machine, DPTCPNetwork::applicationId, 2);
    }
  }
  ASSERT_TRUE(pollUntil([&] {
    client->enumerateSessions(out);
    return out.size() >= maxFoundSessions;
  }));
  pollFor(50);
  client->enumerateSessions(out);
  EXPECT_EQ(out.size(), maxFoundSessions);
  std::map<std::string, std::size_t> perMachine;
  for (const Network::Session* session : out) ++perMachine[std::string(session->name.text())];
  EXPECT_EQ(perMachine["Made up 1"], 1u);
  for (const auto& [name, count] : perMachine) {
    EXPECT_EQ(name.substr(0, 8), "Made up ");
    EXPECT_LE(count, maxSessionsPerMachine) << name;
  }
  plat::socketBackend().close(answerer);
  for (plat::SocketId socket : answerers) plat::socketBackend().close(socket);
  for (plat::SocketId socket : held) plat::socketBackend().close(socket);
}

TEST_F(DPNetworkTest, OpenFailuresThrowByTheOpenTable) {
  HandlerLog hostLog, log;
  // No host: a port that was just free.
  const plat::SocketId probe = plat::netListen(plat::NetAddress::loopback4(0), nullptr, nullptr);
  plat::NetAddress bound;
  plat::socketBackend().close(probe);
  {
    const plat::SocketId again = plat::netListen(plat::NetAddress::loopback4(0), &bound, nullptr);
    plat::socketBackend().close(again);
  }
  DPTCPNetwork* lonely = make();
  lonely->initialise(("127.0.0.1:" + std::to_string(bound.port)).c_str());
  EXPECT_EQ(keyThrownBy([&] { lonely->join("", nullptr, &log); }), "net_noConnection");
  EXPECT_EQ(lonely->inSession, 0);

  DPTCPNetwork* host = makeHost(hostLog, "pw");
  DPTCPNetwork* client = make();
  client->initialise(addressOf(host).c_str());
  EXPECT_EQ(keyThrownBy([&] { client->join("nope", nullptr, &log); }), "net_incorrectPassword");
  // A session the host does not hold.
  DPNetwork::DPSession other;
  other.instance.bytes[0] = 0x42;
  EXPECT_EQ(keyThrownBy([&] { client->join("pw", &other, &log); }), "net_connectFail");
  EXPECT_EQ(keyThrownBy([&] { make()->join("pw", nullptr, &log); }), "net_CnotConnected");
  EXPECT_EQ(keyThrownBy([&] { make()->host("Game", "", &log); }), "net_CnotConnected");
  DPTCPNetwork* uninitialised = make();
  std::vector<Network::Session*> out;
  EXPECT_EQ(keyThrownBy([&] { uninitialised->enumerateSessions(out); }), "net_CnotConnected");
}

// A host's IPv4 address typed in its IPv6 form reaches the host.
TEST_F(DPNetworkTest, AClientReachesItsHostThroughTheIPv6FormOfItsIPv4Address) {
  HandlerLog hostLog, log;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = make();
  const std::string port = std::to_string(host->directPlay->listeningPort());
  client->initialise(("[::ffff:127.0.0.1]:" + port).c_str());
  EXPECT_EQ(keyThrownBy([&] { client->join("", nullptr, &log); }), "");
  EXPECT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
}

// The handshake carries at most maxPasswordBytes of a password. A host
// whose password is longer still lets in whoever types it, and nobody who
// types another.
TEST_F(DPNetworkTest, ALongPasswordLetsInWhoeverTypesIt) {
  struct Case {
    const char* name;
    std::string password;
  };
  const std::string longest(maxPasswordBytes, 'p');
  for (const Case& c : {Case{"the longest the handshake carries", longest},
                        Case{"a longer one", longest + "-and-more-of-it"}}) {
    SCOPED_TRACE(c.name);
    HandlerLog hostLog, log;
    DPTCPNetwork* host = makeHost(hostLog, c.password.c_str());
    DPTCPNetwork* client = make();
    client->initialise(addressOf(host).c_str());
    std::string other = c.password;
    other[0] = 'q';
    EXPECT_EQ(keyThrownBy([&] { client->join(other.c_str(), nullptr, &log); }), "net_incorrectPassword");
    EXPECT_EQ(keyThrownBy([&] { client->join(c.password.c_str(), nullptr, &log); }), "");
    ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
    host->shutdown();
  }
}

TEST_F(DPNetworkTest, TheHostCountsTowardSixteenAndTheNextJoinIsFull) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  std::vector<HandlerLog> logs(16);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(keyThrownBy([&] { makeClient(host, logs[std::size_t(i)]); }), "");
  }
  EXPECT_EQ(keyThrownBy([&] { makeClient(host, logs[15]); }), "net_noNewPlayers");
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 15; }));
  pollFor(30);
  EXPECT_EQ(host->links.size(), 15u);
}

TEST_F(DPNetworkTest, AKickArrivesLaterAsDestroyPlayerAndHostLossAsSessionLost) {
  HandlerLog hostLog, aLog, bLog;
  DPTCPNetwork* host = makeHost(hostLog);
  makeClient(host, aLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  Network::PlayerRecord* first = hostLog.lastJoined;
  const std::string firstId = HandlerLog::idOf(first);
  makeClient(host, bLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 2; }));

  host->kickPlayer(first);
  EXPECT_EQ(host->links.size(), 2u) << "the departure is reported from receive";
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  EXPECT_EQ(hostLog.lines.back(), "left " + firstId);
  ASSERT_TRUE(pollUntil([&] { return !aLog.lines.empty(); }));
  EXPECT_EQ(aLog.lines, (std::vector<std::string>{"lost"}));

  host->leave();
  ASSERT_TRUE(pollUntil([&] { return !bLog.lines.empty(); }));
  EXPECT_EQ(bLog.lines, (std::vector<std::string>{"lost"}));
}

TEST_F(DPNetworkTest, LeaveReportsEveryLinkBeforeClosing) {
  HandlerLog hostLog, aLog, bLog;
  DPTCPNetwork* host = makeHost(hostLog);
  makeClient(host, aLog);
  makeClient(host, bLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 2; }));
  const std::size_t before = hostLog.lines.size();
  host->leave();
  ASSERT_EQ(hostLog.lines.size(), before + 2);
  EXPECT_EQ(hostLog.lines[before].substr(0, 5), "left ");
  EXPECT_EQ(host->inSession, 0);
  EXPECT_TRUE(host->links.empty());
}

TEST_F(DPNetworkTest, AHostThatLeavesWhenHearingAPlayerLeaveHearsItOnce) {
  // A handler that ends the session as soon as one player is gone.
  struct LeavingHandler : HandlerLog {
    void playerLeft(Network::PlayerRecord* player) override {
      HandlerLog::playerLeft(player);
      if (network != nullptr) network->leave();
    }
    Network* network = nullptr;
  };
  LeavingHandler hostLog;
  HandlerLog aLog, bLog;
  DPTCPNetwork* host = makeHost(hostLog);
  hostLog.network = host;
  DPTCPNetwork* a = makeClient(host, aLog);
  makeClient(host, bLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 2; }));
  const std::string aId = HandlerLog::idOf(host->links[0]);
  const std::string bId = HandlerLog::idOf(host->links[1]);
  a->leave();
  ASSERT_TRUE(pollUntil([&] { return host->inSession == 0; }));
  pollFor(20);
  EXPECT_EQ(hostLog.lines,
            (std::vector<std::string>{"joined " + aId, "joined " + bId, "left " + aId, "left " + bId}));
  EXPECT_TRUE(host->links.empty());
}

TEST_F(DPNetworkTest, SilenceBeyondTheTimeOutEndsTheSession) {
  directPlaySettings().sessionTimeoutMs = 300;
  directPlaySettings().pingIntervalMs = 50;
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  // Both keep answering each other's pings: nothing ends.
  pollFor(600);
  EXPECT_EQ(host->links.size(), 1u);
  EXPECT_TRUE(clientLog.lines.empty());
  // Then nothing moves on the wire any more.
  plat::FaultInjectingBackend stalled(plat::systemSocketBackend());
  stalled.stallAll = true;
  plat::setSocketBackend(&stalled);
  const bool ended = pollUntil([&] { return host->links.empty() && !clientLog.lines.empty(); }, 3000);
  plat::setSocketBackend(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(clientLog.lines, (std::vector<std::string>{"lost"}));
}

// A process that does not poll for a while (a mission loading on the one
// thread) hears nothing meanwhile, and its peers, loading too, send
// nothing: silence that fell while this side was away is not the peer's.
// Once both poll again, nobody is dropped.
TEST_F(DPNetworkTest, APauseOfThisSideIsNoSilenceOfThePeer) {
  directPlaySettings().sessionTimeoutMs = 300;
  directPlaySettings().pingIntervalMs = 50;
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  pollFor(100);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  pollFor(200);
  EXPECT_EQ(host->links.size(), 1u);
  EXPECT_TRUE(clientLog.lines.empty());
  // Silence while both poll still ends the session.
  plat::FaultInjectingBackend stalled(plat::systemSocketBackend());
  stalled.stallAll = true;
  plat::setSocketBackend(&stalled);
  const bool ended = pollUntil([&] { return host->links.empty() && !clientLog.lines.empty(); }, 3000);
  plat::setSocketBackend(nullptr);
  EXPECT_TRUE(ended);
}

TEST_F(DPNetworkTest, TheReceiveBufferGrowsAndNeverShrinks) {
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  // The buffer is the process's: earlier tests (or an earlier run of this
  // one) have grown it. The big message outgrows what it holds now, unless
  // it already holds the largest legal message; then nothing can grow it,
  // and the test sees it keep that size.
  const std::size_t start = DPNetwork::receiveBufferSize();
  const auto big = messageOf(9, std::min<std::size_t>(start + 5000, maxMessageBytes));
  const auto small = messageOf(9, 8);
  ASSERT_TRUE(client->send(big.data(), std::int32_t(big.size()), nullptr, true));
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 1; }));
  EXPECT_EQ(DPNetwork::receiveBufferSize(), big.size());
  EXPECT_EQ(hostLog.messages[0], std::string(big.begin(), big.end()));
  ASSERT_TRUE(client->send(small.data(), 8, nullptr, true));
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 2; }));
  EXPECT_EQ(DPNetwork::receiveBufferSize(), big.size());
  EXPECT_EQ(hostLog.messages[1].size(), 8u);
}

TEST_F(DPNetworkTest, ARefusedPlayerLinkWarns) {
  ReportCapture warnings;
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  directPlayFaults().failSetPlayerData = 1;
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  EXPECT_EQ(warnings.countContaining("Failed to set player data in SetPlayerLink()"), 1u);
  // Its messages then find no link: they are consumed, with a warning.
  const auto bytes = messageOf(5, 8);
  const char* unlinked = "Failed to get player data in GetPlayerLink()";
  const std::size_t before = warnings.countContaining(unlinked);
  client->send(bytes.data(), 8, nullptr, true);
  EXPECT_TRUE(pollUntil([&] { return warnings.countContaining(unlinked) > before; }));
  EXPECT_TRUE(hostLog.messages.empty());
}

TEST_F(DPNetworkTest, WhatAClientSentBeforeItWentReachesTheHostBeforeItsDeparture) {
  struct Case {
    const char* name;
    // The host hears of the client only after it is gone.
    bool joinUnheard;
  };
  for (const Case& c :
       {Case{"a client the host knew", false}, Case{"a client gone before it was heard", true}}) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    HandlerLog hostLog, clientLog;
    DPTCPNetwork* host = makeHost(hostLog);
    DPTCPNetwork* client = makeClient(host, clientLog);
    if (!c.joinUnheard) {
      ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
    }
    for (std::int32_t i = 0; i < 3; ++i) {
      const auto bytes = messageOf(5 + i, 8);
      ASSERT_TRUE(client->send(bytes.data(), 8, nullptr, true));
    }
    client->leave();
    ASSERT_TRUE(
        pollUntil([&] { return !hostLog.lines.empty() && hostLog.lines.back().substr(0, 5) == "left "; }));
    const std::string id = hostLog.lastJoinedId;
    EXPECT_EQ(hostLog.lines,
              (std::vector<std::string>{"joined " + id, "message 8 from " + id, "message 8 from " + id,
                                        "message 8 from " + id, "left " + id}));
    for (std::size_t i = 0; i < hostLog.messages.size(); ++i) EXPECT_EQ(hostLog.messages[i][0], char(5 + i));
    EXPECT_EQ(warnings.countContaining("player data"), 0u);
    EXPECT_TRUE(host->links.empty());
    host->shutdown();
  }
}

TEST_F(DPNetworkTest, AKickedPlayerIsHeardNoMore) {
  ReportCapture warnings;
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  const auto bytes = messageOf(5, 8);
  ASSERT_TRUE(client->send(bytes.data(), 8, nullptr, true));
  // The message waits inside the layer when the host kicks its sender.
  DWORD waiting = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waiting == 0 && std::chrono::steady_clock::now() < end)
    ASSERT_EQ(host->directPlay->GetMessageCount(host->localPlayer, &waiting), DP_OK);
  ASSERT_EQ(waiting, 1u);
  host->kickPlayer(hostLog.lastJoined);
  ASSERT_TRUE(pollUntil([&] { return host->links.empty(); }));
  EXPECT_TRUE(hostLog.messages.empty());
}

// What a kicked player sent before the kick and the host has not taken yet
// goes with it: it neither warns one message at a time nor holds up the
// other players' messages behind it, each of which a poll reaches at once.
TEST_F(DPNetworkTest, AKickedPlayersWaitingMessagesHoldUpNobody) {
  ReportCapture warnings;
  HandlerLog hostLog, firstLog, secondLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* first = makeClient(host, firstLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  Network::PlayerRecord* kicked = hostLog.lastJoined;
  const std::string kickedId = hostLog.lastJoinedId;
  DPTCPNetwork* second = makeClient(host, secondLog);
  ASSERT_TRUE(pollUntil([&] { return host->links.size() == 2; }));
  const std::string otherId = hostLog.lastJoinedId;
  const auto waitingAtHost = [&](DWORD wanted) {
    DWORD waiting = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waiting < wanted && std::chrono::steady_clock::now() < end)
      EXPECT_EQ(host->directPlay->GetMessageCount(host->localPlayer, &waiting), DP_OK);
    return waiting;
  };
  for (std::int32_t i = 0; i < 4; ++i) {
    const auto bytes = messageOf(5 + i, 8);
    ASSERT_TRUE(first->send(bytes.data(), 8, nullptr, true));
  }
  ASSERT_EQ(waitingAtHost(4), 4u);
  const auto bytes = messageOf(20, 8);
  ASSERT_TRUE(second->send(bytes.data(), 8, nullptr, true));
  ASSERT_EQ(waitingAtHost(5), 5u);
  hostLog.lines.clear();
  host->kickPlayer(kicked);
  // One poll, as the host's owner makes once a frame.
  while (host->receive()) {
  }
  EXPECT_EQ(hostLog.lines, (std::vector<std::string>{"message 8 from " + otherId, "left " + kickedId}));
  EXPECT_EQ(warnings.countContaining("player data"), 0u);
}

TEST_F(DPNetworkTest, SendAnswersFalseWhenNothingCanBeSent) {
  HandlerLog log;
  DPTCPNetwork* network = make();
  const auto bytes = messageOf(5, 8);
  EXPECT_FALSE(network->send(bytes.data(), 8, nullptr, true)) << "no session object";
  network->initialise("");
  EXPECT_FALSE(network->send(bytes.data(), 8, nullptr, true)) << "not in a session";
  network->host("Game", "", &log);
  static const Network::Kind otherKind{"Other"};
  Network::PlayerRecord foreign(otherKind);
  EXPECT_FALSE(network->send(bytes.data(), 8, &foreign, true)) << "a record of another kind";
  EXPECT_TRUE(network->send(bytes.data(), 8, nullptr, true)) << "to everybody, also nobody yet";
}

TEST_F(DPNetworkTest, ASendThatFindsItsConnectionBrokenFailsAndTheConnectionGoes) {
  for (const bool fromHost : {false, true}) {
    SCOPED_TRACE(fromHost ? "the host to its client" : "a client to its host");
    HandlerLog hostLog, clientLog;
    DPTCPNetwork* host = makeHost(hostLog);
    DPTCPNetwork* client = makeClient(host, clientLog);
    ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
    const auto bytes = messageOf(5, 8);
    plat::FaultInjectingBackend broken(plat::systemSocketBackend());
    broken.breakSends = 1;
    plat::setSocketBackend(&broken);
    const bool sent = fromHost ? host->send(bytes.data(), 8, hostLog.lastJoined, true)
                               : client->send(bytes.data(), 8, nullptr, true);
    plat::setSocketBackend(nullptr);
    EXPECT_FALSE(sent);
    // The connection is gone for both sides, and the message never arrives.
    ASSERT_TRUE(pollUntil([&] { return host->links.empty() && !clientLog.lines.empty(); }));
    pollFor(50);
    EXPECT_EQ(clientLog.lines, (std::vector<std::string>{"lost"}));
    EXPECT_TRUE(hostLog.messages.empty());
    EXPECT_FALSE(client->send(bytes.data(), 8, nullptr, true));
    host->shutdown();
  }
}

TEST_F(DPNetworkTest, MessagesUpToTheLargestLegalOneTravelWholeAndLongerOnesAreRefused) {
  HandlerLog hostLog, clientLog;
  DPTCPNetwork* host = makeHost(hostLog);
  DPTCPNetwork* client = makeClient(host, clientLog);
  ASSERT_TRUE(pollUntil([&] { return hostLog.lastJoined != nullptr; }));
  // A client's message 2 with 65,535 commands is the largest message.
  const auto largest = messageOf(2, maxMessageBytes);
  ASSERT_TRUE(client->send(largest.data(), std::int32_t(largest.size()), nullptr, true));
  const auto longer = messageOf(2, maxMessageBytes + 1);
  EXPECT_FALSE(client->send(longer.data(), std::int32_t(longer.size()), nullptr, true));
  ASSERT_TRUE(pollUntil([&] { return hostLog.messages.size() == 1; }, 10000));
  EXPECT_EQ(hostLog.messages[0].size(), std::size_t(maxMessageBytes));
  EXPECT_EQ(host->links.size(), 1u);
}

// A host that cannot open one of its sockets still hosts, can be joined by
// the address that is left, and says who cannot reach it: no search when
// its discovery sockets fail, nobody by an IPv6 address when its IPv6
// listener does. A session search that cannot open its socket fails with
// "net_getSessions" rather than showing an empty list.
TEST_F(DPNetworkTest, ASocketThatCannotOpenIsReported) {
  const struct {
    const char* fault;
    int udpOpens, listens, listenFamily;
    const char* said;
  } cases[] = {{"discovery", 2, 0, 0, "session searches"},
               {"IPv6 listener", 0, 1, 6, "cannot be joined by an IPv6 address"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    if (c.listenFamily == 6 && !plat::ipv6LoopbackAvailable()) continue;
    plat::FaultInjectingBackend faults(plat::systemSocketBackend());
    const network_test::BackendScope scope(faults);
    HandlerLog hostLog;
    faults.failUdpOpens = c.udpOpens;
    faults.failListens = c.listens;
    faults.failListenFamily = c.listenFamily;
    DPTCPNetwork* host = make();
    host->initialise("");
    EXPECT_EQ(keyThrownBy([&] { host->host("Game", "", &hostLog); }), "");
    EXPECT_EQ(faults.failListens, 0);
    EXPECT_EQ(host->inSession, 1);
    EXPECT_NE(host->directPlay->lastError().find(c.said), std::string::npos) << host->directPlay->lastError();
    // Joining by its (IPv4) address still works.
    HandlerLog clientLog;
    makeClient(host, clientLog);
    EXPECT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
  }

  plat::FaultInjectingBackend faults(plat::systemSocketBackend());
  const network_test::BackendScope scope(faults);
  faults.failUdpOpens = 2;
  DPTCPNetwork* searcher = make();
  searcher->initialise("127.0.0.1:1");
  std::vector<Network::Session*> out;
  EXPECT_EQ(keyThrownBy([&] { searcher->enumerateSessions(out); }), "net_getSessions");
  EXPECT_TRUE(out.empty());
}

// A link that passes a fixed number of bytes per millisecond on each
// socket, however much waits.
class SlowLink : public plat::FaultInjectingBackend {
 public:
  explicit SlowLink(std::size_t bytesPerMs)
      : FaultInjectingBackend(plat::systemSocketBackend()), bytesPerMs_(bytesPerMs) {}
  plat::IoResult send(plat::SocketId socket, const void* data, std::size_t length) override {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    Budget& budget = budgets_[socket];
    if (budget.startMs < 0) budget.startMs = now;
    const std::size_t allowed = bytesPerMs_ * std::size_t(now - budget.startMs + 1);
    if (budget.sent >= allowed) return 0;
    const plat::IoResult sent =
        FaultInjectingBackend::send(socket, data, std::min(length, allowed - budget.sent));
    if (sent > 0) budget.sent += std::size_t(sent);
    return sent;
  }

 private:
  struct Budget {
    std::int64_t startMs = -1;
    std::size_t sent = 0;
  };
  std::size_t bytesPerMs_;
  std::map<plat::SocketId, Budget> budgets_;
};

// A message that takes the link longer than the time-out to carry: its
// bytes keep arriving, so the receiver does not take the sender for silent,
// and the message arrives whole, in each direction.
TEST_F(DPNetworkTest, AMessageLongerToCarryThanTheTimeOutArrivesAndDropsNobody) {
  directPlaySettings().sessionTimeoutMs = 300;
  directPlaySettings().pingIntervalMs = 50;
  // About a second on the wire: three times the time-out.
  const auto message = messageOf(2, 1000000);
  for (const bool fromClient : {true, false}) {
    SCOPED_TRACE(fromClient ? "client to host" : "host to client");
    HandlerLog hostLog, clientLog;
    DPTCPNetwork* host = makeHost(hostLog);
    DPTCPNetwork* client = makeClient(host, clientLog);
    ASSERT_TRUE(pollUntil([&] { return host->links.size() == 1; }));
    SlowLink slow(1000);
    plat::setSocketBackend(&slow);
    DPTCPNetwork* sender = fromClient ? client : host;
    HandlerLog& receiverLog = fromClient ? hostLog : clientLog;
    EXPECT_TRUE(sender->send(message.data(), std::int32_t(message.size()), nullptr, true));
    const bool arrived = pollUntil([&] { return !receiverLog.messages.empty(); }, 10000);
    plat::setSocketBackend(nullptr);
    EXPECT_TRUE(arrived);
    ASSERT_EQ(receiverLog.messages.size(), 1u);
    EXPECT_EQ(receiverLog.messages[0].size(), message.size());
    EXPECT_EQ(host->links.size(), 1u);
    EXPECT_EQ(std::count(clientLog.lines.begin(), clientLog.lines.end(), "lost"), 0);
    for (auto& network : networks_) network->handler = nullptr;
    networks_.clear();
  }
}

// Anybody can send probes with somebody else's address as the sender, and
// each answer is many times the probe: a host answers one asking address
// only so often, so that it cannot be made to flood that address, while a
// search from the same address still finds it.
TEST_F(DPNetworkTest, AFloodOfProbesFromOneAddressGetsFewAnswers) {
  HandlerLog hostLog;
  DPTCPNetwork* host = makeHost(hostLog);
  std::string error;
  const plat::SocketId asker = plat::netUdpOpen(plat::NetAddress::loopback4(0), &error);
  ASSERT_NE(asker, plat::noSocket) << error;
  const auto probe = encodeProbe(DPTCPNetwork::applicationId);
  const plat::NetAddress hostAddress = plat::NetAddress::loopback4(host->directPlay->listeningPort());
  const int probes = 200;
  const auto start = std::chrono::steady_clock::now();
  int answers = 0;
  for (int n = 0; n < probes; ++n) {
    ASSERT_TRUE(plat::netSendTo(asker, probe.data(), probe.size(), hostAddress, &error)) << error;
    // The host reads its probes once a millisecond at most: give it each one.
    if (n % 16 == 15) pollFor(2);
  }
  pollFor(50);
  std::uint8_t reply[512];
  plat::NetAddress from;
  while (plat::socketBackend().udpReceive(asker, reply, sizeof reply, &from) > 0) ++answers;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(answers, 1);
  EXPECT_LE(answers, int(maxAnswersPerAsker * (seconds + 1)));
  plat::socketBackend().close(asker);

  // A search from the same address finds the host once the flood is over.
  DPTCPNetwork* client = make();
  client->initialise(addressOf(host).c_str());
  std::vector<Network::Session*> out;
  EXPECT_TRUE(pollUntil(
      [&] {
        client->enumerateSessions(out);
        return !out.empty();
      },
      5000));
}

}  // namespace
