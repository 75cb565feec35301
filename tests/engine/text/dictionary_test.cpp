#include "engine/text/dictionary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "tests/engine/text/text_test_support.h"

namespace {

using text_test::fileOf;
using text_test::stdOf;
using text_test::stringOf;
using text_test::WarningCapture;
using text_test::written;

using text_test::Pairs;
using text_test::pairsOf;

// ---- the grammar -------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  bool result;
  Pairs entries;
};

TEST(DictionaryParse, Table) {
  const ParseCase cases[] = {
      {"separators", "a = 1, b 2; c=3", true, {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"repeated key", "a 1 a 2", true, {{"a", "1"}, {"a", "2"}}},
      {"quoted", "\"my key\" = \"x, y; z = w\"", true, {{"my key", "x, y; z = w"}}},
      {"block", "block { a { b } c }", true, {{"block", " a { b } c "}}},
      {"block line feed", "block { a\n b }", true, {{"block", " a b "}}},
      {"block drops comments", "k { a // c }\n b /* } */ c }", true, {{"k", " a  b  c "}}},
      {"braced key", "{a\\//b} = {c}", true, {{"a//b", "c"}}},
      {"key at end", "key =", true, {{"key", ""}}},
      {"key = at end with space", "key = \r\n", true, {{"key", ""}}},
      {"lone key", "a 1 lone", false, {{"a", "1"}}},
      {"empty text", "", true, {}},
      {"only separators", " ,;\r\n\t", true, {}},
      {"only comments", "// a\n/* b */", true, {}},
      {"comments", "a 1 // c x\n b /* y\n z */ 2", true, {{"a", "1"}, {"b", "2"}}},
      {"escapes in quotes",
       "a \"x\\\"y\" b \"1\\n2\\t3\\r\" c \"x\\\\y\"",
       true,
       {{"a", "x\"y"}, {"b", "1\n2\t3\r"}, {"c", "x\\y"}}},
      {"escape in bare token", "a b\\ c", true, {{"a", "b c"}}},
      {"raw line ends inside quotes", "a \"1\r\n2\"", true, {{"a", "12"}}},
      {"marks inside bare tokens", "a b#c d e\"f", true, {{"a", "b#c"}, {"d", "e\"f"}}},
      {"equals ends a bare token", "a=b c=d", true, {{"a", "b"}, {"c", "d"}}},
      {"value equals equals", "a = =", true, {{"a", "="}}},
      {"backslash at the end", "a b\\", true, {{"a", "b"}}},
      {"zero byte ends the text", std::string("a 1\0b 2", 7), true, {{"a", "1"}}},
      {"line comment ends a bare token", "a b//c\nd e", true, {{"a", "b"}, {"d", "e"}}},
      {"block comment inside a bare token", "a b/*x*/c", true, {{"a", "bc"}}},
      {"missing closing brace", "a {x\n", true, {{"a", "x"}}},
      {"value is a stray brace", "a } b 2", true, {{"a", ""}, {"b", "2"}}},
      {"stray brace", "a 1 } b 2", true, {{"a", "1"}, {"b", "2"}}},
      {"equals as key", "a 1 = x", false, {{"a", "1"}}},
      {"invalid command", "a 1 #define x", false, {{"a", "1"}}},
      {"directive without command", "a 1 #", false, {{"a", "1"}}},
      {"include without file", "a 1 #include", false, {{"a", "1"}}},
      {"unclosed quote", "a \"open", false, {}},
      {"unclosed quote after =", "a = \"open", false, {}},
      {"escaped brace key", "\\{x y", false, {}},
      // A byte-order mark that an editor saving UTF-8 put before the text
      // is no part of the first key; anywhere else its bytes are text.
      {"byte-order mark", "\xEF\xBB\xBF{a} = {1}\r\nb 2", true, {{"a", "1"}, {"b", "2"}}},
      {"byte-order mark before a bare key",
       "\xEF\xBB\xBF"
       "sentinel = \"!\"",
       true,
       {{"sentinel", "!"}}},
      {"byte-order mark alone", "\xEF\xBB\xBF", true, {}},
      {"byte-order mark later",
       "a \xEF\xBB\xBF"
       "b",
       true,
       {{"a",
         "\xEF\xBB\xBF"
         "b"}}},
      {"part of a byte-order mark",
       "\xEF\xBB"
       "a 1",
       true,
       {{"\xEF\xBB"
         "a",
         "1"}}},
      // Quoted and braced keys are taken as they are.
      {"literal keys",
       "\"#include\" a {=} b {{x}} c {} d",
       true,
       {{"", "d"}, {"#include", "a"}, {"=", "b"}, {"{x}", "c"}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    WarningCapture warnings;
    Dictionary d;
    EXPECT_EQ(d.parse(stringOf(c.text), "x.cfg"), c.result);
    EXPECT_EQ(pairsOf(d), c.entries);
  }
}

// A parse that succeeds may still have stopped short of the end of its
// text; each parse tells it anew.
TEST(DictionaryParse, StoppedShort) {
  const std::pair<std::string, bool> cases[] = {
      {"a {x\n b 2", true}, {"", false},      {std::string("a 1\0b 2", 7), true}, {"a {x} b 2", false},
      {"a 1 /* b 2", true}, {"/* a 1", true}, {"a /* x */ 1 /**/", false},
  };
  Dictionary d;
  for (const auto& [text, stopped] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    WarningCapture warnings;
    EXPECT_TRUE(d.parse(stringOf(text), "x.cfg"));
    EXPECT_EQ(d.stoppedShort(), stopped);
  }
}

struct WarningCase {
  const char* text;
  std::int32_t line;  // the report site
  const char* message;
};

TEST(DictionaryParse, WarningsNameFileAndLine) {
  const WarningCase cases[] = {
      {"k \"unclosed", 173, "x.cfg:1:expected \""},
      {"a 1\nb /* \n\n */ \"x", 173, "x.cfg:4:expected \""},
      {"a {x\n\ny", 231, "x.cfg:3: missing closing brace for opening brace from line: 1"},
      {"#define x", 277, "x.cfg:1: invalid #command: define"},
      {"a 1\n}\nb 2", 311, "x.cfg:2: encountered empty token"},
      {"a 1\nb 2\n= x", 317, "x.cfg:3: expected token not ="},
      {"\\{x y", 323, "x.cfg:1: expected token not {"},
      // A line feed taken by an escape is still a line of the file.
      {"a \"x\\\ny\\\n\n", 173, "x.cfg:4:expected \""},
      {"a {x\\\n\\\ny", 231, "x.cfg:3: missing closing brace for opening brace from line: 1"},
      {"a b\\\n}", 311, "x.cfg:2: encountered empty token"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.text);
    WarningCapture warnings;
    Dictionary d;
    d.parse(c.text, "x.cfg");
    EXPECT_TRUE(warnings.single(c.message, c.line)) << (warnings.warnings().empty() ? "none" : warnings.warnings()[0].text);
  }
}

// A text that ends where a token is still wanted fails the parse; the
// language loader and '#include' drop that result, so only the warning tells
// the modder which entry was lost, and on which line it stands.
TEST(DictionaryParse, TextEndingBeforeATokenWarns) {
  const std::pair<const char*, const char*> cases[] = {
      {"a 1\nlone", "x.cfg:2: missing value for key: lone"},
      {"a 1 {lone key}\n// no value\n\n", "x.cfg:1: missing value for key: lone key"},
      {"a 1\n#", "x.cfg:2: missing command after #"},
      {"a 1\n\n#include\n", "x.cfg:3: missing file name after #include"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    WarningCapture warnings;
    Dictionary d;
    EXPECT_FALSE(d.parse(text, "x.cfg"));
    const auto& all = warnings.warnings();
    EXPECT_TRUE(warnings.single(message, all.empty() ? 0 : all[0].line))
        << (all.empty() ? "none" : all[0].text);
  }
  // An unclosed quote has told of itself: one warning only.
  WarningCapture warnings;
  Dictionary d;
  EXPECT_FALSE(d.parse("a \"open", "x.cfg"));
  EXPECT_TRUE(warnings.single("x.cfg:1:expected \"", 173));
}

// A quote mark written inside a quoted text, or a quote left open, ends the
// text there and shifts the entries after it, keys becoming values, without
// any warning of the format's own; the text glued to the closing quote
// shows where it happened. The entries read are those the format gives.
TEST(DictionaryParse, TextGluedToAClosingQuoteWarns) {
  const struct {
    const char* text;
    const char* message;
    Pairs entries;
  } cases[] = {
      {"a 1\nb \"He said \"stop\" now\"\nc 2",
       "x.cfg:2: text follows a closing quote",
       {{"a", "1"}, {"b", "He said "}, {"c", "2"}, {"stop\"", "now\""}}},
      {"a \"x\"\"y\" z", "x.cfg:1: text follows a closing quote", {{"a", "x"}, {"y", "z"}}},
      {"a \"one\nb \"two\" x\nc 3",
       "x.cfg:2: text follows a closing quote",
       {{"a", "oneb "}, {"c", "3"}, {"two\"", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WarningCapture warnings;
    Dictionary d;
    EXPECT_TRUE(d.parse(c.text, "x.cfg"));
    EXPECT_EQ(pairsOf(d), c.entries);
    const auto& all = warnings.warnings();
    EXPECT_TRUE(warnings.single(c.message, all.empty() ? 0 : all[0].line))
        << (all.empty() ? "none" : all[0].text);
  }
  // What may stand right after a closing quote: a separator, a mark, a
  // brace, a comment or the end of the text.
  for (const char* text : {"\"a\"=b", "\"a\",b;", "\"a\"\tb\r\n", "\"a\"{b}", "a \"b\"} c d", "a \"b\"// c",
                           "a \"b\"/* c */", "a \"b\""}) {
    SCOPED_TRACE(text);
    WarningCapture warnings;
    Dictionary d;
    d.parse(text, "x.cfg");
    for (const auto& w : warnings.warnings()) EXPECT_EQ(w.text.find("closing quote"), std::string::npos) << w.text;
  }
}

// A block comment left open, or a zero byte, takes the rest of the text and
// the parse still succeeds: the warning tells where the entries after it
// went.
TEST(DictionaryParse, TextCutShortWarns) {
  const struct {
    std::string text;
    const char* message;
    Pairs entries;
  } cases[] = {
      {"a 1\n/* b 2\n\nc 3", "x.cfg:4: missing */ for the comment from line: 2", {{"a", "1"}}},
      {"a b/*x\n*\n", "x.cfg:3: missing */ for the comment from line: 1", {{"a", "b"}}},
      {std::string("a 1\nb 2\0c 3", 11),
       "x.cfg:2: a zero byte ends the text; the rest is not read",
       {{"a", "1"}, {"b", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    WarningCapture warnings;
    Dictionary d;
    EXPECT_TRUE(d.parse(stringOf(c.text), "x.cfg"));
    EXPECT_TRUE(d.stoppedShort());
    EXPECT_EQ(pairsOf(d), c.entries);
    const auto& all = warnings.warnings();
    EXPECT_TRUE(warnings.single(c.message, all.empty() ? 0 : all[0].line))
        << (all.empty() ? "none" : all[0].text);
  }
}

TEST(DictionaryParse, ParseAddsToWhatIsThere) {
  Dictionary d;
  d.insert("z", "0");
  EXPECT_TRUE(d.parse("a 1", "x"));
  EXPECT_FALSE(d.parse("b 2 c", "x"));
  EXPECT_EQ(pairsOf(d), (Pairs{{"a", "1"}, {"b", "2"}, {"z", "0"}}));
}

// ---- lookups -----------------------------------------------------------

TEST(DictionaryLookup, FindAnswersTheFirstOfEqualKeys) {
  Dictionary d;
  ASSERT_TRUE(d.parse("a 1 a 2 b 3", "x"));
  EXPECT_EQ(stdOf(d.Find("a")), "1");
  EXPECT_EQ(stdOf(d.Find("b")), "3");
  EXPECT_EQ(stdOf(d.Find("c")), "");
  EXPECT_EQ(stdOf(d.Find("")), "");
  std::vector<String> keys;
  keys.push_back("before");
  d.getKeys(keys);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(stdOf(keys[0]), "before");
  EXPECT_EQ(stdOf(keys[1]), "a");
  EXPECT_EQ(stdOf(keys[2]), "a");
  EXPECT_EQ(stdOf(keys[3]), "b");
}

TEST(DictionaryLookup, FindRandomRunsTheGeneratorOnTheSeed) {
  Dictionary d;
  ASSERT_TRUE(d.parse("a 1 a 2", "x"));
  struct Case {
    std::uint32_t seed;
    std::uint32_t after;  // seed * 214013 + 2531011 mod 2^32
    const char* value;    // number ((after >> 16) & 0x7fff) mod 2
  };
  const Case cases[] = {
      {0, 2531011u, "1"},           // draw 38
      {2531011u, 505908858u, "2"},  // draw 7719
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::uint32_t seed = c.seed;
    EXPECT_EQ(stdOf(d.findRandom("a", seed)), c.value);
    EXPECT_EQ(seed, c.after);
  }
  std::uint32_t seed = 77;
  EXPECT_EQ(stdOf(d.findRandom("missing", seed)), "");
  EXPECT_EQ(stdOf(d.findRandom("", seed)), "");
  EXPECT_EQ(seed, 77u);
}

TEST(DictionaryLookup, KeysSortByteWiseWhateverTheCaseSetting) {
  Dictionary d;
  --String::caseSensitive;
  d.insert("b", "1");
  d.insert("B", "2");
  d.insert("a", "3");
  d.insert("A", "4");
  std::vector<String> keys;
  d.getKeys(keys);
  const std::string find = stdOf(d.Find("b"));
  ++String::caseSensitive;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(stdOf(keys[0]) + stdOf(keys[1]) + stdOf(keys[2]) + stdOf(keys[3]), "ABab");
  EXPECT_EQ(find, "1");
}

TEST(DictionaryLookup, SubstitutionsApplyInTableOrder) {
  Dictionary filter;
  // Inserted out of order: the table's own order (a before b) decides.
  filter.insert("b", "x");
  filter.insert("a", "b");
  Dictionary d;
  d.insert("k", "ab");
  d.insert("e", "");
  d.insert("r", "cab");
  d.setSubstitutions(&filter);
  EXPECT_EQ(stdOf(d.Find("k")), "xx");
  EXPECT_EQ(stdOf(d.Find("e")), "");
  std::uint32_t seed = 0;
  EXPECT_EQ(stdOf(d.findRandom("r", seed)), "cxx");
  // The stored values stay as they are.
  EXPECT_EQ(pairsOf(d), (Pairs{{"e", ""}, {"k", "ab"}, {"r", "cab"}}));
  d.setSubstitutions(nullptr);
  EXPECT_EQ(stdOf(d.Find("k")), "ab");
}

// Against a plain model: for each entry in the table's order, replace every
// occurrence with std::string, searching on after each replacement. Small
// alphabets make words overlap, recur, and appear only once an earlier
// entry has rewritten the text; zero bytes must match like any other.
TEST(DictionaryLookup, SubstitutionsMatchAPlainReplaceAllInTableOrder) {
  std::mt19937 random(7);
  const std::string alphabet("ab\0*", 4);
  auto word = [&](std::size_t shortest, std::size_t longest) {
    std::string w(shortest + random() % (longest - shortest + 1), 'a');
    for (char& c : w) c = alphabet[random() % alphabet.size()];
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    Dictionary filter;
    const std::size_t words = 1 + random() % 6;
    for (std::size_t i = 0; i < words; ++i) filter.insert(stringOf(word(1, 3)), stringOf(word(0, 3)));
    Dictionary d;
    const std::string text = word(0, 14);
    d.insert("k", stringOf(text));
    d.setSubstitutions(&filter);

    std::string expected = text;
    for (const auto& [from, to] : filter.entries()) {
      const std::string what = stdOf(from), with = stdOf(to);
      for (std::size_t at = expected.find(what); at != std::string::npos;
           at = expected.find(what, at + with.size())) {
        expected.replace(at, what.size(), with);
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(stdOf(d.Find("k")), expected);
  }
}

// A replacement that would take a text past the longest substituted text
// (2^16 characters, or the text's own length when that is longer) is left
// out, with one warning however many lookups meet it; those that keep within
// it, later ones included, still apply. Without the limit a table whose
// words grow the text ran out of memory: a key repeated many times doubles
// the text at every entry, forty of them turn one letter into a trillion.
TEST(DictionaryLookup, SubstitutionsStopAtTheLongestText) {
  WarningCapture warnings;
  const std::string grown = "x" + std::string(40000, 'y');
  Dictionary filter;
  filter.insert("x", stringOf(grown));
  filter.insert("x", stringOf(grown));
  filter.insert("z", "w");
  Dictionary d;
  d.insert("k", "zx");
  d.setSubstitutions(&filter);
  // Lengths first: a failure would otherwise print the whole text.
  ASSERT_EQ(d.Find("k").length(), 1 + grown.size());
  EXPECT_TRUE(stdOf(d.Find("k")) == "w" + grown);
  EXPECT_EQ(warnings.countContaining("longer than"), 1u);

  Dictionary doubling;
  for (int i = 0; i < 40; ++i) doubling.insert("a", "aa");
  Dictionary e;
  e.insert("k", "a");
  e.setSubstitutions(&doubling);
  ASSERT_EQ(e.Find("k").length(), 1u << 16);
  EXPECT_TRUE(stdOf(e.Find("k")) == std::string(1u << 16, 'a'));

  // A text already longer keeps its length limit: replacements that do not
  // lengthen it still apply.
  Dictionary same;
  same.insert("y", "v");
  same.insert("y", "vv");
  Dictionary g;
  const std::string longText = "x" + std::string(70000, 'y');
  g.insert("k", stringOf(longText));
  g.setSubstitutions(&same);
  ASSERT_EQ(g.Find("k").length(), longText.size());
  EXPECT_TRUE(stdOf(g.Find("k")) == "x" + std::string(70000, 'v'));
}

TEST(DictionaryLookup, ClearRemovesEverything) {
  Dictionary d;
  d.insert("a", "1");
  d.clear();
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(stdOf(d.Find("a")), "");
}

// ---- splitting ----------------------------------------------------------

TEST(DictionarySplit, TokensOfAValue) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"a, \"b c\"; {d {e}} = # f//x\ng", {"a", "b c", "d {e}", "=", "#", "f", "g"}},
      {"x } y", {"x", "y"}},
      {"", {}},
      {" // only a comment", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<String> out;
    out.push_back("old");
    EXPECT_EQ(Dictionary::splitTokens(c.text, out), c.tokens.size());
    std::vector<std::string> got;
    for (const String& s : out) got.push_back(stdOf(s));
    EXPECT_EQ(got, c.tokens);
  }
}

TEST(DictionarySplit, UnclosedQuoteWarnsWithoutAFileName) {
  WarningCapture warnings;
  std::vector<String> out;
  EXPECT_EQ(Dictionary::splitTokens("a\n\"b", out), 1u);
  EXPECT_TRUE(warnings.single(":1:expected \"", 173));
}

// A caller that knows where the text came from names it, and where its
// lines start.
TEST(DictionarySplit, WarningsNameTheSourceGiven) {
  WarningCapture warnings;
  std::vector<String> out;
  EXPECT_EQ(Dictionary::splitTokens("a\n{b", out, "t.txt (k)", 1), 2u);
  EXPECT_TRUE(warnings.single("t.txt (k):2: missing closing brace for opening brace from line: 2", 231));
}

// ---- writing -------------------------------------------------------------

TEST(DictionaryWrite, FixedLayoutInKeyOrder) {
  Dictionary d;
  d.insert("b", "2");
  d.insert("a", "1");
  d.insert("a", "0");
  d.insert("a//b", "c");
  EXPECT_EQ(written(d), "{a} = {1}\r\n{a} = {0}\r\n{a\\//b} = {c}\r\n{b} = {2}\r\n");
}

TEST(DictionaryWrite, CommentMarksAreEscapedAndReadBack) {
  Dictionary d;
  d.insert("a//b", "c");
  EXPECT_EQ(written(d), "{a\\//b} = {c}\r\n");
  Dictionary back;
  EXPECT_TRUE(back.parse(stringOf(written(d)), "x"));
  EXPECT_EQ(pairsOf(back), (Pairs{{"a//b", "c"}}));
}

TEST(DictionaryWrite, EscapesFixedBytes) {
  Dictionary d;
  d.insert("x", "a\\b{c}\n\r\t/*//");
  EXPECT_EQ(written(d), "{x} = {a\\\\b\\{c\\}\\n\\r\\t\\/*\\//}\r\n");
}

TEST(DictionaryWrite, EveryStoredTextReadsBack) {
  const Pairs stored = {
      {"playerName", "back\\slash"},
      {"unbalanced", "{open"},
      {"closing", "close}"},
      {"lines", "one\ntwo\r\nthree"},
      {"tab", "a\tb"},
      {"comments", "a//b /* c */ d"},
      {"quote", "say \"hi\""},
      {"trailing", "ends with \\"},
      {"empty", ""},
      {"equals", "="},
      {"hash", "#include x"},
      {"spaces", "  padded  "},
      {"slash at end", "path/"},
      {"a//b", "c"},
      {"#key", "1"},
      {"{brace", "2"},
      {"=", "3"},
      {"", "empty key"},
      {"high", "\xC3\xA9\xFF"},
  };
  Dictionary d;
  for (const auto& [key, value] : stored) d.insert(stringOf(key), stringOf(value));
  WarningCapture warnings;
  Dictionary back;
  EXPECT_TRUE(back.parse(stringOf(written(d)), "kez.cfg"));
  EXPECT_EQ(pairsOf(back), pairsOf(d));
  EXPECT_TRUE(warnings.warnings().empty());
}

TEST(DictionaryWrite, ShortWriteAnswersFalse) {
  Dictionary d;
  d.insert("key", "value");
  char block[8];
  auto* file = new RamFile;
  file->open(block, 8);
  EXPECT_FALSE(d.write(*file));
  file->release();
}

// ---- reading a file --------------------------------------------------------

TEST(DictionaryRead, ReadsAnOpenFile) {
  auto* file = fileOf("a 1\r\nb 2\r\n");
  Dictionary d;
  EXPECT_TRUE(d.read(*file, "mem"));
  EXPECT_EQ(pairsOf(d), (Pairs{{"a", "1"}, {"b", "2"}}));
  file->release();
}

// A file that promises more bytes than it has.
class ShortFile : public RamFile {
 public:
  std::int32_t size() override { return RamFile::size() + 10; }
};

TEST(DictionaryRead, ShortReadAnswersFalse) {
  char bytes[] = "a 1";
  auto* file = new ShortFile;
  file->open(bytes, 3);
  Dictionary d;
  EXPECT_FALSE(d.read(*file, "mem"));
  EXPECT_TRUE(d.isEmpty());
  file->release();
}

}  // namespace
