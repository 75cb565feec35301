/*
 * Checks the path helpers that work on text alone: turning separators into slashes, splitting a
 * path into directory, name and extension, and joining them again. It also checks the two
 * FileManager tests for paths that come from data, where isSafeRelativePath judges the text and
 * acceptDataPath adds a warning on refusal. The cases sit in tables, and each loop names its case
 * with SCOPED_TRACE so that a failure shows the path concerned. No file or folder is needed, since
 * the outcome depends on the characters of the path.
 */
#include "engine/file/manager/file_path.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/file/manager/file_manager.h"
#include "tests/support/report_capture.h"

namespace {

// Copies by length, so a zero byte inside the text would stay in the result and show up in a
// comparison.
std::string s(const String& text) { return std::string(text.text(), text.length()); }

TEST(FilePath, NormaliseTurnsBackslashesIntoSlashes) {
  struct Case {
    const char* path;
    const char* normalised;
  };
  // Only a pair of backslashes at the very start is kept. In three leading backslashes the third
  // already becomes a slash, and a slash followed by a backslash is no such pair. Doubled
  // separators further on are converted one by one, not merged.
  const Case cases[] = {
      {"", ""},
      {"a/b/c", "a/b/c"},
      {"a\\b\\c.txt", "a/b/c.txt"},
      {"\\a\\b", "/a/b"},
      {"gui\\back/main.zar", "gui/back/main.zar"},
      {"\\\\server\\share\\x", "\\\\server/share/x"},  // a network path keeps its leading pair
      {"\\\\", "\\\\"},
      {"\\\\\\x", "\\\\/x"},
      {"/\\x", "//x"},
      {"a\\\\b", "a//b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(s(normalisePath(c.path)), c.normalised);
  }
}

TEST(FilePath, SplitPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The directory ends at the last separator of either kind, and that separator is dropped, so
  // "/f.txt" gives an empty directory. The extension starts after the last dot of the name:
  // "x.tar.gz" gives "x.tar" and "gz", while the dot in "a.b/c" belongs to the directory.
  const Case cases[] = {
      {"gui/back/main.zar", "gui/back", "main", "zar"},
      {"readme", "", "readme", ""},
      {"dir/.cfg", "dir", "", "cfg"},
      {"a.b/c", "a.b", "c", ""},
      {"", "", "", ""},
      {"a\\b.c", "a", "b", "c"},
      {"x.tar.gz", "", "x.tar", "gz"},
      {"dir/", "dir", "", ""},
      {"/f.txt", "", "f", "txt"},
      {"name.", "", "name", ""},
      {"a/b\\c/d.e", "a/b\\c", "d", "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand, so an output that splitPath left untouched instead of emptying would fail
    // the comparison.
    String directory = "x", name = "x", extension = "x";
    splitPath(c.path, &directory, &name, &extension);
    EXPECT_EQ(s(directory), c.directory);
    EXPECT_EQ(s(name), c.name);
    EXPECT_EQ(s(extension), c.extension);
    // Each output is optional.
    String only = "x";
    splitPath(c.path, nullptr, &only, nullptr);
    EXPECT_EQ(s(only), c.name);
    splitPath(c.path, nullptr, nullptr, nullptr);
  }
}

TEST(FilePath, MakePath) {
  struct Case {
    const char* directory;
    const char* name;
    const char* extension;
    const char* path;
  };
  // A slash is added only after a directory that isn't empty and doesn't already end in a
  // separator of either kind. A dot is added only before an extension that isn't empty and has
  // none of its own.
  const Case cases[] = {
      {"gui/back", "main", "zar", "gui/back/main.zar"},
      {"gui/back/", "main", "zar", "gui/back/main.zar"},
      {"gui\\back\\", "main", ".zar", "gui\\back\\main.zar"},
      {"", "main", "zar", "main.zar"},
      {"", "readme", "", "readme"},
      {"dir", "", "cfg", "dir/.cfg"},
      {"dir", "name", "", "dir/name"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(s(makePath(c.directory, c.name, c.extension)), c.path);
  }
}

TEST(FilePath, SplitThenMakeGivesThePathBack) {
  // Splitting loses some details, so only paths that survive it belong here: "/f.txt" would come
  // back as "f.txt", and "name." as "name".
  for (const char* path : {"gui/back/main.zar", "readme", "dir/.cfg", "a.b/c", "x.tar.gz"}) {
    SCOPED_TRACE(path);
    String directory, name, extension;
    splitPath(path, &directory, &name, &extension);
    EXPECT_EQ(s(makePath(directory, name, extension)), path);
  }
}

TEST(FilePath, SafeRelativePaths) {
  struct Case {
    std::string path;
    bool safe;
  };
  // Two dots are refused only as a whole component, so "..a/b.." passes and "a/.." does not. A
  // colon is refused at any place, as are control characters, while bytes above 0x7f are accepted.
  const Case cases[] = {
      {"gui/back/main.zar", true},
      {"kez.cfg", true},
      {"locale\\gui\\gui_text.txt", true},
      {"a/./b", true},
      {"..a/b..", true},
      {"a/.../b", true},
      {"", false},
      {"/etc/passwd", false},
      {"\\windows\\x", false},
      {"\\\\server\\share", false},
      {"c:/x", false},
      {"C:x", false},
      {"a/b:c", false},
      {"..", false},
      {"../x", false},
      {"a/../b", false},
      {"a\\..\\b", false},
      {"a/..", false},
      {"gui/kol/name_../../x.txt", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"a\tb", false},
      {"a\x7f", false},
      {"caf\xc3\xa9.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The length is passed along because a plain C string would end at the zero byte, and "a\0b"
    // would be tested as the harmless "a".
    String path = String::fromBytes(c.path.data(), static_cast<std::uint32_t>(c.path.size()));
    EXPECT_EQ(FileManager::isSafeRelativePath(path), c.safe);
  }
}

// Every field that takes a path from data refuses an unsafe one with the
// same warning, naming the field, the owner when there is one, and the path.
TEST(FilePath, AcceptDataPathWarnsOnceNamingTheFieldAndThePath) {
  struct Case {
    const char* path;
    const char* owner;
    const char* warning;  // nullptr: accepted without a word
  };
  // A null owner leaves the owner out of the warning; an empty one is still printed, which gives
  // the lone ": " before "c:/x".
  const Case cases[] = {
      {"sound/door.wav", nullptr, nullptr},
      {"sound/door.wav", "Gate", nullptr},
      {"../x.wav", nullptr, "Door sound outside the data folders refused: ../x.wav"},
      {"/etc/passwd", "Gate", "Door sound outside the data folders refused: Gate: /etc/passwd"},
      {"c:/x", "", "Door sound outside the data folders refused: : c:/x"},
      {"", nullptr, "Door sound outside the data folders refused: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ReportCapture warnings;
    EXPECT_EQ(FileManager::acceptDataPath(c.path, "Door sound", c.owner), c.warning == nullptr);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.count(), 1u);
      const std::string& text = warnings.last();
      const std::size_t at = text.find("warning: ");
      ASSERT_NE(at, std::string::npos);
      // Skips the 9 characters of "warning: " and compares the rest whole, line end included; what
      // stands before it is not compared.
      EXPECT_EQ(text.substr(at + 9), std::string(c.warning) + "\n");
    }
  }
}

}  // namespace
