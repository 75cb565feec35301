// The Actor's class, its hand slots, its status beside its attribute
// layers, and the least answers combat asks of it.

#include "game/entity/actor/actor.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/math/random.h"
#include "game/core/combat_message.h"
#include "game/entity/entity_registry.h"
#include "tests/game/world/world_scope.h"

namespace {

Actor& makeActor() { return *static_cast<Actor*>(Actor::classType.create(true)); }

TEST(Actor, ClassAndHandSlots) {
  WorldScope scope;
  EXPECT_GE(findClassIndex("Actor"), 0);
  EXPECT_EQ(Actor::classType.getFlags(), 1u);
  Actor& actor = makeActor();
  EXPECT_TRUE(actor.isActor());
  EXPECT_EQ(actor.className, "Actor");
  Entity* held[Actor::handSlotCount];
  for (int i = 0; i < Actor::handSlotCount; ++i) {
    held[i] = Entity::classType.create(true);
    actor.handSlots[i] = Actor::HandSlot{held[i]->handle, EntityHandle(), true};
  }
  // The inventory made at creation, then the three slots' items.
  EntityHandleList owned;
  actor.getOwnedEntities(owned);
  EXPECT_EQ(owned.size(), 4u);
  // A stale slot resolves to the null entity and is cleared all the same.
  held[1]->destroy();
  actor.releaseHandSlots();
  for (int i = 0; i < Actor::handSlotCount; ++i) {
    EXPECT_TRUE(actor.handSlots[i].item.isNull());
    EXPECT_FALSE(actor.handSlots[i].overridden);
    EXPECT_EQ(held[i]->pendingRemoval, 1);
  }
}

TEST(Actor, CombatAnswers) {
  WorldScope scope;
  Actor& actor = makeActor();
  EXPECT_FLOAT_EQ(actor.getKnockDownChance(), 0.1f);
  EXPECT_FALSE(actor.isHidden());
  // Sneaking: linked to a sneak marker.
  actor.sneakLink = Entity::classType.create(true)->handle;
  EXPECT_TRUE(actor.isHidden());
}

TEST(Actor, StunEndsLaterOfNowAndTheCurrentEndPlusTheSeconds) {
  WorldScope scope;
  Actor& actor = makeActor();
  actor.status.hitPoints = 10;
  scope.world.gameTime = 5000;
  actor.stun(2.0f);
  EXPECT_EQ(actor.stunEnd, 7000);
  actor.stun(0.5f);
  EXPECT_EQ(actor.stunEnd, 7500);
  actor.makeDead = 1;
  actor.stun(1.0f);
  EXPECT_EQ(actor.stunEnd, 7500);
}

TEST(Actor, SkillChecksDrawOnceFromTheWorldsGenerator) {
  WorldScope scope;
  Actor& actor = makeActor();
  actor.attributes.effective.stats[Stats::luck] = 6;
  scope.world.random.setSeed(77);
  EXPECT_FALSE(actor.skillCheck("luck", 7));
  EXPECT_FALSE(actor.skillCheck("unknown", 1));
  Random reference(0);
  reference.setSeed(77);
  for (int i = 0; i < 20; ++i) {
    const bool expected = !(reference.range(0.0f, 10.0f) > 6.0f);
    EXPECT_EQ(actor.skillCheck("luck", 5), expected);
  }
}

TEST(Actor, HoldsItsStatusBesideItsAttributeLayers) {
  WorldScope scope;
  Actor& actor = makeActor();
  Entity& entity = actor;
  actor.attributes.base.stats[Stats::luck] = 1;
  actor.attributes.adjusted.stats[Stats::luck] = 2;
  actor.attributes.modifiers.stats[Stats::luck] = 3;
  actor.attributes.effective.stats[Stats::luck] = 4;
  EXPECT_EQ(entity.getBaseAttributes().stats[Stats::luck], 1);
  EXPECT_EQ(entity.getCurrentAttributes().stats[Stats::luck], 2);
  EXPECT_EQ(entity.getModifierAttributes().stats[Stats::luck], 3);
  EXPECT_EQ(entity.getAttributes().stats[Stats::luck], 4);

  ActorStatus status;
  status.hitPoints = 12;
  status.actionPoints = 2.5f;
  status.overdosePoints = 3;
  status.goneUpLevel = true;
  entity.setActorStatus(status);
  EXPECT_EQ(&entity.getActorStatus(), &actor.status);
  EXPECT_TRUE(entity.getActorStatus() == status);

  // Other entities share one empty record.
  Entity& plain = *Entity::classType.create(true);
  EXPECT_EQ(plain.getActorStatus().hitPoints, 0);
  EXPECT_NE(&plain.getActorStatus(), &actor.status);
}

TEST(Actor, ItemRecordsAndStatusChangesStopAtTheEndsOfTheIntRange) {
  // An item's or a consumable's record from a damaged file may hold any
  // int: what it adds to the layers and the status stays at the end of the
  // range it would pass instead of wrapping to the other.
  WorldScope scope;
  Actor& actor = makeActor();
  actor.attributes.modifiers.derived[Derived::armorClass] = INT32_MAX - 5;
  actor.attributes.modifiers.chems[Chems::drunk] = 5;
  Attributes item;
  item.derived[Derived::armorClass] = 10;
  actor.applyModifiers(item);
  EXPECT_EQ(actor.attributes.modifiers.derived[Derived::armorClass], INT32_MAX);
  Attributes lowest;
  lowest.chems[Chems::drunk] = INT32_MIN;
  actor.removeModifiers(lowest);
  EXPECT_EQ(actor.attributes.modifiers.chems[Chems::drunk], INT32_MAX);

  actor.attributes.base.derived[Derived::maxHitPoints] = 40;
  actor.attributes.recompute();
  const std::int32_t maximum = actor.attributes.effective.derived[Derived::maxHitPoints];
  ASSERT_GT(maximum, 30);
  actor.status.hitPoints = 30;
  actor.status.bandageLevel = 2;
  ActorStatus healing;
  healing.hitPoints = INT32_MAX;
  healing.bandageLevel = INT32_MAX;
  actor.applyConsumable(healing);
  EXPECT_EQ(actor.status.hitPoints, maximum);
  EXPECT_EQ(actor.status.bandageLevel, 3);

  // A loss as large as an int holds kills; the loss reported is held too.
  ActorStatus poison;
  poison.hitPoints = INT32_MIN;
  actor.applyConsumable(poison);
  EXPECT_EQ(actor.status.hitPoints, INT32_MIN + maximum);
  EXPECT_FALSE(actor.isAlive());

  // So does a status change of the lowest int.
  Actor& other = makeActor();
  other.attributes.recompute();
  other.status.hitPoints = 30;
  EXPECT_EQ(other.applyStatusChange(INT32_MIN, INT32_MIN, "hitPoints"), INT32_MIN);
  EXPECT_EQ(other.status.hitPoints, INT32_MIN + 30);
  EXPECT_FALSE(other.isAlive());
}

}  // namespace
