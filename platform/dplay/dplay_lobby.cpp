/*
 * Carries a lobby launch from its source to an open session. GetConnectionSettings takes the
 * launch set in the process, or else one read from the environment, and packs it into one
 * caller-owned block; SetConnectionSettings copies such a block into the object, and ConnectEx
 * opens a host or join session from that copy. ConnectEx refuses to run before
 * SetConnectionSettings has succeeded, and is called again while it answers DPERR_CONNECTING. The
 * address helpers define the byte form that these calls and CreateAddress share.
 */
#include "platform/dplay/dplay_lobby.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dplay/dplay.h"

namespace plat::dp {

namespace {

// Provider GUID, then port and text length as two bytes each, low byte first; the text follows
// without a terminating zero.
constexpr std::size_t addressHeaderSize = 16 + 2 + 2;
// The longest address text: a host name and a port.
constexpr std::size_t maxAddressText = 1024;

// One launch for the whole process, shared by every lobby object.
std::optional<LobbyLaunch>& prepared() {
  static std::optional<LobbyLaunch> launch;
  return launch;
}

GUID& registeredApplication() {
  static GUID application;
  return application;
}

// Needs exactly five fields split at semicolons: "join;Game;;Al;myhost" gives an empty password,
// while one more semicolon anywhere makes six fields and no launch. A field therefore cannot
// contain a semicolon itself.
std::optional<LobbyLaunch> launchFromEnvironment() {
  const char* value = std::getenv("KEZ_LOBBY_LAUNCH");
  if (value == nullptr || *value == 0) return std::nullopt;
  std::vector<std::string> fields(1);
  for (const char* p = value; *p; ++p) {
    if (*p == ';')
      fields.emplace_back();
    else
      fields.back() += *p;
  }
  if (fields.size() != 5 || (fields[0] != "host" && fields[0] != "join")) return std::nullopt;
  LobbyLaunch launch;
  launch.host = fields[0] == "host";
  launch.sessionName = fields[1];
  launch.password = fields[2];
  launch.playerName = fields[3];
  launch.address = fields[4];
  return launch;
}

}  // namespace

std::vector<std::uint8_t> encodeAddress(const std::string& text, std::uint16_t port) {
  // Longer text is cut, not refused, so the length fits its two bytes; CreateAddress refuses such
  // text before it gets here.
  const std::size_t length = std::min(text.size(), maxAddressText);
  std::vector<std::uint8_t> out(DPSPGUID_TCPIP.bytes, DPSPGUID_TCPIP.bytes + 16);
  // Port 47700 is 0xBA54, so it goes out as 54 BA.
  out.push_back(std::uint8_t(port));
  out.push_back(std::uint8_t(port >> 8));
  out.push_back(std::uint8_t(length));
  out.push_back(std::uint8_t(length >> 8));
  out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
  return out;
}

// Total size of an encoded address, or 0 when it is not one: a text of 4 characters gives 24. It
// is told no size, so the caller must make sure that the 20 header bytes can be read.
std::size_t addressSize(const void* bytes) {
  if (bytes == nullptr) return 0;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  if (std::memcmp(p, DPSPGUID_TCPIP.bytes, 16) != 0) return 0;
  const std::size_t length = std::size_t(p[18] | p[19] << 8);
  return length > maxAddressText ? 0 : addressHeaderSize + length;
}

// On false, text and port keep what they held.
bool decodeAddress(const void* bytes, std::string& text, std::uint16_t& port) {
  if (addressSize(bytes) == 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  port = std::uint16_t(p[16] | p[17] << 8);
  const std::size_t length = std::size_t(p[18] | p[19] << 8);
  text.assign(reinterpret_cast<const char*>(p + addressHeaderSize), length);
  return true;
}

void prepareLobbyLaunch(const std::optional<LobbyLaunch>& launch) { prepared() = launch; }

std::optional<LobbyLaunch> preparedLobbyLaunch() {
  // A launch set in the process wins over the environment, which is read afresh on each call.
  if (prepared()) return prepared();
  return launchFromEnvironment();
}

void setLobbyApplication(const GUID& application) { registeredApplication() = application; }

IDirectPlayLobby3A::~IDirectPlayLobby3A() {
  // Still held here only when a join was pending and no later ConnectEx finished it.
  if (connecting_ != nullptr) connecting_->Release();
}

ULONG IDirectPlayLobby3A::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Fills one block: the three structures, the strings, then the address. The pointers inside lead
// into the caller's own buffer, so they hold only while that buffer stays in place; a byte copy
// elsewhere would still point back to it.
HRESULT IDirectPlayLobby3A::GetConnectionSettings(DWORD, void* buffer, DWORD* size) {
  if (size == nullptr) return DPERR_INVALIDPARAMS;
  const std::optional<LobbyLaunch> launch = preparedLobbyLaunch();
  if (!launch) return DPERR_NOTLOBBIED;
  const auto address = encodeAddress(launch->address, directPlaySettings().port);
  // Each string counts its terminating zero: "Game", no password and "Al" take 5 + 1 + 3 = 9
  // bytes.
  const std::size_t strings =
      launch->sessionName.size() + 1 + launch->password.size() + 1 + launch->playerName.size() + 1;
  const std::size_t needed =
      sizeof(DPLCONNECTION) + sizeof(DPSESSIONDESC2) + sizeof(DPNAME) + strings + address.size();
  // A first call with a null buffer learns the size needed; nothing is written to a buffer that is
  // too small.
  if (buffer == nullptr || *size < needed) {
    *size = DWORD(needed);
    return DPERR_BUFFERTOOSMALL;
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  auto* connection = new (bytes) DPLCONNECTION;
  auto* session = new (bytes + sizeof(DPLCONNECTION)) DPSESSIONDESC2;
  auto* name = new (bytes + sizeof(DPLCONNECTION) + sizeof(DPSESSIONDESC2)) DPNAME;
  char* text =
      reinterpret_cast<char*>(bytes + sizeof(DPLCONNECTION) + sizeof(DPSESSIONDESC2) + sizeof(DPNAME));
  // Copies a string with its zero and moves text on, so the order of the calls sets the layout and
  // text ends where the address begins.
  const auto store = [&text](const std::string& value) {
    std::memcpy(text, value.c_str(), value.size() + 1);
    const char* stored = text;
    text += value.size() + 1;
    return stored;
  };
  session->dwSize = 80;
  session->guidApplication = launch->application.isZero() ? registeredApplication() : launch->application;
  session->lpszSessionNameA = store(launch->sessionName);
  // An empty password is told as a null pointer, yet its zero byte is still stored, because the
  // size computed above counts it.
  session->lpszPasswordA = launch->password.empty() ? (store(""), nullptr) : store(launch->password);
  name->dwSize = 16;
  name->lpszShortNameA = store(launch->playerName);
  std::memcpy(text, address.data(), address.size());
  connection->dwSize = 40;
  connection->dwFlags = launch->host ? DPLCONNECTION_CREATESESSION : DPLCONNECTION_JOINSESSION;
  connection->lpSessionDesc = session;
  connection->lpPlayerName = name;
  connection->guidSP = DPSPGUID_TCPIP;
  connection->lpAddress = text;
  connection->dwAddressSize = DWORD(address.size());
  *size = DWORD(needed);
  return S_OK;
}

HRESULT IDirectPlayLobby3A::SetConnectionSettings(DWORD, DWORD, DPLCONNECTION* connection) {
  if (connection == nullptr || connection->lpSessionDesc == nullptr) return DPERR_INVALIDPARAMS;
  // The size given bounds what is read: a block shorter than the header
  // is refused before the header is looked at.
  if (connection->lpAddress == nullptr || connection->dwAddressSize < addressHeaderSize ||
      addressSize(connection->lpAddress) == 0 ||
      addressSize(connection->lpAddress) > connection->dwAddressSize)
    return DPERR_INVALIDPARAMS;
  flags_ = connection->dwFlags;
  session_ = *connection->lpSessionDesc;
  // The strings are copied because the pointers in session_ still lead into the caller's block,
  // which may be gone by the time of ConnectEx.
  sessionName_ = session_.lpszSessionNameA ? session_.lpszSessionNameA : "";
  password_ = session_.lpszPasswordA ? session_.lpszPasswordA : "";
  playerName_ = connection->lpPlayerName && connection->lpPlayerName->lpszShortNameA
                    ? connection->lpPlayerName->lpszShortNameA
                    : "";
  const auto* address = static_cast<const std::uint8_t*>(connection->lpAddress);
  // Keeps only the bytes the address itself claims; dwAddressSize may be larger.
  address_.assign(address, address + addressSize(address));
  haveSettings_ = true;
  return S_OK;
}

// Call it repeatedly for a join: the first call creates the object and opens it, and each later
// one calls Open again on the same object until the answer is final.
HRESULT IDirectPlayLobby3A::ConnectEx(DWORD, REFIID interfaceId, void** out, void*) {
  if (out == nullptr || !(interfaceId == IID_IDirectPlay4A)) return DPERR_INVALIDPARAMS;
  if (!haveSettings_) return DPERR_NOTLOBBIED;
  DPSESSIONDESC2 session = session_;
  // Points the copy at the object's own strings in place of the caller's pointers saved with
  // session_.
  session.lpszSessionNameA = sessionName_.c_str();
  session.lpszPasswordA = password_.empty() ? nullptr : password_.c_str();
  const DWORD openFlags = (flags_ & DPLCONNECTION_CREATESESSION) ? DPOPEN_CREATE : DPOPEN_JOIN;
  HRESULT result = S_OK;
  if (connecting_ == nullptr) {
    void* object = nullptr;
    result = CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_ALL, IID_IDirectPlay4A, &object);
    if (failed(result)) return result;
    connecting_ = static_cast<IDirectPlay4A*>(object);
    result = connecting_->InitializeConnection(address_.data(), 0);
    if (!failed(result)) result = connecting_->Open(&session, openFlags);
  } else {
    result = connecting_->Open(&session, openFlags);
  }
  // The object stays in connecting_, so that the next call carries on with this join instead of
  // starting another.
  if (result == DPERR_CONNECTING) return result;
  if (failed(result)) {
    // After a final failure the next ConnectEx starts over with a new object from the same
    // settings.
    connecting_->Release();
    connecting_ = nullptr;
    return result;
  }
  *out = connecting_;
  // The reference passes to the caller; clearing the member keeps the destructor from releasing
  // it.
  connecting_ = nullptr;
  // The launch is used up: the next lobby question finds none.
  prepared().reset();
  return S_OK;
}

HRESULT IDirectPlayLobby3A::CreateAddress(REFIID provider, REFIID dataType, const void* data, DWORD dataSize,
                                          void* buffer, DWORD* size) {
  // The size is required even when the buffer is null, since the needed size is returned through
  // it.
  if (size == nullptr || !(provider == DPSPGUID_TCPIP) || !(dataType == DPAID_INet))
    return DPERR_INVALIDPARAMS;
  if (dataSize > 0 && data == nullptr) return DPERR_INVALIDPARAMS;
  std::string text(static_cast<const char*>(data), dataSize);
  // The length counts characters and may include the terminating zero.
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  if (text.size() > maxAddressText) return DPERR_INVALIDPARAMS;
  const auto address = encodeAddress(text, directPlaySettings().port);
  // Same two-step use as GetConnectionSettings: ask for the size, then call again with a buffer
  // that holds it.
  if (buffer == nullptr || *size < address.size()) {
    *size = DWORD(address.size());
    return DPERR_BUFFERTOOSMALL;
  }
  std::memcpy(buffer, address.data(), address.size());
  *size = DWORD(address.size());
  return S_OK;
}

}  // namespace plat::dp
