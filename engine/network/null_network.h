#pragma once
// The network inside one process: a local host and a local client joined
// through in-memory queues. Every single-player game and the hosting
// player's own client talk through it. At most one local host and one local
// client exist in the process at a time; they, and the one session record
// that describes the host, are process-wide.
//
// Every message arrives, whole and in order; a send to the peer is a copy
// of the bytes appended to the peer's queue, and the peer's receive takes
// it off.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/network/network.h"

class NullNetwork : public Network {
 public:
  // The kind tag of the null network's records and sessions: "NullNetwork".
  static const Kind kind;

  // The session a client enumerates: the local host's.
  class NullSession : public Session {
   public:
    NullSession() : Session(NullNetwork::kind) {}
    // Copies the kind, the name and the host; the other fields start at 0.
    Session* clone() const override;
    // Any two null sessions are the same: there is only one local host.
    bool equals(const Session& other) const override;

    NullNetwork* host = nullptr;
  };

  // What one queue entry is: data from the peer, or news of it.
  enum MessageType : std::int16_t { data = 0, clientJoined = 1, clientLeft = 2, hostLeft = 3 };

  NullNetwork() = default;
  // Shuts down: the peer hears that this network left.
  ~NullNetwork() override;

  String className() const override { return "NullNetwork"; }

  bool isLobbyLaunched() override { return false; }
  bool connectLobby(Handler*) override { return true; }
  String getLobbyPlayerName() override { return String(); }

  // The address is not used.
  void initialise(const String& address) override;
  void shutdown() override;
  // Throws "net_CnotConnected" before initialise and "net_ChasLocalServer"
  // while the process has a local host (this one included).
  bool host(const String& name, const String& password, Handler* handler) override;
  // Checks in order: "net_CnotConnected", "net_CnoLocalServer",
  // "net_ChasLocalClient", "net_CinvalidOpServer" (this network hosts),
  // "net_CinvalidSession" (a session of another kind). From then on this
  // network is the local client, also when the password differs from the
  // host's ("net_incorrectPassword"), until it leaves or shuts down.
  void join(const String& password, const Session* session, Handler* handler) override;
  // The peer hears of it; this network's queue goes, and a host's client
  // record, of which its handler hears (playerLeft) once the network has
  // left.
  void leave() override;
  // The local host's session, under its current name; throws
  // "net_CinvalidOpServer" on the host and when there is no local host.
  void enumerateSessions(std::vector<Session*>& out) override;
  // Takes the name and password while hosting; the settings are not kept.
  void setSessionInfo(const String& name, const String& password, const SessionSettings* settings) override;
  // To the one peer, whatever record is named (a host has one client).
  // False outside a session, without a peer, or for a record of another
  // kind.
  bool send(const void* data, std::int32_t length, PlayerRecord* to, bool guaranteed) override;
  // Data of three bytes or less is taken off and dropped, and so is data
  // that reaches a host before any client joined it.
  bool receive() override;
  std::int32_t getLatency() override { return 0; }
  // Only warns: a kick has no meaning inside one process.
  void kickPlayer(PlayerRecord* player) override;

  // The process's local host and local client, or null.
  static NullNetwork* localServer();
  static NullNetwork* localClient();

  // Entries waiting in this network's queue.
  std::size_t queuedMessageCount() const { return queue_.size(); }
  // The host's record of its client, or null.
  PlayerRecord* clientRecord() const { return clientRecord_; }

 private:
  struct QueuedMessage {
    MessageType type;
    std::vector<std::uint8_t> bytes;
  };

  void post(MessageType type, const void* data = nullptr, std::int32_t length = 0);

  std::deque<QueuedMessage> queue_;
  Handler* handler_ = nullptr;
  // Host side only: the one client's record, owned.
  PlayerRecord* clientRecord_ = nullptr;
};
