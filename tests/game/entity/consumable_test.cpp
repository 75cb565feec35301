// Consumables: the use's steps (validity, the rabid user, the overdose,
// the immediate change, the addiction roll on the World's generator, the
// first enabled effect), the chain's durations and its advance (temporary
// modifiers taken back, status changes kept, the item gone at the end),
// the values the actors' item choice compares (never a NaN), and the same
// uses from the same seed giving the same state on the real Actor.

#include "game/entity/collectable/consumable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/entity/collectable/book.h"
#include "tests/game/entity/actor_care_fixture.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;

Consumable& makeConsumable() { return *static_cast<Consumable*>(Consumable::classType.create(true)); }

// A consumable whose effects 0..3 are enabled as the mask's bits say, each
// lasting its duration in minutes.
Consumable& chainOf(std::uint32_t enabledMask, std::int32_t minutes = 10) {
  Consumable& dose = makeConsumable();
  for (std::size_t i = 0; i < dose.effects.size(); ++i) {
    dose.effects[i].enabled = (enabledMask >> i & 1u) != 0;
    dose.effects[i].duration = minutes;
  }
  return dose;
}

std::int32_t countCalls(const RulesActor& actor, const std::string& call) {
  return static_cast<std::int32_t>(std::count(actor.calls.begin(), actor.calls.end(), call));
}

void setPerk(Attributes& attributes, const char* name) {
  attributes.perks[static_cast<std::size_t>(Perks::indexOf(name))] = 1;
}

TEST(ConsumableUse, InvalidRabidAndOverdosedUsesStopEarly) {
  ItemWorld w;
  RulesActor& user = w.actor();
  RulesActor& target = w.actor();
  Collectable& stone = w.item("stone");

  // Neither an actor nor alive, as user or as target: flag 0x80, kept.
  for (const auto& [who, on] :
       {std::pair{stone.handle, target.handle}, std::pair{user.handle, stone.handle}}) {
    Consumable& dose = chainOf(1);
    const ActionResult invalid = dose.use(who, on);
    EXPECT_EQ(invalid.flags, ActionResult::InvalidTarget);
    EXPECT_EQ(dose.pendingRemoval, 0);
  }
  EXPECT_TRUE(target.calls.empty());

  // A rabid user loses the item and nothing else happens.
  user.attributes.oTraits.flags[OTraits::rabid] = true;
  Consumable& wasted = chainOf(1);
  const ActionResult rabid = wasted.use(user.handle, target.handle);
  EXPECT_EQ(rabid.flags, ActionResult::DoesNothing);
  EXPECT_EQ(rabid.thing, wasted.handle);
  EXPECT_EQ(wasted.pendingRemoval, 1);
  EXPECT_TRUE(target.calls.empty());
  user.attributes.oTraits.flags[OTraits::rabid] = false;

  // An overdosed target takes the points and nothing more; the generator
  // is not drawn.
  target.overdosed = true;
  Consumable& tooMuch = chainOf(1);
  tooMuch.overdosePoints = 7;
  const std::uint32_t seed = w.world().random.seed();
  const ActionResult overdosed = tooMuch.use(user.handle, target.handle);
  EXPECT_EQ(overdosed.flags, 0);
  EXPECT_EQ(overdosed.key, String());
  EXPECT_EQ(tooMuch.pendingRemoval, 1);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"addOverdose " + std::to_string(7.0f)}));
  EXPECT_EQ(w.world().random.seed(), seed);
}

TEST(ConsumableUse, TheStepsRunInOrderAndTheFirstEnabledEffectStarts) {
  struct Case {
    std::uint32_t mask;
    std::int32_t state;  // -1: nothing starts, the item goes
  };
  const Case cases[] = {{0b0111, 0}, {0b0100, 2}, {0b0110, 1}, {0b1000, -1}, {0b0000, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ItemWorld w;
    RulesActor& user = w.actor();
    RulesActor& target = w.actor();
    Consumable& dose = chainOf(c.mask);
    dose.randomMin = 10;
    dose.randomMax = 20;
    dose.overdosePoints = 3;
    const ActionResult result = dose.use(user.handle, target.handle);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.thing, dose.handle);
    EXPECT_EQ(result.key, String());
    std::vector<std::string> expected = {"addOverdose " + std::to_string(3.0f),
                                         "applyStatusChange hitPoints"};
    if (c.state >= 0) {
      expected.insert(expected.end(), {"applyModifiers", "applyConsumable", "addTimedEffect"});
      EXPECT_EQ(dose.state, c.state);
      EXPECT_EQ(dose.attached, target.handle);
      EXPECT_EQ(dose.nextGameThink(), w.world().gameTime + 10 * 60 * 1000);
      EXPECT_EQ(dose.pendingRemoval, 0);
    } else {
      EXPECT_EQ(dose.pendingRemoval, 1);
    }
    EXPECT_EQ(target.calls, expected);
  }
}

// d = (15-bit draw) mod 100 against the chance: halved for flowerChild,
// doubled for chemReliant, halved again for chemResistant.
TEST(ConsumableUse, TheAddictionRollMeetsTheChanceTheTargetsTraitsMake) {
  struct Case {
    const char* traits;
    bool flowerChild;
    bool reliant;
    bool resistant;
    std::int32_t limit;  // addicted on rolls 0..limit-1
  };
  const Case cases[] = {{"none", false, false, false, 30},
                        {"chemReliant", false, true, false, 60},
                        {"chemResistant", false, false, true, 15},
                        {"flowerChild", true, false, false, 15},
                        {"all three", true, true, true, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traits);
    bool sawBelow = false;
    bool sawAtLimit = false;
    // One World a case: each roll takes a fresh user, target and dose and
    // a generator seeded anew.
    ItemWorld w;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
      w.world().random.setSeed(seed);
      RulesActor& user = w.actor();
      RulesActor& target = w.actor();
      if (c.flowerChild) setPerk(target.attributes, "flowerChild");
      target.attributes.oTraits.flags[OTraits::chemReliant] = c.reliant;
      target.attributes.oTraits.flags[OTraits::chemResistant] = c.resistant;
      Consumable& dose = chainOf(0);
      dose.chanceOfAddiction = 30;
      Random copy = w.world().random;
      const std::int32_t d = copy.draw() % 100;
      const ActionResult result = dose.use(user.handle, target.handle);
      EXPECT_EQ(dose.addicted, d < c.limit) << "roll " << d;
      EXPECT_EQ(result.key, String(d < c.limit ? "addicted" : ""));
      // One draw exactly.
      EXPECT_EQ(w.world().random.seed(), copy.seed());
      sawBelow |= d == c.limit - 1;
      sawAtLimit |= d == c.limit;
      // The roll's user, target and dose go with it: the World's end would
      // report each of them, about 8,000 lines, as a leak of a mission.
      for (EntityHandle made : {user.handle, target.handle, dose.handle}) {
        made.get()->destroy();
        w.world().removeEntity(made);
      }
      w.world().drainRemovalQueue();
    }
    EXPECT_TRUE(sawBelow && sawAtLimit);
  }
}

TEST(ConsumableChain, DurationsAreHalvedByTheTargetsTraits) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::int32_t duration;
    const char* type;
    bool flowerChild;
    bool reliant;
    bool resistant;
    std::int32_t state;
    std::int64_t milliseconds;
  };
  const Case cases[] = {
      {"90-minute secondary, chemResistant", 0b0010, 90, "Minutes", false, false, true, 1, 45 * 60000},
      {"90-minute secondary, chemReliant", 0b0010, 90, "Minutes", false, true, false, 1, 90 * 60000},
      {"2-hour primary, flowerChild", 0b0001, 2, "Hours", true, false, false, 0, 2 * 3600000},
      {"8-hour addiction, all three", 0b1000, 8, "Hours", true, true, true, 3, 3600000},
      {"8-hour addiction, chemReliant", 0b1000, 8, "Hours", false, true, false, 3, 4 * 3600000},
      {"odd seconds truncate", 0b0001, 1, "Minutes", false, false, true, 0, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemWorld w;
    RulesActor& user = w.actor();
    RulesActor& target = w.actor();
    if (c.flowerChild) setPerk(target.attributes, "flowerChild");
    target.attributes.oTraits.flags[OTraits::chemReliant] = c.reliant;
    target.attributes.oTraits.flags[OTraits::chemResistant] = c.resistant;
    Consumable& dose = chainOf(c.mask, c.duration);
    for (ConsumableEffect& effect : dose.effects) effect.durationType = c.type;
    dose.chanceOfAddiction = 1000;  // addicted whatever the roll
    w.world().gameTime = 5000;
    dose.use(user.handle, target.handle);
    EXPECT_EQ(dose.state, c.state);
    EXPECT_EQ(dose.nextGameThink(), 5000 + c.milliseconds);
  }
}

// A game clock near the end of its range (from a damaged saved game): the
// effect ends at the clock's last millisecond rather than wrapping round
// to a time long past.
// A status name or a duration type a designer misspelt, or a length below
// nothing, does what it did (no change at once; hours; an end at the next
// tick), and says so, naming the text.
TEST(ConsumableUse, AMisspeltNameOrANegativeLengthIsWarnedOf) {
  struct Case {
    const char* attribute;
    const char* durationType;
    std::int32_t duration;
    const char* warned;  // nullptr: no warning
    std::int32_t hitPoints;
    std::int64_t length;  // ms
  };
  const Case cases[] = {
      {"hitPoints", "Minutes", 10, nullptr, 40, 10 * 60000},
      {"hitPoints", "Hours", 10, nullptr, 40, 10 * 3600000},
      {"hitPoints", "Minutes", 0, nullptr, 40, 0},
      {"hitpoints", "Minutes", 10, "\"Effected Attribute\" hitpoints is no status value", 30, 10 * 60000},
      {"", "Minutes", 10, "\"Effected Attribute\"  is no status value", 30, 10 * 60000},
      {"hitPoints", "minutes", 10, "\"Effect[0] Duration Type\" minutes is neither Minutes nor Hours", 40,
       10 * 3600000},
      {"hitPoints", "Minutes", -10, "\"Effect[0] Duration\" -10 is less than nothing", 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "/" + c.durationType);
    care_test::CareTexts texts;
    rules_test::GameDataScope data;
    care_test::ActorWorld w;
    care_test::CareActor& taker = care_test::careActor(w);
    taker.status.hitPoints = 30;
    Consumable& dose = chainOf(0b0001, c.duration);
    dose.randomMin = 10;
    dose.randomMax = 10;
    dose.effectedAttribute = c.attribute;
    dose.effects[0].durationType = c.durationType;
    const std::int64_t start = w.world().gameTime;
    ReportCapture warnings;
    EXPECT_EQ(dose.use(taker.handle, taker.handle).flags, 0);
    EXPECT_EQ(taker.status.hitPoints, c.hitPoints);
    EXPECT_EQ(dose.nextGameThink() - start, c.length);
    if (c.warned == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.countContaining(c.warned), 1u);
    }
  }
}

// An effect of no length ends at the next tick of game time: the
// modifiers it lends for its length come and go at once, and the dose seems
// to do nothing of what its file gives it. It is warned of as the dose is
// read in, naming the dose and the effect. An effect with a length, one
// lending nothing (the defaults: every effect enabled for no time), one
// whose modifiers stay for good, a disabled one and the addiction effect of
// a dose that never addicts read in silently; the length read stays 0.
TEST(ConsumableStream, AnEffectLendingModifiersForNoTimeIsWarnedOfAsItIsReadIn) {
  struct Case {
    std::size_t effect;
    std::int32_t minutes;
    bool lends;
    bool temporary;
    bool enabled;
    std::int32_t chanceOfAddiction;
    const char* warning;
  };
  const Case cases[] = {
      {0, 30, true, true, true, 0, nullptr},
      {0, 0, false, true, true, 0, nullptr},
      {1, 0, true, false, true, 0, nullptr},
      {2, 0, true, true, false, 0, nullptr},
      {3, 0, true, true, true, 0, nullptr},
      {0, 0, true, true, true, 0, "Consumable Jet: \"Effect[0] Duration\" 0: what \"Primary Effect\" lends"},
      {2, 0, true, true, true, 0, "Consumable Jet: \"Effect[2] Duration\" 0: what \"Final Effect\" lends"},
      {3, 0, true, true, true, 20,
       "Consumable Jet: \"Addiction Duration\" 0: what \"Addiction Effect\" lends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.effect) + " " + std::to_string(c.minutes) + (c.lends ? " lends" : "") +
                 (c.temporary ? " temporary" : "") + (c.enabled ? " enabled" : ""));
    ItemWorld w;
    Consumable& dose = chainOf(0b1111, 0);
    dose.displayName = "Jet";
    dose.chanceOfAddiction = c.chanceOfAddiction;
    ConsumableEffect& effect = dose.effects[c.effect];
    effect.duration = c.minutes;
    effect.enabled = c.enabled;
    effect.attributes.temporaryEffect = c.temporary;
    if (c.lends) effect.attributes.stats[Stats::agility] = 2;
    const std::string bytes = item_test::itemFileBytes(dose.handle);
    ReportCapture warnings;
    auto* back = dynamic_cast<Consumable*>(item_test::readItemFile(bytes).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->effects[c.effect].duration, c.minutes);
    EXPECT_EQ(back->effects[c.effect].attributes, effect.attributes);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

TEST(ConsumableChain, AnEffectPastTheEndOfTheClockEndsAtItsLastMillisecond) {
  ItemWorld w;
  RulesActor& user = w.actor();
  RulesActor& target = w.actor();
  Consumable& dose = chainOf(0b0001, 10);
  const std::int64_t last = std::numeric_limits<std::int64_t>::max();
  w.world().gameTime = last - 1000;
  dose.use(user.handle, target.handle);
  EXPECT_EQ(dose.state, 0);
  EXPECT_EQ(dose.nextGameThink(), last);
}

TEST(ConsumableChain, AdvancingTakesBackTemporaryModifiersOnlyAndTheItemGoesAtTheEnd) {
  ItemWorld w;
  RulesActor& user = w.actor();
  RulesActor& target = w.actor();
  // Primary and final; the final's modifiers are for good.
  Consumable& dose = chainOf(0b0101, 1);
  dose.effects[2].attributes.temporaryEffect = false;
  dose.effects[3].enabled = true;  // not reached: the use does not addict
  dose.use(user.handle, target.handle);
  ASSERT_EQ(dose.state, 0);
  target.calls.clear();

  const auto advance = [&] {
    w.world().gameTime = dose.nextGameThink();
    dose.updateThinks();
  };
  advance();
  EXPECT_EQ(dose.state, 2);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"removeModifiers", "applyModifiers", "applyConsumable"}));
  target.calls.clear();
  advance();
  // The final effect's modifiers stay, and so do all status changes.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"removeTimedEffect"}));
  EXPECT_EQ(dose.pendingRemoval, 1);
  EXPECT_EQ(countCalls(target, "applyConsumable"), 0);
}

TEST(ConsumableChain, AnAddictedUseEndsWithTheAddictionEffectOnce) {
  ItemWorld w;
  RulesActor& user = w.actor();
  RulesActor& target = w.actor();
  Consumable& dose = chainOf(0b1001, 1);
  dose.chanceOfAddiction = 100;
  EXPECT_EQ(dose.use(user.handle, target.handle).key, String("addicted"));
  std::vector<std::int32_t> states = {dose.state};
  while (dose.pendingRemoval == 0 && states.size() < 10) {
    w.world().gameTime = dose.nextGameThink();
    dose.updateThinks();
    if (dose.pendingRemoval == 0) states.push_back(dose.state);
  }
  EXPECT_EQ(states, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(countCalls(target, "applyModifiers"), 2);
  EXPECT_EQ(countCalls(target, "removeModifiers"), 2);
  EXPECT_EQ(countCalls(target, "removeTimedEffect"), 1);
}

// A dose that addicted and is written while its chain runs (a saved game)
// still ends with the addiction effect when read back; a dose that did not
// addict writes nothing more than before.
TEST(ConsumableChain, AnAddictionOutlivesASavedGame) {
  for (const bool addicting : {true, false}) {
    SCOPED_TRACE(addicting);
    ItemWorld w;
    RulesActor& user = w.actor();
    RulesActor& target = w.actor();
    Consumable& dose = chainOf(0b1001, 1);
    dose.chanceOfAddiction = addicting ? 100 : 0;
    dose.use(user.handle, target.handle);
    ASSERT_EQ(dose.state, 0);
    const std::string bytes = item_test::itemFileBytes(dose.handle);
    EXPECT_EQ(item_test::hasRecord(bytes, "Addicted"), addicting);
    auto& read = *static_cast<Consumable*>(item_test::readItemFile(bytes).get());
    ASSERT_EQ(&read.getClassType(), &Consumable::classType);
    read.attached = target.handle;
    read.setNextGameThink(w.world().gameTime);
    read.updateThinks();
    if (addicting) {
      EXPECT_EQ(read.state, 3);
      EXPECT_EQ(read.pendingRemoval, 0);
    } else {
      EXPECT_EQ(read.pendingRemoval, 1);
    }
  }
}

TEST(ConsumableChain, AStateFromADamagedFileEndsTheChain) {
  ItemWorld w;
  RulesActor& target = w.actor();
  Consumable& dose = chainOf(0b0111);
  dose.attached = target.handle;
  dose.state = 9;
  dose.gameThink();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"removeTimedEffect"}));
  EXPECT_EQ(dose.pendingRemoval, 1);
}

// A running effect ends its full length after it began at most. An end read
// further ahead (a damaged file) kept what the effect lends as long: it is
// taken to the full length of the effect from now, or to the next tick for
// a state that names no effect, whose think ends the chain. Ends within
// reach or behind read as stored, and no think stays none.
TEST(ConsumableChain, AnEndFurtherAheadThanTheEffectsLengthComesWithinIt) {
  constexpr std::int64_t clock = 100000;
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::int32_t state;
    const char* type;
    std::int64_t stored;
    std::int64_t read;
  };
  const Case cases[] = {
      {"the full ten minutes", 1, "Minutes", clock + 600000, clock + 600000},
      {"behind", 1, "Minutes", 5, 5},
      {"none", 1, "Minutes", 0, 0},
      {"a moment past ten minutes", 1, "Minutes", clock + 600001, clock + 600000},
      {"at the end of the clock", 1, "Minutes", last, clock + 600000},
      {"ten hours", 3, "Hours", clock + 36000000, clock + 36000000},
      {"past ten hours", 3, "Hours", clock + 36000001, clock + 36000000},
      {"a state that names no effect", 9, "Minutes", last, clock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemWorld w;
    w.world().gameTime = clock;
    Consumable& dose = chainOf(0b1111, 10);
    for (ConsumableEffect& effect : dose.effects) effect.durationType = c.type;
    dose.state = c.state;
    dose.setNextGameThink(c.stored);
    auto& read =
        *static_cast<Consumable*>(item_test::readItemFile(item_test::itemFileBytes(dose.handle)).get());
    ASSERT_EQ(&read.getClassType(), &Consumable::classType);
    EXPECT_EQ(read.state, c.state);
    EXPECT_EQ(read.nextGameThink(), c.read);
  }
}

// An actor with the status and maxima the values are measured against.
class ValueActor : public Entity {
 public:
  static ValueActor& make() { return *static_cast<ValueActor*>(finishCreate(new ValueActor, true)); }
  bool isActor() override { return true; }
  const Attributes& getAttributes() override { return attributes; }
  const ActorStatus& getActorStatus() override { return status; }
  Attributes attributes;
  ActorStatus status;
};

TEST(ConsumableValues, HealAndCuresFollowTheMeanChangeAndNeverDivideByNothing) {
  struct Case {
    const char* attribute;
    std::int32_t low, high;
    std::int32_t maxHitPoints, hitPoints, radPoints, poisonPoints;
    float heal, radCure, poisonCure;
  };
  // m = (low + high) / 2, truncated toward zero.
  const Case cases[] = {
      {"hitPoints", 10, 20, 100, 50, 0, 0, 0.65f, 0.0f, 0.0f},  // need 50 >= 15: 65 / 100
      {"hitPoints", 10, 20, 100, 90, 0, 0, 0.95f, 0.0f, 0.0f},  // need 10 < 15: 1 - 5 / 100
      {"hitPoints", 10, 70, 100, 99, 0, 0, 0.9f, 0.0f, 0.0f},   // 1 - min(39 / 100, 0.1)
      {"hitPoints", -3, 0, 100, 100, 0, 0, 0.99f, 0.0f, 0.0f},  // m = -1: need 0 >= -1: 99 / 100
      {"hitPoints", 10, 20, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f},      // no maximum: 0
      {"hitPoints", 10, 20, -5, 10, 0, 0, 0.0f, 0.0f, 0.0f},
      {"radPoints", 20, 40, 100, 50, 100, 0, 0.0f, 0.7f, 0.0f},  // (100 - 30) / 100
      {"radPoints", 20, 40, 100, 50, 20, 0, 0.0f, 0.9f, 0.0f},   // 1 - min(10 / 20, 0.1)
      {"radPoints", 20, 40, 100, 50, 29, 0, 0.0f, 1.0f - 1.0f / 29.0f, 0.0f},
      {"radPoints", 20, 40, 100, 50, 0, 0, 0.0f, 0.0f, 0.0f},  // nothing to cure: 0
      {"radPoints", 20, 40, 100, 50, -4, 0, 0.0f, 0.0f, 0.0f},
      {"poisonPoints", 5, 5, 100, 50, 0, 10, 0.0f, 0.0f, 0.5f},  // (10 - 5) / 10
      {"poisonPoints", 5, 5, 100, 50, 0, 0, 0.0f, 0.0f, 0.0f},
      {"actionPoints", 5, 5, 100, 50, 10, 10, 0.0f, 0.0f, 0.0f},
  };
  ItemWorld w;
  ValueActor& user = ValueActor::make();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.low) + ".." + std::to_string(c.high));
    Consumable& dose = makeConsumable();
    dose.effectedAttribute = c.attribute;
    dose.randomMin = c.low;
    dose.randomMax = c.high;
    user.attributes.derived[Derived::maxHitPoints] = c.maxHitPoints;
    user.status.hitPoints = c.hitPoints;
    user.status.radPoints = c.radPoints;
    user.status.poisonPoints = c.poisonPoints;
    const float values[] = {dose.getHealValue(user.handle), dose.getRadCureValue(user.handle),
                            dose.poisonCureValue(user.handle), dose.getBoostValue(user.handle)};
    for (float value : values) EXPECT_FALSE(std::isnan(value));
    EXPECT_FLOAT_EQ(values[0], c.heal);
    EXPECT_FLOAT_EQ(values[1], c.radCure);
    EXPECT_FLOAT_EQ(values[2], c.poisonCure);
    // The antidote choice asks the poison cure through the boost slot.
    EXPECT_FLOAT_EQ(values[3], c.poisonCure);
  }
}

TEST(ConsumableValues, TheStatBoostIsOneForTemporaryStatPointsOnly) {
  struct Case {
    const char* name;
    bool temporary;
    std::size_t stat;
    std::int32_t amount;
    float boost;
  };
  const Case cases[] = {{"strength +2", true, Stats::strength, 2, 1.0f},
                        {"luck +1", true, Stats::luck, 1, 1.0f},
                        {"charisma does not count", true, Stats::charisma, 5, 0.0f},
                        {"intelligence does not count", true, Stats::intelligence, 5, 0.0f},
                        {"agility -1", true, Stats::agility, -1, 0.0f},
                        {"for good", false, Stats::strength, 2, 0.0f}};
  ItemWorld w;
  ValueActor& user = ValueActor::make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Consumable& dose = makeConsumable();
    dose.effects[0].attributes.temporaryEffect = c.temporary;
    dose.effects[0].attributes.stats[c.stat] = c.amount;
    EXPECT_EQ(dose.getCureValue(user.handle), c.boost);
  }
}

// The real Actor's choices over carried consumables.
TEST(ConsumableValues, TheActorsChoiceOverItsConsumablesSeesNoNaN) {
  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld w;
  care_test::CareActor& actor = care_test::careActor(w);
  for (const char* attribute : {"radPoints", "poisonPoints", "hitPoints"}) {
    Consumable& dose = makeConsumable();
    // Named apart, so that they do not stack.
    dose.displayName = attribute;
    dose.effectedAttribute = attribute;
    dose.randomMin = 20;
    dose.randomMax = 40;
    EntityHandle held;
    actor.addItem(dose.handle, held, 1, false);
  }
  // Nothing to cure and full health.
  actor.status.radPoints = 0;
  actor.status.poisonPoints = 0;
  EXPECT_EQ(actor.getRadiationCureScore(), 0.0f);
  EXPECT_EQ(actor.getAntidoteScore(), 0.0f);
  EXPECT_FLOAT_EQ(actor.getHealScore(), 0.9f);  // need 0 < 30: 1 - min(30 / 100, 0.1)
  actor.status.radPoints = 100;
  actor.status.poisonPoints = 60;
  EXPECT_FLOAT_EQ(actor.getRadiationCureScore(), 0.7f);
  EXPECT_FLOAT_EQ(actor.getAntidoteScore(), 0.5f);
}

// The same uses from the same seed leave the same statuses, chain states
// and generator.
TEST(ConsumableDeterminism, TheSameUsesFromTheSameSeedGiveTheSameState) {
  const auto run = [](std::uint32_t seed) {
    care_test::CareTexts texts;
    rules_test::GameDataScope data;
    care_test::ActorWorld w;
    w.world().random.setSeed(seed);
    care_test::CareActor& taker = care_test::careActor(w);
    taker.status.hitPoints = 30;
    std::vector<std::int64_t> state;
    std::vector<Consumable*> doses;
    for (int i = 0; i < 4; ++i) {
      Consumable& dose = chainOf(0b1101, 5 + i);
      dose.randomMin = 10;
      dose.randomMax = 20;
      dose.overdosePoints = 4;
      dose.chanceOfAddiction = 40;
      dose.effects[0].attributes.stats[Stats::strength] = 1;
      dose.effects[2].status.radPoints = 3;
      dose.use(taker.handle, taker.handle);
      doses.push_back(&dose);
      state.push_back(dose.state);
      state.push_back(dose.addicted ? 1 : 0);
    }
    for (int step = 0; step < 6; ++step) {
      w.world().gameTime += 5 * 60000;
      for (Consumable* dose : doses)
        if (dose->pendingRemoval == 0) {
          dose->updateThinks();
          state.push_back(dose->pendingRemoval == 0 ? dose->state : -1);
        }
    }
    state.insert(state.end(), {taker.status.hitPoints, taker.status.overdosePoints, taker.status.radPoints,
                               taker.attributes.effective.stats[Stats::strength],
                               static_cast<std::int64_t>(w.world().random.seed())});
    return state;
  };
  EXPECT_EQ(run(77), run(77));
  EXPECT_NE(run(77), run(78));
}

// A stack in a hand (as thrown weapons are held, or an actor's record may
// hold any item): a use takes one item of it, and the hand keeps the rest.
TEST(ConsumableUse, AUseFromAStackInAHandTakesOneItemOfIt) {
  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld w;
  care_test::CareActor& taker = care_test::careActor(w);
  taker.currentHand = 0;
  const std::int32_t firstAid = taker.attributes.base.skills[Skills::firstAid];
  Consumable& dose = chainOf(0b0001, 5);
  Book& book = *static_cast<Book*>(Book::classType.create(true));
  book.skillEffected = "firstAid";
  for (Collectable* stack : {static_cast<Collectable*>(&dose), static_cast<Collectable*>(&book)}) {
    SCOPED_TRACE(stack->getClassType().getName().text());
    stack->count = 3;
    EntityHandle none;
    ASSERT_EQ(taker.equipFromSlot(stack->handle, none, 0, true).flags, 0);
    EXPECT_EQ(taker.applyUse(taker.handle, stack->handle).flags, 0);
    EXPECT_EQ(taker.getHandItem(0), stack->handle);
    EXPECT_EQ(stack->getCount(), 2);
    EXPECT_EQ(stack->pendingRemoval, 0);
    EXPECT_FALSE(stack->attached.isValid());
  }
  // The dose that runs is the one item taken; the book was read once.
  EXPECT_EQ(taker.effectLinks.size(), 1u);
  // A unique item never splits: the hand gives it up whole, and it runs
  // away from the hand.
  Consumable& unique = chainOf(0b0001, 5);
  unique.count = 3;
  unique.setUnique(true);
  EntityHandle none;
  ASSERT_EQ(taker.equipFromSlot(unique.handle, none, 1, true).flags, 0);
  EXPECT_EQ(taker.applyUse(taker.handle, unique.handle).flags, 0);
  EXPECT_FALSE(taker.getHandItem(1).isValid());
  EXPECT_EQ(unique.attached, taker.handle);
  EXPECT_EQ(taker.effectLinks.size(), 2u);
  EXPECT_EQ(taker.attributes.base.skills[Skills::firstAid],
            firstAid + std::clamp((100 - firstAid) / 3, 0, 15));
}

// An item the mission holds in a hand for good ("CanBeRemoved" off) cannot
// leave it for the use: the use is refused and the item stays as it was,
// rather than running a dose (or being read) while the hand still holds it
// to be used again and again.
TEST(ConsumableUse, AnItemThatCannotLeaveItsHandIsNotUsed) {
  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld w;
  care_test::CareActor& taker = care_test::careActor(w);
  const Attributes before = taker.attributes.base;
  Consumable& dose = chainOf(0b0001, 5);
  Book& book = *static_cast<Book*>(Book::classType.create(true));
  book.skillEffected = "firstAid";
  std::int32_t slot = 0;
  for (Collectable* item : {static_cast<Collectable*>(&dose), static_cast<Collectable*>(&book)}) {
    SCOPED_TRACE(item->getClassType().getName().text());
    EntityHandle none;
    ASSERT_EQ(taker.equipFromSlot(item->handle, none, slot, true).flags, 0);
    item->setCanBeRemoved(false);
    const ActionResult result = taker.applyUse(taker.handle, item->handle);
    EXPECT_EQ(result.key, String("cannotRemove"));
    EXPECT_NE(result.flags, 0);
    EXPECT_EQ(taker.getHandItem(slot), item->handle);
    EXPECT_EQ(item->pendingRemoval, 0);
    EXPECT_FALSE(item->attached.isValid());
    ++slot;
  }
  EXPECT_TRUE(taker.effectLinks.empty());
  EXPECT_TRUE(taker.attributes.base == before);
}

// An item of no count in a hand (from a damaged actor record) holds no
// dose to give: its use is refused and starts nothing.
TEST(ConsumableUse, AnItemOfNoCountInAHandGivesNoDose) {
  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld w;
  care_test::CareActor& taker = care_test::careActor(w);
  taker.status.hitPoints = 30;
  Consumable& dose = chainOf(0b0001, 5);
  dose.randomMin = 10;
  dose.randomMax = 10;
  dose.count = 0;
  EntityHandle none;
  ASSERT_EQ(taker.equipFromSlot(dose.handle, none, 0, true).flags, 0);
  EXPECT_EQ(taker.applyUse(taker.handle, dose.handle).flags, ActionResult::CannotDoThat);
  EXPECT_TRUE(taker.effectLinks.empty());
  EXPECT_EQ(taker.status.hitPoints, 30);
  EXPECT_EQ(taker.getHandItem(0), dose.handle);
}

}  // namespace
