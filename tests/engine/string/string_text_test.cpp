// Comparison, searching, splitting, hashing, formatting and binary contents.

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "engine/string/string.h"
#include "engine/string/string_pair.h"
#include "tests/engine/string/string_test_support.h"

namespace {

using string_test::bytesOf;

// Passing the size keeps embedded zero bytes, where the constructor from text would stop at the
// first one.
String bytes(const std::string& s) { return String::fromBytes(s.data(), static_cast<std::uint32_t>(s.size())); }

// Reduces a result to -1, 0 or 1, for comparisons where only the sign is settled: 5 gives 1 - 0 =
// 1 and -5 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

// Puts String::caseSensitive back however a test leaves it.
class CaseSensitivityGuard {
 public:
  // Reads the switch at the moment of construction, so the guard has to be declared before the
  // test changes it. Its destructor also runs when a failed ASSERT leaves the test early.
  CaseSensitivityGuard() : saved_(String::caseSensitive) {}
  ~CaseSensitivityGuard() { String::caseSensitive = saved_; }

 private:
  // A number and not a flag, because the switch is counted up and down and may hold more than two
  // values.
  std::int32_t saved_;
};

// When one text is the start of the other, the length decides and the result is exactly -1 or 1.
// When a byte differs, only the sign is checked.
TEST(StringText, CompareTable) {
  CaseSensitivityGuard guard;
  struct Case {
    const char* a;
    const char* b;
    int expected;  // exact for the length rule, a sign otherwise
    bool exact;
  };
  // 0xE9 is 233 as an unsigned byte and sorts after "z" at 122; read as a signed char it would be
  // -23 and sort before it.
  const Case cases[] = {
      {"abc", "abcd", -1, true}, {"abcd", "abc", 1, true},  {"abc", "abc", 0, true},
      {"", "", 0, true},         {"", "a", -1, true},       {"a", "", 1, true},
      {"abc", "abd", -1, false}, {"abd", "abc", 1, false},  {"B", "a", -1, false},
      {"ABC", "abc", -1, false}, {"a\xE9", "az", 1, false},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    const int result = String(c.a).compare(String(c.b));
    if (c.exact) {
      EXPECT_EQ(result, c.expected);
    } else {
      EXPECT_EQ(sign(result), c.expected);
    }
  }
}

// The ranges are cut to the text before comparing: from position 1 of "xabcx" a count of 99 leaves
// "abcx", and from position 9 nothing is left.
TEST(StringText, CompareRanges) {
  const String s("xabcx");
  EXPECT_EQ(s.compare(1, 3, String("abc")), 0);
  EXPECT_EQ(s.compare(1, 3, String("zabcz"), 1, 3), 0);
  EXPECT_EQ(s.compare(1, 99, String("abcx")), 0);
  // "ab" is the start of "abc", so the length rule gives exactly -1.
  EXPECT_EQ(s.compare(1, 2, String("abc")), -1);
  EXPECT_EQ(s.compare(9, 2, String()), 0);  // position limited to the length
  // The same block at the same position is equal without looking further.
  String t(s);
  // The ranges are "b" and "bcx", so by length they would differ; the result is 0 because t shares
  // the block and both start at position 2.
  EXPECT_EQ(s.compare(2, 1, t, 2, 3), 0);
  // With different starts the bytes are compared even in a shared block, here "b" against "a".
  EXPECT_NE(s.compare(2, 1, t, 1, 1), 0);
}

// Names a table or file matches without regard to case: the global switch,
// left case-sensitive here, does not decide.
TEST(StringText, EqualIgnoringCase) {
  CaseSensitivityGuard guard;
  EXPECT_TRUE(equalIgnoringCase(String("Walk.SPR"), String("walk.spr")));
  EXPECT_TRUE(equalIgnoringCase(String(), String()));
  EXPECT_FALSE(equalIgnoringCase(String("walk"), String("walks")));
  EXPECT_FALSE(equalIgnoringCase(String("walk"), String("talk")));
  // The bytes outside ASCII are the same on both sides, so only t and T need folding.
  EXPECT_TRUE(equalIgnoringCase(String("\xC9t\xE9"), String("\xC9T\xE9")));
  EXPECT_FALSE(equalIgnoringCase(String("\xC9"), String("\xE9")));  // folded as the C locale folds
}

// The switch works as a counter starting at 1. Each decrement asks for case to be ignored, and
// case counts again only after every decrement has been taken back, so such stretches of code can
// nest.
TEST(StringText, CaseSensitivityNests) {
  CaseSensitivityGuard guard;
  const String upper("ABC");
  const String lower("abc");
  // The expectations below hold only from this starting value, so a test that left the switch
  // changed is caught here.
  ASSERT_EQ(String::caseSensitive, 1);
  EXPECT_NE(upper.compare(lower), 0);
  EXPECT_FALSE(upper == "abc");

  --String::caseSensitive;
  EXPECT_EQ(upper.compare(lower), 0);
  EXPECT_TRUE(upper == "abc");
  EXPECT_EQ(String("ABCD").compare(lower), 1);  // still ordered by length
  // The value is now -1, which must still mean ignoring case; a plain test for nonzero would treat
  // it as case-sensitive.
  --String::caseSensitive;
  EXPECT_EQ(upper.compare(lower), 0);
  ++String::caseSensitive;  // one decrement still outstanding
  EXPECT_EQ(upper.compare(lower), 0);
  EXPECT_TRUE(upper == lower);
  // Back at 1, so upper and lower case differ again.
  ++String::caseSensitive;
  EXPECT_NE(upper.compare(lower), 0);
  EXPECT_TRUE(upper != "abc");
}

// A null pointer compares like an empty text: it equals "" and differs from "a". The String
// overload must agree with the one that takes C text.
TEST(StringText, Equality) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
      {"", "", true},       {"", nullptr, true},   {"a", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(String(c.a) == c.b, c.equal);
    EXPECT_EQ(String(c.a) != c.b, !c.equal);
    EXPECT_EQ(String(c.a) == String(c.b), c.equal);
  }
  // Copies share one block, so equality must also hold when both sides are the same memory.
  const String s("same");
  const String t(s);
  EXPECT_TRUE(s == t);
}

// Equality answers some cases without comparing; in either case mode it
// must agree with compare, zero bytes and all.
TEST(StringText, EqualityAgreesWithCompareInBothCaseModes) {
  // The mix covers equal lengths with other bytes, the same word in several cases, the empty text,
  // and zero bytes in front of or behind the byte that matters.
  const String texts[] = {
      String(),
      String("Stand"),
      String("Death"),
      String("stand"),
      String("STAND"),
      String::fromBytes("\0a", 2),
      String::fromBytes("\0b", 2),
      String::fromBytes("x\0", 2),
      String("Y"),
      String("y"),
  };
  // The first pass lowers the switch and ignores case, the second runs case-sensitive. The checks
  // inside are EXPECTs, which do not leave the loop, so the increment at the end is reached.
  for (int sensitive = 0; sensitive < 2; ++sensitive) {
    if (sensitive == 0) --String::caseSensitive;
    // Every pair is tried in both orders, and each text against itself.
    for (const String& a : texts)
      for (const String& b : texts) {
        SCOPED_TRACE(testing::Message() << sensitive << " " << a.text() << " / " << b.text());
        EXPECT_EQ(a == b, a.compare(b) == 0);
      }
    if (sensitive == 0) ++String::caseSensitive;
  }
}

// The position is the first start allowed, and the result counts from the beginning of the text,
// so "abc" from 1 in "abcabc" gives 3. An empty search text is not found and gives -1, unlike in
// std::string.
TEST(StringText, Find) {
  struct Case {
    const char* text;
    const char* what;
    std::uint32_t pos;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"hello", "l", 0, 2},       {"hello", "l", 3, 3},     {"hello", "lo", 0, 3},  {"hello", "hello", 0, 0},
      {"hello", "", 0, -1},       {"", "", 0, -1},          {"", "a", 0, -1},       {"hello", "hello!", 0, -1},
      {"hello", "o", 5, -1},      {"hello", "o", 40, -1},   {"hello", "lo", 4, -1}, {"aaa", "aa", 1, 1},
      {"abcabc", "abc", 1, 3},    {"hello", "xyz", 0, -1},  {"hello", "L", 0, -1},
      // Candidates whose first byte matches and whose second or later byte
      // does not, and matches at the last start that leaves room.
      {"abacab", "ab", 1, 4},     {"aab", "ab", 0, 1},      {"xxab", "ab", 2, 2},   {"hella", "ab", 0, -1},
      {"abcabd", "abd", 0, 3},    {"abcab", "abd", 0, -1},  {"ab", "b", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.what << " @" << c.pos);
    EXPECT_EQ(String(c.text).find(String(c.what), c.pos), c.expected);
  }
}

// The byte at the start position is included, so ";" in "a;b" is found from 1 but not from 2. The
// order of the text decides, not that of the set: "cba" in "abc" gives 0.
TEST(StringText, FindFirstOf) {
  struct Case {
    const char* text;
    const char* set;
    std::uint32_t pos;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"a;b", ";", 0, 1},   {"a;b", ";", 1, 1},     {"a;b", ";", 2, -1}, {"a;b", ";", 3, -1},
      {"a;b", ";", 9, -1},  {"a,b;c", ";,", 0, 1},  {"a,b;c", ";,", 2, 3}, {"abc", "xyz", 0, -1},
      {"abc", "", 0, -1},   {"", ";", 0, -1},       {"abc", "cba", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.set << " @" << c.pos);
    EXPECT_EQ(String(c.text).findFirstOf(String(c.set), c.pos), c.expected);
  }
}

// Every separator byte ends a part, so n separators give n + 1 parts, empty ones included: "a;;b;"
// has three and gives four. An empty text is the exception and gives none; without separators the
// text stays whole.
TEST(StringText, Split) {
  struct Case {
    const char* text;
    const char* separators;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"a;;b;", ";", {"a", "", "b", ""}},
      {"", ";", {}},
      {"abc", ";", {"abc"}},
      {";", ";", {"", ""}},
      {";a", ";", {"", "a"}},
      {"a,b;c", ",;", {"a", "b", "c"}},
      {"a b", "", {"a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Left-over elements must be cleared away.
    std::vector<String> out = {String("stale"), String("old")};
    const std::uint32_t n = String(c.text).split(String(c.separators), out);
    EXPECT_EQ(n, c.parts.size());
    // This must stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(out.size(), c.parts.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(bytesOf(out[i]), c.parts[i]) << i;
  }
}

TEST(StringText, Hash) {
  // h = (h * 32 + c) mod 33554393, c a signed byte, the remainder taking the
  // dividend's sign. Values worked out by hand or with python3 from that rule.
  struct Case {
    // A std::string with its length, since one row holds a zero byte that C text would end at.
    std::string text;
    std::int32_t expected;
  };
  // For "aaaabh" the value after "aaaa" is 3281025; times 32 plus 98 is 104992898, and taking off
  // 3 x 33554393 leaves 4329719. Times 32 plus 104 is 138551112, and taking off 4 x 33554393
  // leaves 4333540.
  const Case cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 97 * 32 + 98},                           // 3202
      {"aaaabh", 4333540},                            // passes the modulus
      {"baaaaa", 4333540},                            // and collides with the line above
      {"\xFF", -1},                                   // 0xFF is -1
      {"a\xFF", 97 * 32 - 1},                         // 3103
      {std::string("\x80") + "a", -128 * 32 + 97},    // -3999: negative stays negative
      {"\xE9t\xE9", (-23 * 32 + 116) * 32 - 23},      // -19863
      {std::string(8, '\xFF'), -1123624},             // -(32^8 - 1) / 31 truncated mod 33554393
      {"gui/kol/menu.txt", 30279222},
      {std::string("\0a", 2), 97},                    // a zero byte counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    EXPECT_EQ(bytes(c.text).hash(), c.expected);
  }
}

// The result is the length written, or negative when the text did not fit. Even then out holds the
// part that did, the first 4095 bytes.
TEST(StringText, Format) {
  String out;
  EXPECT_EQ(String::format(out, "%s=%d", "x", 5), 3);
  EXPECT_EQ(bytesOf(out), "x=5");

  struct Case {
    std::size_t length;
    std::uint32_t kept;
    bool cut;
  };
  // 4095 is the longest text that comes through whole; one more byte is cut and turns the result
  // negative.
  const Case cases[] = {{4094, 4094, false}, {4095, 4095, false}, {4096, 4095, true}, {5000, 4095, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string big(c.length, 'q');
    const int result = String::format(out, "%s", big.c_str());
    EXPECT_EQ(out.length(), c.kept);
    EXPECT_EQ(bytesOf(out), big.substr(0, c.kept));
    if (c.cut) {
      EXPECT_LT(result, 0);
    } else {
      EXPECT_EQ(result, static_cast<int>(c.length));
    }
  }
  EXPECT_EQ(String::format(out, "%s", ""), 0);
  // An empty result puts out back on the shared empty block, although it held a long text before.
  EXPECT_EQ(out.block(), String().block());
}

// Turns a call with variable arguments into the va_list that vformat takes. The result is held in
// a local because va_end has to run in this function before it returns.
int vformatThrough(String& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = String::vformat(out, fmt, args);
  va_end(args);
  return result;
}

TEST(StringText, Vformat) {
  String out;
  EXPECT_EQ(vformatThrough(out, "%03d|%s", 7, "ok"), 6);
  EXPECT_EQ(bytesOf(out), "007|ok");
  struct Case {
    std::size_t length;
    std::uint32_t kept;
    bool cut;
  };
  // The limit is lower than for format: 2047 bytes are kept here, so a text of 3000 is cut
  // although format would take it whole.
  const Case cases[] = {{2047, 2047, false}, {2048, 2047, true}, {3000, 2047, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string big(c.length, 'v');
    const int result = vformatThrough(out, "%s", big.c_str());
    EXPECT_EQ(out.length(), c.kept);
    EXPECT_EQ(bytesOf(out), big.substr(0, c.kept));
    if (c.cut) {
      EXPECT_LT(result, 0);
    } else {
      EXPECT_EQ(result, static_cast<int>(c.length));
    }
  }
}

TEST(StringText, FormatStringReusesOneString) {
  // Bound to the one String that each call fills again, so its text lasts only until the next
  // call.
  const String& first = formatString("%d-%d", 1, 2);
  EXPECT_EQ(bytesOf(first), "1-2");
  // The copy may share its block with the reused String, so the next call must not write into that
  // block.
  const String kept(first);
  const String& second = formatString("%s", "next");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(bytesOf(first), "next");  // overwritten by the next call
  EXPECT_EQ(bytesOf(kept), "1-2");    // a copy taken before keeps its text
  const std::string big(5000, 'f');
  // The limit is the 4095 bytes of format, not the lower one of vformat.
  EXPECT_EQ(formatString("%s", big.c_str()).length(), 4095u);
}

// The result counts the values stored, as with sscanf: 0 when the first does not match, and -1
// when the text ends before anything could be read.
TEST(StringText, Scan) {
  int number = 0;
  char word[16] = {};
  float value = 0;
  // The width of 15 leaves room for the ending zero in the 16 bytes of word.
  EXPECT_EQ(String::scan(String("12 abc 3.5"), "%d %15s %f", &number, word, &value), 3);
  EXPECT_EQ(number, 12);
  EXPECT_STREQ(word, "abc");
  EXPECT_FLOAT_EQ(value, 3.5f);
  EXPECT_EQ(String::scan(String("x"), "%d", &number), 0);
  EXPECT_EQ(String::scan(String(), "%d", &number), -1);
  // Both conversions write to number, but the second fails at "q", so the 7 from the first stays.
  EXPECT_EQ(String::scan(String("7 q"), "%d %d", &number, &number), 1);
  EXPECT_EQ(number, 7);
}

// The search goes on behind each inserted text and never looks into it. "aaaa" with "aa" replaced
// by "a" has matches at 0 and 2 and gives "aa", not "a". An empty search text changes nothing.
TEST(StringText, ReplaceAll) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"a.b.c", ".", "::", "a::b::c"},
      {"hello", "l", "L", "heLLo"},
      {"abab", "ab", "", ""},
      {"abc", "", "x", "abc"},
      {"abc", "z", "x", "abc"},
      // The replacement contains what it replaces: must still come to an end.
      {"aaa", "a", "aa", "aaaaaa"},
      {"xx", "x", "yxy", "yxyyxy"},
      {"a/b", "/", "//", "a//b"},
      {"aaaa", "aa", "a", "aa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << ": " << c.from << " -> " << c.to);
    // The second run has another owner of the block, whose text must not change.
    for (bool shared : {false, true}) {
      String s(c.text);
      String other;
      if (shared) other = s;
      s.replaceAll(String(c.from), String(c.to));
      EXPECT_EQ(bytesOf(s), c.expected);
      if (shared) {
        EXPECT_EQ(bytesOf(other), c.text);
      }
    }
  }
}

// Texts read from binary records may hold zero bytes: a comparison goes on
// past them, in either case mode, so that texts that differ never compare
// equal.
TEST(StringText, CompareSeesPastZeroBytes) {
  // Lengths are given with the texts, because C text would lose all that follows the first zero.
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {std::string("\0a", 2), std::string("\0b", 2), -1},
      {std::string("x\0b", 3), std::string("x\0a", 3), 1},
      {std::string("x\0B", 3), std::string("X\0b", 3), 0},  // equal ignoring case only
      {std::string("x\0\xE9", 3), std::string("x\0z", 3), 1},
      {std::string("ab\0", 3), std::string("ab\0", 3), 0},
  };
  for (int sensitive = 0; sensitive < 2; ++sensitive) {
    if (sensitive == 0) --String::caseSensitive;
    for (const Case& c : cases) {
      // Prints what follows the first two bytes. In a row of two bytes the position equals the
      // size, for which substr gives an empty string instead of throwing.
      SCOPED_TRACE(testing::Message() << sensitive << " " << c.a.substr(2) << " / " << c.b.substr(2));
      const String a = bytes(c.a);
      const String b = bytes(c.b);
      // The upper-case case only compares equal when case is ignored.
      const int expected = (sensitive == 1 && c.a[2] == 'B') ? 1 : c.sign;
      // In the row with "B" the case-sensitive pass is already decided by the first byte, "x" at
      // 120 against "X" at 88, hence the 1. In the two-byte rows c.a[2] reads the ending zero,
      // which std::string allows.
      const int result = a.compare(b);
      EXPECT_EQ((result > 0) - (result < 0), expected);
      EXPECT_EQ(a == b, expected == 0);
    }
    if (sensitive == 0) ++String::caseSensitive;
  }
}

TEST(StringText, ConstructorsFromTextStopAtTheFirstZero) {
  static const char text[] = "ab\0cd";
  EXPECT_EQ(String(text).length(), 2u);
  // The count is only an upper limit: the text ends at its zero after 2 bytes although 5 are
  // allowed.
  EXPECT_EQ(String(text, 5u).length(), 2u);
  EXPECT_EQ(String(text, 1u).length(), 1u);
  // With fromBytes the count is the length, and zeros are bytes like any other.
  EXPECT_EQ(String::fromBytes(text, 5).length(), 5u);
}

// Every edit must go by the stored length and not by a search for the ending zero, or the text
// would be cut after "a".
TEST(StringText, BinaryBytesSurviveEditing) {
  // The explicit length is needed here too: without it the std::string would hold just "a".
  const std::string raw("a\0b\0\xFF", 5);
  const std::string more("\0\0z", 3);
  const String source = bytes(raw);
  ASSERT_EQ(source.length(), 5u);
  EXPECT_EQ(source.capacity(), 5u);
  // The ending zero lies behind the five counted bytes and is there for binary contents as well.
  EXPECT_EQ(source.text()[5], 0);

  struct Case {
    const char* name;
    std::function<void(String&)> edit;
    // Kept as a std::string so that the comparison covers the bytes behind a zero.
    std::string expected;
  };
  const Case cases[] = {
      {"append", [&](String& s) { s.append(bytes(more)); }, raw + more},
      {"append itself", [](String& s) { s.append(s); }, raw + raw},
      {"insert", [&](String& s) { s.insert(1, bytes(more)); }, std::string("a", 1) + more + raw.substr(1)},
      {"replace", [&](String& s) { s.replace(1, 2, bytes(more)); }, std::string("a") + more + raw.substr(3)},
      {"erase", [](String& s) { s.erase(0, 2); }, raw.substr(2)},
      {"assign range", [&](String& s) { s.assign(bytes(more), 0, 2); }, std::string(2, '\0')},
      {"resize with zeros", [](String& s) { s.resize(7); }, raw + std::string(2, '\0')},
      {"unshare", [](String& s) { s.unshare(); }, raw},
      {"reserve", [](String& s) { s.reserve(64); }, raw},
      {"toUpper", [](String& s) { s.toUpper(); }, std::string("A\0B\0\xFF", 5)},
      {"replaceAll zero", [](String& s) { s.replaceAll(bytes(std::string(1, '\0')), String("0")); },
       std::string("a0b0\xFF")},
      {"replaceAll into zeros", [&](String& s) { s.replaceAll(String("b"), bytes(more)); },
       std::string("a\0", 2) + more + std::string("\0\xFF", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each edit runs on a fresh String, as sole owner and with a second owner, which must keep all
    // five bytes.
    for (bool shared : {false, true}) {
      String s = bytes(raw);
      String other;
      if (shared) other = s;
      c.edit(s);
      EXPECT_EQ(bytesOf(s), c.expected);
      EXPECT_EQ(s.text()[s.length()], 0);
      if (shared) {
        EXPECT_EQ(bytesOf(other), raw);
      }
    }
  }

  EXPECT_EQ(bytesOf(source.substr(1, 3)), raw.substr(1, 3));
  char buffer[5] = {'#', '#', '#', '#', '#'};
  // The four bytes from position 1 are zero, "b", zero and 0xFF; the last "#" shows that nothing
  // is written behind them.
  EXPECT_EQ(source.copy(buffer, 4, 1), 4u);
  EXPECT_EQ(std::string(buffer, 5), raw.substr(1, 4) + "#");

  String assigned;
  assigned = source;
  EXPECT_EQ(bytesOf(assigned), raw);
  EXPECT_EQ(bytesOf(source + bytes(more)), raw + more);

  // Searches see past zero bytes and a zero in the text matches only a zero in the set.
  EXPECT_EQ(source.find(bytes(std::string("\0\xFF", 2))), 3);
  // In raw the zeros are at 1 and 3, "b" at 2 and 0xFF at 4, so "b" followed by zero starts at 2.
  EXPECT_EQ(source.find(bytes(std::string("b\0", 2)), 0), 2);
  // The zero at 1 is passed over: the set holds only "b", and its ending zero does not count as a
  // member.
  EXPECT_EQ(source.findFirstOf(String("b")), 2);
  // Starting at 2 skips the zero at 1 and finds the one at 3.
  EXPECT_EQ(source.findFirstOf(bytes(std::string(1, '\0')), 2), 3);
  EXPECT_EQ(source.findFirstOf(String("\xFF")), 4);
  std::vector<String> parts;
  // Two zero bytes as separators give three parts: "a", "b" and the byte 0xFF.
  EXPECT_EQ(source.split(bytes(std::string(1, '\0')), parts), 3u);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(bytesOf(parts[2]), "\xFF");
}

}  // namespace

namespace {

// Assigning takes references on the blocks of key and value instead of copying their bytes, and
// pairs compare by their text.
TEST(StringPair, AssignSharesBothTexts) {
  const String key("Tag Name");
  const String value("door_01");
  StringPair pair;
  EXPECT_TRUE(pair.first.isEmpty() && pair.second.isEmpty());
  pair.assign(key, value);
  EXPECT_TRUE(pair.first.sharesBlockWith(key));
  EXPECT_TRUE(pair.second.sharesBlockWith(value));
  // The pair on the right is built from C text and has blocks of its own, so equality has to come
  // from the contents.
  EXPECT_EQ(pair, StringPair("Tag Name", "door_01"));
  // The first texts are equal and the second differ in the last byte, so both members must take
  // part in the comparison.
  EXPECT_FALSE(pair == StringPair("Tag Name", "door_02"));
}

}  // namespace
