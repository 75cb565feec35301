/*
 * Gives the session object, the lobby and their callers one set of plain records and numbers, with
 * no behaviour beyond comparing ids and testing results. Calls report through HRESULT, where a
 * negative value is a failure. Peers are told apart by DPID, and sender id 0 marks a message made
 * by the layer itself. Such messages are the DPMSG records, which the pump copies byte for byte
 * into the inbox, so they must stay trivially copyable with the type word first.
 */
#pragma once
// The records, result codes and flags of the session and lobby interfaces
// the engine's network is written against. The records carry pointers and
// so are longer than the sizes their dwSize fields state (80 for a session
// description, 16 for a name, 40 for the caps and the lobby's connection).

#include <cstdint>
#include <cstring>

namespace plat::dp {

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using DPID = std::uint32_t;

// Compared as raw bytes in stored order, with no padding to upset memcmp. All zero serves as "not
// given": a join request with a zero instance matches whatever session the host has open for that
// application.
struct GUID {
  std::uint8_t bytes[16] = {};
  bool operator==(const GUID& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
  bool isZero() const { return *this == GUID{}; }
};
using REFIID = const GUID&;
using REFCLSID = const GUID&;

// The top bit of 0x88770000 makes each result negative. The code must fit the low 16 bits or it
// would alter the prefix: makeResult(30) is 0x8877001E.
constexpr HRESULT makeResult(int code) {
  return static_cast<HRESULT>(0x88770000u | static_cast<std::uint32_t>(code));
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT DP_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DPERR_GENERIC = E_FAIL;
constexpr HRESULT DPERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DPERR_ALREADYINITIALIZED = makeResult(5);
constexpr HRESULT DPERR_BUFFERTOOSMALL = makeResult(30);
constexpr HRESULT DPERR_CANTADDPLAYER = makeResult(40);
constexpr HRESULT DPERR_CANTCREATEPLAYER = makeResult(70);
constexpr HRESULT DPERR_INVALIDPLAYER = makeResult(150);
constexpr HRESULT DPERR_NOCONNECTION = makeResult(170);
constexpr HRESULT DPERR_NOMESSAGES = makeResult(190);
constexpr HRESULT DPERR_NONEWPLAYERS = makeResult(200);
constexpr HRESULT DPERR_TIMEOUT = makeResult(220);
constexpr HRESULT DPERR_UNINITIALIZED = makeResult(240);
constexpr HRESULT DPERR_USERCANCEL = makeResult(280);
constexpr HRESULT DPERR_INVALIDPASSWORD = makeResult(300);
constexpr HRESULT DPERR_CONNECTING = makeResult(310);
constexpr HRESULT DPERR_PENDING = static_cast<HRESULT>(0x80070007u);
constexpr HRESULT DPERR_NOTLOBBIED = makeResult(1010);

// Also true for DPERR_CONNECTING and DPERR_PENDING, so a caller that wants to wait and retry must
// compare with those first.
inline bool failed(HRESULT result) { return result < 0; }

// Shares 0 with DPID_ALLPLAYERS: as a sender it means the layer, as a receiver everyone. Joining
// players therefore get ids from 2 up.
constexpr DPID DPID_SYSMSG = 0;
constexpr DPID DPID_ALLPLAYERS = 0;
constexpr DPID DPID_SERVERPLAYER = 1;

// Session flags.
constexpr DWORD DPSESSION_KEEPALIVE = 0x00000040;
constexpr DWORD DPSESSION_PASSWORDREQUIRED = 0x00000400;
constexpr DWORD DPSESSION_CLIENTSERVER = 0x00001000;
constexpr DWORD DPSESSION_DIRECTPLAYPROTOCOL = 0x00002000;

// Open, player, send, receive and caps flags.
constexpr DWORD DPOPEN_JOIN = 0x00000001;
constexpr DWORD DPOPEN_CREATE = 0x00000002;
constexpr DWORD DPPLAYER_SERVERPLAYER = 0x00000100;
constexpr DWORD DPSEND_GUARANTEED = 0x00000001;
constexpr DWORD DPSEND_ASYNC = 0x00000200;
constexpr DWORD DPSEND_NOSENDCOMPLETEMSG = 0x00000400;
constexpr DWORD DPRECEIVE_ALL = 0x00000001;
constexpr DWORD DPGETCAPS_GUARANTEED = 0x00000001;
constexpr DWORD DPSET_LOCAL = 0x00000001;
constexpr DWORD DPGET_LOCAL = 0x00000001;
constexpr DWORD DPENUMSESSIONS_ASYNC = 0x00000010;
// Flag bits have meaning only within their own call: this 0x40 equals DPSESSION_KEEPALIVE, while a
// session's own password flag is 0x400.
constexpr DWORD DPENUMSESSIONS_PASSWORDREQUIRED = 0x00000040;
constexpr DWORD DPESC_TIMEDOUT = 0x00000001;
constexpr DWORD DPCONNECT_RETURNSTATUS = 0x00000080;
constexpr DWORD DPLCONNECTION_CREATESESSION = 0x00000002;
constexpr DWORD DPLCONNECTION_JOINSESSION = 0x00000001;

// System messages (from DPID_SYSMSG): the first word is the type.
constexpr DWORD DPSYS_CREATEPLAYERORGROUP = 0x0003;
constexpr DWORD DPSYS_DESTROYPLAYERORGROUP = 0x0005;
constexpr DWORD DPSYS_SESSIONLOST = 0x0031;
constexpr DWORD DPPLAYERTYPE_PLAYER = 0x00000001;

// The strings are borrowed pointers, so a copy of the record shares them. A dwMaxPlayers of 0
// means no limit; otherwise the host counts itself, so 4 admits three joiners.
struct DPSESSIONDESC2 {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  GUID guidInstance;
  GUID guidApplication;
  DWORD dwMaxPlayers = 0;
  DWORD dwCurrentPlayers = 0;
  const char* lpszSessionNameA = nullptr;
  const char* lpszPasswordA = nullptr;
  DWORD dwReserved1 = 0;
  DWORD dwReserved2 = 0;
  DWORD dwUser1 = 0;
  DWORD dwUser2 = 0;
  DWORD dwUser3 = 0;
  DWORD dwUser4 = 0;
};

struct DPNAME {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  const char* lpszShortNameA = nullptr;
  const char* lpszLongNameA = nullptr;
};

struct DPCAPS {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwMaxBufferSize = 0;
  DWORD dwMaxQueueSize = 0;
  DWORD dwMaxPlayers = 0;
  DWORD dwHundredBaud = 0;
  DWORD dwLatency = 0;
  DWORD dwMaxLocalPlayers = 0;
  DWORD dwHeaderLength = 0;
  DWORD dwTimeout = 0;
};

struct DPLCONNECTION {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DPSESSIONDESC2* lpSessionDesc = nullptr;
  DPNAME* lpPlayerName = nullptr;
  GUID guidSP;
  void* lpAddress = nullptr;
  DWORD dwAddressSize = 0;
};

// System messages as Receive hands them out.
struct DPMSG_CREATEPLAYERORGROUP {
  DWORD dwType = DPSYS_CREATEPLAYERORGROUP;
  DWORD dwPlayerType = DPPLAYERTYPE_PLAYER;
  DPID dpId = 0;
  // Counted after the newcomer is marked joined and including the host, so the first joiner yields
  // 2.
  DWORD dwCurrentPlayers = 0;
};

struct DPMSG_DESTROYPLAYERORGROUP {
  DWORD dwType = DPSYS_DESTROYPLAYERORGROUP;
  DWORD dwPlayerType = DPPLAYERTYPE_PLAYER;
  DPID dpId = 0;
  // The player's local data as SetPlayerData left it.
  void* lpLocalData = nullptr;
  // The size stored, whatever it was. The pointer above is filled only when that size equals a
  // pointer's, so it can be null beside a nonzero size.
  DWORD dwLocalDataSize = 0;
};

// Queued only when a joined client loses its host; a connection lost during the handshake produces
// no message.
struct DPMSG_SESSIONLOST {
  DWORD dwType = DPSYS_SESSIONLOST;
};

using LPDPENUMSESSIONSCALLBACK2 = BOOL (*)(const DPSESSIONDESC2* session, DWORD* timeout, DWORD flags,
                                           void* context);

// Class and interface ids.
extern const GUID CLSID_DirectPlay;
extern const GUID CLSID_DirectPlayLobby;
extern const GUID IID_IDirectPlay4A;
extern const GUID IID_IDirectPlayLobby3A;
extern const GUID DPSPGUID_TCPIP;
extern const GUID DPAID_INet;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;

}  // namespace plat::dp
