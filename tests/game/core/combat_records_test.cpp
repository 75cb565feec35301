// The result records' defaults are the answers of every entity that does
// not implement an operation, so callers rely on each value.

#include <gtest/gtest.h>

#include <vector>

#include "game/core/action_result.h"
#include "game/core/combat_message.h"

namespace {

// The flags value 64 is 0x040, the bit that keyForFlags() names "doesNothing". As the default key
// is empty, reasonKey() falls back on the flags and gives that name.
TEST(ActionResult, DefaultReadsDoesNothing) {
  ActionResult r;
  EXPECT_EQ(r.flags, 64);
  EXPECT_TRUE(r.thing.isNull());
  EXPECT_EQ(r.amount, -1);
  EXPECT_EQ(r.location, -1);
  EXPECT_TRUE(r.key.isEmpty());
  EXPECT_TRUE(r.user.isNull());
  EXPECT_EQ(r.experience, 0);
  EXPECT_TRUE(r.reasonKey() == "doesNothing");
}

TEST(ActionResult, FirstSetReasonBitGivesTheKey) {
  struct Case {
    std::int32_t flags;
    const char* key;  // null: no key
  };
  // The lowest bit that has a key decides: 0x00C holds 0x004 and 0x008 and gives "badItem". Bits
  // 0x001, 0x002 and 0x200 have no key and do not stop the search, so 0x181 passes over 0x001 and
  // stops at 0x080, before 0x100.
  const Case cases[] = {
      {0x000, nullptr},         {0x001, nullptr},         {0x002, nullptr},       {0x003, nullptr},
      {0x004, "badItem"},       {0x00C, "badItem"},       {0x008, "badAP"},       {0x018, "badAP"},
      {0x010, "noAmmoLeft"},    {0x020, "cannotDoThat"},  {0x040, "doesNothing"}, {0x080, "invalidTarget"},
      {0x100, "badReachRange"}, {0x181, "invalidTarget"}, {0x200, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const char* key = ActionResult::keyForFlags(c.flags);
    if (!c.key) {
      EXPECT_EQ(key, nullptr);
    } else {
      // A failed ASSERT leaves the whole test, so the cases after it are not run.
      ASSERT_NE(key, nullptr);
      EXPECT_STREQ(key, c.key);
    }
  }
}

TEST(ActionResult, AKeyOfItsOwnWinsOverTheFlags) {
  ActionResult r;
  // Replaces the default 64 with a bit that has no key, so the reason is empty until a key is set.
  r.flags = 1;
  EXPECT_TRUE(r.reasonKey().isEmpty());
  r.key = "lockpickFail";
  EXPECT_TRUE(r.reasonKey() == "lockpickFail");
}

TEST(LineOfFireResult, AnUnansweredQueryReadsAsFailed) {
  LineOfFireResult r;
  EXPECT_EQ(r.chance, 0);
  EXPECT_EQ(r.rawChance, 0);
  // All eight low fail bits are set, so a caller that tests any one of them sees a failure.
  EXPECT_EQ(r.failFlags, 0x00FF);
}

TEST(CombatMessage, FreshMessageHasOneShotAndNothingElse) {
  CombatMessage m;
  EXPECT_TRUE(m.attacker.isNull());
  EXPECT_TRUE(m.target.isNull());
  EXPECT_TRUE(m.weapon.isNull());
  EXPECT_TRUE(m.extraHandle.isNull());
  EXPECT_EQ(m.launchPoint, Vec3{});
  EXPECT_EQ(m.aimPoint, Vec3{});
  EXPECT_EQ(m.damage, 0);
  EXPECT_EQ(m.critical.hitEffects(), 0);
  EXPECT_EQ(m.critical.fumbleFlags, 0);
  EXPECT_EQ(m.critical.extraEffects(), 0u);
  EXPECT_EQ(m.location, 0);
  // A caller that fills in only attacker, target, weapon and aim point, as attackMessage() in the
  // fixture does, relies on this 1 for a single shot.
  EXPECT_EQ(m.shots, 1);
  EXPECT_TRUE(m.extras.empty());
}

TEST(CombatMessage, CopiesDuplicateExtras) {
  CombatMessage m;
  m.damage = 12;
  m.extras = {1, 2, 3};
  CombatMessage copy(m);
  copy.extras.push_back(4);
  // Overwriting an element, besides growing the list, shows that the copy has its own storage.
  copy.extras[0] = 9;
  EXPECT_EQ(m.extras, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(copy.damage, 12);

  CombatMessage assigned;
  assigned = m;
  // Clearing the source after the assignment must leave the assigned message's list whole.
  m.extras.clear();
  EXPECT_EQ(assigned.extras, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(Messages, OnlyTheCombatMessageSaysSo) {
  struct OtherMessage : Messages {
    void compose(std::vector<String>&) override {}
  };
  OtherMessage other;
  CombatMessage combat;
  // Asking through the base reference checks that the answer comes from the object's real type.
  Messages& asBase = combat;
  EXPECT_FALSE(other.isCombatMessage());
  EXPECT_TRUE(asBase.isCombatMessage());
}

// The word packs crippledMask into bits 0 to 7, effectValue into bits 8 to 23 and victimDied from
// bit 24: 0x80, 0xFFFF and 1 make 0x01FFFF80. No part overlaps another, so comparing the word with
// zero tests all three at once.
TEST(CriticalResult, ExtraEffectWordIsZeroExactlyWhenItsPartsAre) {
  struct Case {
    std::uint8_t crippled;
    std::uint16_t value;
    std::uint8_t died;
    std::uint32_t word;
  };
  const Case cases[] = {
      {0, 0, 0, 0},          {0x01, 0, 0, 0x00000001},      {0, 1, 0, 0x00000100}, {0, 0x8000, 0, 0x00800000},
      {0, 0, 1, 0x01000000}, {0x80, 0xFFFF, 1, 0x01FFFF80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CriticalResult r;
    r.crippledMask = c.crippled;
    r.effectValue = c.value;
    r.victimDied = c.died;
    // The hit and fumble effects are no part of it.
    r.hitFlags = 0xFF;
    r.megaFlags = 1;
    r.fumbleFlags = 0xFF;
    EXPECT_EQ(r.extraEffects(), c.word);
    EXPECT_EQ(r.extraEffects() == 0, c.crippled == 0 && c.value == 0 && c.died == 0);
  }
}

TEST(CriticalResult, HitEffectsCarryTheMegaBitAbove) {
  CriticalResult r;
  r.hitFlags = CriticalResult::DoubleDamage | CriticalResult::WeaponDamage;
  r.megaFlags = CriticalResult::MegaDamage;
  // 0x82 is the two hit flags together; the mega flag adds 0x100, just above the hit flags' byte.
  EXPECT_EQ(r.hitEffects(), 0x0182);
}

}  // namespace
