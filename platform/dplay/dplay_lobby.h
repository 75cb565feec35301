#pragma once
// The lobby side of the session stand-in: the TCP/IP address bytes that
// CreateAddress builds and InitializeConnection reads, and an
// IDirectPlayLobby3A backed by the layer's own in-process lobby. No lobby
// application exists here: a launch is prepared in the process (tests call
// prepareLobbyLaunch) or named by the environment variable KEZ_LOBBY_LAUNCH
// ("host" or "join", then the session name, the password, the player name
// and the address, separated by ';'). Without one, GetConnectionSettings
// answers that the program was not launched by a lobby.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dplay/dplay_types.h"

namespace plat::dp {

class IDirectPlay4A;

// The address bytes: the TCP/IP provider's id, u16 port, u16 text length,
// the text (a host name or address, with or without a port; empty for
// none).
std::vector<std::uint8_t> encodeAddress(const std::string& text, std::uint16_t port);
bool decodeAddress(const void* bytes, std::string& text, std::uint16_t& port);
// The bytes' length as the header says, or 0.
std::size_t addressSize(const void* bytes);

struct LobbyLaunch {
  // The application the launch is for; zero: the one registered with
  // setLobbyApplication.
  GUID application;
  // Create the session (else join it).
  bool host = true;
  std::string sessionName;
  std::string password;
  std::string playerName;
  // Where a joining player connects ("127.0.0.1:47700"); a host ignores it.
  std::string address;
};
// Prepares the launch that the next lobby connection answers; nullopt
// clears it. The environment's launch is used when none was prepared.
void prepareLobbyLaunch(const std::optional<LobbyLaunch>& launch);
std::optional<LobbyLaunch> preparedLobbyLaunch();
// The program registers its application id with the lobby, as programs
// register with a lobby that can launch them.
void setLobbyApplication(const GUID& application);

class IDirectPlayLobby3A {
 public:
  IDirectPlayLobby3A() = default;
  IDirectPlayLobby3A(const IDirectPlayLobby3A&) = delete;
  IDirectPlayLobby3A& operator=(const IDirectPlayLobby3A&) = delete;

  ULONG AddRef() { return ++references_; }
  ULONG Release();

  // DPERR_NOTLOBBIED without a launch; DPERR_BUFFERTOOSMALL (and the size)
  // for a null or short buffer; else a DPLCONNECTION with its session
  // description, name and address in the buffer.
  HRESULT GetConnectionSettings(DWORD applicationId, void* buffer, DWORD* size);
  HRESULT SetConnectionSettings(DWORD flags, DWORD applicationId, DPLCONNECTION* connection);
  // Opens the session of the connection settings (create or join);
  // DPERR_CONNECTING until it is open, then the object in out.
  HRESULT ConnectEx(DWORD flags, REFIID interfaceId, void** out, void* outer);
  HRESULT CreateAddress(REFIID provider, REFIID dataType, const void* data, DWORD dataSize, void* buffer,
                        DWORD* size);

 private:
  ~IDirectPlayLobby3A();

  ULONG references_ = 1;
  // From SetConnectionSettings.
  bool haveSettings_ = false;
  DWORD flags_ = 0;
  DPSESSIONDESC2 session_;
  std::string sessionName_;
  std::string password_;
  std::string playerName_;
  std::vector<std::uint8_t> address_;
  IDirectPlay4A* connecting_ = nullptr;
};

}  // namespace plat::dp
