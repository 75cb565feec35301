#pragma once
// How an attacking brain's tactic picks its approach from what it knows of
// the shot: attack from where it stands, or which tactical move to make
// first. Kept apart from the brain so that every rule and every draw can be
// followed case by case.

#include <cstdint>

#include "engine/math/random.h"
#include "game/core/action_result.h"
#include "game/core/hit_chance.h"

// What the attacker knows this think.
struct ApproachFacts {
  // The brain's tacticIndex: 0 Hold, 1 Advance, 2 Retreat, 3 Flank.
  std::int32_t tactic = 0;
  bool holdPosition = false;
  // The item's maximum range and the gap to the target, world units.
  float range = 0.0f;
  float gap = 0.0f;
  // The hit chance at the target from where the actor stands.
  LineOfFireResult shot;
};

namespace approach {

enum : std::int32_t { hold = 0, advance = 1, retreat = 2, flank = 3 };

// The move kinds of the tactical move.
enum : std::int32_t {
  attackNow = 0,
  closeIn = 1,
  retreatToCover = 2,
  flankTarget = 3,
  backOff = 4,
  advanceIn = 5,
  flankHolding = 6,
};

// A draw of the World's generator passing 80 %.
inline bool likely(Random& random) { return static_cast<float>(random.draw()) / 32768.0f < 0.8f; }

}  // namespace approach

// The move kind to make (1 to 6), or approach::attackNow (0) to attack
// from here. The cover tests are asked only where a rule needs them
// (actorCovered: the actor from its target; targetCovered: the target from
// the actor); Advance and Flank draw once each, and only while the brain
// holds its position.
template <typename ActorCovered, typename TargetCovered>
std::int32_t chooseApproach(const ApproachFacts& facts, ActorCovered&& actorCovered,
                            TargetCovered&& targetCovered, Random& random) {
  using namespace approach;
  std::int32_t coverKnown = -1;
  const auto covered = [&]() {
    if (coverKnown < 0) coverKnown = actorCovered() ? 1 : 0;
    return coverKnown == 1;
  };
  const std::uint16_t flags = facts.shot.failFlags;
  const bool outOfArc = (flags & LineOfFire::BadRange) != 0;
  // An actor holding its position with a ranged item backs off from a
  // target too close for it.
  const bool tooClose =
      facts.holdPosition && facts.range > 5.0f &&
      ((facts.tactic == hold && facts.gap < 5.0f) || (facts.tactic == retreat && facts.gap < 10.0f));

  // A fair shot from cover: take it. Only lacking action points does not
  // spoil it.
  if ((flags == 0 || (flags & LineOfFire::BadAP) != 0) && facts.shot.chance >= 30 && covered() && !tooClose)
    return attackNow;

  std::int32_t kind = attackNow;
  if (facts.range < 5.0f) {
    kind = closeIn;
  } else if (tooClose) {
    kind = backOff;
  } else if (facts.tactic == retreat && !covered()) {
    kind = retreatToCover;
  }
  if (outOfArc && !covered()) return advanceIn;

  switch (facts.tactic) {
    case advance:
      if (outOfArc) return advanceIn;
      if (facts.holdPosition && likely(random)) return advanceIn;
      if (!covered()) return closeIn;
      break;
    case hold:
      if (!covered()) return closeIn;
      break;
    case flank:
      if (!targetCovered()) return closeIn;
      return facts.holdPosition && likely(random) ? flankHolding : flankTarget;
    default:
      break;
  }
  return kind;
}
