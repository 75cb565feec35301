// Books and geiger counters: what a reading teaches (the gain shrinking
// with the skill, the comprehension perk multiplying the whole new value),
// the book used up; the geiger's keys from its old state, switching only
// from the active hand (a geiger used from the backpack answers "geigerOn"
// but stays off), switched off when put away without touching any lent
// Effect, never stacking while on, and clicking on the real Actor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/collectable/book.h"
#include "game/entity/collectable/geiger.h"
#include "tests/game/entity/actor_care_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;

Book& makeBook(const char* skill) {
  auto& book = *static_cast<Book*>(Book::classType.create(true));
  book.skillEffected = skill;
  return book;
}

::Geiger& makeGeiger() { return *static_cast<::Geiger*>(::Geiger::classType.create(true)); }

TEST(Book, ReadingRaisesTheSkillByAThirdOfWhatItLacksAtMostFifteen) {
  struct Case {
    const char* skill;
    std::int32_t before;
    bool comprehension;
    std::int32_t after;
  };
  const Case cases[] = {
      {"firstAid", 0, false, 15},   // 33 held to 15
      {"lockpick", 70, false, 80},  // 10
      {"science", 97, false, 98},   // 1
      {"repair", 100, false, 100},  // 0
      {"barter", 130, false, 130},  // below 0 held to 0
      {"sneak", -20, false, -5},    // 40 held to 15
      {"doctor", 40, true, 82},     // trunc((40 + 15) x 1.5)
      {"steal", 97, true, 147},     // trunc(98 x 1.5)
      {"pilot", -20, true, -7},     // trunc(-5 x 1.5), toward zero
      {"outdoorsman", 2147483647, false, 2147483647},
      {"smallGuns", -2147483647 - 1, false, -2147483647 - 1 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.skill) + " " + std::to_string(c.before));
    ItemWorld w;
    RulesActor& reader = w.actor();
    const auto index = static_cast<std::size_t>(Skills::indexOf(c.skill));
    reader.attributes.skills[index] = c.before;
    reader.attributes.skills[Skills::bigGuns] = 33;
    if (c.comprehension)
      reader.attributes.perks[static_cast<std::size_t>(Perks::indexOf("comprehension"))] = 1;
    Book& book = makeBook(c.skill);
    const ActionResult result = book.use(reader.handle, EntityHandle());
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.key, String());
    EXPECT_EQ(result.thing, book.handle);
    EXPECT_EQ(reader.attributes.skills[index], c.after);
    EXPECT_EQ(reader.attributes.skills[Skills::bigGuns], 33);
    EXPECT_EQ(reader.calls, (std::vector<std::string>{"setAttributes"}));
    EXPECT_EQ(book.pendingRemoval, 1);
  }
}

TEST(Book, AnInvalidReaderKeepsTheBookAndAnUnknownSkillTeachesNothing) {
  ItemWorld w;
  Book& book = makeBook("smallGuns");
  Collectable& stone = w.item("stone");
  EXPECT_EQ(book.use(stone.handle, EntityHandle()).flags, ActionResult::InvalidTarget);
  EXPECT_EQ(book.pendingRemoval, 0);

  RulesActor& reader = w.actor();
  const Attributes before = reader.attributes;
  Book& odd = makeBook("juggling");
  EXPECT_EQ(odd.use(reader.handle, EntityHandle()).flags, 0);
  EXPECT_TRUE(reader.attributes == before);
  EXPECT_EQ(odd.pendingRemoval, 1);

  EXPECT_EQ(book.getUseAction(), String("read"));
  EXPECT_TRUE(book.isSingleUse());
  EXPECT_EQ(book.getInventoryCategory(), 2);
}

// A misspelt skill in a book's file would be read and used up for nothing,
// unexplained: the book is warned of as it is read in, by name and skill;
// a book of a known skill reads in silently.
TEST(Book, ABookNamingNoSkillIsWarnedOfAsItIsReadIn) {
  struct Case {
    const char* skill;
    bool warned;
  };
  const Case cases[] = {{"lockpicking", true}, {"", true}, {"Science", true}, {"science", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    ItemWorld w;
    Book& book = makeBook(c.skill);
    book.displayName = "Field Notes";
    const std::string bytes = entity_test::entityFileBytes(book.handle);
    ReportCapture warnings;
    EntityHandle read = entity_test::readEntityFileBytes(bytes);
    auto* copy = dynamic_cast<Book*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->skillEffected, String(c.skill));
    if (c.warned) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("Field Notes"), std::string::npos) << warnings.last();
      EXPECT_NE(warnings.last().find(std::string("\"") + c.skill + "\""), std::string::npos) << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
    }
  }
}

TEST(Geiger, TheKeyComesFromTheOldStateAndOnlyTheActiveHandSwitches) {
  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld aw;
  care_test::CareActor& actor = care_test::careActor(aw);
  actor.status.radPoints = 37;
  ::Geiger& counter = makeGeiger();

  // In the backpack: it reports what it would show and stays off.
  EntityHandle held;
  ASSERT_EQ(actor.addItem(counter.handle, held, 1, false).flags, 0);
  for (int i = 0; i < 2; ++i) {
    const ActionResult packed = held.get()->use(actor.handle, EntityHandle());
    EXPECT_EQ(packed.flags, 0);
    EXPECT_EQ(packed.key, String("geigerOn"));
    EXPECT_EQ(packed.thing, actor.handle);
    EXPECT_EQ(packed.amount, 37);
    EXPECT_FALSE(held.get()->isArmed());
  }

  // In the active hand it switches: on with "geigerOn", off with "itemOff".
  EntityHandle out;
  ::Geiger& inHand = makeGeiger();
  ASSERT_EQ(actor.equipFromSlot(inHand.handle, out, Actor::hand1Slot, false).flags, 0);
  ASSERT_EQ(actor.getActiveItem(), inHand.handle);
  const ActionResult on = inHand.use(actor.handle, EntityHandle());
  EXPECT_EQ(on.key, String("geigerOn"));
  EXPECT_EQ(on.flags, 0);
  EXPECT_TRUE(inHand.isArmed());
  const ActionResult off = inHand.use(actor.handle, EntityHandle());
  EXPECT_EQ(off.key, String("itemOff"));
  EXPECT_EQ(off.flags, 0x001);
  EXPECT_EQ(off.thing, inHand.handle);
  EXPECT_FALSE(inHand.isArmed());

  // On, it clicks at every dose: the louder click above 5.0.
  inHand.use(actor.handle, EntityHandle());
  aw.listener.lines.clear();
  actor.addRadiation(6.0f);
  actor.addRadiation(5.0f);
  EXPECT_EQ(care_test::countLines(aw.listener.lines, "geigerClick2"), 1);
  EXPECT_EQ(care_test::countLines(aw.listener.lines, "geigerClick1"), 1);

  // A user that is neither an actor nor alive changes nothing.
  Entity& stone = *Collectable::classType.create(true);
  EXPECT_EQ(inHand.use(stone.handle, EntityHandle()).flags, ActionResult::InvalidTarget);
  EXPECT_TRUE(inHand.isArmed());
}

TEST(Geiger, PuttingItAwaySwitchesItOffAndLeavesTheLentEffect) {
  ItemWorld w;
  RulesActor& actor = w.actor();
  ::Geiger& counter = makeGeiger();
  counter.effect.stats[Stats::luck] = 1;
  actor.hands[0] = counter.handle;
  counter.onEquip(actor.handle, 0);
  EXPECT_TRUE(counter.beenApplied);
  counter.use(actor.handle, EntityHandle());
  ASSERT_TRUE(counter.on);

  // An on geiger never stacks; an off one does.
  ::Geiger& other = makeGeiger();
  other.effect.stats[Stats::luck] = 1;
  EXPECT_FALSE(counter.canMergeWith(other.handle));
  EXPECT_FALSE(other.canMergeWith(counter.handle));

  actor.calls.clear();
  // Not an actor: it stays on.
  Collectable& stone = w.item("stone");
  counter.onUnequip(stone.handle);
  EXPECT_TRUE(counter.on);
  counter.onUnequip(actor.handle);
  EXPECT_FALSE(counter.on);
  EXPECT_TRUE(counter.beenApplied);
  EXPECT_TRUE(actor.calls.empty());
  EXPECT_TRUE(counter.canMergeWith(other.handle));

  EXPECT_TRUE(counter.isGeiger());
  EXPECT_EQ(counter.getUseAction(), String("use"));
  EXPECT_EQ(counter.getInventoryCategory(), 0);
  EXPECT_FALSE(counter.isSingleUse());
}

}  // namespace
