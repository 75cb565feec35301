#include "platform/dplay/dplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dplay/dplay_internal.h"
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

std::int64_t layerNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<IDirectPlay4A*>& everyDirectPlayObject() {
  static std::vector<IDirectPlay4A*> objects;
  return objects;
}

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

IDirectPlay4A::IDirectPlay4A() { everyDirectPlayObject().push_back(this); }

IDirectPlay4A::~IDirectPlay4A() {
  Close();
  auto& objects = everyDirectPlayObject();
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
    if (!parseNetAddresses(text, port, targets_, &error)) {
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
    error.clear();
    const SocketId second = netListen(NetAddress::any6(port_), nullptr, &error);
    if (second != noSocket) {
      listeners_.push_back(second);
    } else {
      // The session runs on IPv4; a player who joins by an IPv6 address
      // would otherwise be refused without knowing why.
      fail("this host cannot be joined by an IPv6 address (" +
           (error.empty() ? NetAddress::any6(port_).text() : error) +
           "); it can still be joined by its IPv4 address");
    }
  }
  for (const NetAddress& address : {NetAddress::any4(port_), NetAddress::any6(port_)}) {
    if (address.family == 6 && !ipv6LoopbackAvailable()) continue;
    error.clear();
    const SocketId socket = netUdpOpen(address, &error);
    if (socket != noSocket) {
      discovery_.push_back(socket);
      continue;
    }
    // The session still runs and can be joined by its address; only the
    // searches of that family cannot see it, which its player must know.
    fail("session searches will not find this host (" + (error.empty() ? address.text() : error) +
         "); it can still be joined by its address");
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
  joinAddresses_.clear();
  for (const Found& found : found_) {
    if (found.reply.instance == description->guidInstance) joinAddresses_.assign(1, found.address);
  }
  if (joinAddresses_.empty()) {
    if (!hasTarget_) {
      fail("no host to join: no address was given and no session was found");
      return DPERR_NOCONNECTION;
    }
    joinAddresses_ = targets_;
  }
  nextJoinAddress_ = 0;
  joinDeadline_ = layerNowMs() + directPlaySettings().connectTimeoutMs;
  if (!connectNext()) return DPERR_NOCONNECTION;
  role_ = Role::client;
  joinState_ = JoinState::connecting;
  joinPassword_ = description->lpszPasswordA ? description->lpszPasswordA : "";
  joinInstance_ = description->guidInstance;
  description_ = *description;
  return DPERR_CONNECTING;
}

bool IDirectPlay4A::connectNext() {
  while (nextJoinAddress_ < joinAddresses_.size()) {
    const NetAddress& address = joinAddresses_[nextJoinAddress_++];
    std::string error;
    const SocketId socket = netConnect(address, &error);
    if (socket == noSocket) {
      fail(error);
      continue;
    }
    if (server_) socketBackend().close(server_->socket);
    server_ = std::make_unique<Connection>();
    server_->socket = socket;
    server_->reader.expect(frameJoinAnswer);
    server_->peer = address;
    const std::int64_t now = layerNowMs();
    server_->lastHeardMs = now;
    // An address that never answers (its packets dropped on the way) may
    // keep only its share of the time left: the addresses after it get
    // theirs.
    const auto sharing = static_cast<std::int64_t>(joinAddresses_.size() - nextJoinAddress_ + 1);
    connectDeadline_ = now + std::max<std::int64_t>(joinDeadline_ - now, 0) / sharing;
    return true;
  }
  return false;
}

HRESULT IDirectPlay4A::continueJoin() {
  pumpAll();
  if (joinState_ == JoinState::connecting) {
    const ConnectState state = socketBackend().connectState(server_->socket);
    const bool moreAddresses = nextJoinAddress_ < joinAddresses_.size();
    const bool givenUp = state != ConnectState::connected && moreAddresses && layerNowMs() > connectDeadline_;
    if (state == ConnectState::failed || givenUp) {
      fail((givenUp ? "no answer from " : "cannot connect to ") + server_->peer.text());
      // A host name may stand for several addresses: the next one is tried
      // within the same time limit.
      if (!connectNext()) {
        joinResult_ = DPERR_NOCONNECTION;
        joinState_ = JoinState::failed;
      }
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
  if (layerNowMs() > joinDeadline_) {
    fail("no answer from " + server_->peer.text());
    closeSockets();
    role_ = Role::none;
    joinState_ = JoinState::idle;
    return DPERR_NOCONNECTION;
  }
  // The caller repeats Open at once: a short wait keeps that loop from
  // spinning while the connect finishes or the host's answer travels. Once
  // connected, only something to read ends the wait early: a connected
  // socket has room to send at once, and waiting for that would not wait.
  if (joinState_ == JoinState::connecting)
    socketBackend().waitConnected(server_->socket, 1);
  else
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

SocketId& IDirectPlay4A::probeSocketFor(const NetAddress& address) {
  return probeSockets_[address.family == 6 ? 1 : 0];
}

void IDirectPlay4A::closeProbeSockets() {
  for (SocketId& socket : probeSockets_) {
    if (socket != noSocket) socketBackend().close(socket);
    socket = noSocket;
  }
}

HRESULT IDirectPlay4A::Close() {
  // What is waiting goes out before the sockets close, so that a last
  // message still reaches the peers.
  for (auto& connection : connections_) flush(*connection);
  if (server_) flush(*server_);
  closeSockets();
  closeProbeSockets();
  enumerating_ = false;
  role_ = Role::none;
  joinState_ = JoinState::idle;
  localPlayer_ = 0;
  inbox_.clear();
  departed_.clear();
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
      // A player the host sends away is not heard any more: what it sent
      // and the host has not taken yet goes with it, rather than waiting
      // in front of the other players' messages.
      std::erase_if(inbox_, [id](const Queued& queued) { return queued.from == id; });
      dropConnection(i, false);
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
    // Every address the target stands for is asked, each family from a
    // socket of its own: a name may stand for an IPv6 address the machine
    // cannot reach or the host does not answer on, and an IPv4 one it does.
    const std::vector<NetAddress> targets =
        hasTarget_ ? targets_ : std::vector<NetAddress>{NetAddress::broadcast4(targetPort_)};
    probeTargets_.clear();
    for (const NetAddress& target : targets) {
      SocketId& socket = probeSocketFor(target);
      if (socket == noSocket) {
        const NetAddress local = target.family == 6 ? NetAddress::any6(0) : NetAddress::any4(0);
        socket = netUdpOpen(local, &error);
        if (socket == noSocket) fail(error);
      }
      if (socket != noSocket) probeTargets_.push_back(target);
    }
    if (probeTargets_.empty()) {
      closeProbeSockets();
      return DPERR_GENERIC;
    }
    found_.clear();
    probeApplication_ = description->guidApplication;
    enumerating_ = true;
    lastProbeMs_ = -1000;
  }
  // Later calls ask again, so that hosts that came up later are found too,
  // but at most twice a second: a lobby screen asks at every frame.
  const std::int64_t now = layerNowMs();
  const bool probeNow = now - lastProbeMs_ >= 500;
  if (probeNow) lastProbeMs_ = now;
  const auto probe = encodeProbe(description->guidApplication);
  if (probeNow) {
    // An address a probe cannot go to is not asked again; the search fails
    // when none is left.
    std::size_t kept = 0;
    for (const NetAddress& target : probeTargets_) {
      error.clear();
      if (netSendTo(probeSocketFor(target), probe.data(), probe.size(), target, &error)) {
        probeTargets_[kept++] = target;
        continue;
      }
      fail(error.empty() ? "cannot send the discovery probe to " + target.text() : error);
    }
    probeTargets_.resize(kept);
    if (probeTargets_.empty()) {
      closeProbeSockets();
      enumerating_ = false;
      return DPERR_GENERIC;
    }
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

std::vector<std::uint8_t>* IDirectPlay4A::playerData(DPID id) {
  for (auto& connection : connections_)
    if (connection->joined && connection->player == id) return &connection->localData;
  for (Departed& gone : departed_)
    if (gone.player == id) return &gone.localData;
  return nullptr;
}

HRESULT IDirectPlay4A::SetPlayerData(DPID id, void* data, DWORD size, DWORD) {
  if (directPlayFaults().failSetPlayerData > 0) {
    --directPlayFaults().failSetPlayerData;
    return DPERR_INVALIDPLAYER;
  }
  std::vector<std::uint8_t>* stored = playerData(id);
  if (stored == nullptr) return DPERR_INVALIDPLAYER;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  stored->assign(bytes, bytes + (bytes ? size : 0));
  return S_OK;
}

HRESULT IDirectPlay4A::GetPlayerData(DPID id, void* data, DWORD* size, DWORD) {
  if (size == nullptr) return DPERR_INVALIDPARAMS;
  if (directPlayFaults().failGetPlayerData > 0) {
    --directPlayFaults().failGetPlayerData;
    return DPERR_INVALIDPLAYER;
  }
  const std::vector<std::uint8_t>* found = playerData(id);
  if (found == nullptr) return DPERR_INVALIDPLAYER;
  const DWORD stored = DWORD(found->size());
  if (data == nullptr || *size < stored) {
    *size = stored;
    return DPERR_BUFFERTOOSMALL;
  }
  if (stored > 0) std::memcpy(data, found->data(), stored);
  *size = stored;
  return S_OK;
}

HRESULT IDirectPlay4A::SendEx(DPID, DPID to, DWORD, void* data, DWORD size, DWORD, DWORD, void*, DWORD*) {
  if (size > maxMessageBytes || (size > 0 && data == nullptr)) return DPERR_INVALIDPARAMS;
  bool pending = false;
  if (role_ == Role::client) {
    if (joinState_ != JoinState::joined || !server_) return DPERR_NOCONNECTION;
    // A connection found gone is no message sent: the session loss follows
    // from the next pump.
    if (!sendFrame(*server_, frameMessage, data, size)) return DPERR_NOCONNECTION;
    pending = server_->outStart < server_->out.size();
    return pending ? DPERR_PENDING : S_OK;
  }
  if (role_ != Role::host) return DPERR_NOCONNECTION;
  bool any = to == DPID_ALLPLAYERS;
  bool lost = false;
  for (auto& connection : connections_) {
    if (!connection->joined || (to != DPID_ALLPLAYERS && connection->player != to)) continue;
    any = true;
    if (!sendFrame(*connection, frameMessage, data, size)) lost = true;
    pending = pending || connection->outStart < connection->out.size();
  }
  if (!any) return DPERR_INVALIDPLAYER;
  // To one player whose connection is found gone: not sent. A message to
  // everybody still reaches the others.
  if (lost && to != DPID_ALLPLAYERS) return DPERR_NOCONNECTION;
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
  // A message of no bytes fits any buffer, also none: answering "too small"
  // for it would ask the caller for a buffer of no bytes, and the caller
  // would grow nothing and ask again for ever.
  if (*size < message.bytes.size() || (buffer == nullptr && !message.bytes.empty())) {
    *size = DWORD(message.bytes.size());
    return DPERR_BUFFERTOOSMALL;
  }
  if (!message.bytes.empty()) std::memcpy(buffer, message.bytes.data(), message.bytes.size());
  *size = DWORD(message.bytes.size());
  if (from) *from = message.from;
  if (to) *to = message.to;
  // Once its destroy-player message is taken, a departed player is
  // forgotten: nothing of it follows.
  if (message.from == DPID_SYSMSG && message.bytes.size() >= sizeof(DPMSG_DESTROYPLAYERORGROUP)) {
    DPMSG_DESTROYPLAYERORGROUP destroyed;
    std::memcpy(&destroyed, message.bytes.data(), sizeof destroyed);
    if (destroyed.dwType == DPSYS_DESTROYPLAYERORGROUP)
      std::erase_if(departed_, [&](const Departed& gone) { return gone.player == destroyed.dpId; });
  }
  takenFrom(message.from, message.bytes.size());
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

}  // namespace plat::dp
