#pragma once
// Non-blocking TCP and UDP sockets, polled from the game thread: no call
// ever waits, except waitReadable and waitConnected with the time the caller
// gives. The process uses one backend at a time (the system's, or a
// fault-injecting one that tests put in front of it). Every connect and send
// first passes the loopback-only guard (net_address.h), whatever the backend.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/net_address.h"

namespace plat {

using SocketId = int;
constexpr SocketId noSocket = -1;

enum class ConnectState { pending, connected, failed };

// What a send or receive did: bytes moved (> 0), nothing for now (0, the
// socket would block), or the connection is gone (-1: closed by the peer or
// failed).
using IoResult = long;

class SocketBackend {
 public:
  virtual ~SocketBackend() = default;

  // A listening TCP socket bound to the address (port 0: one the system
  // picks); bound receives the address taken. noSocket on failure.
  virtual SocketId tcpListen(const NetAddress& address, NetAddress* bound, std::string* error) = 0;
  // A waiting connection, or noSocket when none waits.
  virtual SocketId tcpAccept(SocketId listener, NetAddress* peer) = 0;
  // Starts a connection; it completes later (connectState).
  virtual SocketId tcpConnect(const NetAddress& address, std::string* error) = 0;
  virtual ConnectState connectState(SocketId socket) = 0;
  virtual IoResult send(SocketId socket, const void* data, std::size_t length) = 0;
  virtual IoResult receive(SocketId socket, void* data, std::size_t capacity) = 0;
  // A UDP socket bound to the address (port 0: any).
  virtual SocketId udpOpen(const NetAddress& address, std::string* error) = 0;
  virtual bool udpSendTo(SocketId socket, const void* data, std::size_t length, const NetAddress& to) = 0;
  // A datagram's length (0: none waiting; datagrams of no bytes are passed
  // over) and its sender.
  virtual long udpReceive(SocketId socket, void* data, std::size_t capacity, NetAddress* from) = 0;
  virtual void close(SocketId socket) = 0;
  // Waits at most the milliseconds for the socket to have something to
  // read (or to be closed or broken): not for room to send, which a
  // connected socket nearly always has. Used only by short bounded waits.
  virtual bool waitReadable(SocketId socket, int milliseconds) = 0;
  // Waits at most the milliseconds for a connect the socket started to
  // finish, connected or failed.
  virtual bool waitConnected(SocketId socket, int milliseconds) = 0;
};

// The system's sockets.
SocketBackend& systemSocketBackend();

// The backend in use (the system's unless a test set another); null
// restores the system's.
SocketBackend& socketBackend();
void setSocketBackend(SocketBackend* backend);

// The guarded entry points: each refuses a destination the loopback-only
// guard forbids, with the reason in error, before the backend sees it.
SocketId netConnect(const NetAddress& address, std::string* error);
bool netSendTo(SocketId socket, const void* data, std::size_t length, const NetAddress& to,
               std::string* error);
// Listeners in the loopback-only mode are bound to the loopback address of
// their family, whatever address was asked for.
SocketId netListen(const NetAddress& address, NetAddress* bound, std::string* error);
SocketId netUdpOpen(const NetAddress& address, std::string* error);

// A backend in front of another that fails what tests ask of it. Each
// counter is used up by one failed call.
class FaultInjectingBackend : public SocketBackend {
 public:
  explicit FaultInjectingBackend(SocketBackend& inner) : inner_(inner) {}

  int failListens = 0;
  // Only listens of this address family (4 or 6) fail; 0: any.
  int failListenFamily = 0;
  int failConnects = 0;
  // Connections that start but then fail.
  int failPendingConnects = 0;
  // Sends that report the connection gone.
  int breakSends = 0;
  // Receives that report the connection gone.
  int breakReceives = 0;
  // Sends that take at most this many bytes each (0: no limit), to drive
  // the buffering of partly sent frames.
  std::size_t sendLimit = 0;
  // Nothing moves: sends take nothing and receives find nothing, as on a
  // link that went silent.
  bool stallAll = false;
  // The same for one socket alone, as for a peer whose process stopped.
  SocketId stalledSocket = noSocket;
  // The socket of the last connect started.
  SocketId lastConnect = noSocket;
  int failUdpOpens = 0;
  int dropDatagrams = 0;
  // Every byte a send hands on is counted here.
  std::size_t bytesSent = 0;

  SocketId tcpListen(const NetAddress& address, NetAddress* bound, std::string* error) override;
  SocketId tcpAccept(SocketId listener, NetAddress* peer) override {
    return inner_.tcpAccept(listener, peer);
  }
  SocketId tcpConnect(const NetAddress& address, std::string* error) override;
  ConnectState connectState(SocketId socket) override;
  IoResult send(SocketId socket, const void* data, std::size_t length) override;
  IoResult receive(SocketId socket, void* data, std::size_t capacity) override;
  SocketId udpOpen(const NetAddress& address, std::string* error) override;
  bool udpSendTo(SocketId socket, const void* data, std::size_t length, const NetAddress& to) override;
  long udpReceive(SocketId socket, void* data, std::size_t capacity, NetAddress* from) override;
  void close(SocketId socket) override { inner_.close(socket); }
  bool waitReadable(SocketId socket, int milliseconds) override {
    return inner_.waitReadable(socket, milliseconds);
  }
  bool waitConnected(SocketId socket, int milliseconds) override {
    return inner_.waitConnected(socket, milliseconds);
  }

 private:
  SocketBackend& inner_;
  SocketId failingConnect_ = noSocket;
};

// Whether the machine can bind an IPv6 loopback socket.
bool ipv6LoopbackAvailable();

}  // namespace plat
