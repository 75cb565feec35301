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

void Client::playRecording(const Recording& recording) {
  // Frames come from the recording: no catch-up factor is computed.
  replayPlayback = 1;
  onPlayerList(recording.playerListBlock.data(), std::int32_t(recording.playerListBlock.size()));
  onStartGame(recording.startBlock.data(), std::int32_t(recording.startBlock.size()));
  // The recorded players are spawned and every recorded frame waits in the
  // frame list before the World reaches its tick.
  onFiles(recording.filesBlock.data(), std::int32_t(recording.filesBlock.size()));
  for (const auto& frame : recording.frames) onFrame(frame->data(), frame->messageLength());
  // As message 206 would: commands are accepted from now on.
  onBeginPlay();
}
