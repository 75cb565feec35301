// Action results told to the player: the "ent_" and "log_" texts of the
// result's key, the tokens filled in, the experience granted outside
// network games, and nothing at all for entities no human player owns.

#include "game/core/reason_message.h"

#include <gtest/gtest.h>

#include "common/language.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace combat_test;

const std::string reasons =
    "ent_doesNothing = \"Nothing happens.\"\nlog_doesNothing = \"<user> does nothing.\"\n"
    "ent_badItem = \"Not with <thing>.\"\nlog_badItem = \"<user> cannot use <thing>.\"\n"
    "ent_trapFound = \"A trap!\"\nlog_trapFound = \"<user> finds a trap worth <amount>.\"\n"
    "log_userGainExperience = \"<user> gains <amount> experience.\"\n"
    "log_hurt = \"<user> is hit <location_string>.\"\n"
    "log_angle = \"a < b\"\n"
    "ent_broken = \"<thing> breaks <sex1_his> <nothing>\"\n";

struct Reasons {
  CombatWorld cw;
  Fighter& hero = cw.fighter({10.0f, 0.0f, 10.0f});
  Thing& crate = cw.thing({12.0f, 0.0f, 10.0f});
  // The gender words the game's combat table always has: each reason
  // naming a person is filled with them.
  TableScope combatTable{language.combatTable, genderWordTexts};
  TableScope reasonTable{language.reasonTable, reasons};

  Reasons() {
    hero.internalName = "Hero";
    crate.internalName = "Crate";
  }
  const std::vector<Listener::Line>& logs() { return cw.listener.entityLines; }
  const std::vector<Listener::Line>& texts() { return cw.listener.entityTexts; }
};

TEST(ReasonMessage, ADefaultResultSaysItDoesNothing) {
  Reasons r;
  ActionResult result;
  result.report(r.hero.handle);
  EXPECT_EQ(result.user, r.hero.handle);
  ASSERT_EQ(r.logs().size(), 1u);
  EXPECT_EQ(r.logs()[0].text, "Hero does nothing.");
  EXPECT_EQ(r.logs()[0].level, 1);
  EXPECT_EQ(r.logs()[0].entity, r.hero.handle);
  ASSERT_EQ(r.texts().size(), 1u);
  EXPECT_EQ(r.texts()[0].text, "Nothing happens.");
}

TEST(ReasonMessage, TheFirstReasonBitGivesTheKey) {
  Reasons r;
  ActionResult result;
  result.flags = 0x0C;
  result.thing = r.crate.handle;
  result.report(r.hero.handle);
  ASSERT_EQ(r.logs().size(), 1u);
  EXPECT_EQ(r.logs()[0].text, "Hero cannot use Crate.");
  EXPECT_EQ(r.texts()[0].text, "Not with Crate.");
  // Only the two bits without a key: nothing.
  r.cw.listener.entityLines.clear();
  ActionResult failed;
  failed.flags = 0x003;
  failed.report(r.hero.handle);
  EXPECT_TRUE(r.logs().empty());
  // No flags and no key: nothing, but the user is kept.
  ActionResult quiet;
  quiet.flags = 0;
  quiet.report(r.hero.handle);
  EXPECT_EQ(quiet.user, r.hero.handle);
  EXPECT_TRUE(r.logs().empty());
}

TEST(ReasonMessage, ExperienceIsToldAndGrantedOutsideNetworkGames) {
  for (bool network : {false, true}) {
    SCOPED_TRACE(network);
    Reasons r;
    r.cw.world().multiplayer = network ? 1 : 0;
    ActionResult result;
    result.flags = 0;
    result.key = "trapFound";
    result.amount = -1;
    result.experience = 25;
    result.report(r.hero.handle);
    std::vector<std::string> lines;
    for (const auto& line : r.logs()) lines.push_back(line.text);
    if (network)
      EXPECT_EQ(lines, (std::vector<std::string>{"Hero finds a trap worth 25."}));
    else
      EXPECT_EQ(lines,
                (std::vector<std::string>{"Hero finds a trap worth 25.", "Hero gains 25 experience."}));
    EXPECT_EQ(r.hero.experience, network ? 0 : 25);
  }
  // No amount and no experience: "<amount>" is 0.
  Reasons r;
  ActionResult none;
  none.key = "trapFound";
  none.amount = -1;
  none.experience = 0;
  none.report(r.hero.handle);
  EXPECT_EQ(r.logs()[0].text, "Hero finds a trap worth 0.");
  EXPECT_EQ(r.hero.experience, 0);
}

// A result that counts something else (the hit points a heal gave) tells
// that number in its own line, and the experience in the experience line.
TEST(ReasonMessage, TheExperienceLineTellsTheExperience) {
  Reasons r;
  ActionResult heal;
  heal.key = "trapFound";
  heal.amount = 12;
  heal.experience = 30;
  heal.report(r.hero.handle);
  std::vector<std::string> lines;
  for (const auto& line : r.logs()) lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Hero finds a trap worth 12.", "Hero gains 30 experience."}));
  EXPECT_EQ(r.hero.experience, 30);
}

TEST(ReasonMessage, OnlyAHumanPlayersEntitiesAreTold) {
  for (std::int32_t player : {0, CombatWorld::computer, 9}) {
    SCOPED_TRACE(player);
    Reasons r;
    r.hero.playerIndex = player;
    ActionResult result;
    result.key = "trapFound";
    result.experience = 25;
    result.report(r.hero.handle);
    EXPECT_TRUE(r.logs().empty());
    EXPECT_TRUE(r.texts().empty());
    EXPECT_EQ(r.hero.experience, 0);
  }
  Reasons r;
  reportReason(EntityHandle(), "trapFound");
  EXPECT_TRUE(r.logs().empty());
}

TEST(ReasonMessage, TokensAndWhatIsLeftOfThem) {
  Reasons r;
  TableScope combat(language.combatTable, genderWordTexts + "CombatLocationHumanoid02 = \"in the head\"\n");
  {
    // A location names the thing's hit location.
    ActionResult result;
    result.key = "hurt";
    result.thing = r.hero.handle;
    result.location = 2;
    result.report(r.hero.handle);
    ASSERT_EQ(r.logs().size(), 1u);
    EXPECT_EQ(r.logs()[0].text, "Hero is hit in the head.");
  }
  {
    // "<" without ">" is shown as it is.
    r.cw.listener.entityLines.clear();
    reportReason(r.hero.handle, "angle");
    ASSERT_EQ(r.logs().size(), 1u);
    EXPECT_EQ(r.logs()[0].text, "a < b");
  }
  {
    // A token left: the user reports it and the text is dropped.
    ReportCapture warnings;
    ActionResult result;
    result.key = "broken";
    result.thing = r.crate.handle;
    result.report(r.hero.handle);
    EXPECT_TRUE(r.texts().empty());
    EXPECT_EQ(warnings.countContaining("Actor: Fighter: Error, didnt replace tokens in string."), 1u);
  }
}

TEST(ReasonMessage, AThingWithoutANameIsShownInBrackets) {
  Reasons r;
  r.crate.internalName = "";
  r.crate.displayName = "";
  ReportCapture warnings;
  ActionResult result;
  result.flags = 0x04;
  result.thing = r.crate.handle;
  result.report(r.hero.handle);
  ASSERT_EQ(r.logs().size(), 1u);
  EXPECT_EQ(r.logs()[0].text, "Hero cannot use [].");
  EXPECT_EQ(warnings.countContaining("No localised name found."), 2u);
  // A Display Name without a localised name is shown in its brackets.
  r.crate.displayName = "Box";
  r.cw.listener.entityLines.clear();
  result.report(r.hero.handle);
  EXPECT_EQ(r.logs()[0].text, "Hero cannot use [Box].");
}

TEST(ReasonMessage, AKeyWithoutTextsIsReported) {
  Reasons r;
  ReportCapture warnings;
  reportReason(r.hero.handle, "unheardOf %s%n");
  EXPECT_TRUE(r.logs().empty());
  EXPECT_EQ(warnings.countContaining("No localised message set for unheardOf %s%n"), 1u);
}

}  // namespace
