#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/network/network_client.h"
#include "engine/network/network_server.h"
#include "engine/network/null_network.h"
#include "engine/report/exception.h"
#include "tests/engine/network/network_test_support.h"
#include "tests/support/report_capture.h"
#include "tests/support/test_network.h"

namespace {

using network_test::keyThrownBy;

// Roles that write down the messages they are handed.
class LoggingServer : public NetworkServer {
 public:
  void playerJoined(Network::PlayerRecord* player) override { joined.push_back(player); }
  void playerLeft(Network::PlayerRecord*) override { ++leftCount; }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
    messages.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(length));
  }
  std::vector<Network::PlayerRecord*> joined;
  int leftCount = 0;
  std::vector<std::string> messages;
};

class LoggingClient : public NetworkClient {
 public:
  void sessionLost() override { ++lostCount; }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    EXPECT_EQ(from, nullptr);
    messages.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(length));
  }
  int lostCount = 0;
  std::vector<std::string> messages;
};

TEST(NetworkRoles, SendsWithoutNetworksAndPollsWithoutAConnection) {
  LoggingClient client;
  EXPECT_FALSE(client.send("data", 4, true));
  client.poll();
  LoggingServer server;
  EXPECT_TRUE(server.broadcast("data", 4, true));
  EXPECT_TRUE(server.sendTo("data", 4, nullptr, true));
  server.poll();

  // A client whose network holds a message but that is not connected
  // takes nothing.
  server.addNullNetwork();
  server.host("SinglePlayer", "");
  client.useNullNetwork();
  // Held but not in a session: nothing can be sent, and the client says so.
  EXPECT_FALSE(client.send("data", 4, true));
  client.network->join("", nullptr, &client);
  server.poll();
  ASSERT_EQ(server.joined.size(), 1u);
  EXPECT_TRUE(server.broadcast("hello", 5, true));
  client.poll();
  EXPECT_TRUE(client.messages.empty());
  EXPECT_EQ(static_cast<NullNetwork*>(client.network)->queuedMessageCount(), 1u);
}

TEST(NetworkRoles, ParameterAndMissingNetworkErrors) {
  LoggingClient client;
  LoggingServer server;
  std::vector<Network::Session*> sessions;
  EXPECT_EQ(keyThrownBy([&] { client.setNetwork(nullptr, ""); }), "gen_Cparams");
  EXPECT_EQ(keyThrownBy([&] { server.addNetwork(nullptr); }), "gen_Cparams");
  EXPECT_EQ(keyThrownBy([&] { client.enumerateSessions(sessions); }), "net_CnoNetwork");
  EXPECT_EQ(keyThrownBy([&] { client.joinSession("", nullptr); }), "net_CnoNetwork");
  // The errors of the network pass through; a failed join leaves the
  // client unconnected.
  client.useNullNetwork();
  EXPECT_EQ(keyThrownBy([&] { client.joinSession("", nullptr); }), "net_CnoLocalServer");
  EXPECT_FALSE(client.connected);
}

TEST(NetworkRoles, ASinglePlayerSessionOverTwoNullNetworks) {
  LoggingServer server;
  server.addNullNetwork();
  server.host("SinglePlayer", "");
  LoggingClient client;
  client.useNullNetwork();
  EXPECT_EQ(client.network->referenceCount(), 1);
  EXPECT_TRUE(client.network->initialised);
  std::vector<Network::Session*> sessions;
  client.enumerateSessions(sessions);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->name, "SinglePlayer");
  client.joinSession("", sessions[0]);
  EXPECT_TRUE(client.connected);

  EXPECT_TRUE(client.send("ping", 4, true));
  server.poll();
  ASSERT_EQ(server.joined.size(), 1u);
  EXPECT_EQ(server.messages, (std::vector<std::string>{"ping"}));
  EXPECT_TRUE(server.sendTo("pong", 4, server.joined[0], true));
  client.poll();
  EXPECT_EQ(client.messages, (std::vector<std::string>{"pong"}));

  client.clearNetwork();
  EXPECT_EQ(client.network, nullptr);
  EXPECT_FALSE(client.send("gone", 4, true));
  server.poll();
  EXPECT_EQ(server.leftCount, 1);

  // A new client joins again; the server's stop ends its session.
  client.useNullNetwork();
  client.joinSession("", nullptr);
  server.stop();
  EXPECT_FALSE(server.hosting);
  client.poll();
  EXPECT_EQ(client.lostCount, 1);
}

// A hosting network whose leave tells its handler that its player goes, as
// the session transport does for every connected player.
class DepartingNetwork : public TestNetwork {
 public:
  using TestNetwork::TestNetwork;
  bool host(const String& sessionName, const String& sessionPassword, Handler* handler) override {
    TestNetwork::host(sessionName, sessionPassword, handler);
    handler_ = handler;
    return true;
  }
  void leave() override {
    if (hosting && handler_ != nullptr) {
      Handler* handler = std::exchange(handler_, nullptr);
      handler->playerLeft(&player_);
    }
    TestNetwork::leave();
  }

 private:
  Handler* handler_ = nullptr;
  PlayerRecord player_{TestNetwork::kind};
};

// A host that gives up a network when a player leaves.
class RemovingServer : public LoggingServer {
 public:
  void playerLeft(Network::PlayerRecord* player) override {
    LoggingServer::playerLeft(player);
    if (Network* network = std::exchange(toRemove, nullptr)) removeNetwork(network);
  }
  Network* toRemove = nullptr;
};

// The players' departures reach the handler while the server walks its
// networks to stop: a network the handler removes on the way (another one,
// or the one leaving) must not be touched again, and every network still
// listed leaves all the same.
TEST(NetworkRoles, AStopSurvivesAHandlerThatRemovesNetworksAsPlayersLeave) {
  struct Case {
    const char* name;
    bool removeTheLeavingOne;
  };
  for (const Case c : {Case{"another network", false}, Case{"the network leaving", true}}) {
    SCOPED_TRACE(c.name);
    TestNetworkHub hub;
    RemovingServer server;
    auto* departing = new DepartingNetwork(hub);
    server.addNetwork(departing);
    departing->release();
    server.addNullNetwork();
    Network* local = server.networks[1];
    server.host("Game", "");
    ASSERT_TRUE(local->hosting);
    server.toRemove = c.removeTheLeavingOne ? static_cast<Network*>(departing) : local;

    server.stop();
    EXPECT_EQ(server.leftCount, 1);
    EXPECT_FALSE(server.hosting);
    ASSERT_EQ(server.networks.size(), 1u);
    EXPECT_FALSE(server.networks[0]->hosting);
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
  }
}

TEST(NetworkRoles, ANetworkAddedWhileHostingHostsBeforeItJoinsTheList) {
  LoggingServer server;
  server.host("Game", "secret");
  server.addNullNetwork();
  ASSERT_EQ(server.networks.size(), 1u);
  Network* added = server.networks[0];
  EXPECT_EQ(added->referenceCount(), 1);
  EXPECT_TRUE(added->hosting);
  EXPECT_EQ(added->name, "Game");
  EXPECT_EQ(added->password, "secret");
  EXPECT_EQ(NullNetwork::localServer(), added);

  // A second null network cannot host too: it is shut down and not added.
  auto* second = new NullNetwork;
  EXPECT_EQ(keyThrownBy([&] { server.addNetwork(second); }), "net_ChasLocalServer");
  EXPECT_EQ(server.networks.size(), 1u);
  EXPECT_FALSE(second->initialised);
  EXPECT_EQ(second->referenceCount(), 1);
  second->release();

  // Removing a network that is not in the list does nothing to it.
  auto* stranger = new NullNetwork;
  stranger->initialise("");
  server.removeNetwork(stranger);
  EXPECT_TRUE(stranger->initialised);
  EXPECT_EQ(server.networks.size(), 1u);
  stranger->release();

  server.removeNetwork(added);
  EXPECT_TRUE(server.networks.empty());
  EXPECT_EQ(NullNetwork::localServer(), nullptr);
}

TEST(NetworkRoles, AFailingHostPassesOnAfterTheNetworksBeforeIt) {
  TestNetworkHub hub;
  LoggingServer server;
  auto* test = new TestNetwork(hub);
  server.addNetwork(test);
  test->release();
  server.addNullNetwork();
  auto* squatter = new NullNetwork;
  squatter->initialise("");
  squatter->host("Elsewhere", "", nullptr);

  EXPECT_EQ(keyThrownBy([&] { server.host("Game", "pw"); }), "net_ChasLocalServer");
  EXPECT_TRUE(server.hosting);
  EXPECT_TRUE(test->hosting);
  EXPECT_EQ(test->name, "Game");
  EXPECT_FALSE(server.networks[1]->hosting);
  squatter->release();
}

TEST(NetworkRoles, SessionSettingsArePublishedOnlyWhileHosting) {
  TestNetworkHub hub;
  LoggingServer server;
  auto* test = new TestNetwork(hub);
  server.addNetwork(test);
  test->release();
  TestNetwork looker(hub);
  looker.initialise("");
  std::vector<Network::Session*> sessions;

  const Network::SessionSettings first{{1, 2, 3, 4}};
  server.setSessionSettings(first);
  EXPECT_EQ(server.settings, first);
  server.host("Game", "");
  looker.enumerateSessions(sessions);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->settings, Network::SessionSettings());

  const Network::SessionSettings second{{5, 6, 7, 8}};
  server.setSessionSettings(second);
  looker.enumerateSessions(sessions);
  EXPECT_EQ(sessions[0]->settings, second);

  server.setSessionInfo("Renamed", "pw");
  looker.enumerateSessions(sessions);
  EXPECT_EQ(sessions[0]->name, "Renamed");
  EXPECT_EQ(sessions[0]->passwordRequired, 1);
}

TEST(NetworkRoles, PollServesTheNetworksInTurnOneMessageEach) {
  TestNetworkHub hub;
  LoggingServer server;
  server.addNullNetwork();
  auto* test = new TestNetwork(hub);
  server.addNetwork(test);
  test->release();
  server.host("Game", "");

  LoggingClient local;
  local.useNullNetwork();
  local.joinSession("", nullptr);
  LoggingClient remote;
  remote.setNetwork(new TestNetwork(hub), "");
  remote.network->release();
  remote.joinSession("", nullptr);
  server.poll();
  ASSERT_EQ(server.joined.size(), 2u);

  for (const char* text : {"a1__", "a2__", "a3__"}) local.send(text, 4, true);
  for (const char* text : {"b1__", "b2__"}) remote.send(text, 4, true);
  server.poll();
  EXPECT_EQ(server.messages, (std::vector<std::string>{"a1__", "b1__", "a2__", "b2__", "a3__"}));

  // A record reaches its own network's player; the other network answers
  // false for a record of another kind.
  Network::PlayerRecord* remoteRecord =
      server.joined[0]->kind == &TestNetwork::kind ? server.joined[0] : server.joined[1];
  ASSERT_EQ(remoteRecord->kind, &TestNetwork::kind);
  EXPECT_FALSE(server.sendTo("only", 4, remoteRecord, true));
  EXPECT_TRUE(server.broadcast("both", 4, true));
  local.poll();
  remote.poll();
  EXPECT_EQ(local.messages, (std::vector<std::string>{"both"}));
  EXPECT_EQ(remote.messages, (std::vector<std::string>{"only", "both"}));

  // Only the record's own network acts on a kick.
  ReportCapture warnings;
  server.kickPlayer(remoteRecord);
  EXPECT_TRUE(warnings.empty());
  remote.poll();
  EXPECT_EQ(remote.lostCount, 1);
  server.poll();
  EXPECT_EQ(server.leftCount, 1);
  // With a network that has nobody to send to, broadcast is false.
  local.clearNetwork();
  server.poll();
  EXPECT_FALSE(server.broadcast("none", 4, true));
}

// A host that runs for years makes more player records than there are
// ids. The count comes round past the ids of records still alive: the game
// finds a player by its id, and two of one id would be taken for each other.
TEST(PlayerRecordIds, AnIdComingRoundSkipsTheRecordsStillAlive) {
  static const Network::Kind kind{"Ids"};
  Network::PlayerRecord::setLastId(0xFFFFFFFEu);
  auto last = std::make_unique<Network::PlayerRecord>(kind);
  EXPECT_EQ(last->id, 0xFFFFFFFFu);
  // 0 stays "no connection".
  const Network::PlayerRecord first(kind);
  EXPECT_EQ(first.id, 1u);
  Network::PlayerRecord::setLastId(0xFFFFFFFEu);
  const Network::PlayerRecord next(kind);
  EXPECT_EQ(next.id, 2u);
  // A record gone frees its id.
  last.reset();
  Network::PlayerRecord::setLastId(0xFFFFFFFEu);
  const Network::PlayerRecord again(kind);
  EXPECT_EQ(again.id, 0xFFFFFFFFu);
}

}  // namespace
