#pragma once
// The engine's session interface: one object reaches one kind of transport,
// hosts or joins one session on it, lists the sessions it can see, sends
// byte messages to players and hands what arrives to its Handler. A message
// is an opaque run of bytes; the game reads its first 32-bit word as its id.
//
// Everything runs on the program's one thread: a network never calls back
// on its own. Its handler hears from it only inside `receive`, which the
// owner calls when it polls.
//
// Failures of initialise, host, join and enumerateSessions throw XNetwork
// with a text key; keys beginning "net_C" are the layer's own state errors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/object/object.h"
#include "engine/string/string.h"

class Network : public Object {
 public:
  // The kind of transport a record belongs to. Each network kind owns one
  // Kind object, and records compare kinds by its address.
  struct Kind {
    const char* name;
  };

  // A remote player as one network sees it. The network creates the record
  // when the player arrives and deletes it when the player is gone; the
  // handler compares records by identity and hands them back to send and
  // kickPlayer. The id is what the game publishes and compares across the
  // session (its lobby records carry 32 bits), so it is a number, never an
  // address: non-zero and unique within the process.
  class PlayerRecord {
   public:
    explicit PlayerRecord(const Kind& kind);
    PlayerRecord(const PlayerRecord&) = delete;
    PlayerRecord& operator=(const PlayerRecord&) = delete;
    virtual ~PlayerRecord();

    const Kind* const kind;
    const std::uint32_t id;

    // For tests: the id the count has reached, as a host running for years
    // reaches it.
    static void setLastId(std::uint32_t id);
  };

  // Four words the host publishes with its session.
  struct SessionSettings {
    std::array<std::uint32_t, 4> words{};
    bool operator==(const SessionSettings&) const = default;
  };

  // One session a network can see. The records enumerateSessions hands out
  // belong to the network and last until its next enumerateSessions or its
  // destruction; a caller that keeps one keeps a clone.
  class Session {
   public:
    explicit Session(const Kind& kind) : kind(&kind) {}
    Session(const Session&) = default;
    Session& operator=(const Session&) = default;
    virtual ~Session() = default;

    // A new heap copy, owned by the caller.
    virtual Session* clone() const = 0;
    // Whether both name the same session.
    virtual bool equals(const Session& other) const = 0;

    const Kind* kind;
    String name;
    std::uint8_t passwordRequired = 0;
    std::int32_t currentPlayers = 0;
    std::int32_t maxPlayers = 0;
    SessionSettings settings;
  };

  // What arrives on a network, reported from inside its `receive`. A
  // handler may leave or shut the network down inside a callback.
  class Handler {
   public:
    virtual ~Handler() = default;
    // A remote player joined the hosted session.
    virtual void playerJoined(PlayerRecord* player) = 0;
    // The player left; its record is deleted after the call.
    virtual void playerLeft(PlayerRecord* player) = 0;
    // The joined session ended.
    virtual void sessionLost() = 0;
    // A message of at least four bytes. The sender is the player's record on
    // a hosting network and none on a joined one (only the host sends to
    // it). The bytes are valid during the call only.
    virtual void handleMessage(const void* data, std::int32_t length, PlayerRecord* from) = 0;
  };

  // The most messages one poll of a session role takes from one network. A
  // peer may send faster than its messages are handled; what arrives past
  // this waits for the next poll, so that the poll ends and the game thread
  // goes on.
  static constexpr std::size_t maxMessagesPerPoll = 4096;

  String className() const override { return "Network"; }

  // Whether an external lobby set the session up.
  virtual bool isLobbyLaunched() = 0;
  virtual bool connectLobby(Handler* handler) = 0;
  virtual String getLobbyPlayerName() = 0;

  // Prepares the transport; an initialised network is shut down first.
  virtual void initialise(const String& address) = 0;
  // Leaves the session and releases the transport.
  virtual void shutdown() = 0;
  // Opens a session under the name and password (empty: none); the handler
  // hears of its players.
  virtual bool host(const String& name, const String& password, Handler* handler) = 0;
  // Joins a session: the one given, or the transport's own choice for none.
  virtual void join(const String& password, const Session* session, Handler* handler) = 0;
  virtual void leave() = 0;
  // The sessions this network can see.
  virtual void enumerateSessions(std::vector<Session*>& out) = 0;
  // A hosting network publishes a new name, password and settings.
  virtual void setSessionInfo(const String& name, const String& password,
                              const SessionSettings* settings) = 0;
  // Sends a copy of the bytes to the player (none: to the host, or to
  // everybody when hosting). False when nothing could be sent, also outside
  // a session: nothing is ever dropped silently.
  virtual bool send(const void* data, std::int32_t length, PlayerRecord* to, bool guaranteed) = 0;
  // Takes one arrived message or event and reports it to the handler; false
  // when nothing was waiting.
  virtual bool receive() = 0;
  // Milliseconds.
  virtual std::int32_t getLatency() = 0;
  virtual void kickPlayer(PlayerRecord* player) = 0;

  // Session name given to host, or taken from a lobby.
  String name;
  // Session password; empty means none.
  String password;
  // The connection address given to initialise.
  String address;
  std::uint8_t initialised = 0;
  std::uint8_t hosting = 0;
  // Hosting or joined.
  std::uint8_t inSession = 0;
  // The session was set up by an external lobby.
  std::uint8_t lobbyLaunched = 0;
};
