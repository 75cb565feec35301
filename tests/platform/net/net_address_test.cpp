/*
 * Tests how text becomes network addresses and how the socket layer behaves on the loopback
 * interface. Typed text, or a host name answered by a stub resolver, is parsed into NetAddress
 * values, which are compared through their text form or used to listen, connect and send. The
 * resolver, the socket backend and the loopback guard's environment variable are settings shared
 * by the whole process, so a test that changes one has to put it back. Sockets are opened on port
 * 0 where the system may choose the port, and the loops that wait for them are bounded, so a
 * failure ends the test instead of hanging it.
 */
#include "platform/net/net_address.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <string>
#include <vector>

#include "platform/net/socket_backend.h"
#include "tests/support/environment_scope.h"

namespace {

using plat::NetAddress;

// The second argument of the parser, 47700, is the port used when the text names none.
TEST(NetAddress, ParsesTheFormsAPlayerTypes) {
  struct Case {
    const char* text;
    bool ok;
    int family;
    std::uint16_t port;
    const char* shown;
  };
  // Without brackets the colons of an IPv6 address leave no room for a port, so "::1" gets the
  // default one. 65536 is one more than a port can hold and must be refused, not wrapped to 0. In
  // "::ffff:7f00:1" the last two groups are the bytes 127, 0, 0 and 1.
  const Case cases[] = {
      {"127.0.0.1", true, 4, 47700, "127.0.0.1:47700"},
      {"127.0.0.1:5000", true, 4, 5000, "127.0.0.1:5000"},
      {"::1", true, 6, 47700, "[::1]:47700"},
      {"[::1]:6000", true, 6, 6000, "[::1]:6000"},
      {"[::1]", true, 6, 47700, "[::1]:47700"},
      {"127.0.0.1:65536", false, 0, 0, ""},
      {"127.0.0.1:", false, 0, 0, ""},
      {"127.0.0.1:x1", false, 0, 0, ""},
      {"[::1", false, 0, 0, ""},
      {"[::1]x", false, 0, 0, ""},
      {"", false, 0, 0, ""},
      {":80", false, 0, 0, ""},
      // An IPv4 address written in IPv6 form names that IPv4 address.
      {"[::ffff:127.0.0.1]:5000", true, 4, 5000, "127.0.0.1:5000"},
      {"::ffff:7f00:1", true, 4, 47700, "127.0.0.1:47700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NetAddress address;
    std::string error;
    ASSERT_EQ(plat::parseNetAddress(c.text, 47700, address, &error), c.ok) << error;
    if (!c.ok) {
      // A refusal has to come with a message; the address is not looked at then.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(address.family, c.family);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.text(), c.shown);
  }
}

// A name that stands for the IPv6 and the IPv4 loopback address, twice
// over and once in IPv6 form, and then for more than are kept.
std::vector<NetAddress> manyHomes(const std::string& host) {
  // Any other name gets an empty list, which the parser has to report as an unknown host.
  std::vector<NetAddress> found;
  if (host != "manyhomes") return found;
  NetAddress mapped = NetAddress::loopback6(0);
  mapped.bytes[10] = mapped.bytes[11] = 0xFF;
  mapped.bytes[12] = 127;
  mapped.bytes[15] = 1;
  found = {NetAddress::loopback6(0), NetAddress::loopback4(0), mapped, NetAddress::loopback6(0)};
  // Adds 18 addresses ending in 2 to 19. With the first four entries that makes 22, of which 20
  // are different, still more than the parser keeps.
  for (std::uint8_t last = 2; last < 20; ++last) {
    NetAddress other = NetAddress::loopback4(0);
    other.bytes[3] = last;
    found.push_back(other);
  }
  return found;
}

TEST(NetAddress, AHostNameGivesEveryAddressItStandsForInOrderAndOnce) {
  // The stub stays in force for the whole process, so all parsing is done before it is taken out
  // again, and the checks follow after that. A failed ASSERT leaves the test at once and would
  // otherwise hand the stub to later tests.
  plat::setHostResolver(manyHomes);
  std::vector<NetAddress> addresses;
  std::string error;
  const bool parsed = plat::parseNetAddresses("manyhomes:5000", 47700, addresses, &error);
  NetAddress first;
  // The single-address form takes the first address of the list, here the IPv6 one.
  const bool parsedFirst = plat::parseNetAddress("manyhomes", 47700, first);
  std::vector<NetAddress> none;
  const bool parsedUnknown = plat::parseNetAddresses("nowhere", 47700, none, &error);
  plat::setHostResolver(nullptr);
  ASSERT_TRUE(parsed) << error;
  // The list is cut at the limit after repeats are dropped. Entry 0 is the IPv6 loopback address
  // and entry n after it ends in n, so entry 7 ends in 7; a repeat left in would shift these
  // places.
  ASSERT_EQ(addresses.size(), plat::maxNetAddresses);
  EXPECT_EQ(addresses[0].text(), "[::1]:5000");
  EXPECT_EQ(addresses[1].text(), "127.0.0.1:5000");
  EXPECT_EQ(addresses[2].text(), "127.0.0.2:5000");
  EXPECT_EQ(addresses[7].text(), "127.0.0.7:5000");
  ASSERT_TRUE(parsedFirst);
  EXPECT_EQ(first.text(), "[::1]:47700");
  EXPECT_FALSE(parsedUnknown);
  EXPECT_NE(error.find("unknown host"), std::string::npos);
  // A numeric address stands for itself alone.
  ASSERT_TRUE(plat::parseNetAddresses("[::1]:6000", 47700, addresses));
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].text(), "[::1]:6000");
}

// A link-local address is reached through one interface: its zone, by
// index or by the name of an interface of this machine, stays with it (the
// index of "lo" is the system's answer). Two zones are two addresses.
TEST(NetAddress, AnIPv6ZoneStaysWithTheAddress) {
  // if_nametoindex gives 0 for an interface it can't find, so 0 here means that the machine has no
  // "lo" and the cases below can't work.
  const std::string lo = std::to_string(if_nametoindex("lo"));
  ASSERT_NE(lo, "0");
  struct Case {
    std::string text;
    bool ok;
    std::string shown;
  };
  // A zone given by name is shown as its index. A numeric zone such as 7 is expected to be kept as
  // written; the test does not look for such an interface. An empty zone, zone 0, an unknown name
  // and a zone on an IPv4 address are refused.
  const Case cases[] = {
      {"fe80::1%lo", true, "[fe80::1%" + lo + "]:47700"},
      {"[fe80::1%lo]:6000", true, "[fe80::1%" + lo + "]:6000"},
      {"[fe80::fc:ff:fe00:1%7]:6000", true, "[fe80::fc:ff:fe00:1%7]:6000"},
      {"[::1%lo]:6000", true, "[::1%" + lo + "]:6000"},
      {"fe80::1", true, "[fe80::1]:47700"},
      {"fe80::1%", false, ""},
      {"fe80::1%0", false, ""},
      {"[fe80::1%no-such-interface]:6000", false, ""},
      {"127.0.0.1%lo", false, ""},
      {"[127.0.0.1%1]:6000", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<NetAddress> addresses;
    std::string error;
    ASSERT_EQ(plat::parseNetAddresses(c.text, 47700, addresses, &error), c.ok) << error;
    if (!c.ok) continue;
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].text(), c.shown);
  }
  NetAddress one;
  NetAddress other;
  ASSERT_TRUE(plat::parseNetAddress("[fe80::1%1]:6000", 47700, one));
  ASSERT_TRUE(plat::parseNetAddress("[fe80::1%2]:6000", 47700, other));
  // The two differ in nothing but the zone, so equality has to compare it as well.
  EXPECT_FALSE(one == other);
}

// A host named with a zone reached over loopback: the zone goes with the
// connect, and the loopback address answers as it does without one.
TEST(NetAddress, AZonedLoopbackAddressConnects) {
  if (!plat::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback";
  std::string error;
  NetAddress bound;
  // Port 0 lets the system pick a free port; bound reports which one, and the text to parse is
  // built from it.
  const plat::SocketId listener = plat::netListen(NetAddress::loopback6(0), &bound, &error);
  ASSERT_NE(listener, plat::noSocket) << error;
  NetAddress zoned;
  ASSERT_TRUE(plat::parseNetAddress("[::1%lo]:" + std::to_string(bound.port), 47700, zoned, &error)) << error;
  const plat::SocketId socket = plat::netConnect(zoned, &error);
  ASSERT_NE(socket, plat::noSocket) << error;
  // netConnect may return while the connect is still under way, so its end is waited for before
  // the state is read.
  EXPECT_TRUE(plat::socketBackend().waitConnected(socket, 5000));
  EXPECT_EQ(plat::socketBackend().connectState(socket), plat::ConnectState::connected);
  plat::socketBackend().close(socket);
  plat::socketBackend().close(listener);
}

TEST(NetAddress, TheLoopbackRangeIsAllOf127AndTheOneIPv6Address) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},        {"127.255.0.9", true}, {"128.0.0.1", false}, {"10.0.0.1", false},
      {"255.255.255.255", false}, {"::1", true},         {"::2", false},       {"::ffff:127.0.0.5", true},
      {"::ffff:10.0.0.1", false}, {"fe80::1", false},    {"0.0.0.0", false},
  };
  for (const auto& [text, loopback] : cases) {
    SCOPED_TRACE(text);
    NetAddress address;
    ASSERT_TRUE(plat::parseNetAddress(text, 1, address));
    EXPECT_EQ(plat::isLoopback(address), loopback);
  }
}

TEST(NetAddress, TheGuardRefusesEveryOtherDestinationWhileSet) {
  EnvironmentScope environment;
  // The guard follows the variable as it stands at each call: the same test turns it off further
  // down and gets another answer.
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  ASSERT_TRUE(plat::loopbackOnly());
  std::string error;
  EXPECT_TRUE(plat::destinationAllowed(NetAddress::loopback4(1), &error));
  EXPECT_TRUE(plat::destinationAllowed(NetAddress::loopback6(1), &error));
  EXPECT_FALSE(plat::destinationAllowed(NetAddress::broadcast4(47700), &error));
  // The message must name both the refused destination and the setting that refused it, so that a
  // user can find the cause.
  EXPECT_NE(error.find("255.255.255.255:47700"), std::string::npos);
  EXPECT_NE(error.find("KEZ_NET_LOOPBACK_ONLY=1"), std::string::npos);
  // Refused before any socket exists: a connect, and a datagram.
  NetAddress outside;
  // This address belongs to a block reserved for documentation.
  ASSERT_TRUE(plat::parseNetAddress("192.0.2.7:9", 0, outside));
  EXPECT_EQ(plat::netConnect(outside, &error), plat::noSocket);
  // Opening a UDP socket on any interface is allowed under the guard; it is the send to an outside
  // destination that is refused.
  const plat::SocketId udp = plat::netUdpOpen(NetAddress::any4(0), &error);
  ASSERT_NE(udp, plat::noSocket);
  EXPECT_FALSE(plat::netSendTo(udp, "x", 1, NetAddress::broadcast4(47700), &error));
  plat::socketBackend().close(udp);
  // A listener asked for every interface is kept to the loopback address.
  NetAddress bound;
  const plat::SocketId listener = plat::netListen(NetAddress::any4(0), &bound, &error);
  ASSERT_NE(listener, plat::noSocket);
  EXPECT_TRUE(plat::isLoopback(bound));
  plat::socketBackend().close(listener);
  environment.set("KEZ_NET_LOOPBACK_ONLY", "0");
  // The value "0" turns the guard off, so being set is not enough. Only the question is asked
  // here; nothing is sent to the outside address.
  EXPECT_TRUE(plat::destinationAllowed(outside, &error));
}

TEST(SocketBackend, TheFaultInjectingBackendFailsWhatItIsAsked) {
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  plat::FaultInjectingBackend faults(plat::systemSocketBackend());
  // From here the plat::net functions go through the wrapper, which passes on to the system
  // backend what it is not told to fail. It is a local object, so the default backend has to be
  // back in place before the test ends.
  plat::setSocketBackend(&faults);
  std::string error;
  // The counter is used up by the call it fails: the first listen fails and the next one works.
  // failConnects is tested the same way.
  faults.failListens = 1;
  EXPECT_EQ(plat::netListen(NetAddress::loopback4(0), nullptr, &error), plat::noSocket);
  NetAddress bound;
  const plat::SocketId listener = plat::netListen(NetAddress::loopback4(0), &bound, &error);
  ASSERT_NE(listener, plat::noSocket);
  faults.failConnects = 1;
  EXPECT_EQ(plat::netConnect(bound, &error), plat::noSocket);
  const plat::SocketId socket = plat::netConnect(bound, &error);
  ASSERT_NE(socket, plat::noSocket);
  plat::SocketId accepted = plat::noSocket;
  // An accept gives noSocket as long as no connection has arrived, so it is tried again after each
  // short wait, up to 2000 times.
  for (int i = 0; i < 2000 && accepted == plat::noSocket; ++i) {
    faults.waitReadable(listener, 1);
    accepted = faults.tcpAccept(listener, nullptr);
  }
  ASSERT_NE(accepted, plat::noSocket);
  // Caps a send at 3 bytes: of "hello" only "hel" goes out, and the caller learns of the short
  // write from the result.
  faults.sendLimit = 3;
  EXPECT_EQ(faults.send(socket, "hello", 5), 3);
  faults.breakSends = 1;
  EXPECT_EQ(faults.send(socket, "lo", 2), -1);
  // The injected failure must leave the waiting bytes alone; the receive further down still finds
  // them.
  faults.breakReceives = 1;
  char buffer[8];
  EXPECT_EQ(faults.receive(accepted, buffer, sizeof buffer), -1);
  for (int i = 0; i < 2000 && !faults.waitReadable(accepted, 1); ++i) {
  }
  // Exactly the 3 bytes of "hel": the broken send delivered nothing and the broken receive took
  // nothing away.
  EXPECT_EQ(faults.receive(accepted, buffer, sizeof buffer), 3);
  // Unlike failConnects, this lets netConnect return a socket and makes the failure show up later,
  // when the state is asked for.
  faults.failPendingConnects = 1;
  const plat::SocketId failing = plat::netConnect(bound, &error);
  ASSERT_NE(failing, plat::noSocket);
  EXPECT_EQ(faults.connectState(failing), plat::ConnectState::failed);
  faults.close(failing);
  plat::setSocketBackend(nullptr);
  // The sockets outlive the wrapper and are closed through the backend now in place.
  for (plat::SocketId s : {listener, socket, accepted}) plat::socketBackend().close(s);
}

// A connected socket has room to send at once: a wait for something to
// read must not end for that, only for bytes (or the connect's end, asked
// for on its own).
TEST(SocketBackend, AWaitForBytesIsNotEndedByRoomToSend) {
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  plat::SocketBackend& backend = plat::systemSocketBackend();
  NetAddress bound;
  const plat::SocketId listener = plat::netListen(NetAddress::loopback4(0), &bound, nullptr);
  ASSERT_NE(listener, plat::noSocket);
  const plat::SocketId socket = plat::netConnect(bound, nullptr);
  ASSERT_NE(socket, plat::noSocket);
  // Ends when the connect is no longer pending, whether it worked or failed; the check after the
  // loop tells which.
  for (int i = 0; i < 2000 && backend.connectState(socket) == plat::ConnectState::pending; ++i)
    backend.waitConnected(socket, 1);
  ASSERT_EQ(backend.connectState(socket), plat::ConnectState::connected);
  EXPECT_TRUE(backend.waitConnected(socket, 0));
  plat::SocketId accepted = plat::noSocket;
  for (int i = 0; i < 2000 && accepted == plat::noSocket; ++i) {
    backend.waitReadable(listener, 1);
    accepted = backend.tcpAccept(listener, nullptr);
  }
  ASSERT_NE(accepted, plat::noSocket);
  // With a wait of 0 this asks about the present moment: the socket is connected and could send,
  // but no byte has come in yet.
  EXPECT_FALSE(backend.waitReadable(socket, 0));
  ASSERT_EQ(backend.send(accepted, "x", 1), 1);
  bool readable = false;
  for (int i = 0; i < 2000 && !readable; ++i) readable = backend.waitReadable(socket, 1);
  EXPECT_TRUE(readable);
  for (plat::SocketId s : {listener, socket, accepted}) backend.close(s);
}

// A datagram of no bytes carries nothing: it must not read as "none
// waiting", which ends a reader's pass over what waits and so left the
// datagrams behind it (a discovery probe) unread for as long as empty ones
// kept coming first.
TEST(SocketBackend, AnEmptyDatagramHidesNoneBehindIt) {
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  plat::SocketBackend& backend = plat::systemSocketBackend();
  std::string error;
  // A port that was just free, for the receiver.
  NetAddress bound;
  // The UDP open reports no port, so a listener on port 0 finds one and is closed again before the
  // receiver takes the same number.
  const plat::SocketId free = plat::netListen(NetAddress::loopback4(0), &bound, &error);
  ASSERT_NE(free, plat::noSocket) << error;
  backend.close(free);
  const plat::SocketId receiver = plat::netUdpOpen(NetAddress::loopback4(bound.port), &error);
  ASSERT_NE(receiver, plat::noSocket) << error;
  const plat::SocketId sender = plat::netUdpOpen(NetAddress::loopback4(0), &error);
  ASSERT_NE(sender, plat::noSocket) << error;
  const NetAddress to = NetAddress::loopback4(bound.port);
  // Three empty datagrams go ahead of the one with content, so a reader that took the first for
  // "none waiting" would get 0 in the receive below, not 5.
  for (int empty = 0; empty < 3; ++empty) ASSERT_TRUE(plat::netSendTo(sender, "", 0, to, &error)) << error;
  ASSERT_TRUE(plat::netSendTo(sender, "probe", 5, to, &error)) << error;
  ASSERT_TRUE(backend.waitReadable(receiver, 2000));
  char datagram[16];
  NetAddress from;
  EXPECT_EQ(backend.udpReceive(receiver, datagram, sizeof datagram, &from), 5);
  EXPECT_TRUE(plat::isLoopback(from));
  // A result of 0 is kept for an empty queue: the three empty datagrams were passed over in the
  // call before and must not turn up here.
  EXPECT_EQ(backend.udpReceive(receiver, datagram, sizeof datagram, &from), 0) << "nothing more waits";
  for (plat::SocketId s : {receiver, sender}) backend.close(s);
}

}  // namespace
