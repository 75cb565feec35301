// The host's lobby: joins and leaves, the players' records and their
// normalising, the messages clients send before play, the start and the
// return to the lobby.

#include "game/net/server.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "engine/stream/byte_order.h"
#include "engine/time/clock.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "platform/dplay/dplay_wire.h"

namespace {

// Every player's files travel in one message: the sixteen players a
// transport session holds and the host's own, each with the most files the
// host takes, fit in it.
constexpr std::size_t sessionPlayers = 17;
static_assert(8 + sessionPlayers * (4 + Server::maxFileBlockBytes) <= plat::dp::maxMessageBytes);

// The colour a joining player starts with, until its first record.
constexpr std::int32_t joiningColour = 2;
constexpr std::int32_t colourCount = 16;

// The name a player chose, made unique with "(n)": the suffix always fits
// the 31 characters a name keeps, so that it stays visible.
String numberedName(const String& chosen, std::int32_t n) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "(%d)", static_cast<int>(n));
  const std::uint32_t room =
      PlayerSetup::nameSize - 1 - static_cast<std::uint32_t>(std::char_traits<char>::length(suffix));
  const String base = chosen.length() > room ? String::fromBytes(chosen.text(), room) : chosen;
  String name;
  String::format(name, "%s%s", base.text(), suffix);
  return name;
}

// Control bytes (below 0x20, and 0x7F) of a name or a chat line become
// spaces as the host takes them in: a line break would fake a line of
// another player's chat or of the log, and 0x7F is the sender's colour
// marker in the chat lines. No entry box types them, so a line typed in
// the game keeps every byte; every peer shows what the host relayed.
String withoutControlBytes(const String& text) {
  std::string bytes(text.text(), text.length());
  bool replaced = false;
  for (char& c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      c = ' ';
      replaced = true;
    }
  }
  return replaced ? String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())) : text;
}

String keptName(const String& name) {
  PlayerSetup shaped;
  shaped.setName(name);
  return shaped.getName();
}

}  // namespace

Server::Server() { publishSettings(); }

Server::~Server() = default;

// ---- Network::Handler.

void Server::playerJoined(Network::PlayerRecord* player) {
  if (player == nullptr) return;
  connections_[player->id] = player;
  onPlayerJoined(player->id);
}

void Server::playerLeft(Network::PlayerRecord* player) {
  if (player == nullptr) return;
  const std::uint32_t networkId = player->id;
  onPlayerLeft(networkId);
  connections_.erase(networkId);
  allowances_.erase(networkId);
}

void Server::handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) {
  const std::uint32_t sender = from != nullptr ? from->id : 0;
  const MessageCheck check = checkMessage(data, length, MessageSender::client);
  if (check == MessageCheck::unknownId) return;
  if (check == MessageCheck::malformed) {
    // Says what was wrong with it.
    validateMessage(data, length, MessageSender::client);
    reportWarning("server", __LINE__, "Player %u sent a malformed message and is kicked", sender);
    kickPlayer(sender);
    return;
  }
  switch (messageIdOf(data, length)) {
    case messageCommands:
      relayCommands(data, length, sender);
      break;
    case messagePlayerInfo:
      onPlayerInfo(data, length, sender);
      break;
    case messageFiles:
      onFiles(data, length, sender);
      break;
    case messageLoaded:
      onLoaded(sender);
      break;
    case messageChatToPlayer:
    case messageChatToTeam:
    case messageChatToAll:
      relayChat(data, length, sender);
      break;
    default:
      break;
  }
}

// ---- Joins and leaves.

void Server::onPlayerJoined(std::uint32_t networkId) {
  const std::int32_t playerNumber = addPlayer(networkId);
  sendVersion(networkId, playerNumber);
  sendPlayerList(0, 0);
}

void Server::onPlayerLeft(std::uint32_t networkId) {
  LobbyPlayer* record = findPlayer(networkId);
  if (record == nullptr) return;
  // During play only a player of the game stays behind. One who joined
  // while it ran and never took part goes as from the lobby: otherwise
  // every connection that came and went left a record in every peer's list
  // until the game ended.
  const bool ofTheGame =
      inGame != 0 && (record->setup.inGame != 0 || worldPlayerOf(record->setup.playerNumber) != nullptr);
  if (!ofTheGame) {
    // Once the files have gone out every peer spawns the player's squad,
    // also the squad of one who sits the game out (the mission's characters
    // of its slot): it leaves the game with the first frame, as it would
    // have in play. Left standing, it would hold its side in the match for
    // good. (One listed only after the files went out was spawned by nobody,
    // and the World has no player to remove.)
    if (inGame == 0 && filesSent_) leftWhileLoading_.push_back(record->setup.playerNumber);
    players.erase(players.begin() + (record - players.data()));
    sendPlayerList(0, 0);
    // Nobody waits for the one who left: the files or the start may now be
    // complete.
    if (inGame == 0 && launching != 0 && !checkAllLoaded()) checkAllFiles();
    return;
  }
  // A placeholder keeps the player's number and name for the rest of the
  // game.
  record->setup.networkId = 0;
  validatePlayerSetup(*record);
  queueRemoval(record->setup.playerNumber);
}

void Server::kickPlayer(std::uint32_t networkId) {
  sendKicked(networkId);
  onPlayerLeft(networkId);
  if (Network::PlayerRecord* connection = connectionOf(networkId)) NetworkServer::kickPlayer(connection);
}

void Server::kickPlayer(Network::PlayerRecord* player) {
  if (player != nullptr && connectionOf(player->id) == player) {
    kickPlayer(player->id);
  } else {
    NetworkServer::kickPlayer(player);
  }
}

// ---- Player records.

std::int32_t Server::addPlayer(std::uint32_t networkId) {
  LobbyPlayer& record = players.emplace_back();
  record.setup.networkId = networkId;
  record.setup.human = 1;
  record.setup.playerNumber = freePlayerNumber();
  record.setup.colour = joiningColour;
  return record.setup.playerNumber;
}

std::int32_t Server::freePlayerNumber() {
  // A lobby left open long enough counts past the largest number: the
  // count comes round to 1, past the numbers still held by a record (a
  // side of a running game keeps its record), for a number names its
  // player in every peer's list, in the chat and in a removal. The players
  // are few, so a free number is near.
  const auto held = [this](std::int32_t number) {
    for (const LobbyPlayer& record : players)
      if (record.setup.playerNumber == number) return true;
    return false;
  };
  for (;;) {
    const std::int32_t number = nextPlayerNumber;
    nextPlayerNumber = number < std::numeric_limits<std::int32_t>::max() ? number + 1 : 1;
    if (number >= 1 && !held(number)) return number;
  }
}

bool Server::nameTaken(const String& name, std::int32_t playerNumber) const {
  for (const LobbyPlayer& other : players)
    if (other.setup.playerNumber != playerNumber && other.setup.getName() == name) return true;
  return false;
}

bool Server::colourTaken(std::int32_t colour, std::int32_t playerNumber) const {
  // A connection whose first record has not come is listed nowhere: the
  // colour it starts with is nobody's. Counted, it took that colour from
  // whoever sent a record meanwhile (a ready click as somebody joins), and
  // from everybody while a connection never said who it is; its own record
  // gets a colour of its own when it comes.
  for (const LobbyPlayer& other : players)
    if (other.setup.present != 0 && other.setup.playerNumber != playerNumber && other.setup.colour == colour)
      return true;
  return false;
}

void Server::validatePlayerSetup(LobbyPlayer& record) {
  PlayerSetup& setup = record.setup;
  setup.human = setup.networkId != 0 ? 1 : 0;
  String chosen = withoutControlBytes(setup.getName());
  if (chosen.isEmpty()) chosen = setup.human != 0 ? "Unnamed" : "Dummy Player";
  String name = keptName(chosen);
  for (std::int32_t n = 1; n <= maxNameTries && nameTaken(name, setup.playerNumber); ++n)
    name = numberedName(chosen, n);
  setup.setName(name);
  if (setup.colour < 0 || setup.colour >= colourCount || colourTaken(setup.colour, setup.playerNumber)) {
    std::int32_t free = 0;
    while (free < colourCount && colourTaken(free, setup.playerNumber)) ++free;
    setup.colour = free < colourCount ? free : 0;
  }
  if (gameStarted() && setup.inGame == 0) {
    record.team = 0;
    setup.spawnChoice = 0;
    setup.observer = 0;
  }
  setup.present = 1;
}

LobbyPlayer* Server::findPlayer(std::uint32_t networkId) {
  if (networkId == 0) return nullptr;
  for (LobbyPlayer& record : players)
    if (record.setup.networkId == networkId) return &record;
  return nullptr;
}

void Server::setLocalPlayer(std::int32_t playerNumber) {
  if (playerNumber == localPlayerNumber) return;
  localPlayerNumber = playerNumber;
  sendPlayerList(1, 0);
}

// ---- Messages from clients.

void Server::onPlayerInfo(const void* data, std::int32_t length, std::uint32_t sender) {
  LobbyPlayer* record = findPlayer(sender);
  LobbyPlayer sent;
  if (record == nullptr || !decodePlayerInfo(data, length, sent)) return;
  if (!allowLobbyMessage(sender, false)) return;
  // Only what a player edits in the lobby: the states the start and the
  // loading rely on stay as the host set them.
  PlayerSetup& setup = record->setup;
  setup.name = sent.setup.name;
  setup.colour = sent.setup.colour;
  setup.ready = sent.setup.ready;
  setup.spawnChoice = sent.setup.spawnChoice;
  record->team = sent.team;
  if (!gameStarted()) setup.observer = sent.setup.observer;
  // A player of the start who is no longer ready before its files came has
  // gone back to the lobby (it left the squad choice): it takes no part, or
  // everyone else would wait for its files for good. Once the files have
  // gone out every peer spawns it, and it stays.
  const bool withdrawn = launching != 0 && inGame == 0 && !filesSent_ && setup.inGame != 0 &&
                         setup.filesReceived == 0 && setup.ready == 0;
  if (withdrawn) setup.inGame = 0;
  validatePlayerSetup(*record);
  sendPlayerList(0, 0);
  if (withdrawn) checkAllFiles();
}

void Server::onFiles(const void* data, std::int32_t length, std::uint32_t sender) {
  // Files belong to a launch, one message a player taking part: files from
  // the lobby would stand in for the player's files of the next start, and
  // a second message (or one of an onlooker) would have every peer spawn a
  // squad nobody plays.
  LobbyPlayer* record = launching != 0 ? findPlayer(sender) : nullptr;
  if (record == nullptr || record->setup.inGame == 0 || record->setup.filesReceived != 0) return;
  MessageBytes block = fileBlockOf(data, length);
  if (block.empty()) return;
  if (block.size() > maxFileBlockBytes) {
    // Kept, these files would make the message of everyone's files too long
    // to travel, and every peer would wait for it for good.
    reportWarning("server", __LINE__, "Player %u sent %d bytes of character files and is kicked", sender,
                  static_cast<int>(block.size()));
    kickPlayer(sender);
    return;
  }
  // The files are spawned for the number the block names: it is always the
  // sender's own.
  storeLE32(block.data(), static_cast<std::uint32_t>(record->setup.playerNumber));
  fileBlocks.push_back(std::move(block));
  record->setup.filesReceived = 1;
  sendPlayerList(0, 0);
  checkAllFiles();
}

void Server::onLoaded(std::uint32_t sender) {
  // Only a started game is loaded: in the lobby the check below would find
  // nobody taking part and begin play there. Once play has begun nobody of
  // the game has loading left, and the check would tell every peer again
  // that play begins, for any connection that says so.
  LobbyPlayer* record = launching != 0 && inGame == 0 ? findPlayer(sender) : nullptr;
  // A player who has loaded has nothing more to say: each repeat would
  // bring the whole list to everyone again while the others load.
  if (record == nullptr || record->setup.loaded != 0) return;
  record->setup.loaded = 1;
  sendPlayerList(0, 0);
  checkAllLoaded();
}

void Server::relayChat(const void* data, std::int32_t length, std::uint32_t sender) {
  ChatMessage chat;
  if (!decodeChat(data, length, chat)) return;
  if (!allowLobbyMessage(sender, true)) return;
  if (chat.text.length() > maxChatBytes) chat.text = String::fromBytes(chat.text.text(), maxChatBytes);
  chat.text = withoutControlBytes(chat.text);
  const LobbyPlayer* record = findPlayer(sender);
  chat.sender = record != nullptr ? record->setup.playerNumber : 0;
  // The World speaks for the players only while its game is played: in the
  // lobby it holds the last game's sides (or a fresh World's, connected to
  // nobody), so a team line would reach the old teammates, or nobody.
  const World* game = inGame != 0 ? theWorld : nullptr;
  bool senderObserver = record != nullptr && record->setup.observer != 0;
  if (const Player* player =
          record != nullptr && game != nullptr ? worldPlayerOf(record->setup.playerNumber) : nullptr)
    senderObserver = player->setup.observer != 0;

  // A line is spoken by a member of the sender's own squad or by nobody:
  // the host vouches for the speaker as it does for an order's issuer.
  if (!chat.speaker.isNull() && !(chat.speaker.isValid() && ownedBy(chat.speaker.get(), sender)))
    chat.speaker.clear();

  if (chat.id == messageChatToPlayer && chat.target != 0) return;
  const bool toTeam = chat.id == messageChatToTeam && chat.target != 0;
  const MessageBytes message = encodeChat(chat);

  const auto deliver = [&](const PlayerSetup& setup, std::int32_t team) {
    if (setup.present == 0 || setup.human == 0 || setup.networkId == 0) return;
    if (toTeam && team != chat.target) return;
    if (senderObserver && setup.observer == 0) return;
    sendToPlayer(message, setup.networkId);
  };
  if ((senderObserver || toTeam) && game != nullptr) {
    for (const Player& player : game->players) deliver(player.setup, player.team);
  } else {
    for (const LobbyPlayer& recipient : players) deliver(recipient.setup, recipient.team);
  }
}

bool Server::allowLobbyMessage(std::uint32_t sender, bool chat) {
  SenderAllowances& allowances = allowances_[sender];
  const std::uint64_t now = millisecondClock();
  if (now - allowances.secondStart >= 1000) {
    // A flood is over once a whole second has passed with nothing dropped.
    const bool quietSecond = now - allowances.secondStart >= 2000;
    allowances.secondStart = now;
    for (LobbyAllowance* kind : {&allowances.chat, &allowances.records}) {
      if (kind->dropped == 0 || quietSecond) kind->warned = false;
      kind->taken = 0;
      kind->dropped = 0;
    }
  }
  LobbyAllowance& kind = chat ? allowances.chat : allowances.records;
  if (kind.taken < maxLobbyMessagesPerSecond) {
    ++kind.taken;
    return true;
  }
  ++kind.dropped;
  if (!kind.warned) {
    kind.warned = true;
    reportWarning("server", __LINE__, "Player %u sends more than %d %s a second: the rest are dropped", sender,
                  static_cast<int>(maxLobbyMessagesPerSecond), chat ? "chat lines" : "lobby records");
  }
  return false;
}

// ---- The start and the sends.

void Server::startGame(bool force) {
  if (!force) {
    for (const LobbyPlayer& record : players) {
      const PlayerSetup& setup = record.setup;
      if (setup.present != 0 && setup.human != 0 && setup.ready == 0) throw XNetwork("net_playersReady");
    }
  }
  launching = 1;
  filesSent_ = false;
  leftWhileLoading_.clear();
  settings.words[0] |= gameStartedBit;
  publishSettings();
  for (LobbyPlayer& record : players) {
    PlayerSetup& setup = record.setup;
    if (setup.present != 0 && setup.human != 0 && setup.ready != 0) setup.inGame = 1;
  }
  sendPlayerList(0, 0);
  // One value for every player: each peer's World starts its generator
  // from it, so a draw per player that fell into the next second would
  // start them apart.
  const std::int32_t startSeed = drawProtocolSeed();
  for (const LobbyPlayer& record : players) {
    const PlayerSetup& setup = record.setup;
    if (setup.present != 0 && setup.human != 0 && setup.inGame != 0)
      sendStartGame(setup.networkId, startSeed);
  }
}

namespace {

// Every present, human player taking part passes the test.
template <typename Test>
bool everyoneTakingPart(const std::vector<LobbyPlayer>& players, Test&& test) {
  for (const LobbyPlayer& record : players) {
    const PlayerSetup& setup = record.setup;
    if (setup.present != 0 && setup.human != 0 && setup.inGame != 0 && !test(setup)) return false;
  }
  return true;
}

}  // namespace

bool Server::checkAllFiles() {
  // The collected files go out once a launch: a second 204 would have every
  // client spawn again.
  if (filesSent_) return true;
  if (!everyoneTakingPart(players, [](const PlayerSetup& s) { return s.filesReceived != 0; })) return false;
  sendFiles();
  fileBlocks.clear();
  filesSent_ = true;
  return true;
}

bool Server::checkAllLoaded() {
  if (!everyoneTakingPart(players, [](const PlayerSetup& s) { return s.loaded != 0; })) return false;
  sendBeginPlay();
  inGame = 1;
  for (const std::int32_t playerNumber : leftWhileLoading_) queueRemoval(playerNumber);
  leftWhileLoading_.clear();
  return true;
}

bool Server::sendVersion(std::uint32_t networkId, std::int32_t playerNumber) {
  return sendToPlayer(encodeVersion(playerNumber), networkId);
}

bool Server::sendPlayerList(std::uint8_t lobbyReset, std::uint32_t networkId) {
  if (lobbyReset != 0) {
    for (LobbyPlayer& record : players)
      record.setup.ready = record.setup.playerNumber == localPlayerNumber ? 1 : 0;
  }
  PlayerListMessage list;
  list.settings = gameSettings;
  list.missionName = missionName;
  list.lobbyReset = lobbyReset;
  list.launching = launching;
  for (const LobbyPlayer& record : players)
    if (record.setup.present != 0) list.players.push_back(record);
  const MessageBytes message = encodePlayerList(list);
  return networkId == 0 ? broadcastMessage(message) : sendToPlayer(message, networkId);
}

bool Server::sendKicked(std::uint32_t networkId) {
  return sendToPlayer(encodeSignal(messageKicked), networkId);
}

bool Server::sendStartGame(std::uint32_t networkId, std::int32_t startSeed) {
  return sendToPlayer(encodeStartGame(startSeed), networkId);
}

bool Server::sendFiles() { return broadcastMessage(encodeCollectedFiles(fileBlocks)); }

bool Server::sendBeginPlay() { return broadcastMessage(encodeSignal(messageBeginPlay)); }

void Server::resetLobby() {
  accumulatedTime = 0.0;
  tickLength = 0.0f;
  nextTickTime = 0.0;
  tickCount = 0;
  nextFrameTick = 1;
  launching = 0;
  inGame = 0;
  filesSent_ = false;
  leftWhileLoading_.clear();
  settings.words[0] &= ~gameStartedBit;
  publishSettings();
  fileBlocks.clear();
  frame.clear();
  heldRuns_.clear();
  heldBySender_.clear();
  // Connected humans stay, also one who joined and whose first record is
  // still on its way: dropped, that record would find no one to update,
  // and the player would wait in a lobby that never lists it. (Its record
  // is listed once it comes.)
  std::erase_if(players, [](const LobbyPlayer& record) {
    const PlayerSetup& setup = record.setup;
    return setup.human == 0 || setup.networkId == 0;
  });
  for (LobbyPlayer& record : players) {
    record.setup.filesReceived = 0;
    record.setup.loaded = 0;
    record.setup.inGame = 0;
  }
  sendPlayerList(1, 0);
}

// ---- Sending.

Network::PlayerRecord* Server::connectionOf(std::uint32_t networkId) const {
  const auto found = connections_.find(networkId);
  return found != connections_.end() ? found->second : nullptr;
}

bool Server::sendToPlayer(const MessageBytes& message, std::uint32_t networkId) {
  Network::PlayerRecord* connection = connectionOf(networkId);
  if (connection == nullptr) return false;
  return NetworkServer::sendTo(message.data(), static_cast<std::int32_t>(message.size()), connection, true);
}

bool Server::broadcastMessage(const MessageBytes& message) {
  return broadcast(message.data(), static_cast<std::int32_t>(message.size()), true);
}

void Server::publishSettings() { setSessionSettings(settings); }
