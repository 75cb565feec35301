// The session object's pump: accepting, reading frames, answering
// handshakes and pings, flushing, and the system messages it makes.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_internal.h"

namespace plat::dp {

namespace {

// A peer that reads nothing is dropped once this much waits for it.
constexpr std::size_t maxOutgoing = 64u << 20;

void put64(std::uint8_t* p, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(value >> (8 * i));
}

std::uint64_t get64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

std::int32_t firstWord(const std::uint8_t* data, std::uint32_t length) {
  if (length < 4) return 0;
  return std::int32_t(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                      std::uint32_t(data[3]) << 24);
}

}  // namespace

std::int32_t IDirectPlay4A::playerCount() const {
  std::int32_t count = role_ == Role::host ? 1 : 0;
  for (const auto& connection : connections_) count += connection->joined ? 1 : 0;
  return count;
}

void IDirectPlay4A::pumpAll() {
  // A copy: a pump never creates or deletes objects, but stay safe anyway.
  const std::vector<IDirectPlay4A*> objects = everyDirectPlayObject();
  for (IDirectPlay4A* object : objects) object->pump();
}

void IDirectPlay4A::pump() {
  const std::int64_t now = layerNowMs();
  // A long gap since the last pump is this process's own (a mission
  // loading on the one thread): nothing was read meanwhile, and the peers,
  // likely loading too, sent nothing. That silence is not the peers' to
  // answer for, so it is not counted; a gap shorter than half the time-out
  // is a slow frame, and counts.
  const std::int64_t away = lastPumpMs_ >= 0 ? now - lastPumpMs_ : 0;
  lastPumpMs_ = now;
  if (away > directPlaySettings().sessionTimeoutMs / 2) {
    for (auto& connection : connections_) connection->lastHeardMs += away;
    if (server_) server_->lastHeardMs += away;
  }
  if (role_ == Role::host) pumpHost(now);
  if (role_ == Role::client) pumpClient(now);
  if (enumerating_) pumpDiscovery(now);
}

bool IDirectPlay4A::readInto(Connection& connection, std::int64_t now, bool bytesShowLife) {
  // Held back until enough of what it sent has been taken: also while
  // frames it sent wait in the reader for that, so that what the reader
  // holds stays within two reads.
  if (connection.queuedBytes >= maxQueuedBytes || connection.reader.pending() >= readBudget) return true;
  static std::vector<std::uint8_t> chunk(65536);
  std::size_t total = 0;
  while (total < readBudget) {
    const IoResult got = socketBackend().receive(connection.socket, chunk.data(), chunk.size());
    if (got < 0) return false;
    if (got == 0) break;
    connection.reader.append(chunk.data(), std::size_t(got));
    total += std::size_t(got);
    // A short read took everything there was: no need to ask again.
    if (std::size_t(got) < chunk.size()) break;
  }
  if (total > 0 && bytesShowLife) connection.lastHeardMs = now;
  return true;
}

bool IDirectPlay4A::flush(Connection& connection) {
  if (connection.broken) return false;
  while (connection.outStart < connection.out.size()) {
    const IoResult sent = socketBackend().send(connection.socket, connection.out.data() + connection.outStart,
                                               connection.out.size() - connection.outStart);
    if (sent < 0) {
      connection.broken = true;
      return false;
    }
    if (sent == 0) break;
    connection.outStart += std::size_t(sent);
  }
  if (connection.outStart == connection.out.size()) {
    connection.out.clear();
    connection.outStart = 0;
  }
  return connection.out.size() - connection.outStart <= maxOutgoing;
}

bool IDirectPlay4A::sendFrame(Connection& connection, FrameType type, const void* data,
                              std::uint32_t length) {
  appendFrame(connection.out, type, data, length);
  return flush(connection);
}

void IDirectPlay4A::handlePing(Connection& connection, const std::uint8_t* data, std::uint32_t length,
                               std::int64_t now) {
  if (length != pingBytes) return;
  const std::int32_t word = firstWord(data, length);
  if (word == pingWord) {
    std::uint8_t pong[pingBytes];
    std::memcpy(pong, data, pingBytes);
    const std::uint32_t pongValue = std::uint32_t(pongWord);
    for (int i = 0; i < 4; ++i) pong[i] = std::uint8_t(pongValue >> (8 * i));
    appendFrame(connection.out, frameMessage, pong, pingBytes);
  } else if (word == pongWord) {
    // The stamp is the one this side sent, as the peer gives it back: any
    // value at all. Only one this side can have sent on the connection (from
    // its join to its last ping) and of the last ten minutes is a measure: a
    // steady clock may be young, so age alone does not tell. The comparisons
    // are written so that no stamp makes them overflow.
    const std::int64_t sent = std::int64_t(get64(data + 4));
    if (sent >= connection.joinedMs && sent <= connection.lastPingMs && sent > now - 600000)
      latencyMs_ = int((now - sent) / 2);
  }
}

void IDirectPlay4A::keepAlive(Connection& connection, std::int64_t now) {
  if (now - connection.lastPingMs < directPlaySettings().pingIntervalMs) return;
  connection.lastPingMs = now;
  std::uint8_t ping[pingBytes];
  const std::uint32_t word = std::uint32_t(pingWord);
  for (int i = 0; i < 4; ++i) ping[i] = std::uint8_t(word >> (8 * i));
  put64(ping + 4, std::uint64_t(now));
  appendFrame(connection.out, frameMessage, ping, pingBytes);
}

void IDirectPlay4A::queueSystem(const void* message, std::size_t length) {
  Queued& queued = inbox_.emplace_back();
  queued.from = DPID_SYSMSG;
  queued.to = localPlayer_;
  const auto* bytes = static_cast<const std::uint8_t*>(message);
  queued.bytes.assign(bytes, bytes + length);
}

void IDirectPlay4A::queueMessage(Connection& connection, DPID from, const std::uint8_t* data,
                                 std::uint32_t length) {
  Queued& queued = inbox_.emplace_back();
  queued.from = from;
  queued.to = localPlayer_;
  queued.bytes.assign(data, data + length);
  connection.queuedBytes += queuedCost(length);
}

DPID IDirectPlay4A::freePlayerId() {
  // A host that runs long enough comes round to the ids of its first
  // players, and some may still be in the game (or have messages waiting):
  // two players of one id would take each other's messages. Ids 0 and 1
  // are everyone and the host. The players are few, so a free id is near.
  for (;;) {
    const DPID id = nextPlayer_++;
    if (nextPlayer_ < 2) nextPlayer_ = 2;
    if (id >= 2 && playerData(id) == nullptr) return id;
  }
}

IDirectPlay4A::Connection* IDirectPlay4A::connectionOf(DPID from) {
  if (role_ == Role::client) return from == DPID_SERVERPLAYER ? server_.get() : nullptr;
  for (auto& connection : connections_)
    if (connection->joined && connection->player == from) return connection.get();
  return nullptr;
}

void IDirectPlay4A::takenFrom(DPID from, std::size_t length) {
  if (from == DPID_SYSMSG) return;
  Connection* connection = connectionOf(from);
  if (connection == nullptr) return;
  const std::size_t cost = queuedCost(length);
  connection->queuedBytes = connection->queuedBytes > cost ? connection->queuedBytes - cost : 0;
}

void IDirectPlay4A::dropConnection(std::size_t index, bool keepData) {
  std::unique_ptr<Connection> connection = std::move(connections_[index]);
  connections_.erase(connections_.begin() + std::ptrdiff_t(index));
  flush(*connection);
  socketBackend().close(connection->socket);
  if (connection->joined) {
    DPMSG_DESTROYPLAYERORGROUP message;
    message.dpId = connection->player;
    // The player's local data travels inside the message: the bytes that
    // SetPlayerData stored (the engine keeps a pointer there).
    void* data = nullptr;
    if (connection->localData.size() == sizeof(void*))
      std::memcpy(&data, connection->localData.data(), sizeof data);
    message.lpLocalData = data;
    message.dwLocalDataSize = DWORD(connection->localData.size());
    queueSystem(&message, sizeof message);
    if (keepData) departed_.push_back(Departed{connection->player, std::move(connection->localData)});
  }
}

void IDirectPlay4A::hostFrame(Connection& connection, std::uint8_t type, const std::uint8_t* payload,
                              std::uint32_t length, std::int64_t now, bool& drop) {
  if (!connection.joined) {
    JoinRequest request;
    if (type != frameJoinRequest || !decodeJoinRequest(payload, length, request)) {
      drop = true;
      return;
    }
    JoinAnswer answer;
    if (!(request.application == description_.guidApplication) ||
        (!request.instance.isZero() && !(request.instance == description_.guidInstance))) {
      answer.result = JoinResult::noSession;
    } else if (request.password != carriedPassword(sessionPassword_)) {
      answer.result = JoinResult::wrongPassword;
    } else if (description_.dwMaxPlayers != 0 && std::uint32_t(playerCount()) >= description_.dwMaxPlayers) {
      answer.result = JoinResult::full;
    } else {
      answer.player = freePlayerId();
    }
    const auto bytes = encodeJoinAnswer(answer);
    appendFrame(connection.out, frameJoinAnswer, bytes.data(), std::uint32_t(bytes.size()));
    if (answer.result != JoinResult::accepted) {
      connection.closing = true;
      return;
    }
    connection.joined = true;
    connection.reader.expect(frameMessage);
    connection.player = answer.player;
    connection.joinedMs = now;
    connection.lastPingMs = now;
    DPMSG_CREATEPLAYERORGROUP message;
    message.dpId = answer.player;
    message.dwCurrentPlayers = DWORD(playerCount());
    queueSystem(&message, sizeof message);
    return;
  }
  if (type != frameMessage) {
    drop = true;
    return;
  }
  handlePing(connection, payload, length, now);
  queueMessage(connection, connection.player, payload, length);
}

bool IDirectPlay4A::mayAnswer(const NetAddress& asker, std::int64_t now) {
  if (answerSecondMs_ < 0 || now - answerSecondMs_ >= 1000) {
    answerSecondMs_ = now;
    answers_ = 0;
    askers_.clear();
  }
  if (answers_ >= maxAnswers) return false;
  auto it = std::find_if(askers_.begin(), askers_.end(),
                         [&](const Asker& counted) { return counted.address.sameHost(asker); });
  if (it == askers_.end()) {
    if (askers_.size() >= maxAskersCounted) return false;
    it = askers_.insert(askers_.end(), Asker{asker, 0});
  }
  if (it->answers >= maxAnswersPerAsker) return false;
  ++it->answers;
  ++answers_;
  return true;
}

void IDirectPlay4A::pumpHost(std::int64_t now) {
  // New connections and discovery probes are looked for at most once a
  // millisecond: the pump runs at every receive, often many times a frame.
  const bool lookAround = now != lastLookMs_;
  lastLookMs_ = now;
  for (SocketId listener : lookAround ? listeners_ : std::vector<SocketId>{}) {
    for (int accepted = 0; accepted < 16; ++accepted) {
      NetAddress peer;
      const SocketId socket = socketBackend().tcpAccept(listener, &peer);
      if (socket == noSocket) break;
      std::size_t handshaking = 0;
      std::size_t fromThere = 0;
      for (const auto& connection : connections_) {
        if (connection->joined) continue;
        ++handshaking;
        if (connection->peer.sameHost(peer)) ++fromThere;
      }
      if (handshaking >= maxHandshaking || fromThere >= maxHandshakingPerMachine) {
        socketBackend().close(socket);
        continue;
      }
      auto connection = std::make_unique<Connection>();
      // Nothing comes before the join request, and nothing else of that
      // size: the peer has not given the password yet.
      connection->reader.expect(frameJoinRequest);
      connection->socket = socket;
      connection->peer = peer;
      connection->lastHeardMs = now;
      connections_.push_back(std::move(connection));
    }
  }
  for (std::size_t i = 0; i < connections_.size();) {
    Connection& connection = *connections_[i];
    // Before its join, only the whole request counts: a trickle of bytes
    // does not hold a handshake place.
    const bool closed = !readInto(connection, now, connection.joined);
    bool drop = false;
    std::uint8_t type = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    // Frames past the bound stay in the reader as the bytes they came in.
    while (!drop && !connection.closing && connection.queuedBytes < maxQueuedBytes) {
      const FrameReader::Status status = connection.reader.next(type, payload, length);
      if (status == FrameReader::Status::incomplete) break;
      if (status == FrameReader::Status::garbled) {
        drop = true;
        break;
      }
      connection.lastHeardMs = now;
      hostFrame(connection, type, payload, length, now, drop);
    }
    // Whole frames held back are what the peer sent before it went: a
    // connection found gone (closed, or broken by a send) goes once they
    // have been taken, not with them.
    const bool heldBack = connection.queuedBytes >= maxQueuedBytes;
    if (closed && !heldBack) drop = true;
    // Held back by this side, not silent.
    if (heldBack) connection.lastHeardMs = now;
    if (connection.joined) keepAlive(connection, now);
    if (!flush(connection) && !(heldBack && connection.broken)) drop = true;
    // A joining side sends its request as soon as it is connected and gives
    // up its whole join after the connect time-out: a connection silent
    // that long before its join is nobody's join, and its handshake place
    // goes to the next.
    const int silenceMs =
        connection.joined ? directPlaySettings().sessionTimeoutMs : directPlaySettings().connectTimeoutMs;
    if (now - connection.lastHeardMs > silenceMs) drop = true;
    if (connection.closing && connection.outStart >= connection.out.size()) drop = true;
    if (drop) {
      dropConnection(i);
      continue;
    }
    ++i;
  }
  // Discovery: answer probes of this application.
  for (SocketId socket : lookAround ? discovery_ : std::vector<SocketId>{}) {
    for (int datagrams = 0; datagrams < 64; ++datagrams) {
      std::uint8_t datagram[512];
      NetAddress from;
      const long got = socketBackend().udpReceive(socket, datagram, sizeof datagram, &from);
      if (got <= 0) break;
      GUID application;
      if (!decodeProbe(datagram, std::size_t(got), application) ||
          !(application == description_.guidApplication) || !mayAnswer(from, now))
        continue;
      SessionReply reply;
      reply.application = description_.guidApplication;
      reply.instance = description_.guidInstance;
      reply.flags = description_.dwFlags | (sessionPassword_.empty() ? 0 : DPSESSION_PASSWORDREQUIRED);
      reply.currentPlayers = DWORD(playerCount());
      reply.maxPlayers = description_.dwMaxPlayers;
      reply.user[0] = description_.dwUser1;
      reply.user[1] = description_.dwUser2;
      reply.user[2] = description_.dwUser3;
      reply.user[3] = description_.dwUser4;
      reply.port = port_;
      reply.name = sessionName_;
      const auto bytes = encodeReply(reply);
      std::string error;
      netSendTo(socket, bytes.data(), bytes.size(), from, &error);
    }
  }
}

void IDirectPlay4A::pumpClient(std::int64_t now) {
  if (!server_ || joinState_ == JoinState::idle || joinState_ == JoinState::connecting ||
      joinState_ == JoinState::failed || joinState_ == JoinState::lost)
    return;
  Connection& connection = *server_;
  const bool closed = !readInto(connection, now, joinState_ == JoinState::joined);
  bool gone = false;
  std::uint8_t type = 0;
  const std::uint8_t* payload = nullptr;
  std::uint32_t length = 0;
  while (!gone && connection.queuedBytes < maxQueuedBytes) {
    const FrameReader::Status status = connection.reader.next(type, payload, length);
    if (status == FrameReader::Status::incomplete) break;
    if (status == FrameReader::Status::garbled) {
      gone = true;
      break;
    }
    connection.lastHeardMs = now;
    if (joinState_ == JoinState::handshaking) {
      JoinAnswer answer;
      if (type != frameJoinAnswer || !decodeJoinAnswer(payload, length, answer)) {
        gone = true;
        break;
      }
      switch (answer.result) {
        case JoinResult::accepted:
          joinState_ = JoinState::joined;
          connection.reader.expect(frameMessage);
          assignedPlayer_ = answer.player;
          connection.joinedMs = now;
          connection.lastPingMs = now;
          break;
        case JoinResult::wrongPassword:
          joinResult_ = DPERR_INVALIDPASSWORD;
          joinState_ = JoinState::failed;
          return;
        case JoinResult::full:
          joinResult_ = DPERR_NONEWPLAYERS;
          joinState_ = JoinState::failed;
          return;
        case JoinResult::noSession:
          joinResult_ = DPERR_GENERIC;
          joinState_ = JoinState::failed;
          return;
      }
      continue;
    }
    if (type != frameMessage) {
      gone = true;
      break;
    }
    handlePing(connection, payload, length, now);
    queueMessage(connection, DPID_SERVERPLAYER, payload, length);
  }
  // As on the host: what the host sent before it went is taken first.
  const bool heldBack = connection.queuedBytes >= maxQueuedBytes;
  if (closed && !heldBack) gone = true;
  if (heldBack) connection.lastHeardMs = now;
  if (!gone && joinState_ == JoinState::joined) keepAlive(connection, now);
  if (!gone && !flush(connection) && !(heldBack && connection.broken)) gone = true;
  if (now - connection.lastHeardMs > directPlaySettings().sessionTimeoutMs) gone = true;
  if (!gone) return;
  socketBackend().close(connection.socket);
  server_.reset();
  if (joinState_ == JoinState::joined) {
    DPMSG_SESSIONLOST message;
    queueSystem(&message, sizeof message);
  }
  joinState_ = JoinState::lost;
}

void IDirectPlay4A::pumpDiscovery(std::int64_t now) {
  if (probeSockets_[0] == noSocket && probeSockets_[1] == noSocket) return;
  // Each probe socket has its own bound per pump, so that a flood on one
  // family does not keep the other's answers unread.
  for (const SocketId socket : probeSockets_) {
    for (int datagrams = 0; socket != noSocket && datagrams < 64; ++datagrams) {
      std::uint8_t datagram[512];
      NetAddress from;
      const long got = socketBackend().udpReceive(socket, datagram, sizeof datagram, &from);
      if (got <= 0) break;
      SessionReply reply;
      if (!decodeReply(datagram, std::size_t(got), reply) || reply.port == 0 ||
          !(reply.application == probeApplication_))
        continue;
      NetAddress address = from;
      address.port = reply.port;
      // A host answering on two families is one session.
      auto it = std::find_if(found_.begin(), found_.end(),
                             [&](const Found& found) { return found.reply.instance == reply.instance; });
      // Another session from the same sender is that host's new session.
      if (it == found_.end())
        it = std::find_if(found_.begin(), found_.end(),
                          [&](const Found& found) { return found.sender == from; });
      if (it == found_.end()) {
        // Anybody may answer, with any number of sessions: the ones known
        // are kept until they go quiet, and a new one waits for room,
        // within its machine's share.
        const auto sameMachine = std::count_if(
            found_.begin(), found_.end(), [&](const Found& found) { return found.sender.sameHost(from); });
        if (found_.size() >= maxFoundSessions || std::size_t(sameMachine) >= maxSessionsPerMachine) continue;
        it = found_.insert(found_.end(), Found{});
      }
      it->reply = reply;
      it->address = address;
      it->sender = from;
      it->seenMs = now;
    }
  }
  // A host that stopped answering is forgotten.
  std::erase_if(found_, [&](const Found& found) { return now - found.seenMs > 5000; });
}

}  // namespace plat::dp
