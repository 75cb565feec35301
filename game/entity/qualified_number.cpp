#include "game/entity/qualified_number.h"

#include <algorithm>

#include "engine/math/random.h"
#include "game/world/world.h"

std::int32_t QualifiedNumber::rollRange(Random& generator) const {
  const float lo = static_cast<float>(std::min(first, second));
  const float hi = static_cast<float>(std::max(first, second));
  return static_cast<std::int32_t>(generator.range(lo, hi));
}

std::int32_t QualifiedNumber::rollRange() const {
  // Triggers run inside a World; a number evaluated without one still
  // draws, from a generator of its own.
  static Random withoutWorld;
  return rollRange(theWorld != nullptr ? theWorld->random : withoutWorld);
}

bool QualifiedNumber::evaluate(std::int32_t value) const {
  const std::int32_t drawn = rollRange();
  switch (mode) {
    case lessThan:
      return value < drawn;
    case greaterThan:
      return value > drawn;
    case equalTo:
      return value == drawn;
    default:
      worldMessage("invalid qualified number mode");
      return false;
  }
}
