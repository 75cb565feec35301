// An inventory in its files: the tagged item list round trip, the rule
// that only a game played alone reads the stored list, the template read
// that adds through addItem, and the summary "Items" of the editor passes
// with the copy pass's rebuild from entity files (paths from data stay in
// the data folders).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/world/world_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;

struct Listed {
  std::string name;
  std::int32_t count;
  friend bool operator==(const Listed&, const Listed&) = default;
};

std::vector<Listed> listed(EntityHandleList items) {
  std::vector<Listed> out;
  for (EntityHandle item : items) out.push_back({item.get()->displayName.text(), item.get()->getCount()});
  return out;
}

// Three stacks, listed c×3, b×2, a×1.
RulesActor& porterOfThree(ItemWorld& w) {
  RulesActor& actor = w.actor();
  EntityHandle held;
  actor.addItem(w.item("a", 1).handle, held, 1, false);
  actor.addItem(w.item("b", 2).handle, held, 2, false);
  actor.addItem(w.item("c", 3).handle, held, 3, false);
  return actor;
}

TEST(InventoryStream, AListWrittenTaggedReadsBackInItsOrder) {
  ItemWorld w;
  RulesActor& actor = porterOfThree(w);
  const std::string bytes = item_test::itemFileBytes(actor.handle);
  EntityHandle read = item_test::readItemFile(bytes);
  ASSERT_TRUE(read.isValid());
  auto& copy = static_cast<RulesActor&>(*read.get());
  ASSERT_NE(copy.inventory, actor.inventory);
  const std::vector<Listed> expected = {{"c", 3}, {"b", 2}, {"a", 1}};
  EXPECT_EQ(listed(copy.getItems()), expected);
  // Counts of one are the default and are not written.
  EXPECT_TRUE(item_test::hasRecord(bytes, "IListSz"));
  EXPECT_TRUE(item_test::hasRecord(bytes, "ILinkCnt0"));
  EXPECT_TRUE(item_test::hasRecord(bytes, "ILinkCnt1"));
  EXPECT_FALSE(item_test::hasRecord(bytes, "ILinkCnt2"));
  EXPECT_TRUE(item_test::hasRecord(bytes, "ILink2"));
  // An empty inventory writes no size.
  Inventory& empty = w.inventory();
  EXPECT_FALSE(item_test::hasRecord(item_test::taggedBytes(empty), "IListSz"));
}

TEST(InventoryStream, OnlyAGamePlayedAloneReadsTheStoredList) {
  struct Case {
    const char* what;
    std::uint8_t started;
    std::uint8_t multiplayer;
    std::size_t listed;
  };
  const Case cases[] = {
      {"single player", 1, 0, 3},
      {"not started (the editor)", 0, 0, 0},
      {"a network game", 1, 1, 0},
      {"a network lobby", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    const std::string bytes = item_test::itemFileBytes(porterOfThree(w).handle);
    w.world().singlePlayer = c.started;
    w.world().multiplayer = c.multiplayer;
    EntityHandle read = item_test::readItemFile(bytes);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.get()->getItems().size(), c.listed);
  }
}

// A character file carrying a great many stacks, read into an entity
// table with room for the character and a few of them: the stacks read
// until the first that the table refuses, and no more are tried, so the
// full table is reported a bounded number of times however long the list.
TEST(InventoryStream, AFullTableEndsTheListAtTheFirstRefusedStack) {
  ItemWorld w;
  RulesActor& porter = w.actor();
  constexpr int stacks = 300;
  for (int i = 0; i < stacks; ++i) {
    EntityHandle held;
    const std::string name = "stack " + std::to_string(i);
    ASSERT_EQ(porter.addItem(w.item(name.c_str(), 1).handle, held, 1, false).flags, 0);
  }
  const std::string bytes = item_test::itemFileBytes(porter.handle);
  // The entries the character takes without its stacks.
  const std::string bareBytes = item_test::itemFileBytes(w.actor().handle);
  const std::size_t before = freeEntries(w.world());
  EntityHandle bare = item_test::readItemFile(bareBytes);
  ASSERT_TRUE(bare.isValid());
  const std::size_t perCharacter = before - freeEntries(w.world());
  constexpr std::size_t fitting = 5;
  FullEntityTable full(w.world(), perCharacter + fitting);
  ReportCapture warnings;
  EntityHandle read = item_test::readItemFile(bytes);
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(read.get()->getItems().size(), fitting);
  std::size_t refused = 0;
  for (const std::string& text : warnings.texts())
    if (text.find("The entity table is full") != std::string::npos) ++refused;
  EXPECT_GE(refused, 1u);
  EXPECT_LE(refused, 2u);
  EXPECT_LE(warnings.texts().size(), 4u);
}

// Writes the item's file at the path with the given name, count and weight.
void writeItem(ItemWorld& w, const char* path, const char* name, float weight) {
  Collectable& model = w.item(name, 1, weight);
  ASSERT_TRUE(w.writeItemFile(path, model));
  model.destroy();
}

// A porter's template: a gem, then coins×4, both from their files.
void writePorterTemplate(ItemWorld& w) {
  writeItem(w, "entities/items/coins.ent", "coins", 0.5f);
  writeItem(w, "entities/items/gem.ent", "gem", 0.1f);
  RulesActor& model = w.actor();
  EntityHandle held;
  model.addItem(loadEntityFile("entities/items/gem.ent"), held, 1, false);
  EntityHandle coins = loadEntityFile("entities/items/coins.ent");
  coins.get()->setCount(4);
  model.addItem(coins, held, 4, false);
  ASSERT_TRUE(w.writeItemFile("entities/test/porter.ent", model));
  model.destroy();
}

TEST(InventoryStream, ATemplateAddsItsStacksThroughAddItem) {
  ItemWorld w;
  writePorterTemplate(w);
  RulesActor& porter = w.actor();
  EntityHandle coins = loadEntityFile("entities/items/coins.ent");
  coins.get()->setCount(3);
  static_cast<Collectable*>(coins.get())->weight = 9.0f;
  EntityHandle held;
  porter.addItem(coins, held, 3, false);
  static_cast<Collectable*>(held.get())->weight = 9.0f;
  porter.entPath = "entities/test/porter.ent";
  ReportCapture warnings;
  applyEntityPathOverride(&porter);
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
  // The coins merged into the held stack, which took its own template's
  // weight again; the gem came in first, as added items do.
  const std::vector<Listed> expected = {{"gem", 1}, {"coins", 7}};
  EXPECT_EQ(listed(porter.getItems()), expected);
  EXPECT_TRUE(held.isValid());
  EXPECT_EQ(static_cast<Collectable*>(held.get())->weight, 0.5f);
  EXPECT_FALSE(entityOverride);
}

// The gems and coins a character carries, whatever the stacks.
std::pair<std::int32_t, std::int32_t> gemsAndCoins(EntityHandle character) {
  std::pair<std::int32_t, std::int32_t> counts{0, 0};
  for (const Listed& stack : listed(character.get()->getItems())) {
    if (stack.name == "gem") counts.first += stack.count;
    if (stack.name == "coins") counts.second += stack.count;
  }
  return counts;
}

// A character loaded from its file in a game played alone carries the
// stacks the file lists, once each, and so does the same character stored
// (as between missions) and read back again and again: its own file is
// not read over it to add them a second time.
TEST(InventoryStream, ACharacterFromItsFileOrStoredCarriesEachStackOnce) {
  ItemWorld w;
  writePorterTemplate(w);
  EntityHandle character = loadEntityFile("entities/test/porter.ent");
  ASSERT_TRUE(character.isValid());
  EXPECT_EQ(character.get()->entPath, "entities/test/porter.ent");
  EXPECT_EQ(gemsAndCoins(character), (std::pair<std::int32_t, std::int32_t>{1, 4}));
  for (int stored = 1; stored <= 3; ++stored) {
    SCOPED_TRACE(stored);
    character = item_test::readItemFile(item_test::itemFileBytes(character));
    ASSERT_TRUE(character.isValid());
    EXPECT_EQ(character.get()->entPath, "entities/test/porter.ent");
    EXPECT_EQ(gemsAndCoins(character), (std::pair<std::int32_t, std::int32_t>{1, 4}));
  }
  EXPECT_EQ(character.get()->getItems().size(), 2u);
  EXPECT_FALSE(entityOverride);
  EXPECT_FALSE(entityCarriesStoredStacks);
}

TEST(InventoryStream, AStackATemplateCannotAddIsReportedAndDestroyed) {
  ItemWorld w;
  writePorterTemplate(w);
  // The coins' count in the template becomes -1.
  std::string bytes = w.tree.read("entities/test/porter.ent");
  std::string record("\x09\x00\x00\x00ILinkCnt0\x03\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00", 25);
  const std::size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + 21, 4, std::string("\xff\xff\xff\xff", 4));
  w.tree.write("entities/test/porter.ent", bytes);

  RulesActor& porter = w.actor();
  porter.entPath = "entities/test/porter.ent";
  const std::size_t entriesBefore = w.world().entriesInUse;
  ReportCapture warnings;
  applyEntityPathOverride(&porter);
  EXPECT_EQ(warnings.countContaining("trying to add less than 1 item to inventory"), 1u);
  ASSERT_EQ(warnings.countContaining("failed to add stream item to inventory"), 1u);
  EXPECT_EQ(warnings.last(),
            "game/entity/usable/inventory(365): warning: failed to add stream item to inventory\n");
  EXPECT_EQ(listed(porter.getItems()), (std::vector<Listed>{{"gem", 1}}));
  // The refused stack went with the removals: only the gem is left alive
  // of what the template made.
  w.world().drainRemovalQueue();
  std::size_t collectables = 0;
  for (std::size_t i = entriesBefore; i < w.world().entriesInUse; ++i) {
    Entity* entity = w.world().entities[i].entity;
    if (entity != nullptr && entity->nullFlag == 0 && entity->isCollectable()) ++collectables;
  }
  EXPECT_EQ(collectables, 1u);
}

// The number of the "Items" field on the inventory's sheet.
std::int32_t itemsFieldNumber(Inventory& inventory, InventoryList* shown = nullptr) {
  std::vector<FieldDescriptor> sheet;
  describeEntityFields(inventory, sheet, false);
  for (std::size_t i = 0; i < sheet.size(); ++i)
    if (sheet[i].name == "Items") {
      if (shown != nullptr) *shown = sheet[i].entries;
      return static_cast<std::int32_t>(i);
    }
  return -1;
}

TEST(InventoryStream, TheEditorSeesTheSummaryAndACopyRebuildsFromIt) {
  ItemWorld w;
  writeItem(w, "entities/items/coins.ent", "coins", 0.5f);
  writeItem(w, "entities/items/gem.ent", "gem", 0.1f);
  Inventory& inventory = w.inventory();
  EntityHandle held;
  EntityHandle coins = loadEntityFile("entities/items/coins.ent");
  coins.get()->setCount(6);
  coins.get()->setNonLootableCount(2);
  inventory.addItem(coins, held, 6, false);
  held.get()->setNonLootableCount(2);
  inventory.addItem(w.item("pebble").handle, held, 1, false);
  EntityHandle pebble = held;

  InventoryList shown;
  const std::int32_t number = itemsFieldNumber(inventory, &shown);
  ASSERT_GE(number, 0);
  const InventoryList summary = {{"", 1, 0}, {"entities/items/coins.ent", 6, 2}};
  EXPECT_EQ(shown, summary);
  EXPECT_EQ(inventory.listSummary(), summary);

  FieldDescriptor source;
  source.entries = {{"entities/items/gem.ent", 3, 1},
                    {"../../etc/passwd", 1, 0},
                    {"/etc/passwd", 1, 0},
                    {"entities/items/missing.ent", 2, 0},
                    {"entities/items/coins.ent", 0, 0},
                    {"entities/items/coins.ent", 4, 0}};
  FieldDescriptor target;
  ReportCapture warnings;
  copyEntityField(inventory, number, &target, &source, false);
  EXPECT_EQ(target.entries, summary);
  // The paths that leave the data folders are refused by name.
  EXPECT_EQ(warnings.countContaining("../../etc/passwd"), 1u);
  EXPECT_EQ(warnings.countContaining("/etc/passwd"), 2u);
  EXPECT_EQ(warnings.countContaining("trying to add less than 1 item to inventory"), 1u);
  // What it held went; the rest came from the files.
  EXPECT_FALSE(pebble.isValid());
  const std::vector<Listed> expected = {{"coins", 4}, {"gem", 3}};
  EXPECT_EQ(listed(inventory.getItems()), expected);
  EXPECT_EQ(inventory.getItems().back().get()->getNonLootableCount(), 1);
}

TEST(InventoryStream, AChecksumWalkWritesAnEmptySummary) {
  ItemWorld w;
  RulesActor& actor = porterOfThree(w);
  Inventory& inventory = static_cast<Inventory&>(*actor.inventory.get());
  StringFile first, second;
  {
    BOStream out(true, &first);
    inventory.writeChecksumFields(out);
  }
  EntityHandle held;
  inventory.addItem(w.item("d", 4).handle, held, 4, false);
  {
    BOStream out(true, &second);
    inventory.writeChecksumFields(out);
  }
  EXPECT_EQ(first.string(), second.string());
  EXPECT_EQ(inventory.getItems().size(), 4u);
}

}  // namespace
