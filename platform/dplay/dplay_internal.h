#pragma once
// What the two halves of the session object share: the state of one
// connection, the process's list of objects and the layer's clock.

#include <cstdint>
#include <vector>

#include "platform/dplay/dplay.h"

namespace plat::dp {

struct IDirectPlay4A::Connection {
  SocketId socket = noSocket;
  NetAddress peer;
  FrameReader reader;
  std::vector<std::uint8_t> out;
  std::size_t outStart = 0;
  DPID player = 0;
  bool joined = false;
  // Refused: goes once its answer is out.
  bool closing = false;
  // A send found the connection gone: nothing more goes out on it, and the
  // next pump lets it go.
  bool broken = false;
  // What its messages waiting in the inbox take (see queuedCost); while it
  // is past maxQueuedBytes nothing more is read from the connection.
  std::size_t queuedBytes = 0;
  std::int64_t lastHeardMs = 0;
  std::int64_t lastPingMs = 0;
  std::vector<std::uint8_t> localData;
};

// Milliseconds of a steady clock: the layer's time-outs and pings only,
// never game state.
std::int64_t layerNowMs();
// Every object of the process, in order of creation.
std::vector<IDirectPlay4A*>& everyDirectPlayObject();

}  // namespace plat::dp
