#pragma once
// A player's record in the lobby: 52 bytes, little-endian, packed, followed
// by a signed 16-bit team number wherever it travels (messages 100 and
// 201).
//
//   0 present   1 ready   2 filesReceived   3 loaded   4 observer
//   5 inGame    6 human   7 spawnChoice     (one byte each)
//   8  32 bytes  name: at most 31 characters and a terminating zero
//   40 u32       networkId: the network layer's id of the connection (0
//                once it is gone)
//   44 i32       playerNumber: given by the host on joining
//   48 i32       colour: 0 to 15, unique among the players

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/string/string.h"

struct PlayerSetup {
  static constexpr std::size_t recordSize = 52;
  // With the team number that follows it.
  static constexpr std::size_t recordWithTeamSize = recordSize + 2;
  static constexpr std::size_t nameSize = 32;

  std::uint8_t present = 0;
  // The host's own player is always ready.
  std::uint8_t ready = 0;
  // The host holds the player's files (message 204).
  std::uint8_t filesReceived = 0;
  // The player sent message 205.
  std::uint8_t loaded = 0;
  // Watches and takes no part.
  std::uint8_t observer = 0;
  // Takes part in the game being started.
  std::uint8_t inGame = 0;
  // A connected person; 0 for a placeholder.
  std::uint8_t human = 0;
  // Read by the World when it places the player's squad.
  std::uint8_t spawnChoice = 0;
  // Always ends with a zero byte.
  std::array<char, nameSize> name{};
  std::uint32_t networkId = 0;
  std::int32_t playerNumber = 0;
  std::int32_t colour = 0;

  // The name up to its first zero byte.
  String getName() const;
  // Keeps at most 31 characters of the text and zeroes the rest.
  void setName(const String& text);

  void write(std::uint8_t* out) const;
  // A name without a zero byte is cut at 31 characters.
  static PlayerSetup read(const std::uint8_t* in);

  bool operator==(const PlayerSetup& other) const = default;
};

// A lobby record and the team number that travels with it.
struct LobbyPlayer {
  PlayerSetup setup;
  std::int16_t team = 0;

  // 54 bytes: the record, then the team.
  void write(std::uint8_t* out) const;
  static LobbyPlayer read(const std::uint8_t* in);

  bool operator==(const LobbyPlayer& other) const = default;
};
