// A carried stack's own rules: splitting and merging with their refusals
// and reports, the stacking tests in their order, weight, stat
// requirements, the equip effect, repair and its determinism.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/collectable/weapon.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;
using item_test::TestItem;

constexpr const char* uniqueSplitWarning =
    "game/entity/collectable/collectable(63): warning: trying to split a unique item\n";

// An entity error as the log shows it: the class and Display Name before
// the text.
std::string entityErrorLine(const char* className, const char* name, const char* text) {
  return std::string("game/entity/entity(1297): warning: ") + className + ": " + name + ": " + text + "\n";
}

TEST(Collectable, SplitTakesItemsOffIntoAStackOfTheirOwn) {
  struct Case {
    const char* what;
    bool unique;
    std::int32_t count;
    std::int32_t wanted;
    enum { Self, Null, Copy } answer;
    std::int32_t copyCount;
    std::int32_t sourceCount;  // -1: the source is destroyed
    const char* warning;
  };
  const Case cases[] = {
      {"part of a stack", false, 5, 2, Case::Copy, 2, 3, nullptr},
      {"exactly the count", false, 5, 5, Case::Copy, 5, -1, nullptr},
      {"more than the count", false, 3, 7, Case::Copy, 3, -1, "trying to split off more items than exist"},
      {"zero", false, 5, 0, Case::Null, 0, 5, nullptr},
      {"negative", false, 5, -1, Case::Null, 0, 5, nullptr},
      {"an empty stack", false, 0, 1, Case::Null, 0, 0, nullptr},
      {"unique for more than it holds", true, 3, 5, Case::Self, 3, 3, nullptr},
      {"unique for as many as it holds", true, 3, 3, Case::Self, 3, 3, nullptr},
      {"unique for fewer than it holds", true, 3, 2, Case::Self, 3, 3, "unique"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Collectable& stack = w.item("bolts", c.count, 0.5f);
    stack.unique = c.unique;
    const EntityHandle source = stack.handle;
    ReportCapture warnings;
    EntityHandle split = stack.split(c.wanted);
    switch (c.answer) {
      case Case::Self:
        EXPECT_EQ(split, source);
        break;
      case Case::Null:
        EXPECT_TRUE(split.isNull());
        break;
      case Case::Copy:
        ASSERT_TRUE(split.isValid());
        EXPECT_NE(split, source);
        EXPECT_EQ(split.get()->getCount(), c.copyCount);
        EXPECT_EQ(split.get()->displayName, "bolts");
        break;
    }
    EntityHandle stillThere = source;
    if (c.sourceCount < 0) {
      EXPECT_FALSE(stillThere.isValid());
    } else {
      ASSERT_TRUE(stillThere.isValid());
      EXPECT_EQ(stack.count, c.sourceCount);
    }
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else if (std::strcmp(c.warning, "unique") == 0) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), uniqueSplitWarning);
    } else {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), entityErrorLine("Collectable", "bolts", c.warning));
    }
  }
}

TEST(Collectable, MergeMovesItemsOfALikeStack) {
  struct Case {
    const char* what;
    std::int32_t otherCount;
    std::int32_t wanted;
    bool merges;
    std::int32_t count;       // this stack afterwards
    std::int32_t otherAfter;  // -1: destroyed
    const char* error;
  };
  const Case cases[] = {
      {"part", 5, 2, true, 6, 3, nullptr},
      {"all", 5, 5, true, 9, -1, nullptr},
      {"more than there are", 2, 9, true, 6, -1, "trying to merge more items than exist"},
      // Nothing to move: a count of none or below none (a damaged file, a
      // caller's negative count) neither takes items off this stack nor
      // hands them to the other.
      {"from an empty stack", 0, 1, false, 4, 0, "trying to merge more items than exist"},
      {"from a stack below none", -3, 2, false, 4, -3, "trying to merge more items than exist"},
      {"none", 5, 0, false, 4, 5, nullptr},
      {"a negative count", 5, -2, false, 4, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Collectable& stack = w.item("coins", 4);
    Collectable& other = w.item("coins", c.otherCount);
    EntityHandle otherHandle = other.handle;
    ReportCapture warnings;
    EXPECT_EQ(stack.merge(otherHandle, c.wanted), c.merges);
    EXPECT_EQ(stack.count, c.count);
    if (c.otherAfter == -1) {
      EXPECT_FALSE(otherHandle.isValid());
    } else {
      EXPECT_EQ(other.count, c.otherAfter);
    }
    if (c.error != nullptr) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.last(), entityErrorLine("Collectable", "coins", c.error));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
  ItemWorld w;
  Collectable& stack = w.item("coins", 4);
  ReportCapture warnings;
  EXPECT_FALSE(stack.merge(stack.handle, 1));
  EXPECT_EQ(warnings.last(),
            entityErrorLine("Collectable", "coins", "trying to merge with self - this is bad"));
  EXPECT_EQ(stack.count, 4);
  // Unlike stacks refuse without a word.
  warnings.clear();
  Collectable& gems = w.item("gems", 2);
  EXPECT_FALSE(stack.merge(gems.handle, 1));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(gems.count, 2);
}

// A stack near the top of the count's range (a damaged file) takes in no
// more than it can count: a merge that would run past the top is refused
// whole, and the items it would have moved stay in the other stack.
TEST(Collectable, AMergePastTheTopOfTheCountIsRefused) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* what;
    std::int32_t count;
    std::int32_t wanted;
    bool merges;
    std::int32_t countAfter;
    std::int32_t otherAfter;  // -1: destroyed
  };
  const Case cases[] = {
      {"up to the top", top - 5, 5, true, top, -1},
      {"one past the top", top - 4, 5, false, top - 4, 5},
      {"from the top", top, 1, false, top, 5},
      {"part up to the top", top - 2, 2, true, top, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    Collectable& stack = w.item("coins", c.count);
    Collectable& other = w.item("coins", 5);
    EntityHandle otherHandle = other.handle;
    EXPECT_EQ(stack.merge(otherHandle, c.wanted), c.merges);
    EXPECT_EQ(stack.count, c.countAfter);
    if (c.otherAfter == -1) {
      EXPECT_FALSE(otherHandle.isValid());
    } else {
      ASSERT_TRUE(otherHandle.isValid());
      EXPECT_EQ(other.count, c.otherAfter);
    }
  }
}

TEST(Collectable, StacksMergeOnlyWhenAllNineTestsPass) {
  // Each case breaks one of the tests, in the order they are made.
  struct Case {
    const char* what;
    void (*change)(TestItem& self, TestItem& other);
    bool merges;
  };
  const Case cases[] = {
      {"alike", [](TestItem&, TestItem&) {}, true},
      {"1 this one unique", [](TestItem& self, TestItem&) { self.unique = true; }, false},
      {"3 display names", [](TestItem&, TestItem& other) { other.displayName = "gems"; }, false},
      {"4 item types", [](TestItem&, TestItem& other) { other.itemType = "Gold"; }, false},
      {"5 tag names", [](TestItem&, TestItem& other) { other.tagName = "loot"; }, false},
      {"6 entity paths", [](TestItem&, TestItem& other) { other.entPath = "entities/coins.ent"; }, false},
      {"7 this one broken", [](TestItem& self, TestItem&) { self.breakItem(); }, false},
      {"7 the other broken", [](TestItem&, TestItem& other) { other.breakItem(); }, false},
      {"8 this one armed", [](TestItem& self, TestItem&) { self.armed = true; }, false},
      {"8 the other armed", [](TestItem&, TestItem& other) { other.armed = true; }, false},
      {"9 rounds 5 and 6", [](TestItem& self, TestItem& other) { self.rounds = 5, other.rounds = 6; }, false},
      {"9 rounds 5 and 5", [](TestItem& self, TestItem& other) { self.rounds = 5, other.rounds = 5; }, true},
      {"the other unique", [](TestItem&, TestItem& other) { other.unique = true; }, true},
      {"letter case counts", [](TestItem&, TestItem& other) { other.displayName = "Coins"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    TestItem& self = w.testItem("coins", 3);
    TestItem& other = w.testItem("coins", 2);
    c.change(self, other);
    EXPECT_EQ(self.canMergeWith(other.handle), c.merges);
  }
  // 2: the other must resolve to a collectable.
  ItemWorld w;
  TestItem& self = w.testItem("coins", 3);
  EXPECT_FALSE(self.canMergeWith(EntityHandle()));
  EXPECT_FALSE(self.canMergeWith(Entity::classType.create(true)->handle));
  EntityHandle gone = w.testItem("coins").handle;
  gone.get()->destroy();
  EXPECT_FALSE(self.canMergeWith(gone));
}

TEST(Collectable, WeighsItsLootableItems) {
  struct Case {
    std::int32_t count;
    std::int32_t nonLootable;
    float weight;
    float expected;
  };
  const Case cases[] = {
      {5, 2, 1.5f, 4.5f}, {5, 7, 1.5f, 0.0f}, {5, 5, 1.5f, 0.0f}, {1, 0, 0.25f, 0.25f}, {3, -2, 2.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.nonLootable << " " << c.weight);
    ItemWorld w;
    Collectable& stack = w.item("bolts", c.count, c.weight);
    stack.nonLootableCount = c.nonLootable;
    EXPECT_EQ(stack.getWeight(), c.expected);
  }
}

// The held-back (non-lootable) items of a stack are counted once, however
// it is split or merged: the items that move are the lootable ones first,
// and the held-back ones go only when the lootable ones run out. A stack
// picked up in part from a pile that holds some back is all the taker's,
// and a pile merged away takes its held-back part along.
TEST(Collectable, HeldBackItemsAreCountedOnceAcrossSplitsAndMerges) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::int32_t heldBack;
    std::int32_t moved;
    std::int32_t movedHeldBack;  // on the items that moved
    std::int32_t leftHeldBack;   // on the stack they left
  };
  constexpr std::int32_t destroyed = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      {"the lootable part", 5, 2, 3, 0, 2},        {"into the held-back part", 5, 2, 4, 1, 1},
      {"the whole stack", 5, 2, 5, 2, destroyed},  {"nothing held back", 5, 0, 2, 0, 0},
      {"more held back than held", 5, 7, 2, 2, 5}, {"a count below none held back", 5, -2, 2, 0, -2},
  };
  for (const Case& c : cases) {
    for (const bool merging : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (merging ? ", merged" : ", split"));
      ItemWorld w;
      Collectable& pile = w.item("bolts", c.count, 1.0f);
      pile.nonLootableCount = c.heldBack;
      EntityHandle source = pile.handle;
      Collectable& held = w.item("bolts", 4, 1.0f);
      held.nonLootableCount = 1;
      EntityHandle moved;
      std::int32_t expected = c.movedHeldBack;
      if (merging) {
        ASSERT_TRUE(held.merge(source, c.moved));
        moved = held.handle;
        expected += 1;
      } else {
        moved = pile.split(c.moved);
      }
      ASSERT_TRUE(moved.isValid());
      EXPECT_EQ(moved.get()->getNonLootableCount(), expected);
      if (c.leftHeldBack == destroyed) {
        EXPECT_FALSE(source.isValid());
      } else {
        ASSERT_TRUE(source.isValid());
        EXPECT_EQ(pile.nonLootableCount, c.leftHeldBack);
      }
    }
  }
}

TEST(Collectable, RequirementsTestTheSevenPrimaryStats) {
  const std::size_t stats[] = {Stats::strength,     Stats::perception, Stats::endurance, Stats::charisma,
                               Stats::intelligence, Stats::agility,    Stats::luck};
  struct Case {
    std::int32_t required;
    std::int32_t user;
    bool meets;
  };
  const Case cases[] = {
      {5, 5, true}, {5, 4, false}, {5, 6, true}, {-3, 0, true}, {-3, -5, true}, {0, -1, true}, {1, -1, false},
  };
  for (std::size_t stat : stats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "stat " << stat << " required " << c.required << " user " << c.user);
      ItemWorld w;
      Collectable& item = w.item("rifle");
      item.requirements.stats[stat] = c.required;
      Attributes user;
      user.stats[stat] = c.user;
      EXPECT_EQ(item.meetsRequirements(user), c.meets);
    }
  }
  ItemWorld w;
  Collectable& item = w.item("rifle");
  item.requirements.stats[Stats::luck] = 4;
  EXPECT_EQ(item.getRequiredStats()[Stats::luck], 4);
}

TEST(Collectable, TheEquipEffectIsLentOnceInTheRightSlot) {
  struct Case {
    const char* what;
    bool armour;
    std::int32_t slot;
    bool refused;
    bool applied;
  };
  const Case cases[] = {
      {"a weapon in the first hand", false, 0, false, true},
      {"a weapon in the second hand", false, 1, false, true},
      {"a weapon in the armour slot", false, 2, false, false},
      {"armour in the armour slot", true, 2, false, true},
      {"armour in a hand", true, 0, false, false},
      {"armour in the other hand", true, 1, false, false},
      {"the actor refuses", false, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    RulesActor& actor = w.actor();
    TestItem& item = w.testItem("jacket");
    item.armour = c.armour;
    if (c.refused) actor.equipAnswer = ActionResult::failure(0x001, "badRequirements");
    item.onEquip(actor.handle, c.slot);
    EXPECT_EQ(item.beenApplied, c.applied);
    const std::vector<std::string> lent = {"canEquip", "applyModifiers"};
    const std::vector<std::string> asked = {"canEquip"};
    EXPECT_EQ(actor.calls, c.applied ? lent : asked);
    actor.calls.clear();
    item.onUnequip(actor.handle);
    EXPECT_FALSE(item.beenApplied);
    EXPECT_EQ(actor.calls,
              c.applied ? std::vector<std::string>{"removeModifiers"} : std::vector<std::string>{});
  }
  ItemWorld w;
  RulesActor& actor = w.actor();
  TestItem& item = w.testItem("ring");
  // Twice: the effect is lent once.
  item.onEquip(actor.handle, 0);
  item.onEquip(actor.handle, 1);
  EXPECT_EQ(actor.calls, (std::vector<std::string>{"canEquip", "applyModifiers"}));
  // Not an actor, or gone: nothing.
  actor.calls.clear();
  item.onUnequip(EntityHandle());
  EXPECT_TRUE(item.beenApplied);
  item.beenApplied = false;
  item.onEquip(w.item("rock").handle, 0);
  EXPECT_FALSE(item.beenApplied);
}

// A part split off a held stack (a kit used out of a hand) is in no slot:
// it lends its Effect when it is held itself, and takes back only what it
// lent when it is let go. The stack it came from still lends its own.
TEST(Collectable, APartSplitOffAHeldStackLendsItsEffectWhenItIsHeld) {
  ItemWorld w;
  RulesActor& actor = w.actor();
  Collectable& stack = w.item("kit", 3);
  stack.effect.stats[Stats::luck] = 1;
  stack.onEquip(actor.handle, 0);
  ASSERT_TRUE(stack.beenApplied);
  EntityHandle part = stack.split(1);
  ASSERT_TRUE(part.isValid());
  EXPECT_TRUE(stack.beenApplied);
  actor.calls.clear();
  part.get()->onEquip(actor.handle, 1);
  part.get()->onUnequip(actor.handle);
  EXPECT_EQ(actor.calls, (std::vector<std::string>{"canEquip", "applyModifiers", "removeModifiers"}));
}

// One step of the generator's rule: x := x × 214013 + 2531011 on 32 bits.
std::uint32_t nextSeed(std::uint32_t x) { return x * 214013u + 2531011u; }

// The first roll of 1 to 100 from a seed: the 15-bit value
// (x >> 16) & 0x7fff of one step, modulo 100, plus 1.
std::int32_t firstRoll(std::uint32_t seed) {
  return static_cast<std::int32_t>((nextSeed(seed) >> 16) & 0x7fffu) % 100 + 1;
}

TEST(Collectable, RepairRollsTheUsersSkillOnABrokenItem) {
  constexpr std::uint32_t seed = 1234;
  const std::int32_t roll = firstRoll(seed);
  ASSERT_LE(roll, 95);
  struct Case {
    const char* what;
    const char* skill;
    bool broken;
    std::int32_t repairSkill;
    std::int32_t flags;
    const char* key;
    std::int32_t experience;
    bool brokenAfter;
  };
  const Case cases[] = {
      {"another skill", "lockpick", true, 100, ActionResult::DoesNothing, "", 0, true},
      {"an intact item", "repair", false, 100, 0x001, "repairDoesntNeed", 0, false},
      {"the roll made exactly", "repair", true, roll, 0, "repair", 15, false},
      {"the roll missed by one", "repair", true, roll - 1, 0x001, "repairFail", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w(seed);
    RulesActor& user = w.actor();
    user.attributes.skills[Skills::repair] = c.repairSkill;
    Collectable& item = w.item("radio");
    if (c.broken) item.breakItem();
    const ActionResult result = item.applySkill(c.skill, user.handle, EntityHandle());
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(result.experience, c.experience);
    EXPECT_EQ(result.thing, item.handle);
    EXPECT_EQ(result.amount, -1);
    EXPECT_EQ(result.location, -1);
    EXPECT_TRUE(result.user.isNull());
    EXPECT_EQ(item.isBroken(), c.brokenAfter);
    // A roll takes two draws of the World's generator (the roll, then the
    // critical); no roll, none.
    const bool rolled = c.broken && std::strcmp(c.skill, "repair") == 0;
    EXPECT_EQ(w.world().random.seed(), rolled ? nextSeed(nextSeed(seed)) : seed);
  }
  ItemWorld w;
  Collectable& item = w.item("radio");
  EXPECT_TRUE(item.acceptsSkill("repair"));
  EXPECT_FALSE(item.acceptsSkill("Repair"));
  EXPECT_FALSE(item.acceptsSkill("science"));
  EXPECT_TRUE(item.canBeUsedBy(EntityHandle(), EntityHandle()));
  EXPECT_EQ(item.getInventoryCategory(), 0);
  EXPECT_TRUE(item.getOwner().isNull());
}

// What the items use of the entity framework and the rules: the Broken
// flag's two setters answer whether they changed it, and skills are found
// by their exact names.
TEST(Collectable, TheBrokenFlagAndTheSkillNamesTheItemsUse) {
  ItemWorld w;
  Collectable& item = w.item("radio");
  EXPECT_TRUE(item.breakItem());
  EXPECT_FALSE(item.breakItem());
  EXPECT_TRUE(item.isBroken());
  EXPECT_TRUE(item.repairItem());
  EXPECT_FALSE(item.repairItem());
  EXPECT_FALSE(item.isBroken());
  EXPECT_EQ(Skills::indexOf("smallGuns"), 0);
  EXPECT_EQ(Skills::indexOf("repair"), 13);
  EXPECT_EQ(Skills::indexOf("outdoorsman"), 17);
  EXPECT_EQ(Skills::indexOf("Repair"), -1);
  EXPECT_EQ(Skills::indexOf(""), -1);
  EXPECT_EQ(item.getTagName(), "");
  item.tagName = "vault";
  EXPECT_EQ(item.getTagName(), "vault");
  // Each kind answers its inventory category.
  EXPECT_EQ(item.getInventoryCategory(), 0);
  EXPECT_EQ(Weapon::classType.create(true)->getInventoryCategory(), 1);
  EXPECT_EQ(w.inventory().getInventoryCategory(), 0);
}

// Repairs of the same items from the same seed: the same answers, the same
// generator state and the same items, byte for byte.
std::string repairRun(std::uint32_t seed) {
  ItemWorld w(seed);
  RulesActor& user = w.actor();
  user.attributes.skills[Skills::repair] = 55;
  user.attributes.derived[Derived::criticalChance] = 10;
  std::string log;
  StringFile file;
  {
    BOStream out(true, &file);
    for (int i = 0; i < 12; ++i) {
      Collectable& item = w.item("radio", 1 + i % 3);
      item.breakItem();
      const ActionResult result = item.applySkill("repair", user.handle, EntityHandle());
      log += std::string(result.key.text()) + "/" + std::to_string(result.flags) + ";";
      item.writeChecksumFields(out);
    }
    out << static_cast<std::uint32_t>(w.world().random.seed());
  }
  return log + std::string(file.string().text(), file.string().length());
}

TEST(Collectable, RepairsFromTheSameSeedComeOutTheSame) {
  const std::string first = repairRun(99);
  EXPECT_EQ(first, repairRun(99));
  EXPECT_NE(first.find("repair/0"), std::string::npos);
  EXPECT_NE(first.find("repairFail/1"), std::string::npos);
}

TEST(Collectable, StreamsOnlyWhatDiffersFromTheDefaultsAndStaysTransient) {
  ItemWorld w;
  Collectable& plain = w.item("");
  plain.displayName = String();
  const std::string defaults = item_test::taggedBytes(plain);
  for (const char* key : {"Count", "NLCount", "Weight", "ValueBase", "CanBeRemoved", "BeenApplied", "Unique",
                          "RankReq", "Lootable"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(item_test::hasRecord(defaults, key));
  }
  Collectable& item = w.item("bolts", 7, 0.5f);
  item.nonLootableCount = 2;
  item.valueBase = 30;
  item.removable = false;
  item.beenApplied = true;
  item.unique = true;
  item.rankRequired = 3;
  item.lootable = false;
  item.effect.stats[Stats::agility] = 2;
  Collectable& copy = w.item("");
  copy.flags = 0;
  ASSERT_TRUE(item_test::readTagged(copy, item_test::taggedBytes(item)));
  EXPECT_EQ(copy.count, 7);
  EXPECT_EQ(copy.nonLootableCount, 2);
  EXPECT_EQ(copy.weight, 0.5f);
  EXPECT_EQ(copy.valueBase, 30);
  EXPECT_FALSE(copy.removable);
  EXPECT_TRUE(copy.beenApplied);
  EXPECT_TRUE(copy.unique);
  EXPECT_EQ(copy.rankRequired, 3);
  EXPECT_FALSE(copy.lootable);
  EXPECT_EQ(copy.effect.stats[Stats::agility], 2);
  EXPECT_EQ(copy.flags & 1u, 1u);

  // Every other pass sets the transient flag again too.
  std::vector<FieldDescriptor> fields;
  item.flags = 0;
  describeEntityFields(item, fields, false);
  EXPECT_EQ(item.flags & 1u, 1u);
  item.flags = 0;
  StringFile sink;
  {
    BOStream out(true, &sink);
    item.writeChecksumFields(out);
  }
  EXPECT_EQ(item.flags & 1u, 1u);
  item.flags = 0;
  item_test::taggedBytes(item);
  EXPECT_EQ(item.flags & 1u, 1u);
  item.flags = 0;
  copyEntityField(item, 0, nullptr, nullptr, false);
  EXPECT_EQ(item.flags & 1u, 1u);
}

TEST(Collectable, ATemplateLeavesTheNonLootableCountAlone) {
  ItemWorld w;
  Collectable& model = w.item("bolts", 1, 2.0f);
  model.nonLootableCount = 5;
  ASSERT_TRUE(w.writeItemFile("entities/items/bolts.ent", model));
  Collectable& held = w.item("bolts", 9, 1.0f);
  held.nonLootableCount = 2;
  held.entPath = "entities/items/bolts.ent";
  applyEntityPathOverride(&held);
  EXPECT_EQ(held.weight, 2.0f);         // a template field
  EXPECT_EQ(held.count, 9);             // a placement field
  EXPECT_EQ(held.nonLootableCount, 2);  // left alone
}

}  // namespace
