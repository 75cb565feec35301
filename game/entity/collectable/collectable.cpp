#include "game/entity/collectable/collectable.h"

#include <algorithm>
#include <limits>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/skill_roll.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Collectable::ClassTypeCollectable Collectable::classType;

namespace {

const ClassRegistration collectableRegistration(Collectable::classType);

// Items lying on the map do not stand in anybody's way.
constexpr std::uint16_t transientFlag = 0x0001;
// The warning keeps the source and line it has always been reported with.
constexpr const char* collectableSource = "game/entity/collectable/collectable";
constexpr std::int32_t uniqueSplitLine = 63;
// The equipment slot that only armour goes into; 0 and 1 are the hands.
constexpr std::int32_t armourSlot = 2;
constexpr std::int32_t repairExperience = 15;

// How many of `moved` items taken off a stack of `count`, `heldBack` of them
// non-lootable, are non-lootable: the lootable items go first, so the
// held-back ones stay where they were while the others last. Each item is
// then held back on one stack only, and a part picked up or looted is the
// taker's to see and carry.
std::int32_t heldBackPart(std::int32_t count, std::int32_t heldBack, std::int32_t moved) {
  if (heldBack <= 0 || moved <= 0) return 0;
  const std::int64_t lootable = std::max<std::int64_t>(std::int64_t{count} - heldBack, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved - lootable, 0, std::min(moved, heldBack)));
}

}  // namespace

extern "C" const int kezCollectableClassLinked = 1;

Entity* Collectable::ClassTypeCollectable::create(bool addToWorld) const {
  return finishCreate(new Collectable, addToWorld);
}

std::uint32_t Collectable::ClassTypeCollectable::getFlags() const { return entityClassFlags("Collectable"); }

Collectable::Collectable() {
  // Items are made at every split: the name is one shared block.
  static const String name("Collectable");
  className = name;
}

void Collectable::initDefaults() {
  Entity::initDefaults();
  static const String unnamed("Unnamed Collectable");
  internalName = unnamed;
  flags |= transientFlag;
  unique = false;
  removable = true;
  beenApplied = false;
  weight = 0.0f;
  count = 1;
  nonLootableCount = 0;
  lootable = true;
  valueBase = 0;
  rankRequired = 0;
  // Copied from one default record: items are made at every split.
  static const Attributes none;
  requirements = none;
  effect = none;
}

EntityHandle Collectable::split(std::int32_t wanted) {
  if (unique) {
    if (wanted < count) reportWarning(collectableSource, uniqueSplitLine, "trying to split a unique item");
    return handle;
  }
  if (wanted < 1 || count < 1) return EntityHandle();
  EntityHandle copy = cloneEntity(*this);
  if (!copy.isValid()) return EntityHandle();
  if (count < wanted) {
    reportError("trying to split off more items than exist");
    wanted = count;
  }
  const std::int32_t movedHeldBack = heldBackPart(count, nonLootableCount, wanted);
  // The part is in no slot, whatever the stack is in: it has lent nothing,
  // and lends its Effect when it is held itself. Copied as lent, it would
  // lend nothing then and take back at its release what it never lent.
  if (auto* part = dynamic_cast<Collectable*>(copy.get())) part->beenApplied = false;
  copy.get()->setCount(wanted);
  copy.get()->setNonLootableCount(movedHeldBack);
  nonLootableCount -= movedHeldBack;
  count -= wanted;
  if (count < 1) destroy();
  return copy;
}

bool Collectable::merge(EntityHandle other, std::int32_t wanted) {
  if (other == handle) {
    reportError("trying to merge with self - this is bad");
    return false;
  }
  if (!canMergeWith(other)) return false;
  Entity* source = other.get();
  const std::int32_t available = source->getCount();
  if (available < wanted) {
    reportError("trying to merge more items than exist");
    wanted = available;
  }
  // A source holding none (or fewer, from damaged data) has nothing to
  // give, and a count below one would move items the other way.
  if (wanted < 1) return false;
  // Counts come from stored data: a stack that could not count the items
  // on top of its own takes none of them, and they stay a stack of their
  // own rather than being lost past the top of the count.
  const std::int64_t joined = static_cast<std::int64_t>(count) + wanted;
  if (joined > std::numeric_limits<std::int32_t>::max()) return false;
  const std::int32_t sourceHeldBack = source->getNonLootableCount();
  const std::int32_t movedHeldBack = heldBackPart(available, sourceHeldBack, wanted);
  count = static_cast<std::int32_t>(joined);
  nonLootableCount = addSaturated(nonLootableCount, movedHeldBack);
  source->setCount(available - wanted);
  source->setNonLootableCount(sourceHeldBack - movedHeldBack);
  if (source->getCount() < 1) source->destroy();
  return true;
}

bool Collectable::canMergeWith(EntityHandle other) {
  if (unique) return false;
  // A handle that names nothing resolves to the null entity, which is no
  // collectable.
  Entity* item = other.get();
  if (!item->isCollectable()) return false;
  return item->displayName == displayName && item->itemType == itemType && item->tagName == tagName &&
         item->entPath == entPath && !isBroken() && !item->isBroken() && !isArmed() && !item->isArmed() &&
         getAmmoCount() == item->getAmmoCount();
}

bool Collectable::meetsRequirements(const Attributes& user) {
  for (std::size_t i = 0; i < Stats::count; ++i)
    if (std::max(user.stats[i], 0) < std::max(requirements.stats[i], 0)) return false;
  return true;
}

float Collectable::getWeight() {
  const std::int64_t lootableItems = static_cast<std::int64_t>(count) - nonLootableCount;
  return weight * static_cast<float>(std::max<std::int64_t>(lootableItems, 0));
}

void Collectable::onEquip(EntityHandle actor, std::int32_t slot) {
  Entity* wearer = actor.get();
  if (!wearer->isActor() || beenApplied) return;
  if (wearer->canEquip(handle).flags != 0) return;
  if (isArmour() != (slot == armourSlot)) return;
  wearer->applyModifiers(effect);
  beenApplied = true;
}

void Collectable::onUnequip(EntityHandle actor) {
  Entity* wearer = actor.get();
  if (!wearer->isActor() || !beenApplied) return;
  wearer->removeModifiers(effect);
  beenApplied = false;
}

ActionResult Collectable::applySkill(const String& skill, EntityHandle user, EntityHandle item) {
  (void)item;
  ActionResult result = ActionResult::success();
  result.thing = handle;
  if (!(skill == "repair")) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  if (!isBroken()) {
    result.flags |= 0x001;
    result.key = "repairDoesntNeed";
    return result;
  }
  const Attributes& skills = user.get()->getAttributes();
  const SkillRoll roll =
      rollSkillCheck(user, skills.skills[Skills::repair], skills.derived[Derived::criticalChance]);
  if ((roll.flags & SkillRoll::success) != 0) {
    repairItem();
    result.key = "repair";
    result.experience = repairExperience;
  } else {
    result.flags |= 0x001;
    result.key = "repairFail";
  }
  return result;
}

void Collectable::stream(EntityStream& s) {
  Entity::stream(s);
  s.group("Collectable");
  s.intField("Count", count, 1, FieldFlags::instance | FieldFlags::classTemplate);
  // A template applied over an item leaves its non-lootable part alone.
  if (!entityOverride) s.intField("NLCount", nonLootableCount, 0, 0);
  s.realField("Weight", weight, 0.0f, FieldFlags::classTemplate);
  s.intField("ValueBase", valueBase, 0, FieldFlags::classTemplate);
  s.boolField("CanBeRemoved", removable, true, 0);
  s.boolField("BeenApplied", beenApplied, false, 0);
  s.boolField("Unique", unique, false, 0);
  s.intField("RankReq", rankRequired, 0, FieldFlags::classTemplate);
  s.boolField("Lootable", lootable, true, FieldFlags::classTemplate);
  s.classMarker("Requirements");
  s.structField("Requirements", requirements, false);
  s.classMarker("Effect");
  s.structField("Effect", effect, false);
  flags |= transientFlag;
}

std::int32_t explosiveDamageRating(float damageRadius, std::int32_t maxDamage) {
  return truncateSaturated((damageRadius * 0.5f + 1.0f) * static_cast<float>(maxDamage));
}
