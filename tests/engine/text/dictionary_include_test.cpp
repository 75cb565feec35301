// Loading files and '#include': through an opener kept in memory, and once
// through the file manager over a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/text/dictionary.h"
#include "platform/file/file_faults.h"
#include "tests/engine/text/text_test_support.h"

namespace {

using text_test::MemoryFiles;
using text_test::stdOf;
using text_test::WarningCapture;

using text_test::Pairs;
using text_test::pairsOf;

class DictionaryLoad : public testing::Test {
 protected:
  DictionaryLoad() {
    dictionary.setFileOpener([this](const String& path) { return files.open(path); });
  }

  MemoryFiles files;
  Dictionary dictionary;
};

TEST_F(DictionaryLoad, IncludeMergesTheOtherFile) {
  files.files = {{"main.cfg", "a 1\n#include other.cfg\nc 3"}, {"other.cfg", "b 2"}};
  WarningCapture warnings;
  EXPECT_TRUE(dictionary.Load("main.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_TRUE(warnings.warnings().empty());
  // The path is searched unchanged, not relative to the including file.
  files.files = {{"dir/main.cfg", "#include other.cfg"}, {"other.cfg", "d 4"}};
  EXPECT_TRUE(dictionary.Load("dir/main.cfg"));
  EXPECT_EQ(stdOf(dictionary.Find("d")), "4");
}

TEST_F(DictionaryLoad, LoadAddsWithoutClearing) {
  files.files = {{"a.cfg", "x 2"}};
  dictionary.insert("x", "1");
  EXPECT_TRUE(dictionary.Load("a.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"x", "1"}, {"x", "2"}}));
}

TEST_F(DictionaryLoad, MissingFileIsFalseWithoutWarning) {
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("missing.cfg"));
  EXPECT_TRUE(warnings.warnings().empty());
}

TEST_F(DictionaryLoad, EmptyFileIsTrue) {
  files.files = {{"empty.cfg", ""}};
  EXPECT_TRUE(dictionary.Load("empty.cfg"));
  EXPECT_TRUE(dictionary.isEmpty());
}

TEST_F(DictionaryLoad, MissingOrBrokenIncludeLeavesTheParseGoing) {
  files.files = {{"main.cfg", "a 1 #include gone.cfg #include broken.cfg b 2"}, {"broken.cfg", "c 3 = x"}};
  WarningCapture warnings;
  EXPECT_TRUE(dictionary.Load("main.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_TRUE(warnings.single("broken.cfg:1: expected token not =", 317));
}

// An include that is there but does not read whole leaves the parse going,
// yet the load as a whole stopped short: a caller that writes the entries
// back would lose what the include held after its fault. A missing include
// holds nothing to lose.
TEST_F(DictionaryLoad, IncludeThatDoesNotReadWholeStopsTheLoadShort) {
  // A file whose size is known but whose bytes cannot be read.
  class Unreadable : public StringFile {
   public:
    Unreadable() : StringFile(String("x 9")) {}
    std::int32_t read(void*, std::int32_t) override { return -1; }
  };
  const std::pair<std::string, bool> cases[] = {
      {"c 3 = x d 4", true},
      {"c 3 \"d 4", true},
      {"c {3", true},
      {"", false},
  };
  for (const auto& [included, stopped] : cases) {
    SCOPED_TRACE(included);
    files.files = {{"main.cfg", "a 1 #include other.cfg b 2"}};
    if (!included.empty()) files.files["other.cfg"] = included;
    WarningCapture warnings;
    EXPECT_TRUE(dictionary.Load("main.cfg"));
    EXPECT_EQ(stdOf(dictionary.Find("b")), "2");
    EXPECT_EQ(dictionary.stoppedShort(), stopped);
  }
  dictionary.setFileOpener([this](const String& path) -> File* {
    if (path == "other.cfg") return new Unreadable;
    return files.open(path);
  });
  files.files = {{"main.cfg", "a 1 #include other.cfg b 2"}};
  EXPECT_TRUE(dictionary.Load("main.cfg"));
  EXPECT_EQ(stdOf(dictionary.Find("b")), "2");
  EXPECT_TRUE(dictionary.stoppedShort());
}

TEST_F(DictionaryLoad, FileIncludingItselfFails) {
  files.files = {{"self.cfg", "a 1\n#include self.cfg\nb 2"}};
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("self.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"a", "1"}}));
  EXPECT_TRUE(warnings.single("self.cfg:2: #include loop: self.cfg", 281));
}

TEST_F(DictionaryLoad, IncludeCycleFailsEveryFileOnIt) {
  files.files = {{"a.cfg", "x 1 #include b.cfg y 2"}, {"b.cfg", "z 3 #include a.cfg w 4"}};
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("a.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"x", "1"}, {"z", "3"}}));
  EXPECT_TRUE(warnings.single("b.cfg:1: #include loop: a.cfg", 281));
  // A later load starts afresh.
  files.files["c.cfg"] = "c 5";
  EXPECT_TRUE(dictionary.Load("c.cfg"));
}

TEST_F(DictionaryLoad, CycleSpelledWithBackslashesIsFound) {
  files.files = {{"sub/a.cfg", "#include \"sub\\\\a.cfg\""}};
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("sub/a.cfg"));
  EXPECT_TRUE(warnings.single("#include loop: sub\\a.cfg", 281));
}

TEST_F(DictionaryLoad, IncludeDepthIsLimited) {
  // f0 includes f1, which includes f2, and so on up to f19.
  for (int i = 0; i < 20; ++i) {
    files.files["f" + std::to_string(i)] =
        "k" + std::to_string(i) + " v\n#include f" + std::to_string(i + 1) + "\n";
  }
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("f0"));
  EXPECT_EQ(dictionary.size(), Dictionary::maxIncludeDepth);
  EXPECT_EQ(stdOf(dictionary.Find("k15")), "v");
  EXPECT_EQ(stdOf(dictionary.Find("k16")), "");
  EXPECT_TRUE(warnings.single("f15:2: #include nested too deeply: f16", 283));
}

TEST_F(DictionaryLoad, IncludeChainBombIsCutAtTheFileBudget) {
  // Four files, each including the next twenty times: 8,421 loads uncapped,
  // a few more levels and the load never ends.
  for (int i = 0; i < 4; ++i) {
    std::string text = "k" + std::to_string(i) + " v\n";
    if (i < 3) {
      for (int n = 0; n < 20; ++n) text += "#include b" + std::to_string(i + 1) + "\n";
    }
    files.files["b" + std::to_string(i)] = text;
  }
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("b0"));
  EXPECT_EQ(files.opened.size(), Dictionary::maxLoadFiles);
  // b0 and the first b1 are 2 files, each b2 with its twenty b3s 21 more:
  // eleven b2s whole make 233, the twelfth 254, the thirteenth and its first
  // b3 256, so its second include (on line 3) is refused.
  EXPECT_TRUE(warnings.single("b2:3: #include refused, one load reads at most 256 files: b3",
                              warnings.warnings().empty() ? 0 : warnings.warnings()[0].line));
  // The budget belongs to one load: the next starts afresh.
  files.files["small.cfg"] = "#include b3\n#include b3";
  EXPECT_TRUE(dictionary.Load("small.cfg"));
}

TEST_F(DictionaryLoad, IncludedBytesAreLimitedBeforeReading) {
  // One quarter-megabyte comment included two hundred times.
  const std::size_t piece = 256 * 1024;
  files.files["big.cfg"] = "/*" + std::string(piece - 4, 'x') + "*/";
  std::string main = "a 1\n";
  for (int n = 0; n < 200; ++n) main += "#include big.cfg\n";
  files.files["main.cfg"] = main;
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("main.cfg"));
  EXPECT_EQ(stdOf(dictionary.Find("a")), "1");
  // The outermost text counts too, so the last whole piece does not fit.
  EXPECT_EQ(files.opened.size(), 1 + Dictionary::maxLoadBytes / piece);
  EXPECT_TRUE(
      warnings.single("main.cfg:129: #include refused, one load reads at most 33554432 bytes: big.cfg",
                      warnings.warnings().empty() ? 0 : warnings.warnings()[0].line));
}

TEST_F(DictionaryLoad, AnOutermostTextPastTheByteBudgetIncludesNothing) {
  // The outermost text alone holds more than one load may read: no include
  // fits beside it, however small.
  files.files["small.cfg"] = "b 2";
  files.files["main.cfg"] = "a 1\n#include small.cfg\n/*" + std::string(Dictionary::maxLoadBytes, 'x') + "*/";
  WarningCapture warnings;
  EXPECT_FALSE(dictionary.Load("main.cfg"));
  EXPECT_EQ(pairsOf(dictionary), (Pairs{{"a", "1"}}));
  EXPECT_EQ(files.opened, (std::vector<std::string>{"main.cfg", "small.cfg"}));
  EXPECT_TRUE(
      warnings.single("main.cfg:2: #include refused, one load reads at most 33554432 bytes: small.cfg",
                      warnings.warnings().empty() ? 0 : warnings.warnings()[0].line));
}

TEST_F(DictionaryLoad, UnsafeIncludePathsAreRefused) {
  const char* paths[] = {"../up.cfg", "a/../../up.cfg", "/etc/passwd", "\\\\\\\\server\\\\x", "c:/x.cfg", "\"\""};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    files.files = {{"main.cfg", std::string("a 1 #include ") + path + " b 2"}};
    files.opened.clear();
    Dictionary d;
    d.setFileOpener([this](const String& p) { return files.open(p); });
    WarningCapture warnings;
    EXPECT_FALSE(d.Load("main.cfg"));
    EXPECT_EQ(pairsOf(d), (Pairs{{"a", "1"}}));
    EXPECT_EQ(files.opened, std::vector<std::string>{"main.cfg"});
    ASSERT_EQ(warnings.warnings().size(), 1u);
    EXPECT_EQ(warnings.warnings()[0].line, 279);
    EXPECT_NE(warnings.warnings()[0].text.find("main.cfg:1: #include path refused: "), std::string::npos);
  }
}

// The production route: Load, '#include' and save through the file manager.
TEST(DictionaryFileManager, LoadIncludeAndSaveOnDisk) {
  namespace fs = std::filesystem;
  std::random_device entropy;
  const fs::path root = fs::temp_directory_path() / ("kez_dictionary_" + std::to_string(entropy()));
  fs::remove_all(root);
  fs::create_directories(root / "sub");
  std::ofstream(root / "main.cfg", std::ios::binary) << "name \"a } b\"\r\n#include sub/more.cfg\r\n";
  std::ofstream(root / "sub" / "more.cfg", std::ios::binary) << "more = {x /* y */}\r\n";
  fileManager.setSearchPath(String(root.string().c_str()));

  Dictionary d;
  EXPECT_TRUE(d.Load("main.cfg"));
  EXPECT_EQ(pairsOf(d), (Pairs{{"more", "x "}, {"name", "a } b"}}));
  EXPECT_FALSE(d.Load("missing.cfg"));

  d.insert("path", "c:\\games\\music");
  EXPECT_TRUE(d.save("out.cfg"));
  Dictionary back;
  EXPECT_TRUE(back.Load("out.cfg"));
  EXPECT_EQ(pairsOf(back), pairsOf(d));
  std::ifstream saved(root / "out.cfg", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{more} = {x }\r\n{name} = {a \\} b}\r\n{path} = {c:\\\\games\\\\music}\r\n");

  fs::remove_all(root);
}

}  // namespace

// A save that a full disk cuts short answers false and leaves the file
// that was there (the player's settings with it), and nothing beside it.
TEST(DictionaryFileManager, ASaveCutShortKeepsTheFileThatWasThere) {
  namespace fs = std::filesystem;
  std::random_device entropy;
  const fs::path root = fs::temp_directory_path() / ("kez_dictionary_" + std::to_string(entropy()));
  fs::remove_all(root);
  fs::create_directories(root);
  fileManager.setSearchPath(String(root.string().c_str()));
  const auto text = [&] {
    std::ifstream saved(root / "kez.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  };

  Dictionary first;
  first.insert("sound.sfxVolume", "77");
  ASSERT_TRUE(first.save("kez.cfg"));
  const std::string kept = text();

  Dictionary second;
  second.insert("sound.sfxVolume", "100");
  second.insert("sound.musicVolume", "60");
  plat::fileFaults().failWrites = 1;
  EXPECT_FALSE(second.save("kez.cfg"));
  plat::fileFaults().failWrites = 0;
  EXPECT_EQ(text(), kept);
  EXPECT_FALSE(fs::exists(root / "kez.cfg.tmp"));

  EXPECT_TRUE(second.save("kez.cfg"));
  Dictionary back;
  EXPECT_TRUE(back.Load("kez.cfg"));
  EXPECT_EQ(pairsOf(back), pairsOf(second));
  fs::remove_all(root);
}
