#pragma once
// The settings of one game session: rules, network limits and the random
// seed. The options hold the program's current block; the network client
// publishes it whole to a hosted game and the World copies it in.
//
// On the wire and in the World it is a 58-byte record, little-endian, the
// fields in the order below with no padding (the natural C++ layout of this
// struct pads the two bools to 60 bytes, so the record is always written
// and read field by field, never copied as memory).

#include <array>
#include <cstddef>
#include <cstdint>

class BIStream;
class BOStream;

struct GameSettings {
  static constexpr std::size_t recordSize = 58;
  using Record = std::array<std::uint8_t, recordSize>;

  // Byte offsets of the fields in the record.
  struct Offset {
    static constexpr std::size_t randomSeed = 0;
    static constexpr std::size_t bandwidth = 4;
    static constexpr std::size_t difficulty = 8;
    static constexpr std::size_t reserved = 12;
    static constexpr std::size_t numTeams = 16;
    static constexpr std::size_t ctbSpeed = 20;
    static constexpr std::size_t friendlyFire = 24;
    static constexpr std::size_t turnBased = 28;
    static constexpr std::size_t allowTeamChanges = 32;
    static constexpr std::size_t hardCore = 33;
    static constexpr std::size_t turnBasedTimeLimit = 34;
    static constexpr std::size_t lineOfSightType = 38;
    static constexpr std::size_t maxSquadMembers = 42;
    static constexpr std::size_t gameTimeLimit = 46;
    static constexpr std::size_t timeOfDay = 50;
    static constexpr std::size_t squadSelectTime = 54;
  };

  // The session's random seed; the options never set it.
  std::int32_t randomSeed = 0;
  std::int32_t bandwidth = 0;
  std::int32_t difficulty = 0;
  // Not kept in the options file; the options only keep it at 0 or above.
  std::int32_t reserved = 0;
  std::int32_t numTeams = 0;
  float ctbSpeed = 0;
  float friendlyFire = 0;
  std::int32_t turnBased = 0;
  bool allowTeamChanges = false;
  bool hardCore = false;
  std::int32_t turnBasedTimeLimit = 0;
  std::int32_t lineOfSightType = 0;
  std::int32_t maxSquadMembers = 0;
  float gameTimeLimit = 0;
  float timeOfDay = 0;
  std::int32_t squadSelectTime = 0;

  Record toRecord() const;
  // A bool byte other than 0 reads as true.
  static GameSettings fromRecord(const Record& record);

  // The 58 bytes through a binary stream; a short read sets the stream's
  // state and leaves this block unchanged.
  void write(BOStream& out) const;
  void read(BIStream& in);

  bool operator==(const GameSettings& other) const = default;
};
