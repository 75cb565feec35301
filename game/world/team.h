#pragma once
// One of the nine teams of a mission. Team 0 is "No Team": players on it
// are on nobody's side. Players name their team by its number 0..8.

#include <cstdint>

#include "engine/string/string.h"

class BIStream;
class BOStream;
class Zone;

class Team {
 public:
  static constexpr const char* tag = "<Team>";
  static constexpr std::int32_t version = 2;

  // An empty name, in use, the counters 0.
  Team() = default;

  // Back to a fresh team: in use, an empty name, every other field 0.
  void reset() { *this = Team(); }

  // The "<Team>" record: the name, inUse and (from version 2) the role.
  // Reading resets first and answers false on another tag or a stream that
  // failed.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  // The players' quantities summed over the players of this team (its
  // position in the World's teams), averaged over them for "hitPoints"; 0
  // without such players (player_quantities.cpp).
  std::int32_t quantity(const String& name, const String& subName, const Zone& zone) const;

  String name;
  std::uint8_t inUse = 1;
  // One more for every capture by an actor of the team; not stored.
  std::int32_t captures = 0;
  // Players of the team with a living member, counted by the multiplayer
  // victory check.
  std::int32_t livingPlayers = 0;
  // Set by the victory check and by a script action.
  std::uint8_t objectiveDone = 0;
  // 1 marks the attacking side of an assault game; stored in the file.
  std::int32_t role = 0;
};
