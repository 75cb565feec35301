/*
 * Puts a small layer of free functions over an interchangeable socket backend. Connects and
 * guarded datagrams are checked against the loopback-only rule, listeners are rewritten to fit it,
 * and the call then goes to the current backend. One backend makes the POSIX calls and converts
 * NetAddress to and from sockaddr at that edge; the other wraps a backend and spends counters to
 * fail chosen calls. Sockets are non-blocking from creation, so a connect is started first and its
 * outcome is asked for afterwards.
 */
#include "platform/net/socket_backend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Returns the size of the family's own struct, which the socket calls expect instead of the size
// of the storage. The port is swapped to network order, while the address bytes are copied as they
// stand and so must already be in that order.
socklen_t toSockaddr(const NetAddress& address, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  if (address.family == 4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port);
    std::memcpy(&in->sin_addr, address.bytes, 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(address.port);
  std::memcpy(&in6->sin6_addr, address.bytes, 16);
  in6->sin6_scope_id = address.zone;
  return sizeof(sockaddr_in6);
}

// A family that is neither IPv4 nor IPv6 leaves the address as its default constructor made it.
NetAddress fromSockaddr(const sockaddr_storage& storage) {
  NetAddress address;
  if (storage.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    address.family = 4;
    address.port = ntohs(in->sin_port);
    std::memcpy(address.bytes, &in->sin_addr, 4);
  } else if (storage.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    address.family = 6;
    address.port = ntohs(in6->sin6_port);
    std::memcpy(address.bytes, &in6->sin6_addr, 16);
    // A link-local peer is answered through the interface it came on.
    address.zone = in6->sin6_scope_id;
  }
  return address;
}

// Empty datagrams one udpReceive passes over before it answers none.
constexpr int maxEmptyDatagramsSkipped = 64;

// Reads errno, so it has to run before any call that may overwrite it.
std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int openSocket(const NetAddress& address, int type) {
  const int domain = address.family == 6 ? AF_INET6 : AF_INET;
  // Setting both flags at creation leaves no moment in which the socket could block or be
  // inherited by a program started from another thread.
  const int socket = ::socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return noSocket;
  if (domain == AF_INET6) {
    // One socket a family: an IPv6 socket never takes IPv4 peers.
    const int one = 1;
    // Must come before bind, after which the option can no longer change. It also lets an IPv4 and
    // an IPv6 listener hold the same port number side by side.
    setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  }
  return socket;
}

// Keeps no state of its own: a socket is a bare descriptor that belongs to the caller until it is
// passed to close.
class SystemBackend : public SocketBackend {
 public:
  SocketId tcpListen(const NetAddress& address, NetAddress* bound, std::string* error) override {
    const int socket = openSocket(address, SOCK_STREAM);
    if (socket < 0) {
      if (error) *error = systemError("socket");
      return noSocket;
    }
    const int one = 1;
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT;
    // it has to be set before bind.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage;
    const socklen_t size = toSockaddr(address, storage);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(socket, 16) != 0) {
      // The message is built before the close, which could replace the errno it reports.
      if (error) *error = systemError(("listen on " + address.text()).c_str());
      ::close(socket);
      return noSocket;
    }
    if (bound) {
      socklen_t length = sizeof storage;
      // Port 0 is settled only by bind, so the address is read back from the socket: asked for
      // port 0, the caller may learn 49731.
      getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
      *bound = fromSockaddr(storage);
    }
    return socket;
  }

  SocketId tcpAccept(SocketId listener, NetAddress* peer) override {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    const int socket =
        ::accept4(listener, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) return noSocket;
    const int one = 1;
    // Turns off Nagle's algorithm, which would hold small writes back until earlier ones are
    // acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (peer) *peer = fromSockaddr(storage);
    return socket;
  }

  SocketId tcpConnect(const NetAddress& address, std::string* error) override {
    const int socket = openSocket(address, SOCK_STREAM);
    if (socket < 0) {
      if (error) *error = systemError("socket");
      return noSocket;
    }
    const int one = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_storage storage;
    const socklen_t size = toSockaddr(address, storage);
    // EINPROGRESS is the normal answer of a non-blocking connect, so the socket is returned while
    // the handshake still runs.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&storage), size) != 0 && errno != EINPROGRESS) {
      if (error) *error = systemError(("connect to " + address.text()).c_str());
      ::close(socket);
      return noSocket;
    }
    return socket;
  }

  ConnectState connectState(SocketId socket) override {
    pollfd entry{socket, POLLOUT, 0};
    // A zero timeout makes this a mere look: a socket not yet writable, or a poll that fails,
    // counts as pending.
    if (::poll(&entry, 1, 0) <= 0) return ConnectState::pending;
    int problem = 0;
    socklen_t length = sizeof problem;
    // Writable only means that the attempt is over; SO_ERROR tells how it ended. Reading it also
    // clears it, so a failure must be acted on when first reported.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &problem, &length) != 0 || problem != 0)
      return ConnectState::failed;
    return ConnectState::connected;
  }

  IoResult send(SocketId socket, const void* data, std::size_t length) override {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    // May be less than length: if 600 of 1000 bytes are taken, the caller still has to send the
    // last 400.
    if (sent >= 0) return sent;
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  }

  IoResult receive(SocketId socket, void* data, std::size_t capacity) override {
    const ssize_t got = ::recv(socket, data, capacity, MSG_DONTWAIT);
    if (got > 0) return got;
    // recv gives 0 when the peer has closed, but 0 means "nothing yet" to callers, hence -1. A
    // capacity of 0 would read as closed too, so it must be positive.
    if (got == 0) return -1;
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  }

  SocketId udpOpen(const NetAddress& address, std::string* error) override {
    const int socket = openSocket(address, SOCK_DGRAM);
    if (socket < 0) {
      if (error) *error = systemError("socket");
      return noSocket;
    }
    const int one = 1;
    // Sending to an IPv4 broadcast address is refused without this option; IPv6 has no broadcast.
    if (address.family == 4) setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_storage storage;
    const socklen_t size = toSockaddr(address, storage);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&storage), size) != 0) {
      if (error) *error = systemError(("bind " + address.text()).c_str());
      ::close(socket);
      return noSocket;
    }
    return socket;
  }

  bool udpSendTo(SocketId socket, const void* data, std::size_t length, const NetAddress& to) override {
    sockaddr_storage storage;
    const socklen_t size = toSockaddr(to, storage);
    // True means the system took the whole datagram, not that it arrived. A full send buffer gives
    // false like any other error.
    return ::sendto(socket, data, length, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&storage), size) ==
           static_cast<ssize_t>(length);
  }

  long udpReceive(SocketId socket, void* data, std::size_t capacity, NetAddress* from) override {
    // A datagram of no bytes carries nothing and is passed over: answered
    // as it is, it would read as "none waiting" and end the caller's pass
    // over what waits, so that a trickle of them kept every other datagram
    // unread. A run of them longer than a pass takes still ends it.
    for (int skipped = 0; skipped < maxEmptyDatagramsSkipped; ++skipped) {
      sockaddr_storage storage{};
      // Reset on each round, because recvfrom overwrites it with the size of the sender's address.
      socklen_t length = sizeof storage;
      const ssize_t got =
          ::recvfrom(socket, data, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&storage), &length);
      if (got < 0) return 0;
      if (got == 0) continue;
      if (from) *from = fromSockaddr(storage);
      return got;
    }
    return 0;
  }

  void close(SocketId socket) override {
    if (socket >= 0) ::close(socket);
  }

  bool waitReadable(SocketId socket, int milliseconds) override {
    pollfd entry{socket, POLLIN, 0};
    // A hangup or an error wakes poll as well, so true does not promise data; the next receive
    // tells. A negative time would wait without limit.
    return ::poll(&entry, 1, milliseconds) > 0;
  }

  bool waitConnected(SocketId socket, int milliseconds) override {
    // A connect that finishes makes the socket writable; one that fails
    // reports an error, which poll gives whatever was asked.
    pollfd entry{socket, POLLOUT, 0};
    // True says only that the connect is over; connectState tells whether it succeeded.
    return ::poll(&entry, 1, milliseconds) > 0;
  }
};

// Not owned: a backend set here must outlive its use. Null stands for the system's.
SocketBackend* current = nullptr;

}  // namespace

SocketBackend& systemSocketBackend() {
  static SystemBackend backend;
  return backend;
}

SocketBackend& socketBackend() { return current != nullptr ? *current : systemSocketBackend(); }
void setSocketBackend(SocketBackend* backend) { current = backend; }

SocketId netConnect(const NetAddress& address, std::string* error) {
  if (!destinationAllowed(address, error)) return noSocket;
  return socketBackend().tcpConnect(address, error);
}

bool netSendTo(SocketId socket, const void* data, std::size_t length, const NetAddress& to,
               std::string* error) {
  // A refusal comes from the guard with its reason; a send that fails in the backend returns false
  // without adding any text.
  if (!destinationAllowed(to, error)) return false;
  return socketBackend().udpSendTo(socket, data, length, to);
}

namespace {

// Keeps family and port and swaps only the host: in loopback-only mode an IPv4 wildcard address
// with port 5000 becomes IPv4 loopback with port 5000.
NetAddress confined(const NetAddress& address) {
  if (!loopbackOnly() || isLoopback(address)) return address;
  return address.family == 6 ? NetAddress::loopback6(address.port) : NetAddress::loopback4(address.port);
}

}  // namespace

SocketId netListen(const NetAddress& address, NetAddress* bound, std::string* error) {
  return socketBackend().tcpListen(confined(address), bound, error);
}

SocketId netUdpOpen(const NetAddress& address, std::string* error) {
  return socketBackend().udpOpen(confined(address), error);
}

SocketId FaultInjectingBackend::tcpListen(const NetAddress& address, NetAddress* bound, std::string* error) {
  // A listen of another family does not use up the counter: with failListens 1 and
  // failListenFamily 6, an IPv4 listen passes through and the next IPv6 one fails.
  if (failListens > 0 && (failListenFamily == 0 || failListenFamily == address.family)) {
    --failListens;
    if (error) *error = "listen failed (injected)";
    return noSocket;
  }
  return inner_.tcpListen(address, bound, error);
}

SocketId FaultInjectingBackend::tcpConnect(const NetAddress& address, std::string* error) {
  if (failConnects > 0) {
    --failConnects;
    if (error) *error = "connect failed (injected)";
    return noSocket;
  }
  const SocketId socket = inner_.tcpConnect(address, error);
  lastConnect = socket;
  // The inner connect really starts and the caller gets a valid socket, which it must still close;
  // only connectState will report it failed.
  if (socket != noSocket && failPendingConnects > 0) {
    --failPendingConnects;
    failingConnect_ = socket;
  }
  return socket;
}

ConnectState FaultInjectingBackend::connectState(SocketId socket) {
  if (socket == failingConnect_) return ConnectState::failed;
  return inner_.connectState(socket);
}

IoResult FaultInjectingBackend::send(SocketId socket, const void* data, std::size_t length) {
  // Breaking comes before stalling, so a broken send is reported and counted down even while
  // everything is stalled.
  if (breakSends > 0) {
    --breakSends;
    return -1;
  }
  // stalledSocket is noSocket by default; without the first test, a call on noSocket would look
  // stalled instead of reaching the inner backend.
  if (stallAll || (socket != noSocket && socket == stalledSocket)) return 0;
  // With a limit of 100, a frame of 250 bytes needs at least three sends: 100, 100 and 50.
  if (sendLimit > 0 && length > sendLimit) length = sendLimit;
  const IoResult sent = inner_.send(socket, data, length);
  if (sent > 0) bytesSent += std::size_t(sent);
  return sent;
}

IoResult FaultInjectingBackend::receive(SocketId socket, void* data, std::size_t capacity) {
  if (breakReceives > 0) {
    --breakReceives;
    return -1;
  }
  // The inner backend is not asked, so bytes that arrive during a stall stay in the socket and can
  // be read once it is lifted.
  if (stallAll || (socket != noSocket && socket == stalledSocket)) return 0;
  return inner_.receive(socket, data, capacity);
}

SocketId FaultInjectingBackend::udpOpen(const NetAddress& address, std::string* error) {
  if (failUdpOpens > 0) {
    --failUdpOpens;
    if (error) *error = "bind failed (injected)";
    return noSocket;
  }
  return inner_.udpOpen(address, error);
}

bool FaultInjectingBackend::udpSendTo(SocketId socket, const void* data, std::size_t length,
                                      const NetAddress& to) {
  if (dropDatagrams > 0) {
    --dropDatagrams;
    // Reports success, since a sender cannot see a datagram lost on the way.
    return true;
  }
  return inner_.udpSendTo(socket, data, length, to);
}

long FaultInjectingBackend::udpReceive(SocketId socket, void* data, std::size_t capacity, NetAddress* from) {
  return inner_.udpReceive(socket, data, capacity, from);
}

bool ipv6LoopbackAvailable() {
  // Probed once and kept for the life of the process. It asks the system backend directly, so
  // injected failures cannot distort the answer, and port 0 avoids a clash with a port in use.
  static const bool available = [] {
    std::string error;
    const SocketId socket = systemSocketBackend().tcpListen(NetAddress::loopback6(0), nullptr, &error);
    if (socket == noSocket) return false;
    systemSocketBackend().close(socket);
    return true;
  }();
  return available;
}

}  // namespace plat
