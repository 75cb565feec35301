#pragma once
// The one object through which a player takes part in any game: the
// receiver of the host's messages on its network, the keeper of the lobby
// state the host publishes, the collector of the player's commands, and a
// full-screen window whose tick drives the World. Tick by tick it decides
// whether the World may advance and runs each command frame at its tick,
// so every peer executes the same commands at the same ticks.
//
// The screens build every action through one of the builders below; the
// client keeps it pending until the per-tick step sends the list to the
// host (at most once every three ticks). Every builder fills only the
// fields its command uses (the others travel as 0), then goes through
// queueCommand, which refuses everything until commands are accepted (from
// the start of play until the session ends).
//
// Every message from the host is checked before it is read; a malformed
// one ends the session as a lost one does.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "common/game_settings.h"
#include "engine/math/vec3.h"
#include "engine/network/network_client.h"
#include "engine/string/string.h"
#include "engine/time/periodic_timer.h"
#include "engine/window/window.h"
#include "game/net/command.h"
#include "game/net/command_frame.h"
#include "game/net/player_setup.h"
#include "game/net/protocol_messages.h"
#include "game/world/entity_handle.h"
#include "game/world/frame_source.h"

class Exception;
class File;
class Network;
class Player;
class Recording;
class Server;
class TimerTickEvent;

// Set by the main game window when a network mission ends (and by the
// mission-end trigger action); the session operations choose the end
// screen by them and clear them.
extern std::uint8_t missionWon;
extern std::uint8_t missionLost;

// The demo characters of network games, loaded for the squad choice: the
// folder, then the 18 files in index order.
constexpr std::size_t demoCharacterCount = 18;
extern const char* const demoCharacterFolder;
extern const char* const demoCharacterFiles[demoCharacterCount];
// Null at start; filled by Client::addDemoCharacters.
extern EntityHandle demoCharacters[demoCharacterCount];

class Client : public NetworkClient, public WWindow, public FrameClient {
 public:
  // The screen that shows the session: the lobby windows, the invisible
  // setup window of single-player games and the main game window. The
  // client tells the first of its children of this kind what the host
  // published.
  class ClientWindow : public WWindow {
   public:
    using WWindow::WWindow;

    // Keeps the window in the middle of its parent.
    void onParentResized(Point parentSize) override;
    void recentre();

    // Message 201 arrived; the byte is its lobbyReset.
    virtual void onLobbyUpdate(std::uint8_t lobbyReset) { (void)lobbyReset; }
    // Message 203 arrived.
    virtual void onGameStart() {}
    // A chat line from a player; team is 1 for a line to the sender's team.
    virtual void onChat(std::int32_t sender, const String& text, std::uint8_t team) {
      (void)sender;
      (void)text;
      (void)team;
    }
    // A chat line said by a squad member.
    virtual void onEntityChat(std::int32_t sender, EntityHandle speaker, const String& text) {
      (void)sender;
      (void)speaker;
      (void)text;
    }
  };

  // Bits of the window toolkit's modifier word that a move carries: run
  // (set by the world view, also when the run mode asks for running),
  // control, and alt (reserve the action points to use the active item at
  // the destination).
  static constexpr std::uint32_t runModifier = 0x800;
  static constexpr std::uint32_t controlModifier = 0x8;
  static constexpr std::uint32_t altModifier = 0x40;
  // lobbyLaunching before the first message 201.
  static constexpr std::uint8_t lobbyLaunchingUnknown = 255;
  // The folder every character file a player names must lie in.
  static constexpr const char* characterFolder = "entities/";
  // The most frames that may wait in the list while a host sends them: a
  // frame every four ticks makes this about 19 minutes behind the host,
  // and at most 110 MB of full frames.
  // Frames for ticks that have passed stay waiting for good, so a host
  // sending them without end would otherwise fill memory; one that buries
  // the client this deep cannot be followed. A replay hands over all of
  // its frames at once and is not bound by it.
  static constexpr std::size_t maxWaitingFrames = 4096;

  // Attached to the parent, with the parent's full size.
  explicit Client(WWindow* parent = nullptr);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Resets: the network and the local host go, and every list.
  ~Client() override;

  // ---- Network::Handler.

  // 1 onFrame, 200 onVersion, 201 onPlayerList, 202 onKicked, 203
  // onStartGame, 204 onFiles, 206 onBeginPlay, 300-302 onChat; any other id
  // is ignored.
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override;
  void sessionLost() override { onSessionLost(); }
  // Shows "net_lostSession" and closes the window with the cancel code.
  void onSessionLost();

  // ---- Message handlers.

  // Keeps the frame in the list. Past maxWaitingFrames waiting (outside a
  // replay) the frame is dropped and the session ends as with a broken
  // message.
  void onFrame(const void* data, std::int32_t length);
  // The player number, then this player's record to the host; the host of
  // this process, when there is one, learns that its own player is this.
  void onVersion(const void* data, std::int32_t length);
  // The lobby as the host publishes it. A list that says the host launches
  // nothing while this guest's start has come tells that the host went
  // back to its lobby: the game is off here too (onGameCalledOff).
  void onPlayerList(const void* data, std::int32_t length);
  void onKicked();
  // A new game: its seed is kept and frames that came before it dropped.
  void onStartGame(const void* data, std::int32_t length);
  // Only after message 203: every player's character files are opened (a
  // name outside the character folder, or one that does not open, is
  // skipped with a warning), the mission is spawned and started, and
  // message 205 is due once the view has settled. Files that come again
  // while the mission runs are ignored with a warning.
  void onFiles(const void* data, std::int32_t length);
  // Only after message 203: commands are accepted from now on.
  void onBeginPlay();
  void onChat(const void* data, std::int32_t length);

  // ---- Sends, all to the host and guaranteed.

  // Message 2 with the pending commands (in several messages beyond 65535);
  // the commands leave the list only once they were sent.
  bool sendCommands();
  bool sendPlayerInfo();
  bool sendFiles();
  bool sendLoaded();
  // Message 301 to the team when team is not 0, else 302 to all. False,
  // with a warning and nothing sent, for a text longer than a chat message
  // carries (ChatMessage::maxTextBytes).
  bool sendChat(const String& text, std::int16_t team, EntityHandle speaker);

  // ---- Commands.

  // False, dropping the command, while commands are not accepted;
  // otherwise writes the issuer's entry index into the command (bytes 1 and
  // 2: the index alone, without a serial) and appends it to the pending
  // list.
  bool queueCommand(EntityHandle issuer, Command command);

  // Commands that carry nothing but their opcode: Stop, Prone, Crouch,
  // Stand, SwapHands, EndActorTurn, EndCombat, StartCombat, ReleaseHold,
  // EndTurn.
  bool queueSimpleCommand(EntityHandle issuer, CommandType opcode);
  // An item and a value: Drop, Equip, Unequip, Reload and Rotate (with the
  // null item).
  bool queueItemCommand(EntityHandle issuer, EntityHandle item, std::uint32_t value, CommandType opcode);

  // Flag bit 0 from runModifier, bit 1 from controlModifier, bit 2 from
  // altModifier.
  bool queueMove(EntityHandle issuer, const Vec3& position, std::uint32_t modifiers);
  // Bit 0 the mode bit, bit 1 a called shot whose body location is the
  // value.
  bool queueAttack(EntityHandle issuer, EntityHandle target, bool modeBit, std::uint32_t bodyLocation,
                   bool calledShot);
  bool queuePickUp(EntityHandle issuer, EntityHandle item, std::uint32_t value, bool bit);
  bool queueUseOn(EntityHandle issuer, EntityHandle item, EntityHandle target, bool bit);
  // A count of 0 queues nothing (false).
  bool queueDrop(EntityHandle issuer, EntityHandle item, std::uint32_t count);
  bool queueEquip(EntityHandle issuer, EntityHandle item, std::uint32_t slot);
  bool queueUnequip(EntityHandle issuer, EntityHandle item);
  bool queueCycleFireMode(EntityHandle issuer, EntityHandle weapon, bool backwards);
  // Modes 1 to 3.
  bool queueSetSentryMode(EntityHandle issuer, std::uint32_t mode);
  bool queueSetSentryAccuracy(EntityHandle issuer, std::uint32_t accuracy);
  bool queueAttackLocation(EntityHandle issuer, const Vec3& position, bool bit);
  bool queueReload(EntityHandle issuer, EntityHandle weapon);
  // Items into a container; a count of 0 queues nothing (false).
  bool queuePutItem(EntityHandle issuer, EntityHandle container, EntityHandle item, std::uint32_t count);
  // Items out of a container; a count of 0 queues nothing (false).
  bool queueTakeItem(EntityHandle issuer, EntityHandle container, EntityHandle item, std::uint32_t count);
  // Queued only when the container holds at least one item.
  bool queueTakeAll(EntityHandle issuer, EntityHandle container);
  bool queueUseSkill(EntityHandle issuer, EntityHandle target, std::uint32_t skill, bool bit);
  bool queueTalk(EntityHandle issuer, EntityHandle target, bool bit);
  // Items into a steal victim's inventory; a count of 0 queues nothing.
  bool queuePlantItem(EntityHandle issuer, EntityHandle victim, EntityHandle item, std::uint32_t count);
  // Items out of a steal victim's inventory; a count of 0 queues nothing.
  bool queueStealItem(EntityHandle issuer, EntityHandle victim, EntityHandle item, std::uint32_t count);
  // Seconds.
  bool queueSetTrapTimer(EntityHandle issuer, EntityHandle trap, std::uint32_t time);
  bool queueSetTrapFrequency(EntityHandle issuer, EntityHandle trap, std::uint32_t frequency);
  // The value is 0 or 1.
  bool queueSetCalledShot(EntityHandle issuer, EntityHandle weapon, bool on);
  bool queueOverwatch(EntityHandle issuer);

  // ---- The per-tick step, which the World's frame step calls.

  // Whether the World may run its next tick: freely below the next frame's
  // tick, and at it only once that frame has arrived. Sends the pending
  // commands when three ticks have passed since the last send, and counts
  // the frames waiting for the catch-up. A replay that holds no frame for
  // the tick needed ends there and says so, instead of waiting unsaid.
  bool update() override;
  // Executes the frame of the World's current tick, if it is here: its
  // commands in order, then its seed becomes the World's base seed and its
  // next tick the one to wait for.
  bool runFrames() override;
  // The local host, which saved games store the clock of.
  FrameHost* localHost() const override;
  // A saved game's host clock was read: frames resume at that tick.
  void resumeFrames(std::int32_t tick) override { nextFrameTick = tick; }

  // ---- The session.

  // The window's tick: polls the local host's networks, then the client's,
  // runs the World's frame step and sends message 205 when it is due.
  void onTick() override;
  // The client always covers its parent.
  void onParentResized(Point parentSize) override { resize(parentSize); }
  // Deletes the previous local host and keeps this one.
  void setLocalServer(Server* server);
  Server* getLocalServer() const { return localServer.get(); }
  // resetGame, then the network is left and released and the local host
  // deleted.
  void reset();
  // Back to the lobby state: no frames, files or pending commands, the
  // frame schedule from the start, no recording playing, ready only when
  // this process hosts. True when it does.
  bool resetGame();
  // No game of the session is started: no start, no mission, no commands
  // accepted.
  void clearStart();
  // On the host's files (message 204): the World prepares spawning, every
  // lobby player is spawned with the files received for it (offline the
  // first asks for player 1); the refused are tried again with the slot
  // left free, then with the team left free too; the World assigns the
  // entities and the mission runs. XRuntime "mission_spawn",
  // "mission_spawnpl" (after "Player %d(%s) was refused spawning by the
  // world") or "mission_start" when the World refuses.
  virtual void spawnAndStart();
  // Creates a network over TCP/IP and attaches it with the address (a host
  // name or address with or without a port; empty: sessions are looked for
  // by broadcast). False when it could not be created or attached.
  bool connectTCP(const String& address);
  // Plays a recorded game back through the message handlers: the recorded
  // player list and start, then the recorded mission is loaded with the
  // recorded settings (connectToWorld); before the main game window runs,
  // the recorded files spawn the recorded players and every recorded frame
  // waits in the frame list, each executed at its tick with its own seed,
  // and commands are accepted as in play. While it plays the host's own
  // frames and lobby messages are ignored. Returns when the window closes.
  // A recording whose player list, start or files are not those messages,
  // or whose player list is cut short of its players, is refused with a
  // warning before anything changes: false. So is one whose players the
  // World refuses, after the session has ended as a live start's would;
  // the game screen then does not run. One that fails on the way (false,
  // or its mission's load error thrown for the menu to show) leaves the
  // lobby as it found it: no recording playing, no start, nothing waiting.
  bool playRecording(const Recording& recording);
  // The same into the World this client has already, without loading a
  // mission or running a window: the caller drives the World.
  bool playRecordingInPlace(const Recording& recording);

  // ---- The session modes (client_session.cpp). Each connects, runs the
  // lobby (or its stand-in) modally, loads and starts the mission, runs the
  // main game window until the mission ends and shows a network game's
  // end screen. XRuntime errors leave them for the menu to show.

  // Mode 1: joining or hosting a network game; mode 3: the campaign. Sets
  // the World's single-player flag first.
  void run(std::int32_t mode);
  // A mission or, for a name ending in "sav", a saved game, through the
  // private local host.
  void runSinglePlayer(const String& fileName);
  void runJoinGame();
  void runCampaign();
  // A game a lobby program started over the network given.
  void runLobbyLaunched(Network* network);
  // The private host "SinglePlayer" on the null network, and this client
  // joined to it, offline and ready.
  void createLocalServer();
  // Joining or hosting over the network: a fresh World and the TCP/IP
  // network.
  void connectDefault();
  void setupLobbySession(Network* network);
  // The demo characters and the squad choice (network games), then the
  // mission; nothing once the session has ended, and no mission when it
  // ended during the squad choice.
  void enterMission();
  // A squad choice left in a started game tells the host that this player
  // is not ready: it takes no part in that game.
  bool addDemoCharacters();
  // Loads the mission (a name that is not a safe relative path is refused
  // with XRuntime "mission_connect"), gives the World the settings and the
  // players, sends this player's files and runs the game screen; the step
  // given, when there is one, runs just before the game screen, which does
  // not run when the step ended the session.
  void connectToWorld(const std::function<void()>& beforeGameScreen = {});
  // The main game window over the client, modally, until the mission ends.
  void runGameScreen();

  // The screens of the session, made here so that a front end (or a test)
  // can give its own. Each belongs to the client and is run modally.
  virtual WWindow* makeDummyGameSetup();
  virtual WWindow* makeLobby();
  virtual WWindow* makeJoinScreen();
  virtual WWindow* makeSquadSetup();
  virtual WWindow* makeCampaignWindow();
  virtual WWindow* makeEndScreen(const String& picture, bool won);
  virtual WWindow* makeGameScreen();
  // Runs a screen made by one of the make functions modally and deletes it;
  // answers its close code (16 for no screen).
  std::int32_t runScreen(WWindow* screen);

  // ---- Questions.

  // This player plays the side: one spawned into it with this number.
  bool isLocalPlayer(const Player& player) const;
  // The name in the last player list, or the empty text.
  String getPlayerName(std::int32_t playerNumber) const;
  // The record in the last player list, or null.
  const LobbyPlayer* findPlayerSetup(std::int32_t playerNumber) const;
  // The first child that is a client window, or null.
  ClientWindow* clientWindow() const;
  // Every player's opened character files, by player number.
  const std::vector<std::pair<std::int32_t, std::vector<File*>>>& getReceivedFiles() const {
    return receivedFiles;
  }
  std::size_t waitingFrameCount() const { return frames.size(); }

  // The clock the window's tick hands to the World (the engine's
  // millisecond clock when null). For tests.
  using Clock = std::int64_t (*)();
  Clock clock = nullptr;

  // ---- The fields, in their order (acceptCommands and bufferedFrames
  // come from FrameClient).

  // This player's lobby record as last sent or received; its playerNumber
  // is the host's message 200.
  PlayerSetup localSetup;
  std::int16_t localTeam = 0;
  String missionName;
  // The players of the last message 201.
  std::vector<LobbyPlayer> lobbyPlayers;
  GameSettings gameSettings;
  // Commands not yet sent, in the order they were queued.
  std::vector<Command> pendingCommands;
  // The World tick of the last message 2.
  std::int32_t lastSendTick = 0;
  // The frames come from a replay, not from a host.
  std::uint8_t replayPlayback = 0;
  // The replay ran out of frames before its mission ended: it was said once.
  std::uint8_t replayEnded = 0;
  // File names of this player's chosen characters.
  std::vector<String> ownFiles;
  std::vector<std::pair<std::int32_t, std::vector<File*>>> receivedFiles;
  std::uint8_t returnToLobby = 0;
  // The host went back to its lobby after this guest's start: the game it
  // started is not entered. Cleared by resetGame.
  std::uint8_t gameCalledOff = 0;
  std::uint8_t missionRunning = 0;
  // Message 205 is still to be sent.
  std::uint8_t loadedPending = 0;
  // Recentres the view on the squad right after the mission starts; its
  // period reads 0 once it has fired.
  PeriodicTimer centreTimer;
  // A mission is being loaded.
  std::uint8_t loading = 0;
  // Received frames in arrival order.
  std::list<std::unique_ptr<CommandFrame>> frames;
  std::unique_ptr<Server> localServer;
  // Message 203 has arrived.
  std::uint8_t startReceived = 0;
  // The seed message 203 carried: the World's generator starts from it
  // when the mission is loaded, the same on every peer and in a replay.
  std::int32_t startSeed = 0;
  // This process runs a private local host (single player, campaign).
  std::uint8_t offline = 0;
  // Byte 323 of message 201 while no start has been received, else 0.
  std::uint8_t lobbyLaunching = lobbyLaunchingUnknown;
  // The tick at which the next frame must be executed.
  std::int32_t nextFrameTick = 1;

 private:
  // Shows the error, clears the start and closes the window with the
  // cancel code.
  void endSession(const Exception& error);
  // The host went back to its lobby: no start, the squad choice or the
  // game screen closed, and the lobby next.
  void onGameCalledOff();
  void closeReceivedFiles();
  // What a recording's setup replaces of the lobby.
  struct LobbyState {
    PlayerSetup localSetup;
    std::int16_t localTeam;
    String missionName;
    std::vector<LobbyPlayer> lobbyPlayers;
    GameSettings gameSettings;
    std::uint8_t lobbyLaunching;
  };
  LobbyState lobbyState() const;
  // A recording that could not be played: the lobby as it was before it,
  // no recording playing, no start, no frames or files waiting.
  void abandonPlayback(const LobbyState& before);
  // The centre timer's action: the view on the first selected member of
  // the local player that the player controls.
  void onCentreTimer(const TimerTickEvent& event);
  // Message 205 once the view rests on the squad.
  void sendLoadedWhenSettled();
  bool send(const MessageBytes& message);
  // Drops a World player by the command's value (its index), else by its
  // issuer's owner; never the scenery.
  void removePlayer(const Command& command);
  // A recording holds no frame for the tick the World needs: playback ends
  // there, the World resting at that tick, with a warning and a line in the
  // game's log, once (once its mission has ended, nothing is said).
  void endCutPlayback(std::int32_t tick);
};
