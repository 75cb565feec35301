#pragma once
// A character's four attribute layers: the base the player builds (stats,
// skills, perks, experience), the adjusted layer that adds the race and
// optional-trait rules to it, the modifiers that items, drugs and effects
// contribute, and the effective layer everything else reads. Adjusted and
// effective are only ever recomputed from the others.

#include <cstdint>

#include "game/core/attributes.h"

class AttributeSet {
 public:
  // adjusted from base (base takes back the race it gives), then effective
  // from adjusted and the modifiers, within the racial caps.
  void recompute();
  // The effective layer alone.
  void recomputeEffective();
  // Sets the base layer's race and the optional-trait flag its trait type
  // names; the other flags stay.
  void applyRace(const String& raceName);
  // applyRace, then both layers, the caps skipped when asked.
  void changeRace(const String& raceName, bool skipCaps);
  // A new character of the race: defaults, the race's starting stats, age
  // 19, 5 stat points and 3 tags to hand out. The layers are not
  // recomputed.
  void initNewCharacter(const String& raceName);
  // Adds experience (5 % more a rank of "swiftLearner" when applyBonus),
  // held to 32 bits; for each level gained the skill points, hit points and
  // perk count of a level. True when a level was gained (the layers are
  // then recomputed).
  bool addExperience(std::int32_t amount, bool applyBonus);
  // Buys percents of one skill (0..17) with the points, at most six price
  // bands; tagged skills gain double and stop at half of what is left in a
  // band. The base layer's skill and skill points change; the points not
  // spent come back (all of them for another skill index).
  std::int32_t spendSkillPoints(std::int32_t skill, std::int32_t points);

  Attributes base;
  Attributes adjusted;
  Attributes modifiers;
  Attributes effective;
  // Set when a level changed the layers behind the screens' back; the
  // character screens show the character anew and clear it.
  std::uint8_t changed = 0;
};
