/*
 * Checks how Language reads its text tables from a locale folder and how texts are then looked up,
 * filtered and exported. Most tests write small table files into a temporary tree, load them
 * through the mounted file manager and compare both the lookups and the captured warnings and
 * fatal errors. Others fill the tables directly, without a load. The current world, the global
 * language object and the simulated disk faults outlive a single test, so a test that changes one
 * of them has to put it back.
 */
#include "common/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/report/exception.h"
#include "game/entity/entity.h"
#include "game/world/world.h"
#include "platform/file/file_faults.h"
#include "tests/common/language_tree.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

using disk_test::TempTree;
using language_test::Mount;
using language_test::sentinelTables;
using language_test::stdOf;
using language_test::writeLocale;

// An entity that reports itself as an actor, which is what makes the name lookup use the character
// table instead of the item table.
class Actor : public Entity {
 public:
  bool isActor() override { return true; }
};

// The order of the members matters: the mount is built from the tree, so the tree has to come
// first. Destruction runs the other way round, so the mount is gone before its folder is.
class LanguageTest : public testing::Test {
 protected:
  TempTree tree;
  Mount mount{tree};
  Language lang;
};

TEST_F(LanguageTest, FullPathJoinsTheLocaleFolder) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  // One slash joins the two parts, and a name that already starts with a slash does not get a
  // second one. An empty name gives an empty path rather than the bare folder, while an empty
  // folder still leaves the slash in front.
  const Case cases[] = {
      {"locale", "gui/gui_text.txt", "locale/gui/gui_text.txt"},
      {"locale", "/gui/gui_text.txt", "locale/gui/gui_text.txt"},
      {"locale", "", ""},
      {"", "a.txt", "/a.txt"},
      {"lang/de", "errors/game.txt", "lang/de/errors/game.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    lang.localeFolder = c.folder;
    EXPECT_EQ(stdOf(lang.fullPath(c.name)), c.expected);
  }
}

TEST_F(LanguageTest, CompleteTablesLoad) {
  // Without replacements each required table gets its own relative path as its title, so the
  // checks below can tell whether a file ended up in the wrong table.
  writeLocale(tree, "locale");
  ReportCapture fatal(fatalErrorRecord, 1);
  ReportCapture warnings;
  EXPECT_TRUE(lang.load("locale", true));
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(stdOf(lang.localeFolder), "locale");
  EXPECT_EQ(stdOf(lang.guiTable.Find("title")), "gui/gui_text.txt");
  EXPECT_EQ(stdOf(lang.helpTable.Find("title")), "gui/help_text.txt");
  EXPECT_EQ(stdOf(lang.characterTable.Find("title")), "game/characters.txt");
  EXPECT_EQ(stdOf(lang.tauntTable.Find("title")), "game/taunts.txt");
  // The default locale has no rules or bad word files. Their absence leaves these tables empty
  // and, as checked above, raises neither a warning nor a fatal error.
  EXPECT_TRUE(lang.rulesTable.isEmpty());
  EXPECT_TRUE(lang.badWordTable.isEmpty());
}

// Tables saved by an editor that puts a UTF-8 byte-order mark first read
// as they would without it, whichever key comes first.
TEST_F(LanguageTest, TablesWithAByteOrderMarkLoad) {
  // The mark stands before the title in one file and before the sentinel in the other. If it stuck
  // to the key, the first file would lose its title and the second would fail the sentinel check.
  writeLocale(tree, "locale",
              {{"gui/gui_text.txt",
                "\xEF\xBB\xBF"
                "title = {Kelm}\r\nsentinel = \"!\"\r\n"},
               {"gui/help_text.txt", "\xEF\xBB\xBF{sentinel} = {!}\r\n{title} = {Help}\r\n"}});
  ReportCapture fatal(fatalErrorRecord, 1);
  ReportCapture warnings;
  EXPECT_TRUE(lang.load("locale", false));
  EXPECT_TRUE(fatal.empty()) << fatal.last();
  EXPECT_TRUE(warnings.empty()) << warnings.last();
  EXPECT_EQ(stdOf(lang.guiTable.Find("title")), "Kelm");
  EXPECT_EQ(stdOf(lang.helpTable.Find("title")), "Help");
}

// A table's lookups take the first text under a key: a key given again
// further on, or in a later rules file (a translator's correction put at the
// end), changes nothing on the screen, and the modder is told where it
// stands. The taunts are drawn at random from every text under their key:
// repeats are what they are made of.
TEST_F(LanguageTest, AKeyGivenAgainIsWarnedOfAndTheFirstTextStands) {
  writeLocale(tree, "locale",
              {{"gui/gui_text.txt", "title = One\r\nsentinel = \"!\"\r\ntitle = \"Two\"\r\n"},
               {"game/taunts.txt", "taunt_1 = A\r\ntaunt_1 = B\r\nsentinel = \"!\"\r\n"},
               {"game/stat.txt", "name_str = Strength\r\n"},
               {"game/misc.txt", "// misc\r\n\r\nname_str = Might\r\n"}});
  ReportCapture fatal(fatalErrorRecord, 1);
  ReportCapture warnings;
  EXPECT_TRUE(lang.load("locale", false));
  EXPECT_TRUE(fatal.empty()) << fatal.last();
  // One warning is for the second title in the gui table, the other for name_str, which stat.txt
  // gave before misc.txt. The repeated taunt adds none.
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.texts()[0].find("locale/gui/gui_text.txt:3: title is given again"), std::string::npos)
      << warnings.texts()[0];
  EXPECT_NE(warnings.texts()[1].find("locale/game/misc.txt:3: name_str is given again"), std::string::npos)
      << warnings.texts()[1];
  EXPECT_EQ(stdOf(lang.guiTable.Find("title")), "One");
  EXPECT_EQ(stdOf(lang.rulesTable.Find("name_str")), "Strength");
  // Both taunts are kept beside the sentinel, which makes three entries.
  EXPECT_EQ(lang.tauntTable.size(), 3u);
}

TEST_F(LanguageTest, DoubledGuiSentinelIsFatalNamingTheFile) {
  // Two marks in place of one make the sentinel wrong, although the file parses and its title is
  // fine.
  writeLocale(tree, "locale", {{"gui/gui_text.txt", "sentinel = \"!!\"\r\ntitle = Kez\r\n"}});
  ReportCapture fatal(fatalErrorRecord, 1);
  EXPECT_FALSE(lang.load("locale", true));
  ASSERT_EQ(fatal.count(), 1u);
  // The source name and line number are part of the message. The same number is expected again in
  // the test of the first failing table, so the two have to change together.
  EXPECT_EQ(fatal.last(), "language(119): **fatal error**: Failed to parse: gui/gui_text.txt\n");
  EXPECT_EQ(fatal.reports()[0].source, "language");
  EXPECT_EQ(fatal.reports()[0].line, 119);
}

// Every table from the broken one on is broken too: only the first one in
// reading order is named, and the reading stops there.
TEST_F(LanguageTest, FirstFailingTableInReadingOrderIsNamed) {
  // In turn: an empty file, a sentinel with two marks, a file without a sentinel, and a brace that
  // is never closed, so that the sentinel behind it is not read as an entry of its own.
  const char* const breakages[] = {"", "sentinel = !!", "title = {no sentinel}",
                                   "title = {cut short sentinel = \"!\""};
  for (const char* broken : breakages) {
    for (std::size_t first = 0; first < std::size(sentinelTables); ++first) {
      SCOPED_TRACE(std::string(sentinelTables[first]) + " as '" + broken + "'");
      // Each round gets its own tree, mount and Language, so no file or table entry of an earlier
      // round can hide a failure.
      TempTree locale;
      Mount served(locale);
      std::map<std::string, std::string> files;
      // Tables before the first broken one keep their good default content. With first at 2,
      // tables 0 and 1 load, all from 2 on are broken, and the message must name table 2.
      for (std::size_t i = first; i < std::size(sentinelTables); ++i) files[sentinelTables[i]] = broken;
      writeLocale(locale, "locale", files);
      ReportCapture warnings;
      ReportCapture fatal(fatalErrorRecord, 1);
      Language fresh;
      EXPECT_FALSE(fresh.load("locale", true));
      // Exactly one report proves that reading stopped, since each later table is broken as well
      // and would have added its own.
      ASSERT_EQ(fatal.count(), 1u);
      EXPECT_EQ(fatal.last(), std::string("language(119): **fatal error**: Failed to parse: ") +
                                  sentinelTables[first] + "\n");
    }
  }
}

TEST_F(LanguageTest, SentinelMustBeExactlyOneMark) {
  struct Case {
    const char* text;
    bool loads;
  };
  // The equals sign and the quotes are optional, and braces may enclose key and value. A space
  // inside the quotes counts as part of the value, an empty value fails, and the key is
  // case-sensitive. When the sentinel is given twice the first one decides, so "!" followed by "?"
  // still loads.
  const Case cases[] = {
      {"sentinel = \"!\"", true},          {"sentinel !", true},     {"{sentinel} = {!}", true},
      {"sentinel = \" !\"", false},        {"sentinel = {}", false}, {"Sentinel = !", false},
      {"sentinel = ! sentinel = ?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempTree locale;
    Mount served(locale);
    // Only the taunts file is replaced; the other tables keep their valid defaults, so the outcome
    // depends on this text alone.
    writeLocale(locale, "locale", {{"game/taunts.txt", c.text}});
    ReportCapture fatal(fatalErrorRecord, 1);
    Language fresh;
    EXPECT_EQ(fresh.load("locale", true), c.loads);
    EXPECT_EQ(fatal.count(), c.loads ? 0u : 1u);
  }
}

TEST_F(LanguageTest, RulesFilesMergeAndMayBeMissing) {
  writeLocale(tree, "locale");
  tree.write("locale/game/stat.txt", "name_str = Strength");
  // A comma may separate entries on one line. The second name_str must lose to the one in
  // stat.txt, which is read earlier.
  tree.write("locale/game/misc.txt", "name_mm_skirmish = Skirmish, name_str = Later");
  tree.write("locale/game/badwords.txt", "darn = dang");
  ReportCapture fatal(fatalErrorRecord, 1);
  ASSERT_TRUE(lang.load("locale", false));
  EXPECT_EQ(stdOf(lang.rulesTable.Find("name_str")), "Strength");
  EXPECT_EQ(stdOf(lang.rulesTable.Find("name_mm_skirmish")), "Skirmish");
  EXPECT_EQ(stdOf(lang.badWordTable.Find("darn")), "dang");
  // The later name_str is still stored, though lookups do not return it: two entries under that
  // key plus name_mm_skirmish make three.
  EXPECT_EQ(lang.rulesTable.size(), 3u);
}

TEST_F(LanguageTest, LoadingAgainStartsFromEmptyTables) {
  writeLocale(tree, "locale", {{"gui/gui_text.txt", "sentinel = ! old = 1"}});
  tree.write("locale/game/race.txt", "race = Human");
  ASSERT_TRUE(lang.load("locale", true));
  EXPECT_EQ(stdOf(lang.guiTable.Find("old")), "1");
  // The second locale has no "old" key and no race file, so whatever remained of either would come
  // from the first load. Its gui table holds just the title and the sentinel.
  writeLocale(tree, "other");
  ASSERT_TRUE(lang.load("other", true));
  EXPECT_EQ(stdOf(lang.guiTable.Find("old")), "");
  EXPECT_EQ(lang.guiTable.size(), 2u);
  EXPECT_TRUE(lang.rulesTable.isEmpty());
}

// The filter reaches the texts shown as they are, never the help, ammo and
// weapon texts nor the bad words themselves.
TEST_F(LanguageTest, FilterReplacesBadWordsOnlyInFilteredTables) {
  std::map<std::string, std::string> files;
  // Each required table gets the same line, with the bad word in it twice, so a filter that
  // stopped after the first match would show.
  for (const char* name : sentinelTables) files[name] = "sentinel = \"!\"\r\nline = {Oh darn, darn it}\r\n";
  writeLocale(tree, "locale", files);
  tree.write("locale/game/skill.txt", "line = {Oh darn, darn it}");
  tree.write("locale/game/badwords.txt", "darn = dang");
  WorldScope scope;
  // The speech texts belong to the world, not to Language, yet the filter has to reach them too.
  scope.world.speechDictionary.insert("line", "Oh darn, darn it");

  struct Case {
    const char* name;
    const Dictionary* table;
    bool filtered;
  };
  const Case cases[] = {
      {"gui", &lang.guiTable, true},        {"reason", &lang.reasonTable, true},
      {"combat", &lang.combatTable, true},  {"rules", &lang.rulesTable, true},
      {"item", &lang.itemTable, true},      {"character", &lang.characterTable, true},
      {"taunt", &lang.tauntTable, true},    {"speech", &scope.world.speechDictionary, true},
      {"help", &lang.helpTable, false},     {"ammo", &lang.ammoTable, false},
      {"weapon", &lang.weaponTable, false},
  };
  for (bool filter : {true, false}) {
    // The filter is cleared before each load, so the filtered round shows that load switches it on
    // by itself and does not merely keep the state a new Language starts in.
    lang.setSubstitutions(nullptr);
    ASSERT_TRUE(lang.load("locale", filter));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (filter ? " filtered" : " unfiltered"));
      EXPECT_EQ(stdOf(c.table->Find("line")), filter && c.filtered ? "Oh dang, dang it" : "Oh darn, darn it");
      EXPECT_EQ(stdOf(textLookup(*c.table, "line")), stdOf(c.table->Find("line")));
    }
    EXPECT_EQ(stdOf(lang.badWordTable.Find("darn")), "dang");
  }
  // Switching the filter changes the result without another load: the stored texts stay as they
  // were read, and the replacement happens during lookup.
  lang.setSubstitutions(&lang.badWordTable);
  EXPECT_EQ(stdOf(lang.guiTable.Find("line")), "Oh dang, dang it");
  EXPECT_EQ(scope.world.speechDictionary.substitutions(), &lang.badWordTable);
  EXPECT_EQ(lang.helpTable.substitutions(), nullptr);
  lang.setSubstitutions(nullptr);
  EXPECT_EQ(stdOf(lang.guiTable.Find("line")), "Oh darn, darn it");
  EXPECT_EQ(scope.world.speechDictionary.substitutions(), nullptr);
}

TEST_F(LanguageTest, FilterStartsOn) {
  // No load has run yet, so these links come from construction. Each filtered table points at the
  // bad word table of the same Language object.
  for (const Dictionary* table : {&lang.guiTable, &lang.reasonTable, &lang.combatTable, &lang.rulesTable,
                                  &lang.itemTable, &lang.characterTable, &lang.tauntTable})
    EXPECT_EQ(table->substitutions(), &lang.badWordTable);
  for (const Dictionary* table : {&lang.helpTable, &lang.ammoTable, &lang.weaponTable, &lang.badWordTable})
    EXPECT_EQ(table->substitutions(), nullptr);
}

TEST_F(LanguageTest, EntityTextsFallBackInOrder) {
  lang.characterTable.insert("name_kim", "Kim Lee");
  lang.characterTable.insert("desc_kim", "A scout");
  lang.characterTable.insert("name_both", "Character both");
  lang.itemTable.insert("name_both", "Item both");
  lang.itemTable.insert("name_pistol", "Pistol");
  lang.itemTable.insert("desc_pistol", "A small gun");
  // This key merely begins with the one looked up for "kim". The item case for "kim" below expects
  // no match, so keys have to match in full.
  lang.itemTable.insert("name_kim_item", "Kim's");

  struct Case {
    const char* internal;
    bool actor;
    bool world;
    const char* name;
    const char* description;
  };
  // A name that is found nowhere falls back to the internal name, a description to an empty text.
  // The speech texts of the current world serve actors and items alike.
  const Case cases[] = {
      {"kim", true, false, "Kim Lee", "A scout"},
      {"kim", false, false, "kim", ""},  // an item does not see the character table
      {"both", true, false, "Character both", ""},
      {"both", false, false, "Item both", ""},
      {"pistol", false, false, "Pistol", "A small gun"},
      {"pistol", true, false, "pistol", ""},  // an actor does not see the item table
      {"sign", false, true, "Speech sign", "Speech sign text"},
      {"sign", true, true, "Speech sign", "Speech sign text"},
      {"sign", false, false, "sign", ""},
      {"rock", false, true, "rock", ""},
      {"", false, true, "", ""},
      {"", true, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.internal) + (c.actor ? " actor" : " item") + (c.world ? " in a World" : ""));
    Actor actor;
    Entity item;
    Entity& entity = c.actor ? static_cast<Entity&>(actor) : item;
    entity.setInternalName(c.internal);
    // The pointer is saved before the local world exists and put back before that world is
    // destroyed at the end of the round, so it is not left pointing at a dead object.
    World* saved = theWorld;
    World world;
    world.speechDictionary.insert("name_sign", "Speech sign");
    world.speechDictionary.insert("desc_sign", "Speech sign text");
    // This is the key that the prefix and an empty internal name would form. The cases with an
    // empty name expect an empty result, so this text must not turn up.
    world.speechDictionary.insert("name_", "empty key");
    theWorld = c.world ? &world : nullptr;
    EXPECT_EQ(stdOf(lang.entityName(entity)), c.name);
    EXPECT_EQ(stdOf(lang.entityDescription(entity)), c.description);
    theWorld = saved;
  }
}

TEST_F(LanguageTest, EntityNamesAreFiltered) {
  // Nothing is loaded here; the test relies on the filter being on from construction.
  lang.badWordTable.insert("darn", "dang");
  lang.itemTable.insert("name_darn_gun", "The darn gun");
  Entity gun;
  gun.setInternalName("darn_gun");
  EXPECT_EQ(stdOf(lang.entityName(gun)), "The dang gun");
  // The internal name is an identifier, never a shown text: no filter.
  gun.setInternalName("darn");
  EXPECT_EQ(stdOf(lang.entityName(gun)), "darn");
}

TEST_F(LanguageTest, ErrorTextWithoutFilesIsTheKey) {
  lang.localeFolder = "locale";
  for (const char* key : {"net_noConnection", "mission_read", "", "no such key"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(stdOf(lang.errorText(key)), key);
  }
  // The text carried by the exception serves as the key, so it is also what is shown when no file
  // explains it.
  EXPECT_EQ(stdOf(lang.errorTextOf(XNetwork("net_connectFail"))), "net_connectFail");
}

TEST_F(LanguageTest, ErrorTextReadsTheThreeFilesOnEveryCall) {
  lang.localeFolder = "locale";
  // Error texts are not filtered: the word is listed here, yet the first check below expects it
  // unchanged.
  lang.badWordTable.insert("darn", "dang");
  tree.write("locale/errors/generic.txt", "generic_one = {Something went darn wrong}");
  tree.write("locale/errors/network.txt", "net_noConnection = {No connection}");
  // generic_one is given here as well, but the text from generic.txt wins.
  tree.write("locale/errors/game.txt", "mission_read = {The mission cannot be read}, generic_one = later");
  EXPECT_EQ(stdOf(lang.errorText("generic_one")), "Something went darn wrong");
  EXPECT_EQ(stdOf(lang.errorText("net_noConnection")), "No connection");
  EXPECT_EQ(stdOf(lang.errorTextOf(XMissionRead("mission_read"))), "The mission cannot be read");

  // The files are changed without a load in between, so the new text can show up only if the call
  // reads them again. Once the network file is removed its key comes back bare, while the other
  // files still answer.
  tree.write("locale/errors/network.txt", "net_noConnection = {The network is gone}");
  EXPECT_EQ(stdOf(lang.errorText("net_noConnection")), "The network is gone");
  std::filesystem::remove(tree.root() / "locale/errors/network.txt");
  EXPECT_EQ(stdOf(lang.errorText("net_noConnection")), "net_noConnection");
  EXPECT_EQ(stdOf(lang.errorText("mission_read")), "The mission cannot be read");
}

TEST_F(LanguageTest, TextLookupTriesTheGuiTableThenTheRules) {
  Language& global = language;
  // The one-argument lookup works on the global language object, so its two tables are copied here
  // and put back at the end. The checks between are all EXPECT, which lets the test reach that
  // point even when one fails.
  const Dictionary gui = global.guiTable;
  const Dictionary rules = global.rulesTable;
  global.guiTable.clear();
  global.rulesTable.clear();
  global.guiTable.insert("useskill", "Use a skill");
  global.guiTable.insert("both", "gui");
  global.rulesTable.insert("both", "rules");
  global.rulesTable.insert("name_str", "Strength");
  EXPECT_EQ(stdOf(textLookup("useskill")), "Use a skill");
  EXPECT_EQ(stdOf(textLookup("both")), "gui");
  EXPECT_EQ(stdOf(textLookup("name_str")), "Strength");
  EXPECT_EQ(stdOf(textLookup("missing")), "");
  // With a table given, only that table is searched: "both" now yields the rules text, and a miss
  // does not move on to another table.
  EXPECT_EQ(stdOf(textLookup(global.rulesTable, "both")), "rules");
  EXPECT_EQ(stdOf(textLookup(global.guiTable, "missing")), "");
  global.guiTable = gui;
  global.rulesTable = rules;
}

TEST_F(LanguageTest, ExportWritesNameAndDescriptionFiles) {
  Dictionary table;
  table.insert("name_pistol", "Pistol");
  table.insert("desc_pistol", "A small gun");
  table.insert("name_rock", "Rock");
  // Of two names under the same key the first is exported, as in a lookup.
  table.insert("name_rock", "Second rock");
  table.insert("short_pistol", "Pst");
  // Joined to the export folder, this name would lead to gui/escape.txt, one level above it. No
  // such file may appear, and the refusal has to be reported as a warning.
  table.insert("name_../escape", "Out");
  tree.mkdir("gui/kol");
  ReportCapture warnings;
  lang.exportEntityTexts(table);
  // Name and description stand in quotes on two lines, with no line break after the second. A
  // missing description still gets its empty quotes, as the rock file shows.
  EXPECT_EQ(tree.read("gui/kol/pistol.txt"), "\"Pistol\"\r\n\"A small gun\"");
  EXPECT_EQ(tree.read("gui/kol/rock.txt"), "\"Rock\"\r\n\"\"");
  EXPECT_FALSE(tree.exists("escape.txt"));
  EXPECT_FALSE(tree.exists("gui/escape.txt"));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("gui/kol/../escape.txt"), std::string::npos);
}

// A file already exported stays whole when the new one cannot be written
// (a full disk): the write goes aside and replaces it only when complete.
TEST_F(LanguageTest, FailedExportKeepsTheFileThatWasThere) {
  tree.write("gui/kol/pistol.txt", "\"Pistol\"\r\n\"A small gun\"");
  Dictionary table;
  table.insert("name_pistol", "Big pistol");
  table.insert("desc_pistol", "A large gun");
  ReportCapture warnings;
  // Every write fails while the disk is full, the one at closing too.
  plat::fileFaults().failWrites = 1000;
  lang.exportEntityTexts(table);
  // The fault counter is shared by the whole process, so it is cleared as soon as the failing
  // export is done; otherwise the second export and later tests would fail as well.
  plat::fileFaults().failWrites = 0;
  EXPECT_EQ(tree.read("gui/kol/pistol.txt"), "\"Pistol\"\r\n\"A small gun\"");
  // The unfinished side file must be removed too, not just kept from replacing the old one.
  EXPECT_FALSE(tree.exists("gui/kol/pistol.txt.tmp"));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Failed to write: gui/kol/pistol.txt"), std::string::npos);
  // Written whole, it replaces the old one.
  lang.exportEntityTexts(table);
  EXPECT_EQ(tree.read("gui/kol/pistol.txt"), "\"Big pistol\"\r\n\"A large gun\"");
}

}  // namespace
