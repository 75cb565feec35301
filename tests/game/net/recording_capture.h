#pragma once
// What a recording of a client's game keeps of a message from the host:
// the player list (until the start), the start, the files and every frame.

#include <cstdint>

#include "game/net/command_frame.h"
#include "game/net/protocol_messages.h"
#include "game/net/recording.h"

namespace net_test {

inline void captureMessage(Recording& capture, const void* data, std::int32_t length, bool started) {
  if (checkMessage(data, length, MessageSender::host) != MessageCheck::valid) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const MessageBytes message(bytes, bytes + length);
  switch (messageIdOf(data, length)) {
    case messagePlayerList:
      if (!started) capture.playerListBlock = message;
      break;
    case messageStartGame:
      capture.startBlock = message;
      break;
    case messageFiles:
      capture.filesBlock = message;
      break;
    case messageFrame:
      capture.frames.push_back(CommandFrame::copyOf(data, length));
      break;
    default:
      break;
  }
}

}  // namespace net_test
