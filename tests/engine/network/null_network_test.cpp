/*
 * Runs NullNetwork objects against each other inside one process and checks what each side throws,
 * queues and reports. The class keeps one local server and one local client for the whole process,
 * so each test must let go of its networks before the next one starts. A send, join or leave puts
 * a message in the peer's queue, and the peer's handler hears of it when the peer calls receive,
 * which takes one message at a time. The tests therefore act on one side, drain the other, and
 * compare the lines its HandlerLog has written.
 */
#include "engine/network/null_network.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/report/exception.h"
#include "tests/engine/network/handler_log.h"
#include "tests/engine/network/network_test_support.h"
#include "tests/support/report_capture.h"
#include "tests/support/test_network.h"

namespace {

// The deleter gives the reference back with release instead of deleting the object, so the smart
// pointer follows the network's own rule for its lifetime.
struct Release {
  void operator()(Network* network) const { network->release(); }
};
using NullRef = std::unique_ptr<NullNetwork, Release>;

// Not neutral once somebody hosts: initialise leaves first, and with no local client that leave
// puts one message in the host's queue. Tests that count queued messages must take this into
// account.
NullRef makeNetwork(bool initialise = true) {
  NullRef network(new NullNetwork);
  if (initialise) network->initialise("");
  return network;
}

using network_test::keyThrownBy;

// A host "Game" with password "pw" and an initialised network that has
// not joined yet.
struct LocalSession {
  // Hosting starts in the constructor's body, after both networks have been initialised. The leave
  // inside the client's initialise then finds no host, so a new session starts with an empty host
  // queue, which the tests that expect a count of zero rely on.
  LocalSession() { host->host("Game", "pw", &hostLog); }
  void joinClient() { client->join("pw", nullptr, &clientLog); }

  // The logs are declared before the networks so that they are destroyed after them. A host that
  // goes away with a joined client still reports to its handler, and that handler must exist then.
  HandlerLog hostLog;
  HandlerLog clientLog;
  NullRef host = makeNetwork();
  NullRef client = makeNetwork();
};

// Where a row breaks two conditions at once, its key shows which is checked first. A network that
// is not initialised gets net_CnotConnected whether or not a host exists, and a host that joins
// while a client is joined gets net_ChasLocalClient before net_CinvalidOpServer. Swapping two
// checks in the network changes these keys.
TEST(NullNetwork, HostAndJoinCheckTheirConditionsInOrder) {
  TestNetwork::TestSession foreignSession;
  using Step = std::function<void(LocalSession&, NullNetwork & other, HandlerLog & log)>;
  // Rows without preparation still need something callable, because calling an empty std::function
  // throws.
  const Step nothing = [](LocalSession&, NullNetwork&, HandlerLog&) {};
  // The loop hands each row an initialised network, so shutting it down is how a row gets back to
  // the state before initialise.
  const Step shutDownOther = [](LocalSession&, NullNetwork& other, HandlerLog&) { other.shutdown(); };
  const Step joinClient = [](LocalSession& s, NullNetwork&, HandlerLog&) { s.joinClient(); };
  struct Case {
    const char* name;
    // When false, the session's host leaves before the call, and the checks on an unchanged host
    // are skipped.
    bool withHost;
    Step setUp;
    Step call;
    const char* key;
  };
  // The last row differs from the host's password in case alone, so the comparison must be case
  // sensitive.
  const Case cases[] = {
      {"host before initialise, with a host", true, shutDownOther,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.host("Second", "", &log); },
       "net_CnotConnected"},
      {"host while another network hosts", true, nothing,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.host("Second", "", &log); },
       "net_ChasLocalServer"},
      {"the host hosts again", true, nothing,
       [](LocalSession& s, NullNetwork&, HandlerLog& log) { s.host->host("Again", "", &log); },
       "net_ChasLocalServer"},
      {"join before initialise, without a host", false, shutDownOther,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.join("pw", nullptr, &log); },
       "net_CnotConnected"},
      {"join without a host", false, nothing,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.join("pw", nullptr, &log); },
       "net_CnoLocalServer"},
      {"join while a client is joined", true, joinClient,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.join("pw", nullptr, &log); },
       "net_ChasLocalClient"},
      {"the host joins while a client is joined", true, joinClient,
       [](LocalSession& s, NullNetwork&, HandlerLog& log) { s.host->join("pw", nullptr, &log); },
       "net_ChasLocalClient"},
      {"the host joins", true, nothing,
       [](LocalSession& s, NullNetwork&, HandlerLog& log) { s.host->join("pw", nullptr, &log); },
       "net_CinvalidOpServer"},
      {"a session of another kind, with a wrong password", true, nothing,
       [&](LocalSession&, NullNetwork& other, HandlerLog& log) {
         // The password is wrong as well, so the key proves that the kind of the session is
         // checked before the password.
         other.join("wrong", &foreignSession, &log);
       },
       "net_CinvalidSession"},
      {"a wrong password", true, nothing,
       [](LocalSession&, NullNetwork& other, HandlerLog& log) { other.join("PW", nullptr, &log); },
       "net_incorrectPassword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalSession session;
    // LocalSession hosts from its constructor on, so a row without a host has to end that hosting
    // first.
    if (!c.withHost) session.host->leave();
    NullRef other = makeNetwork();
    HandlerLog log;
    c.setUp(session, *other, log);
    // Counted after the set-up, because making the other network and joining the client have
    // already queued messages here. In the rows with a joined client it is 2: one from the leave
    // inside initialise and one from the join.
    const std::size_t queuedBefore = session.host->queuedMessageCount();
    EXPECT_EQ(keyThrownBy([&] { c.call(session, *other, log); }), c.key);
    // This holds for the wrong password too, although that network has by then become the local
    // client.
    EXPECT_FALSE(other->inSession);
    if (!c.withHost) continue;
    // No failure changes the host.
    EXPECT_EQ(NullNetwork::localServer(), session.host.get());
    EXPECT_EQ(session.host->name, "Game");
    EXPECT_EQ(session.host->password, "pw");
    EXPECT_TRUE(session.host->hosting && session.host->inSession);
    EXPECT_EQ(session.host->queuedMessageCount(), queuedBefore);
  }
  // The network of the last row took the client place with its refused join. Both places are empty
  // here because releasing the networks at the end of each pass gives them up.
  EXPECT_EQ(NullNetwork::localServer(), nullptr);
  EXPECT_EQ(NullNetwork::localClient(), nullptr);

  // With every check passed the join is queued at the host.
  LocalSession session;
  const std::size_t queuedBefore = session.host->queuedMessageCount();
  EXPECT_EQ(keyThrownBy([&] { session.joinClient(); }), "");
  EXPECT_TRUE(session.client->inSession);
  EXPECT_FALSE(session.client->hosting);
  EXPECT_EQ(NullNetwork::localClient(), session.client.get());
  // The host's handler has heard nothing yet; it does so when the host receives this message.
  EXPECT_EQ(session.host->queuedMessageCount(), queuedBefore + 1);
}

// A join takes the client place before it compares the password, and a refusal does not give the
// place back. Until the refused network leaves or shuts down, nobody can join, not even that
// network with the right password.
TEST(NullNetwork, ARefusedPasswordKeepsTheClientPlaceUntilThatNetworkGoes) {
  for (const bool byShutdown : {false, true}) {
    SCOPED_TRACE(byShutdown ? "shutdown" : "leave");
    LocalSession session;
    EXPECT_EQ(keyThrownBy([&] { session.client->join("nope", nullptr, &session.clientLog); }),
              "net_incorrectPassword");
    EXPECT_EQ(NullNetwork::localClient(), session.client.get());
    EXPECT_FALSE(session.client->inSession);
    // A refused join sends nothing, so the host never learns of the attempt.
    EXPECT_EQ(session.host->queuedMessageCount(), 0u);

    NullRef other = makeNetwork();
    HandlerLog log;
    // The password is right here, so it is the occupied place alone that stops this join.
    EXPECT_EQ(keyThrownBy([&] { other->join("pw", nullptr, &log); }), "net_ChasLocalClient");
    EXPECT_EQ(keyThrownBy([&] { session.client->join("pw", nullptr, &session.clientLog); }),
              "net_ChasLocalClient");

    if (byShutdown) {
      session.client->shutdown();
    } else {
      session.client->leave();
    }
    EXPECT_EQ(NullNetwork::localClient(), nullptr);
    EXPECT_EQ(keyThrownBy([&] { other->join("pw", nullptr, &log); }), "");
    // The refused network's client-left came before the join: a host
    // without a client ignores it, then the join arrives.
    while (session.host->receive()) {
    }
    ASSERT_EQ(session.hostLog.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The id that follows is not fixed, so it is left out.
    EXPECT_EQ(session.hostLog.lines[0].rfind("joined ", 0), 0u);
  }
}

// The length limit works on the receiving side: a message of three bytes is sent and taken off the
// queue like any other, but the handler is not told of it.
TEST(NullNetwork, DataOfThreeBytesIsDroppedAndOfFourDelivered) {
  LocalSession session;
  session.joinClient();
  // The host makes the client's record when it receives the join, so clientRecord has nothing to
  // give before this call.
  ASSERT_TRUE(session.host->receive());
  Network::PlayerRecord* record = session.host->clientRecord();
  ASSERT_NE(record, nullptr);
  // A kind is told by the address of its static member, so pointers are compared and not contents.
  EXPECT_EQ(record->kind, &NullNetwork::kind);
  EXPECT_NE(record->id, 0u);

  // True means that the message was queued, not that the handler will get it: this one is too
  // short and is dropped later.
  EXPECT_TRUE(session.client->send("abc", 3, nullptr, true));
  EXPECT_TRUE(session.client->send("abcd", 4, nullptr, false));
  // The next two calls take the short message and the long one. Both answer true, since the result
  // says that a message was taken off, not that it was delivered; the third finds the queue empty.
  EXPECT_TRUE(session.host->receive());
  EXPECT_TRUE(session.host->receive());
  EXPECT_FALSE(session.host->receive());
  const std::string from = HandlerLog::idOf(record);
  EXPECT_EQ(session.hostLog.lines, (std::vector<std::string>{"joined " + from, "message 4 from " + from}));
  EXPECT_EQ(session.hostLog.messages, (std::vector<std::string>{"abcd"}));

  // The host's sends reach its one client, to everybody or to the record;
  // on the client the sender is none.
  EXPECT_TRUE(session.host->send("wxyz!", 5, nullptr, true));
  EXPECT_TRUE(session.host->send("to-you", 6, record, true));
  while (session.client->receive()) {
  }
  EXPECT_EQ(session.clientLog.lines,
            (std::vector<std::string>{"message 5 from none", "message 6 from none"}));
  EXPECT_EQ(session.clientLog.messages, (std::vector<std::string>{"wxyz!", "to-you"}));
}

TEST(NullNetwork, SendOutsideASessionOrToAnotherKindIsFalse) {
  // Nothing is lost silently: a send that goes nowhere says so.
  NullRef alone = makeNetwork();
  EXPECT_FALSE(alone->send("data", 4, nullptr, true));
  EXPECT_EQ(alone->queuedMessageCount(), 0u);

  LocalSession session;
  // A host exists here, but this client has not joined it, so having somebody to send to is not
  // enough.
  EXPECT_FALSE(session.client->send("data", 4, nullptr, true));
  // Hosting without a client: no peer.
  EXPECT_FALSE(session.host->send("data", 4, nullptr, true));
  session.joinClient();
  // A record made for another network's kind cannot name this host's client. The send must fail
  // without falling back to the joined client, whose queue therefore stays empty.
  Network::PlayerRecord foreign(TestNetwork::kind);
  EXPECT_FALSE(session.host->send("data", 4, &foreign, true));
  EXPECT_EQ(session.client->queuedMessageCount(), 0u);

  session.host->leave();
  // The client has not left and still counts as joined, but with no network hosting its message
  // has nowhere to go.
  EXPECT_FALSE(session.client->send("data", 4, nullptr, true));
}

// A hosting network that leaves lets its client go as a transport lets go of
// every player it hosts: its handler hears it, and holds no record the
// network has deleted.
TEST(NullNetwork, AHostThatLeavesTellsItsHandlerItsClientHasGone) {
  for (const bool byShutdown : {false, true}) {
    SCOPED_TRACE(byShutdown ? "shutdown" : "leave");
    LocalSession session;
    session.joinClient();
    // The host must take the join before it leaves, or it has no client to report as gone; the end
    // of this test shows that case.
    ASSERT_TRUE(session.host->receive());
    ASSERT_NE(session.host->clientRecord(), nullptr);
    // The id is kept as text because the record is deleted when the host leaves.
    const std::string clientId = session.hostLog.lastJoinedId;
    if (byShutdown)
      session.host->shutdown();
    else
      session.host->leave();
    EXPECT_EQ(session.hostLog.lines, (std::vector<std::string>{"joined " + clientId, "left " + clientId}));
    EXPECT_EQ(session.host->clientRecord(), nullptr);
    // Once only: leaving again finds nobody.
    session.host->leave();
    EXPECT_EQ(session.hostLog.lines.size(), 2u);
  }
  // A client whose join the host never took is nobody it has heard of.
  LocalSession session;
  session.joinClient();
  // Leaving also empties the host's queue, so the unread join can never reach the handler
  // afterwards.
  session.host->leave();
  EXPECT_TRUE(session.hostLog.lines.empty());
}

// Covers three ways for a session to end: the client leaves, the host leaves, and the host is
// initialised again. The side that acts changes at once, while the other learns of it at its next
// receive.
TEST(NullNetwork, LeavingIsReportedToThePeer) {
  {
    LocalSession session;
    session.joinClient();
    ASSERT_TRUE(session.host->receive());
    session.client->leave();
    EXPECT_EQ(NullNetwork::localClient(), nullptr);
    EXPECT_FALSE(session.client->inSession);
    // The client place is already free, but the host keeps its record until it takes this message.
    ASSERT_TRUE(session.host->receive());
    EXPECT_EQ(session.hostLog.lines.back().rfind("left ", 0), 0u);
    // The offsets skip the words: "left " has 5 characters and "joined " has 7. What remains is
    // the id, which must be the same in both lines.
    EXPECT_EQ(session.hostLog.lines.back().substr(5), session.hostLog.lines.front().substr(7));
    EXPECT_EQ(session.host->clientRecord(), nullptr);
  }
  {
    LocalSession session;
    session.joinClient();
    session.host->leave();
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
    // The join was still waiting in this queue, since the host never called receive; leaving threw
    // it away.
    EXPECT_EQ(session.host->queuedMessageCount(), 0u);
    ASSERT_TRUE(session.client->receive());
    EXPECT_EQ(session.clientLog.lines, (std::vector<std::string>{"lost"}));
  }
  {
    // Initialising a hosting network shuts it down first.
    LocalSession session;
    session.joinClient();
    session.host->initialise("");
    EXPECT_TRUE(session.host->initialised);
    EXPECT_FALSE(session.host->hosting);
    EXPECT_EQ(NullNetwork::localServer(), nullptr);
    ASSERT_TRUE(session.client->receive());
    EXPECT_EQ(session.clientLog.lines, (std::vector<std::string>{"lost"}));
  }
}

// A client whose host left stays the local client until it leaves, and
// its sends go to whichever network hosts now. That host never had it join:
// what it sends is taken off and reaches nobody, as a message of nobody in
// the session, until it joins.
TEST(NullNetwork, AHostHearsNothingFromAClientThatNeverJoinedIt) {
  LocalSession session;
  session.joinClient();
  ASSERT_TRUE(session.host->receive());
  session.host->leave();
  // The same object hosts anew, but its record of the client went with the old session.
  session.host->host("Again", "pw", &session.hostLog);
  // The log holds the joined and left lines of the first session. Without clearing it, the check
  // for silence below would fail.
  session.hostLog.lines.clear();
  ASSERT_TRUE(session.client->send("late", 4, nullptr, true));
  // The message is taken off, so the call answers true even though nobody hears it.
  EXPECT_TRUE(session.host->receive());
  EXPECT_EQ(session.host->clientRecord(), nullptr);
  EXPECT_TRUE(session.hostLog.lines.empty());

  // Once it has left and joined this host, it is heard.
  session.client->leave();
  session.joinClient();
  ASSERT_TRUE(session.client->send("heard", 5, nullptr, true));
  // Three messages are waiting: the client's leave, its join and its data. The host has no record
  // when the leave arrives and ignores it, which is why only two lines follow.
  while (session.host->receive()) {
  }
  ASSERT_EQ(session.hostLog.lines.size(), 2u);
  EXPECT_EQ(session.hostLog.lines[1], "message 5 from " + session.hostLog.lastJoinedId);
}

TEST(NullNetwork, ANetworkThatNeverJoinedDoesNotEndTheJoinedClient) {
  LocalSession session;
  // Before any client, a never-joined network's leave (initialise leaves
  // too) reaches the host, which has no client to forget.
  NullRef bystander = makeNetwork();
  bystander->leave();
  // One message comes from the initialise inside makeNetwork and one from the explicit leave.
  EXPECT_EQ(session.host->queuedMessageCount(), 2u);
  while (session.host->receive()) {
  }
  EXPECT_TRUE(session.hostLog.lines.empty());

  session.joinClient();
  ASSERT_TRUE(session.host->receive());
  ASSERT_NE(session.host->clientRecord(), nullptr);
  // Now another network holds the client place, so neither this initialise nor the release below
  // may send the host a client-left message.
  bystander->initialise("");
  bystander.reset();
  EXPECT_EQ(session.host->queuedMessageCount(), 0u);
  EXPECT_NE(session.host->clientRecord(), nullptr);
}

// Asking for sessions needs a host that is some other network. Having no host at all and being the
// host oneself fail with the same key.
TEST(NullNetwork, EnumerateGivesTheHostsSessionToAClientOnly) {
  NullRef alone = makeNetwork();
  std::vector<Network::Session*> sessions;
  EXPECT_EQ(keyThrownBy([&] { alone->enumerateSessions(sessions); }), "net_CinvalidOpServer");

  LocalSession session;
  EXPECT_EQ(keyThrownBy([&] { session.host->enumerateSessions(sessions); }), "net_CinvalidOpServer");
  // This changes the running session: the new name shows in the list, and the new password counts
  // for later joins.
  session.host->setSessionInfo("Renamed", "new", nullptr);
  // Outside hosting the info is not taken.
  session.client->setSessionInfo("Client", "x", nullptr);
  EXPECT_EQ(session.client->name, "");

  session.client->enumerateSessions(sessions);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->name, "Renamed");
  EXPECT_EQ(sessions[0]->kind, &NullNetwork::kind);
  // A clone of the test's own, used for the joins further down, after the list has served its
  // purpose.
  std::unique_ptr<Network::Session> kept(sessions[0]->clone());
  EXPECT_EQ(kept->name, "Renamed");
  EXPECT_EQ(static_cast<NullNetwork::NullSession*>(kept.get())->host, session.host.get());
  // This session was given no host and still equals the clone, so equality does not compare the
  // hosts. A session of another kind is not equal.
  NullNetwork::NullSession fresh;
  EXPECT_TRUE(kept->equals(fresh));
  EXPECT_FALSE(kept->equals(TestNetwork::TestSession()));

  // The old password no longer fits. The refusal still takes the client place, so the client has
  // to leave before it can try again.
  EXPECT_EQ(keyThrownBy([&] { session.client->join("pw", kept.get(), &session.clientLog); }),
            "net_incorrectPassword");
  session.client->leave();
  EXPECT_EQ(keyThrownBy([&] { session.client->join("new", kept.get(), &session.clientLog); }), "");
}

TEST(NullNetwork, KickOnlyWarnsAndLatencyIsZero) {
  LocalSession session;
  session.joinClient();
  ASSERT_TRUE(session.host->receive());
  Network::PlayerRecord foreign(TestNetwork::kind);
  // Created after the join, so that the count covers nothing but the calls below.
  ReportCapture warnings;
  session.host->kickPlayer(session.host->clientRecord());
  session.host->kickPlayer(nullptr);
  session.host->kickPlayer(&foreign);
  EXPECT_EQ(warnings.countContaining("Unimplemented kickplayer for null network"), 2u);
  // Three kicks give two warnings and no other report.
  EXPECT_EQ(warnings.count(), 2u);
  // The record stays and nothing is queued for the client, so a kick removes nobody.
  EXPECT_NE(session.host->clientRecord(), nullptr);
  EXPECT_EQ(session.client->queuedMessageCount(), 0u);
  EXPECT_EQ(session.host->getLatency(), 0);
  EXPECT_FALSE(session.host->isLobbyLaunched());
  EXPECT_TRUE(session.host->connectLobby(nullptr));
  EXPECT_TRUE(session.host->getLobbyPlayerName().isEmpty());
}

// The callback drops the last reference while receive is still running on that object. After the
// handler returns, receive must not touch its members or go on to the next message.
TEST(NullNetwork, AHandlerMayReleaseTheNetworkInsideACallback) {
  LocalSession session;
  session.joinClient();
  ASSERT_TRUE(session.host->receive());
  // Two messages are queued so that one is still waiting when the network goes; the log must show
  // only the first.
  session.host->send("bye!", 4, nullptr, true);
  session.host->send("more", 4, nullptr, true);
  // Here release belongs to unique_ptr and only gives up ownership, while the one in the callback
  // gives back the network's reference. Without this step the session's destructor would release
  // the network a second time.
  NullNetwork* client = session.client.release();
  session.clientLog.onMessage = [client] { client->release(); };
  EXPECT_TRUE(client->receive());
  EXPECT_EQ(session.clientLog.messages, (std::vector<std::string>{"bye!"}));
  EXPECT_EQ(NullNetwork::localClient(), nullptr);
}

}  // namespace
