/*
 * Runs one session over a DirectPlay 4 object, reached either through an address (initialise, then
 * host or join) or through a lobby that launched the program (connectLobby). A host keeps a
 * PlayerLink for each remote player, and stores its pointer as the player's local data in
 * DirectPlay, so that an incoming message leads back to its record. receiveOne takes messages off
 * the layer one at a time and turns them into handler calls, while leave and shutdown undo a
 * session and the connection beneath it. Failures while setting up are thrown as XNetwork, and
 * failures while sending or receiving are answered with false.
 */
#include "engine/network/win32/dp_network.h"

#include <algorithm>
#include <cstring>

#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"

using namespace plat::dp;

// Records and sessions are recognised by the address of this object, not by its text. That check
// is what makes the static_casts to PlayerLink and DPSession below valid.
const Network::Kind DPNetwork::kind{"DPNetwork"};

namespace {

// Shared by the links of every DPNetwork in the process. The first link gets 1; after 32767 the
// count goes on at -32768, so a serial is unique only within 65536 links.
std::int16_t nextLinkSerial() {
  static std::int16_t counter = 0;
  return ++counter;
}

// One buffer for all networks of this class, which grows and is not shrunk here. What a handler is
// given points into it, so the bytes must be copied if they are needed after the next receive.
std::vector<std::uint8_t>& receiveBuffer() {
  static std::vector<std::uint8_t> buffer;
  return buffer;
}

// The Open table, for host and join alike.
[[noreturn]] void throwOpenFailure(HRESULT result) {
  if (result == DPERR_NOCONNECTION) throw XNetwork("net_noConnection");
  if (result == DPERR_USERCANCEL) throw XNetwork("net_connectCancel");
  if (result == DPERR_NONEWPLAYERS) throw XNetwork("net_noNewPlayers");
  if (result == DPERR_INVALIDPASSWORD) throw XNetwork("net_incorrectPassword");
  // Every other failure ends here, so a caller can tell apart only the four causes above.
  throw XNetwork("net_connectFail");
}

// Copies the bytes because p need not be aligned for a word. The caller makes sure that four bytes
// are there.
std::uint32_t loadWord(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

}  // namespace

DPNetwork::PlayerLink::PlayerLink(DPID id)
    : PlayerRecord(DPNetwork::kind), playerId(id), serial(nextLinkSerial()) {}

// Takes its own copy of the name and blanks both text pointers in the kept description, so a
// DPSession can be used after the enumeration has ended.
DPNetwork::DPSession::DPSession(const DPSESSIONDESC2& source) : Session(DPNetwork::kind) {
  name = source.lpszSessionNameA ? source.lpszSessionNameA : "";
  passwordRequired = (source.dwFlags & DPSESSION_PASSWORDREQUIRED) ? 1 : 0;
  currentPlayers = std::int32_t(source.dwCurrentPlayers);
  maxPlayers = std::int32_t(source.dwMaxPlayers);
  settings.words = {source.dwUser1, source.dwUser2, source.dwUser3, source.dwUser4};
  instance = source.guidInstance;
  description = source;
  // The enumeration's texts last only during its callback.
  description.lpszSessionNameA = nullptr;
  description.lpszPasswordA = nullptr;
}

// The instance GUID decides, not the name: two sessions with the same name differ, and a renamed
// session still equals its earlier record.
bool DPNetwork::DPSession::equals(const Session& other) const {
  if (other.kind != &DPNetwork::kind) return false;
  return static_cast<const DPSession&>(other).instance == instance;
}

DPNetwork::DPNetwork(const GUID& application) : applicationGuid(application) {
  releaseAll();
  // The matching CoUninitialize is in releaseAll, after the lobby object has been released.
  if (failed(CoInitialize(nullptr))) throw XNetwork("net_initCOM");
  void* object = nullptr;
  if (failed(CoCreateInstance(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                              &object)) ||
      object == nullptr)
    throw XNetwork("net_initDPLobby");
  lobby = static_cast<IDirectPlayLobby3A*>(object);
  setLobbyApplication(applicationGuid);
}

// This can still call the handler's playerLeft through shutdown and leave, so the handler must be
// alive as long as the network is in a session with it.
DPNetwork::~DPNetwork() { releaseAll(); }

// DirectPlay is let go before the lobby, and COM is closed last, since both are COM objects. The
// null test lets the constructor call this before there is a lobby, and makes a second call do
// nothing more.
void DPNetwork::releaseAll() {
  shutdown();
  if (lobby != nullptr) {
    lobby->Release();
    lobby = nullptr;
    CoUninitialize();
  }
}

std::size_t DPNetwork::receiveBufferSize() { return receiveBuffer().size(); }

// Asks for the size first: "buffer too small" is the answer that means there are settings to
// fetch. A successful call also refills connectionSettings, which getLobbyPlayerName and
// connectLobby read, and makes earlier pointers into it invalid.
bool DPNetwork::isLobbyLaunched() {
  if (lobby == nullptr) return false;
  DWORD size = 0;
  if (lobby->GetConnectionSettings(0, nullptr, &size) != DPERR_BUFFERTOOSMALL) return false;
  connectionSettings.assign(size, 0);
  return !failed(lobby->GetConnectionSettings(0, connectionSettings.data(), &size));
}

// Reads only what isLobbyLaunched stored, so the name is empty until that has been called.
String DPNetwork::getLobbyPlayerName() {
  if (connectionSettings.size() < sizeof(DPLCONNECTION)) return String();
  const auto* connection = reinterpret_cast<const DPLCONNECTION*>(connectionSettings.data());
  if (connection->lpPlayerName == nullptr || connection->lpPlayerName->lpszShortNameA == nullptr)
    return String();
  return String(connection->lpPlayerName->lpszShortNameA);
}

// The description borrows the texts of name and password. It must be used before either member
// changes, and both must be set before this call.
void DPNetwork::fillSessionDesc(DPSESSIONDESC2& description, std::uint32_t maxPlayers) const {
  description = DPSESSIONDESC2{};
  description.dwSize = 80;
  description.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_CLIENTSERVER | DPSESSION_DIRECTPLAYPROTOCOL;
  description.guidApplication = applicationGuid;
  description.dwMaxPlayers = maxPlayers;
  description.lpszSessionNameA = name.text();
  // A null pointer, not an empty text, is how a session without a password is described.
  description.lpszPasswordA = password.isEmpty() ? nullptr : password.text();
}

bool DPNetwork::connectLobby(Handler* newHandler) {
  if (!isLobbyLaunched()) throw XNetwork("net_lobbyConnect");
  // Points into connectionSettings, so isLobbyLaunched must not run again before createPlayer has
  // used the player name below.
  auto* connection = reinterpret_cast<DPLCONNECTION*>(connectionSettings.data());
  connection->dwSize = 40;
  DPSESSIONDESC2* description = connection->lpSessionDesc;
  if (description == nullptr) throw XNetwork("net_lobbyConnect");
  // The lobby's session object takes the place of any this network made
  // before: kept, it stayed open with its sockets until the program ended.
  shutdown();
  // Copied only after shutdown, because leave empties both members, and before fillSessionDesc,
  // which blanks the lobby's description and points it at these members.
  name = description->lpszSessionNameA ? description->lpszSessionNameA : "";
  password = description->lpszPasswordA ? description->lpszPasswordA : "";
  applicationGuid = description->guidApplication;
  const bool isHost = (connection->dwFlags & DPLCONNECTION_CREATESESSION) != 0;
  // A lobby-created session has no player limit of the program's own.
  if (isHost) fillSessionDesc(*description, 0);
  // Hands the changed description back to the lobby, so that ConnectEx opens the session with it.
  if (failed(lobby->SetConnectionSettings(0, 0, connection))) throw XNetwork("net_lobbyConnect");
  void* object = nullptr;
  HRESULT result;
  do {
    // With this flag ConnectEx returns at once while the connection is being made, so it is asked
    // again until there is a result. connectLobby does not return before that.
    result = lobby->ConnectEx(DPCONNECT_RETURNSTATUS, IID_IDirectPlay4A, &object, nullptr);
  } while (result == DPERR_CONNECTING);
  if (failed(result) || object == nullptr) throw XNetwork("net_noConnection");
  directPlay = static_cast<IDirectPlay4A*>(object);
  initialised = 1;
  try {
    createPlayer(isHost, connection->lpPlayerName);
  } catch (...) {
    // The session the lobby opened closes with the failure: a host would
    // otherwise go on taking players into a game nobody runs.
    shutdown();
    throw;
  }
  inSession = 1;
  hosting = isHost ? 1 : 0;
  handler = newHandler;
  // From here until shutdown, leave, initialise and enumerateSessions do nothing, and host and
  // join only exchange the handler: the session belongs to the lobby launch.
  lobbyLaunched = 1;
  return true;
}

void DPNetwork::initialise(const String& newAddress) {
  if (lobbyLaunched) return;
  initialiseConnection(newAddress);
}

// Starts from nothing each time, and shuts down again if a step fails, so a failed call leaves the
// network uninitialised. The text given is only recorded in address; the connection itself is
// described by addressBytes, which must be filled beforehand.
void DPNetwork::initialiseConnection(const String& newAddress) {
  shutdown();
  try {
    if (failed(CoInitialize(nullptr))) throw XNetwork("net_initCOM");
    void* object = nullptr;
    if (failed(CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_ALL, IID_IDirectPlay4A, &object)) ||
        object == nullptr)
      throw XNetwork("net_initDPlay");
    directPlay = static_cast<IDirectPlay4A*>(object);
    if (addressBytes.empty() || failed(directPlay->InitializeConnection(addressBytes.data(), 0)))
      throw XNetwork("net_initConnection");
    address = newAddress;
    initialised = 1;
  } catch (...) {
    shutdown();
    throw;
  }
}

void DPNetwork::shutdown() {
  // A lobby-launched network leaves for real here: leave alone keeps the
  // session the lobby made, and its links would outlive the network.
  lobbyLaunched = 0;
  // Runs while directPlay still exists, since leave closes the session through it.
  leave();
  if (directPlay != nullptr) {
    directPlay->Release();
    directPlay = nullptr;
  }
  initialised = 0;
  address = String();
}

void DPNetwork::openSession(DPSESSIONDESC2& description, DWORD flags) {
  HRESULT result;
  // The layer answers "connecting" only until its own time-out.
  do {
    result = directPlay->Open(&description, flags);
  } while (result == DPERR_CONNECTING);
  if (failed(result)) throwOpenFailure(result);
}

// An earlier session is left first, and its own handler hears of the players that go. The new
// handler is set last, so a failed attempt makes no call to it.
bool DPNetwork::host(const String& sessionName, const String& sessionPassword, Handler* newHandler) {
  if (lobbyLaunched) {
    handler = newHandler;
    return true;
  }
  if (!initialised) throw XNetwork("net_CnotConnected");
  leave();
  try {
    // Set after leave, which empties both, and before fillSessionDesc, which points at them.
    name = sessionName;
    password = sessionPassword;
    DPSESSIONDESC2 description;
    // Here 16 is the player limit; the 16 in DPNAME below is the size of that structure.
    fillSessionDesc(description, 16);
    openSession(description, DPOPEN_CREATE);
    DPNAME empty{16, 0, "", nullptr};
    createPlayer(true, &empty);
    inSession = 1;
    hosting = 1;
    handler = newHandler;
  } catch (...) {
    leave();
    throw;
  }
  return true;
}

void DPNetwork::join(const String& sessionPassword, const Session* session, Handler* newHandler) {
  if (lobbyLaunched) {
    handler = newHandler;
    return;
  }
  if (!initialised) throw XNetwork("net_CnotConnected");
  // Checked before leave, so a session of the wrong kind does not cost the network the session it
  // is in.
  if (session != nullptr && session->kind != &kind) throw XNetwork("net_CinvalidSession");
  leave();
  try {
    DPSESSIONDESC2 description;
    description.dwSize = 80;
    description.guidApplication = applicationGuid;
    // The session may be one that enumerateSessions handed out. It is still valid here because
    // leave does not clear that list.
    if (session != nullptr) description.guidInstance = static_cast<const DPSession*>(session)->instance;
    description.lpszPasswordA = sessionPassword.isEmpty() ? nullptr : sessionPassword.text();
    openSession(description, DPOPEN_JOIN);
    DPNAME empty{16, 0, "", nullptr};
    createPlayer(false, &empty);
    // hosting needs no change, since leave has set it to 0.
    inSession = 1;
    handler = newHandler;
  } catch (...) {
    leave();
    throw;
  }
}

// Fills localPlayer, the id under which this network sends and receives. The server player is the
// one that clients reach as DPID_SERVERPLAYER. The name may be null, as the lobby need not supply
// one.
void DPNetwork::createPlayer(bool serverPlayer, DPNAME* playerName) {
  DPNAME empty{16, 0, "", nullptr};
  const HRESULT result = directPlay->CreatePlayer(&localPlayer, playerName ? playerName : &empty, nullptr,
                                                  nullptr, 0, serverPlayer ? DPPLAYER_SERVERPLAYER : 0);
  if (!failed(result)) return;
  if (result == DPERR_NOCONNECTION) throw XNetwork("net_noConnection");
  throw XNetwork("net_initPlayer");
}

// Does nothing for a lobby-launched session, which only shutdown ends. Otherwise it also serves as
// the clean-up of a half-made session in host and join.
void DPNetwork::leave() {
  if (lobbyLaunched) return;
  // Each link leaves the list before the handler hears of it, so that a
  // handler that leaves again finds nothing twice.
  while (!links.empty()) {
    PlayerLink* link = links.front();
    links.erase(links.begin());
    // With links A and B, a handler that leaves again on hearing of A makes the inner call report
    // and delete B and clear handler. The outer loop then deletes A and finds the list empty.
    if (handler != nullptr) handler->playerLeft(link);
    delete link;
  }
  if (directPlay != nullptr) directPlay->Close();
  inSession = 0;
  hosting = 0;
  handler = nullptr;
  name = String();
  password = String();
}

// Returning 0 ends the enumeration and 1 asks for the next session. The context is the network
// that started it.
BOOL DPNetwork::enumCallback(const DPSESSIONDESC2* session, DWORD*, DWORD flags, void* context) {
  if (flags & DPESC_TIMEDOUT) return 0;
  if (session == nullptr) return 1;
  static_cast<DPNetwork*>(context)->sessions.emplace_back(*session);
  return 1;
}

void DPNetwork::enumerateSessions(std::vector<Session*>& out) {
  if (lobbyLaunched) return;
  out.clear();
  if (!initialised) throw XNetwork("net_CnotConnected");
  // Sessions handed out by the previous call die here, so a caller that wants to keep one longer
  // needs a clone of it.
  sessions.clear();
  if (directPlay == nullptr) throw XNetwork("net_CnoNetwork");
  DPSESSIONDESC2 description;
  description.dwSize = 80;
  description.guidApplication = applicationGuid;
  // The asynchronous form reports the sessions known so far instead of waiting for replies, so an
  // early call may find none and a repeated one more.
  const HRESULT result = directPlay->EnumSessions(&description, 0, &DPNetwork::enumCallback, this,
                                                  DPENUMSESSIONS_ASYNC | DPENUMSESSIONS_PASSWORDREQUIRED);
  if (result == DPERR_USERCANCEL) throw XNetwork("net_connectCancel");
  // Not a failure: the list stays empty and the caller can ask again later.
  if (result == DPERR_CONNECTING) return;
  if (failed(result)) throw XNetwork("net_getSessions");
  // Addresses are taken only once the list is complete, so adding to it cannot move a session
  // already handed out.
  for (DPSession& session : sessions) out.push_back(&session);
}

// The name and password are kept in any state, but published only by a host in a session. Failures
// to publish are not reported.
void DPNetwork::setSessionInfo(const String& sessionName, const String& sessionPassword,
                               const SessionSettings* settings) {
  name = sessionName;
  password = sessionPassword;
  if (!hosting || !inSession || directPlay == nullptr) return;
  DWORD size = 0;
  const HRESULT first = directPlay->GetSessionDesc(nullptr, &size);
  if (first != DP_OK && first != DPERR_BUFFERTOOSMALL) return;
  std::vector<std::uint8_t> buffer(size);
  // Starts from the layer's current description, so that fields not set below, such as the flags
  // and the player limit, keep their values.
  if (failed(directPlay->GetSessionDesc(buffer.data(), &size)) || size < sizeof(DPSESSIONDESC2)) return;
  DPSESSIONDESC2 description;
  std::memcpy(&description, buffer.data(), sizeof description);
  // The copied text pointers lead into the local buffer, so both are replaced by the network's own
  // texts.
  description.lpszSessionNameA = name.text();
  description.lpszPasswordA = password.isEmpty() ? nullptr : password.text();
  if (settings != nullptr) {
    description.dwUser1 = settings->words[0];
    description.dwUser2 = settings->words[1];
    description.dwUser3 = settings->words[2];
    description.dwUser4 = settings->words[3];
  }
  directPlay->SetSessionDesc(&description, 0);
}

// A client's data goes to the server player, whatever record is named. A host sends to the named
// player, or to everybody when the record is null.
bool DPNetwork::send(const void* data, std::int32_t length, PlayerRecord* to, bool guaranteed) {
  // Nothing sent is never reported as sent: the caller keeps what it could
  // not send.
  if (!inSession || directPlay == nullptr) return false;
  if (to != nullptr && to->kind != &kind) return false;
  DPID destination = DPID_SERVERPLAYER;
  if (hosting) destination = to != nullptr ? static_cast<PlayerLink*>(to)->playerId : DPID_ALLPLAYERS;
  return sendRaw(data, length, destination, guaranteed);
}

bool DPNetwork::sendRaw(const void* data, std::int32_t length, DPID destination, bool guaranteed) {
  if (length < 0 || directPlay == nullptr) return false;
  const DWORD flags = DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG | (guaranteed ? DPSEND_GUARANTEED : 0);
  const HRESULT result = directPlay->SendEx(localPlayer, destination, flags, const_cast<void*>(data),
                                            DWORD(length), 0, 0, nullptr, nullptr);
  // An asynchronous send usually answers "pending", which counts as sent. True therefore means
  // that the layer accepted the data, not that it arrived.
  return result == DP_OK || result == DPERR_PENDING;
}

bool DPNetwork::receive() { return receiveOne(); }

// Gives 1 outside a session, 0 when the layer cannot tell, and otherwise at least 10: a latency of
// 3 becomes 10, while 85 stays 85.
std::int32_t DPNetwork::getLatency() {
  if (!inSession || directPlay == nullptr) return 1;
  DPCAPS caps;
  caps.dwSize = 40;
  if (failed(directPlay->GetCaps(&caps, DPGETCAPS_GUARANTEED))) return 0;
  return std::max<std::int32_t>(std::int32_t(caps.dwLatency), 10);
}

// Does not touch the link. It stays listed and valid until receiveOne handles the player's destroy
// message or the session is left.
void DPNetwork::kickPlayer(PlayerRecord* player) {
  if (!inSession || directPlay == nullptr || player == nullptr || player->kind != &kind) return;
  directPlay->DestroyPlayer(static_cast<PlayerLink*>(player)->playerId);
}

// Stores the pointer itself, not the record, and only on this machine. Without it GetPlayerLink
// cannot name the sender, and that player's data does not reach the handler.
bool DPNetwork::SetPlayerLink(DPID id, PlayerLink* link) {
  if (!hosting || directPlay == nullptr) return false;
  if (failed(directPlay->SetPlayerData(id, &link, sizeof link, DPSET_LOCAL))) {
    reportWarning("dp_network", __LINE__, "Failed to set player data in SetPlayerLink()");
    return false;
  }
  return true;
}

DPNetwork::PlayerLink* DPNetwork::GetPlayerLink(DPID id) {
  if (!hosting || directPlay == nullptr) return nullptr;
  PlayerLink* link = nullptr;
  DWORD size = sizeof link;
  // Data of any other size cannot be the pointer that SetPlayerLink stored.
  if (failed(directPlay->GetPlayerData(id, &link, &size, DPGET_LOCAL)) || size != sizeof link) {
    reportWarning("dp_network", __LINE__, "Failed to get player data in GetPlayerLink()");
    return nullptr;
  }
  return link;
}

// The link is listed before the handler hears of it, so leave finds it if the handler ends the
// session. In that case the link is already deleted, but hosting is 0 and SetPlayerLink returns
// without using it.
void DPNetwork::addPlayer(DPID id) {
  auto* link = new PlayerLink(id);
  links.push_back(link);
  if (handler != nullptr) handler->playerJoined(link);
  SetPlayerLink(id, link);
}

void DPNetwork::removeLink(PlayerLink* link) {
  // Off the list before the handler hears of it: a handler that leaves the
  // session inside the call must not find it there again.
  std::erase(links, link);
  if (handler != nullptr) handler->playerLeft(link);
  // The record lasts through playerLeft and no longer, so the handler must drop its pointers to it
  // in that call.
  delete link;
}

// True means that a message was taken, even if nobody was told of it, and lets a poll go on.
// Nothing touches the network after a handler call, except what addPlayer and removeLink do.
bool DPNetwork::receiveOne() {
  if (!inSession || directPlay == nullptr) return false;
  DWORD count = 0;
  if (failed(directPlay->GetMessageCount(localPlayer, &count))) {
    if (handler != nullptr) handler->sessionLost();
    return false;
  }
  if (count == 0) return false;
  std::vector<std::uint8_t>& buffer = receiveBuffer();
  DPID from = 0;
  DPID to = 0;
  DWORD size = DWORD(buffer.size());
  // If the buffer is empty and a message has 120 bytes, the first call only reports 120, and the
  // second fetches it after the resize. A later message of 40 bytes fits at once, and size, not
  // the buffer's length, gives its extent.
  HRESULT result = directPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
  while (result == DPERR_BUFFERTOOSMALL) {
    // Room the buffer already has would be asked for again for ever.
    if (size <= buffer.size()) return false;
    buffer.resize(std::max<std::size_t>(buffer.size(), size), 0);
    size = DWORD(buffer.size());
    result = directPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
  }
  if (failed(result)) return false;
  // Too short for the leading word read below, so it is dropped but counts as taken.
  if (size < 4) return true;
  Handler* current = handler;
  if (from == DPID_SYSMSG) {
    const std::uint32_t type = loadWord(buffer.data());
    // Only a host keeps links, so a client takes this message and ignores it. The size is checked
    // before the copy, and groups are passed over.
    if (type == DPSYS_CREATEPLAYERORGROUP && hosting && size >= sizeof(DPMSG_CREATEPLAYERORGROUP)) {
      DPMSG_CREATEPLAYERORGROUP message;
      std::memcpy(&message, buffer.data(), sizeof message);
      if (message.dwPlayerType == DPPLAYERTYPE_PLAYER) addPlayer(message.dpId);
    } else if (type == DPSYS_DESTROYPLAYERORGROUP && hosting && size >= sizeof(DPMSG_DESTROYPLAYERORGROUP)) {
      DPMSG_DESTROYPLAYERORGROUP message;
      std::memcpy(&message, buffer.data(), sizeof message);
      if (message.dwPlayerType == DPPLAYERTYPE_PLAYER) {
        // The link comes from the player's local data; only a link of this
        // network's list is trusted, else the player's id finds it.
        auto* link = static_cast<PlayerLink*>(message.lpLocalData);
        if (std::find(links.begin(), links.end(), link) == links.end()) {
          const auto it = std::find_if(links.begin(), links.end(),
                                       [&](const PlayerLink* l) { return l->playerId == message.dpId; });
          link = it == links.end() ? nullptr : *it;
        }
        if (link != nullptr) removeLink(link);
      }
    } else if (type == DPSYS_SESSIONLOST) {
      if (current != nullptr) current->sessionLost();
    }
    return true;
  }
  // Stays null on a client, whose handler gets no record with what the server sends.
  PlayerLink* link = nullptr;
  if (hosting) {
    link = GetPlayerLink(from);
    if (link == nullptr) return false;
  }
  const std::int32_t id = std::int32_t(loadWord(buffer.data()));
  // Reserved for the layer's own pings: they reach nobody.
  if (id == -100 || id == -101) return true;
  // The handler gets the whole message, including the leading word, and may end the session in
  // this call.
  if (current != nullptr) current->handleMessage(buffer.data(), std::int32_t(size), link);
  return true;
}
