// The named numbers that mission triggers and the player queries ask an
// actor: kills inside a zone, whether it lives, is selected, sneaks,
// stands, crouches, lies, runs, moves or is out cold there, the value of
// an attribute, and the items of a tag it carries. Names compare with
// letter case; a name not in the table is reported and answers 0.

#include <functional>

#include "engine/map/map_entity.h"
#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/world/mission_tables.h"
#include "game/world/world.h"

namespace {

const String anywhere = "Anywhere";
const String quantityHitPointsName = "hitPoints";

// The sum of the counts of the items whose tag is the name, held to the
// int range: stacks of edited entities may hold as many as an int does.
std::int32_t countTagged(const EntityHandleList& items, const String& tag) {
  std::int32_t sum = 0;
  for (EntityHandle item : items) {
    Entity* held = item.get();
    if (held->getTagName() == tag) sum = addSaturated(sum, held->getCount());
  }
  return sum;
}

}  // namespace

bool Actor::zoneHolds(const Zone& zone) { return zone.name == anywhere || zone.containsEntity(handle); }

std::int32_t Actor::quantity(const QuantityType& type, const Zone& zone) {
  const String& name = type.first;
  const String& subName = type.second;
  // A state, then the zone: 1 when both hold.
  const auto stateThenZone = [&](bool state) -> std::int32_t { return state && zoneHolds(zone) ? 1 : 0; };
  // The zone first: the value only for an actor the zone holds.
  const auto zoneThenValue = [&](const std::function<std::int32_t()>& value) -> std::int32_t {
    return zoneHolds(zone) ? value() : 0;
  };
  const Attributes& effective = attributes.effective;

  if (name == "Kills") {
    if (zone.name == anywhere) return static_cast<std::int32_t>(killPositions.size());
    std::int32_t count = 0;
    for (const Vec3& p : killPositions)
      if (zone.countsPoint(p)) ++count;
    return count;
  }
  if (name == "Deaths") return isAlive() ? 0 : 1;
  if (name == "Alive") return stateThenZone(isAlive());
  if (name == "Selected") {
    const bool network = theWorld != nullptr && theWorld->multiplayer != 0;
    return stateThenZone(!network && (entityFlags & MapEntity::markedBit) != 0);
  }
  if (name == "Sneaking") return stateThenZone(isHidden());
  if (name == "Attribute") {
    return zoneThenValue([&]() -> std::int32_t {
      if (subName == quantityHitPointsName) {
        // A character without hit points to have has no share of them.
        return status.hitPointPercent(effective.derived[Derived::maxHitPoints]);
      }
      return status.get(subName);
    });
  }
  if (name == "Trait") return zoneThenValue([&] { return effective.traits.get(subName); });
  if (name == "OptionalTrait") return zoneThenValue([&] { return effective.oTraits.get(subName); });
  if (name == "Stat") return zoneThenValue([&] { return effective.stats.get(subName); });
  if (name == "DerivedStat") return zoneThenValue([&] { return effective.derived.get(subName); });
  if (name == "Skill") return zoneThenValue([&] { return effective.skills.get(subName); });
  if (name == "Perk") return zoneThenValue([&] { return effective.perks.getRank(subName); });
  if (name == "ItemsTagged") return countTagged(getItems(), subName);
  if (name == "ItemsTaggedEquipped") {
    EntityHandleList held;
    for (const HandSlot& slot : handSlots)
      if (slot.item.isValid()) held.push_back(slot.item);
    return countTagged(held, subName);
  }
  if (name == "Standing") return stateThenZone(isStanding());
  if (name == "Crouching") return stateThenZone(isCrouching());
  if (name == "Prone") return stateThenZone(isProne());
  if (name == "Running") return stateThenZone(running != 0 && isMoving());
  if (name == "Moving") return stateThenZone(isMoving());
  if (name == "Unconcious") return stateThenZone(isUnconscious());
  reportError("Unknown quantity type %s", name.text());
  return 0;
}
