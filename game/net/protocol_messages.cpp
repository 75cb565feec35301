/*
 * Translates between the game's message structures and the byte blocks that travel. Encoders
 * append fields in wire order through a MessageWriter, which puts the id first. Decoders have the
 * block validated before anything else and then read at computed offsets with no further bounds
 * checks, so that first step must stay first. A refused message makes a decoder return false with
 * its output untouched.
 */
#include "game/net/protocol_messages.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/stream/byte_order.h"

namespace {

// encodePlayerList appends its fields in order while decodePlayerList reads at these offsets, so
// both must change together: settings from 4, mission name from 62, the two flag bytes at 322 and
// 323, the count at 324, players from 328.
constexpr std::size_t playerListMessageHeaderSize = 328;
constexpr std::size_t settingsOffset = 4;
constexpr std::size_t missionNameOffset = 62;
constexpr std::size_t lobbyResetOffset = 322;
constexpr std::size_t launchingOffset = 323;
constexpr std::size_t playerCountOffset = 324;
constexpr std::size_t chatMessageHeaderSize = 16;

// Appends little-endian fields to a message.
class MessageWriter {
 public:
  // expectedSize only reserves memory; a message may grow past it.
  explicit MessageWriter(MessageId id, std::size_t expectedSize = 4) {
    bytes_.reserve(expectedSize);
    i32(id);
  }
  // The pointer holds only until the next append, which may move the bytes, so the caller fills
  // the space at once.
  std::uint8_t* grow(std::size_t count) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + count);
    return bytes_.data() + at;
  }
  void u16(std::uint32_t v) { storeLE16(grow(2), v); }
  void i32(std::int32_t v) { storeLE32(grow(4), static_cast<std::uint32_t>(v)); }
  void raw(const void* data, std::size_t count) {
    // An empty source may have a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0) std::memcpy(grow(count), data, count);
  }
  // Moves the bytes out, so this is the writer's last call.
  MessageBytes take() { return std::move(bytes_); }

 private:
  MessageBytes bytes_;
};

// Checks the message (with a warning when it is malformed) and that it is
// the one the decoder reads.
const std::uint8_t* accept(const void* data, std::int32_t length, MessageId id, MessageSender from) {
  return validateMessage(data, length, from, id) ? static_cast<const std::uint8_t*>(data) : nullptr;
}

bool isChat(std::int32_t id) {
  return id == messageChatToPlayer || id == messageChatToTeam || id == messageChatToAll;
}

// Reads a client's file block (its message 204 without the id); the block
// has been checked.
FilesMessage readFileBlock(const std::uint8_t* p) {
  FilesMessage message;
  message.playerNumber = loadLEI32(p);
  const std::int32_t n = loadLEI32(p + 4);
  p += 8;
  // The check has bounded n by a quarter of the bytes that follow it, so a false count cannot
  // cause a huge reservation here.
  message.fileNames.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t size = loadLEI32(p);
    message.fileNames.push_back(String::fromBytes(p + 4, static_cast<std::uint32_t>(size)));
    // Steps over the length field and the name: names of 3 and 5 bytes have their entries at 8 and
    // 15, and the block ends at 24.
    p += 4 + size;
  }
  return message;
}

}  // namespace

// The id is the whole message, which is the form checkMessage requires of 202, 205 and 206.
MessageBytes encodeSignal(MessageId id) { return MessageWriter(id).take(); }

MessageBytes encodeCommands(const Command* commands, std::uint16_t count) {
  MessageWriter out(messageCommands, 6 + std::size_t(count) * Command::recordSize);
  out.u16(count);
  for (std::uint16_t i = 0; i < count; ++i) commands[i].write(out.grow(Command::recordSize));
  return out.take();
}

bool decodeCommands(const void* data, std::int32_t length, std::vector<Command>& out) {
  const std::uint8_t* p = accept(data, length, messageCommands, MessageSender::client);
  if (p == nullptr) return false;
  const std::uint16_t n = loadLE16(p + 4);
  // The received commands replace what out held; they are not added to it.
  out.clear();
  out.reserve(n);
  for (std::uint16_t i = 0; i < n; ++i)
    out.push_back(Command::read(p + 6 + std::size_t(i) * Command::recordSize));
  return true;
}

MessageBytes encodePlayerInfo(const LobbyPlayer& player) {
  MessageWriter out(messagePlayerInfo, 4 + PlayerSetup::recordWithTeamSize);
  player.write(out.grow(PlayerSetup::recordWithTeamSize));
  return out.take();
}

bool decodePlayerInfo(const void* data, std::int32_t length, LobbyPlayer& out) {
  const std::uint8_t* p = accept(data, length, messagePlayerInfo, MessageSender::client);
  if (p == nullptr) return false;
  out = LobbyPlayer::read(p + 4);
  return true;
}

MessageBytes encodeVersion(std::int32_t playerNumber) {
  MessageWriter out(messageVersion, 16);
  out.i32(playerNumber);
  // The version goes twice to fill the 16 bytes; decodeVersion hands back both values without
  // comparing them.
  out.i32(protocolVersion);
  out.i32(protocolVersion);
  return out.take();
}

bool decodeVersion(const void* data, std::int32_t length, VersionMessage& out) {
  const std::uint8_t* p = accept(data, length, messageVersion, MessageSender::host);
  if (p == nullptr) return false;
  out.playerNumber = loadLEI32(p + 4);
  out.version = loadLEI32(p + 8);
  out.versionAgain = loadLEI32(p + 12);
  return true;
}

MessageBytes encodePlayerList(const PlayerListMessage& message) {
  const std::size_t n = message.players.size();
  MessageWriter out(messagePlayerList, playerListMessageHeaderSize + n * PlayerSetup::recordWithTeamSize);
  const GameSettings::Record settings = message.settings.toRecord();
  out.raw(settings.data(), settings.size());
  // The last byte of the field always stays zero.
  std::uint8_t* name = out.grow(PlayerListMessage::missionNameSize);
  std::memset(name, 0, PlayerListMessage::missionNameSize);
  std::memcpy(name, message.missionName.text(),
              std::min<std::uint32_t>(message.missionName.length(), PlayerListMessage::missionNameSize - 1));
  out.raw(&message.lobbyReset, 1);
  out.raw(&message.launching, 1);
  out.i32(static_cast<std::int32_t>(n));
  for (const LobbyPlayer& player : message.players) player.write(out.grow(PlayerSetup::recordWithTeamSize));
  return out.take();
}

bool decodePlayerList(const void* data, std::int32_t length, PlayerListMessage& out) {
  const std::uint8_t* p = accept(data, length, messagePlayerList, MessageSender::host);
  if (p == nullptr) return false;
  GameSettings::Record settings;
  std::memcpy(settings.data(), p + settingsOffset, settings.size());
  out.settings = GameSettings::fromRecord(settings);
  // Up to the first zero byte, and never past the field's last byte.
  const auto* name = p + missionNameOffset;
  // The search leaves out the field's last byte, so a name without a zero yields missionNameSize -
  // 1 bytes.
  const auto* nameEnd = std::find(name, name + PlayerListMessage::missionNameSize - 1, 0);
  out.missionName = String::fromBytes(name, static_cast<std::uint32_t>(nameEnd - name));
  out.players.clear();
  const std::int32_t n = loadLEI32(p + playerCountOffset);
  const std::size_t full = playerListMessageHeaderSize + std::size_t(n) * PlayerSetup::recordWithTeamSize;
  // Validation lets the short form through, so the length decides whether players may be read.
  // With n = 3 the full length is 328 + 162 = 490, and a shorter message lists none; with n = 0
  // the bare 328-byte header is already the full form.
  out.playersListed = std::size_t(length) == full;
  // In the short form the settings and mission name are updated and the player list is empty,
  // while lobbyReset and launching keep the values out had.
  if (!out.playersListed) return true;
  out.lobbyReset = p[lobbyResetOffset];
  out.launching = p[launchingOffset];
  out.players.reserve(std::size_t(n));
  for (std::int32_t i = 0; i < n; ++i) {
    out.players.push_back(
        LobbyPlayer::read(p + playerListMessageHeaderSize + std::size_t(i) * PlayerSetup::recordWithTeamSize));
  }
  return true;
}

MessageBytes encodeStartGame(std::int32_t startSeed) {
  MessageWriter out(messageStartGame, 8);
  out.i32(startSeed);
  return out.take();
}

bool decodeStartGame(const void* data, std::int32_t length, std::int32_t& startSeed) {
  const std::uint8_t* p = accept(data, length, messageStartGame, MessageSender::host);
  if (p == nullptr) return false;
  startSeed = loadLEI32(p + 4);
  return true;
}

MessageBytes encodeFiles(const FilesMessage& message) {
  MessageWriter out(messageFiles);
  out.i32(message.playerNumber);
  out.i32(static_cast<std::int32_t>(message.fileNames.size()));
  for (const String& name : message.fileNames) {
    // The length goes before the bytes, with no terminator, so a name may be empty.
    out.i32(static_cast<std::int32_t>(name.length()));
    out.raw(name.text(), name.length());
  }
  return out.take();
}

bool decodeFiles(const void* data, std::int32_t length, FilesMessage& out) {
  const std::uint8_t* p = accept(data, length, messageFiles, MessageSender::client);
  if (p == nullptr) return false;
  out = readFileBlock(p + 4);
  return true;
}

MessageBytes fileBlockOf(const void* data, std::int32_t length) {
  const std::uint8_t* p = accept(data, length, messageFiles, MessageSender::client);
  // Empty means refused: a valid block has at least the 8 bytes of its player number and count.
  if (p == nullptr) return MessageBytes();
  return MessageBytes(p + 4, p + length);
}

// Each block must have the form fileBlockOf returns. The receiver's check applies the client's
// rule to every block, so a single empty one gets the whole message refused. Two blocks of 8 bytes
// make 8 + 2 * 12 = 32 bytes.
MessageBytes encodeCollectedFiles(const std::vector<MessageBytes>& blocks) {
  MessageWriter out(messageFiles);
  out.i32(static_cast<std::int32_t>(blocks.size()));
  for (const MessageBytes& block : blocks) {
    out.i32(static_cast<std::int32_t>(block.size()));
    out.raw(block.data(), block.size());
  }
  return out.take();
}

bool decodeCollectedFiles(const void* data, std::int32_t length, std::vector<FilesMessage>& out) {
  const std::uint8_t* p = accept(data, length, messageFiles, MessageSender::host);
  if (p == nullptr) return false;
  const std::int32_t m = loadLEI32(p + 4);
  out.clear();
  out.reserve(std::size_t(m));
  p += 8;
  for (std::int32_t i = 0; i < m; ++i) {
    const std::int32_t size = loadLEI32(p);
    out.push_back(readFileBlock(p + 4));
    // Moves on by the block's own length field, which the check has matched to the end of its
    // names.
    p += 4 + size;
  }
  return true;
}

MessageBytes encodeChat(const ChatMessage& message) {
  // The cut length is used for both the length field and the bytes copied, since the receiver
  // refuses a message where they differ.
  const std::uint32_t size = std::min(message.text.length(), ChatMessage::maxTextBytes);
  MessageWriter out(message.id, chatMessageHeaderSize + size);
  out.i32(message.sender);
  // Only the low 16 bits travel; decodeChat loads them as signed, so -1 goes out as 65535 and
  // comes back as -1.
  out.u16(static_cast<std::uint16_t>(message.target));
  out.u16(size);
  out.u16(static_cast<std::uint16_t>(message.speaker.serial));
  out.u16(message.speaker.index);
  out.raw(message.text.text(), size);
  return out.take();
}

bool decodeChat(const void* data, std::int32_t length, ChatMessage& out) {
  const std::int32_t id = messageIdOf(data, length);
  // Any of the three chat ids is accepted by expecting the id that came. For another id the
  // expectation is set to messageChatToAll, which cannot match, so validateMessage refuses it with
  // a warning.
  const MessageId expected = isChat(id) ? static_cast<MessageId>(id) : messageChatToAll;
  if (!validateMessage(data, length, MessageSender::host, expected)) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.id = static_cast<MessageId>(id);
  out.sender = loadLEI32(p + 4);
  out.target = loadLEI16(p + 8);
  out.speaker = EntityHandle(loadLEI16(p + 12), loadLE16(p + 14));
  out.text = String::fromBytes(p + chatMessageHeaderSize, loadLE16(p + 10));
  return true;
}
