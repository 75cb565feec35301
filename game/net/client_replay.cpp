#include <exception>

#include "engine/network/win32/dp_tcp_network.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "game/net/client.h"
#include "game/net/recording.h"

bool Client::connectTCP(const String& address) {
  DPTCPNetwork* network = nullptr;
  try {
    network = createDPTCPNetwork();
    if (network == nullptr) return false;
    setNetwork(network, address);
  } catch (const XNetwork&) {
    if (network != nullptr) network->release();
    return false;
  }
  // The client holds its own reference now.
  network->release();
  return true;
}

namespace {

// The recording's three setup blocks are the messages they stand for: the
// player list, the start and the host's collected files. One that is not
// (a damaged or hand-made recording) would leave the lobby's own mission
// and players in place of the recorded ones, or spawn nobody. A host lists
// its players in full: a list cut short of the players it counts names
// nobody to spawn, and every recorded order would land on whatever entity
// holds its index.
bool setupIsWhole(const Recording& recording) {
  const auto whole = [](const MessageBytes& block, MessageId id) {
    return validateMessage(block.data(), static_cast<std::int32_t>(block.size()), MessageSender::host, id);
  };
  // Decoding checks the block as a whole message first.
  const auto listed = [](const MessageBytes& block) {
    PlayerListMessage list;
    return decodePlayerList(block.data(), static_cast<std::int32_t>(block.size()), list) &&
           list.playersListed;
  };
  if (listed(recording.playerListBlock) && whole(recording.startBlock, messageStartGame) &&
      whole(recording.filesBlock, messageFiles))
    return true;
  reportWarning("client-replay", __LINE__, "recording refused: its player list, start or files are damaged");
  return false;
}

// Steps every playback shares before the World: no catch-up factor, the
// recorded lobby state and settings, and the recorded start.
void enterPlayback(Client& client, const Recording& recording) {
  client.replayPlayback = 1;
  client.onPlayerList(recording.playerListBlock.data(), std::int32_t(recording.playerListBlock.size()));
  client.onStartGame(recording.startBlock.data(), std::int32_t(recording.startBlock.size()));
}

// The recorded players are spawned and every recorded frame waits in the
// frame list before the World reaches its tick; then, as message 206
// would, commands are accepted. False when the World refused the recorded
// players: that ended the session, and there is no game to play.
bool handOverRecording(Client& client, const Recording& recording) {
  client.onFiles(recording.filesBlock.data(), std::int32_t(recording.filesBlock.size()));
  if (client.missionRunning == 0 || client.isClosed()) return false;
  for (const auto& frame : recording.frames) client.onFrame(frame->data(), frame->messageLength());
  client.onBeginPlay();
  return true;
}

}  // namespace

Client::LobbyState Client::lobbyState() const {
  return LobbyState{localSetup, localTeam, missionName, lobbyPlayers, gameSettings, lobbyLaunching};
}

void Client::abandonPlayback(const LobbyState& before) {
  // Else the host's frames and lobby messages would stay ignored, and the
  // lobby's next start never reach this client.
  replayPlayback = 0;
  replayEnded = 0;
  clearStart();
  frames.clear();
  closeReceivedFiles();
  nextFrameTick = 1;
  lastSendTick = 0;
  localSetup = before.localSetup;
  localTeam = before.localTeam;
  missionName = before.missionName;
  lobbyPlayers = before.lobbyPlayers;
  gameSettings = before.gameSettings;
  lobbyLaunching = before.lobbyLaunching;
}

bool Client::playRecording(const Recording& recording) {
  if (!setupIsWhole(recording)) return false;
  const LobbyState before = lobbyState();
  bool played = false;
  try {
    enterPlayback(*this, recording);
    // A session that ended while the start was read has nothing to load.
    if (!isClosed() && startReceived != 0)
      connectToWorld([&] { played = handOverRecording(*this, recording); });
  } catch (...) {
    abandonPlayback(before);
    throw;
  }
  if (!played) abandonPlayback(before);
  return played;
}

bool Client::playRecordingInPlace(const Recording& recording) {
  if (!setupIsWhole(recording)) return false;
  const LobbyState before = lobbyState();
  try {
    enterPlayback(*this, recording);
    if (handOverRecording(*this, recording)) return true;
  } catch (...) {
    abandonPlayback(before);
    throw;
  }
  abandonPlayback(before);
  return false;
}
