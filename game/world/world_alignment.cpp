// Alignment between players: a number from -10 (hostile) to 10 (allied) per
// pair of teams, lowered at once by hostile acts and drifting back toward
// the mission's base alignment as the mission clock runs.

#include <algorithm>
#include <cstdlib>

#include "engine/report/error_record.h"
#include "game/world/world.h"

namespace {

constexpr std::int32_t mostHostile = -10;
constexpr std::int32_t mostFriendly = 10;
// A pair above this falls to half before an incident's amount is taken off.
constexpr std::int32_t halvedAbove = 3;

}  // namespace

std::int8_t World::getPlayerAlignment(std::int32_t a, std::int32_t b) const {
  const auto valid = [this](std::int32_t i) { return i > 0 && static_cast<std::size_t>(i) < players.size(); };
  if (!valid(a) || !valid(b)) return 0;
  if (a == b) return mostFriendly;
  const std::uint16_t teamA = players[static_cast<std::size_t>(a)].team;
  const std::uint16_t teamB = players[static_cast<std::size_t>(b)].team;
  // A team number past the nine teams (a damaged file) counts as none.
  if (teamA == 0 || teamB == 0 || teamA >= teamCount || teamB >= teamCount) return mostHostile;
  return alignment[teamA][teamB];
}

void World::setPlayerAlignment(std::int8_t value, std::int32_t a, std::int32_t b) {
  const Player* pa = getPlayer(a);
  const Player* pb = getPlayer(b);
  if (pa == nullptr || pb == nullptr) return;
  if (pa->team >= teamCount || pb->team >= teamCount) return;
  // How a computer side feels about a human is the computer's row.
  if (pa->isHuman() && pb->isAI())
    alignment[pb->team][pa->team] = value;
  else
    alignment[pa->team][pb->team] = value;
}

void World::changeAlignment(std::int32_t a, std::int32_t b, std::int32_t amount) {
  const Player* pa = getPlayer(a);
  const Player* pb = getPlayer(b);
  if (pa == nullptr || pb == nullptr) {
    reportWarning("world-utils", 893, "Illegal player index");
    return;
  }
  if (pa->team == pb->team) return;
  // Read the cell the change is written to: when b is a human and a a
  // computer side, the write below takes the computer's row, and reading
  // the human's row instead would start every incident afresh from it, so
  // that no number of incidents ever turned the computer side hostile.
  std::int64_t v = pb->isHuman() && pa->isAI() ? getPlayerAlignment(a, b) : getPlayerAlignment(b, a);
  if (v > halvedAbove) v /= 2;
  v = std::clamp<std::int64_t>(v - amount, mostHostile, mostFriendly);
  setPlayerAlignment(static_cast<std::int8_t>(v), b, a);
}

void World::recoverAlignment(std::int32_t step) {
  if (gameTime < nextAlignmentRecovery) return;
  nextAlignmentRecovery = gameTime + alignmentRecoveryInterval;
  if (step <= 0) return;
  for (int i = 0; i < teamCount; ++i) {
    for (int j = 0; j < teamCount; ++j) {
      const std::int32_t base = baseAlignment[i][j];
      std::int32_t current = alignment[i][j];
      // A pair the mission leaves neutral keeps whatever happened to it.
      if (base == 0 || current == base) continue;
      const std::int32_t move = std::min(step, std::abs(base - current));
      current += base > current ? move : -move;
      alignment[i][j] = static_cast<std::int8_t>(current);
    }
  }
}
