// The actor moving items: off the ground and back, onto the ground, out of
// a container, used up, and out of another actor's pockets. Whatever is
// refused goes back where it came from.

#include <gtest/gtest.h>

#include <string>

#include "game/core/game_data.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/controller.h"
#include "game/entity/collectable/book.h"
#include "game/entity/collectable/generic_item.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/collectable/vehicle_weapon.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

// A trap whose detection test answers `spots`; one not spotted goes off in
// its own test, as traps do.
class TestTrap : public Collectable {
 public:
  static TestTrap& make() { return *static_cast<TestTrap*>(finishCreate(new TestTrap, true)); }
  bool isTrap() override { return true; }
  bool spotTrap(EntityHandle) override {
    if (!spots) detonate();
    return spots;
  }
  void detonate() override {
    ++detonations;
    detonatedAt = position;
  }
  bool spots = true;
  int detonations = 0;
  Vec3 detonatedAt;
};

// Something used up by its use: it works on its target from then on, as a
// dose whose effect runs does.
class Pill : public Collectable {
 public:
  static Pill& make() {
    auto& pill = *static_cast<Pill*>(finishCreate(new Pill, true));
    pill.displayName = "pill";
    return pill;
  }
  bool isSingleUse() override { return true; }
  ActionResult use(EntityHandle, EntityHandle target) override {
    ++uses;
    ActionResult done;
    done.flags = refuses ? ActionResult::DoesNothing : 0;
    if (!refuses) setAttached(target);
    return done;
  }
  int uses = 0;
  bool refuses = false;
};

// A trap used on something that carries a trap already: it meets that one
// and is not laid, and the use is no failure.
class UnlaidTrap : public Collectable {
 public:
  // Unique: a stack split off would be a copy of the base class.
  static UnlaidTrap& make() {
    auto& trap = *static_cast<UnlaidTrap*>(finishCreate(new UnlaidTrap, true));
    trap.unique = true;
    return trap;
  }
  bool isSingleUse() override { return true; }
  ActionResult use(EntityHandle, EntityHandle) override {
    ActionResult done = ActionResult::success();
    done.key = "trapFound";
    return done;
  }
};

// Heals (or boosts) by a value of its own.
class Medkit : public Collectable {
 public:
  static Medkit& make(float heal, float boost) {
    auto& kit = *static_cast<Medkit*>(finishCreate(new Medkit, true));
    kit.heal = heal;
    kit.boost = boost;
    kit.unique = true;
    return kit;
  }
  bool isUsable() override { return true; }
  bool canBeUsedBy(EntityHandle, EntityHandle) override { return !refused; }
  float getHealValue(EntityHandle) override { return heal; }
  float getCureValue(EntityHandle) override { return boost; }
  float heal = 0.0f;
  float boost = 0.0f;
  bool refused = false;
};

// A brain that sleeps.
class SleepyBrain : public Entity {
 public:
  static SleepyBrain& make() { return *static_cast<SleepyBrain*>(finishCreate(new SleepyBrain, true)); }
  bool isSleeping() override { return true; }
};

// An item lying at the point with a box of a cell, so that the map's
// searches find it as they find a sprite's.
Collectable& lying(ActorWorld& w, const char* name, std::int32_t count, const Vec3& at) {
  Collectable& made = w.item(name, count, at);
  made.box.x1 = made.box.x0 + 1;
  made.box.y1 = made.box.y0 + 1;
  made.box.z1 = made.box.z0 + 1;
  made.updateMapPosition();
  return made;
}

// The count of the first stack of that name the holder's list has, 0 when none.
std::int32_t countOf(const EntityHandleList& items, const char* name) {
  for (EntityHandle item : items)
    if (item.get()->displayName == String(name)) return item.get()->getCount();
  return 0;
}

TEST(ActorItems, ATrapIsSpottedOnceAndGoesOffAtTheActorWhenTouchedAgain) {
  ActorWorld w;
  TestActor& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  Collectable& box = w.item("box", 1, Vec3{10.5f, 0.0f, 10.0f});
  TestTrap& trap = TestTrap::make();
  box.trap = trap.handle;
  EXPECT_FALSE(actor.hasSpottedTrapOn(box.handle));
  EntityHandle out;
  const ActionResult first = actor.pickUpItem(box.handle, out, 1, false);
  EXPECT_EQ(first.key, String("trapFound"));
  EXPECT_EQ(first.thing, trap.handle);
  EXPECT_TRUE(actor.hasSpottedTrapOn(box.handle));
  EXPECT_TRUE(box.isOnMap());
  EXPECT_TRUE(actor.getItems().empty());
  EXPECT_EQ(trap.detonations, 0);

  const ActionResult second = actor.pickUpItem(box.handle, out, 1, false);
  EXPECT_EQ(second.key, String("trapBooby"));
  EXPECT_EQ(trap.detonations, 1);
  EXPECT_EQ(trap.detonatedAt, actor.position);
  EXPECT_TRUE(actor.getItems().empty());
  // A trap taken off (disarmed) is spotted on it no longer.
  box.trap = EntityHandle();
  EXPECT_FALSE(actor.hasSpottedTrapOn(box.handle));

  // A trap nobody spots goes off at the first touch.
  Collectable& chest = w.item("chest", 1, Vec3{10.5f, 0.0f, 10.0f});
  TestTrap& hidden = TestTrap::make();
  hidden.spots = false;
  chest.trap = hidden.handle;
  EXPECT_EQ(actor.pickUpItem(chest.handle, out, 1, false).key, String("trapBooby"));
  EXPECT_EQ(hidden.detonations, 1);
}

TEST(ActorItems, PickingUpPartOfAStackLeavesTheRestAndARefusalGoesBackOnTheGround) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Collectable& coins = lying(w, "coins", 12, Vec3{10.5f, 0.0f, 10.0f});
  EntityHandle out;
  ASSERT_EQ(actor.pickUpItem(coins.handle, out, 5, false).flags, 0);
  EXPECT_EQ(coins.count, 7);
  EXPECT_EQ(countOf(actor.getItems(), "coins"), 5);
  EXPECT_TRUE(coins.isOnMap());

  actor.refuseItems = true;
  EXPECT_NE(actor.pickUpItem(coins.handle, out, 5, false).flags, 0);
  // The refused five are merged back into the stack they came from.
  EXPECT_EQ(out, coins.handle);
  EXPECT_EQ(coins.count, 7);
  EXPECT_EQ(countOf(actor.getItems(), "coins"), 5);

  // Out of reach, nothing is touched.
  Collectable& far = w.item("far", 3, Vec3{20.0f, 0.0f, 10.0f});
  actor.refuseItems = false;
  EXPECT_EQ(actor.pickUpItem(far.handle, out, 3, false).flags, ActionResult::BadReachRange);
  EXPECT_EQ(far.count, 3);
}

// A pick-up names its count, and the stack may have shrunk since the order
// was given: a count past the stack takes the whole stack, quietly, into
// the pack or into a like stack there, and the ground keeps nothing of it.
TEST(ActorItems, ACountPastTheStackTakesTheWholeStack) {
  for (bool likeStackHeld : {false, true}) {
    SCOPED_TRACE(likeStackHeld ? "into a like stack" : "as a stack of its own");
    ActorWorld w;
    TestActor& actor = w.actor();
    if (likeStackHeld) {
      EntityHandle held;
      ASSERT_EQ(actor.addItem(w.item("coins", 2).handle, held, 2, false).flags, 0);
    }
    Collectable& coins = lying(w, "coins", 12, Vec3{10.5f, 0.0f, 10.0f});
    EntityHandle ground = coins.handle;
    ReportCapture warnings;
    EntityHandle out;
    ASSERT_EQ(actor.pickUpItem(ground, out, 1000, false).flags, 0);
    EXPECT_EQ(countOf(actor.getItems(), "coins"), likeStackHeld ? 14 : 12);
    EXPECT_EQ(actor.getItems().size(), 1u);
    EXPECT_FALSE(ground.isValid() && ground.get()->isOnMap());
    EXPECT_TRUE(warnings.empty()) << warnings.last();
  }
}

// Only what may be carried comes off the ground, whatever a command names:
// an armed mine (which answers as collectable again once off the map), a
// container, another character or the actor itself stays where it stands,
// a stack in another's pack stays there, even for a caller that skips the
// reach test, and the pack and hand take nothing.
TEST(ActorItems, WhatCannotBeCarriedStaysWhereItIs) {
  enum class What { ArmedMine, ArmedStack, Crate, OtherActor, Itself, InAnothersPack, MountedGun };
  struct Case {
    const char* what;
    What kind;
    std::int32_t count;
  };
  const Case cases[] = {{"an armed mine", What::ArmedMine, 1},
                        {"two of an armed stack of three", What::ArmedStack, 2},
                        {"a container", What::Crate, 1},
                        {"another character", What::OtherActor, 1},
                        {"the actor itself", What::Itself, 1},
                        {"two of a stack of three in another's pack", What::InAnothersPack, 2},
                        {"a vehicle's mounted gun", What::MountedGun, 1}};
  for (const Case& c : cases) {
    for (bool skipChecks : {false, true}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(skipChecks ? "reach not tested" : "reach tested");
      ActorWorld w;
      TestActor& actor = w.actor();
      const Vec3 at{10.5f, 0.0f, 10.0f};
      Entity* thing = nullptr;
      Actor* holder = nullptr;
      switch (c.kind) {
        case What::ArmedMine:
        case What::ArmedStack: {
          auto& mine = *static_cast<Trap*>(Trap::classType.create(true));
          mine.count = c.kind == What::ArmedStack ? 3 : 1;
          mine.position = at;
          mine.updateMapPosition();
          mine.setTrapOwner(actor.handle, EntityHandle());
          ASSERT_FALSE(mine.isCollectable());
          thing = &mine;
          break;
        }
        case What::Crate:
          thing = &Crate::make(at);
          break;
        case What::OtherActor:
          thing = &w.actor(at);
          break;
        case What::Itself:
          thing = &actor;
          break;
        case What::InAnothersPack: {
          holder = &w.actor(at);
          EntityHandle held;
          ASSERT_EQ(holder->addItem(w.item("coins", 3).handle, held, 3, false).flags, 0);
          thing = held.get();
          break;
        }
        case What::MountedGun: {
          auto& gun = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
          gun.position = at;
          gun.updateMapPosition();
          ASSERT_TRUE(gun.isCollectable());
          thing = &gun;
          break;
        }
      }
      const EntityHandle named = thing->handle;
      const std::int32_t before = thing->getCount();
      const Vec3 where = thing->position;
      const auto staysPut = [&] {
        // Still the entity it was: not a copy in the pack in its place.
        if (!named.isValid()) {
          ADD_FAILURE() << "the entity named is gone";
          return;
        }
        EXPECT_EQ(thing->getCount(), before);
        if (holder != nullptr) {
          EXPECT_TRUE(holder->containsItem(named));
          EXPECT_FALSE(thing->isOnMap());
        } else {
          EXPECT_TRUE(thing->isOnMap());
          EXPECT_EQ(thing->position, where);
        }
        EXPECT_EQ(thing->isArmed(), c.kind == What::ArmedMine || c.kind == What::ArmedStack);
        EXPECT_TRUE(actor.getItems().empty());
        EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
      };
      EntityHandle out;
      EXPECT_NE(actor.pickUpItem(named, out, c.count, skipChecks).flags, 0);
      staysPut();
      EXPECT_NE(actor.pickUpAndEquip(named, out, Actor::hand1Slot, skipChecks).flags, 0);
      staysPut();
    }
  }
}

TEST(ActorItems, ADroppedItemJoinsALikeStackLyingThere) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Collectable& held = w.item("rifle");
  held.itemType = "Rifle";
  actor.handSlots[Actor::hand1Slot].item = held.handle;
  Collectable& ground = lying(w, "rifle", 1, Vec3{10.2f, 0.0f, 10.0f});
  ground.itemType = "Rifle";
  EntityHandle out;
  ASSERT_EQ(actor.dropItem(held.handle, out, 1).flags, 0);
  EXPECT_EQ(out, ground.handle);
  EXPECT_EQ(ground.count, 2);
  EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());

  // Out of the inventory: the count asked, or the whole stack for -1.
  EntityHandle stack;
  actor.addItem(w.item("ammo", 5).handle, stack, 5, false);
  ASSERT_EQ(actor.dropItem(stack, out, 3).flags, 0);
  EXPECT_EQ(out.get()->getCount(), 3);
  EXPECT_TRUE(out.get()->isOnMap());
  EXPECT_EQ(countOf(actor.getItems(), "ammo"), 2);
  ASSERT_EQ(actor.dropItem(actor.getItems().front(), out, -1).flags, 0);
  EXPECT_EQ(out.get()->getCount(), 2);
  EXPECT_TRUE(actor.getItems().empty());
  // Nothing the actor carries: a bad item.
  EXPECT_EQ(actor.dropItem(ground.handle, out, 1).flags, ActionResult::BadItem);
}

// The items of that name lying on the map, counted over every live stack.
std::int32_t countLying(ActorWorld& w, const char* name) {
  std::int32_t lyingCount = 0;
  for (const World::EntityEntry& entry : w.world().entities) {
    Entity* e = entry.entity;
    if (e == nullptr || e->pendingRemoval != 0 || !e->isOnMap() || e->displayName != String(name)) continue;
    lyingCount += e->getCount();
  }
  return lyingCount;
}

// A hand may hold a stack (a character file gives it one): it leaves the
// hand whole, onto the ground or into the pack, and none of it is lost,
// whether it is dropped or knocked out of the hand by a blow.
TEST(ActorItems, AStackHeldInAHandLeavesItWhole) {
  for (const bool knockedOut : {false, true}) {
    for (const bool likeStackLying : {false, true}) {
      SCOPED_TRACE(knockedOut ? "knocked out of the hand" : "dropped");
      SCOPED_TRACE(likeStackLying ? "onto a like stack" : "onto bare ground");
      ActorWorld w;
      TestActor& actor = w.actor();
      const EntityHandle knives = w.world().takeOffGround(w.item("knife", 4).handle, 4);
      actor.handSlots[Actor::hand1Slot].item = knives;
      Collectable* ground = likeStackLying ? &lying(w, "knife", 1, Vec3{10.2f, 0.0f, 10.0f}) : nullptr;
      if (knockedOut) {
        ASSERT_EQ(actor.dropHandWeapon(Actor::hand1Slot, 0).flags, 0);
      } else {
        EntityHandle out;
        ASSERT_EQ(actor.dropItem(knives, out, 1).flags, 0);
        ASSERT_TRUE(out.isValid());
        EXPECT_TRUE(out.get()->isOnMap());
        EXPECT_EQ(out.get()->getCount(), likeStackLying ? 5 : 4);
        if (ground != nullptr) {
          EXPECT_EQ(out, ground->handle);
        }
      }
      EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
      EXPECT_EQ(countLying(w, "knife"), likeStackLying ? 5 : 4);
    }
  }
  for (const bool likeStackCarried : {false, true}) {
    SCOPED_TRACE(likeStackCarried ? "into a like stack" : "into an empty pack");
    ActorWorld w;
    TestActor& actor = w.actor();
    const EntityHandle knives = w.world().takeOffGround(w.item("knife", 4).handle, 4);
    actor.handSlots[Actor::hand2Slot].item = knives;
    EntityHandle spare;
    if (likeStackCarried) actor.addItem(w.item("knife").handle, spare, 1, false);
    EntityHandle out;
    ASSERT_EQ(actor.unequipToInventory(knives, out).flags, 0);
    EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
    EXPECT_EQ(countOf(actor.getItems(), "knife"), likeStackCarried ? 5 : 4);
  }
}

// A drop puts down the stack it took out whole. With no entry of the
// entity table left for a copy of it, the stack itself lies there: it is
// not left out of the hand or the pack and nowhere, with the drop answered
// as done.
TEST(ActorItems, AStackDroppedWithTheEntityTableFullLiesThere) {
  for (const bool fromHand : {false, true}) {
    SCOPED_TRACE(fromHand ? "out of a hand" : "out of the pack");
    ActorWorld w;
    TestActor& actor = w.actor();
    EntityHandle stack;
    if (fromHand) {
      stack = w.world().takeOffGround(w.item("knife", 4).handle, 4);
      actor.handSlots[Actor::hand1Slot].item = stack;
    } else {
      ASSERT_EQ(actor.addItem(w.item("knife", 4).handle, stack, 4, false).flags, 0);
    }
    // Out of the pack the stack taken out is a copy, which takes the one
    // entry left.
    FullEntityTable full(w.world(), fromHand ? 0 : 1);
    EntityHandle out;
    ASSERT_EQ(actor.dropItem(stack, out, 4).flags, 0);
    ASSERT_TRUE(out.isValid());
    EXPECT_TRUE(out.get()->isOnMap());
    EXPECT_EQ(out.get()->getCount(), 4);
    EXPECT_EQ(countLying(w, "knife"), 4);
    EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
    EXPECT_TRUE(actor.getItems().empty());
  }
}

// A whole stack taken out of one holder goes into the other whole even
// when the entity table has no entry left for the copy the taking-in makes
// of it: the stack itself is held there. Before, the taker refused it, the
// holder it came from refused it back as well, and it was nowhere.
TEST(ActorItems, AStackMovedWithTheEntityTableFullArrives) {
  for (const bool stealing : {false, true}) {
    SCOPED_TRACE(stealing ? "stolen from a squad mate" : "taken out of a crate");
    ActorWorld w;
    TestActor& actor = w.actor();
    TestActor& mate = w.actor(Vec3{11.0f, 0.0f, 10.0f}, actor.playerIndex);
    Crate& crate = Crate::make();
    Entity& holder = stealing ? static_cast<Entity&>(mate) : static_cast<Entity&>(crate);
    EntityHandle stored;
    ASSERT_EQ(holder.addItem(w.item("gems", 4).handle, stored, 4, false).flags, 0);
    // The stack taken out is a copy, which takes the one entry left.
    FullEntityTable full(w.world(), 1);
    const ActionResult result =
        stealing ? actor.stealItem(mate.handle, stored, 4, false) : actor.takeAll(crate.handle);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(countOf(actor.getItems(), "gems"), 4);
    EXPECT_TRUE(holder.getItems().empty());
  }
}

TEST(ActorItems, TakeAllSkipsWhatIsNotLootableAndPutsRefusedItemsBack) {
  for (bool refusing : {false, true}) {
    SCOPED_TRACE(refusing);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.refuseItems = refusing;
    Crate& crate = Crate::make();
    EntityHandle stored;
    crate.addItem(w.item("gems", 4).handle, stored, 4, false);
    Collectable& relic = w.item("relic");
    relic.lootable = false;
    crate.addItem(relic.handle, stored, 1, false);
    crate.addItem(w.item("coins", 3).handle, stored, 3, false);
    stored.get()->setNonLootableCount(3);
    crate.addItem(w.item("ore", 5).handle, stored, 5, false);
    stored.get()->setNonLootableCount(2);

    const ActionResult result = actor.takeAll(crate.handle);
    EXPECT_EQ(result.flags != 0, refusing);
    const EntityHandleList mine = actor.getItems();
    const EntityHandleList left = crate.getItems();
    EXPECT_EQ(countOf(mine, "gems"), refusing ? 0 : 4);
    EXPECT_EQ(countOf(mine, "ore"), refusing ? 0 : 3);
    EXPECT_EQ(countOf(mine, "relic"), 0);
    EXPECT_EQ(countOf(mine, "coins"), 0);
    EXPECT_EQ(countOf(left, "gems"), refusing ? 4 : 0);
    EXPECT_EQ(countOf(left, "ore"), refusing ? 5 : 2);
    EXPECT_EQ(countOf(left, "relic"), 1);
    EXPECT_EQ(countOf(left, "coins"), 3);
  }
}

// A container already over its limit (a mission fills it as it likes)
// takes a refused stack back all the same: it came out of there, and it
// has nowhere else to be.
TEST(ActorItems, TakeAllPutsARefusedStackBackIntoAContainerOverItsLimit) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.refuseItems = true;
  Crate& crate = Crate::make();
  EntityHandle stored;
  crate.addItem(w.item("gems", 4).handle, stored, 4, false);
  crate.addItem(w.item("ore", 5).handle, stored, 5, false);
  stored.get()->setNonLootableCount(2);
  crate.full = true;

  EXPECT_NE(actor.takeAll(crate.handle).flags, 0);
  const EntityHandleList left = crate.getItems();
  EXPECT_EQ(countOf(left, "gems"), 4);
  EXPECT_EQ(countOf(left, "ore"), 5);
  EXPECT_TRUE(actor.getItems().empty());
}

TEST(ActorItems, ABrokenItemIsNotUsedUpAndOneInTheOtherHandLeavesThatHand) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Pill& broken = Pill::make();
  broken.broken = 1;
  EntityHandle carried;
  actor.addItem(broken.handle, carried, 1, false);
  EXPECT_EQ(actor.applyUse(actor.handle, carried).key, String("brokenItem"));
  EXPECT_TRUE(actor.containsItem(carried));

  Pill& pill = Pill::make();
  Weapon& knife = w.weapon("Knife", 1.0f);
  actor.handSlots[Actor::hand1Slot].item = knife.handle;
  actor.handSlots[Actor::hand2Slot].item = pill.handle;
  actor.currentHand = 0;
  ASSERT_EQ(actor.applyUse(actor.handle, pill.handle).flags, 0);
  EXPECT_EQ(pill.uses, 1);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, knife.handle);

  // A trapped pill stays where it was while its trap stops the use: it is
  // not taken out of the inventory first and lost.
  Pill& trapped = Pill::make();
  trapped.unique = true;
  trapped.trap = TestTrap::make().handle;
  EntityHandle pocket;
  actor.addItem(trapped.handle, pocket, 1, false);
  EXPECT_EQ(actor.applyUse(actor.handle, pocket).key, String("trapFound"));
  EXPECT_TRUE(actor.containsItem(pocket));
  EXPECT_EQ(trapped.uses, 0);

  // A use the item refuses gives it back, from the pack and from a hand,
  // to the pack; where the pack will not take it, at the actor's feet.
  for (const bool inHand : {false, true}) {
    for (const bool packRefuses : {false, true}) {
      SCOPED_TRACE(std::string(inHand ? "hand" : "pack") + (packRefuses ? ", pack refuses" : ""));
      Pill& refusing = Pill::make();
      refusing.unique = true;
      refusing.refuses = true;
      EntityHandle held = refusing.handle;
      if (inHand) {
        actor.handSlots[Actor::hand2Slot].item = refusing.handle;
      } else {
        actor.addItem(refusing.handle, held, 1, false);
      }
      actor.refuseItems = packRefuses;
      EXPECT_EQ(actor.applyUse(actor.handle, held).flags, ActionResult::DoesNothing);
      actor.refuseItems = false;
      EXPECT_EQ(refusing.uses, 1);
      EXPECT_EQ(actor.containsItem(refusing.handle), !packRefuses);
      EXPECT_EQ(refusing.isOnMap(), packRefuses);
      if (packRefuses) {
        EXPECT_EQ(refusing.position, actor.position);
      }
      if (refusing.isOnMap()) w.world().takeOffGround(refusing.handle, 1);
      actor.handSlots[Actor::hand2Slot].item = EntityHandle();
    }
  }

  // An item the actor does not carry cannot be used.
  Pill& lying = Pill::make();
  EXPECT_EQ(actor.applyUse(actor.handle, lying.handle).flags, ActionResult::CannotDoThat);
  EXPECT_EQ(lying.uses, 0);
}

// A use that is no failure but leaves the item it took out lying nowhere
// (a trap not laid on something trapped already) gives it back to the
// pack, from a hand as from the pack; an item the use put to work stays
// out.
TEST(ActorItems, AnItemAUseLeavesNowhereComesBack) {
  for (const bool inHand : {false, true}) {
    SCOPED_TRACE(inHand ? "hand" : "pack");
    ActorWorld w;
    TestActor& actor = w.actor();
    UnlaidTrap& mine = UnlaidTrap::make();
    EntityHandle held = mine.handle;
    if (inHand) {
      actor.handSlots[Actor::hand1Slot].item = w.world().takeOffGround(mine.handle, 1);
    } else {
      ASSERT_EQ(actor.addItem(mine.handle, held, 1, false).flags, 0);
    }
    const ActionResult r = actor.applyUse(actor.handle, held);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.key, String("trapFound"));
    ASSERT_EQ(actor.getItems().size(), 1u);
    EXPECT_EQ(actor.getItems().front().get()->getCount(), 1);
    EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());

    // A dose that works on its taker stays with it, not in the pack.
    Pill& pill = Pill::make();
    pill.unique = true;
    EntityHandle dose;
    ASSERT_EQ(actor.addItem(pill.handle, dose, 1, false).flags, 0);
    ASSERT_EQ(actor.applyUse(actor.handle, dose).flags, 0);
    EXPECT_FALSE(actor.containsItem(dose));
    EXPECT_EQ(actor.getItems().size(), 1u);
  }
}

// An item used up by its use leaves the slot that holds it, whichever that
// is: one worn in the armour slot (where an Equip order may put anything)
// leaves it, and the hands keep what they hold.
TEST(ActorItems, AnItemUsedUpLeavesTheSlotThatHoldsIt) {
  for (const std::int32_t active : {0, 1}) {
    SCOPED_TRACE(active);
    ActorWorld w;
    TestActor& actor = w.actor();
    Pill& pill = Pill::make();
    Weapon& knife = w.weapon("Knife", 1.0f);
    actor.handSlots[Actor::hand1Slot].item = knife.handle;
    actor.handSlots[Actor::armourSlot].item = pill.handle;
    actor.currentHand = static_cast<std::uint8_t>(active);
    ASSERT_EQ(actor.applyUse(actor.handle, pill.handle).flags, 0);
    EXPECT_EQ(pill.uses, 1);
    EXPECT_TRUE(actor.handSlots[Actor::armourSlot].item.isNull());
    EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, knife.handle);
    EXPECT_TRUE(actor.getItems().empty());
  }
}

// The detection score shows as the experience of a theft from one's own
// player's member, which always succeeds: min(max(score, 15), 150).
TEST(ActorItems, TheDetectionScoreFollowsTheVictimsStateAndSight) {
  const struct {
    const char* name;
    std::int32_t stealSkill;  // the victim's; perception 10 makes it the score
    bool pickpocket;
    const char* state;  // "", "asleep", "out", "fallen"
    bool hidden;
    bool facingThief;
    std::int32_t experience;
  } cases[] = {
      {"awake", 140, true, "", false, false, 140},      {"asleep", 140, true, "asleep", false, false, 40},
      {"out cold", 140, true, "out", false, false, 40}, {"fallen", 140, true, "fallen", false, false, 120},
      {"sneaking", 140, true, "", true, false, 115},    {"low", 5, true, "", false, false, 15},
      {"high", 300, true, "", false, false, 150},       {"weight", 100, false, "", false, false, 120},
      {"seen", 100, false, "", false, true, 145},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f});
    TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f});
    Collectable& beyond = w.item("beyond", 1, Vec3{12.0f, 0.0f, 10.0f});
    victim.faceEntity(c.facingThief ? thief.handle : beyond.handle);
    victim.attributes.effective.stats[Stats::perception] = 10;
    victim.attributes.effective.skills[Skills::steal] = c.stealSkill;
    thief.attributes.effective.perks[Perks::pickpocket] = c.pickpocket ? 1 : 0;
    if (c.hidden) thief.sneakLink = w.item("marker").handle;
    if (std::string(c.state) == "asleep") {
      victim.attached.get()->destroy();
      victim.attached = SleepyBrain::make().handle;
    } else if (std::string(c.state) == "out") {
      victim.unconscious = 1;
    } else if (std::string(c.state) == "fallen") {
      victim.currentAction = ActorNames::Fallenback;
    }
    Collectable& wallet = w.item("wallet");
    wallet.weight = 10.0f;
    EntityHandle pocket;
    victim.addItem(wallet.handle, pocket, 1, false);

    const ActionResult result = thief.stealItem(victim.handle, pocket, 1, false);
    ASSERT_EQ(result.flags, 0);
    EXPECT_EQ(result.experience, c.experience);
    EXPECT_EQ(countOf(thief.getItems(), "wallet"), 1);
    EXPECT_TRUE(victim.getItems().empty());
  }
}

// An item weight no score counts (from a damaged item record) holds the
// score at the integer range's ends: the theft of something immeasurably
// heavy earns the most experience and is always caught, one of a weight
// immeasurably below nothing earns the least.
TEST(ActorItems, AWeightNoScoreCountsHoldsTheScoreAtItsEnds) {
  const struct {
    const char* name;
    float weight;
    bool facingThief;
    bool hidden;
    std::int32_t experience;
  } cases[] = {
      {"heavy, seen", 1e30f, true, false, 150},
      {"heavy, hidden", 1e30f, false, true, 150},
      {"below nothing, hidden", -1e30f, false, true, 15},
  };
  // The reason texts the game's language has: the thieves are told of
  // their load and a hidden one of being seen.
  ReasonTexts reasons;
  for (const auto& c : cases) {
    for (const bool ownSide : {true, false}) {
      // The least score still leaves a roll to lose: only the own side's
      // theft of it is sure.
      if (!ownSide && c.weight < 0.0f) continue;
      SCOPED_TRACE(std::string(c.name) + (ownSide ? ", own side" : ", another side"));
      ActorWorld w;
      w.world().players.resize(3);
      TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
      TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, ownSide ? 1 : 2);
      Collectable& beyond = w.item("beyond", 1, Vec3{12.0f, 0.0f, 10.0f});
      victim.faceEntity(c.facingThief ? thief.handle : beyond.handle);
      victim.attributes.effective.stats[Stats::perception] = 0;
      thief.attributes.effective.perks[Perks::pickpocket] = 0;
      thief.attributes.effective.skills[Skills::steal] = 0;
      if (c.hidden) thief.sneakLink = w.item("marker").handle;
      Collectable& anvil = w.item("anvil");
      anvil.weight = c.weight;
      EntityHandle pocket;
      victim.addItem(anvil.handle, pocket, 1, false);

      const ActionResult result = thief.stealItem(victim.handle, pocket, 1, false);
      if (ownSide) {
        ASSERT_EQ(result.flags, 0);
        EXPECT_EQ(result.experience, c.experience);
      } else {
        EXPECT_EQ(result.key, String("stealCaught"));
        EXPECT_EQ(countOf(victim.getItems(), "anvil"), 1);
      }
    }
  }
}

TEST(ActorItems, PlantingPutsTheThiefsItemOnTheVictimAndARefusalGivesItBack) {
  ActorWorld w;
  TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f});
  thief.attributes.effective.perks[Perks::pickpocket] = 1;
  EntityHandle carried;
  thief.addItem(w.item("note").handle, carried, 1, false);
  ASSERT_EQ(thief.stealItem(victim.handle, carried, 1, true).flags, 0);
  EXPECT_EQ(countOf(victim.getItems(), "note"), 1);
  EXPECT_TRUE(thief.getItems().empty());

  victim.refuseItems = true;
  thief.addItem(w.item("bomb").handle, carried, 1, false);
  EXPECT_NE(thief.stealItem(victim.handle, carried, 1, true).flags, 0);
  EXPECT_EQ(countOf(thief.getItems(), "bomb"), 1);
  EXPECT_EQ(countOf(victim.getItems(), "bomb"), 0);
}

TEST(ActorItems, ACaughtSneakingThiefIsRevealedBeforeTheCatchIsShown) {
  ActorWorld w;
  ReasonTexts reasons;
  w.world().players.resize(3);
  TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
  TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2);
  // A score the thief's skill of 0 can never beat.
  victim.attributes.effective.stats[Stats::perception] = 10;
  victim.attributes.effective.skills[Skills::steal] = 100;
  thief.attributes.effective.skills[Skills::steal] = 0;
  const EntityHandle marker = w.item("marker").handle;
  thief.sneakLink = marker;
  EntityHandle pocket;
  victim.addItem(w.item("wallet").handle, pocket, 1, false);

  const std::size_t lines = w.listener.lines.size();
  ActionResult result = thief.stealItem(victim.handle, pocket, 1, false);
  result.report(thief.handle);
  EXPECT_EQ(result.key, String("stealCaught"));
  ASSERT_EQ(w.listener.lines.size(), lines + 2);
  EXPECT_EQ(w.listener.lines[lines], "sneakRevealed");
  EXPECT_EQ(w.listener.lines[lines + 1], "stealCaught");
  EXPECT_TRUE(thief.sneakLink.isNull());
  EXPECT_FALSE(marker.isValid());
  EXPECT_EQ(countOf(victim.getItems(), "wallet"), 1);
  EXPECT_TRUE(thief.getItems().empty());

  // A dead or climbing thief cannot steal.
  thief.status.hitPoints = 0;
  EXPECT_EQ(thief.stealItem(victim.handle, pocket, 1, false).flags, ActionResult::CannotDoThat);
}

TEST(ActorItems, ACaughtThiefIsToldToTheVictimsSquadController) {
  ActorWorld w;
  const std::vector<String> savedEvents = gameData.events;
  gameData.events = {"seeTarget", "seeCorpse", "tookDamage", "hearCombat", "caughtThief"};
  w.world().players.resize(3);
  w.world().players[2].setTypeAI();
  TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
  TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2);
  w.world().players[2].addMember(victim.handle);
  auto* squad = static_cast<Controller*>(w.world().players[2].controller.get());
  ASSERT_EQ(victim.attached.get()->getController(), squad->handle);
  victim.attributes.effective.stats[Stats::perception] = 10;
  victim.attributes.effective.skills[Skills::steal] = 100;
  thief.attributes.effective.skills[Skills::steal] = 0;
  EntityHandle pocket;
  victim.addItem(w.item("wallet").handle, pocket, 1, false);

  ReportCapture warnings;
  EXPECT_EQ(thief.stealItem(victim.handle, pocket, 1, false).key, String("stealCaught"));
  EXPECT_EQ(warnings.countContaining("Unknown event"), 0u);
  ASSERT_FALSE(squad->events.empty());
  const GameEvent& caught = squad->events.back();
  EXPECT_EQ(caught.name, String("caughtThief"));
  EXPECT_EQ(caught.index, 4);
  EXPECT_EQ(caught.source, victim.handle);
  EXPECT_EQ(caught.subject, thief.handle);
  EXPECT_EQ(caught.position, thief.position);
  EXPECT_EQ(caught.value, 1.0f);
  gameData.events = savedEvents;
}

TEST(ActorItems, PickingUpIntoAHandPutsWhatItHeldAwayAndARefusalLeavesTheItemLying) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& knife = w.weapon("Knife", 1.0f);
  actor.handSlots[Actor::hand1Slot].item = knife.handle;
  Collectable& pistol = lying(w, "pistol", 1, Vec3{10.5f, 0.0f, 10.0f});
  EntityHandle out;
  ASSERT_EQ(actor.pickUpAndEquip(pistol.handle, out, Actor::hand1Slot, false).flags, 0);
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item.get()->displayName, String("pistol"));
  EXPECT_FALSE(actor.handSlots[Actor::hand1Slot].item.get()->isOnMap());
  // The knife it held went into the inventory.
  ASSERT_EQ(actor.getItems().size(), 1u);
  EXPECT_EQ(actor.getItems().front().get()->itemType, String("Knife"));

  // A hand that cannot give up its item: the item stays on the ground.
  actor.handSlots[Actor::hand1Slot].item.get()->setCanBeRemoved(false);
  Collectable& rifle = lying(w, "rifle", 1, Vec3{10.5f, 0.0f, 10.0f});
  EXPECT_EQ(actor.pickUpAndEquip(rifle.handle, out, Actor::hand1Slot, false).key, String("cannotRemove"));
  EXPECT_TRUE(out.get()->isOnMap());
  EXPECT_EQ(out.get()->displayName, String("rifle"));
}

TEST(ActorItems, TheBestHealingOrBoostingItemIsUsedThroughTheQueue) {
  ActorWorld w;
  for (bool healing : {true, false}) {
    SCOPED_TRACE(healing);
    TestActor& actor = w.actor();
    ASSERT_TRUE(actor.isAIControlled());
    EXPECT_EQ(healing ? actor.useBestHealingItem() : actor.useBestBooster(), 0.0f);
    EXPECT_FALSE(actor.useItem.isValid());
    EntityHandle held;
    actor.addItem(Medkit::make(5.0f, 9.0f).handle, held, 1, false);
    actor.addItem(Medkit::make(12.0f, 2.0f).handle, held, 1, false);
    Medkit& best = healing ? *static_cast<Medkit*>(actor.getItems().front().get())
                           : *static_cast<Medkit*>(actor.getItems().back().get());
    EXPECT_EQ(healing ? actor.useBestHealingItem() : actor.useBestBooster(), healing ? 12.0f : 9.0f);
    // An AI's use order runs at once: the actor starts using the item on itself.
    EXPECT_EQ(actor.useItem, best.handle);
    EXPECT_EQ(actor.useTarget, actor.handle);
  }
}

// A brain takes a value above 0 as "the actor acted this think". A use that
// is refused (the item will not be used now, no points to pay for it)
// answers 0, so the brain goes on to something else instead of ending its
// turn having done nothing.
TEST(ActorItems, ARefusedUseOfTheBestHealingOrBoostingItemAnswersNothing) {
  struct Case {
    const char* name;
    bool itemRefuses;
    float actionPoints;
  };
  const Case cases[] = {
      {"the item refuses the use", true, 10.0f},
      {"no action points to pay", false, 0.0f},
  };
  for (const Case& c : cases) {
    for (bool healing : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (healing ? " healing" : " boosting"));
      ActorWorld w;
      TestActor& actor = w.actor();
      ASSERT_TRUE(actor.isAIControlled());
      EntityHandle held;
      Medkit& kit = Medkit::make(12.0f, 9.0f);
      kit.refused = c.itemRefuses;
      actor.addItem(kit.handle, held, 1, false);
      actor.status.actionPoints = c.actionPoints;
      EXPECT_EQ(healing ? actor.useBestHealingItem() : actor.useBestBooster(), 0.0f);
      EXPECT_FALSE(actor.useItem.isValid());
      EXPECT_EQ(actor.status.actionPoints, c.actionPoints);
    }
  }
}

// A kit on which the actor has spotted a trap would set it off at the next
// use, where the actor stands: the AI weighs and uses the next best kit, or
// none, and the trap stays set.
TEST(ActorItems, TheBestHealingOrBoostingItemIsNotOneWithASpottedTrap) {
  for (bool healing : {true, false}) {
    SCOPED_TRACE(healing ? "healing" : "boosting");
    ActorWorld w;
    TestActor& actor = w.actor();
    const auto useBest = [&] { return healing ? actor.useBestHealingItem() : actor.useBestBooster(); };
    const auto score = [&] { return healing ? actor.getHealScore() : actor.getBoostScore(); };
    Medkit& kit = Medkit::make(12.0f, 9.0f);
    TestTrap& trap = TestTrap::make();
    kit.trap = trap.handle;
    EntityHandle held;
    actor.addItem(kit.handle, held, 1, false);
    // The first use starts, and meets the trap as the hands finish: spotted.
    EXPECT_EQ(useBest(), healing ? 12.0f : 9.0f);
    actor.onSequenceEnd();
    ASSERT_TRUE(actor.hasSpottedTrapOn(kit.handle));
    EXPECT_EQ(score(), 0.0f);
    if (!healing) {
      EXPECT_EQ(actor.getCureScore(), 0.0f);
    }
    EXPECT_EQ(useBest(), 0.0f);
    actor.onSequenceEnd();
    EXPECT_EQ(trap.detonations, 0);
    actor.addItem(Medkit::make(5.0f, 2.0f).handle, held, 1, false);
    EXPECT_EQ(score(), healing ? 5.0f : 2.0f);
    EXPECT_EQ(useBest(), healing ? 5.0f : 2.0f);
    EXPECT_EQ(actor.useItem, held);
    EXPECT_EQ(trap.detonations, 0);
  }
}

// A stack of books read where it lies, directly or through a key used on
// it, spends one book for the one reading: the rest stay lying there.
TEST(ActorItems, ReadingABookOffAStackLyingThereSpendsOneBook) {
  for (const bool throughKey : {false, true}) {
    SCOPED_TRACE(throughKey);
    ActorWorld w;
    TestActor& actor = w.actor();
    auto& books = *static_cast<Book*>(Book::classType.create(true));
    books.skillEffected = "science";
    books.count = 3;
    books.position = actor.position;
    books.updateMapPosition();
    std::int32_t& science = actor.attributes.base.skills[Skills::science];
    science = 40;
    if (throughKey) {
      Keys& key = *static_cast<Keys*>(Keys::classType.create(true));
      EntityHandle carried;
      ASSERT_EQ(actor.addItem(key.handle, carried, 1, false).flags, 0);
      ASSERT_EQ(actor.applyUse(books.handle, carried).flags, 0);
    } else {
      ASSERT_EQ(actor.applyUse(books.handle, EntityHandle()).flags, 0);
    }
    // (100 - 40) / 3 = 20, held to 15.
    EXPECT_EQ(science, 55);
    EntityHandle rest = books.handle;
    ASSERT_TRUE(rest.isValid());
    EXPECT_EQ(books.count, 2);
    EXPECT_TRUE(books.isOnMap());
  }
}

}  // namespace
