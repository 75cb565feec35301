// A fresh base Entity answers every operation with "not this kind": callers
// never test a type before they call, so each default is a promise. The
// table below names each operation with its expected answer.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/core/actor_status.h"
#include "game/core/attributes.h"
#include "game/core/combat_message.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity.h"

namespace {

// One row: the operation's name and whether the fresh entity's answer is the
// expected default.
struct DefaultRow {
  // The operation's name, shown through SCOPED_TRACE when the row fails. Where a macro builds the
  // row, the # operator turns the method name into this text; in a row spelled out by hand the
  // text is typed separately and has to be kept equal to the method the lambda calls.
  const char* operation;
  // Answers true when the call gives the expected default. The entity comes in by non-const
  // reference because the table also holds operations that ask for a change, such as setTargeted
  // and addExperience.
  std::function<bool(Entity&)> answersDefault;
};

// Compares field by field with a default-constructed ActionResult, so the expected values are not
// repeated here and follow the type's own defaults. The key is the exception: it has to be empty.
// A field added to ActionResult is not covered until it is named here too.
bool isDefaultResult(const ActionResult& r) {
  const ActionResult d;
  return r.flags == d.flags && r.thing == d.thing && r.amount == d.amount && r.location == d.location &&
         r.key.isEmpty() && r.user == d.user && r.experience == d.experience;
}

// Unlike isDefaultResult this holds fixed numbers: both chances 0 and failFlags exactly 0x00FF,
// the low eight bits set. A record of nothing but zeros does not pass, so an operation cannot meet
// its FIRE_ROW by returning a zeroed result.
bool isDefaultLineOfFire(const LineOfFireResult& r) {
  return r.chance == 0 && r.rawChance == 0 && r.failFlags == 0x00FF;
}

// Fits operations called without arguments. The check is a plain negation, so whatever converts to
// false passes, be it false or an integer 0. Where the exact number matters, VALUE_ROW is the
// stricter choice.
#define FALSE_ROW(op)                       \
  {                                         \
#op, [](Entity & e) { return !e.op(); } \
  }
// For operations whose default is yes. Some of these rows look contradictory and are meant as they
// stand: isActive and isInactive are both expected true of the same fresh entity, so neither may
// be computed as the negation of the other. Likewise selectConeMode answers true while isConeMode
// answers false.
#define TRUE_ROW(op)                       \
  {                                        \
#op, [](Entity & e) { return e.op(); } \
  }
// Compares with ==, so the answer's type must be comparable with the value: numbers in many rows,
// text literals for getTauntSet, getGenderName and getRace. Floats are compared exactly, which
// works for 0.0f and 1.0f because both are represented without rounding. Not all defaults are
// zero: getTargetDifficulty gives 15, getExperienceLevel and the two waypoint indices give -1.
#define VALUE_ROW(op, value)                          \
  {                                                   \
#op, [](Entity & e) { return e.op() == (value); } \
  }
// For texts whose default is empty. Those with a default word, such as "None" or "Thing", go
// through VALUE_ROW instead.
#define EMPTY_TEXT_ROW(op)                           \
  {                                                  \
#op, [](Entity & e) { return e.op().isEmpty(); } \
  }
// For operations that answer with a handle and take no arguments, since op is pasted with empty
// brackets. Those with arguments, such as split and pickTarget, ask isNull in a lambda of their
// own.
#define NULL_HANDLE_ROW(op)                         \
  {                                                 \
#op, [](Entity & e) { return e.op().isNull(); } \
  }
#define ZERO_VECTOR_ROW(op)                          \
  {                                                  \
#op, [](Entity & e) { return e.op() == Vec3{}; } \
  }
// Pastes whatever follows the name into the call's brackets; RESULT_ROW(chooseWeapon) passes
// nothing and becomes e.chooseWeapon(). The arguments are evaluated when the row runs, not when
// the table is built, so the names used in them must still exist then, as the static locals of
// defaultRows do.
#define RESULT_ROW(op, ...)                                            \
  {                                                                    \
#op, [](Entity & e) { return isDefaultResult(e.op(__VA_ARGS__)); } \
  }
// Pastes its arguments as RESULT_ROW does but checks with isDefaultLineOfFire. The two macros
// cannot be merged, because the checks take different result types.
#define FIRE_ROW(op, ...)                                                  \
  {                                                                        \
#op, [](Entity & e) { return isDefaultLineOfFire(e.op(__VA_ARGS__)); } \
  }

// Builds the table on the first call and hands out the same one afterwards. To add an operation,
// take the macro that fits its answer; one that has arguments and returns neither an ActionResult
// nor a LineOfFireResult needs its name and lambda written out, as merge and canHear have.
const std::vector<DefaultRow>& defaultRows() {
  // The arguments the rows share are static so that lambdas without a capture can use them. As
  // ordinary locals they would have to be captured, and a captured reference would dangle once
  // this function had returned.
  static const EntityHandle h;
  // Not const, unlike h and p, because it goes in as the second handle of calls such as addItem,
  // removeItem and equipItem. The rows share it, so a value stored by one row would be the input
  // of the next.
  static EntityHandle out;
  static const Vec3 p{1, 2, 3};
  static CombatMessage message;
  static const std::vector<DefaultRow> rows = {
      // Type tests and item kinds (34-69).
      FALSE_ROW(needsUseTarget),
      FALSE_ROW(hasTimer),
      FALSE_ROW(hasFrequency),
      FALSE_ROW(isCollectable),
      FALSE_ROW(isSingleUse),
      FALSE_ROW(isArmour),
      FALSE_ROW(isWeapon),
      FALSE_ROW(isAmmo),
      FALSE_ROW(isKey),
      FALSE_ROW(isContainer),
      FALSE_ROW(isUnarmed),
      FALSE_ROW(isAI),
      FALSE_ROW(isController),
      FALSE_ROW(isActor),
      FALSE_ROW(getActorStateFlag),
      FALSE_ROW(isLight),
      FALSE_ROW(usesDriverRelations),
      FALSE_ROW(isReservedMarker),
      FALSE_ROW(isVehicleWeapon),
      FALSE_ROW(isUsable),
      FALSE_ROW(isDead),
      FALSE_ROW(isAIControlled),
      FALSE_ROW(isTrap),
      FALSE_ROW(isSentryAI),
      FALSE_ROW(isGeiger),
      FALSE_ROW(isWayPoint),
      FALSE_ROW(isSpawnPoint),
      FALSE_ROW(isFlagPoint),
      FALSE_ROW(isAlarm),
      FALSE_ROW(isTransient),
      FALSE_ROW(isSwitch),
      FALSE_ROW(isDoor),
      FALSE_ROW(isTurret),
      FALSE_ROW(isBreakable),
      FALSE_ROW(isCaptureItem),
      FALSE_ROW(isTrapDoor),
      VALUE_ROW(getInventoryCategory, 0),
      // Names and texts.
      EMPTY_TEXT_ROW(getSoundType),
      ZERO_VECTOR_ROW(getVelocity),
      EMPTY_TEXT_ROW(getHealthText),
      EMPTY_TEXT_ROW(getStatusText),
      {"getUseAction", [](Entity& e) { return e.getUseAction() == e.getDisplayName(); }},
      // Items (71-97).
      RESULT_ROW(use, h, h),
      {"split", [](Entity& e) { return e.split(3).isNull(); }},
      {"merge", [](Entity& e) { return !e.merge(h, 1); }},
      {"canMergeWith", [](Entity& e) { return !e.canMergeWith(h); }},
      TRUE_ROW(canBeRemoved),
      FALSE_ROW(isUnique),
      {"meetsRequirements", [](Entity& e) { return e.meetsRequirements(Attributes()); }},
      VALUE_ROW(getCount, 0),
      VALUE_ROW(getNonLootableCount, 0),
      FALSE_ROW(isLootable),
      VALUE_ROW(getValueBase, 0),
      VALUE_ROW(getRankRequired, 0),
      VALUE_ROW(getWeight, 0.0f),
      FALSE_ROW(isBroken),
      VALUE_ROW(getTargetDifficulty, 15),
      // Squad controller (98-141).
      {"updateMember", [](Entity& e) { return !e.updateMember(h); }},
      {"removeMember", [](Entity& e) { return !e.removeMember(h); }},
      VALUE_ROW(getMoveTypePriority, 0),
      EMPTY_TEXT_ROW(getMoveTargetTag),
      VALUE_ROW(getAggression, 0),
      VALUE_ROW(getCommunication, 0),
      VALUE_ROW(getMobility, 0),
      EMPTY_TEXT_ROW(getControllerType),
      EMPTY_TEXT_ROW(getKillTargetTag),
      {"getMemberWaitTime", [](Entity& e) { return e.getMemberWaitTime(h) == 0.0f; }},
      {"getMemberWaypointAction", [](Entity& e) { return e.getMemberWaypointAction(h).isEmpty(); }},
      {"isMemberWaypointRepeat", [](Entity& e) { return !e.isMemberWaypointRepeat(h); }},
      {"pickTarget", [](Entity& e) { return e.pickTarget(h, true).isNull(); }},
      {"pickCorpse", [](Entity& e) { return e.pickCorpse(h, "x").isNull(); }},
      {"getMemberPriority", [](Entity& e) { return e.getMemberPriority(h) == 0.0f; }},
      FALSE_ROW(hasAlertedMember),
      {"reservedRatingA", [](Entity& e) { return e.reservedRatingA(h, h) == 0.0f; }},
      {"reservedRatingB", [](Entity& e) { return e.reservedRatingB(h, h) == 0.0f; }},
      {"getThreatMask", [](Entity& e) { return e.getThreatMask(h) == 0; }},
      {"isPointAllowed", [](Entity& e) { return !e.isPointAllowed(h, p, true); }},
      // AI brains (142-167).
      TRUE_ROW(isInactive),
      NULL_HANDLE_ROW(getController),
      EMPTY_TEXT_ROW(getNature),
      NULL_HANDLE_ROW(getCurrentTarget),
      FALSE_ROW(wantsToAct),
      FALSE_ROW(isSleeping),
      {"blocksMove", [](Entity& e) { return !e.blocksMove(nullptr); }},
      VALUE_ROW(getTauntSet, "None"),
      FALSE_ROW(hasStrongDesire),
      VALUE_ROW(getSentryMode, 0),
      VALUE_ROW(getSentryAccuracy, 0),
      // Actor state (168-237).
      VALUE_ROW(getWoundLevel, 0.0f),
      VALUE_ROW(getHealScore, 0.0f),
      VALUE_ROW(getRadiationLevel, 0.0f),
      {"getHealValue", [](Entity& e) { return e.getHealValue(h) == 0.0f; }},
      EMPTY_TEXT_ROW(getCurrentAction),
      FALSE_ROW(isIdleAction),
      FALSE_ROW(isMoving),
      FALSE_ROW(isAttacking),
      FALSE_ROW(canWalk),
      VALUE_ROW(getSpeedFactor, 1.0f),
      FALSE_ROW(isStanding),
      VALUE_ROW(getSelectedStance, 0),
      FALSE_ROW(isHidden),
      EMPTY_TEXT_ROW(getPosture),
      {"skillCheck", [](Entity& e) { return !e.skillCheck("luck", 0); }},
      RESULT_ROW(applySkill, "lockpick", h, h),
      NULL_HANDLE_ROW(getTrapHandle),
      {"acceptsSkill", [](Entity& e) { return !e.acceptsSkill("lockpick"); }},
      {"canBeUsedBy", [](Entity& e) { return !e.canBeUsedBy(h, h); }},
      VALUE_ROW(getKnockDownChance, 0.0f),
      RESULT_ROW(crippleLocation, 1, 0),
      RESULT_ROW(knockOut, 0, false, false),
      RESULT_ROW(dropHandWeapon, 1, 0),
      {"isBlinded", [](Entity& e) { return !e.isBlinded(false); }},
      FALSE_ROW(isUnconscious),
      {"findPathLength", [](Entity& e) { return e.findPathLength(p) == -1; }},
      FALSE_ROW(hasPath),
      // Actor movement, combat and items (238-298).
      {"fitsStandingAt", [](Entity& e) { return !e.fitsStandingAt(p, true); }},
      FALSE_ROW(isAlive),
      RESULT_ROW(pickUp, h, 0),
      RESULT_ROW(useOn, h, h, h),
      FIRE_ROW(checkFireLineTo, h, false),
      FIRE_ROW(checkFireLineAt, p),
      FIRE_ROW(attack, h, "Head", false),
      FIRE_ROW(attackPoint, p),
      FALSE_ROW(isCorpse),
      NULL_HANDLE_ROW(getActiveItem),
      NULL_HANDLE_ROW(getOffHandItem),
      RESULT_ROW(chooseWeapon),
      RESULT_ROW(reload, 0, h),
      RESULT_ROW(equipFromSlot, h, out, 0, false),
      RESULT_ROW(addItem, h, out, 1, false),
      RESULT_ROW(removeItem, h, out, 1),
      RESULT_ROW(equipItem, h, out, 0),
      RESULT_ROW(transferItem, h, out, 1),
      RESULT_ROW(useItemOn, h, h, false),
      RESULT_ROW(canEquip, h),
      RESULT_ROW(checkReach, h),
      {"getHandItem", [](Entity& e) { return e.getHandItem(2).isNull(); }},
      {"hasItem", [](Entity& e) { return !e.hasItem(h); }},
      {"hasItemTagged", [](Entity& e) { return !e.hasItemTagged("key"); }},
      // Attributes, status, waypoints (299-353).
      VALUE_ROW(getActionPoints, 0.0f),
      FALSE_ROW(isMale),
      FALSE_ROW(isFemale),
      VALUE_ROW(getGenderName, "Thing"),
      VALUE_ROW(getRace, "None"),
      {"addExperience", [](Entity& e) { return !e.addExperience(100); }},
      VALUE_ROW(getExperienceLevel, -1),
      VALUE_ROW(getHitPoints, 0),
      VALUE_ROW(getPauseTime, 0.0f),
      VALUE_ROW(getWaypointIndex, -1),
      VALUE_ROW(getNextWaypointIndex, -1),
      EMPTY_TEXT_ROW(getNextWaypointList),
      ZERO_VECTOR_ROW(getGuardPoint),
      ZERO_VECTOR_ROW(getAttackDirection),
      VALUE_ROW(getGuiSlot, 0),
      {"getItems", [](Entity& e) { return e.getItems().empty(); }},
      NULL_HANDLE_ROW(getInventoryHandle),
      NULL_HANDLE_ROW(getBarterInventoryHandle),
      // Weapons, ammunition, traps (354-398).
      {"getMinDamage", [](Entity& e) { return e.getMinDamage(h) == 0; }},
      VALUE_ROW(getWeaponModeCount, 0),
      {"setTargeted", [](Entity& e) { return !e.setTargeted(true); }},
      FALSE_ROW(canCallShot),
      FALSE_ROW(hasAmmoFor),
      FALSE_ROW(isModeReady),
      FALSE_ROW(isNormalDamage),
      VALUE_ROW(getDamageRating, 0),
      {"activate", [](Entity& e) { return e.activate(h) == 0; }},
      RESULT_ROW(loadAmmo, h, h),
      {"unloadAmmo", [](Entity& e) { return e.unloadAmmo(h, true).isNull(); }},
      EMPTY_TEXT_ROW(getAmmoType),
      VALUE_ROW(getDamageRadius, 0.0f),
      EMPTY_TEXT_ROW(getDamageBaseType),
      VALUE_ROW(getAmmoCount, 0),
      VALUE_ROW(getMagazineSize, 0),
      FALSE_ROW(destroysUser),
      VALUE_ROW(getRange, 0.0f),
      FALSE_ROW(isConeMode),
      TRUE_ROW(selectConeMode),
      {"selectModeForRange", [](Entity& e) { return e.selectModeForRange(5.0f, h); }},
      FALSE_ROW(isArmed),
      VALUE_ROW(getFrequency, 0),
      FALSE_ROW(isTrapped),
      {"disarmTrap", [](Entity& e) { return !e.disarmTrap(h); }},
      // Doors, effects, physics, overlays (399-421).
      {"canHear", [](Entity& e) { return !e.canHear(h); }},
      FALSE_ROW(isOpen),
      FALSE_ROW(isClosed),
      FALSE_ROW(isLocked),
      {"canOpen", [](Entity& e) { return !e.canOpen(h); }},
      {"isBlockedBy", [](Entity& e) { return !e.isBlockedBy(h); }},
      {"getPhysicsValue", [](Entity& e) { return e.getPhysicsValue(h, p) == 0.0f; }},
      {"updatePhysics", [](Entity& e) { return e.updatePhysics(h, p) == 0.0f; }},
      FALSE_ROW(isOverlayActive),
      // Vehicles, activation (422-434).
      FALSE_ROW(isVehicle),
      {"hasDriver", [](Entity& e) { return !e.hasDriver(h); }},
      NULL_HANDLE_ROW(getDriver),
      FALSE_ROW(isDummy),
      TRUE_ROW(isActive),
      FALSE_ROW(isOnMap),
      // Common tail (435-459).
      {"getOwnedEntities",
       [](Entity& e) {
         // The answer comes back through the argument: an empty list goes in and has to come out
         // empty, so a single added handle fails the row.
         EntityHandleList owned;
         e.getOwnedEntities(owned);
         return owned.empty();
       }},
      FALSE_ROW(isActivated),
      FALSE_ROW(scriptEventsEnabled),
      EMPTY_TEXT_ROW(getRandomSpeech),
      FALSE_ROW(canTakeTurn),
      FALSE_ROW(isHavingTurn),
      FALSE_ROW(isOnOverwatch),
      FALSE_ROW(isWaiting),
      {"getClassType", [](Entity& e) { return &e.getClassType() == &Entity::classType; }},
      // Operations added for the other subsystems.
      EMPTY_TEXT_ROW(getTagName),
      NULL_HANDLE_ROW(getOwner),
      FALSE_ROW(canAct),
      FALSE_ROW(getRunMode),
      RESULT_ROW(reloadActiveWeapon),
      RESULT_ROW(takeAll, h),
      VALUE_ROW(useBestHealingItem, 0.0f),
      FALSE_ROW(useAmmo),
      VALUE_ROW(expendExplosive, 0),
      FALSE_ROW(selectStrongestMode),
      {"spotTrap", [](Entity& e) { return !e.spotTrap(h); }},
      FALSE_ROW(isExplosive),
  };
  return rows;
}

// Puts one entity through the whole table in order, so the rows also show that calls such as
// setTargeted(true), activate and addExperience(100) leave the later answers at their defaults.
// EXPECT_TRUE lets the loop go on after a failure, and one run reports all the operations that are
// off.
TEST(EntityDefaults, FreshEntityAnswersNotThisKind) {
  // Constructed directly and not through classType.create, and the test sets up no world: the
  // defaults have to be answerable without one.
  Entity entity;
  for (const DefaultRow& row : defaultRows()) {
    SCOPED_TRACE(row.operation);
    EXPECT_TRUE(row.answersDefault(entity));
  }
}

// Compares addresses, not contents, so two separate records holding equal values would fail.
// Because the object is shared between entities, a change made to it through one entity would be
// seen through the others that answer with the default.
TEST(EntityDefaults, SharedEmptyRecordsAreOneStaticEach) {
  Entity a, b;
  EXPECT_EQ(&a.getAttributes(), &b.getAttributes());
  // With the check above, these tie the four attribute getters to one object: each is compared
  // with a's getAttributes, which was just shown to be b's as well.
  EXPECT_EQ(&a.getAttributes(), &a.getBaseAttributes());
  EXPECT_EQ(&a.getAttributes(), &a.getModifierAttributes());
  EXPECT_EQ(&a.getAttributes(), &a.getCurrentAttributes());
  // Status, required stats and weapon mode are compared between a and b only; nothing here relates
  // them to the attribute record or to each other.
  EXPECT_EQ(&a.getActorStatus(), &b.getActorStatus());
  EXPECT_EQ(&a.getRequiredStats(), &b.getRequiredStats());
  EXPECT_EQ(&a.getWeaponMode(), &b.getWeaponMode());
}

}  // namespace
