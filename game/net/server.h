#pragma once
// The host of every game. It runs in the process of the player who hosts,
// and in every single-player or campaign process, where it is opened under
// the session name "SinglePlayer". It keeps the lobby's player records,
// answers joins and leaves, relays only the commands whose acting entity
// belongs to their sender, paces the game with its own tick clock and sends
// a command frame every four ticks. It serves several networks at once (the
// null network for its own process, a transport for remote players) and is
// the handler of all of them.
//
// Everything a client sends is checked before it is read: a malformed
// message gets its sender kicked, a record a client sends gives it only the
// fields a player edits in the lobby, and a file block always carries the
// sender's own player number.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "common/game_settings.h"
#include "engine/network/network_server.h"
#include "engine/string/string.h"
#include "game/net/command_frame.h"
#include "game/net/player_setup.h"
#include "game/net/protocol_messages.h"
#include "game/world/frame_source.h"

class BIStream;
class BOStream;
class Entity;
class Player;

class Server : public NetworkServer, public FrameHost {
 public:
  // The serialised host clock of saved games.
  static constexpr const char* clockTag = "<SSG>";
  static constexpr std::int32_t clockVersion = 1;
  // Ticks between two frames.
  static constexpr std::int32_t defaultFrameInterval = 4;
  // How many "(n)" suffixes a name may try before it is kept as it is.
  static constexpr std::int32_t maxNameTries = 16;
  // Bit 0 of the first session word: the game has started.
  static constexpr std::uint32_t gameStartedBit = 1;
  // The most bytes of a player's files (its message 204 without the id)
  // the host takes: every player's files go out in one message, which must
  // stay within what the transport carries for a full session. A squad's
  // file names take a few hundred; this holds sixty of the longest paths.
  static constexpr std::size_t maxFileBlockBytes = 16 * 1024;
  // The most commands one player has waiting for the frames to come: two
  // frames' worth, far more than anyone orders between two frames (what a
  // frame cannot take goes with the next). A player who sends more has the
  // rest refused, so that a flood from one player neither crowds out the
  // orders of the others nor holds them back more than two frames.
  static constexpr std::int32_t maxHeldPerPlayer = 2 * CommandFrame::maxCommands;
  // The longest chat line the host relays: what the game's chat entries
  // take. A longer line is cut there.
  static constexpr std::uint32_t maxChatBytes = 256;
  // The most chat lines, and the most lobby records, the host takes from one
  // player in a second: more than anyone types or clicks. The rest of that
  // second is dropped, with one warning a flood, since every line goes to
  // all and every record brings the whole list to all: a player who floods
  // would otherwise fill the others' connections until they are dropped.
  static constexpr std::int32_t maxLobbyMessagesPerSecond = 8;

  // The defaults, the (zero) session settings published.
  Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() override;

  // ---- Network::Handler.

  void playerJoined(Network::PlayerRecord* player) override;
  void playerLeft(Network::PlayerRecord* player) override;
  void sessionLost() override {}
  // 2 relayCommands, 100 onPlayerInfo, 204 onFiles, 205 onLoaded, 300-302
  // relayChat; any other id is ignored. A malformed message kicks its
  // sender.
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override;

  // ---- Joins and leaves.

  // A record for the new player, message 200 to it and 201 to all.
  void onPlayerJoined(std::uint32_t networkId);
  // In the lobby or while loading the record goes (and the others are no
  // longer kept waiting for it; one who leaves after the files went out is
  // removed by the first frame, since every peer spawns it); during play a
  // player of the game stays as a placeholder and its removal goes out in
  // the next frame, while one who joined during play and took no part goes
  // as from the lobby.
  void onPlayerLeft(std::uint32_t networkId);
  // Message 202 to the player, then onPlayerLeft; the transport drops the
  // connection.
  void kickPlayer(std::uint32_t networkId);
  // The engine's kick of a connection's record is the same kick; a record
  // that is none or no connection of this server goes to the networks
  // unchanged, which ignore it.
  void kickPlayer(Network::PlayerRecord* player) override;

  // ---- Player records.

  // Appends a record for the connection (human, colour 2, the next player
  // number) and answers its player number.
  std::int32_t addPlayer(std::uint32_t networkId);
  // The next player number from 1 up that no record holds.
  std::int32_t freePlayerNumber();
  // Brings a record into shape: human when connected, a name that is not
  // empty and no other player's, a colour 0..15 of its own, no team,
  // spawn choice or observer flag for a player who joins a game already
  // started, and present.
  void validatePlayerSetup(LobbyPlayer& record);
  // The record of the connection, or null; networkId 0 finds none.
  LobbyPlayer* findPlayer(std::uint32_t networkId);
  // A new host player: the others' ready flags are reset (message 201 with
  // lobbyReset).
  void setLocalPlayer(std::int32_t playerNumber);

  // ---- Messages from clients.

  // A player of a start who says it is not ready before its files came
  // withdraws from the start.
  void onPlayerInfo(const void* data, std::int32_t length, std::uint32_t sender);
  void onFiles(const void* data, std::int32_t length, std::uint32_t sender);
  void onLoaded(std::uint32_t sender);
  void relayCommands(const void* data, std::int32_t length, std::uint32_t sender);
  // Team lines, and the lines of an observer, go by the World's players
  // during play and by the lobby's records before it.
  void relayChat(const void* data, std::int32_t length, std::uint32_t sender);

  // ---- The start and the sends.

  // Unless forced, every present human player must be ready, else XNetwork
  // "net_playersReady". The ready players take part, the start is
  // published and message 203 goes to each of them.
  void startGame(bool force);
  // Once every taking part has sent its files, all files go to all
  // (message 204), once a launch.
  bool checkAllFiles();
  // Once every player taking part has loaded, play begins: message 206 to
  // all, and the clock runs.
  bool checkAllLoaded();
  bool sendVersion(std::uint32_t networkId, std::int32_t playerNumber);
  // To one player, or to all for networkId 0. lobbyReset makes only the
  // host player ready first.
  bool sendPlayerList(std::uint8_t lobbyReset, std::uint32_t networkId);
  bool sendKicked(std::uint32_t networkId);
  // The start's random value, drawn once for all its players.
  bool sendStartGame(std::uint32_t networkId, std::int32_t startSeed);
  bool sendFiles();
  bool sendBeginPlay();
  // Back to the lobby after a mission: the clock and the start undone, only
  // connected human players kept, their flags cleared.
  void resetLobby();

  // ---- The clock.

  // The frame's real seconds, at most the World's longest frame step, run
  // as ticks of the World's tick length; every fourth tick, from tick 1,
  // sends the frame. A network game runs at most one tick a call. Nothing
  // before play has begun.
  void advanceTicks(float elapsed) override;
  // The "<SSG>" record of saved games.
  bool writeClock(BOStream& output) const override;
  // Reads "<SSG>" and answers its nextFrameTick (0, the clock untouched,
  // for another tag or a damaged record).
  std::int32_t readClock(BIStream& input) override;
  // The clock one tick before nextFrameTick, that frame due next.
  void resumeClock(std::int32_t nextFrameTick) override;

  // The World player spawned for the lobby record of that number, or null.
  static Player* worldPlayerOf(std::int32_t playerNumber);
  // Whether the entity belongs to the World player of the sender's
  // connection: only such an entity acts, or speaks, for the sender.
  static bool ownedBy(const Entity* entity, std::uint32_t sender);
  bool gameStarted() const { return (settings.words[0] & gameStartedBit) != 0; }

  // ---- The fields, in their order.

  String missionName;
  GameSettings gameSettings;
  // The running sums are doubles: a float that holds a day of seconds rounds
  // a short frame to nothing or to twice its length, and the host stops
  // ticking or runs fast. The saved clock keeps its floats.
  double accumulatedTime = 0.0;
  float tickLength = 0.0f;
  double nextTickTime = 0.0;
  std::int32_t tickCount = 0;
  std::int32_t nextFrameTick = 1;
  std::int32_t frameInterval = defaultFrameInterval;
  std::int32_t localPlayerNumber = 0;
  // The game has been started; files and loads are awaited.
  std::uint8_t launching = 0;
  // Every player has loaded; the clock runs.
  std::uint8_t inGame = 0;
  // The commands for the next frame.
  CommandFrame frame;
  // Each player's message 204 without its id.
  std::vector<MessageBytes> fileBlocks;
  // One record per joined player, in join order.
  std::vector<LobbyPlayer> players;
  std::int32_t nextPlayerNumber = 1;

 private:
  // The connection's record on its network: where a message to that
  // player goes.
  Network::PlayerRecord* connectionOf(std::uint32_t networkId) const;
  bool sendToPlayer(const MessageBytes& message, std::uint32_t networkId);
  bool broadcastMessage(const MessageBytes& message);
  bool nameTaken(const String& name, std::int32_t playerNumber) const;
  bool colourTaken(std::int32_t colour, std::int32_t playerNumber) const;
  void publishSettings();
  // The RemovePlayer command of a player who left during play.
  void queueRemoval(std::int32_t playerNumber);
  // Sends the frame, and forgets whose commands went with it.
  void sendHeldFrame(std::int32_t frameTick, std::int32_t next);

  std::map<std::uint32_t, Network::PlayerRecord*> connections_;
  // Who sent the commands waiting in the frame, in the frame's order: one
  // run a message relayed (sender 0 for the host's own removals), so the
  // relay's loop over the records adds nothing. And how many each sender
  // has waiting.
  struct HeldRun {
    std::uint32_t sender;
    std::int32_t count;
  };
  std::deque<HeldRun> heldRuns_;
  std::map<std::uint32_t, std::int32_t> heldBySender_;
  // What each connection sent of one kind (chat lines, or records) in its
  // current second, and whether its flood has been warned of.
  struct LobbyAllowance {
    std::int32_t taken = 0;
    std::int32_t dropped = 0;
    bool warned = false;
  };
  struct SenderAllowances {
    std::uint64_t secondStart = 0;
    LobbyAllowance chat;
    LobbyAllowance records;
  };
  std::map<std::uint32_t, SenderAllowances> allowances_;
  // Counts one chat line or record of the sender's; false when the sender
  // has had its second's worth, with a warning the first time of a flood.
  bool allowLobbyMessage(std::uint32_t sender, bool chat);
  // The collected files of this launch have gone out.
  bool filesSent_ = false;
  // Players who took part and left after the files went out, before play
  // began: every peer spawned them, and the first frame removes them.
  std::vector<std::int32_t> leftWhileLoading_;
};
