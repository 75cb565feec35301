/*
 * Turns typed text into IPv4 or IPv6 endpoints, prints them back, and decides which destinations
 * may be used. Parsing splits off the port and the zone, tries the numeric forms, and only then
 * asks a resolver; the results are normalised, stripped of duplicates and capped in number. The
 * resolver is the one piece of shared state, a process-wide pointer that falls back to the
 * system's when null. The loopback guard stands apart from parsing, so callers have to ask it
 * themselves before sending.
 */
#include "platform/net/net_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat {

bool NetAddress::operator==(const NetAddress& other) const { return port == other.port && sameHost(other); }

// Compares all sixteen bytes for IPv4 too, so the twelve unused ones must stay zero or equal
// addresses would differ.
bool NetAddress::sameHost(const NetAddress& other) const {
  return family == other.family && zone == other.zone && std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

// IPv6 needs the brackets to keep its colons apart from the port's. A zone is printed as its index
// even if it was typed as a name, and an address without a family gives just ":" and the port.
std::string NetAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = "";
  if (family == 4) inet_ntop(AF_INET, bytes, buffer, sizeof buffer);
  if (family == 6) inet_ntop(AF_INET6, bytes, buffer, sizeof buffer);
  if (family == 6) {
    const std::string zoneText = zone != 0 ? "%" + std::to_string(zone) : std::string();
    return "[" + std::string(buffer) + zoneText + "]:" + std::to_string(port);
  }
  return std::string(buffer) + ":" + std::to_string(port);
}

NetAddress NetAddress::loopback4(std::uint16_t port) {
  NetAddress address;
  address.family = 4;
  address.bytes[0] = 127;
  address.bytes[3] = 1;
  address.port = port;
  return address;
}

NetAddress NetAddress::loopback6(std::uint16_t port) {
  NetAddress address;
  address.family = 6;
  address.bytes[15] = 1;
  address.port = port;
  return address;
}

// The bytes stay zero, which is the wildcard address 0.0.0.0.
NetAddress NetAddress::any4(std::uint16_t port) {
  NetAddress address;
  address.family = 4;
  address.port = port;
  return address;
}

NetAddress NetAddress::any6(std::uint16_t port) {
  NetAddress address;
  address.family = 6;
  address.port = port;
  return address;
}

NetAddress NetAddress::broadcast4(std::uint16_t port) {
  NetAddress address;
  address.family = 4;
  std::memset(address.bytes, 0xFF, 4);
  address.port = port;
  return address;
}

namespace {

// Five digits at most keep the sum at or below 99999, so it cannot overflow before the range
// check. "65536" is refused, "00080" gives 80, and port is written only on success.
bool parsePort(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value > 65535) return false;
  port = std::uint16_t(value);
  return true;
}

// An IPv4 address in its IPv6 form (::ffff:a.b.c.d) becomes the IPv4
// address: the sockets of the IPv6 family take IPv6 peers only, so in that
// form it could be reached by nothing.
void unmapIPv4(NetAddress& address) {
  static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (address.family != 6 || std::memcmp(address.bytes, mapped, 12) != 0) return;
  // The four bytes are saved first because the whole array is then cleared; sameHost relies on the
  // rest being zero.
  std::uint8_t ipv4[4];
  std::memcpy(ipv4, address.bytes + 12, 4);
  std::memset(address.bytes, 0, sizeof address.bytes);
  std::memcpy(address.bytes, ipv4, 4);
  address.family = 4;
  address.zone = 0;
}

// The zone after the "%" of an IPv6 address: an interface index, or the
// name of an interface of this machine; false for neither.
bool parseZone(const std::string& text, std::uint32_t& zone) {
  // IF_NAMESIZE counts the terminating null, so a name must be shorter than it.
  if (text.empty() || text.size() >= IF_NAMESIZE) return false;
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    // Index 0 stands for no zone, so it cannot be asked for explicitly.
    if (value == 0 || value > 0xFFFFFFFFul) return false;
    zone = static_cast<std::uint32_t>(value);
    return true;
  }
  zone = if_nametoindex(text.c_str());
  return zone != 0;
}

std::vector<NetAddress> systemResolve(const std::string& host) {
  std::vector<NetAddress> found;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // With one socket type given, the system does not repeat each address for every type. The
  // sockets themselves need not be streams.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* entries = nullptr;
  // A failed lookup looks the same as an unknown name: an empty list.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &entries) != 0) return found;
  for (addrinfo* entry = entries; entry != nullptr; entry = entry->ai_next) {
    NetAddress address;
    if (entry->ai_family == AF_INET) {
      address.family = 4;
      std::memcpy(address.bytes, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
    } else if (entry->ai_family == AF_INET6) {
      address.family = 6;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      std::memcpy(address.bytes, &in6->sin6_addr, 16);
      address.zone = in6->sin6_scope_id;
    } else {
      continue;
    }
    found.push_back(address);
  }
  freeaddrinfo(entries);
  return found;
}

HostResolver hostResolver = nullptr;

}  // namespace

void setHostResolver(HostResolver resolver) { hostResolver = resolver; }

// Writes out only on success and error only on failure.
bool parseNetAddresses(const std::string& text, std::uint16_t defaultPort, std::vector<NetAddress>& out,
                       std::string* error) {
  std::string host = text;
  std::uint16_t port = defaultPort;
  const auto fail = [&](const char* why) {
    if (error) *error = "\"" + text + "\": " + why;
    return false;
  };
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return fail("no closing bracket");
    const std::string rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty() && (rest[0] != ':' || !parsePort(rest.substr(1), port))) return fail("bad port");
  } else if (std::count(host.begin(), host.end(), ':') == 1) {
    const std::size_t colon = host.find(':');
    if (!parsePort(host.substr(colon + 1), port)) return fail("bad port");
    host = host.substr(0, colon);
  }
  if (host.empty()) return fail("no host");
  // An IPv6 address's zone follows a "%".
  const std::size_t percent = host.find('%');
  std::uint32_t zone = 0;
  if (percent != std::string::npos) {
    // The zone is removed before the numeric parse, since inet_pton does not accept one.
    if (!parseZone(host.substr(percent + 1), zone)) return fail("unknown zone");
    host.resize(percent);
  }
  std::vector<NetAddress> found;
  NetAddress numeric;
  if (inet_pton(AF_INET6, host.c_str(), numeric.bytes) == 1) {
    numeric.family = 6;
    numeric.zone = zone;
    found.push_back(numeric);
  } else if (percent != std::string::npos) {
    return fail("a zone belongs to an IPv6 address only");
  } else if (inet_pton(AF_INET, host.c_str(), numeric.bytes) == 1) {
    numeric.family = 4;
    found.push_back(numeric);
  } else {
    found = hostResolver != nullptr ? hostResolver(host) : systemResolve(host);
  }
  std::vector<NetAddress> addresses;
  for (NetAddress address : found) {
    if (!address.valid()) continue;
    address.port = port;
    unmapIPv4(address);
    if (std::find(addresses.begin(), addresses.end(), address) != addresses.end()) continue;
    addresses.push_back(address);
    if (addresses.size() == maxNetAddresses) break;
  }
  if (addresses.empty()) return fail("unknown host");
  out = std::move(addresses);
  return true;
}

// Keeps the first address, the one the resolver prefers.
bool parseNetAddress(const std::string& text, std::uint16_t defaultPort, NetAddress& out,
                     std::string* error) {
  std::vector<NetAddress> addresses;
  if (!parseNetAddresses(text, defaultPort, addresses, error)) return false;
  out = addresses.front();
  return true;
}

// The mapped form is checked as well, because an address that did not come through
// parseNetAddresses may still carry it.
bool isLoopback(const NetAddress& address) {
  if (address.family == 4) return address.bytes[0] == 127;
  if (address.family != 6) return false;
  static const std::uint8_t one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(address.bytes, one, 16) == 0) return true;
  return std::memcmp(address.bytes, mapped, 12) == 0 && address.bytes[12] == 127;
}

// Reads the environment on every call, and only the exact value "1" turns the mode on.
bool loopbackOnly() {
  const char* value = std::getenv("KEZ_NET_LOOPBACK_ONLY");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// An address without a family is refused in either mode, before the loopback rule is considered.
bool destinationAllowed(const NetAddress& address, std::string* error) {
  if (!address.valid()) {
    if (error) *error = "no address to send to";
    return false;
  }
  if (!loopbackOnly() || isLoopback(address)) return true;
  if (error)
    *error =
        "refused to reach " + address.text() + ": KEZ_NET_LOOPBACK_ONLY=1 allows loopback addresses only";
  return false;
}

}  // namespace plat
