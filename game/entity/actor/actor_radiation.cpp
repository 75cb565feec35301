// The three doses an actor's status accumulates: radiation with its level
// and that level's attribute penalties, poison that ticks away with damage
// on a period that shortens as the dose grows, and an overdose that knocks
// the actor out or kills it and then ticks away; the Geiger counter's
// clicks and the condition queries.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/reason_message.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

namespace {

// The attribute penalties of each radiation level: strength, perception,
// endurance, charisma, intelligence, agility and heal rate.
struct RadiationRow {
  std::int32_t strength, perception, endurance, charisma, intelligence, agility, healRate;
};
constexpr std::array<RadiationRow, Actor::maxRadiationLevel + 1> radiationRows = {{
    {0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, -1, -3},
    {-2, 0, -1, 0, 0, -2, -5},
    {-4, -3, -3, -3, -1, -5, -10},
    {-6, -5, -5, -5, -3, -6, -10},
}};

// The row as a record of the modifier layer.
Attributes radiationRecord(std::int32_t level) {
  const RadiationRow& row = radiationRows[static_cast<std::size_t>(level)];
  Attributes record;
  record.temporaryEffect = true;
  record.stats[Stats::strength] = row.strength;
  record.stats[Stats::perception] = row.perception;
  record.stats[Stats::endurance] = row.endurance;
  record.stats[Stats::charisma] = row.charisma;
  record.stats[Stats::intelligence] = row.intelligence;
  record.stats[Stats::agility] = row.agility;
  record.derived[Derived::healRate] = row.healRate;
  return record;
}

// A dose that is no number (from a damaged file) is none: truncated with
// the points it is added to, it would wipe them out.
float countable(float amount) { return std::isnan(amount) ? 0.0f : amount; }

// A resistance takes its share off a positive dose; a negative dose (a
// cure) is never reduced.
float resisted(float amount, std::int32_t resistance) {
  amount = countable(amount);
  if (!(amount > 0.0f)) return amount;
  // A resistance stops at most the whole dose: perks, a race and endurance
  // together pass 100, and the share past it turned a dose into a cure (a
  // robot in a radiation area came out cleaner).
  resistance = std::min(resistance, 100);
  const float share = amount * static_cast<float>(resistance) / 100.0f;
  if (std::isfinite(share)) return amount - share;
  // A dose too large for its share to be a float (infinity less its share
  // is no number, a share past the range an endless cure): worked out wide,
  // an endless dose as the largest float.
  const double largest = std::numeric_limits<float>::max();
  const double dose = std::min(static_cast<double>(amount), largest);
  const double kept = dose - dose * static_cast<double>(resistance) / 100.0;
  return static_cast<float>(std::clamp(kept, -largest, largest));
}

std::int64_t gameTime() { return theWorld != nullptr ? theWorld->gameTime : 0; }

// The shortest poison period, and the longest less this much a point.
constexpr std::int64_t shortestPoisonPeriod = 10000;
constexpr std::int64_t poisonPeriodBase = 50500;
constexpr std::int64_t poisonPeriodPerPoint = 500;
// An overdose ticks one point away every five seconds.
constexpr std::int64_t overdoseStep = 5000;

}  // namespace

std::int32_t Actor::radiationLevelFor(std::int32_t radPoints) {
  if (radPoints < 100) return 0;
  if (radPoints < 200) return 1;
  if (radPoints < 400) return 2;
  if (radPoints < 600) return 3;
  if (radPoints < 1000) return 4;
  return 5;
}

// ---- Radiation ----

void Actor::addRadiation(float amount) {
  amount = resisted(amount, attributes.effective.derived[Derived::radiationResist]);
  const std::int32_t old = status.radPoints;
  status.radPoints = std::max(truncateSaturated(static_cast<float>(status.radPoints) + amount), 0);
  if (status.radPoints / 50 != old / 50) {
    ActionResult shown = ActionResult::success();
    if (amount > 0.0f) {
      shown.key = status.radPoints % 2 == 0 ? "radAdded2" : "radAdded1";
    } else {
      shown.key = "radFeelBetter";
    }
    shown.report(handle);
  }
  for (EntityHandle item : {getActiveItem(), getOffHandItem()}) {
    Entity* held = item.get();
    if (held->isGeiger() && held->isArmed()) {
      reportReason(handle, amount > 5.0f ? "geigerClick2" : "geigerClick1");
      break;
    }
  }
  updateRadiationLevel();
}

void Actor::updateRadiationLevel() {
  const std::int32_t level = radiationLevelFor(status.radPoints);
  if (level == status.radLevel) return;
  if (level > status.radLevel) reportReason(handle, "radDamage");
  removeRadiationEffects();
  applyRadiationEffects(level);
}

void Actor::applyRadiationEffects(std::int32_t level) {
  level = std::clamp(level, 0, maxRadiationLevel);
  applyModifiers(radiationRecord(level));
  status.radLevel = level;
}

void Actor::removeRadiationEffects() {
  const std::int32_t level = std::clamp(status.radLevel, 0, maxRadiationLevel);
  removeModifiers(radiationRecord(level));
  status.radLevel = 0;
}

bool Actor::isRadiated() { return status.radLevel > 0; }

// ---- Poison ----

std::int64_t Actor::poisonPeriod(std::int32_t poisonPoints) {
  return std::max(poisonPeriodBase - poisonPeriodPerPoint * poisonPoints, shortestPoisonPeriod);
}

void Actor::addPoison(float amount) {
  amount = resisted(amount, attributes.effective.derived[Derived::poisonResist]);
  status.poisonPoints = std::max(truncateSaturated(static_cast<float>(status.poisonPoints) + amount), 0);
  if (status.poisonPoints >= 1) {
    const std::int64_t period = poisonPeriod(status.poisonPoints);
    nextPoisonThink = period;
    // Held at the end of the clock, which a script may have run forward
    // to its end: wrapped round, the step would come at once.
    setNextGameThink(saturatedAdd(gameTime(), period));
  } else {
    nextPoisonThink = 0;
  }
  if (amount > 0.0f) {
    reportReason(handle, "poison");
  } else if (amount < -5.0f) {
    reportReason(handle, "feelBetter1");
  }
}

void Actor::applyPoisonTick() {
  addPoison(-2.0f);
  onAttacked(EntityHandle(), 0, 1, 0, ActorNames::normalDamage, nullptr);
  reportReason(handle, "poisonDamage");
}

bool Actor::isPoisoned() { return status.poisonPoints > 0; }

// ---- Overdose ----

bool Actor::isOverdosed() {
  return std::int64_t{attributes.effective.stats[Stats::endurance]} * 20 < status.overdosePoints;
}

void Actor::addOverdose(float amount) {
  amount = countable(amount);
  // At least none, as the other doses: a cure larger than the dose left a
  // credit that swallowed the next drug's overdose.
  status.overdosePoints = std::max(truncateSaturated(static_cast<float>(status.overdosePoints) + amount), 0);
  if (amount > 0.0f && isOverdosed()) {
    if (std::int64_t{attributes.effective.stats[Stats::endurance]} * 30 < status.overdosePoints) {
      kill(ActorNames::Melt);
      reportReason(handle, "overdoseDeath");
    } else {
      knockOut(0, true, false);
      knockDown(orientation.row(2), 0, true, false);
      reportReason(handle, "overdose");
    }
  }
  if (status.overdosePoints > 0)
    nextOverdoseTime = saturatedAdd(std::max(nextOverdoseTime, gameTime()), overdoseStep);
}

void Actor::overdoseTick() {
  // An overdose works on the living only: a corpse whose death still plays
  // takes no steps of it, nor is it told it died of it.
  if (!isAlive()) return;
  addOverdose(-1.0f);
  if (!isOverdosed()) return;
  onAttacked(EntityHandle(), 0, 1, 0, ActorNames::normalDamage, nullptr);
  reportReason(handle, isAlive() ? "overdoseDamage" : "overdoseDeath");
}

// ---- Addiction ----

bool Actor::isAddicted() {
  const Chems& chems = attributes.effective.chems;
  for (std::size_t i = Chems::kelvaneAddiction; i <= Chems::boozeAddiction; ++i)
    if (chems[i] != 0) return true;
  return false;
}

bool Actor::isInWithdrawal() { return attributes.effective.chems[Chems::withdrawal] > 0; }
