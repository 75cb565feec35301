// The streams of the skill tools, consumables, books and geigers: every
// field round-trips under its stored key (the consumable's effect groups
// "Effect[0]".."Effect[2]" and "Addiction"), what is not streamed comes
// back at its default, the skill consumable's "skillType" is its Item Type
// a second time, entity files read back through the class registry, and a
// record cut anywhere reads without harm. The seed corpus of the fuzz
// target consumable_stream is the writers' output of the same items: a
// byte naming the class, then its tagged record; the test checks the
// corpus (with KEZ_WRITE_GOLDEN set it writes it anew).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/entity/collectable/book.h"
#include "game/entity/collectable/consumable.h"
#include "game/entity/collectable/geiger.h"
#include "game/entity/collectable/skill_tools.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;

// The classes in the order of the fuzz target's first byte.
Entity::ClassType* const usableItemClasses[] = {
    &Lockpick::classType,   &RepairObject::classType, &SkillConsumable::classType,
    &Consumable::classType, &Book::classType,         &::Geiger::classType};

template <typename Item>
Item& made() {
  return *static_cast<Item*>(Item::classType.create(true));
}

// One item of each class with every field off its default.
std::vector<Entity*> itemsOffTheirDefaults() {
  auto& pick = made<Lockpick>();
  pick.electronic = true;
  pick.displayName = "Pick";
  auto& wrench = made<RepairObject>();
  wrench.difficulty = -12;
  wrench.count = 2;
  auto& kit = made<SkillConsumable>();
  kit.itemType = "doctor";
  kit.numberOfUses = 5;
  kit.remainingUses = 3;
  auto& dose = made<Consumable>();
  dose.effectedAttribute = "radPoints";
  dose.randomMin = -40;
  dose.randomMax = -20;
  dose.overdosePoints = 9;
  dose.chanceOfAddiction = 25;
  dose.state = 2;
  dose.addicted = true;
  for (std::size_t i = 0; i < dose.effects.size(); ++i) {
    ConsumableEffect& effect = dose.effects[i];
    effect.enabled = i % 2 == 0;
    effect.duration = static_cast<std::int32_t>(10 * i + 3);
    effect.durationType = i == 3 ? "Hours" : "Minutes";
    effect.attributes.temporaryEffect = i != 1;
    effect.attributes.stats[Stats::agility] = static_cast<std::int32_t>(i) + 1;
    effect.status.poisonPoints = -static_cast<std::int32_t>(i) - 2;
  }
  auto& book = made<Book>();
  book.skillEffected = "outdoorsman";
  auto& geiger = made<::Geiger>();
  geiger.on = true;
  geiger.weight = 1.5f;
  return {&pick, &wrench, &kit, &dose, &book, &geiger};
}

std::string seedBytes(std::uint8_t kind, Entity& item) {
  return std::string(1, static_cast<char>(kind)) + item_test::taggedBytes(item);
}

TEST(UsableItemStream, EveryFieldRoundTripsUnderItsKey) {
  ItemWorld w;
  const std::vector<Entity*> items = itemsOffTheirDefaults();
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]->className.text());
    const std::string bytes = item_test::taggedBytes(*items[i]);
    Entity& back = *usableItemClasses[i]->create(true);
    ASSERT_TRUE(item_test::readTagged(back, bytes));
    // Written again, the copy gives the same bytes: nothing streamed was
    // lost or changed.
    EXPECT_EQ(item_test::taggedBytes(back), bytes);
    EXPECT_EQ(back.getCount(), items[i]->getCount());
  }
  auto& dose = *static_cast<Consumable*>(items[3]);
  // Fields at their defaults are left out of a record.
  for (const char* key :
       {"Minimum", "Maximum", "Effected Attribute", "State", "Overdose Points", "Effect[1] Enabled",
        "Effect[0] Duration", "Effect[2] Duration", "Addiction Enabled", "Addiction Duration",
        "Addiction Duration Type", "ChanceOfAddiction", "Primary Effect", "Primary Status Effect",
        "Secondary Effect", "Final Status Effect", "Addiction Effect", "Addiction Status Effect"})
    EXPECT_TRUE(item_test::hasRecord(item_test::taggedBytes(dose), key)) << key;
  auto& readDose = made<Consumable>();
  item_test::readTagged(readDose, item_test::taggedBytes(dose));
  EXPECT_EQ(readDose.effectedAttribute, String("radPoints"));
  EXPECT_EQ(readDose.randomMin, -40);
  EXPECT_EQ(readDose.state, 2);
  // Kept with the running chain, so that a saved game keeps the addiction.
  EXPECT_TRUE(readDose.addicted);
  for (std::size_t i = 0; i < readDose.effects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readDose.effects[i].enabled, dose.effects[i].enabled);
    EXPECT_EQ(readDose.effects[i].duration, dose.effects[i].duration);
    EXPECT_EQ(readDose.effects[i].durationType, dose.effects[i].durationType);
    EXPECT_TRUE(readDose.effects[i].attributes == dose.effects[i].attributes);
    EXPECT_TRUE(readDose.effects[i].status == dose.effects[i].status);
  }

  // The geiger's switch is not streamed: read back, it is off.
  auto& geiger = made<::Geiger>();
  item_test::readTagged(geiger, item_test::taggedBytes(*items[5]));
  EXPECT_FALSE(geiger.on);
  EXPECT_EQ(geiger.weight, 1.5f);

  // "skillType" comes after the Entity's "Item Type" and wins.
  const std::string kitBytes = item_test::taggedBytes(*items[2]);
  EXPECT_TRUE(item_test::hasRecord(kitBytes, "skillType"));
  EXPECT_TRUE(item_test::hasRecord(kitBytes, "Number of uses"));
  EXPECT_TRUE(item_test::hasRecord(kitBytes, "Remaining uses"));
  auto& kit = made<SkillConsumable>();
  item_test::readTagged(kit, kitBytes);
  EXPECT_EQ(kit.itemType, String("doctor"));
  EXPECT_EQ(kit.getAmmoCount(), 3);
  EXPECT_EQ(kit.getMagazineSize(), 5);
  EXPECT_TRUE(item_test::hasRecord(item_test::taggedBytes(*items[0]), "Electronic"));
  EXPECT_TRUE(item_test::hasRecord(item_test::taggedBytes(*items[1]), "Difficulty"));
  EXPECT_TRUE(item_test::hasRecord(item_test::taggedBytes(*items[4]), "Skill Effected"));
}

TEST(UsableItemStream, EntityFilesReadBackAsTheirClassAndDefaultsFillAnEmptyRecord) {
  ItemWorld w;
  for (Entity* item : itemsOffTheirDefaults()) {
    SCOPED_TRACE(item->className.text());
    EntityHandle back = item_test::readItemFile(item_test::itemFileBytes(item->handle));
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.get()->getClassType().getName(), item->getClassType().getName());
    EXPECT_EQ(back.get()->getClassType().getFlags() & EntityClassFlags::Placeable,
              EntityClassFlags::Placeable);
  }
  // An empty record gives every field its default.
  auto& dose = made<Consumable>();
  dose.randomMax = 5;
  dose.effects[1].enabled = false;
  ASSERT_TRUE(item_test::readTagged(dose, item_test::taggedBytes(made<Consumable>())));
  EXPECT_EQ(dose.randomMax, 0);
  EXPECT_TRUE(dose.effects[1].enabled);
  EXPECT_TRUE(dose.effects[1].attributes.temporaryEffect);
  auto& kit = made<SkillConsumable>();
  EXPECT_EQ(kit.numberOfUses, 1);
  EXPECT_EQ(kit.remainingUses, 1);
  EXPECT_EQ(made<Book>().skillEffected, String("smallGuns"));
  EXPECT_EQ(made<Consumable>().effects[3].durationType, String("Minutes"));
}

TEST(UsableItemStream, ARecordCutAnywhereReadsWithoutHarm) {
  ItemWorld w;
  const std::vector<Entity*> items = itemsOffTheirDefaults();
  // A kit cut before its skill reads "None", and is warned of.
  ReportCapture warnings;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]->className.text());
    const std::string bytes = item_test::taggedBytes(*items[i]);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 3) {
      Entity& back = *usableItemClasses[i]->create(true);
      item_test::readTagged(back, bytes.substr(0, cut));
      back.getCount();
      back.destroy();
    }
    w.world().drainRemovalQueue();
  }
}

TEST(UsableItemStream, TheFuzzCorpusHoldsTheWritersBytes) {
  std::vector<std::pair<std::string, std::string>> seeds;
  {
    ItemWorld w;
    const std::vector<Entity*> items = itemsOffTheirDefaults();
    const char* names[] = {"lockpick", "repair_object", "skill_consumable", "consumable", "book", "geiger"};
    for (std::size_t i = 0; i < items.size(); ++i)
      seeds.emplace_back(names[i], seedBytes(static_cast<std::uint8_t>(i), *items[i]));
    seeds.emplace_back("consumable_defaults", seedBytes(3, made<Consumable>()));
  }
  fuzz_corpus::expectStoredSeeds("consumable_stream", seeds);
}

}  // namespace
