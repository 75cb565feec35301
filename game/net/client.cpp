// The client's session: the messages from the host, the sends to it, the
// lobby state and the window that shows the session.

#include "game/net/client.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "common/wmisc_gui.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "engine/time/clock.h"
#include "engine/time/time_manager.h"
#include "engine/time/timer_tick_event.h"
#include "game/gui/game_main.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

// The largest count one message 2 carries.
constexpr std::size_t maxCommandsPerMessage = 0xFFFF;
// The centre timer fires this many milliseconds after the files arrived.
constexpr std::int32_t centreDelay = 1;

// A character file named by a peer: a relative path that stays below the
// data folders and lies in the character folder (letter case ignored, as
// the data folders ignore it).
bool isCharacterFile(const String& name) {
  if (!FileManager::isSafeRelativePath(name)) return false;
  const char* prefix = Client::characterFolder;
  const std::uint32_t n = static_cast<std::uint32_t>(std::char_traits<char>::length(prefix));
  if (name.length() <= n) return false;
  for (std::uint32_t i = 0; i + 1 < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
  return name[n - 1] == '/' || name[n - 1] == '\\';
}

// The file a peer's name comes to on every data device: either separator,
// letter case ignored, empty and "." components dropped. Two names with the
// same key open the same file.
std::string characterFileKey(const String& name) {
  std::string key;
  std::string component;
  const auto endComponent = [&] {
    if (!component.empty() && component != ".") {
      if (!key.empty()) key += '/';
      key += component;
    }
    component.clear();
  };
  for (std::uint32_t i = 0; i < name.length(); ++i) {
    const char c = name[i];
    if (c == '/' || c == '\\')
      endComponent();
    else
      component += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  endComponent();
  return key;
}

}  // namespace

// ---- The client window.

void Client::ClientWindow::onParentResized(Point parentSize) {
  (void)parentSize;
  recentre();
}

void Client::ClientWindow::recentre() {
  const WWindow* owner = parent();
  if (owner == nullptr) return;
  moveTo(Point((owner->width() - width()) / 2, (owner->height() - height()) / 2));
}

// ---- Construction.

Client::Client(WWindow* parent) : WWindow(parent) {
  if (parent != nullptr) resize(Point(parent->width(), parent->height()));
}

Client::~Client() {
  timeManager.removePeriodicTimers(&centreTimer);
  reset();
}

Client::ClientWindow* Client::clientWindow() const {
  for (WWindow* child : children())
    if (auto* window = dynamic_cast<ClientWindow*>(child)) return window;
  return nullptr;
}

// ---- Messages from the host.

void Client::handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) {
  (void)from;
  // A closed client's session is over: what the host sent behind the
  // message that ended it, still taken in the same poll, would start,
  // spawn or run a game nobody plays, and tell the end again.
  if (isClosed()) return;
  const MessageCheck check = checkMessage(data, length, MessageSender::host);
  if (check == MessageCheck::unknownId) return;
  if (check == MessageCheck::malformed) {
    // A host that sends broken messages cannot be followed in lockstep.
    validateMessage(data, length, MessageSender::host);
    endSession(XNetwork(malformedMessageKey));
    return;
  }
  const std::int32_t id = messageIdOf(data, length);
  // A recording supplies the game: the host's own frames and lobby
  // messages would mix another game into it.
  if (replayPlayback && (id == messageFrame || id == messagePlayerList || id == messageStartGame ||
                         id == messageFiles || id == messageBeginPlay))
    return;
  switch (id) {
    case messageFrame:
      onFrame(data, length);
      break;
    case messageVersion:
      onVersion(data, length);
      break;
    case messagePlayerList:
      onPlayerList(data, length);
      break;
    case messageKicked:
      onKicked();
      break;
    case messageStartGame:
      onStartGame(data, length);
      break;
    case messageFiles:
      onFiles(data, length);
      break;
    case messageBeginPlay:
      onBeginPlay();
      break;
    case messageChatToPlayer:
    case messageChatToTeam:
    case messageChatToAll:
      onChat(data, length);
      break;
    default:
      break;
  }
}

void Client::endSession(const Exception& error) {
  showException(this, error);
  // The game is over with the session: an order given now is not taken,
  // and frames or files that came after the end are not run.
  clearStart();
  doClose(closeCancel);
}

void Client::onSessionLost() {
  if (!isClosed()) endSession(XNetwork("net_lostSession"));
}

void Client::onKicked() { endSession(XNetwork("net_kicked")); }

void Client::onFrame(const void* data, std::int32_t length) {
  // Frames reach every connected player, also one in the lobby who sits the
  // game out; before its own start a client has no game to run them in.
  if (startReceived == 0) return;
  if (replayPlayback == 0 && frames.size() >= maxWaitingFrames) {
    // Ended once: the frames still coming in the same poll are dropped.
    if (!isClosed()) {
      reportWarning("client-receive", __LINE__, "the host sent %d frames that wait unrun: the session ends",
                    static_cast<std::int32_t>(frames.size()) + 1);
      endSession(XNetwork(malformedMessageKey));
    }
    return;
  }
  auto received = CommandFrame::copyOf(data, length);
  if (!received) {
    endSession(XNetwork(malformedMessageKey));
    return;
  }
  frames.push_back(std::move(received));
}

void Client::onVersion(const void* data, std::int32_t length) {
  VersionMessage version;
  if (!decodeVersion(data, length, version)) return;
  localSetup.playerNumber = version.playerNumber;
  if (version.version != protocolVersion) {
    endSession(XNetwork("net_incorrectVersion"));
    return;
  }
  // The host of this process keeps its own player ready whenever it goes
  // back to the lobby (a campaign does before every mission): this is that
  // player.
  if (localServer != nullptr) localServer->setLocalPlayer(version.playerNumber);
  sendPlayerInfo();
}

void Client::onPlayerList(const void* data, std::int32_t length) {
  PlayerListMessage list;
  if (!decodePlayerList(data, length, list)) return;
  missionName = list.missionName;
  gameSettings = list.settings;
  lobbyPlayers.clear();
  if (!list.playersListed) return;
  lobbyPlayers = std::move(list.players);
  for (const LobbyPlayer& player : lobbyPlayers) {
    if (player.setup.playerNumber != localSetup.playerNumber) continue;
    // The name stays the one this player chose.
    const auto ownName = localSetup.name;
    localSetup = player.setup;
    localSetup.name = ownName;
    localSetup.name.back() = 0;
    localTeam = player.team;
    break;
  }
  if (ClientWindow* window = clientWindow()) window->onLobbyUpdate(list.lobbyReset);
  lobbyLaunching = startReceived != 0 ? 0 : list.launching;
  // The host launches from its start until it resets its lobby, the one
  // thing that clears the flag: a host that left its own squad choice, or
  // the game, went back there, and sends nothing more of this game. The
  // host's own player goes back by itself.
  if (startReceived != 0 && list.launching == 0 && localServer == nullptr) onGameCalledOff();
}

void Client::onGameCalledOff() {
  gameCalledOff = 1;
  returnToLobby = 1;
  clearStart();
  // The screens of the game close: the squad choice, the game screen
  // waiting for the others or in play.
  const std::vector<WWindow*> screens = children();
  for (WWindow* screen : screens)
    if (screen->modalRunning) screen->doClose(closeCancel);
}

void Client::onStartGame(const void* data, std::int32_t length) {
  std::int32_t seed = 0;
  if (!decodeStartGame(data, length, seed)) return;
  startSeed = seed;
  startReceived = 1;
  // Frames that came before the start belong to a game that has ended
  // (sent before this client went back to the lobby): their ticks come
  // round again in this one.
  frames.clear();
  if (ClientWindow* window = clientWindow()) window->onGameStart();
}

void Client::closeReceivedFiles() {
  for (auto& player : receivedFiles)
    for (File* file : player.second) file->release();
  receivedFiles.clear();
}

void Client::onFiles(const void* data, std::int32_t length) {
  if (startReceived == 0) return;
  // One start spawns its mission once: the files again would spawn every
  // player again, into new player slots beside the first.
  if (missionRunning != 0) {
    reportWarning("client-receive", __LINE__, "files of a mission already started ignored");
    return;
  }
  std::vector<FilesMessage> blocks;
  if (!decodeCollectedFiles(data, length, blocks)) return;
  closeReceivedFiles();
  // A file is opened once however often it is named (a squad may bring the
  // same character twice, a hostile host may name one a hundred thousand
  // times): every mention shares it, holding a reference of its own. The
  // spawn rewinds each file before it reads a character from it.
  std::map<std::string, File*> openByKey;
  for (const FilesMessage& block : blocks) {
    std::vector<File*> opened;
    for (const String& name : block.fileNames) {
      // Names come from other players: only character files are opened.
      if (!isCharacterFile(name)) {
        reportWarning("client-receive", __LINE__, "cannot open file %s", name.text());
        continue;
      }
      File*& file = openByKey[characterFileKey(name)];
      if (file != nullptr) {
        file->retain();
      } else if ((file = fileManager.open(name, 1)) == nullptr) {
        reportWarning("client-receive", __LINE__, "cannot open file %s", name.text());
        continue;
      }
      opened.push_back(file);
    }
    receivedFiles.emplace_back(block.playerNumber, std::move(opened));
  }
  try {
    spawnAndStart();
  } catch (const Exception& error) {
    endSession(error);
    return;
  }
  if (WGameMain* main = WGameMain::singleton) main->ensureSelection();
  timeManager.removePeriodicTimers(&centreTimer);
  centreTimer.repeat = 0;
  centreTimer.period = centreDelay;
  centreTimer.due = static_cast<std::int64_t>(millisecondClock()) + centreDelay;
  centreTimer.callback = EventCallback(this, &Client::onCentreTimer);
  timeManager.addPeriodicTimer(&centreTimer);
  loadedPending = 1;
}

void Client::onBeginPlay() {
  if (startReceived == 0) return;
  if (offline == 0) {
    if (WGameMain* main = WGameMain::singleton) main->showPlayerList(false);
  }
  acceptCommands = 1;
}

void Client::onChat(const void* data, std::int32_t length) {
  ChatMessage chat;
  if (!decodeChat(data, length, chat)) return;
  ClientWindow* window = clientWindow();
  if (window == nullptr) return;
  if (chat.speaker.isValid()) {
    window->onEntityChat(chat.sender, chat.speaker, chat.text);
    return;
  }
  switch (chat.id) {
    case messageChatToAll:
      window->onChat(chat.sender, chat.text, 0);
      break;
    case messageChatToTeam:
      window->onChat(chat.sender, chat.text, chat.target != 0 ? 1 : 0);
      break;
    case messageChatToPlayer:
      // A line to one player is never relayed as such.
      if (chat.target == 0) window->onChat(chat.sender, chat.text, 0);
      break;
    default:
      break;
  }
}

void Client::onCentreTimer(const TimerTickEvent& event) {
  (void)event;
  WGameMain* main = WGameMain::singleton;
  if (main == nullptr || theWorld == nullptr) return;
  for (Player& player : theWorld->players) {
    if (!isLocalPlayer(player)) continue;
    for (EntityHandle member : player.squad) {
      Entity* entity = member.get();
      if (main->isSelected(*entity) && main->isPlayerControlled(*entity)) {
        main->worldView->centreOnEntity(member);
        return;
      }
    }
    return;
  }
}

void Client::sendLoadedWhenSettled() {
  if (loadedPending == 0 || centreTimer.period != 0) return;
  WGameMain* main = WGameMain::singleton;
  if (main == nullptr || !main->worldView->atRest()) return;
  loadedPending = 0;
  sendLoaded();
}

// ---- Sends.

bool Client::send(const MessageBytes& message) {
  return NetworkClient::send(message.data(), static_cast<std::int32_t>(message.size()), true);
}

bool Client::sendCommands() {
  while (!pendingCommands.empty()) {
    const std::size_t count = std::min(pendingCommands.size(), maxCommandsPerMessage);
    // Commands that could not be sent stay pending for the next send.
    if (!send(encodeCommands(pendingCommands.data(), static_cast<std::uint16_t>(count)))) return false;
    pendingCommands.erase(pendingCommands.begin(),
                          pendingCommands.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return true;
}

bool Client::sendPlayerInfo() { return send(encodePlayerInfo(LobbyPlayer{localSetup, localTeam})); }

bool Client::sendFiles() {
  FilesMessage files;
  files.playerNumber = localSetup.playerNumber;
  files.fileNames = ownFiles;
  return send(encodeFiles(files));
}

bool Client::sendLoaded() { return send(encodeSignal(messageLoaded)); }

bool Client::sendChat(const String& text, std::int16_t team, EntityHandle speaker) {
  // The message carries the text's length in 16 bits: a longer text would
  // arrive cut, its sender told it went.
  if (text.length() > ChatMessage::maxTextBytes) {
    reportWarning("client-send", __LINE__, "a chat text of %u bytes is not sent: at most %u bytes travel",
                  text.length(), ChatMessage::maxTextBytes);
    return false;
  }
  ChatMessage chat;
  chat.id = team != 0 ? messageChatToTeam : messageChatToAll;
  chat.target = team;
  chat.speaker = speaker;
  chat.text = text;
  return send(encodeChat(chat));
}

// ---- The session.

void Client::setLocalServer(Server* server) { localServer.reset(server); }

FrameHost* Client::localHost() const { return localServer.get(); }

void Client::reset() {
  resetGame();
  clearNetwork();
  localServer.reset();
}

bool Client::resetGame() {
  frames.clear();
  // An order given in the last ticks of a game would otherwise leave with
  // the next game's first send, naming entities by their index in a World
  // that has since been replaced.
  pendingCommands.clear();
  ownFiles.clear();
  closeReceivedFiles();
  nextFrameTick = 1;
  lastSendTick = 0;
  // A recording that played is over: the host's frames and lobby messages
  // are this client's game again, else the next start would never reach it.
  replayPlayback = 0;
  replayEnded = 0;
  gameCalledOff = 0;
  const bool hosting = localServer != nullptr;
  localSetup.ready = hosting ? 1 : 0;
  localSetup.filesReceived = 0;
  localSetup.loaded = 0;
  return hosting;
}

void Client::clearStart() {
  missionRunning = 0;
  loadedPending = 0;
  startReceived = 0;
  acceptCommands = 0;
}

bool Client::isLocalPlayer(const Player& player) const { return player.isPlayedBy(localSetup.playerNumber); }

const LobbyPlayer* Client::findPlayerSetup(std::int32_t playerNumber) const {
  for (const LobbyPlayer& player : lobbyPlayers)
    if (player.setup.playerNumber == playerNumber) return &player;
  return nullptr;
}

String Client::getPlayerName(std::int32_t playerNumber) const {
  const LobbyPlayer* player = findPlayerSetup(playerNumber);
  return player != nullptr ? player->setup.getName() : String();
}
