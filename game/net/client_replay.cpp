#include <exception>

#include "engine/network/win32/dp_tcp_network.h"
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

// Steps every playback shares before the World: no catch-up factor, the
// recorded lobby state and settings, and the recorded start.
void enterPlayback(Client& client, const Recording& recording) {
  client.replayPlayback = 1;
  client.onPlayerList(recording.playerListBlock.data(), std::int32_t(recording.playerListBlock.size()));
  client.onStartGame(recording.startBlock.data(), std::int32_t(recording.startBlock.size()));
}

// The recorded players are spawned and every recorded frame waits in the
// frame list before the World reaches its tick; then, as message 206
// would, commands are accepted.
void handOverRecording(Client& client, const Recording& recording) {
  client.onFiles(recording.filesBlock.data(), std::int32_t(recording.filesBlock.size()));
  for (const auto& frame : recording.frames) client.onFrame(frame->data(), frame->messageLength());
  client.onBeginPlay();
}

}  // namespace

void Client::playRecording(const Recording& recording) {
  enterPlayback(*this, recording);
  // A session that ended while the start was read has nothing to load.
  if (isClosed() || startReceived == 0) return;
  connectToWorld([&] { handOverRecording(*this, recording); });
}

void Client::playRecordingInPlace(const Recording& recording) {
  enterPlayback(*this, recording);
  handOverRecording(*this, recording);
}
