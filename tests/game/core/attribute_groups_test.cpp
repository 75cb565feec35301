// The attribute groups: their name tables (first match for reading, every
// match for setting), the group operations, the stat bonuses of the
// skills, the text form of the stats and the field walks with the "sex"
// choice.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/text/text_input_stream.h"
#include "game/core/attributes.h"
#include "tests/support/estream_fixtures.h"

namespace {

using estream_test::readBlock;
using estream_test::toBytes;
using estream_test::writeBlock;

// Compares indexOf with a second search from the front of the table, so a repeated name is
// expected at its first place: each entry spelled "Skimrod" must answer 23.
template <typename Group>
void expectTableLookups(const char* group, std::size_t size) {
  SCOPED_TRACE(group);
  // A wrong size ends this helper but not the test that called it, so the tables after this one
  // are still checked.
  ASSERT_EQ(Group::count, size);
  for (std::size_t i = 0; i < Group::count; ++i) {
    const String name(Group::names[i].data());
    // A name that stands earlier in the table answers for its first place.
    std::size_t first = 0;
    while (Group::names[first] != Group::names[i]) ++first;
    // The search above stops at i at the latest, where an entry equals itself, so it needs no
    // bound. The cast fits indexOf's signed result, which is -1 for no match.
    EXPECT_EQ(Group::indexOf(name), static_cast<std::int32_t>(first)) << Group::names[i];
  }
  EXPECT_EQ(Group::indexOf("noSuchName"), -1);
  EXPECT_EQ(Group::indexOf(""), -1);
}

TEST(AttributeGroups, NameTablesAnswerTheFirstPlace) {
  // The sizes are written out instead of taken from count, so a table that gains or loses an entry
  // fails here until its number is changed too.
  expectTableLookups<Stats>("Stats", 7);
  expectTableLookups<Traits>("Traits", 11);
  expectTableLookups<Derived>("Derived", 26);
  expectTableLookups<Skills>("Skills", 18);
  expectTableLookups<OTraits>("OTraits", 36);
  expectTableLookups<Perks>("Perks", 98);
  expectTableLookups<Chems>("Chems", 10);
  // Spellings the game's data and other subsystems use as they stand.
  EXPECT_EQ(Derived::indexOf("camoflage"), 20);
  // Fixed places catch a moved or respelled entry that keeps the table's size. The helper above
  // cannot see that, because it compares the table with itself.
  EXPECT_EQ(Derived::indexOf("fallover"), 7);
  EXPECT_EQ(Perks::indexOf("bonusRateofFire"), 5);
  EXPECT_EQ(Perks::indexOf("dovrenPath"), 97);
  EXPECT_EQ(OTraits::indexOf("Skimrod"), 23);
  EXPECT_EQ(Traits::indexOf("race"), 10);
}

// The case rule is a static number, stepped down and up again, so it must be put back for whatever
// compares Strings later. The checks in between are EXPECTs, which go on after a failure and so
// still reach the increment.
TEST(AttributeGroups, LookupsFollowTheStringCaseRule) {
  Stats stats;
  stats[Stats::luck] = 7;
  // While case counts, "LUCK" matches no entry, and get answers an unmatched name with 0 although
  // luck holds 7.
  EXPECT_EQ(stats.get("LUCK"), 0);
  --String::caseSensitive;
  EXPECT_EQ(stats.get("LUCK"), 7);
  stats.set("Luck", 3);
  ++String::caseSensitive;
  EXPECT_EQ(stats.get("luck"), 3);
}

TEST(AttributeGroups, GetTakesTheFirstMatchAndSetEveryMatch) {
  OTraits traits;
  EXPECT_EQ(traits.get("Skimrod"), 0);
  traits.flags[OTraits::skimrod2] = true;
  // Flag 23 alone answers for the name.
  EXPECT_EQ(traits.get("Skimrod"), 0);
  traits.set("Skimrod", 1);
  // Running over the whole group shows two things: the slots from skimrod1 to skimrod4 are all on,
  // and no flag outside that run was touched.
  for (std::size_t i = 0; i < OTraits::count; ++i)
    EXPECT_EQ(traits[i], i >= OTraits::skimrod1 && i <= OTraits::skimrod4) << i;
  EXPECT_EQ(traits.get("Skimrod"), 1);
  traits.set("Skimrod", 0);
  // Equality with a fresh group shows that 0 also switched off skimrod2, which was first set by
  // its index and not by its name.
  EXPECT_EQ(traits, OTraits());
  // Any value other than 0 sets; an unknown name changes nothing.
  traits.set("jinxed", -4);
  traits.set("noSuchTrait", 1);
  EXPECT_EQ(traits.get("jinxed"), 1);
  EXPECT_EQ(traits.get("noSuchTrait"), 0);

  Stats stats;
  stats.set("agility", 9);
  stats.set("noSuchStat", 9);
  EXPECT_EQ(stats.get("agility"), 9);
  EXPECT_EQ(stats.get("noSuchStat"), 0);
  Perks perks;
  perks[Perks::stat] = 2;
  EXPECT_EQ(perks.get("stat"), 2);
  EXPECT_EQ(perks.getRank("stat"), 2);
  EXPECT_EQ(perks.getRank("tag!"), 0);
}

// The result is 2 less the number of choosable flags that are on. Race flags and the perk switches
// stand in the same group but take no place, so gifted with human leaves 1.
TEST(AttributeGroups, TraitsAvailableCountsOnlyTheChoosableTraits) {
  const struct {
    const char* name;
    std::vector<std::size_t> set;
    // The result is not held at zero: three choosable flags give 2 - 3 = -1, so callers have to
    // expect a negative number.
    std::int32_t available;
  } cases[] = {
      {"none", {}, 2},
      {"a Human without traits", {OTraits::human}, 2},
      {"race and perk flags",
       {OTraits::robot, OTraits::dog, OTraits::doAdrenalineRush, OTraits::doHthEvade},
       2},
      {"one trait", {OTraits::gifted, OTraits::human}, 1},
      {"a robot slot counts", {OTraits::skimrod4}, 1},
      {"two", {OTraits::fastMetabolism, OTraits::rabid}, 0},
      {"three", {OTraits::fastMetabolism, OTraits::rabid, OTraits::skimrod1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OTraits traits;
    // Set by index, because setting "Skimrod" by name would switch on all four slots and give 2 -
    // 4 = -2.
    for (std::size_t flag : c.set) traits.flags[flag] = true;
    EXPECT_EQ(traits.traitsAvailable(), c.available);
  }
}

TEST(AttributeGroups, ElementWiseOperations) {
  Skills a, b;
  for (std::size_t i = 0; i < Skills::count; ++i) {
    // The values run from -5 to 12, so the operations below meet negative numbers, zero and
    // positive numbers.
    a[i] = static_cast<std::int32_t>(i) - 5;
    b[i] = 3;
  }
  a.tags[2] = true;
  Skills sum = a;
  sum.add(b);
  Skills back = sum;
  back.subtract(b);
  EXPECT_EQ(back, a);
  // The tags are not values: add leaves them.
  EXPECT_TRUE(sum.tags[2]);
  for (std::size_t i = 0; i < Skills::count; ++i) EXPECT_EQ(sum[i], a[i] + 3);

  Skills difference;
  // Each entry becomes max(a, 0) - max(b, 0). The first gives 0 - 3 = -3, where a plain
  // subtraction would give -8; the last gives 12 - 3 = 9.
  difference.setDifference(a, b);
  for (std::size_t i = 0; i < Skills::count; ++i) {
    SCOPED_TRACE(i);
    // Only what lies above zero counts on either side.
    EXPECT_EQ(difference[i], std::max(a[i], 0) - 3);
  }
  EXPECT_FALSE(a.allNonNegative());
  EXPECT_TRUE(b.allNonNegative());
  // This changes a itself, so it has to follow the checks that use the old values. The lowest
  // entry goes from -5 to 0, and zero counts as non-negative.
  a.addToAll(5);
  EXPECT_TRUE(a.allNonNegative());
  EXPECT_EQ(a[0], 0);

  Skills tags;
  tags.setTagged("doctor", true);
  EXPECT_TRUE(tags.isTagged("doctor"));
  EXPECT_TRUE(tags.tags[Skills::doctor]);
  EXPECT_FALSE(tags.isTagged("noSuchSkill"));
  tags.setTagged("doctor", false);
  EXPECT_EQ(tags, Skills());

  Stats s;
  s[Stats::luck] = -1;
  EXPECT_FALSE(s.allNonNegative());
  EXPECT_EQ(Stats::findOutOfRange({}, {}), -1);
}

TEST(AttributeGroups, SkillsGainTheStatBonusesAndTwentyWhenTagged) {
  Stats stats;
  // Seven different numbers, so a formula that takes one wrong stat gives another sum.
  const std::int32_t S = 2, P = 3, E = 5, C = 7, I = 11, A = 13, L = 17;
  stats.values = {S, P, E, C, I, A, L};
  // The formulas, by skill.
  const std::int32_t bonus[Skills::count] = {
      4 * A, 2 * A, 2 * A, 2 * (S + A), 2 * (S + A), 4 * A,       2 * (P + I), P + I,         3 * A,
      P + A, 3 * A, P + A, 4 * I,       3 * I,       2 * (P + A), 4 * C,       3 * L + 2 * I, 2 * (E + I)};
  Skills skills;
  // Each skill starts at its own index, so a bonus that replaced the value instead of adding to it
  // would show. Gambling, at 16, ends at 16 + 3 x 17 + 2 x 11 = 89.
  for (std::size_t i = 0; i < Skills::count; ++i) skills[i] = static_cast<std::int32_t>(i);
  skills.tags[Skills::bigGuns] = true;
  skills.tags[Skills::outdoorsman] = true;
  skills.addStatBonuses(stats);
  for (std::size_t i = 0; i < Skills::count; ++i) {
    SCOPED_TRACE(Skills::names[i]);
    const bool tagged = i == Skills::bigGuns || i == Skills::outdoorsman;
    EXPECT_EQ(skills[i], static_cast<std::int32_t>(i) + bonus[i] + (tagged ? 20 : 0));
  }
}

TEST(AttributeGroups, SumsStopAtTheEndsOfTheIntRange) {
  // Values from a damaged file may be any int: sums stay at the end of the
  // range they pass instead of wrapping to the other.
  const std::int32_t top = INT32_MAX, bottom = INT32_MIN;
  Stats a, b;
  // With b the sums are top + 1, bottom - 1, top + 4, bottom - 4, a plain 5 - 3 = 2, and each end
  // doubled. The plain one shows that sums within the range stay exact.
  a.values = {top, bottom, top - 1, bottom + 1, 5, top, bottom};
  b.values = {1, -1, 5, -5, -3, top, bottom};
  Stats sum = a;
  sum.add(b);
  EXPECT_EQ(std::vector<std::int32_t>(sum.values.begin(), sum.values.end()),
            (std::vector<std::int32_t>{top, bottom, top, bottom, 2, top, bottom}));
  Stats difference = a;
  // The last pair is the delicate one: a subtract written as adding the negated value would hold
  // the negated bottom at top and give -1 instead of 0.
  difference.subtract(b);
  EXPECT_EQ(std::vector<std::int32_t>(difference.values.begin(), difference.values.end()),
            (std::vector<std::int32_t>{top - 1, bottom + 1, top - 6, bottom + 6, 8, 0, 0}));
  // Taking the lowest int away passes the top.
  Stats zero;
  Stats lowest;
  lowest[Stats::luck] = bottom;
  zero.subtract(lowest);
  EXPECT_EQ(zero[Stats::luck], top);

  Skills skills;
  skills[Skills::doctor] = bottom + 3;
  skills[Skills::barter] = top;
  skills.addToAll(-10);
  EXPECT_EQ(skills[Skills::doctor], bottom);
  EXPECT_EQ(skills[Skills::barter], top - 10);

  // Stats far outside any cap: 2 (S + A) and 4 A pass the range at once.
  Stats huge;
  // Here even the bracket S + A passes the range before it is doubled. Wrapped, top + top would be
  // -2 and the bonus would turn into a small loss.
  huge.values = {top, top, top, top, top, top, top};
  Skills bonused;
  bonused.tags[Skills::doctor] = true;
  bonused[Skills::doctor] = top - 5;
  bonused.addStatBonuses(huge);
  for (std::size_t i = 0; i < Skills::count; ++i) EXPECT_EQ(bonused[i], top) << Skills::names[i];
  Stats tiny;
  tiny.values = {bottom, bottom, bottom, bottom, bottom, bottom, bottom};
  Skills lowered;
  lowered.addStatBonuses(tiny);
  for (std::size_t i = 0; i < Skills::count; ++i) EXPECT_EQ(lowered[i], bottom) << Skills::names[i];
}

TEST(AttributeGroups, StatsReadFromText) {
  const struct {
    const char* text;
    // A failed read is not rolled back: "{1,2,x" leaves 1 and 2 stored, and the stats from the bad
    // one on keep their 99.
    std::vector<std::int32_t> values;
    // The closing brace counts as well: with ";" in its place all seven values are stored and the
    // stream still fails.
    bool failed;
    // The character the stream stands before afterwards (-1: the end).
    int next;
  } cases[] = {
      {"{1,2,3,4,5,6,7}", {1, 2, 3, 4, 5, 6, 7}, false, -1},
      {"  { -1 , 2,3, 4,5 ,6, 70 } ,", {-1, 2, 3, 4, 5, 6, 70}, false, ','},
      // A wrong separator is put back; the values after it keep theirs.
      {"{1,2,3;4,5,6,7}", {1, 2, 3, 99, 99, 99, 99}, true, ';'},
      {"(1,2,3,4,5,6,7)", {99, 99, 99, 99, 99, 99, 99}, true, '('},
      {"{1,2,3,4,5,6,7;", {1, 2, 3, 4, 5, 6, 7}, true, ';'},
      {"{1,2,x,4,5,6,7}", {1, 2, 99, 99, 99, 99, 99}, true, 'x'},
      {"{1,2", {1, 2, 99, 99, 99, 99, 99}, true, -1},
      {"", {99, 99, 99, 99, 99, 99, 99}, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Stats stats;
    stats.values.fill(99);
    TIStringStream input(c.text);
    stats.read(input);
    EXPECT_EQ(std::vector<std::int32_t>(stats.values.begin(), stats.values.end()), c.values);
    EXPECT_EQ(input.failed(), c.failed);
    if (c.next >= 0) {
      // A failed stream gives out no further characters, so its state is cleared first. In the
      // second case the comma must still be there: the read ends behind the brace and leaves the
      // text that follows.
      input.clearState();
      char next = 0;
      input >> next;
      EXPECT_EQ(next, c.next);
    }
  }
}

// The names the editors show for a group, and the template flag on every
// field.
std::vector<std::string> sheetOf(EntityStreamStruct& group) {
  EntityStream stream;
  // Fills the stream's descriptors in walk order, the group marker first. A new stream for each
  // call keeps the entries of one group out of the next.
  stream.describe(group, {}, 0, false);
  std::vector<std::string> names;
  for (const FieldDescriptor& d : stream.descriptors) names.push_back(toBytes(d.name));
  return names;
}

TEST(AttributeGroups, FieldWalksNameEveryValueAfterTheGroupMarker) {
  Stats stats;
  std::vector<std::string> expected = {"Stats"};
  for (auto name : Stats::names) expected.emplace_back(name);
  EXPECT_EQ(sheetOf(stats), expected);

  Skills skills;
  expected = {"Skills"};
  for (auto name : Skills::names) expected.emplace_back(name);
  // A second marker parts the values from the tags, which makes 1 + 18 + 1 + 18 = 38 entries. The
  // "tg" prefix keeps a tag apart from the value of the same skill.
  expected.emplace_back("Tag Skills");
  for (auto name : Skills::names) expected.push_back("tg" + std::string(name));
  EXPECT_EQ(sheetOf(skills), expected);

  OTraits traits;
  expected = {"Optional Traits"};
  for (auto name : OTraits::names) expected.emplace_back(name);
  EXPECT_EQ(sheetOf(traits), expected);

  Derived derived;
  Perks perks;
  Chems chems;
  EXPECT_EQ(sheetOf(derived).size(), 27u);
  EXPECT_EQ(sheetOf(derived)[0], "Derived");
  EXPECT_EQ(sheetOf(perks).size(), 99u);
  EXPECT_EQ(sheetOf(perks)[0], "Perks");
  EXPECT_EQ(sheetOf(chems).size(), 11u);
  EXPECT_EQ(sheetOf(chems)[0], "Chems");

  // "race" is not a field: the first nine traits, then "sex" as a choice.
  Traits t;
  t[Traits::sex] = 1;
  EntityStream stream;
  stream.describe(t, {}, 0, false);
  // The marker, nine numbers and the choice. It is an ASSERT because the lines below index up to
  // 10.
  ASSERT_EQ(stream.descriptors.size(), 11u);
  EXPECT_EQ(toBytes(stream.descriptors[0].name), "Traits");
  EXPECT_EQ(toBytes(stream.descriptors[9].name), "bonusAC");
  const FieldDescriptor& sex = stream.descriptors[10];
  EXPECT_EQ(sex.kind, FieldKind::choice);
  EXPECT_EQ(toBytes(sex.name), "sex");
  EXPECT_EQ(toBytes(sex.choiceValue), "female");
  EXPECT_EQ(sex.choiceExtent, 59);
  ASSERT_EQ(sex.choices.size(), 3u);
  EXPECT_EQ(toBytes(sex.choices[2]), "androgynous");
}

TEST(AttributeGroups, SexTravelsAsItsText) {
  const struct {
    std::int32_t value;
    const char* stored;  // null: not written (the default text)
  } writes[] = {{0, nullptr}, {1, "female"}, {2, "androgynous"}, {3, nullptr}, {-1, nullptr}};
  // The number becomes a text on writing and a number again on reading. 0 gives the default text,
  // which is left out; 3 and -1 fall back on the same text and so come back as 0.
  for (const auto& w : writes) {
    SCOPED_TRACE(w.value);
    Traits traits;
    traits[Traits::sex] = w.value;
    traits[Traits::race] = 12;
    const std::string bytes = writeBlock(traits);
    const std::size_t at = bytes.find("sex");
    EXPECT_EQ(at != std::string::npos, w.stored != nullptr);
    if (w.stored != nullptr) {
      EXPECT_NE(bytes.find(w.stored, at), std::string::npos);
    }
    // "race" is never written.
    EXPECT_EQ(bytes.find("race"), std::string::npos);
    Traits read;
    // Neither number can come from the block. The 7 must go even when "sex" is absent, since a
    // missing field reads as the default text; the 30 must stay, since race has no field.
    read[Traits::sex] = 7;
    read[Traits::race] = 30;
    EXPECT_TRUE(readBlock(read, bytes));
    EXPECT_EQ(read[Traits::sex], w.value >= 0 && w.value < 3 ? w.value : 0);
    EXPECT_EQ(read[Traits::race], 30);
  }

  // A stored text that is none of the three leaves the number.
  estream_test::FieldsOf stored([](EntityStream& s) {
    String text = "robot";
    s.choiceField("sex", text, "male", {}, 0, FieldFlags::classTemplate);
  });
  Traits read;
  read[Traits::sex] = 2;
  // An unknown text is no error: the block still reads successfully and the 2 stays.
  EXPECT_TRUE(readBlock(read, writeBlock(stored)));
  EXPECT_EQ(read[Traits::sex], 2);

  // Copying the field exchanges texts.
  Traits edited;
  FieldDescriptor incoming;
  incoming.choiceValue = "androgynous";
  FieldDescriptor old;
  EntityStream copy;
  // 10 is the place of "sex" in the walk, counting the marker as 0. The old descriptor receives
  // the text from before the change, "male" for a fresh 0, and the incoming text becomes 2.
  copy.copyField(edited, 10, 0, &incoming, &old, false);
  EXPECT_EQ(toBytes(old.choiceValue), "male");
  EXPECT_EQ(edited[Traits::sex], 2);
}

}  // namespace
