#pragma once
// Our stand-in for the session interface the engine's network is written
// against: COM start-up that always succeeds, and an IDirectPlay4A whose
// client-server sessions run over the socket layer (platform/net). Calls
// keep their shapes, flags and results; what happens underneath is ours:
//
// - A host listens on TCP (IPv4, and IPv6 where the machine has it) and
//   answers discovery probes on UDP at the same port. Its own player is the
//   server player, 1; every accepted client gets a fresh id from 2 up.
// - A join connects, sends the application id, the instance id and the
//   password, and Open answers DPERR_CONNECTING until the host's answer
//   (accept, wrong password, full) or a failure arrives.
// - Messages travel as length-prefixed frames, buffered per connection,
//   whole and in order. Create-player, destroy-player and session-lost
//   system messages are made on accept, on disconnect and on host loss.
// - Each side pings the other (-100/-101 messages) to measure the latency
//   and keep the session alive; silence beyond the time-out ends it.
//
// Nothing blocks and nothing runs on another thread: every object of the
// process is pumped (accept, read, answer, flush) whenever any of them is
// called, so a host and its clients in one process serve each other.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dplay/dplay_types.h"
#include "platform/dplay/dplay_wire.h"
#include "platform/net/net_address.h"
#include "platform/net/socket_backend.h"

namespace plat::dp {

// Values the Part leaves to the layer; tests shorten the times and use port
// 0 (a port the system picks) to host.
struct DirectPlaySettings {
  // The TCP and UDP port of sessions (a setting; this is its default).
  std::uint16_t port = 47700;
  int connectTimeoutMs = 5000;
  int pingIntervalMs = 1000;
  int sessionTimeoutMs = 15000;
};
DirectPlaySettings& directPlaySettings();

// Failures tests ask for; each counter is used up by one call.
struct DirectPlayFaults {
  int failSetPlayerData = 0;
  int failGetPlayerData = 0;
  int failGetMessageCount = 0;
  int failGetCaps = 0;
  // CreatePlayer answers this once when it is not S_OK.
  HRESULT createPlayerResult = S_OK;
  // GetCaps reports this latency when it is not negative.
  int latencyMs = -1;
};
DirectPlayFaults& directPlayFaults();

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Makes an IDirectPlay4A or an IDirectPlayLobby3A.
HRESULT CoCreateInstance(REFCLSID classId, void* outer, DWORD context, REFIID interfaceId, void** out);

class IDirectPlay4A {
 public:
  IDirectPlay4A();
  IDirectPlay4A(const IDirectPlay4A&) = delete;
  IDirectPlay4A& operator=(const IDirectPlay4A&) = delete;

  ULONG AddRef() { return ++references_; }
  ULONG Release();

  // The address bytes as the lobby's CreateAddress makes them.
  HRESULT InitializeConnection(const void* address, DWORD flags);
  HRESULT Open(DPSESSIONDESC2* description, DWORD flags);
  HRESULT Close();
  HRESULT CreatePlayer(DPID* id, DPNAME* name, void* event, void* data, DWORD dataSize, DWORD flags);
  HRESULT DestroyPlayer(DPID id);
  HRESULT EnumSessions(DPSESSIONDESC2* description, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback,
                       void* context, DWORD flags);
  HRESULT GetSessionDesc(void* buffer, DWORD* size);
  HRESULT SetSessionDesc(DPSESSIONDESC2* description, DWORD flags);
  HRESULT SetPlayerData(DPID id, void* data, DWORD size, DWORD flags);
  HRESULT GetPlayerData(DPID id, void* data, DWORD* size, DWORD flags);
  HRESULT SendEx(DPID from, DPID to, DWORD flags, void* data, DWORD size, DWORD priority, DWORD timeout,
                 void* context, DWORD* messageId);
  HRESULT GetMessageCount(DPID player, DWORD* count);
  HRESULT Receive(DPID* from, DPID* to, DWORD flags, void* buffer, DWORD* size);
  HRESULT GetCaps(DPCAPS* caps, DWORD flags);

  // For tests and the lobby stand-in: the TCP port a host listens on (0
  // when not hosting), the number of clients connected, and the last
  // failure's reason.
  std::uint16_t listeningPort() const { return port_; }
  std::size_t connectionCount() const { return connections_.size(); }
  const std::string& lastError() const { return lastError_; }
  // For tests: the id the host gives the next player that joins, as a host
  // running for years reaches it.
  void setNextPlayerId(DPID id) { nextPlayer_ = id; }

  // Accept, read, answer and flush on every object of the process.
  static void pumpAll();

 private:
  ~IDirectPlay4A();

  struct Connection;
  struct Queued {
    DPID from = 0;
    DPID to = 0;
    std::vector<std::uint8_t> bytes;
  };
  struct Found {
    SessionReply reply;
    // Where to join it, and where its answer came from.
    NetAddress address;
    NetAddress sender;
    std::int64_t seenMs = 0;
  };
  enum class Role { none, host, client };
  enum class JoinState { idle, connecting, handshaking, joined, failed, lost };

  void pump();
  void pumpHost(std::int64_t now);
  void pumpClient(std::int64_t now);
  void pumpDiscovery(std::int64_t now);
  // The probe socket of the address's family (noSocket when none is open).
  SocketId& probeSocketFor(const NetAddress& address);
  void closeProbeSockets();
  // Reads what arrived on the connection into its reader; false when the
  // connection is gone. With bytesShowLife, any byte that arrives counts as
  // hearing the peer: a message that takes the link longer than the time-out
  // to carry holds up the pings behind it, yet its peer is not silent.
  bool readInto(Connection& connection, std::int64_t now, bool bytesShowLife);
  bool flush(Connection& connection);
  // False when the connection is gone or its peer reads nothing: the frame
  // will not arrive.
  bool sendFrame(Connection& connection, FrameType type, const void* data, std::uint32_t length);
  // Handles a ping or pong; false for any other message.
  void handlePing(Connection& connection, const std::uint8_t* data, std::uint32_t length, std::int64_t now);
  void keepAlive(Connection& connection, std::int64_t now);
  void hostFrame(Connection& connection, std::uint8_t type, const std::uint8_t* payload, std::uint32_t length,
                 std::int64_t now, bool& drop);
  // keepData: the player's local data stays readable until its
  // destroy-player message is taken, so that what it sent before it went
  // still names it (not for a player the host destroys itself).
  void dropConnection(std::size_t index, bool keepData = true);
  // Whether a probe from the address may be answered now; counts the answer
  // when it may.
  bool mayAnswer(const NetAddress& asker, std::int64_t now);
  // The local data of a joined player, or of one that went and whose
  // destroy-player message still waits; null for any other id.
  std::vector<std::uint8_t>* playerData(DPID id);
  // The id for a player that joins: the next one that no player holds.
  DPID freePlayerId();
  void queueSystem(const void* message, std::size_t length);
  // Queues a message the connection brought.
  void queueMessage(Connection& connection, DPID from, const std::uint8_t* data, std::uint32_t length);
  // The connection a queued message came on, or null (a departed player).
  Connection* connectionOf(DPID from);
  // A message of the length from the player left the inbox: its connection
  // may be read from again.
  void takenFrom(DPID from, std::size_t length);
  HRESULT openHost(DPSESSIONDESC2* description);
  HRESULT openJoin(DPSESSIONDESC2* description);
  HRESULT continueJoin();
  // Starts the connection to the next address the join may try; false,
  // with the reason given, when none is left.
  bool connectNext();
  void fail(const std::string& reason);
  void closeSockets();
  std::int32_t playerCount() const;

  ULONG references_ = 1;
  bool initialised_ = false;
  // From InitializeConnection: the address text, parsed when not empty,
  // with every address a host name stands for.
  bool hasTarget_ = false;
  std::vector<NetAddress> targets_;
  std::uint16_t targetPort_ = 0;

  Role role_ = Role::none;
  DPSESSIONDESC2 description_;
  std::string sessionName_;
  std::string sessionPassword_;
  DPID localPlayer_ = 0;
  std::deque<Queued> inbox_;
  std::string lastError_;

  // Host.
  std::vector<SocketId> listeners_;
  std::vector<SocketId> discovery_;
  std::uint16_t port_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  // Players whose connection went while messages of theirs, and their
  // destroy-player message, still wait in the inbox.
  struct Departed {
    DPID player = 0;
    std::vector<std::uint8_t> localData;
  };
  std::vector<Departed> departed_;
  DPID nextPlayer_ = 2;
  std::int64_t lastLookMs_ = -1;
  // Discovery answers given in the current second, to each asking address
  // and in all (see maxAnswersPerAsker).
  struct Asker {
    NetAddress address;
    int answers = 0;
  };
  std::vector<Asker> askers_;
  int answers_ = 0;
  std::int64_t answerSecondMs_ = -1;
  // When this object was last pumped, or -1.
  std::int64_t lastPumpMs_ = -1;

  // Client.
  std::unique_ptr<Connection> server_;
  JoinState joinState_ = JoinState::idle;
  HRESULT joinResult_ = S_OK;
  std::int64_t joinDeadline_ = 0;
  // When the connect to the address being tried gives way to the next.
  std::int64_t connectDeadline_ = 0;
  // The addresses the join tries in turn while each refuses, and the next.
  std::vector<NetAddress> joinAddresses_;
  std::size_t nextJoinAddress_ = 0;
  DPID assignedPlayer_ = 0;
  std::string joinPassword_;
  GUID joinInstance_;

  // Enumeration.
  bool enumerating_ = false;
  // Where probes go: every address the target stands for (a name may stand
  // for an IPv6 and an IPv4 address of which the host answers on only one),
  // or the IPv4 broadcast. An address whose probe cannot go out is dropped.
  std::vector<NetAddress> probeTargets_;
  // One probe socket per family the targets need: IPv4, then IPv6.
  SocketId probeSockets_[2] = {noSocket, noSocket};
  // The application whose sessions the enumeration lists.
  GUID probeApplication_;
  std::int64_t lastProbeMs_ = 0;
  std::vector<Found> found_;

  // Half the last measured round trip, or -1.
  int latencyMs_ = -1;
};

}  // namespace plat::dp
