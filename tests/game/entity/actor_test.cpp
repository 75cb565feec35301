// The least Actor: its class, its hand slots and the answers combat asks of
// it.

#include "game/entity/actor/actor.h"

#include <gtest/gtest.h>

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
    actor.handSlots[i] = Actor::HandSlot{held[i]->handle, 3u};
  }
  EntityHandleList owned;
  actor.getOwnedEntities(owned);
  EXPECT_EQ(owned.size(), 3u);
  // A stale slot resolves to the null entity and is cleared all the same.
  held[1]->destroy();
  actor.releaseHandSlots();
  for (int i = 0; i < Actor::handSlotCount; ++i) {
    EXPECT_TRUE(actor.handSlots[i].item.isNull());
    EXPECT_EQ(actor.handSlots[i].flags, 0u);
    EXPECT_EQ(held[i]->pendingRemoval, 1);
  }
}

TEST(Actor, CombatAnswers) {
  WorldScope scope;
  Actor& actor = makeActor();
  EXPECT_EQ(actor.crippleLocation(-1, 0).key, "badLocation");
  EXPECT_EQ(actor.crippleLocation(10, 0).key, "badLocation");
  EXPECT_EQ(actor.crippleLocation(9, 0).flags, 0);
  EXPECT_EQ(actor.crippleLocation(9, 0).key, "alreadyDone");
  EXPECT_EQ(actor.crippleLocation(0, 0).flags, 0);
  EXPECT_EQ(actor.knockOut(0, false, false).flags, 0);
  EXPECT_TRUE(actor.knockedOut);
  EXPECT_EQ(actor.dropHandWeapon(1, 0).flags, 0);
  EXPECT_EQ(actor.droppedHands, std::vector<std::int32_t>{1});
  EXPECT_EQ(actor.damageHandWeapon(0, 0).flags, 0);
  actor.weaponCannotBeDamaged = true;
  EXPECT_EQ(actor.damageHandWeapon(0, 0).key, "alreadyDone");
  EXPECT_FLOAT_EQ(actor.getKnockDownChance(), 0.1f);
  EXPECT_FALSE(actor.isHidden());
  actor.sneaking = true;
  EXPECT_TRUE(actor.isHidden());
  CombatMessage hit;
  hit.damage = 12;
  actor.takeDamage(hit);
  EXPECT_EQ(actor.damageTaken, std::vector<std::int32_t>{12});
}

TEST(Actor, StunEndsLaterOfNowAndTheCurrentEndPlusTheSeconds) {
  WorldScope scope;
  Actor& actor = makeActor();
  scope.world.gameTime = 5000;
  actor.stun(2.0f);
  EXPECT_EQ(actor.stunEnd, 7000);
  actor.stun(0.5f);
  EXPECT_EQ(actor.stunEnd, 7500);
  actor.alive = false;
  actor.stun(1.0f);
  EXPECT_EQ(actor.stunEnd, 7500);
}

TEST(Actor, SkillChecksDrawOnceFromTheWorldsGenerator) {
  WorldScope scope;
  Actor& actor = makeActor();
  actor.skillValues["lockpick"] = 6;
  scope.world.random.setSeed(77);
  EXPECT_FALSE(actor.skillCheck("lockpick", 7));
  EXPECT_FALSE(actor.skillCheck("unknown", 1));
  Random reference(0);
  reference.setSeed(77);
  for (int i = 0; i < 20; ++i) {
    const bool expected = !(reference.range(0.0f, 10.0f) > 6.0f);
    EXPECT_EQ(actor.skillCheck("lockpick", 5), expected);
  }
}

}  // namespace
