#pragma once
// The changing condition of a character next to its attributes: current
// hit points, bandaging, action points, radiation, poison and overdose
// counters, and a level-up marker. Other subsystems read and change the
// counters by name; after the attributes change the status is clamped to
// their maxima. All fields are zero (false) by default.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/string/string.h"
#include "game/entity/estream.h"

class Attributes;

class ActorStatus : public EntityStreamStruct {
 public:
  // The status name table: the counters get and add know.
  static constexpr std::array<std::string_view, 8> names = {"hitPoints",   "bandageLevel",  "actionPoints",
                                                            "radPoints",   "radLevel",      "poisonPoints",
                                                            "poisonLevel", "overdosePoints"};
  static constexpr std::int32_t maxBandageLevel = 3;
  static constexpr std::int32_t maxRadLevel = 5;

  bool operator==(const ActorStatus& other) const;

  // Empties the list and appends the eight names in table order.
  static void getNames(std::vector<String>& out);
  // The named counter; action points truncated toward zero. 0 for a name
  // not in the table.
  std::int32_t get(const String& name) const;
  // Adds to the named counter (action points as a float); nothing for an
  // unknown name. No limits apply until clamp.
  void add(const String& name, std::int32_t amount);
  // Holds the counters to the maxima of the attributes: hit points and
  // action points at most their maxima (no lower limit: a character can be
  // below zero; points that are no number become 0), bandaging 0..3,
  // radiation level at most 5, overdose points not below 0.
  void clamp(const Attributes& attributes);
  // Hit points as a whole percentage of the given maximum, truncated toward
  // zero and worked out exactly in integers: a quotient taken as a fraction
  // first comes out a hair low for shares like 29 of 100 (0.29 has no exact
  // binary form) and truncates to 28. 0 for a maximum of 0; a negative
  // maximum turns the sign. Held to the int range (hit points far from the
  // maximum, from a damaged saved game, give a share no int holds).
  std::int32_t hitPointPercent(std::int32_t maximum) const;

  // Every counter and the marker, flags 2. Overdose points are stored too,
  // so a saved game keeps an overdose; a record without them reads 0.
  // Action points that are not finite read 0.
  void stream(EntityStream& stream) override;

  std::int32_t hitPoints = 0;
  std::int32_t bandageLevel = 0;
  float actionPoints = 0.0f;
  std::int32_t radPoints = 0;
  std::int32_t radLevel = 0;
  std::int32_t poisonPoints = 0;
  std::int32_t poisonLevel = 0;
  std::int32_t overdosePoints = 0;
  bool goneUpLevel = false;
};
