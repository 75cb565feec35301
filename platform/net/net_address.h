#pragma once
// An IPv4 or IPv6 endpoint as the socket layer uses it, parsed from the text
// a player types ("127.0.0.1", "127.0.0.1:47700", "[::1]:47700", "::1",
// "localhost:47700", "[fe80::1%eth0]:47700"), and the loopback-only guard.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct NetAddress {
  // 4 or 6; 0 for no address.
  int family = 0;
  // Network byte order; IPv4 uses the first four bytes.
  std::uint8_t bytes[16]{};
  std::uint16_t port = 0;
  // The zone of an IPv6 link-local address: the index of the interface it
  // is reached through ("fe80::1%eth0"), 0 for none. Without it such an
  // address can be reached on no interface.
  std::uint32_t zone = 0;

  bool valid() const { return family == 4 || family == 6; }
  bool operator==(const NetAddress& other) const;
  // The same machine: the same address whatever the ports.
  bool sameHost(const NetAddress& other) const;
  // "127.0.0.1:47700", "[::1]:47700", or with a zone "[fe80::1%2]:47700".
  std::string text() const;

  static NetAddress loopback4(std::uint16_t port);
  static NetAddress loopback6(std::uint16_t port);
  static NetAddress any4(std::uint16_t port);
  static NetAddress any6(std::uint16_t port);
  static NetAddress broadcast4(std::uint16_t port);
};

// Parses an address with an optional port; without one the port is
// defaultPort. A host name is resolved (numeric forms first). An IPv6
// address may name its zone after a "%", by interface name or index. An IPv4
// address in its IPv6 form (::ffff:a.b.c.d) comes out as the IPv4 address.
// False, with a reason, for text that names no address.
bool parseNetAddress(const std::string& text, std::uint16_t defaultPort, NetAddress& out,
                     std::string* error = nullptr);

// The most addresses parseNetAddresses gives for one host name.
constexpr std::size_t maxNetAddresses = 8;

// As parseNetAddress, but every address a host name stands for, in the
// resolver's order of preference and each once (at most maxNetAddresses):
// a name such as "localhost" may stand for an IPv6 and an IPv4 address of
// which only one is listened on.
bool parseNetAddresses(const std::string& text, std::uint16_t defaultPort, std::vector<NetAddress>& out,
                       std::string* error = nullptr);

// What resolves a host name that is no numeric address: the addresses it
// stands for (their ports unset), in order of preference; none for an
// unknown name.
using HostResolver = std::vector<NetAddress> (*)(const std::string& host);
// The system's resolver unless a test set another; null restores the
// system's.
void setHostResolver(HostResolver resolver);

// 127.0.0.0/8 or ::1 (also ::ffff:127.x.y.z).
bool isLoopback(const NetAddress& address);

// Whether KEZ_NET_LOOPBACK_ONLY=1 is set: then nothing is sent to, connected
// to or listened on outside the loopback range. The test command sets it.
bool loopbackOnly();

// Whether a packet or connection may go to the address: always outside the
// loopback-only mode, else only for loopback addresses. error names the
// refused destination.
bool destinationAllowed(const NetAddress& address, std::string* error = nullptr);

}  // namespace plat
