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
  // When the connection joined, and when it last sent a ping: every stamp
  // this side has sent on it lies between the two.
  std::int64_t joinedMs = 0;
  std::int64_t lastPingMs = 0;
  std::vector<std::uint8_t> localData;
};

// Bytes read from one connection per pump, so that one busy peer cannot
// hold the game thread.
constexpr std::size_t readBudget = 4u << 20;

// What one connection's messages may take in the inbox before the layer
// takes no more frames from it and reads nothing more from it: room for a
// few of the largest messages. A peer that sends faster than its messages
// are taken is held back by its own connection (the frames it sent wait as
// bytes, then the system's buffers fill, then its sends), instead of
// filling this process's memory.
constexpr std::size_t maxQueuedBytes = 8u << 20;

// What a queued message takes: its bytes and its entry, so that a flood of
// empty messages counts too.
constexpr std::size_t queuedCost(std::size_t length) { return length + 64; }

// Connections still in their handshake that a host keeps at once, and of
// those, the ones it keeps from one machine (one address): a machine that
// opens connections and says nothing holds no more than its share, and a
// player elsewhere still gets in. Several players behind one router join a
// moment apart, each handshake lasting a round trip.
constexpr std::size_t maxHandshaking = 32;
constexpr std::size_t maxHandshakingPerMachine = 4;

// Discovery answers a host gives in a second to one asking address (its IP
// alone: whoever forges a sender picks any port) and to all of them. An
// answer is many times the size of a probe, and a probe's sender may be
// forged: the bounds keep the host from being made to flood somebody else.
// A search asks twice a second, so one machine can still run several.
constexpr int maxAnswersPerAsker = 8;
constexpr int maxAnswers = 128;
// The askers a host keeps count of at once.
constexpr std::size_t maxAskersCounted = 64;

// Milliseconds of a steady clock: the layer's time-outs and pings only,
// never game state.
std::int64_t layerNowMs();
// Every object of the process, in order of creation.
std::vector<IDirectPlay4A*>& everyDirectPlayObject();

}  // namespace plat::dp
