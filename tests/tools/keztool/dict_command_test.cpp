// Runs the built keztool's dict command on dictionary files in a temporary
// data tree: what it writes back, the parser's warnings with file and line
// on standard error, and bad input that must never crash it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/text/dictionary.h"
#include "tests/engine/text/text_test_support.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

using DictRun = keztool_test::ToolRun;

class KeztoolDict : public keztool_test::KeztoolTest {
 protected:
  KeztoolDict() : KeztoolTest("keztool_dict_test_") {}
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(root_ / "core");
  }

  // keztool dict with the arguments, in the tree's top folder.
  DictRun dict(const std::vector<std::string>& args) const {
    std::string arguments = "dict";
    for (const std::string& arg : args) arguments += " " + quoted(arg);
    return run(arguments);
  }
};

TEST_F(KeztoolDict, DumpsTheEntriesInOrderEscaped) {
  put("core/gui/text.txt",
      "// a comment\r\n"
      "title = \"Wardens\", b 2; a 1\r\n"
      "a 0\r\n"
      "name {Kim \\} \\\\ Lee}\r\n"
      "url = {a\\//b}\r\n"
      "#include gui/more.txt\r\n");
  put("core/gui/more.txt", "more = {x /* y */}");
  const DictRun run = dict({"dump", "gui/text.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "{a} = {1}\r\n"
            "{a} = {0}\r\n"
            "{b} = {2}\r\n"
            "{more} = {x }\r\n"
            "{name} = {Kim \\} \\\\ Lee}\r\n"
            "{title} = {Wardens}\r\n"
            "{url} = {a\\//b}\r\n");

  // Written back, it reads to the same entries.
  put("core/again.txt", run.out);
  const DictRun again = dict({"dump", "again.txt"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, run.out);
}

TEST_F(KeztoolDict, SearchesThePathFoldersBeforeCore) {
  put("core/t.txt", "from core");
  put("mod/t.txt", "from mod");
  put("mod/inc.txt", "#include t.txt x 1");
  EXPECT_EQ(dict({"dump", "t.txt"}).out, "{from} = {core}\r\n");
  EXPECT_EQ(dict({"-path", "mod", "dump", "t.txt"}).out, "{from} = {mod}\r\n");
  EXPECT_EQ(dict({"-path", "mod", "dump", "inc.txt"}).out, "{from} = {mod}\r\n{x} = {1}\r\n");
}

TEST_F(KeztoolDict, BadInputWarnsWithFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string out;
    std::string warning;
    int status = 1;  // a parse that goes on past the warning to its end ends in 0
  };
  const Case cases[] = {
      {"quote.txt", "a 1\r\nb \"open", "{a} = {1}\r\n",
       "dictionary(173): warning: quote.txt:2:expected \"\n"},
      // A block or comment left open takes the rest of the text, and a zero
      // byte ends it: the entries after them are not read, which is no
      // success, and each is told where it stands.
      {"brace.txt", "a 1\nb {\n\nc", "{a} = {1}\r\n{b} = {c}\r\n",
       "dictionary(231): warning: brace.txt:4: missing closing brace for opening brace from line: 2\n"},
      {"comment.txt", "a 1\n/* open\nc 3\n", "{a} = {1}\r\n",
       "dictionary(42): warning: comment.txt:4: missing */ for the comment from line: 2\n"},
      {"zero.txt", std::string("a 1\nb 2\0c 3\n", 11), "{a} = {1}\r\n{b} = {2}\r\n",
       "dictionary(175): warning: zero.txt:2: a zero byte ends the text; the rest is not read\n"},
      {"whole.txt", "a 1 /* shut */ b {c}", "{a} = {1}\r\n{b} = {c}\r\n", "", 0},
      {"define.txt", "a 1\n#define x", "{a} = {1}\r\n",
       "dictionary(277): warning: define.txt:2: invalid #command: define\n"},
      {"equals.txt", "= 1", "", "dictionary(317): warning: equals.txt:1: expected token not =\n"},
      {"loop.txt", "a 1 #include loop.txt", "{a} = {1}\r\n",
       "dictionary(281): warning: loop.txt:1: #include loop: loop.txt\n"},
      {"escape.txt", "a 1 #include ../x.txt", "{a} = {1}\r\n",
       "dictionary(279): warning: escape.txt:1: #include path refused: ../x.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(std::string("core/") + c.name, c.text);
    const DictRun run = dict({"dump", c.name});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.warning + (c.status == 0 ? std::string()
                                                  : "keztool dict: " + std::string(c.name) +
                                                        " did not read to its end\n"));
  }
}

// Four files, each including the next twenty times: 8,421 loads uncapped
// (kept that small so that a regression cannot run away; every further file
// multiplies the loads by twenty). The dump ends with the warning that names
// where the budget ran out.
TEST_F(KeztoolDict, IncludeChainBombEndsWithAWarning) {
  for (int i = 0; i < 4; ++i) {
    std::string text = "k" + std::to_string(i) + " v\n";
    if (i < 3) {
      for (int n = 0; n < 20; ++n) text += "#include b" + std::to_string(i + 1) + ".cfg\n";
    }
    put("core/b" + std::to_string(i) + ".cfg", text);
  }
  const DictRun run = dict({"dump", "b0.cfg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("#include refused, one load reads at most 256 files: b"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("keztool dict: b0.cfg did not read to its end\n"), std::string::npos);
}

// Files served by an archive are dumped as the game reads them: the sample
// data keeps its cursor table only, deflated, in sample.kez.
TEST_F(KeztoolDict, DumpsAFileInsideAnArchive) {
  const std::string make = quoted(tool_.string()) + " sample-data " + quoted(root_.string()) + " > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_FALSE(fs::exists(root_ / "core" / "gui" / "cursors.cfg"));
  const DictRun run = dict({"dump", "gui/cursors.cfg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("{cursor_attack} = {Cursor(", 0), 0u) << run.out;
}

// Every dictionary file of the sample data, its archive's cursor table
// with them, reads to its end without a warning, and what the dump writes
// back reads to the same entries: written again, it comes out byte-equal.
TEST_F(KeztoolDict, EverySampleDictionaryDumpsAndReadsBackTheSame) {
  const std::string make = quoted(tool_.string()) + " sample-data " + quoted(root_.string()) + " > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::vector<std::string> files = {"gui/cursors.cfg"};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_ / "core")) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".txt" || extension == ".cfg"))
      files.push_back(entry.path().lexically_relative(root_ / "core").generic_string());
  }
  ASSERT_GE(files.size(), 20u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const DictRun first = dict({"dump", file});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_NE(first.out, "");
    Dictionary back;
    EXPECT_TRUE(back.parse(text_test::stringOf(first.out), String(file.c_str())));
    EXPECT_FALSE(back.stoppedShort());
    EXPECT_EQ(text_test::written(back), first.out);
  }
}

TEST_F(KeztoolDict, HostileBytesNeverCrashIt) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string bytes(static_cast<std::size_t>(random() % 2000), '\0');
    // Mostly the format's own characters, so that the parser goes deep.
    const std::string alphabet = "{}\"\\/*#=,; \r\n\tab1include";
    for (char& b : bytes)
      b = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    put("core/hostile.txt", bytes);
    const DictRun run = dict({"dump", "hostile.txt"});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
  }
}

TEST_F(KeztoolDict, MissingFileAndBadUsage) {
  DictRun run = dict({"dump", "nowhere.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "keztool dict: cannot open nowhere.txt\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"dump"}, {"load", "x.txt"}, {"-path"}, {"dump", "a", "b"}}) {
    run = dict(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: keztool dict"), std::string::npos);
  }
}

}  // namespace
