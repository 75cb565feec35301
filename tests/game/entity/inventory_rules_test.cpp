// An inventory's rules: add and remove with their refusals (an item it does
// not hold is never split; a count below one never reaches a merge),
// validation, the tag and weight queries, the change stamp and its owned
// items.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/entity/entity_registry.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;

// Builds the whole report line, prefix and final newline included, because the tests compare it
// for equality with the last captured text. A change to the prefix or to the number in it fails
// each test that uses this helper.
std::string inventoryErrorLine(const char* text) {
  // An inventory has no Display Name of its own.
  return std::string("game/entity/entity(1297): warning: Inventory: : ") + text + "\n";
}

// Reads the counts through getItems(), which leaves out stacks that are gone, so it can differ
// from the raw items list. After a removal of 5 of 5 below, items still has one node while this
// returns nothing. A test that cares about the raw nodes has to read items.size() before calling
// this.
std::vector<std::int32_t> listedCounts(Inventory& inventory) {
  std::vector<std::int32_t> counts;
  for (EntityHandle item : inventory.getItems()) counts.push_back(item.get()->getCount());
  return counts;
}

TEST(InventoryRules, AddMergesIntoAHeldStackOrListsTheSplitFirst) {
  struct Case {
    const char* what;
    bool heldStack;  // a like stack of 2 is held already
    bool unique;
    std::int32_t sourceCount;
    std::int32_t added;
    bool outIsHeld;            // the out handle is the held stack
    bool outIsSource;          // the out handle is the item itself
    std::int32_t sourceAfter;  // -1: destroyed
    std::vector<std::int32_t> listed;
  };
  // In the first row a held stack of 2 takes 3 and becomes 5, and the source keeps 10 - 3 = 7. The
  // fifth row has the same name and a held stack too, but the unique item stays apart, so two
  // stacks are listed, {1, 2}.
  const Case cases[] = {
      {"3 of 10 onto a like stack", true, false, 10, 3, true, false, 7, {5}},
      {"all 10 onto a like stack", true, false, 10, 10, true, false, -1, {12}},
      {"all 10, nothing like it", false, false, 10, 10, false, false, -1, {10}},
      {"4 of 10, nothing like it", false, false, 10, 4, false, false, 6, {4}},
      {"a unique item", true, true, 1, 1, false, true, 1, {1, 2}},
      {"a unique item, whatever the count", false, true, 3, 1, false, true, 3, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Inventory& inventory = w.inventory();
    EntityHandle held;
    if (c.heldStack) {
      ASSERT_EQ(inventory.addItem(w.item("coins", 2).handle, held, 2, false).flags, 0);
    }
    Collectable& source = w.item("coins", c.sourceCount);
    // Set before the add, since it is what keeps this item from merging into the held coins
    // although the names are equal.
    source.unique = c.unique;
    EntityHandle sourceHandle = source.handle;
    EntityHandle out;
    // The capture starts after the setup, so only reports of the add under test are counted.
    ReportCapture warnings;
    const ActionResult result = inventory.addItem(sourceHandle, out, c.added, false);
    EXPECT_EQ(result.flags, 0);
    EXPECT_TRUE(result.thing.isNull());
    // A unique stack split for fewer than it holds warns, and comes in whole.
    if (c.unique && c.added < c.sourceCount) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(),
                "game/entity/collectable/collectable(63): warning: trying to split a unique item\n");
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    if (c.outIsHeld) {
      EXPECT_EQ(out, held);
    } else if (c.outIsSource) {
      EXPECT_EQ(out, sourceHandle);
    } else {
      // Neither the held stack nor the source: the count was split into a new entity. That holds
      // even when all 10 are added with nothing like them held, where the source is destroyed and
      // the new stack carries the 10.
      EXPECT_NE(out, sourceHandle);
    }
    // New stacks go first.
    EXPECT_EQ(inventory.getItems().front(), c.outIsHeld ? held : out);
    if (c.sourceAfter < 0) {
      EXPECT_FALSE(sourceHandle.isValid());
    } else {
      // The source reference is read on the next line, so the test has to stop here if the entity
      // is gone.
      ASSERT_TRUE(sourceHandle.isValid());
      EXPECT_EQ(source.count, c.sourceAfter);
    }
    EXPECT_EQ(listedCounts(inventory), c.listed);
  }
}

// New stacks are listed newest first however the list keeps its nodes,
// across many additions, a merge and a removal in between.
TEST(InventoryRules, ManyNewStacksAreListedNewestFirst) {
  ItemWorld w;
  Inventory& inventory = w.inventory();
  // A plain model of the list, changed by hand in step with the inventory and compared with it
  // after each addition.
  std::vector<EntityHandle> expected;  // newest first
  for (int i = 0; i < 70; ++i) {
    const std::string name = "stack " + std::to_string(i);
    EntityHandle held;
    ASSERT_EQ(inventory.addItem(w.item(name.c_str(), 3).handle, held, 3, false).flags, 0);
    expected.insert(expected.begin(), held);
    // With stacks 0 to 20 added, stack 20 stands at place 0 and stack 5 at 20 - 5 = 15. The merge
    // must return that stack and leave it in its place, so the model is not changed here.
    if (i == 20) {
      EntityHandle merged;
      inventory.addItem(w.item("stack 5", 2).handle, merged, 2, false);
      EXPECT_EQ(merged, expected[15]);
    }
    // Place 3 now holds stack 37, with a count of 3, so removing 3 empties it and it leaves the
    // middle of the list. The handle is passed on before the model erases it. What was taken
    // belongs to no inventory any more and is destroyed here.
    if (i == 40) {
      EntityHandle taken;
      inventory.removeItem(expected[3], taken, 3);
      expected.erase(expected.begin() + 3);
      taken.get()->destroy();
    }
    const EntityHandleList listed = inventory.getItems();
    ASSERT_EQ(std::vector<EntityHandle>(listed.begin(), listed.end()), expected) << "after " << i;
  }
}

// Adding passes over held stacks of another display name without asking
// them the stacking test: every class's test must refuse those, and take a
// like stack of the same name where the class stacks at all.
TEST(InventoryRules, NoItemClassStacksItemsOfAnotherDisplayName) {
  ItemWorld w;
  int itemClasses = 0;
  int stackingClasses = 0;
  for (Entity::ClassType* type : entityRegistry()) {
    Entity* held = type->create(true);
    // A class that gives no entity is passed over, and one whose entity is no item is destroyed
    // again and not counted.
    if (held == nullptr) continue;
    if (!held->isCollectable()) {
      held->destroy();
      continue;
    }
    SCOPED_TRACE(type->getName().text());
    ++itemClasses;
    Entity* alike = type->create(true);
    Entity* other = type->create(true);
    ASSERT_NE(alike, nullptr);
    ASSERT_NE(other, nullptr);
    held->displayName = "stack";
    alike->displayName = "stack";
    // One letter longer than the held name, so a stacking test that compared only the beginning of
    // the names would be caught.
    other->displayName = "stacks";
    // Asked in both directions, because either entity could be the held one when the other is
    // added.
    EXPECT_FALSE(held->canMergeWith(other->handle));
    EXPECT_FALSE(other->canMergeWith(held->handle));
    if (held->canMergeWith(alike->handle)) ++stackingClasses;
    held->destroy();
    alike->destroy();
    other->destroy();
  }
  // Without these two counts the test would also pass if the registry gave no items, or if every
  // class refused every merge.
  EXPECT_GT(itemClasses, 0);
  EXPECT_GT(stackingClasses, 0);
}

TEST(InventoryRules, AddStopsAtOnceForBadCountsAndNonItems) {
  struct Case {
    const char* what;
    std::int32_t count;
    bool collectable;
    bool resolves;
    std::int32_t flags;
    const char* key;
    const char* error;
  };
  const Case cases[] = {
      {"count 0", 0, true, true, 0x001, "badCount", "trying to add less than 1 item to inventory"},
      {"count -3", -3, true, true, 0x001, "badCount", "trying to add less than 1 item to inventory"},
      {"not an item", 1, false, true, ActionResult::BadItem, "",
       "trying to add non-collectable to inventory"},
      {"nothing", 1, true, false, ActionResult::BadItem, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Inventory& inventory = w.inventory();
    EntityHandle held;
    inventory.addItem(w.item("coins", 4).handle, held, 4, false);
    // A change made now would stamp 70 + 1 = 71, so finding 5 at the end shows that the refused
    // add did not count as a change.
    w.world().frameCount = 70;
    inventory.changeStamp = 5;
    // A like stack that a negative count would merge into.
    Collectable& source = w.item("coins", 6);
    // An entity of the base class resolves but is not collectable, which separates a wrong kind of
    // entity from a handle that names nothing.
    EntityHandle item = c.collectable ? source.handle : Entity::classType.create(true)->handle;
    // The null handle gets the same BadItem flag as the non-item, but its row expects no report at
    // all.
    if (!c.resolves) item = EntityHandle();
    ReportCapture warnings;
    EntityHandle out;
    const ActionResult result = inventory.addItem(item, out, c.count, false);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, c.key);
    EXPECT_TRUE(out.isNull());
    if (c.error != nullptr) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), inventoryErrorLine(c.error));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    // A refusal must come before any arithmetic on the counts. Merging -3 into the held 4 would
    // leave 1 there and raise this source from 6 to 9.
    EXPECT_EQ(source.count, 6);
    EXPECT_EQ(listedCounts(inventory), std::vector<std::int32_t>{4});
    EXPECT_EQ(inventory.changeStamp, 5);
  }
}

TEST(InventoryRules, RemoveSplitsTheCountOffAHeldStack) {
  struct Case {
    const char* what;
    bool unique;
    std::int32_t removed;
    std::int32_t takenCount;
    bool takenIsHeld;
    std::int32_t heldAfter;  // -1: destroyed
    std::size_t nodesAfter;  // before the next query
    std::vector<std::int32_t> listed;
    const char* error;
  };
  // A count above the stack's or below zero is reported and then takes the whole stack: both 9 and
  // -1 of 5 give 5. A unique item is never split, so the held entity itself comes out and its node
  // leaves at once, while an emptied ordinary stack leaves its node for the next query to drop.
  const Case cases[] = {
      {"2 of 5", false, 2, 2, false, 3, 1, {3}, nullptr},
      {"5 of 5", false, 5, 5, false, -1, 1, {}, nullptr},
      {"9 of 5", false, 9, 5, false, -1, 1, {}, "remove count was not consistent with item count"},
      {"-1 of 5", false, -1, 5, false, -1, 1, {}, "remove count was not consistent with item count"},
      {"a unique item", true, 5, 5, true, 5, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Inventory& inventory = w.inventory();
    Collectable& stack = w.item("bolts", 5);
    stack.unique = c.unique;
    stack.nonLootableCount = 2;
    EntityHandle held;
    ASSERT_EQ(inventory.addItem(stack.handle, held, 5, false).flags, 0);
    // Set again on the held stack, because the add split the bolts into a new entity and the value
    // given to the source is not relied on to follow.
    held.get()->setNonLootableCount(2);
    ReportCapture warnings;
    EntityHandle taken;
    const ActionResult result = inventory.removeItem(held, taken, c.removed);
    EXPECT_EQ(result.flags, 0);
    EXPECT_TRUE(result.thing.isNull());
    ASSERT_TRUE(taken.isValid());
    EXPECT_EQ(taken == held, c.takenIsHeld);
    EXPECT_EQ(taken.get()->getCount(), c.takenCount);
    // The held stack had 2, so 0 shows that removal does not pass the number on. For the unique
    // item the taken entity is the very one that had the 2, so removal has to clear it there.
    EXPECT_EQ(taken.get()->getNonLootableCount(), 0);
    // Has to stand before listedCounts and containsItem, since those queries would drop the
    // leftover node this line counts.
    EXPECT_EQ(inventory.items.size(), c.nodesAfter);
    if (c.heldAfter < 0) {
      EXPECT_FALSE(held.isValid());
    } else {
      ASSERT_TRUE(held.isValid());
      EXPECT_EQ(held.get()->getCount(), c.heldAfter);
    }
    EXPECT_EQ(listedCounts(inventory), c.listed);
    EXPECT_FALSE(inventory.containsItem(taken) && !c.takenIsHeld);
    if (c.error != nullptr) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), inventoryErrorLine(c.error));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
  ItemWorld w;
  Inventory& inventory = w.inventory();
  EntityHandle held;
  inventory.addItem(w.item("bolts", 5).handle, held, 5, false);
  EntityHandle taken;
  ReportCapture warnings;
  // Zero is treated unlike -1 or 9: it is refused with badCount, without a report, and the stack
  // keeps its 5.
  const ActionResult none = inventory.removeItem(held, taken, 0);
  EXPECT_EQ(none.flags, 0x001);
  EXPECT_EQ(none.key, "badCount");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(held.get()->getCount(), 5);
}

TEST(InventoryRules, RemovingAnItemHeldElsewhereTakesNothingFromItsHolder) {
  ItemWorld w;
  Inventory& mine = w.inventory();
  Inventory& theirs = w.inventory();
  EntityHandle theirStack;
  theirs.addItem(w.item("coins", 8).handle, theirStack, 8, false);
  EntityHandle myStack;
  mine.addItem(w.item("gems", 2).handle, myStack, 2, false);
  Collectable& onTheFloor = w.item("bolts", 4);
  // Taken after all the setup, so a stack split off by a refused removal would show up as one more
  // entry.
  const std::size_t entitiesBefore = w.world().entriesInUse;
  w.world().frameCount = 9;
  mine.changeStamp = 3;
  // Two ways of not being held here: the first stack lies in another inventory, the second in
  // none.
  for (EntityHandle item : {theirStack, onTheFloor.handle}) {
    ReportCapture warnings;
    EntityHandle out;
    // Asks for 3, fewer than either stack has, so a split would be possible. The list has to be
    // checked before anything is taken, or the other holder would lose 3 of its 8.
    const ActionResult result = mine.removeItem(item, out, 3);
    EXPECT_EQ(result.flags, ActionResult::BadItem);
    EXPECT_TRUE(out.isNull());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.last(), inventoryErrorLine("trying to remove non-existant item from inventory"));
  }
  EXPECT_EQ(theirStack.get()->getCount(), 8);
  EXPECT_EQ(onTheFloor.count, 4);
  EXPECT_EQ(w.world().entriesInUse, entitiesBefore);  // nothing was split off
  EXPECT_EQ(mine.changeStamp, 3);
  EXPECT_EQ(listedCounts(mine), std::vector<std::int32_t>{2});
  EXPECT_EQ(listedCounts(theirs), std::vector<std::int32_t>{8});
}

TEST(InventoryRules, ValidateDropsWhatIsGoneAndDestroysEmptyStacks) {
  ItemWorld w;
  Inventory& inventory = w.inventory();
  EntityHandle a, b, c;
  inventory.addItem(w.item("a", 1).handle, a, 1, false);
  inventory.addItem(w.item("b", 2).handle, b, 2, false);
  inventory.addItem(w.item("c", 3).handle, c, 3, false);
  a.get()->destroy();
  // Unlike the destroyed stack, this one still exists, so validation has to destroy it as well as
  // drop its entry.
  b.get()->setCount(0);
  // Pushed straight into the list, because addItem refuses a null handle.
  inventory.items.push_back(EntityHandle());
  ReportCapture warnings;
  inventory.validate();
  ASSERT_EQ(inventory.items.size(), 1u);
  EXPECT_EQ(inventory.items.front(), c);
  EXPECT_FALSE(b.isValid());
  // Three entries are dropped but one report is expected, the one for the emptied stack. The
  // destroyed stack and the null handle go silently.
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.last(), inventoryErrorLine("inventory list item was invalid"));
}

// The held-stack check resolves the list against the World's table in one
// walk: over every kind of bad entry it answers, reports and drops exactly
// what validating first and then looking gives.
TEST(InventoryRules, TheHeldStackCheckGivesWhatValidatingFirstGives) {
  enum class Bad { none, destroyed, pastTheTable, nullHandle, notAnItem, emptied };
  const std::pair<const char*, Bad> kinds[] = {
      {"none bad", Bad::none},
      {"a destroyed stack", Bad::destroyed},
      {"an index past the table", Bad::pastTheTable},
      {"the null handle", Bad::nullHandle},
      {"an entity that is no item", Bad::notAnItem},
      {"an emptied stack", Bad::emptied},
  };
  for (const auto& [what, kind] : kinds) {
    SCOPED_TRACE(what);
    ItemWorld w;
    struct Outcome {
      bool held;
      std::size_t listed;
      std::size_t warnings;
    };
    // The same list in two inventories: one asks the check, the other
    // validates and then looks.
    auto run = [&, kind = kind](Inventory& inventory, bool check) {
      EntityHandle first, second;
      inventory.addItem(w.item("first", 1).handle, first, 1, false);
      inventory.addItem(w.item("second", 2).handle, second, 2, false);
      // Stays null for the null handle kind, which therefore needs no branch below.
      EntityHandle bad;
      if (kind == Bad::destroyed) {
        bad = w.item("gone", 1).handle;
        bad.get()->destroy();
        // destroy() only queues the entity. Draining the queue carries the removal out, so the
        // list is left with a handle to something already gone from the world.
        w.world().drainRemovalQueue();
      } else if (kind == Bad::pastTheTable) {
        // Built from numbers instead of taken from an entity, so the walk has to check the index
        // against the table's size before it reads an entry.
        bad = EntityHandle(1, 60000);
      } else if (kind == Bad::notAnItem) {
        bad = Inventory::create()->handle;
      } else if (kind == Bad::emptied) {
        bad = w.item("empty", 1).handle;
        bad.get()->setCount(0);
      }
      // The list is second, first, so the bad entry goes between them and the walk meets it before
      // it reaches the stack it is asked for. It is inserted directly because addItem would not
      // let such an entry in.
      if (kind != Bad::none) inventory.items.insert(std::next(inventory.items.begin()), bad);
      ReportCapture warnings;
      bool held = false;
      if (check) {
        held = inventory.containsItem(first);
      } else {
        inventory.validate();
        held = std::find(inventory.items.begin(), inventory.items.end(), first) != inventory.items.end();
      }
      return Outcome{held, inventory.items.size(), warnings.count()};
    };
    const Outcome checked = run(w.inventory(), true);
    const Outcome validated = run(*Inventory::create(), false);
    // Comparing the two runs alone would also pass if both were wrong in the same way, so the
    // answer and the length of 2 are checked against fixed values too.
    EXPECT_TRUE(checked.held);
    EXPECT_EQ(checked.held, validated.held);
    EXPECT_EQ(checked.listed, 2u);
    EXPECT_EQ(checked.listed, validated.listed);
    EXPECT_EQ(checked.warnings, validated.warnings);
  }
}

// The queries check the list in the walk that answers them and validate
// first only where an entry is bad: wherever the bad entry stands (before
// the stack an item merges into, after it, last), the answer, the errors,
// the dropped entries and the stamp are those of validating first.
TEST(InventoryRules, AQueryOverABadEntryValidatesFirstWhereverItStands) {
  enum class Query { add, contains, weight };
  struct Case {
    const char* what;
    Query query;
    int badAt;  // list place of the emptied stack; -1: none
    // Stacks of an item class of their own instead of the plain item: the
    // walk asks the class instead of reading the count.
    bool ownClass = false;
  };
  const Case cases[] = {
      {"add, none bad", Query::add, -1},
      {"add, bad first", Query::add, 0},
      {"add, bad after the stack", Query::add, 2},
      {"add, bad last", Query::add, 3},
      {"contains, none bad", Query::contains, -1},
      {"contains, bad last", Query::contains, 3},
      {"contains, bad first, own class", Query::contains, 0, true},
      {"contains, bad last, own class", Query::contains, 3, true},
      {"weight, none bad", Query::weight, -1},
      {"weight, bad last", Query::weight, 3},
      {"weight, bad first", Query::weight, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    w.world().frameCount = 40;
    Inventory& inventory = w.inventory();
    // Listed: d, c, b, a (newest first), weighing 4, 3, 2, 1 each.
    std::vector<EntityHandle> listed(4);
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
      EntityHandle held;
      const EntityHandle stack =
          c.ownClass ? w.testItem(names[i], 2).handle : w.item(names[i], 2, static_cast<float>(i + 1)).handle;
      inventory.addItem(stack, held, 2, false);
      // Turns the order of adding into the list place: "a", added first, ends at 3 and "d" at 0.
      // Later checks can then use badAt and the list place as the same index.
      listed[static_cast<std::size_t>(3 - i)] = held;
    }
    if (c.badAt >= 0) listed[static_cast<std::size_t>(c.badAt)].get()->setCount(0);
    // The four adds have already stamped 41, so the stamp is cleared to tell whether the query
    // itself sets it again.
    inventory.changeStamp = 0;
    ReportCapture warnings;
    if (c.query == Query::add) {
      // Merges into "c", the second listed.
      Collectable& more = w.item("c", 5);
      EntityHandle out;
      EXPECT_EQ(inventory.addItem(more.handle, out, 3, false).flags, 0);
      EXPECT_EQ(out, listed[1]);
      // The held 2 take 3 of the 5 offered, which makes 5 here and leaves 2 in the source.
      EXPECT_EQ(listed[1].get()->getCount(), 5);
      EXPECT_EQ(more.count, 2);
    } else if (c.query == Query::contains) {
      // This first call meets the bad entry and drops it. The two calls after it walk a list
      // already put right, which is why one warning is expected for all three.
      EXPECT_TRUE(inventory.containsItem(listed[1]));
      EXPECT_EQ(inventory.containsItem(listed[3]), c.badAt != 3);
      EXPECT_EQ(inventory.containsItem(listed[0]), c.badAt != 0);
    } else {
      // Each stack holds 2, so the weights 4, 3, 2 and 1 count double. With the first entry bad
      // the sum is 6 + 4 + 2 = 12. Such small whole numbers are exact in a float, so equality can
      // be asked for.
      const float kept[] = {8.0f, 6.0f, 4.0f, 2.0f};
      float sum = 0.0f;
      for (int i = 0; i < 4; ++i)
        if (i != c.badAt) sum += kept[i];
      EXPECT_EQ(inventory.getWeight(), sum);
    }
    EXPECT_EQ(inventory.items.size(), c.badAt >= 0 ? 3u : 4u);
    if (c.badAt >= 0) {
      EXPECT_FALSE(listed[static_cast<std::size_t>(c.badAt)].isValid());
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), inventoryErrorLine("inventory list item was invalid"));
    } else {
      EXPECT_EQ(warnings.count(), 0u);
    }
    // Validation that drops an entry stamps the change, as does a merge.
    EXPECT_EQ(inventory.changeStamp, c.badAt >= 0 || c.query == Query::add ? 41 : 0);
  }
}

TEST(InventoryRules, FindItemTaggedAndHoldingQueries) {
  ItemWorld w;
  Inventory& inventory = w.inventory();
  EntityHandle untagged, key;
  inventory.addItem(w.item("rock").handle, untagged, 1, false);
  Collectable& keyItem = w.item("key");
  keyItem.tagName = "vault";
  // A unique item comes in as itself and not as a split, so the tag set on this entity is the one
  // the inventory searches.
  keyItem.unique = true;
  inventory.addItem(keyItem.handle, key, 1, false);
  struct Case {
    const char* tag;
    bool found;
  };
  // The empty tag finds nothing even though the rock has no tag, and a match needs the whole tag
  // in the same case.
  const Case cases[] = {{"", false}, {"vault", true}, {"Vault", false}, {"vaul", false}, {"door", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(inventory.findItemTagged(c.tag), c.found);
  }
  EXPECT_TRUE(inventory.containsItem(key));
  EXPECT_TRUE(inventory.hasItem(untagged));
  EXPECT_FALSE(inventory.holdsItem(untagged));  // nothing is in a hand
  EXPECT_FALSE(inventory.containsItem(EntityHandle()));
  EntityHandle stale = untagged;
  // Keeps the index and changes only the serial, so a check that compared indexes alone would
  // wrongly find the rock.
  stale.serial ^= 0x5555;
  EXPECT_FALSE(inventory.containsItem(stale));
}

TEST(InventoryRules, WeightIsSummedInListOrderInSinglePrecision) {
  ItemWorld w;
  Inventory& inventory = w.inventory();
  EntityHandle held;
  // Added last, listed first: heavy, light, light.
  inventory.addItem(w.item("c", 1, 3.0f).handle, held, 1, false);
  inventory.addItem(w.item("b", 1, 3.0f).handle, held, 1, false);
  inventory.addItem(w.item("a", 1, 1.0e8f).handle, held, 1, false);
  // Volatile makes each partial sum a stored float. Floats near 1.0e8 are 8 apart, so adding 3
  // rounds back to 1.0e8 both times. Adding 3 + 3 first, or summing in double, gives 6 more, which
  // rounds up to 100000008.
  volatile float sum = 0.0f;
  for (float weight : {1.0e8f, 3.0f, 3.0f}) sum = sum + weight;
  EXPECT_EQ(inventory.getWeight(), sum);
  // In another order, or in double precision, the sum differs.
  EXPECT_NE(static_cast<float>(1.0e8 + 3.0 + 3.0), static_cast<float>(sum));
  // Stacks weigh their lootable items.
  Collectable& bolts = w.item("bolts", 5, 1.5f);
  bolts.nonLootableCount = 2;
  Inventory& other = w.inventory();
  other.addItem(bolts.handle, held, 5, false);
  held.get()->setNonLootableCount(2);
  // 5 bolts less 2 that are not lootable leave 3, and 3 × 1.5 = 4.5.
  EXPECT_EQ(other.getWeight(), 4.5f);
  EXPECT_EQ(w.inventory().getWeight(), 0.0f);
}

TEST(InventoryRules, ChangesStampTheFrameAfterTheCurrentOne) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and get the world, the
    // inventory and the held stack as arguments.
    void (*change)(ItemWorld& w, Inventory& inventory, EntityHandle held);
    bool stamped;
  };
  const Case cases[] = {
      {"an add",
       [](ItemWorld& w, Inventory& inventory, EntityHandle) {
         EntityHandle out;
         inventory.addItem(w.item("gems").handle, out, 1, false);
       },
       true},
      {"a merge",
       [](ItemWorld& w, Inventory& inventory, EntityHandle) {
         EntityHandle out;
         inventory.addItem(w.item("coins", 2).handle, out, 1, false);
       },
       true},
      {"a remove",
       [](ItemWorld&, Inventory& inventory, EntityHandle held) {
         EntityHandle out;
         inventory.removeItem(held, out, 1);
       },
       true},
      {"a validate that drops an entry",
       [](ItemWorld&, Inventory& inventory, EntityHandle held) {
         held.get()->destroy();
         inventory.validate();
       },
       true},
      {"a validate that drops nothing",
       [](ItemWorld&, Inventory& inventory, EntityHandle) { inventory.validate(); }, false},
      {"a query", [](ItemWorld&, Inventory& inventory, EntityHandle) { inventory.getWeight(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Inventory& inventory = w.inventory();
    EntityHandle held;
    inventory.addItem(w.item("coins", 3).handle, held, 3, false);
    // Set after the first add, so the stamp expected from a change is 41 + 1 = 42, and the 7 below
    // can only survive if nothing was stamped.
    w.world().frameCount = 41;
    inventory.changeStamp = 7;
    c.change(w, inventory, held);
    EXPECT_EQ(inventory.changeStamp, c.stamped ? 42 : 7);
  }
}

TEST(InventoryRules, OwnsItsItemsAndDestroysThemWithItself) {
  ItemWorld w;
  Inventory& inventory = w.inventory();
  EntityHandle a, b;
  inventory.addItem(w.item("a").handle, a, 1, false);
  inventory.addItem(w.item("b").handle, b, 1, false);
  EntityHandle goneAlready = a;
  // The destroyed item's entry is still in the list, as nothing has validated it yet, and
  // getOwnedEntities has to leave it out.
  goneAlready.get()->destroy();
  EntityHandleList owned;
  inventory.getOwnedEntities(owned);
  EXPECT_EQ(owned, EntityHandleList{b});
  // Destroying the inventory destroys what it holds; a second destroy of an
  // item already queued does nothing.
  EntityHandle own = inventory.handle;
  inventory.destroy();
  EXPECT_FALSE(own.isValid());
  EXPECT_FALSE(b.isValid());
  EXPECT_TRUE(inventory.items.empty());
  // The reference may still be used after destroy() because the removal is only queued. Both this
  // call and the check above it have to come before the queue is drained.
  inventory.destroyItems();
  w.world().drainRemovalQueue();
}

}  // namespace
