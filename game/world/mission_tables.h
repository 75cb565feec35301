#pragma once
// The small records a mission carries beside its entities: named boxes
// (zones), script timers and variables, the mission's multiplayer
// description and the markers of its objectives. Each has its own tagged
// section in mission and saved-game files; the readers never throw: a wrong
// tag or a failed stream answers false, and the mission reader turns that
// into its own error.

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;

// A named box that scripts, AI controllers and quantities test entities
// against.
class Zone {
 public:
  static constexpr const char* tag = "<world_zone>";
  static constexpr std::int32_t version = 1;

  // A 1 × 1 × 1 box whose lowest corner is the current World's view centre
  // (the origin without a World), yellow, "New Zone", touching.
  Zone();

  // The entity's map box in world units against the box, strictly on all
  // three axes (boxes that only share a face do not overlap): the overlap
  // when touching is 1, its opposite when 0. A handle that does not resolve
  // tests the null entity's box.
  bool containsEntity(EntityHandle handle) const;
  // The test on a box in world units (min x, y, z, max x, y, z).
  bool containsBox(const float box[6]) const;
  // Whether a point counts for the zone, as kills and deaths are counted:
  // in the box when min <= p < max on all three axes (the upper bounds lie
  // outside); the box when touching is 1, everywhere else when it is 0.
  bool countsPoint(const Vec3& point) const;

  // "<world_zone>": colour, name, the six bounds. The touching flag is not
  // stored: a zone read touches. Any version reads. Corners stored the
  // other way round are put in order, and a bound that is no number takes
  // the other bound of its axis, with a warning.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  Vec3 minimum;
  Vec3 maximum;
  // Red, green, blue 0..1.
  Vec3 colour{1.0f, 1.0f, 0.0f};
  // Compared with letter case; unique by convention.
  String name = "New Zone";
  // 1: the test holds for entities touching the box; 0: for those that do
  // not.
  std::uint8_t touching = 1;

 private:
  void orderCorners();
};

// The script timers: five parallel vectors, index i describing timer i,
// always of one length. Names compare without regard to letter case.
//
// A running timer's value is an absolute game time of the World's clock
// (which stands still in turn-based combat): when it reaches zero counting
// down, or when it was at zero counting up. A stopped timer's value is its
// frozen reading.
class TimerTable {
 public:
  static constexpr const char* tag = "timerTableHeader";
  static constexpr std::int32_t version = 2;

  // Empty. The clock is the World's game time in milliseconds; without one
  // the time is 0.
  TimerTable() = default;
  explicit TimerTable(const std::int64_t* clock) : clock_(clock) {}

  void clear();
  bool empty() const { return names.empty(); }
  std::size_t size() const { return names.size(); }

  // Starts (or restarts) a timer reading seconds × 1000 ms, falling when
  // counting down, rising when counting up. An existing timer is no longer
  // stopped and keeps its shown flag; a new one is appended, not shown.
  void setTimer(const String& name, std::int64_t seconds, bool countsDown);
  // The reading in ms: 0 for a name not in the table, the frozen value of a
  // stopped timer, else the time left counting down (negative once past) or
  // the time since zero counting up.
  std::int64_t getTime(const String& name) const;
  // The reading of timer i (the live timer view walks them by index); 0
  // outside the table.
  std::int64_t getTime(std::size_t index) const;
  // Freezes the reading; a name not in the table becomes a stopped timer
  // reading 0.
  void stopTimer(const String& name);
  // A stopped timer runs again from its frozen reading; a running timer or a
  // name not in the table is left alone.
  void resumeTimer(const String& name);
  // The index of the first timer of that name, or -1.
  std::int32_t find(const String& name) const;
  // The clock is put from one time to another without the game playing
  // through the gap (a campaign's clock, a start hour, a mission written
  // as from its start): the running timers move with it, so that every
  // reading stays as it was.
  void followClock(std::int64_t from, std::int64_t to);

  // "timerTableHeader" version 2: the five vectors, each with its count.
  // Version 1 (names, float seconds, countsDown, shown; every timer running)
  // reads too. The counts must agree, else false.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  std::vector<std::int64_t> values;
  std::vector<String> names;
  std::vector<std::int32_t> countsDown;
  std::vector<std::int32_t> stopped;
  std::vector<std::int32_t> shown;

 private:
  std::int64_t now() const { return clock_ != nullptr ? *clock_ : 0; }

  const std::int64_t* clock_ = nullptr;
};

// Script variables: text values by name, two parallel vectors of one
// length. Names compare without regard to letter case.
class VarTable {
 public:
  static constexpr const char* tag = "varTableHeader";
  static constexpr std::int32_t version = 1;

  void clear() {
    values.clear();
    names.clear();
  }
  bool empty() const { return names.empty(); }
  std::size_t size() const { return names.size(); }

  // The first variable of that name takes the value; otherwise the pair is
  // appended.
  void setVariable(const String& name, const String& value);
  // The value, or an empty String for a name not in the table.
  String getVariable(const String& name) const;

  // "varTableHeader": the names, then the values, each with its count (the
  // file's order is the reverse of memory's). The counts must agree, else
  // false. Any version reads.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  std::vector<String> values;
  std::vector<String> names;
};

// The mission's multiplayer description, which the lobby reads without
// loading the mission.
struct MultiplayerHeader {
  static constexpr const char* tag = "<mph>";
  static constexpr std::int32_t version = 4;

  void clear() { *this = MultiplayerHeader(); }

  // "<mph>" version 4: the team and player lists (each with its count), the
  // game mode (from version 2), the reserved word (3) and the speech file
  // (4). Reading clears first; fields a version lacks keep their cleared
  // values. The player lists must be of one length and the team lists too,
  // else false. Another tag warns "invalid mplayer Header". valid is set
  // when the record read.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  std::uint8_t valid = 0;
  // Carried by no section; read by nothing.
  String text;
  // The multiplayer end-of-game rule tells 1 (last player standing) from 2
  // (objectives by team role).
  std::int32_t gameMode = 0;
  std::vector<String> teamNames;
  std::vector<std::int32_t> teamNumbers;
  std::vector<String> playerNames;
  std::vector<std::int32_t> playerNumbers;
  std::vector<std::int32_t> playerTeams;
  std::vector<std::int32_t> playerSetupWords;
  // Stored from version 3; nothing reads it.
  std::int32_t reserved = 2;
  // The mission's speech file, which the lobby loads before the mission.
  String speechFile;
};

// A marker of a mission objective on the map picture.
struct MinimapObjective {
  static constexpr const char* tag = "<mnob>";
  static constexpr std::int32_t version = 2;

  // "<mnob>" version 2; version 1 has no number (it reads 0). Another tag
  // warns "invalid minimap objective".
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  bool operator==(const MinimapObjective&) const = default;

  std::int32_t x = 0;
  std::int32_t y = 0;
  // The text is "title_" + titleKey in the speech dictionary.
  String titleKey;
  // 0 small, 1 medium, 2 large.
  std::int32_t size = 0;
  // 0 open, 1 current, 2 done.
  std::int32_t status = 0;
  // Drawn on a current marker when above 0.
  std::int32_t number = 0;
};
