// The least items: stacks that split and merge, the inventory's add and
// remove with their refusals and reports, its item, tag and weight
// answers, an inventory carried in an entity file, and the two commands a
// player gives a weapon.

#include <gtest/gtest.h>

#include <limits>

#include "tests/game/entity/actor_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

bool reported(const ReportCapture& warnings, const char* text) {
  for (const std::string& line : warnings.texts())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::int32_t countOf(Inventory& inventory) {
  std::int32_t total = 0;
  for (EntityHandle item : inventory.getItems()) total += item.get()->getCount();
  return total;
}

TEST(Inventory, AddRefusesCountsBelowOneAndWhatIsNoItem) {
  ActorWorld w;
  Inventory& inventory = *Inventory::create();
  Collectable& coins = w.item("coins", 5);
  EntityHandle out;
  {
    ReportCapture warnings;
    const ActionResult result = inventory.addItem(coins.handle, out, 0, false);
    EXPECT_EQ(result.flags, 0x001);
    EXPECT_EQ(result.key, "badCount");
    EXPECT_TRUE(reported(warnings, "trying to add less than 1 item to inventory"));
  }
  {
    ReportCapture warnings;
    Entity& rock = *Entity::classType.create(true);
    EXPECT_EQ(inventory.addItem(rock.handle, out, 1, false).flags, ActionResult::BadItem);
    EXPECT_TRUE(reported(warnings, "trying to add non-collectable to inventory"));
  }
  EXPECT_EQ(inventory.addItem(EntityHandle(), out, 1, false).flags, ActionResult::BadItem);
  EXPECT_TRUE(inventory.getItems().empty());
  EXPECT_EQ(coins.count, 5);
}

TEST(Inventory, AStackMergesIntoALikeOneOrComesInAsACopy) {
  ActorWorld w;
  Inventory& inventory = *Inventory::create();
  Collectable& held = w.item("coins", 4);
  EntityHandle out;
  ASSERT_EQ(inventory.addItem(held.handle, out, 4, false).flags, 0);
  // All four: a copy is listed, off the map, and the emptied stack goes.
  EXPECT_NE(out, held.handle);
  EXPECT_FALSE(held.handle.isValid());
  EntityHandle listed = out;
  EXPECT_FALSE(listed.get()->isOnMap());
  EXPECT_EQ(listed.get()->getCount(), 4);

  // Three of a like stack of ten merge into the listed one.
  Collectable& more = w.item("coins", 10);
  ASSERT_EQ(inventory.addItem(more.handle, out, 3, false).flags, 0);
  EXPECT_EQ(out, listed);
  EXPECT_EQ(listed.get()->getCount(), 7);
  EXPECT_EQ(more.count, 7);
  EXPECT_EQ(inventory.getItems().size(), 1u);

  // Another kind is listed first.
  Collectable& gem = w.item("gem", 2);
  ASSERT_EQ(inventory.addItem(gem.handle, out, 1, false).flags, 0);
  EXPECT_EQ(inventory.getItems().front(), out);
  EXPECT_EQ(gem.count, 1);
  EXPECT_EQ(countOf(inventory), 8);

  // A unique item comes in whole, itself.
  Collectable& key = w.item("key");
  key.unique = true;
  ASSERT_EQ(inventory.addItem(key.handle, out, 1, false).flags, 0);
  EXPECT_EQ(out, key.handle);
  EXPECT_TRUE(inventory.containsItem(key.handle));
  EXPECT_FALSE(key.isOnMap());
}

// A like stack that the held one cannot count on top of its own (a
// damaged file's count near the top of the range) comes in as a stack of
// its own: every item is still there.
TEST(Inventory, AStackTooLargeToMergeComesInOfItsOwn) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  ActorWorld w;
  Inventory& inventory = *Inventory::create();
  EntityHandle held;
  ASSERT_EQ(inventory.addItem(w.item("coins", top - 3).handle, held, top - 3, false).flags, 0);
  Collectable& more = w.item("coins", 10);
  EntityHandle out;
  ASSERT_EQ(inventory.addItem(more.handle, out, 10, false).flags, 0);
  EXPECT_NE(out, held);
  EXPECT_EQ(held.get()->getCount(), top - 3);
  EXPECT_EQ(out.get()->getCount(), 10);
  EXPECT_EQ(inventory.getItems().size(), 2u);
}

TEST(Inventory, RemoveSplitsTheCountOffAHeldStack) {
  ActorWorld w;
  Inventory& inventory = *Inventory::create();
  EntityHandle stack;
  inventory.addItem(w.item("coins", 9).handle, stack, 9, false);
  EntityHandle taken;
  ASSERT_EQ(inventory.removeItem(stack, taken, 4).flags, 0);
  EXPECT_NE(taken, stack);
  EXPECT_EQ(taken.get()->getCount(), 4);
  EXPECT_EQ(stack.get()->getCount(), 5);
  EXPECT_FALSE(inventory.containsItem(taken));

  {
    // Too many, or fewer than one: the whole stack.
    ReportCapture warnings;
    ASSERT_EQ(inventory.removeItem(stack, taken, 50).flags, 0);
    EXPECT_TRUE(reported(warnings, "remove count was not consistent with item count"));
    EXPECT_EQ(taken.get()->getCount(), 5);
    EXPECT_TRUE(inventory.getItems().empty());
  }
  {
    ReportCapture warnings;
    EXPECT_EQ(inventory.removeItem(taken, taken, 1).flags, ActionResult::BadItem);
    EXPECT_TRUE(reported(warnings, "trying to remove non-existant item from inventory"));
  }
  EntityHandle more;
  inventory.addItem(w.item("coins", 3).handle, more, 3, false);
  const ActionResult none = inventory.removeItem(more, taken, 0);
  EXPECT_EQ(none.key, "badCount");
  EXPECT_EQ(more.get()->getCount(), 3);
  {
    ReportCapture warnings;
    ASSERT_EQ(inventory.removeItem(more, taken, -2).flags, 0);
    EXPECT_EQ(taken.get()->getCount(), 3);
  }
  // A unique item leaves the list itself.
  Collectable& key = w.item("key");
  key.unique = true;
  EntityHandle held;
  inventory.addItem(key.handle, held, 1, false);
  ASSERT_EQ(inventory.removeItem(key.handle, taken, 1).flags, 0);
  EXPECT_EQ(taken, key.handle);
  EXPECT_FALSE(inventory.containsItem(key.handle));
}

TEST(Inventory, ItemTagAndWeight) {
  ActorWorld w;
  Inventory& inventory = *Inventory::create();
  Collectable& bolts = w.item("bolts", 5);
  bolts.weight = 1.5f;
  bolts.nonLootableCount = 2;
  bolts.tagName = "ammo";
  EntityHandle held;
  inventory.addItem(bolts.handle, held, 5, false);
  // A stack weighs its lootable items; the copy keeps none of them
  // non-lootable.
  EXPECT_FLOAT_EQ(held.get()->getWeight(), 1.5f * 3.0f);
  EXPECT_FLOAT_EQ(inventory.getWeight(), 1.5f * 3.0f);
  EXPECT_TRUE(inventory.findItemTagged("ammo"));
  EXPECT_FALSE(inventory.findItemTagged(""));
  EXPECT_FALSE(inventory.findItemTagged("food"));
  EXPECT_TRUE(inventory.hasItem(held));
  EXPECT_FALSE(inventory.hasItem(EntityHandle()));
  inventory.destroyItems();
  EXPECT_TRUE(inventory.getItems().empty());
  EXPECT_FALSE(held.isValid());
}

TEST(Inventory, AnActorsItemsTravelInItsEntityFile) {
  ActorWorld w;
  // The stored list is read in a game being played alone.
  w.world().singlePlayer = 1;
  TestActor& actor = w.actor();
  EntityHandle held;
  ASSERT_EQ(actor.addItem(w.item("coins", 6).handle, held, 6, false).flags, 0);
  ASSERT_EQ(actor.addItem(w.item("gem", 1).handle, held, 1, false).flags, 0);
  EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(actor.handle));
  ASSERT_TRUE(read.isValid());
  auto* copy = static_cast<Actor*>(read.get());
  ASSERT_NE(copy->inventory, actor.inventory);
  EntityHandleList items = copy->getItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.front().get()->displayName, "gem");
  EXPECT_EQ(items.back().get()->displayName, "coins");
  EXPECT_EQ(items.back().get()->getCount(), 6);
}

TEST(Inventory, StacksMergeOnlyWithTheirLike) {
  ActorWorld w;
  Collectable& a = w.item("coins", 3);
  struct Case {
    const char* what;
    void (*change)(Collectable&);
    bool merges;
  };
  const Case cases[] = {
      {"alike", [](Collectable&) {}, true},
      {"another name", [](Collectable& b) { b.displayName = "gems"; }, false},
      {"another type", [](Collectable& b) { b.itemType = "Gold"; }, false},
      {"another tag", [](Collectable& b) { b.tagName = "loot"; }, false},
      {"another file", [](Collectable& b) { b.entPath = "entities/coins.ent"; }, false},
      {"broken", [](Collectable& b) { b.broken = 1; }, false},
      {"unique", [](Collectable& b) { b.unique = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collectable& b = w.item("coins", 2);
    c.change(b);
    EXPECT_EQ(a.canMergeWith(b.handle), c.merges);
  }
  EXPECT_FALSE(a.canMergeWith(Entity::classType.create(true)->handle));
  a.unique = true;
  EXPECT_FALSE(a.canMergeWith(w.item("coins", 2).handle));
  a.unique = false;
  // Merging more than the other stack holds moves all of it.
  Collectable& two = w.item("coins", 2);
  ReportCapture warnings;
  EXPECT_TRUE(a.merge(two.handle, 9));
  EXPECT_TRUE(reported(warnings, "trying to merge more items than exist"));
  EXPECT_EQ(a.count, 5);
  EXPECT_FALSE(two.handle.isValid());
  EXPECT_FALSE(a.merge(a.handle, 1));
  EXPECT_TRUE(reported(warnings, "trying to merge with self - this is bad"));
  EXPECT_TRUE(a.split(0).isNull());
  EXPECT_TRUE(a.split(-3).isNull());
}

TEST(Weapon, TheFireModeCyclesRoundItsEnabledModesAndTheCalledShotFollowsTheMode) {
  ActorWorld w;
  Weapon& weapon = w.weapon("Rifle", 20.0f);
  weapon.modes[1].enabled = true;
  weapon.modes[2].enabled = true;
  weapon.modes[4].enabled = true;  // after a disabled mode: not counted
  Command cycle;
  cycle.opcode = static_cast<std::uint8_t>(CommandType::CycleFireMode);
  const std::int32_t forwards[] = {1, 2, 0, 1};
  for (std::int32_t want : forwards) {
    weapon.doAction(cycle);
    EXPECT_EQ(weapon.currentMode, want);
  }
  cycle.setFlag(0, true);
  const std::int32_t backwards[] = {0, 2, 1};
  for (std::int32_t want : backwards) {
    weapon.doAction(cycle);
    EXPECT_EQ(weapon.currentMode, want);
  }
  Command shot;
  shot.opcode = static_cast<std::uint8_t>(CommandType::SetCalledShot);
  shot.setValue(1);
  weapon.doAction(shot);
  EXPECT_FALSE(weapon.targeted);  // the mode allows none
  weapon.modes[1].canCallShot = true;
  weapon.doAction(shot);
  EXPECT_TRUE(weapon.targeted);
  shot.setValue(0);
  weapon.doAction(shot);
  EXPECT_FALSE(weapon.targeted);
  // Other commands are not the weapon's.
  Command other;
  other.opcode = static_cast<std::uint8_t>(CommandType::Move);
  weapon.doAction(other);
  EXPECT_EQ(weapon.currentMode, 1);
  // A holder with the fast-shot trait never calls a shot.
  TestActor& holder = w.actor();
  weapon.setTargeted(true);
  EXPECT_TRUE(weapon.isAimedShot(holder.handle));
  holder.attributes.base.oTraits.flags[OTraits::fastShot] = true;
  holder.attributes.recompute();
  EXPECT_FALSE(weapon.isAimedShot(holder.handle));
}

}  // namespace
