// The language tables of the sample data that keztool writes: complete
// enough for start-up to get past the language check.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/language.h"
#include "tests/common/language_tree.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;
using language_test::stdOf;

TEST(LanguageSample, SampleDataPassesTheLanguageCheck) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  // The null test comes first because a path cannot be built from a null pointer. Without the tool
  // the test is skipped, not failed.
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  disk_test::TempTree tree;
  // The single quotes keep a path with spaces in one piece for the shell, and the tool's normal
  // output is thrown away.
  const std::string command =
      "'" + (fs::path(bin) / "keztool").string() + "' sample-data '" + tree.path() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The file manager is shared with other tests, so its search path is kept here and put back on
  // the last line. Between the two stand only EXPECT checks, which do not leave the test early
  // when they fail.
  const String saved = fileManager.searchPath();
  fileManager.setSearchPath(String(tree.path("core").c_str()));

  ReportCapture warnings;
  ReportCapture fatal(fatalErrorRecord, 1);
  Language lang;
  EXPECT_TRUE(lang.load("locale", true));
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(lang.guiTable.Find("title").isEmpty());
  EXPECT_FALSE(lang.guiTable.Find("copyright").isEmpty());
  // The sentinel entry counts towards the size, so more than one entry means that the table also
  // holds some real text.
  for (const Dictionary* table : {&lang.helpTable, &lang.reasonTable, &lang.combatTable, &lang.characterTable,
                                  &lang.itemTable, &lang.ammoTable, &lang.weaponTable, &lang.tauntTable})
    EXPECT_GT(table->size(), 1u);
  EXPECT_FALSE(lang.rulesTable.isEmpty());
  EXPECT_FALSE(lang.badWordTable.isEmpty());
  for (const char* key : {"net_noConnection", "net_connectFail", "net_incorrectPassword", "mission_read",
                          "mission_connect", "mission_start", "mission_spawn"}) {
    // A key without a text comes back as the key itself, so a result that differs from the key
    // shows that a text was found.
    SCOPED_TRACE(key);
    EXPECT_NE(stdOf(lang.errorText(key)), key);
  }
  fileManager.setSearchPath(saved);
}

}  // namespace
