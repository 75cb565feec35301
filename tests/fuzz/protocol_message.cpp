// Hands arbitrary bytes to the protocol's reader as a received message: the
// check for both senders, every decoder and the frame's copy. A decoder
// accepts exactly what the check calls valid for its id, and whatever it
// accepts encodes to a message that decodes to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/report/error_record.h"
#include "game/net/command_frame.h"
#include "game/net/protocol.h"
#include "game/net/protocol_messages.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;
using fuzz::quiet;

bool validFor(const std::uint8_t* data, std::int32_t length, MessageSender from, MessageId id) {
  return messageIdOf(data, length) == id && checkMessage(data, length, from) == MessageCheck::valid;
}

// Decoding the encoded record gives the same encoding again.
template <typename Record, typename Decode, typename Encode>
void roundTrip(const Record& record, Decode decode, Encode encode) {
  const MessageBytes first = encode(record);
  Record again;
  check(decode(first.data(), static_cast<std::int32_t>(first.size()), again));
  check(encode(again) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = quiet;
  const auto length = static_cast<std::int32_t>(size);
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<std::uint8_t> bytes(data, data + size);
  const std::uint8_t* p = bytes.data();

  for (const MessageSender from : {MessageSender::client, MessageSender::host}) {
    const char* problem = nullptr;
    const MessageCheck result = checkMessage(p, length, from, &problem);
    check(problem != nullptr);
    check(validateMessage(p, length, from) == (result == MessageCheck::valid));
  }

  CommandFrame frame;
  const bool frameTaken = frame.copyFrom(p, length);
  check(frameTaken == validFor(p, length, MessageSender::host, messageFrame));
  if (frameTaken) {
    check(frame.messageLength() == length);
    check(frame.clone()->messageLength() == length);
    for (std::int32_t i = 0; i < frame.commandCount(); ++i) frame.command(i);
  }

  std::vector<Command> commands;
  const bool commandsTaken = decodeCommands(p, length, commands);
  check(commandsTaken == validFor(p, length, MessageSender::client, messageCommands));
  if (commandsTaken) {
    const MessageBytes again = encodeCommands(commands.data(), static_cast<std::uint16_t>(commands.size()));
    check(again == bytes);
  }

  LobbyPlayer player;
  if (decodePlayerInfo(p, length, player)) {
    check(validFor(p, length, MessageSender::client, messagePlayerInfo));
    roundTrip(player, decodePlayerInfo, encodePlayerInfo);
  }

  VersionMessage version;
  check(decodeVersion(p, length, version) == validFor(p, length, MessageSender::host, messageVersion));

  PlayerListMessage list;
  if (decodePlayerList(p, length, list)) {
    check(validFor(p, length, MessageSender::host, messagePlayerList));
    check(list.missionName.length() < PlayerListMessage::missionNameSize);
    roundTrip(list, decodePlayerList, encodePlayerList);
  }

  std::int32_t seed = 0;
  check(decodeStartGame(p, length, seed) == validFor(p, length, MessageSender::host, messageStartGame));

  FilesMessage files;
  const bool filesTaken = decodeFiles(p, length, files);
  check(filesTaken == validFor(p, length, MessageSender::client, messageFiles));
  if (filesTaken) {
    check(encodeFiles(files) == bytes);
    check(fileBlockOf(p, length).size() == size - 4);
  }

  std::vector<FilesMessage> all;
  const bool collectedTaken = decodeCollectedFiles(p, length, all);
  check(collectedTaken == validFor(p, length, MessageSender::host, messageFiles));
  if (collectedTaken) {
    std::vector<MessageBytes> blocks;
    for (const FilesMessage& one : all) {
      const MessageBytes message = encodeFiles(one);
      blocks.push_back(fileBlockOf(message.data(), static_cast<std::int32_t>(message.size())));
    }
    check(encodeCollectedFiles(blocks) == bytes);
  }

  ChatMessage chat;
  if (decodeChat(p, length, chat)) {
    check(encodeChat(chat) == bytes);
  }
  return 0;
}
