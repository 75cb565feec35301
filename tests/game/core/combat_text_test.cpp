// Combat messages: the template lookup with its numbered variants, the
// gender words, the keys of the main line and its pieces, the extra lines,
// where and at what level each line is shown, the failure line of a
// refused attack, and texts from data that reach the report channels only
// as an argument.

#include "game/core/combat_text.h"

#include <gtest/gtest.h>

#include "common/language.h"
#include "engine/math/random.h"
#include "game/core/game_data.h"
#include "game/core/hit_chance.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace combat_test;

// The eighteen gender words.
const std::string genderWords =
    "CombatSexMaleHe = he\nCombatSexMaleHim = him\nCombatSexMaleHimself = himself\n"
    "CombatSexMaleHis = his\nCombatSexMaleOther1 = man\nCombatSexMaleOther2 = guy\n"
    "CombatSexFemaleHe = she\nCombatSexFemaleHim = her\nCombatSexFemaleHimself = herself\n"
    "CombatSexFemaleHis = her\nCombatSexFemaleOther1 = woman\nCombatSexFemaleOther2 = gal\n"
    "CombatSexThingHe = it\nCombatSexThingHim = it\nCombatSexThingHimself = itself\n"
    "CombatSexThingHis = its\nCombatSexThingOther1 = thing\nCombatSexThingOther2 = object\n";

// A shooter and a target of the computer side 4 units away.
struct Scene {
  // The world must stay the first member: members initialise in declaration order, and the
  // fighters and the weapon below are references obtained from it.
  CombatWorld cw;
  Fighter& a = cw.fighter({10.0f, 0.0f, 10.0f});
  Fighter& t = cw.fighter({14.0f, 0.0f, 10.0f}, CombatWorld::computer);
  Weapon& w = cw.weapon();
  CombatMessage msg;

  Scene() {
    a.handSlots[0].item = w.handle;
    a.internalName = "Hero";
    t.internalName = "Raider";
    // Gender 1 selects the Female words, so the target reads as "her", while the attacker keeps
    // its default gender and reads as "him".
    t.gender = 1;
    // As built, the message counts as a hit with no location and no critical. The tests below
    // start from that state and change just the fields their case needs.
    msg = attackMessage(a, t, w);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Listener::Line& line : cw.listener.entityLines) out.push_back(line.text);
    return out;
  }
};

// The expected texts fit a variant number of 1 + selector x (size - 1), rounded to the nearest.
// With three variants 0.24 gives 1.48, so the first; 0.5 gives 2; 0.75 gives 2.5, which rounds up
// to the third. A selector of 2 is held to the last variant.
TEST(FindCombatString, PicksAVariantBySelector) {
  CombatWorld cw;
  // The bare key is the fallback. Word has numbered variants, so its bare text must not appear;
  // Bare has no size; Gap promises two variants but supplies neither; the size of Bad is not a
  // number.
  TableScope table(language.combatTable,
                   "Word_Size = 3\nWord_1 = one\nWord_2 = two\nWord_3 = three\nWord = bare\n"
                   "Bare = plain\nGap_Size = 2\nGap = fallback\nBad_Size = lots\nBad = unread\n"
                   "Huge_Size = 2147483647\nHuge_2147483648 = last\nHuge = first\n");
  const struct {
    const char* key;
    float selector;
    const char* text;
  } cases[] = {
      {"Word", 0.0f, "one"},    {"Word", 0.24f, "one"},    {"Word", 0.5f, "two"},
      {"Word", 0.75f, "three"}, {"Word", 1.0f, "three"},   {"Word", 2.0f, "three"},
      {"Bare", 0.5f, "plain"},  {"Gap", 0.0f, "fallback"}, {"Bad", 0.5f, "unread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.selector);
    // The string is both input and output: the lookup overwrites the key with the text it found,
    // so each case needs a fresh copy.
    String key = c.key;
    findCombatString(language.combatTable, key, c.selector);
    EXPECT_STREQ(key.text(), c.text);
  }
  // A missing text is a World message naming the key with its suffix.
  ReportCapture warnings;
  String key = "Nothing";
  findCombatString(language.combatTable, key, 0.5f);
  // A failed lookup leaves the string empty instead of handing back the key, so a key name does
  // not end up inside a composed message.
  EXPECT_TRUE(key.isEmpty());
  String gap = "Missing";
  findCombatString(language.combatTable, gap, 0.5f);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.texts()[0].find("Could not find combat string: Nothing"), std::string::npos);
  EXPECT_EQ(cw.listener.worldLines.back(), "Could not find combat string: Missing");
  // The seed is still the starting 1, so neither choosing by selector nor failing to find a text
  // draws from the World's generator.
  EXPECT_EQ(cw.world().random.seed(), 1u);
}

// A negative selector asks for a random variant. The reference generator, given the same seed,
// must predict the choice.
TEST(FindCombatString, ARandomVariantComesFromItsOwnGenerator) {
  CombatWorld cw;
  TableScope table(language.combatTable, "W_Size = 4\nW_1 = a\nW_2 = b\nW_3 = c\nW_4 = d\n");
  for (std::uint32_t seed : {1u, 2u, 3u, 1000u}) {
    seedCombatTextRandom(seed);
    RefRandom ref(seed);
    // The draw runs from 1 to 4 and adding 0.5 before truncating rounds it to the nearest number:
    // 2.7 becomes 3.2 and so variant 3. The end variants therefore cover half the width of the
    // middle ones, 1 to 1.5 against 1.5 to 2.5.
    const auto v = static_cast<std::int32_t>(ref.range(1.0f, 4.0f) + 0.5f);
    String key = "W";
    findCombatString(language.combatTable, key, -1.0f);
    // Variant v has the v-th letter as its text, so 3 is expected to read "c".
    EXPECT_EQ(std::string(key.text()), std::string(1, static_cast<char>('a' + v - 1))) << seed;
  }
  // The World's generator is not touched.
  EXPECT_EQ(cw.world().random.seed(), 1u);
}

// The digit in a token selects the person by argument order: sex1 is the first handle and sex2 the
// second, whatever their part in the attack.
TEST(ReplaceSexTokens, FirstAndSecondPersonAndWhatIsLeft) {
  Scene s;
  TableScope table(language.combatTable, genderWords);
  String text = "<sex1_he> hit <sex2_him>; <sex1_himself>, <sex2_his> <sex1_other1>";
  replaceSexTokens(s.a.handle, s.t.handle, text);
  EXPECT_STREQ(text.text(), "he hit her; himself, her man");

  // No second person: reported, then the Thing words.
  ReportCapture warnings;
  String alone = "<sex1_his> and <sex2_his> <sex2_other2>";
  // The target is passed first here, so the sex1 words turn female.
  replaceSexTokens(s.t.handle, EntityHandle(), alone);
  EXPECT_STREQ(alone.text(), "her and its object");
  // Two tokens were left without a person, yet there is one report for the text. It quotes the
  // text after the first person's words went in and before the Thing words did.
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(
      warnings.last().find("Remaining sex strings and no second person in: her and <sex2_his> <sex2_other2>"),
      std::string::npos);

  // A token of neither person stays, is reported, and the text comes
  // through as an argument: a "%n" in it is printed, not obeyed.
  String odd = "<sex3_he> %n%s";
  replaceSexTokens(s.a.handle, s.t.handle, odd);
  EXPECT_STREQ(odd.text(), "<sex3_he> %n%s");
  EXPECT_NE(warnings.last().find("Remaining sex strings in: <sex3_he> %n%s"), std::string::npos);
}

TEST(ReplaceSexTokens, AWordOfManyTokensStopsTheTextsGrowth) {
  // Each word holds 300 tokens of the next form: a "<sex1_he>" would grow
  // 300-fold at every form, past 65536 characters at the second. That
  // replacement is left out, reported, and the tokens it left are told.
  Scene s;
  // The two words form a chain: "<sex1_he>" becomes 300 tokens of 10 characters, 3000 in all,
  // which fits. Replacing those by 300 tokens of 14 characters each would give 300 x 4200 =
  // 1260000, which does not.
  std::string he, him;
  for (int i = 0; i < 300; ++i) {
    he += "<sex1_him>";
    him += "<sex1_himself>";
  }
  // The first of a repeated key counts.
  const std::string words = "CombatSexMaleHe = " + he + "\nCombatSexMaleHim = " + him + "\n" + genderWords;
  TableScope table(language.combatTable, words);
  ReportCapture warnings;
  String text = "<sex1_he>";
  replaceSexTokens(s.a.handle, s.t.handle, text);
  // The text stops after the first step: the refused replacement leaves it whole, neither cut
  // short nor emptied.
  EXPECT_STREQ(text.text(), he.c_str());
  // The tokens left over are reported as well, so the search goes through the captured warnings
  // without relying on their order.
  bool told = false;
  for (const std::string& warning : warnings.texts())
    told = told ||
           warning.find("Replacing <sex1_him> would make a message longer than 65536") != std::string::npos;
  EXPECT_TRUE(told);

  // A text already longer than the limit may keep its length.
  std::string many;
  // Each piece has 10 characters, so the text starts at 70000, above the limit. Replacing
  // "<sex2_he>" by "she" shrinks a piece to 4, and the shrinking replacement must go through
  // although the text was too long to begin with.
  for (int i = 0; i < 7000; ++i) many += "<sex2_he>.";
  String longText = many.c_str();
  replaceSexTokens(s.a.handle, s.t.handle, longText);
  EXPECT_EQ(longText.length(), 7000u * 4u);
}

// Each template's text spells out its own key, so the composed result shows directly which key was
// chosen.
TEST(CombatText, TheMainKeyIsBuiltFromWhatHappened) {
  const std::string table = genderWords +
                            "CombatHitTargetLocation = hit-target-location\n"
                            "CombatHitTarget = hit-target\n"
                            "CombatCriticalHitTarget = critical-hit-target\n"
                            "CombatMissTarget = miss-target\n"
                            "CombatMiss = miss\n"
                            "CombatCriticalMissSelf = critical-miss-self\n"
                            "CombatHitSelf = hit-self\n";
  struct Case {
    const char* what;
    void (*set)(Scene&);
    const char* text;
  };
  const Case cases[] = {
      {"a located hit on another", [](Scene& s) { s.msg.location = 2; }, "hit-target-location"},
      {"a hit", [](Scene&) {}, "hit-target"},
      {"a critical hit", [](Scene& s) { s.msg.critical.megaFlags = CriticalResult::MegaDamage; },
       "critical-hit-target"},
      {"a miss, the location dropped",
       [](Scene& s) {
         // No shots landed is what makes the message a miss. The location set beside it must not
         // reach the key, since the expected key is the plain miss of a target.
         s.msg.shots = 0;
         s.msg.location = 3;
       },
       "miss-target"},
      {"a miss of nothing in particular",
       [](Scene& s) {
         s.msg.shots = 0;
         // With an empty target handle the key loses its Target part and ends at "CombatMiss".
         s.msg.target = EntityHandle();
       },
       "miss"},
      {"a critical miss at itself",
       [](Scene& s) {
         s.msg.shots = 0;
         s.msg.target = s.a.handle;
         // Fumble flags choose the critical miss, and a target equal to the attacker chooses Self
         // over Target.
         s.msg.critical.fumbleFlags = CriticalResult::HitSelf;
       },
       "critical-miss-self"},
      {"a hit on itself", [](Scene& s) { s.msg.target = s.a.handle; }, "hit-self"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case keeps one case's changes to the message out of the next.
    Scene s;
    TableScope scope(language.combatTable, table);
    c.set(s);
    EXPECT_STREQ(combatMainText(s.msg).text(), c.text);
  }
}

// Damage acts as the selector here. 40 behaves like 0.5, giving 1 + 0.5 x 4 = 3, and by 80 the
// last of the five variants is reached; more damage stays there.
TEST(CombatText, FortyDamageOfFiveVariantsPicksTheThird) {
  Scene s;
  std::string table = genderWords + "CombatHitTarget_Size = 5\n";
  for (int v = 1; v <= 5; ++v)
    table += "CombatHitTarget_" + std::to_string(v) + " = v" + std::to_string(v) + "\n";
  TableScope scope(language.combatTable, table);
  s.msg.damage = 40;
  EXPECT_STREQ(combatMainText(s.msg).text(), "v3");
  s.msg.damage = 80;
  EXPECT_STREQ(combatMainText(s.msg).text(), "v5");
  s.msg.damage = 200;
  EXPECT_STREQ(combatMainText(s.msg).text(), "v5");
}

TEST(CombatText, AmountLocationAndCriticalPieces) {
  Scene s;
  TableScope scope(
      language.combatTable,
      genderWords +
          "CombatAmountNoDamage = \"no damage\"\nCombatAmountSingleDamage = \"1 point\"\n"
          "CombatAmountMultipleDamage = \"<amount> points\"\n"
          "CombatLocationHumanoid02 = \"in <sex1_his> head\"\n"
          "CombatLocationGunTurret0102 = \"in the barrel\"\n"
          "CriticalHitMultiple = \" and \"\nCriticalHitBypassArmour = \"through the armour\"\n"
          "CriticalHitMegaDamage = massively\nCriticalHitDropWeapon = disarmed\n"
          "CriticalMissHitSelf = \"hitting <sex1_himself>\"\nCriticalMissDropAmmo = \"spilling ammo\"\n");
  // Amounts 0 and 1 have texts of their own; for 17 the number is filled into the "<amount>" of
  // the multiple text.
  EXPECT_STREQ(combatAmountText(0).text(), "no damage");
  EXPECT_STREQ(combatAmountText(1).text(), "1 point");
  EXPECT_STREQ(combatAmountText(17).text(), "17 points");
  // The key joins the victim's race name and the location as two digits, here Humanoid and 02. The
  // victim is the first person of this piece, hence "her".
  EXPECT_STREQ(combatLocationText(s.t.handle, 2).text(), "in her head");
  // Location 0 stands for a hit that was not located, so the piece is empty.
  EXPECT_TRUE(combatLocationText(s.t.handle, 0).isEmpty());
  // Changing the race changes the key's middle part: location 2 now looks up GunTurret01 followed
  // by 02.
  s.t.attributes.traits[Traits::race] = gameData.getRaceIndex("GunTurret01");
  EXPECT_STREQ(combatLocationText(s.t.handle, 2).text(), "in the barrel");

  CriticalResult bypassAndMega;
  bypassAndMega.hitFlags = CriticalResult::BypassArmour;
  bypassAndMega.megaFlags = CriticalResult::MegaDamage;
  // Two effects are joined by the CriticalHitMultiple text, which brings its own spaces.
  EXPECT_STREQ(combatCriticalText(bypassAndMega, s.a.handle, s.t.handle).text(),
               "through the armour and massively");
  CriticalResult eitherDrop;
  // Dropping from either hand shares one text, so both flags together must say it once, without
  // the joining word.
  eitherDrop.hitFlags = CriticalResult::DropRightWeapon | CriticalResult::DropLeftWeapon;
  EXPECT_STREQ(combatCriticalText(eitherDrop, s.a.handle, s.t.handle).text(), "disarmed");
  CriticalResult cripple;
  // Crippling has no piece in the main line; it is told by the extra lines, which go by the
  // crippled mask.
  cripple.hitFlags = CriticalResult::CrippleLocation;
  EXPECT_TRUE(combatCriticalText(cripple, s.a.handle, s.t.handle).isEmpty());
  // Only the lowest critical-miss effect is told, about the attacker.
  CriticalResult fumble;
  fumble.fumbleFlags = CriticalResult::HitSelf | CriticalResult::CriticalSelf;
  // The hit flag is set as well to show that fumble flags take over: the armour text must not
  // appear.
  fumble.hitFlags = CriticalResult::BypassArmour;
  EXPECT_STREQ(combatCriticalText(fumble, s.a.handle, s.t.handle).text(), "hitting himself");
  EXPECT_TRUE(combatCriticalText(CriticalResult(), s.a.handle, s.t.handle).isEmpty());
}

// The optional pieces sit directly against their neighbours, so a template still reads correctly
// when the critical piece is empty. The Extra templates give the lines that follow the main one:
// by location number, 10 for the effect value, and DeathStand for a death.
const std::string fullTable =
    genderWords +
    "CombatHitTarget = \"<attacker> hits <target> for <amount_string><critical_string>.\"\n"
    "CombatHitTargetLocation = \"<attacker> hits <target> <location_string> for "
    "<amount_string><critical_string>.\"\n"
    "CombatCriticalHitTarget = \"<attacker> hits <target> for <amount_string>, "
    "<critical_string>.\"\n"
    "CombatMissTarget = \"<attacker> misses <target>.\"\n"
    "CombatAmountNoDamage = \"no damage\"\nCombatAmountMultipleDamage = \"<amount> points\"\n"
    "CombatLocationHumanoid03 = \"in the eyes\"\n"
    "CriticalHitMultiple = \" and \"\nCriticalHitKnockOver = \"knocking <sex1_him> over\"\n"
    "ExtraHumanoid03 = \"<person> is blinded.\"\n"
    "ExtraHumanoid10 = \"<person> loses <amount_string>.\"\n"
    "ExtraHumanoidDeathStand = \"<person> drops dead.\"\n";

// The expected levels go 3 for a miss or a harmless hit, 2 for a hit with damage or a critical
// effect, and 1 once crippling adds extra lines. The level belongs to the whole message, so its
// main line carries it too.
TEST(CombatMessageCompose, LinesGoToTargetAndAttackerAtTheirLevel) {
  struct Case {
    const char* what;
    void (*set)(Scene&);
    std::vector<std::string> lines;
    std::int32_t level;
    bool toAttacker;
  };
  const Case cases[] = {
      {"a plain miss", [](Scene& s) { s.msg.shots = 0; }, {"Hero misses the raider."}, 3, true},
      {"a hit for no damage",
       [](Scene& s) { s.msg.damage = 0; },
       {"Hero hits the raider for no damage."},
       3,
       true},
      {"a hit", [](Scene& s) { s.msg.damage = 12; }, {"Hero hits the raider for 12 points."}, 2, true},
      {"a located hit",
       [](Scene& s) {
         s.msg.damage = 12;
         s.msg.location = 3;
       },
       {"Hero hits the raider in the eyes for 12 points."},
       2,
       true},
      {"a critical hit",
       [](Scene& s) {
         // Zero damage alone would give level 3; the knock-over raises it to 2.
         s.msg.damage = 0;
         s.msg.critical.hitFlags = CriticalResult::KnockOver;
       },
       {"Hero hits the raider for no damage, knocking her over."},
       2,
       true},
      {"a crippling hit with an effect value",
       [](Scene& s) {
         s.msg.damage = 30;
         // Bit n of the mask stands for location n + 1, so bit 2 produces ExtraHumanoid03.
         s.msg.critical.crippledMask = 1u << 2;
         s.msg.critical.effectValue = 5;
       },
       {"Hero hits the raider for 30 points.", "the raider is blinded.", "the raider loses 5 points."},
       1,
       true},
      {"between two of one side",
       [](Scene& s) {
         s.msg.damage = 12;
         // The attacker belongs to the human side already, so this puts both on one side and the
         // line goes to the target alone.
         s.t.playerIndex = CombatWorld::human;
       },
       {"Hero hits the raider for 12 points."},
       2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    TableScope scope(language.combatTable, fullTable);
    // Names are looked up as "name_" plus the internal name. This table is filled directly and not
    // through a scope, so it is cleared by hand at the end to keep the names out of later tests.
    language.characterTable.parse("name_Hero = Hero\nname_Raider = \"the raider\"\n", "test");
    c.set(s);
    s.msg.display();
    const std::vector<Listener::Line>& shown = s.cw.listener.entityLines;
    // When the attacker is told too, each line appears twice in a row, target first and then
    // attacker, before the next line follows.
    ASSERT_EQ(shown.size(), c.lines.size() * (c.toAttacker ? 2 : 1));
    std::size_t i = 0;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(shown[i].text, line);
      EXPECT_EQ(shown[i].entity, s.t.handle);
      EXPECT_EQ(shown[i].level, c.level);
      ++i;
      if (c.toAttacker) {
        EXPECT_EQ(shown[i].text, line);
        EXPECT_EQ(shown[i].entity, s.a.handle);
        ++i;
      }
    }
    for (std::uint32_t colour : s.cw.listener.colours) EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_TRUE(s.cw.listener.logLines.empty());
    language.characterTable.clear();
  }
}

// Whoever owns it, an entity that hit itself is told once: it is both the
// target and the attacker.
TEST(CombatMessageCompose, AHitOnItselfIsToldOnce) {
  const std::int32_t owners[] = {CombatWorld::human, CombatWorld::computer, 7, -1};
  for (std::int32_t owner : owners) {
    SCOPED_TRACE(owner);
    Scene s;
    TableScope scope(language.combatTable,
                     fullTable + "CombatHitSelf = \"<attacker> hits <sex1_himself> for <amount_string>.\"\n");
    language.characterTable.parse("name_Hero = Hero\n", "test");
    s.a.playerIndex = owner;
    // The target is redirected to the attacker, so the two recipients are the same entity and a
    // second copy would show up as a second line.
    s.msg.target = s.a.handle;
    s.msg.damage = 12;
    s.msg.display();
    const std::vector<Listener::Line>& shown = s.cw.listener.entityLines;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Hero hits himself for 12 points.");
    EXPECT_EQ(shown[0].entity, s.a.handle);
    language.characterTable.clear();
  }
}

TEST(CombatMessageCompose, ADeathGoesOnlyToTheGeneralLog) {
  Scene s;
  TableScope scope(language.combatTable, fullTable);
  language.characterTable.parse("name_Hero = Hero\nname_Raider = \"the raider\"\n", "test");
  s.msg.damage = 40;
  // The test sets the target dead and leaves victimDied alone; composing the message has to derive
  // it from the target's state.
  s.t.alive = false;
  s.msg.display();
  EXPECT_EQ(s.msg.critical.victimDied, 1);
  EXPECT_TRUE(s.cw.listener.entityLines.empty());
  ASSERT_EQ(s.cw.listener.logLines.size(), 2u);
  EXPECT_EQ(s.cw.listener.logLines[0].text, "Hero hits the raider for 40 points.");
  EXPECT_EQ(s.cw.listener.logLines[1].text, "the raider drops dead.");
  // Damage alone would make the main line level 2; the death raises both lines to 1.
  EXPECT_EQ(s.cw.listener.logLines[0].level, 1);
  EXPECT_EQ(s.cw.listener.logLines[1].level, 1);
  // Alive again: the bit is cleared by the next composition.
  s.t.alive = true;
  s.cw.listener.logLines.clear();
  s.msg.display();
  EXPECT_EQ(s.msg.critical.victimDied, 0);
  // One line remains, shown at the target and at the attacker; the death line is gone.
  EXPECT_EQ(s.cw.listener.entityLines.size(), 2u);
  language.characterTable.clear();
}

TEST(CombatMessageCompose, ALineWithATokenLeftIsDroppedAndReported) {
  Scene s;
  TableScope scope(language.combatTable,
                   genderWords + "CombatHitTarget = \"<attacker> hits <nobody> %s%n.\"\n");
  s.t.displayName = "Raider %n";
  ReportCapture warnings;
  s.msg.display();
  EXPECT_TRUE(s.cw.listener.entityLines.empty());
  // The victim reports it, its names as text, not as a format.
  EXPECT_EQ(warnings.countContaining("Error, didnt replace tokens in string."), 1u);
  // Both counts are 1, so the single report is the one that carries the victim's display name with
  // its "%n" intact.
  EXPECT_EQ(warnings.countContaining("Actor: Raider %n: Error, didnt replace tokens in string."), 1u);
}

TEST(CombatMessageCompose, ACriticalMissMakesTheAttackerTheVictim) {
  Scene s;
  TableScope scope(language.combatTable,
                   genderWords +
                       "CombatCriticalMissSelf = \"<attacker> fumbles<critical_string>.\"\n"
                       "CriticalMissHitSelf = \", hitting <sex1_himself>\"\n"
                       "ExtraHumanoid01 = \"<person> is hurt.\"\n"
                       "ExtraHumanoidDeathStand = \"<person> falls.\"\n");
  language.characterTable.parse("name_Hero = Hero\n", "test");
  s.msg.target = s.a.handle;
  s.msg.shots = 0;
  s.msg.critical.fumbleFlags = CriticalResult::HitSelf;
  // Bit 0 is location 1, which brings in ExtraHumanoid01.
  s.msg.critical.crippledMask = 1;
  s.a.alive = false;
  s.msg.display();
  // The attacker is the victim: it died, so the lines go to the log.
  EXPECT_EQ(s.msg.critical.victimDied, 1);
  ASSERT_EQ(s.cw.listener.logLines.size(), 3u);
  // The order is fixed: the main line, then the crippled location, then the death.
  EXPECT_EQ(s.cw.listener.logLines[0].text, "Hero fumbles, hitting himself.");
  EXPECT_EQ(s.cw.listener.logLines[1].text, "Hero is hurt.");
  EXPECT_EQ(s.cw.listener.logLines[2].text, "Hero falls.");
  language.characterTable.clear();
}

// Several failure bits can be set at once. 0x0018 holds 0x0008 and 0x0010, and the lower one gives
// "no ammo"; 0x0300 holds 0x0100 and 0x0200, so "bad stats" wins over "too hurt".
TEST(CombatResultMessage, TheLowestFailureBitNamesTheReason) {
  // The gender words the game's combat table always has: each attack
  // message is filled with them.
  TableScope words(language.combatTable, genderWords);
  const struct {
    std::uint16_t flags;
    const char* text;
  } cases[] = {
      {0x0018, "no ammo"},
      {0x0001, "blocked"},
      {0x0200, "too hurt"},
      {0x0300, "bad stats"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Scene s;
    // The reasons come from a table of their own, separate from the combat templates above.
    TableScope reasons(language.reasonTable,
                       "CombatFailBadAmmo = \"no ammo\"\nCombatFailIsBlocked = blocked\n"
                       "CombatTooInjured = \"too hurt\"\nCombatBadStats = \"bad stats\"\n");
    LineOfFireResult r;
    r.failFlags = c.flags;
    CombatResultMessage(s.a.handle, r).display();
    ASSERT_EQ(s.cw.listener.entityLines.size(), 1u);
    EXPECT_EQ(s.cw.listener.entityLines[0].text, c.text);
    EXPECT_EQ(s.cw.listener.entityLines[0].entity, s.a.handle);
    EXPECT_EQ(s.cw.listener.entityLines[0].level, 1);
  }
  Scene s;
  ReportCapture warnings;
  LineOfFireResult none;
  // No failure bit means there is nothing to explain, so displaying the message must not raise a
  // report.
  none.failFlags = 0;
  CombatResultMessage(s.a.handle, none).display();
  EXPECT_TRUE(warnings.empty());
  LineOfFireResult unknown;
  // Bit 0x0400 has no reason text: the key lookup returns null and the message reports that
  // instead of passing silently.
  unknown.failFlags = 0x400;
  CombatResultMessage(s.a.handle, unknown).display();
  ASSERT_GE(warnings.count(), 1u);
  EXPECT_NE(warnings.texts()[0].find("Error missing message for CombatResultMessage"), std::string::npos);
  EXPECT_STREQ(combatFailureKey(0x0018), "CombatFailBadAmmo");
  EXPECT_EQ(combatFailureKey(0x0400), nullptr);
}

}  // namespace
