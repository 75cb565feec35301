#pragma once
// Test support: the part of a socket backend that stands in for the system
// when a test or fuzz target plays one TCP peer by hand. A listen on IPv4
// succeeds at once and accepts that peer once; a connect reaches it and is
// connected at once; no UDP socket opens and no wait ever waits. What the
// peer sends and hears, and what a close does, are the user's.

#include <cstddef>
#include <string>

#include "platform/net/socket_backend.h"

class OnePeerSocketBackend : public plat::SocketBackend {
 public:
  static constexpr plat::SocketId listener = 100;
  static constexpr plat::SocketId peer = 101;

  plat::SocketId tcpListen(const plat::NetAddress& address, plat::NetAddress* bound, std::string*) override {
    if (address.family != 4) return plat::noSocket;
    if (bound) *bound = plat::NetAddress::loopback4(47700);
    return listener;
  }
  plat::SocketId tcpAccept(plat::SocketId socket, plat::NetAddress* from) override {
    if (socket != listener || accepted_) return plat::noSocket;
    accepted_ = true;
    if (from) *from = plat::NetAddress::loopback4(50000);
    return peer;
  }
  plat::SocketId tcpConnect(const plat::NetAddress&, std::string*) override { return peer; }
  plat::ConnectState connectState(plat::SocketId) override { return plat::ConnectState::connected; }
  plat::SocketId udpOpen(const plat::NetAddress&, std::string*) override { return plat::noSocket; }
  bool udpSendTo(plat::SocketId, const void*, std::size_t, const plat::NetAddress&) override { return false; }
  long udpReceive(plat::SocketId, void*, std::size_t, plat::NetAddress*) override { return 0; }
  bool waitReadable(plat::SocketId, int) override { return true; }
  bool waitConnected(plat::SocketId, int) override { return true; }

 private:
  bool accepted_ = false;
};
