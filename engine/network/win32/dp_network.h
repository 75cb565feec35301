#pragma once
// The network over the session interface (platform/dplay): it hosts a
// client-server session, joins one, lists the sessions of this application,
// accepts a session a lobby prepared, and passes byte messages between the
// host and its clients. On top of the sessions it keeps one PlayerLink per
// remote player, which carries the player's identity to the handler.
//
// Everything is polled: every handler callback happens inside receive.

#include <cstdint>
#include <vector>

#include "engine/network/network.h"
#include "platform/dplay/dplay_types.h"

namespace plat::dp {
class IDirectPlay4A;
class IDirectPlayLobby3A;
}  // namespace plat::dp

class DPNetwork : public Network {
 public:
  // The kind tag of this network's records and sessions: "DPNetwork".
  static const Kind kind;

  // A remote player as the host sees it. The serial comes from a counter of
  // the process that starts at 0 and counts before use, so the first link
  // is 1.
  class PlayerLink : public PlayerRecord {
   public:
    explicit PlayerLink(plat::dp::DPID playerId);
    const plat::dp::DPID playerId;
    const std::int16_t serial;
  };

  class DPSession : public Session {
   public:
    DPSession() : Session(DPNetwork::kind) {}
    // Built from a session description the enumeration reported.
    explicit DPSession(const plat::dp::DPSESSIONDESC2& description);
    Session* clone() const override { return new DPSession(*this); }
    // The same instance id.
    bool equals(const Session& other) const override;

    plat::dp::GUID instance;
    // The whole description; its texts point into nothing (the name is in
    // the base fields).
    plat::dp::DPSESSIONDESC2 description;
  };

  // Throws "net_initCOM" or "net_initDPLobby".
  explicit DPNetwork(const plat::dp::GUID& applicationGuid);
  ~DPNetwork() override;

  String className() const override { return "DPNetwork"; }

  bool isLobbyLaunched() override;
  bool connectLobby(Handler* handler) override;
  String getLobbyPlayerName() override;
  void initialise(const String& address) override;
  void shutdown() override;
  bool host(const String& name, const String& password, Handler* handler) override;
  void join(const String& password, const Session* session, Handler* handler) override;
  void leave() override;
  void enumerateSessions(std::vector<Session*>& out) override;
  void setSessionInfo(const String& name, const String& password, const SessionSettings* settings) override;
  // False outside a session, without a session object, for a record of
  // another kind, and when the layer refuses the message.
  bool send(const void* data, std::int32_t length, PlayerRecord* to, bool guaranteed) override;
  bool receive() override;
  std::int32_t getLatency() override;
  void kickPlayer(PlayerRecord* player) override;

  bool sendRaw(const void* data, std::int32_t length, plat::dp::DPID destination, bool guaranteed);
  // One message of the layer; true when one was taken.
  bool receiveOne();

  // The host's link of a player, kept as the player's local data.
  bool SetPlayerLink(plat::dp::DPID id, PlayerLink* link);
  PlayerLink* GetPlayerLink(plat::dp::DPID id);

  // The one receive buffer of the process, grown on demand, never shrunk.
  static std::size_t receiveBufferSize();

  plat::dp::IDirectPlay4A* directPlay = nullptr;
  plat::dp::IDirectPlayLobby3A* lobby = nullptr;
  plat::dp::DPID localPlayer = 0;
  plat::dp::GUID applicationGuid;
  // The address bytes InitializeConnection takes (filled by DPTCPNetwork).
  std::vector<std::uint8_t> addressBytes;
  Handler* handler = nullptr;
  std::vector<PlayerLink*> links;
  std::vector<DPSession> sessions;
  std::vector<std::uint8_t> connectionSettings;

 protected:
  // initialise's own steps after the address bytes are built.
  void initialiseConnection(const String& address);

 private:
  void releaseAll();
  void createPlayer(bool serverPlayer, plat::dp::DPNAME* name);
  void addPlayer(plat::dp::DPID id);
  void removeLink(PlayerLink* link);
  void fillSessionDesc(plat::dp::DPSESSIONDESC2& description, std::uint32_t maxPlayers) const;
  void openSession(plat::dp::DPSESSIONDESC2& description, plat::dp::DWORD flags);
  static plat::dp::BOOL enumCallback(const plat::dp::DPSESSIONDESC2* session, plat::dp::DWORD* timeout,
                                     plat::dp::DWORD flags, void* context);
};
