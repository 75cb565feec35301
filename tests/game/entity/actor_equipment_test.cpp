// The actor's side of carrying: the slots and the unarmed stand-ins, the
// carried weight against the limit, the equip and unequip operations with
// their give-back rules, the equip rules, reach and the timed effects.

#include <gtest/gtest.h>

#include "engine/report/error_record.h"
#include "game/core/tables.h"
#include "game/entity/collectable/generic_item.h"
#include "game/entity/collectable/inventory.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

// The rules read the effective layer: the test sets it as it wants it
// (the race tables of the test data would cap a stat in the base layer).
void setStat(Actor& actor, std::size_t stat, std::int32_t value) {
  actor.attributes.recompute();
  actor.attributes.effective.stats[stat] = value;
}

TEST(ActorEquipment, UnequippingAnEmptySlotSucceedsAndOnlyTheThreeSlotsExist) {
  // The game's race table (and, where the actor is loaded, the punch and
  // kick files it names), as the game always has them: without them each
  // read of the race and each load warned of the race, its punch and kick.
  rules_test::GameDataScope tables;
  ActorWorld w;
  TestActor& actor = w.actor();
  const struct {
    std::int32_t slot;
    std::int32_t flags;
    const char* key;
  } cases[] = {{0, 0, ""}, {1, 0, ""}, {2, 0, ""}, {3, 1, "invalidSlot"}, {-1, 1, "invalidSlot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EntityHandle out = actor.handle;
    const ActionResult result = actor.unequipSlot(c.slot, out);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, String(c.key));
    if (c.flags == 0) {
      EXPECT_TRUE(out.isNull());
    }
  }
}

TEST(ActorEquipment, AnEmptyOrStaleHandAnswersItsUnarmedAttack) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& fist = w.weapon("Unarmed", 1.0f);
  Weapon& kick = w.weapon("Unarmed", 1.0f);
  actor.unarmedSlot1 = fist.handle;
  actor.unarmedSlot2 = kick.handle;
  EXPECT_EQ(actor.getHandItem(Actor::hand1Slot), fist.handle);

  Weapon& pistol = w.weapon("Pistol", 10.0f);
  actor.handSlots[Actor::hand2Slot].item = pistol.handle;
  EXPECT_EQ(actor.getHandItem(Actor::hand2Slot), pistol.handle);
  pistol.destroy();
  EXPECT_EQ(actor.getHandItem(Actor::hand2Slot), kick.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  // The armour slot has no stand-in.
  EXPECT_TRUE(actor.getHandItem(Actor::armourSlot).isNull());
}

TEST(ActorEquipment, EncumberedAboveTheLimitTruncatedAndToldOnceOnCrossing) {
  ActorWorld w;
  ReasonTexts reasons;
  const struct {
    float weight;
    bool encumbered;
  } cases[] = {{150.9f, false},
               {150.0f, false},
               {151.0f, true},
               // A weight beyond any integer (an entity file's damaged
               // "Weight") is still above the limit.
               {1.0e20f, true},
               {3.0e9f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    TestActor& actor = w.actor();
    ActorWorld::setMaximum(actor, Derived::maxCarryWeight, 150);
    Collectable& load = w.item("load");
    load.weight = c.weight;
    const std::size_t lines = w.listener.lines.size();
    EntityHandle held;
    ASSERT_EQ(actor.addItem(load.handle, held, 1, false).flags, 0);
    EXPECT_EQ(actor.isEncumbered(), c.encumbered);
    EXPECT_EQ(w.listener.lines.size(), lines + (c.encumbered ? 1 : 0));
    if (c.encumbered) {
      EXPECT_EQ(w.listener.lines.back(), "encumbered");
      // More while already encumbered: nothing more is said.
      Collectable& more = w.item("more");
      more.weight = 5.0f;
      actor.addItem(more.handle, held, 1, false);
      EXPECT_EQ(w.listener.lines.size(), lines + 1);
      // Below the limit again.
      actor.removeItem(held, held, 1);
      EntityHandle dropped;
      actor.removeItem(actor.getItems().front(), dropped, 1);
      EXPECT_EQ(w.listener.lines.back(), "encumberedNot");
    }
  }
}

TEST(ActorEquipment, ASecondPistolFromTheInventoryPutsTheFirstAwayOrDestroysWhatCannotGoThere) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& first = w.weapon("Pistol", 10.0f);
  first.displayName = "first";
  Weapon& second = w.weapon("Pistol", 10.0f);
  second.displayName = "second";
  actor.handSlots[Actor::hand1Slot].item = first.handle;
  EntityHandle carried;
  actor.addItem(second.handle, carried, 1, false);
  EntityHandle out;
  ASSERT_EQ(actor.equipItem(carried, out, Actor::hand1Slot).flags, 0);
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item.get()->displayName, String("second"));
  ASSERT_EQ(actor.getItems().size(), 1u);
  EXPECT_EQ(actor.getItems().front().get()->displayName, String("first"));

  // What no inventory takes (it is no item) is destroyed with a report.
  Crate& crate = Crate::make();
  const EntityHandle crateHandle = crate.handle;
  actor.handSlots[Actor::hand1Slot].item = crateHandle;
  ReportCapture errors;
  ASSERT_EQ(actor.equipItem(actor.getItems().front(), out, Actor::hand1Slot).flags, 0);
  EXPECT_EQ(errors.countContaining("destroying item that failed invAdd"), 1u);
  EXPECT_FALSE(crateHandle.isValid());
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item.get()->displayName, String("first"));
}

TEST(ActorEquipment, MovingBetweenOwnSlotsExchangesTheHandsAndAnythingElseIsABadItem) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& other = w.actor(Vec3{12.0f, 0.0f, 10.0f});
  Weapon& rifle = w.weapon("Rifle", 20.0f);
  Weapon& knife = w.weapon("Knife", 1.0f);
  actor.handSlots[Actor::hand1Slot].item = rifle.handle;
  actor.handSlots[Actor::hand2Slot].item = knife.handle;
  actor.currentHand = 0;
  ASSERT_EQ(actor.moveItemToSlot(rifle.handle, Actor::hand2Slot).flags, 0);
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, knife.handle);
  EXPECT_EQ(actor.handSlots[Actor::hand2Slot].item, rifle.handle);
  EXPECT_EQ(actor.currentHand, 0);

  // Only an item in one of the actor's own slots moves.
  Weapon& theirs = w.weapon("Pistol", 10.0f);
  other.handSlots[Actor::hand1Slot].item = theirs.handle;
  Collectable& lying = w.item("stone");
  EntityHandle carried;
  actor.addItem(w.item("coin").handle, carried, 1, false);
  for (EntityHandle item : {theirs.handle, lying.handle, carried, EntityHandle()}) {
    EXPECT_EQ(actor.moveItemToSlot(item, Actor::armourSlot).flags, ActionResult::BadItem);
    EXPECT_TRUE(actor.handSlots[Actor::armourSlot].item.isNull());
  }
  EXPECT_EQ(other.handSlots[Actor::hand1Slot].item, theirs.handle);
  EXPECT_TRUE(lying.isOnMap());
}

TEST(ActorEquipment, AnItemThatCannotBeRemovedStaysInItsSlot) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& cursed = w.weapon("Knife", 1.0f);
  cursed.removable = false;
  Weapon& pistol = w.weapon("Pistol", 10.0f);
  actor.handSlots[Actor::hand1Slot].item = cursed.handle;
  EntityHandle out;
  const ActionResult replaced = actor.equipFromSlot(pistol.handle, out, Actor::hand1Slot, false);
  EXPECT_EQ(replaced.key, String("cannotRemove"));
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, cursed.handle);
  // Nor does it move to another slot.
  const ActionResult moved = actor.moveItemToSlot(cursed.handle, Actor::hand2Slot);
  EXPECT_EQ(moved.key, String("cannotRemove"));
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, cursed.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
}

// A hand's item moved onto a slot whose item cannot leave goes into the
// pack instead; an actor without a pack keeps it in the hand it came from
// rather than losing it.
TEST(ActorEquipment, AnItemMovedOntoAFixedSlotGoesToThePackOrStaysWhereItWas) {
  for (const bool pack : {true, false}) {
    SCOPED_TRACE(pack);
    ActorWorld w;
    TestActor& actor = w.actor();
    if (!pack) actor.inventory.clear();
    Weapon& cursed = w.weapon("Knife", 1.0f);
    cursed.removable = false;
    Weapon& pistol = w.weapon("Pistol", 10.0f);
    actor.handSlots[Actor::hand1Slot].item = pistol.handle;
    actor.handSlots[Actor::hand2Slot].item = cursed.handle;
    const ActionResult moved = actor.moveItemToSlot(pistol.handle, Actor::hand2Slot);
    EXPECT_EQ(actor.handSlots[Actor::hand2Slot].item, cursed.handle);
    if (pack) {
      EXPECT_EQ(moved.flags, 0);
      EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
      ASSERT_EQ(actor.getItems().size(), 1u);
      EXPECT_EQ(actor.getItems().front().get()->itemType, String("Pistol"));
    } else {
      EXPECT_NE(moved.flags, 0);
      EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, pistol.handle);
    }
  }
}

TEST(ActorEquipment, ABracedStanceLendsTwoPointsOfStrengthToABigGun) {
  ActorWorld w;
  const struct {
    std::int32_t strength;
    const char* posture;
    bool perk;
    const char* skill;
    const char* key;
  } cases[] = {
      {5, "Stand", true, "bigGuns", "badRequirements"},
      {6, "Stand", true, "bigGuns", ""},
      {6, "Crouch", true, "bigGuns", "badRequirements"},
      {6, "Stand", false, "bigGuns", "badRequirements"},
      {6, "Stand", true, "energyWeapons", ""},
      {6, "Stand", true, "smallGuns", "badRequirements"},
      {8, "Crouch", false, "bigGuns", ""},
      // A race whose table allows any strength: the two points lent stop
      // at the top of the range.
      {INT32_MAX, "Stand", true, "bigGuns", ""},
      {INT32_MAX - 1, "Stand", true, "energyWeapons", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.posture) + " " + c.skill + " " + std::to_string(c.strength));
    TestActor& actor = w.actor();
    actor.posture = c.posture;
    actor.attributes.base.perks[Perks::bracing] = c.perk ? 1 : 0;
    setStat(actor, Stats::strength, c.strength);
    actor.attributes.effective.perks[Perks::bracing] = c.perk ? 1 : 0;
    Weapon& gun = w.weapon("Heavy", 20.0f);
    gun.modes[0].weaponSkill = c.skill;
    gun.requirements.stats[Stats::strength] = 8;
    EXPECT_EQ(actor.canEquip(gun.handle).key, String(c.key));
    // The strength lent is given back.
    EXPECT_EQ(actor.attributes.effective.stats[Stats::strength], c.strength);
  }
}

TEST(ActorEquipment, BrokenItemsAndCrippledLimbsRefuseTheItemsThatNeedThem) {
  ActorWorld w;
  const struct {
    const char* location;
    int slot;  // 0, 1, 2 the slots; 3 the first unarmed attack, 4 the second
    bool broken;
    bool rabid;
    const char* key;
  } cases[] = {
      {"", 0, true, false, "brokenItem"},
      {"Left Arm", 0, false, false, "leftArmBroken"},
      {"Right Arm", 1, false, false, "rightArmBroken"},
      {"Right Arm", 0, false, false, ""},
      {"Left Arm", 2, false, false, ""},
      {"Left Arm", 3, false, false, "leftArmBroken"},
      {"Left Leg", 4, false, false, "legBroken"},
      {"Right Leg", 4, false, false, "legBroken"},
      {"Left Arm", 0, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " " + std::to_string(c.slot));
    TestActor& actor = w.actor();
    if (*c.location != '\0')
      actor.crippledLocations = static_cast<std::uint16_t>(1u << Tables::hitLocationIndex(c.location));
    actor.attributes.base.oTraits.flags[OTraits::rabid] = c.rabid;
    actor.attributes.recompute();
    Weapon& item = w.weapon("Knife", 1.0f);
    item.broken = c.broken ? 1 : 0;
    if (c.slot < 3) actor.handSlots[c.slot].item = item.handle;
    if (c.slot == 3) actor.unarmedSlot1 = item.handle;
    if (c.slot == 4) actor.unarmedSlot2 = item.handle;
    EXPECT_EQ(actor.canEquip(item.handle).key, String(c.key));
  }
}

TEST(ActorEquipment, ReachIsOneUnitPastTheBoxesGapAndTheInteractionRangeFourWithSight) {
  const struct {
    float apart;
    bool reach;
  } cases[] = {{0.0f, true}, {1.2f, true}, {1.5f, true}, {1.6f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apart);
    ActorWorld w;
    TestActor& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f});
    TestActor& other = w.actor(Vec3{10.0f + c.apart, 0.0f, 10.0f});
    ASSERT_EQ(actor.box.x1 - actor.box.x0, 2);
    ASSERT_EQ(actor.box.z1 - actor.box.z0, 2);
    EXPECT_FLOAT_EQ(actor.gapTo(other.handle), 0.5f);
    EXPECT_EQ(actor.canReach(other.handle), c.reach);
    EXPECT_EQ(actor.checkReach(other.handle).flags, 0);
  }
  ActorWorld w;
  TestActor& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  TestActor& far = w.actor(Vec3{14.6f, 0.0f, 10.0f});
  EXPECT_EQ(actor.checkReach(far.handle).key, String("outOfRange"));
}

TEST(ActorEquipment, TakingOutOfHandOrInventoryAndTheTimedEffects) {
  ActorWorld w;
  TestActor& actor = w.actor();
  EntityHandle stack;
  actor.addItem(w.item("coins", 9).handle, stack, 9, false);
  Weapon& knife = w.weapon("Knife", 1.0f);
  actor.handSlots[Actor::hand2Slot].item = knife.handle;
  EntityHandle out;
  ASSERT_EQ(actor.transferItem(stack, out, 4).flags, 0);
  EXPECT_EQ(out.get()->getCount(), 4);
  EXPECT_EQ(stack.get()->getCount(), 5);
  ASSERT_EQ(actor.transferItem(knife.handle, out, 4).flags, 0);
  EXPECT_EQ(out, knife.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  EXPECT_EQ(actor.transferItem(knife.handle, out, 1).flags, ActionResult::BadItem);

  Collectable& pill = w.item("pill");
  Collectable& salve = w.item("salve");
  actor.addTimedEffect(pill.handle);
  actor.addTimedEffect(salve.handle);
  actor.addTimedEffect(pill.handle);
  actor.addTimedEffect(EntityHandle());
  EXPECT_EQ(actor.effectLinks.size(), 3u);
  actor.removeTimedEffect(pill.handle);
  ASSERT_EQ(actor.effectLinks.size(), 1u);
  EXPECT_EQ(actor.effectLinks.front(), salve.handle);
}

TEST(ActorEquipment, AHandGivesUpItsLastGrenadeOrTakesAFreshOneFromTheInventory) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& grenade = w.weapon("Grenade", 8.0f);
  grenade.displayName = "grenade";
  actor.handSlots[Actor::hand1Slot].item = grenade.handle;
  EntityHandle out;
  ASSERT_EQ(actor.releaseHandSlot(Actor::hand1Slot, out).flags, 0);
  EXPECT_EQ(out, grenade.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());

  Weapon& next = w.weapon("Grenade", 8.0f);
  next.displayName = "grenade";
  actor.handSlots[Actor::hand1Slot].item = next.handle;
  Weapon& spares = w.weapon("Grenade", 8.0f);
  spares.displayName = "grenade";
  spares.count = 3;
  EntityHandle stack;
  actor.addItem(spares.handle, stack, 3, false);
  ASSERT_EQ(actor.releaseHandSlot(Actor::hand1Slot, out).flags, 0);
  EXPECT_EQ(out, next.handle);
  EntityHandle fresh = actor.handSlots[Actor::hand1Slot].item;
  ASSERT_TRUE(fresh.isValid());
  EXPECT_NE(fresh, next.handle);
  EXPECT_NE(fresh, stack);
  EXPECT_EQ(fresh.get()->getCount(), 1);
  EXPECT_EQ(stack.get()->getCount(), 2);
}

// A hand may hold a stack (a mission or character file puts three knives
// in it): giving up the hand for a throw or a use lets one item go and the
// hand keeps the rest, whether or not the pack holds more of them.
TEST(ActorEquipment, AHandHoldingAStackGivesUpOneItemAndKeepsTheRest) {
  const struct { std::int32_t inPack; } cases[] = {{0}, {2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inPack);
    ActorWorld w;
    TestActor& actor = w.actor();
    Weapon& knives = w.weapon("Knife", 8.0f);
    knives.displayName = "knife";
    knives.count = 3;
    actor.handSlots[Actor::hand1Slot].item = knives.handle;
    EntityHandle stack;
    if (c.inPack > 0) {
      Weapon& spares = w.weapon("Knife", 8.0f);
      spares.displayName = "knife";
      spares.count = c.inPack;
      actor.addItem(spares.handle, stack, c.inPack, false);
    }
    EntityHandle out;
    ASSERT_EQ(actor.releaseHandSlot(Actor::hand1Slot, out).flags, 0);
    w.world().drainRemovalQueue();
    // The knife that goes is the one the hand held (a throw's flight names
    // it); the rest is a stack of its own in the hand.
    EXPECT_EQ(out, knives.handle);
    EXPECT_EQ(knives.count, 1);
    EntityHandle rest = actor.handSlots[Actor::hand1Slot].item;
    ASSERT_TRUE(rest.isValid());
    EXPECT_NE(rest, knives.handle);
    EXPECT_EQ(rest.get()->getCount(), 2);
    if (c.inPack > 0) {
      EXPECT_EQ(stack.get()->getCount(), c.inPack);
    }
  }
}

// With room in the entity table for the item split off the stack but not
// for the fresh one in the hand, the stack keeps its item: none is lost.
TEST(ActorEquipment, AFullEntityTableLeavesTheStackWholeWhenAHandIsReleased) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& held = w.weapon("Grenade", 8.0f);
  held.displayName = "grenade";
  actor.handSlots[Actor::hand1Slot].item = held.handle;
  Weapon& spares = w.weapon("Grenade", 8.0f);
  spares.displayName = "grenade";
  spares.count = 3;
  EntityHandle stack;
  actor.addItem(spares.handle, stack, 3, false);
  FullEntityTable full(w.world(), 1);
  ReportCapture warnings;
  EntityHandle out;
  ASSERT_EQ(actor.releaseHandSlot(Actor::hand1Slot, out).flags, 0);
  EXPECT_EQ(out, held.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
  w.world().drainRemovalQueue();
  std::int32_t grenades = 0;
  for (EntityHandle item : actor.getItems()) grenades += item.get()->getCount();
  EXPECT_EQ(grenades, 3);
}

// A hand refilled from the pack lends the fresh item's Effect as the one
// it gave up lent it: once while it is held, taken back once when it goes.
// An item that cannot leave its hand is not replaced, and the pack keeps
// what it would have given.
TEST(ActorEquipment, ARefilledHandLendsItsEffectOnceAndAFixedHandTakesNothing) {
  const struct { bool removable; } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removable);
    ActorWorld w;
    TestActor& actor = w.actor();
    const auto charm = [&](std::int32_t count) -> Collectable& {
      Collectable& made = w.item("charm", count);
      made.effect.temporaryEffect = true;
      made.effect.stats[Stats::luck] = 2;
      made.removable = c.removable;
      return made;
    };
    // What the items lend is in the actor's modifier layer.
    const std::int32_t& lent = actor.attributes.modifiers.stats[Stats::luck];
    Collectable& held = charm(1);
    held.takeOffMap();
    EntityHandle none;
    ASSERT_EQ(actor.equipFromSlot(held.handle, none, Actor::hand1Slot, false).flags, 0);
    ASSERT_EQ(lent, 2);
    EntityHandle stack;
    ASSERT_EQ(actor.addItem(charm(3).handle, stack, 3, false).flags, 0);
    // Every charm there is, wherever it is: none is made or lost.
    const auto charms = [&] {
      std::int32_t total = 0;
      for (const World::EntityEntry& entry : w.world().entities)
        if (entry.entity != nullptr && entry.entity != w.world().nullEntity &&
            entry.entity->pendingRemoval == 0 && entry.entity->displayName == String("charm"))
          total += entry.entity->getCount();
      return total;
    };
    ASSERT_EQ(charms(), 4);

    EntityHandle out;
    const ActionResult released = actor.releaseHandSlot(Actor::hand1Slot, out);
    w.world().drainRemovalQueue();
    if (!c.removable) {
      EXPECT_EQ(released.key, String("cannotRemove"));
      EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, held.handle);
      EXPECT_EQ(stack.get()->getCount(), 3);
      EXPECT_EQ(charms(), 4);
      EXPECT_EQ(lent, 2);
      continue;
    }
    ASSERT_EQ(released.flags, 0);
    EXPECT_EQ(out, held.handle);
    EXPECT_EQ(stack.get()->getCount(), 2);
    const EntityHandle fresh = actor.handSlots[Actor::hand1Slot].item;
    ASSERT_TRUE(fresh.isValid());
    EXPECT_NE(fresh, held.handle);
    EXPECT_EQ(charms(), 4);
    EXPECT_EQ(lent, 2);
    ASSERT_EQ(actor.unequipSlot(Actor::hand1Slot, out).flags, 0);
    EXPECT_EQ(lent, 0);
  }
}

// A saved game or mission whose actor links as its inventory some other
// entity (another character, a crate, the actor itself): the actor carries
// nothing then and takes nothing in, and what the link names is neither
// counted as its own nor destroyed with it.
TEST(ActorEquipment, OwnsOnlyAnInventory) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& bystander = w.actor(Vec3{14.0f, 0.0f, 10.0f});
  Weapon& pistol = w.weapon("Pistol", 10.0f);
  EntityHandle carried;
  ASSERT_EQ(bystander.addItem(pistol.handle, carried, 1, false).flags, 0);
  Crate& crate = Crate::make();
  for (EntityHandle link : {bystander.handle, crate.handle, actor.handle}) {
    SCOPED_TRACE(link.index);
    actor.inventory = link;
    EXPECT_TRUE(actor.getItems().empty());
    EXPECT_FALSE(actor.containsItem(carried));
    EXPECT_EQ(actor.getWeight(), 0.0f);
    EXPECT_FALSE(actor.ownsEntity(link));
    Weapon& spare = w.weapon("Pistol", 10.0f);
    EntityHandle out;
    EXPECT_NE(actor.addItem(spare.handle, out, 1, false).flags, 0);
    EXPECT_EQ(bystander.getItems().size(), 1u);
    EXPECT_NE(actor.removeItem(carried, out, 1).flags, 0);
    EXPECT_TRUE(bystander.containsItem(carried));
  }
  const EntityHandle kept = bystander.handle;
  const EntityHandle gone = actor.handle;
  actor.inventory = kept;
  actor.destroy();
  w.world().drainRemovalQueue();
  EXPECT_FALSE(EntityHandle(gone).isValid());
  EXPECT_TRUE(EntityHandle(kept).isValid());
  EXPECT_TRUE(EntityHandle(carried).isValid());
}

// A saved game whose actor names, in its slots, unarmed attacks or timed
// effects, what is not its own: another character, a box, its own pack,
// an item its pack or another slot holds, a dose running on someone else.
// Loaded, the actor forgets those links: it does not wield, drop or hand
// over such a thing, nor destroy it with itself.
TEST(ActorEquipment, LinksToWhatIsNotItsOwnAreForgottenOnLoading) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& bystander = w.actor(Vec3{14.0f, 0.0f, 10.0f});
  Crate& crate = Crate::make();
  Weapon& knife = w.weapon("Knife", 1.0f);
  knife.takeOffMap();
  EntityHandle carried;
  ASSERT_EQ(actor.addItem(w.weapon("Pistol", 10.0f).handle, carried, 1, false).flags, 0);
  Collectable& dose = w.item("dose");
  dose.takeOffMap();
  dose.setAttached(actor.handle);
  Collectable& theirs = w.item("their dose");
  theirs.takeOffMap();
  theirs.setAttached(bystander.handle);

  actor.handSlots[Actor::hand1Slot].item = knife.handle;
  actor.handSlots[Actor::hand2Slot].item = knife.handle;
  actor.handSlots[Actor::armourSlot].item = bystander.handle;
  actor.handSlots[Actor::hand1Slot].overrideItem = crate.handle;
  actor.unarmedSlot1 = actor.inventory;
  actor.unarmedSlot2 = carried;
  actor.effectLinks = {bystander.handle, dose.handle, theirs.handle};
  loadingSavedGame = true;
  actor.postLoad();
  loadingSavedGame = false;

  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, knife.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  EXPECT_TRUE(actor.handSlots[Actor::armourSlot].item.isNull());
  EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].overrideItem.isNull());
  EXPECT_TRUE(actor.unarmedSlot1.isNull());
  EXPECT_TRUE(actor.unarmedSlot2.isNull());
  EXPECT_EQ(actor.effectLinks, (EntityHandleList{dose.handle}));
  EXPECT_TRUE(actor.containsItem(carried));

  const EntityHandle others[] = {bystander.handle, crate.handle, theirs.handle};
  actor.destroy();
  w.world().drainRemovalQueue();
  for (EntityHandle other : others) EXPECT_TRUE(other.isValid());
}

// A damaged saved game may list one item with two actors: in both packs,
// in one's pack and the other's hand, in both hands. The actor first in
// the table keeps it; the later one lets go of its link with an error, so
// it neither wields nor carries the item, nor destroys it with itself
// while the first still holds it.
TEST(ActorEquipment, AnItemListedWithTwoActorsStaysWithTheFirst) {
  enum class Place { pack, hand };
  const struct {
    const char* name;
    Place first;
    Place later;
  } cases[] = {
      {"two packs", Place::pack, Place::pack},
      {"a pack, then a hand", Place::pack, Place::hand},
      {"a hand, then a pack", Place::hand, Place::pack},
      {"two hands", Place::hand, Place::hand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    TestActor& first = w.actor();
    TestActor& later = w.actor(Vec3{14.0f, 0.0f, 10.0f});
    ASSERT_LT(first.handle.index, later.handle.index);
    Collectable& charm = w.item("charm");
    charm.unique = true;
    charm.effect.temporaryEffect = true;
    charm.effect.stats[Stats::luck] = 2;
    charm.takeOffMap();
    const EntityHandle shared = charm.handle;
    EntityHandle out;
    if (c.first == Place::pack)
      ASSERT_EQ(first.addItem(shared, out, 1, false).flags, 0);
    else
      ASSERT_EQ(first.equipFromSlot(shared, out, Actor::hand1Slot, false).flags, 0);
    if (c.later == Place::pack)
      Inventory::of(later.inventory)->items.push_back(shared);
    else
      later.handSlots[Actor::hand1Slot].item = shared;

    const auto holds = [&shared](TestActor& actor) {
      return actor.containsItem(shared) || actor.handSlots[Actor::hand1Slot].item == shared;
    };
    ReportCapture errors;
    loadingSavedGame = true;
    w.world().postLoadEntities();
    loadingSavedGame = false;
    EXPECT_TRUE(holds(first));
    EXPECT_FALSE(holds(later));
    EXPECT_EQ(errors.countContaining("held elsewhere") + errors.countContaining("no item of its own"), 1u);

    // The later actor takes off what it wields: nothing is taken back from
    // what the charm lends the first.
    later.unequipSlot(Actor::hand1Slot, out);
    EXPECT_EQ(later.attributes.modifiers.stats[Stats::luck], 0);
    const EntityHandle gone = later.handle;
    later.destroy();
    w.world().drainRemovalQueue();
    EXPECT_FALSE(EntityHandle(gone).isValid());
    ASSERT_TRUE(EntityHandle(shared).isValid());
    EXPECT_TRUE(holds(first));
  }
}

// A saved game whose actor names as its sneak marker another character or
// another actor's marker: the link is forgotten, so that the actor neither
// counts as hidden nor destroys what it names when it stops sneaking or is
// destroyed. Its own marker is kept.
TEST(ActorEquipment, ASneakLinkToWhatIsNotItsOwnMarkerIsForgottenOnLoading) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  w.writeUnarmedWeapons();
  TestActor& actor = w.actor();
  TestActor& bystander = w.actor(Vec3{14.0f, 0.0f, 10.0f});
  bystander.setSneaking(true);
  ASSERT_TRUE(bystander.sneakLink.isValid());
  actor.setSneaking(true);
  const EntityHandle own = actor.sneakLink;
  ASSERT_TRUE(own.isValid());
  loadingSavedGame = true;
  actor.postLoad();
  EXPECT_EQ(actor.sneakLink, own);

  for (EntityHandle other : {bystander.handle, bystander.sneakLink}) {
    SCOPED_TRACE(other.index);
    actor.sneakLink = other;
    actor.postLoad();
    EXPECT_TRUE(actor.sneakLink.isNull());
    actor.setSneaking(false);
    EXPECT_TRUE(other.isValid());
  }
  loadingSavedGame = false;
  actor.sneakLink = bystander.handle;
  loadingSavedGame = true;
  actor.postLoad();
  loadingSavedGame = false;
  const EntityHandle kept = bystander.handle;
  actor.destroy();
  w.world().drainRemovalQueue();
  EXPECT_TRUE(EntityHandle(kept).isValid());
}

// An actor's entity file that embeds something other than an inventory
// (a damaged file) leaves no stray entity: the actor, which no longer owns
// such a link, would never destroy it. The actor is given a fresh pack.
// The writer of such a file: it counts whatever its link names as its own,
// so the link is written inline.
class OwnsItsLink : public TestActor {
 public:
  static OwnsItsLink& make() { return *static_cast<OwnsItsLink*>(finishCreate(new OwnsItsLink, true)); }
  void getOwnedEntities(EntityHandleList& owned) override {
    TestActor::getOwnedEntities(owned);
    if (inventory.isValid() && Inventory::of(inventory) == nullptr) owned.push_back(inventory);
  }
};

TEST(ActorEquipment, AnEmbeddedInventoryThatIsNoneGoes) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  w.writeUnarmedWeapons();
  OwnsItsLink& writer = OwnsItsLink::make();
  auto& stray = *static_cast<GenericItem*>(GenericItem::classType.create(true));
  stray.displayName = "Stray";
  writer.inventory.get()->destroy();
  writer.inventory = stray.handle;
  const std::string bytes = item_test::taggedBytes(writer);
  ASSERT_TRUE(item_test::hasRecord(bytes, "Inventory"));

  const auto liveStrays = [&w] { return item_test::liveNamed(w.world(), "Stray"); };
  TestActor& copy = w.actor();
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  copy.postLoad();
  EXPECT_EQ(liveStrays(), 1u);
  EXPECT_NE(Inventory::of(copy.inventory), nullptr);
  Weapon& pistol = w.weapon("Pistol", 10.0f);
  EntityHandle in;
  EXPECT_EQ(copy.addItem(pistol.handle, in, 1, false).flags, 0);
}

// Likewise what an entity file embeds for a slot or an unarmed attack that
// is no item: made for that link alone, it goes with the link.
TEST(ActorEquipment, AnEmbeddedSlotOrUnarmedAttackThatIsNoItemGoes) {
  ActorWorld w;
  TestActor& writer = w.actor();
  const auto stray = [] {
    Inventory& made = *Inventory::create();
    made.displayName = "Stray";
    return made.handle;
  };
  writer.handSlots[Actor::hand2Slot].item = stray();
  writer.unarmedSlot1 = stray();
  const std::string bytes = item_test::taggedBytes(writer);
  ASSERT_TRUE(item_test::hasRecord(bytes, "Hand2"));
  ASSERT_TRUE(item_test::hasRecord(bytes, "unarmedSlot1"));

  const auto liveStrays = [&w] { return item_test::liveNamed(w.world(), "Stray"); };
  ASSERT_EQ(liveStrays(), 2u);
  TestActor& copy = w.actor();
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  copy.postLoad();
  EXPECT_EQ(liveStrays(), 2u);
  EXPECT_TRUE(copy.handSlots[Actor::hand2Slot].item.isNull());
  EXPECT_TRUE(copy.unarmedSlot1.isNull());
}

}  // namespace
