// Whatever a dictionary holds comes back unchanged through its writer and
// its reader, and whatever the reader makes of a text written by hand is
// written back in a form that then stays the same.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/text/dictionary.h"
#include "tests/engine/text/text_test_support.h"

namespace {

using text_test::pairsOf;
using text_test::stdOf;
using text_test::stringOf;
using text_test::WarningCapture;
using text_test::written;

// Every byte the format gives a meaning to, and some it does not; no zero
// byte, which ends a text.
const std::string hostile = "ab \t\r\n\"{}\\/*#=,;nrtx\xEF\xBB\xBF\xFF";

class RandomTexts {
 public:
  explicit RandomTexts(unsigned seed) : random_(seed) {}

  std::string text(std::size_t longest) {
    std::string out(random_() % (longest + 1), ' ');
    for (char& c : out) c = hostile[random_() % hostile.size()];
    return out;
  }
  unsigned below(unsigned n) { return random_() % n; }

 private:
  std::mt19937 random_;
};

TEST(DictionaryRoundTrip, RandomDictionariesReadBackUnchanged) {
  RandomTexts random(41);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Dictionary d;
    const unsigned entries = random.below(12);
    std::string lastKey;
    for (unsigned i = 0; i < entries; ++i) {
      // Now and then a key again, whose entries keep their order.
      const std::string key = i > 0 && random.below(4) == 0 ? lastKey : random.text(6);
      d.insert(stringOf(key), stringOf(random.text(10)));
      lastKey = key;
    }
    const std::string first = written(d);
    WarningCapture warnings;
    Dictionary back;
    ASSERT_TRUE(back.parse(stringOf(first), "kez.cfg")) << first;
    EXPECT_FALSE(back.stoppedShort());
    EXPECT_TRUE(warnings.warnings().empty()) << first;
    ASSERT_EQ(pairsOf(back), pairsOf(d)) << first;
    EXPECT_EQ(written(back), first);
  }
}

// A text written by hand, tokens and marks in any order, reads to some
// dictionary; written and read again, it is that same dictionary.
TEST(DictionaryRoundTrip, AnyReadTextIsStableThroughAWrite) {
  RandomTexts random(1041);
  const char* const pieces[] = {"a", "b1", " ", "\n", "\r\n", "\r", "\t", ",", ";", "=", "#include", "{", "}",
                                "\"", "\\", "//", "/*", "*/", "0x1F", "-2.5e3", "\xEF\xBB\xBF", "{x y}", "\"q r\""};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const unsigned count = random.below(24);
    for (unsigned i = 0; i < count; ++i) text += pieces[random.below(std::size(pieces))];
    SCOPED_TRACE(testing::PrintToString(text));
    WarningCapture warnings;
    Dictionary d;
    d.setFileOpener([](const String&) -> File* { return nullptr; });
    d.parse(stringOf(text), "hand.cfg");
    const std::string first = written(d);
    Dictionary back;
    ASSERT_TRUE(back.parse(stringOf(first), "kez.cfg"));
    ASSERT_EQ(pairsOf(back), pairsOf(d));
    EXPECT_EQ(written(back), first);
  }
}

}  // namespace
