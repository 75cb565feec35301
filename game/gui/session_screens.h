#pragma once
// The screens a session runs on its way into a mission and out of it, in
// their least forms until the front end, the lobby, the squad and the
// campaign screens are built: each closes as its real screen would close
// when the player goes on without choosing anything.

#include <cstdint>

#include "engine/string/string.h"
#include "game/net/client.h"

class Server;

// The invisible stand-in of the lobby in single-player games: 800 × 600,
// centred. Each tick it asks the local host to start the game; the start
// (message 203) closes it with 4. A refused start shows its error and
// closes it with 16.
class WDummyGameSetup : public Client::ClientWindow {
 public:
  WDummyGameSetup(WWindow* parent, Client* client, Server* server);
  void onTick() override;
  void onGameStart() override { close(closeOk); }

  Client* client;
  Server* server;
};

// The lobby: the host's own player starts the game as soon as everybody is
// ready; the start closes it with 4.
class WGameSetup : public Client::ClientWindow {
 public:
  WGameSetup(WWindow* parent, Client* client, Server* server);
  void onTick() override;
  void onGameStart() override { close(closeOk); }

  Client* client;
  Server* server;
};

// The join or host screen: goes on (4) when the client is connected, else
// gives up (16).
class WMultiSetup : public WWindow {
 public:
  WMultiSetup(WWindow* parent, Client* client);
  void onTick() override;
  Client* client;
};

// The squad choice: the first demo characters, as many as the settings'
// squad size (6 when it is 0), become the client's files; closes with 4.
class WSquadSetup : public WWindow {
 public:
  WSquadSetup(WWindow* parent, Client* client, Server* server);
  void onTick() override;
  Client* client;
  Server* server;
};

// The campaign map: closes with 16, leaving the campaign, until the
// campaign screens exist.
class WCampaignWindow : public WWindow {
 public:
  WCampaignWindow(WWindow* parent, Client* client, Server* server);
  void onTick() override { close(closeCancel); }
};

// The end screen of a network game: the picture, "misc_victory" or
// "misc_failure", the score list's headings and rows by team, and a close
// button.
class WMultiEndScreen : public WWindow {
 public:
  // A row of the score list: a team's heading or a player.
  struct Row {
    bool team = false;
    String name;
    std::int32_t colour = 0;
    // The local player, or the local player's team.
    bool local = false;
    std::int32_t frags = 0;
    std::int32_t alive = 0;
  };
  static constexpr std::int32_t lobbyTeam = 666;

  WMultiEndScreen(WWindow* parent, const String& picture, bool won, Client* client);

  String picture;
  std::vector<Row> rows;
  Rect listRect{125, 200, 675, 530};
};

// The trap frequency dialog: it starts from the frequency the acting
// actor's side set last and, confirmed with 4, queues SetTrapFrequency
// with the chosen one. Until the dialog can be drawn it confirms the
// frequency it starts from.
class WKEZFrequency : public WWindow {
 public:
  WKEZFrequency(WWindow* parent, std::int32_t frequency);
  void onTick() override { close(closeOk); }

  // Runs the dialog over the client for the actor's trap; true when a
  // command was queued.
  static bool askFrequency(Client* client, EntityHandle actor, EntityHandle trap);

  std::int32_t frequency;
};
