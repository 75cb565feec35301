#include "platform/dplay/dplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dplay/dplay_lobby.h"

namespace plat::dp {

// The class and interface ids are only compared with each other.
const GUID CLSID_DirectPlay{{0x4b, 0x7a, 0x01}};
const GUID CLSID_DirectPlayLobby{{0x4b, 0x7a, 0x02}};
const GUID IID_IDirectPlay4A{{0x4b, 0x7a, 0x03}};
const GUID IID_IDirectPlayLobby3A{{0x4b, 0x7a, 0x04}};
const GUID DPSPGUID_TCPIP{{0x4b, 0x7a, 0x05}};
const GUID DPAID_INet{{0x4b, 0x7a, 0x06}};

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<IDirectPlay4A*>& everyObject() {
  static std::vector<IDirectPlay4A*> objects;
  return objects;
}

// Bytes read from one connection per pump, so that one busy peer cannot
// hold the game thread.
constexpr std::size_t readBudget = 4u << 20;
// A peer that reads nothing is dropped once this much waits for it.
constexpr std::size_t maxOutgoing = 64u << 20;
// Connections still in their handshake that a host keeps at once.
constexpr std::size_t maxHandshaking = 32;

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

GUID randomGuid() {
  std::random_device source;
  GUID guid;
  for (int i = 0; i < 16; i += 4) {
    const std::uint32_t value = source();
    std::memcpy(guid.bytes + i, &value, 4);
  }
  return guid;
}

}  // namespace

DirectPlaySettings& directPlaySettings() {
  static DirectPlaySettings settings;
  return settings;
}

DirectPlayFaults& directPlayFaults() {
  static DirectPlayFaults faults;
  return faults;
}

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

HRESULT CoCreateInstance(REFCLSID classId, void*, DWORD, REFIID interfaceId, void** out) {
  if (out == nullptr) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (classId == CLSID_DirectPlay && interfaceId == IID_IDirectPlay4A) {
    *out = new IDirectPlay4A;
    return S_OK;
  }
  if (classId == CLSID_DirectPlayLobby && interfaceId == IID_IDirectPlayLobby3A) {
    *out = new IDirectPlayLobby3A;
    return S_OK;
  }
  return E_FAIL;
}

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
  std::int64_t lastHeardMs = 0;
  std::int64_t lastPingMs = 0;
  std::vector<std::uint8_t> localData;
};

IDirectPlay4A::IDirectPlay4A() { everyObject().push_back(this); }

IDirectPlay4A::~IDirectPlay4A() {
  Close();
  auto& objects = everyObject();
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

ULONG IDirectPlay4A::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void IDirectPlay4A::fail(const std::string& reason) {
  lastError_ = reason;
  // The reason never holds a password: only addresses and system errors.
  std::fprintf(stderr, "network: %s\n", reason.c_str());
}

HRESULT IDirectPlay4A::InitializeConnection(const void* address, DWORD) {
  if (initialised_) return DPERR_ALREADYINITIALIZED;
  std::string text;
  std::uint16_t port = 0;
  if (!decodeAddress(address, text, port)) return DPERR_INVALIDPARAMS;
  hasTarget_ = !text.empty();
  targetPort_ = port;
  if (hasTarget_) {
    std::string error;
    if (!parseNetAddress(text, port, target_, &error)) {
      fail(error);
      return DPERR_INVALIDPARAMS;
    }
  }
  initialised_ = true;
  return S_OK;
}

HRESULT IDirectPlay4A::Open(DPSESSIONDESC2* description, DWORD flags) {
  if (!initialised_) return DPERR_UNINITIALIZED;
  if (description == nullptr) return DPERR_INVALIDPARAMS;
  if (flags & DPOPEN_CREATE) {
    if (role_ != Role::none) return DPERR_ALREADYINITIALIZED;
    return openHost(description);
  }
  if (!(flags & DPOPEN_JOIN)) return DPERR_INVALIDPARAMS;
  if (role_ == Role::client && joinState_ != JoinState::idle) return continueJoin();
  if (role_ != Role::none) return DPERR_ALREADYINITIALIZED;
  return openJoin(description);
}

HRESULT IDirectPlay4A::openHost(DPSESSIONDESC2* description) {
  const std::uint16_t wanted = directPlaySettings().port;
  std::string error;
  NetAddress bound;
  const SocketId first = netListen(NetAddress::any4(wanted), &bound, &error);
  if (first == noSocket) {
    fail(error);
    return DPERR_NOCONNECTION;
  }
  listeners_.push_back(first);
  port_ = bound.port;
  // IPv6 at the same port when the machine has it; IPv4 alone otherwise.
  if (ipv6LoopbackAvailable()) {
    const SocketId second = netListen(NetAddress::any6(port_), nullptr, &error);
    if (second != noSocket) listeners_.push_back(second);
  }
  for (const NetAddress& address : {NetAddress::any4(port_), NetAddress::any6(port_)}) {
    if (address.family == 6 && !ipv6LoopbackAvailable()) continue;
    const SocketId socket = netUdpOpen(address, &error);
    if (socket != noSocket) discovery_.push_back(socket);
  }
  role_ = Role::host;
  description_ = *description;
  description_.guidInstance = randomGuid();
  sessionName_ = description->lpszSessionNameA ? description->lpszSessionNameA : "";
  sessionPassword_ = description->lpszPasswordA ? description->lpszPasswordA : "";
  description_.dwCurrentPlayers = 1;
  nextPlayer_ = 2;
  return S_OK;
}

HRESULT IDirectPlay4A::openJoin(DPSESSIONDESC2* description) {
  NetAddress address;
  bool known = false;
  for (const Found& found : found_) {
    if (found.reply.instance == description->guidInstance) {
      address = found.address;
      known = true;
    }
  }
  if (!known) {
    if (!hasTarget_) {
      fail("no host to join: no address was given and no session was found");
      return DPERR_NOCONNECTION;
    }
    address = target_;
  }
  std::string error;
  const SocketId socket = netConnect(address, &error);
  if (socket == noSocket) {
    fail(error);
    return DPERR_NOCONNECTION;
  }
  role_ = Role::client;
  server_ = std::make_unique<Connection>();
  server_->socket = socket;
  server_->peer = address;
  server_->lastHeardMs = nowMs();
  joinState_ = JoinState::connecting;
  joinDeadline_ = nowMs() + directPlaySettings().connectTimeoutMs;
  joinPassword_ = description->lpszPasswordA ? description->lpszPasswordA : "";
  joinInstance_ = description->guidInstance;
  description_ = *description;
  return DPERR_CONNECTING;
}

HRESULT IDirectPlay4A::continueJoin() {
  pumpAll();
  if (joinState_ == JoinState::connecting) {
    const ConnectState state = socketBackend().connectState(server_->socket);
    if (state == ConnectState::failed) {
      fail("cannot connect to " + server_->peer.text());
      joinResult_ = DPERR_NOCONNECTION;
      joinState_ = JoinState::failed;
    } else if (state == ConnectState::connected) {
      JoinRequest request;
      request.application = description_.guidApplication;
      request.instance = joinInstance_;
      request.password = joinPassword_;
      const auto payload = encodeJoinRequest(request);
      sendFrame(*server_, frameJoinRequest, payload.data(), std::uint32_t(payload.size()));
      joinState_ = JoinState::handshaking;
    }
  }
  if (joinState_ == JoinState::joined) return S_OK;
  if (joinState_ == JoinState::failed || joinState_ == JoinState::lost) {
    const HRESULT result = joinState_ == JoinState::lost ? DPERR_NOCONNECTION : joinResult_;
    closeSockets();
    role_ = Role::none;
    joinState_ = JoinState::idle;
    return result;
  }
  if (nowMs() > joinDeadline_) {
    fail("no answer from " + server_->peer.text());
    closeSockets();
    role_ = Role::none;
    joinState_ = JoinState::idle;
    return DPERR_NOCONNECTION;
  }
  // The caller repeats Open at once: a short wait keeps that loop from
  // spinning while the host's answer travels.
  socketBackend().waitReadable(server_->socket, 1);
  return DPERR_CONNECTING;
}

void IDirectPlay4A::closeSockets() {
  for (auto& connection : connections_) socketBackend().close(connection->socket);
  connections_.clear();
  if (server_) socketBackend().close(server_->socket);
  server_.reset();
  for (SocketId socket : listeners_) socketBackend().close(socket);
  for (SocketId socket : discovery_) socketBackend().close(socket);
  listeners_.clear();
  discovery_.clear();
  port_ = 0;
}

HRESULT IDirectPlay4A::Close() {
  // What is waiting goes out before the sockets close, so that a last
  // message still reaches the peers.
  for (auto& connection : connections_) flush(*connection);
  if (server_) flush(*server_);
  closeSockets();
  if (probeSocket_ != noSocket) socketBackend().close(probeSocket_);
  probeSocket_ = noSocket;
  enumerating_ = false;
  role_ = Role::none;
  joinState_ = JoinState::idle;
  localPlayer_ = 0;
  inbox_.clear();
  latencyMs_ = -1;
  return S_OK;
}

HRESULT IDirectPlay4A::CreatePlayer(DPID* id, DPNAME*, void*, void*, DWORD, DWORD flags) {
  if (id == nullptr) return DPERR_INVALIDPARAMS;
  if (directPlayFaults().createPlayerResult != S_OK) {
    const HRESULT result = directPlayFaults().createPlayerResult;
    directPlayFaults().createPlayerResult = S_OK;
    return result;
  }
  if (role_ == Role::host && (flags & DPPLAYER_SERVERPLAYER)) {
    localPlayer_ = *id = DPID_SERVERPLAYER;
    return S_OK;
  }
  if (role_ == Role::client && joinState_ == JoinState::joined && !(flags & DPPLAYER_SERVERPLAYER)) {
    localPlayer_ = *id = assignedPlayer_;
    return S_OK;
  }
  if (role_ == Role::client) return DPERR_NOCONNECTION;
  return DPERR_CANTCREATEPLAYER;
}

HRESULT IDirectPlay4A::DestroyPlayer(DPID id) {
  if (role_ != Role::host) return DPERR_INVALIDPLAYER;
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    if (connections_[i]->joined && connections_[i]->player == id) {
      dropConnection(i);
      return S_OK;
    }
  }
  return DPERR_INVALIDPLAYER;
}

HRESULT IDirectPlay4A::EnumSessions(DPSESSIONDESC2* description, DWORD, LPDPENUMSESSIONSCALLBACK2 callback,
                                    void* context, DWORD) {
  if (!initialised_) return DPERR_UNINITIALIZED;
  if (description == nullptr || callback == nullptr) return DPERR_INVALIDPARAMS;
  std::string error;
  if (!enumerating_) {
    probeTarget_ = hasTarget_ ? target_ : NetAddress::broadcast4(targetPort_);
    const NetAddress local = probeTarget_.family == 6 ? NetAddress::any6(0) : NetAddress::any4(0);
    probeSocket_ = netUdpOpen(local, &error);
    if (probeSocket_ == noSocket) {
      fail(error);
      return DPERR_GENERIC;
    }
    found_.clear();
    enumerating_ = true;
    lastProbeMs_ = -1000;
  }
  // Later calls ask again, so that hosts that came up later are found too,
  // but at most twice a second: a lobby screen asks at every frame.
  const std::int64_t now = nowMs();
  const bool probeNow = now - lastProbeMs_ >= 500;
  if (probeNow) lastProbeMs_ = now;
  const auto probe = encodeProbe(description->guidApplication);
  if (probeNow && !netSendTo(probeSocket_, probe.data(), probe.size(), probeTarget_, &error)) {
    fail(error.empty() ? "cannot send the discovery probe to " + probeTarget_.text() : error);
    socketBackend().close(probeSocket_);
    probeSocket_ = noSocket;
    enumerating_ = false;
    return DPERR_GENERIC;
  }
  if (found_.empty()) {
    // Give a host in this process the chance to answer before the caller's
    // next look.
    pumpAll();
    return DPERR_CONNECTING;
  }
  pumpAll();
  DWORD timeout = 0;
  for (const Found& found : found_) {
    if (!(found.reply.application == description->guidApplication)) continue;
    DPSESSIONDESC2 session;
    session.dwSize = 80;
    session.dwFlags = found.reply.flags;
    session.guidInstance = found.reply.instance;
    session.guidApplication = found.reply.application;
    session.dwMaxPlayers = found.reply.maxPlayers;
    session.dwCurrentPlayers = found.reply.currentPlayers;
    session.lpszSessionNameA = found.reply.name.c_str();
    session.dwUser1 = found.reply.user[0];
    session.dwUser2 = found.reply.user[1];
    session.dwUser3 = found.reply.user[2];
    session.dwUser4 = found.reply.user[3];
    if (!callback(&session, &timeout, 0, context)) return S_OK;
  }
  callback(nullptr, &timeout, DPESC_TIMEDOUT, context);
  return S_OK;
}

HRESULT IDirectPlay4A::GetSessionDesc(void* buffer, DWORD* size) {
  if (size == nullptr) return DPERR_INVALIDPARAMS;
  if (role_ == Role::none) return DPERR_NOCONNECTION;
  const DWORD needed = DWORD(sizeof(DPSESSIONDESC2) + sessionName_.size() + 1 + sessionPassword_.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return DPERR_BUFFERTOOSMALL;
  }
  auto* bytes = static_cast<char*>(buffer);
  DPSESSIONDESC2 copy = description_;
  char* name = bytes + sizeof(DPSESSIONDESC2);
  char* password = name + sessionName_.size() + 1;
  std::memcpy(name, sessionName_.c_str(), sessionName_.size() + 1);
  std::memcpy(password, sessionPassword_.c_str(), sessionPassword_.size() + 1);
  copy.lpszSessionNameA = name;
  copy.lpszPasswordA = sessionPassword_.empty() ? nullptr : password;
  copy.dwCurrentPlayers = DWORD(playerCount());
  std::memcpy(bytes, &copy, sizeof copy);
  *size = needed;
  return S_OK;
}

HRESULT IDirectPlay4A::SetSessionDesc(DPSESSIONDESC2* description, DWORD) {
  if (description == nullptr) return DPERR_INVALIDPARAMS;
  if (role_ != Role::host) return DPERR_NOCONNECTION;
  const GUID instance = description_.guidInstance;
  description_ = *description;
  description_.guidInstance = instance;
  sessionName_ = description->lpszSessionNameA ? description->lpszSessionNameA : "";
  sessionPassword_ = description->lpszPasswordA ? description->lpszPasswordA : "";
  if (sessionPassword_.empty()) description_.dwFlags &= ~DPSESSION_PASSWORDREQUIRED;
  return S_OK;
}

HRESULT IDirectPlay4A::SetPlayerData(DPID id, void* data, DWORD size, DWORD) {
  if (directPlayFaults().failSetPlayerData > 0) {
    --directPlayFaults().failSetPlayerData;
    return DPERR_INVALIDPLAYER;
  }
  for (auto& connection : connections_) {
    if (connection->joined && connection->player == id) {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      connection->localData.assign(bytes, bytes + (bytes ? size : 0));
      return S_OK;
    }
  }
  return DPERR_INVALIDPLAYER;
}

HRESULT IDirectPlay4A::GetPlayerData(DPID id, void* data, DWORD* size, DWORD) {
  if (size == nullptr) return DPERR_INVALIDPARAMS;
  if (directPlayFaults().failGetPlayerData > 0) {
    --directPlayFaults().failGetPlayerData;
    return DPERR_INVALIDPLAYER;
  }
  for (auto& connection : connections_) {
    if (connection->joined && connection->player == id) {
      const DWORD stored = DWORD(connection->localData.size());
      if (data == nullptr || *size < stored) {
        *size = stored;
        return DPERR_BUFFERTOOSMALL;
      }
      if (stored > 0) std::memcpy(data, connection->localData.data(), stored);
      *size = stored;
      return S_OK;
    }
  }
  return DPERR_INVALIDPLAYER;
}

HRESULT IDirectPlay4A::SendEx(DPID, DPID to, DWORD, void* data, DWORD size, DWORD, DWORD, void*, DWORD*) {
  if (size > maxMessageBytes || (size > 0 && data == nullptr)) return DPERR_INVALIDPARAMS;
  bool pending = false;
  if (role_ == Role::client) {
    if (joinState_ != JoinState::joined || !server_) return DPERR_NOCONNECTION;
    sendFrame(*server_, frameMessage, data, size);
    pending = server_->outStart < server_->out.size();
    return pending ? DPERR_PENDING : S_OK;
  }
  if (role_ != Role::host) return DPERR_NOCONNECTION;
  bool any = to == DPID_ALLPLAYERS;
  for (auto& connection : connections_) {
    if (!connection->joined || (to != DPID_ALLPLAYERS && connection->player != to)) continue;
    any = true;
    sendFrame(*connection, frameMessage, data, size);
    pending = pending || connection->outStart < connection->out.size();
  }
  if (!any) return DPERR_INVALIDPLAYER;
  return pending ? DPERR_PENDING : S_OK;
}

HRESULT IDirectPlay4A::GetMessageCount(DPID, DWORD* count) {
  if (count == nullptr) return DPERR_INVALIDPARAMS;
  if (directPlayFaults().failGetMessageCount > 0) {
    --directPlayFaults().failGetMessageCount;
    return DPERR_NOCONNECTION;
  }
  if (role_ == Role::none) return DPERR_NOCONNECTION;
  pumpAll();
  *count = DWORD(inbox_.size());
  return S_OK;
}

HRESULT IDirectPlay4A::Receive(DPID* from, DPID* to, DWORD, void* buffer, DWORD* size) {
  if (size == nullptr) return DPERR_INVALIDPARAMS;
  if (inbox_.empty()) pumpAll();
  if (inbox_.empty()) return DPERR_NOMESSAGES;
  Queued& message = inbox_.front();
  if (buffer == nullptr || *size < message.bytes.size()) {
    *size = DWORD(message.bytes.size());
    return DPERR_BUFFERTOOSMALL;
  }
  if (!message.bytes.empty()) std::memcpy(buffer, message.bytes.data(), message.bytes.size());
  *size = DWORD(message.bytes.size());
  if (from) *from = message.from;
  if (to) *to = message.to;
  inbox_.pop_front();
  return S_OK;
}

HRESULT IDirectPlay4A::GetCaps(DPCAPS* caps, DWORD) {
  if (caps == nullptr) return DPERR_INVALIDPARAMS;
  if (directPlayFaults().failGetCaps > 0) {
    --directPlayFaults().failGetCaps;
    return DPERR_GENERIC;
  }
  if (role_ == Role::none) return DPERR_NOCONNECTION;
  caps->dwMaxBufferSize = maxMessageBytes;
  caps->dwMaxPlayers = description_.dwMaxPlayers;
  caps->dwTimeout = DWORD(directPlaySettings().sessionTimeoutMs);
  const int latency = directPlayFaults().latencyMs >= 0 ? directPlayFaults().latencyMs : latencyMs_;
  caps->dwLatency = DWORD(std::max(latency, 0));
  return S_OK;
}

std::int32_t IDirectPlay4A::playerCount() const {
  std::int32_t count = role_ == Role::host ? 1 : 0;
  for (const auto& connection : connections_) count += connection->joined ? 1 : 0;
  return count;
}

void IDirectPlay4A::pumpAll() {
  // A copy: a pump never creates or deletes objects, but stay safe anyway.
  const std::vector<IDirectPlay4A*> objects = everyObject();
  for (IDirectPlay4A* object : objects) object->pump();
}

void IDirectPlay4A::pump() {
  const std::int64_t now = nowMs();
  if (role_ == Role::host) pumpHost(now);
  if (role_ == Role::client) pumpClient(now);
  if (enumerating_) pumpDiscovery(now);
}

bool IDirectPlay4A::readInto(Connection& connection) {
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
  return true;
}

bool IDirectPlay4A::flush(Connection& connection) {
  while (connection.outStart < connection.out.size()) {
    const IoResult sent = socketBackend().send(connection.socket, connection.out.data() + connection.outStart,
                                               connection.out.size() - connection.outStart);
    if (sent < 0) return false;
    if (sent == 0) break;
    connection.outStart += std::size_t(sent);
  }
  if (connection.outStart == connection.out.size()) {
    connection.out.clear();
    connection.outStart = 0;
  }
  return connection.out.size() - connection.outStart <= maxOutgoing;
}

void IDirectPlay4A::sendFrame(Connection& connection, FrameType type, const void* data,
                              std::uint32_t length) {
  appendFrame(connection.out, type, data, length);
  flush(connection);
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
    const std::int64_t sent = std::int64_t(get64(data + 4));
    if (sent <= now && now - sent < 600000) latencyMs_ = int((now - sent) / 2);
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

void IDirectPlay4A::dropConnection(std::size_t index) {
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
    } else if (request.password != sessionPassword_) {
      answer.result = JoinResult::wrongPassword;
    } else if (description_.dwMaxPlayers != 0 && std::uint32_t(playerCount()) >= description_.dwMaxPlayers) {
      answer.result = JoinResult::full;
    } else {
      answer.player = nextPlayer_++;
      if (nextPlayer_ < 2) nextPlayer_ = 2;
    }
    const auto bytes = encodeJoinAnswer(answer);
    appendFrame(connection.out, frameJoinAnswer, bytes.data(), std::uint32_t(bytes.size()));
    if (answer.result != JoinResult::accepted) {
      connection.closing = true;
      return;
    }
    connection.joined = true;
    connection.player = answer.player;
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
  Queued& queued = inbox_.emplace_back();
  queued.from = connection.player;
  queued.to = localPlayer_;
  queued.bytes.assign(payload, payload + length);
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
      const auto handshaking = std::count_if(connections_.begin(), connections_.end(),
                                             [](const auto& connection) { return !connection->joined; });
      if (std::size_t(handshaking) >= maxHandshaking) {
        socketBackend().close(socket);
        continue;
      }
      auto connection = std::make_unique<Connection>();
      connection->socket = socket;
      connection->peer = peer;
      connection->lastHeardMs = now;
      connections_.push_back(std::move(connection));
    }
  }
  for (std::size_t i = 0; i < connections_.size();) {
    Connection& connection = *connections_[i];
    const bool closed = !readInto(connection);
    bool drop = false;
    std::uint8_t type = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    while (!drop && !connection.closing) {
      const FrameReader::Status status = connection.reader.next(type, payload, length);
      if (status == FrameReader::Status::incomplete) break;
      if (status == FrameReader::Status::garbled) {
        drop = true;
        break;
      }
      connection.lastHeardMs = now;
      hostFrame(connection, type, payload, length, now, drop);
    }
    if (closed) drop = true;
    if (connection.joined) keepAlive(connection, now);
    if (!flush(connection)) drop = true;
    if (now - connection.lastHeardMs > directPlaySettings().sessionTimeoutMs) drop = true;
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
          !(application == description_.guidApplication))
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
  const bool closed = !readInto(connection);
  bool gone = false;
  std::uint8_t type = 0;
  const std::uint8_t* payload = nullptr;
  std::uint32_t length = 0;
  while (!gone) {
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
          assignedPlayer_ = answer.player;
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
    Queued& queued = inbox_.emplace_back();
    queued.from = DPID_SERVERPLAYER;
    queued.to = localPlayer_;
    queued.bytes.assign(payload, payload + length);
  }
  if (closed) gone = true;
  if (!gone && joinState_ == JoinState::joined) keepAlive(connection, now);
  if (!gone && !flush(connection)) gone = true;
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
  if (probeSocket_ == noSocket) return;
  for (int datagrams = 0; datagrams < 64; ++datagrams) {
    std::uint8_t datagram[512];
    NetAddress from;
    const long got = socketBackend().udpReceive(probeSocket_, datagram, sizeof datagram, &from);
    if (got <= 0) break;
    SessionReply reply;
    if (!decodeReply(datagram, std::size_t(got), reply) || reply.port == 0) continue;
    NetAddress address = from;
    address.port = reply.port;
    auto it = std::find_if(found_.begin(), found_.end(),
                           [&](const Found& found) { return found.reply.instance == reply.instance; });
    if (it == found_.end()) it = found_.insert(found_.end(), Found{});
    it->reply = reply;
    it->address = address;
    it->seenMs = now;
  }
  // A host that stopped answering is forgotten.
  std::erase_if(found_, [&](const Found& found) { return now - found.seenMs > 5000; });
}

}  // namespace plat::dp
