#pragma once
// The protocol's messages other than the frame, as records and as the
// bytes that travel. Every encoder gives the whole message, id first; every
// decoder checks the message with validateMessage first (a malformed one is
// refused with a warning) and fills its record only from a valid one.

#include <cstdint>
#include <vector>

#include "common/game_settings.h"
#include "engine/string/string.h"
#include "game/net/command.h"
#include "game/net/player_setup.h"
#include "game/net/protocol.h"
#include "game/world/entity_handle.h"

using MessageBytes = std::vector<std::uint8_t>;

// Messages 202 (kicked), 205 (loaded) and 206 (begin play): the id alone.
MessageBytes encodeSignal(MessageId id);

// Message 2, a client's pending commands: uint16 n, then the commands.
// At most 65535 commands travel in one message; the caller sends more in
// several.
MessageBytes encodeCommands(const Command* commands, std::uint16_t count);
bool decodeCommands(const void* data, std::int32_t length, std::vector<Command>& out);

// Message 100, the client's lobby record and team (58 bytes).
MessageBytes encodePlayerInfo(const LobbyPlayer& player);
bool decodePlayerInfo(const void* data, std::int32_t length, LobbyPlayer& out);

// Message 200, the host's answer to a join: the player number and the
// protocol version, twice (16 bytes).
struct VersionMessage {
  std::int32_t playerNumber = 0;
  std::int32_t version = protocolVersion;
  std::int32_t versionAgain = protocolVersion;
};
MessageBytes encodeVersion(std::int32_t playerNumber);
bool decodeVersion(const void* data, std::int32_t length, VersionMessage& out);

// Message 201, the lobby as the host publishes it:
//   4 GameSettings (58)   62 mission name (260, zero-padded)
//   322 lobbyReset   323 launching   324 i32 n   328 n × (PlayerSetup, team)
struct PlayerListMessage {
  static constexpr std::uint32_t missionNameSize = 260;

  GameSettings settings;
  // At most 259 characters travel.
  String missionName;
  // The host has just reset the ready states.
  std::uint8_t lobbyReset = 0;
  // The host has started the game.
  std::uint8_t launching = 0;
  // Present players only, in the host's order.
  std::vector<LobbyPlayer> players;
  // False for a message shorter than the players it counts: its settings
  // and mission name stand, and it lists no players.
  bool playersListed = true;
};
MessageBytes encodePlayerList(const PlayerListMessage& message);
bool decodePlayerList(const void* data, std::int32_t length, PlayerListMessage& out);

// Message 203, the start of the game with its random value (8 bytes).
MessageBytes encodeStartGame(std::int32_t startSeed);
bool decodeStartGame(const void* data, std::int32_t length, std::int32_t& startSeed);

// Message 204 from a client: its player number and the file names of its
// chosen characters.
struct FilesMessage {
  std::int32_t playerNumber = 0;
  std::vector<String> fileNames;

  bool operator==(const FilesMessage&) const = default;
};
MessageBytes encodeFiles(const FilesMessage& message);
bool decodeFiles(const void* data, std::int32_t length, FilesMessage& out);
// What the host keeps of a client's message 204: the message without its
// id. Empty for a message that is not a valid one.
MessageBytes fileBlockOf(const void* data, std::int32_t length);
// Message 204 from the host: every kept block, each with its length.
MessageBytes encodeCollectedFiles(const std::vector<MessageBytes>& blocks);
// Every player's files, in the order of the blocks.
bool decodeCollectedFiles(const void* data, std::int32_t length, std::vector<FilesMessage>& out);

// Messages 300 (to a player), 301 (to a team) and 302 (to all):
//   4 i32 sender playerNumber (a client writes 0, the host fills it in)
//   8 i16 target (team for 301, player number for 300, 0 for 302)
//   10 u16 text length   12 speaker handle   16 the text, no terminator
struct ChatMessage {
  // The longest text its 16-bit length can carry.
  static constexpr std::uint32_t maxTextBytes = 0xFFFF;

  MessageId id = messageChatToAll;
  std::int32_t sender = 0;
  std::int16_t target = 0;
  // The squad member who speaks, or the null handle.
  EntityHandle speaker;
  // At most maxTextBytes travel: the encoder cuts a longer text.
  String text;
};
MessageBytes encodeChat(const ChatMessage& message);
bool decodeChat(const void* data, std::int32_t length, ChatMessage& out);
