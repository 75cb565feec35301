// The actor status: its counters by name, the clamp to the attributes'
// maxima and its fields.

#include "game/core/actor_status.h"

#include <algorithm>
#include <cmath>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"

namespace {

enum : std::int32_t {
  hitPointsIndex,
  bandageLevelIndex,
  actionPointsIndex,
  radPointsIndex,
  radLevelIndex,
  poisonPointsIndex,
  poisonLevelIndex,
  overdosePointsIndex
};

const attribute_names::Table<ActorStatus::names.size()>& nameTable() {
  static const attribute_names::Table<ActorStatus::names.size()> table(ActorStatus::names);
  return table;
}

// The int counter at a table index; null for action points (a float) and
// for an index outside the table.
template <typename Status>
auto* intCounter(Status& status, std::int32_t index) {
  switch (index) {
    case hitPointsIndex:
      return &status.hitPoints;
    case bandageLevelIndex:
      return &status.bandageLevel;
    case radPointsIndex:
      return &status.radPoints;
    case radLevelIndex:
      return &status.radLevel;
    case poisonPointsIndex:
      return &status.poisonPoints;
    case poisonLevelIndex:
      return &status.poisonLevel;
    case overdosePointsIndex:
      return &status.overdosePoints;
    default:
      return static_cast<decltype(&status.hitPoints)>(nullptr);
  }
}

}  // namespace

bool ActorStatus::operator==(const ActorStatus& other) const {
  return hitPoints == other.hitPoints && bandageLevel == other.bandageLevel &&
         actionPoints == other.actionPoints && radPoints == other.radPoints && radLevel == other.radLevel &&
         poisonPoints == other.poisonPoints && poisonLevel == other.poisonLevel &&
         overdosePoints == other.overdosePoints && goneUpLevel == other.goneUpLevel;
}

void ActorStatus::getNames(std::vector<String>& out) {
  out.clear();
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back(nameTable()[i]);
}

std::int32_t ActorStatus::hitPointPercent(std::int32_t maximum) const {
  if (maximum == 0) return 0;
  return clampToInt32(std::int64_t{hitPoints} * 100 / maximum);
}

std::int32_t ActorStatus::get(const String& name) const {
  const std::int32_t index = nameTable().indexOf(name);
  if (index == actionPointsIndex) return truncateSaturated(actionPoints);
  const std::int32_t* counter = intCounter(*this, index);
  return counter == nullptr ? 0 : *counter;
}

void ActorStatus::add(const String& name, std::int32_t amount) {
  const std::int32_t index = nameTable().indexOf(name);
  if (index == actionPointsIndex) {
    actionPoints += static_cast<float>(amount);
    return;
  }
  // Held to the int range: a change from an entity file may be as large as
  // an int holds.
  if (std::int32_t* counter = intCounter(*this, index))
    *counter = clampToInt32(std::int64_t{*counter} + amount);
}

void ActorStatus::clamp(const Attributes& attributes) {
  hitPoints = std::min(hitPoints, attributes.derived[Derived::maxHitPoints]);
  bandageLevel = std::clamp(bandageLevel, 0, maxBandageLevel);
  // Points that are no number would pass every "enough points?" test and
  // never run out: they count as none.
  if (std::isnan(actionPoints)) actionPoints = 0.0f;
  actionPoints = std::min(actionPoints, static_cast<float>(attributes.derived[Derived::maxActionPoints]));
  radLevel = std::min(radLevel, maxRadLevel);
  overdosePoints = std::max(overdosePoints, 0);
}

void ActorStatus::stream(EntityStream& stream) {
  constexpr std::int32_t flags = FieldFlags::classTemplate;
  stream.group("ActorStatus");
  stream.intField("hitPoints", hitPoints, 0, flags);
  stream.intField("bandageLevel", bandageLevel, 0, flags);
  stream.realField("actionPoints", actionPoints, 0.0f, flags);
  // No saved game holds points that are no count; a damaged one reads none.
  if (stream.bringsValuesIn() && !std::isfinite(actionPoints)) actionPoints = 0.0f;
  stream.intField("radPoints", radPoints, 0, flags);
  stream.intField("radLevel", radLevel, 0, flags);
  stream.intField("poisonPoints", poisonPoints, 0, flags);
  stream.intField("poisonLevel", poisonLevel, 0, flags);
  stream.intField("overdosePoints", overdosePoints, 0, flags);
  stream.boolField("goneUpLevel", goneUpLevel, false, flags);
}
