/*
 * Reads numbers, strings, truth words and characters out of small files held in memory, and checks
 * the target, the state bits and often the text left unread. Most of the tables work alike: a row
 * gets a stream of its own, one read runs on it, and the results are compared with the row. The
 * state has to be compared before rest() is called, because rest() clears it to get at the
 * remaining bytes. Targets often start with a value the text would not give, so that one left
 * alone can be told from one that was set.
 */
#include "engine/text/text_input_stream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "tests/engine/text/text_test_support.h"
#include "tests/support/broken_read_file.h"

namespace {

using text_test::fileOf;
using text_test::stdOf;

// The tests mostly compare these with the whole state, so an expected 0 also says that no other
// bit was set.
constexpr int kEnd = Stream::end;
constexpr int kFail = Stream::fail;
constexpr int kBad = Stream::bad;

// What is left unread, taken with unformatted reads from a cleared state.
std::string rest(TIStream& in) {
  // A failed stream answers get() with -1, so without this a failed case would look as if nothing
  // were left.
  in.clearState();
  std::string out;
  // get() hands out a byte as 0 to 255 and the end as -1, so a byte 0xFF does not stop the loop.
  for (int c = in.get(); c >= 0; c = in.get()) out.push_back(static_cast<char>(c));
  return out;
}

// ---- integers ----------------------------------------------------------

enum class IntType { Int, Long, Short, UInt, ULong, UShort };

// The numbers are 64 bits wide so that -2147483648 and 4294967295 fit the same field. A start of 7
// keeps two outcomes apart: blank text leaves the target at 7, while "abc" sets it to 0.
struct IntCase {
  const char* text;
  IntType type;
  int flags;           // format flags added to skipWhite
  std::int64_t start;  // the target's value before the read
  std::int64_t value;
  int state;
  const char* left;    // what stays unread
};

// The type of the local v picks the operator>> overload. The start value goes in first, so a read
// that stores nothing gives it back, and the result is widened, so an unsigned 4294967295 stays
// positive.
std::int64_t readAs(TIStream& in, IntType type, std::int64_t start) {
  switch (type) {
    case IntType::Int: {
      int v = static_cast<int>(start);
      in >> v;
      return v;
    }
    case IntType::Long: {
      long v = static_cast<long>(start);
      in >> v;
      return v;
    }
    case IntType::Short: {
      short v = static_cast<short>(start);
      in >> v;
      return v;
    }
    case IntType::UInt: {
      unsigned int v = static_cast<unsigned int>(start);
      in >> v;
      return v;
    }
    case IntType::ULong: {
      unsigned long v = static_cast<unsigned long>(start);
      in >> v;
      // unsigned long can be 64 bits wide, hence the explicit cast; the expected values end at
      // 4294967295, which a signed 64-bit number holds.
      return static_cast<std::int64_t>(v);
    }
    case IntType::UShort: {
      unsigned short v = static_cast<unsigned short>(start);
      in >> v;
      return v;
    }
  }
  // Every enumerator returns above, so this serves only a value outside the enumeration.
  return 0;
}

// A sign without a digit behind it is not taken: "-x" stays unread as a whole, the target becomes
// 0 and the read fails.
TEST(TIStreamIntegers, Table) {
  // Without a base flag the prefix picks the base: 017 is 1 * 8 + 7 = 15, and 09 is octal too, so
  // it gives 0 and leaves the 9. Out of range, a signed target gets the limit on its side and an
  // unsigned one its maximum; an int does so without fail, the other types with it. A negative
  // text wraps for unsigned types: -32768 becomes 65536 - 32768 = 32768 in an unsigned short. Rows
  // that use up their digits still expect 0, as an integer read does not report the end behind
  // them.
  const IntCase cases[] = {
      {"  -42x", IntType::Int, 0, 7, -42, 0, "x"},
      {"0x1F", IntType::Int, 0, 7, 31, 0, ""},
      {"0X1f;", IntType::Int, 0, 7, 31, 0, ";"},
      {"017", IntType::Int, 0, 7, 15, 0, ""},
      {"09", IntType::Int, 0, 7, 0, 0, "9"},
      {"abc", IntType::Int, 0, 7, 0, kFail, "abc"},
      {"+", IntType::Int, 0, 7, 0, kFail, "+"},
      {"-x", IntType::Int, 0, 7, 0, kFail, "-x"},
      {"   ", IntType::Int, 0, 7, 7, kEnd | kFail, ""},
      {"", IntType::Int, 0, 7, 7, kEnd | kFail, ""},
      {"+12 3", IntType::Int, 0, 7, 12, 0, " 3"},
      // The base flags: decimal stops at the x, hexadecimal takes bare
      // digits and the prefix, octal only 0 to 7.
      {"0x1F", IntType::Int, Stream::dec, 7, 0, 0, "x1F"},
      {"017", IntType::Int, Stream::dec, 7, 17, 0, ""},
      {"1F", IntType::Int, Stream::hex, 7, 31, 0, ""},
      {"0x1F", IntType::Int, Stream::hex, 7, 31, 0, ""},
      {"778", IntType::Int, Stream::oct, 7, 63, 0, "8"},
      {"0x7", IntType::Int, Stream::oct, 7, 0, 0, "x7"},
      // At most 15 characters are taken; the rest waits for the next read.
      {"1234567890123456789", IntType::Long, 0, 7, 2147483647, kFail, "6789"},
      // 32-bit ranges, whatever the C++ type's width.
      {"2147483647", IntType::Int, 0, 7, 2147483647, 0, ""},
      {"2147483648", IntType::Int, 0, 7, 2147483647, 0, ""},
      {"-2147483649", IntType::Int, 0, 7, -2147483647 - 1, 0, ""},
      {"2147483648", IntType::Long, 0, 7, 2147483647, kFail, ""},
      {"-2147483648", IntType::Long, 0, 7, -2147483647 - 1, 0, ""},
      {"-2147483649", IntType::Long, 0, 7, -2147483647 - 1, kFail, ""},
      {"0xFFFFFFFF", IntType::Long, 0, 7, 2147483647, kFail, ""},
      {"40000", IntType::Short, 0, 7, 32767, kFail, ""},
      {"-40000", IntType::Short, 0, 7, -32768, kFail, ""},
      {"-32768", IntType::Short, 0, 7, -32768, 0, ""},
      {"4294967295", IntType::UInt, 0, 7, 4294967295, 0, ""},
      {"4294967296", IntType::UInt, 0, 7, 4294967295, kFail, ""},
      {"-1", IntType::UInt, 0, 7, 4294967295, 0, ""},
      {"0xFFFFFFFF", IntType::UInt, 0, 7, 4294967295, 0, ""},
      {"0x100000000", IntType::UInt, 0, 7, 4294967295, kFail, ""},
      {"4294967296", IntType::ULong, 0, 7, 4294967295, kFail, ""},
      {"-4294967295", IntType::ULong, 0, 7, 1, 0, ""},
      {"65535", IntType::UShort, 0, 7, 65535, 0, ""},
      {"65536", IntType::UShort, 0, 7, 65535, kFail, ""},
      {"-1", IntType::UShort, 0, 7, 65535, 0, ""},
      {"-32768", IntType::UShort, 0, 7, 32768, 0, ""},
      {"-32769", IntType::UShort, 0, 7, 65535, kFail, ""},
      {"99999999999", IntType::UShort, 0, 7, 65535, kFail, ""},
      // Only a negative text wraps into the top half: a large positive one
      // whose bits look like a wrapped negative is still out of range.
      {"4294967295", IntType::UShort, 0, 7, 65535, kFail, ""},
      {"4294934528", IntType::UShort, 0, 7, 65535, kFail, ""},
      {"0xFFFFFFFF", IntType::UShort, 0, 7, 65535, kFail, ""},
  };
  for (const IntCase& c : cases) {
    // A scoped enumeration does not convert to a number by itself, hence the cast.
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "' type " << static_cast<int>(c.type));
    TIStream in(false, fileOf(c.text));
    // setFlags replaces the flags instead of adding to them, so skipWhite is named again; without
    // it the blanks before -42 would not be skipped.
    in.setFlags(Stream::skipWhite | c.flags);
    EXPECT_EQ(readAs(in, c.type, c.start), c.value);
    EXPECT_EQ(in.state(), c.state);
    // This comes last because rest() clears the state and uses up the text.
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(TIStreamIntegers, SequenceEndsWithEndAndFail) {
  TIStream in(false, fileOf("1 2\n3\t"));
  int a = 0, b = 0, c = 0, d = 9;
  in >> a >> b >> c;
  // The tab behind the 3 is still unread, so the end has not been met. The next read skips it,
  // finds nothing more and leaves d at 9.
  EXPECT_EQ(in.state(), 0);
  in >> d;
  // One sum checks three targets and their order: 1 + 2 * 10 + 3 * 100 = 321.
  EXPECT_EQ(a + b * 10 + c * 100, 321);
  EXPECT_EQ(d, 9);
  EXPECT_EQ(in.state(), kEnd | kFail);
}

TEST(TIStreamIntegers, FailedStreamLeavesTargetsAlone) {
  TIStream in(false, fileOf("abc 5"));
  int v = 3;
  in >> v;
  EXPECT_EQ(v, 0);
  // The failed read above stored 0, so v is set again. The next read starts on a stream already in
  // fail and stores nothing, not even a 0.
  v = 3;
  in >> v;
  EXPECT_EQ(v, 3);
  EXPECT_EQ(in.state(), kFail);
  // A stream without a file also leaves the target alone, and shows bad beside fail.
  TIStream none;
  none >> v;
  EXPECT_EQ(v, 3);
  EXPECT_EQ(none.state(), kBad | kFail);
}

// ---- floating values ---------------------------------------------------

struct FloatCase {
  const char* text;
  // Both tables share this struct; the float test narrows start and value to float itself.
  double start;
  double value;
  int state;
  const char* left;
};

TEST(TIStreamFloating, DoubleTable) {
  // Failure differs from the integer reads: "abc" leaves the target at 9, while "-x" has its sign
  // taken, stores 0 and leaves only the x. A sign counts only in front or right after the exponent
  // mark, so "1-2" stops at 1. Too large an exponent gives HUGE_VAL without fail. Unlike an
  // integer, a number that runs up to the end of the text reports the end.
  const FloatCase cases[] = {
      {"2.5x", 9, 2.5, 0, "x"},
      {"-x", 9, 0, kFail, "x"},
      {"abc", 9, 9, kFail, "abc"},
      {"  ", 9, 9, kEnd | kFail, ""},
      {"1e+007", 9, 1e7, kEnd, ""},
      {"1e+007x", 9, 1e7, 0, "x"},
      {"-1.5E-3,", 9, -0.0015, 0, ","},
      {".5", 9, 0.5, kEnd, ""},
      {"1.2.3", 9, 1.2, 0, ".3"},
      {"3e4e5", 9, 3e4, 0, "e5"},
      {"1-2", 9, 1, 0, "-2"},
      // An exponent mark without digits goes back to the stream.
      {"1e", 9, 1, 0, "e"},
      {"1ex", 9, 1, 0, "ex"},
      {"1e+x", 9, 1, 0, "e+x"},
      {"2.5E-", 9, 2.5, 0, "E-"},
      {"e5", 9, 0, kEnd | kFail, ""},
      {"1e999", 9, HUGE_VAL, kEnd, ""},
      // 28 characters reach the limit of a double: fail, converted all the same.
      {"1234567890123456789012345678", 9, 1234567890123456789012345678.0, kFail, ""},
      {"123456789012345678901234567", 9, 123456789012345678901234567.0, kEnd, ""},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    TIStream in(false, fileOf(c.text));
    double v = c.start;
    in >> v;
    // The comparison is exact: the text must convert to the same double as the literal in the row.
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(in.state(), c.state);
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(TIStreamFloating, FloatClampsToItsRange) {
  // Too small a value is lifted, not dropped to zero: 1e-40 lies below FLT_MIN, about 1.18e-38,
  // and reads as FLT_MIN. A written zero stays zero. The row for -0.0 does not check the sign,
  // since -0.0 equals 0.
  const FloatCase cases[] = {
      {"3.4e39", 0, FLT_MAX, kEnd, ""},
      {"-3.4e39", 0, -FLT_MAX, kEnd, ""},
      {"1e-40", 0, FLT_MIN, kEnd, ""},
      {"-1e-40", 0, -FLT_MIN, kEnd, ""},
      {"0", 9, 0, kEnd, ""},
      {"-0.0", 9, 0, kEnd, ""},
      {"0.25 ", 9, 0.25, 0, " "},
      // 20 characters reach the limit of a float.
      {"12345678901234567890", 0, 12345678901234567890.0, kFail, ""},
      {"1234567890123456789", 0, 1234567890123456789.0, kEnd, ""},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    TIStream in(false, fileOf(c.text));
    float v = static_cast<float>(c.start);
    in >> v;
    // The expected value is rounded to float first, because a number such as 1234567890123456789
    // has no exact float.
    EXPECT_EQ(v, static_cast<float>(c.value));
    EXPECT_EQ(in.state(), c.state);
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(TIStreamFloating, LongDouble) {
  TIStream in(false, fileOf("0.1 123456789012345678901234567890123"));
  long double v = 0;
  in >> v;
  // Where long double is wider than double, 0.1L differs from 0.1, so a read that went through a
  // double would not pass.
  EXPECT_EQ(v, 0.1L);
  EXPECT_EQ(in.state(), 0);
  // 32 characters reach the limit of a long double.
  in >> v;
  EXPECT_EQ(in.state(), kFail);
  EXPECT_EQ(rest(in), "3");
}

// ---- strings and truth words -------------------------------------------

TEST(TIStreamStrings, QuotedTokenKeepsItsSpaceThenNextToken) {
  // The first read takes both quote marks but stores neither; the second skips the blank between
  // the tokens and runs into the end.
  TIStream in(false, fileOf("\"two words\" next"));
  String a, b;
  in >> a >> b;
  EXPECT_EQ(stdOf(a), "two words");
  EXPECT_EQ(stdOf(b), "next");
  EXPECT_EQ(in.state(), kEnd);
}

struct StringCase {
  const char* text;
  // 0 sets no limit; otherwise one less than the width is stored, so 4 lets three characters
  // through.
  int width;
  const char* value;
  int state;
  const char* left;
};

TEST(TIStreamStrings, Table) {
  // An unquoted word also takes the white space that ends it, so "next" is left without its tab.
  // The opening quote does not count towards the width: "abcdef" in quotes gives abc at width 4. A
  // read that stores no character fails, be it an empty quoted token or a width of 1, and a lone
  // quote mark at the end sets bad as well.
  const StringCase cases[] = {
      {"\"\" x", 0, "", kFail, " x"},
      {"  word\tnext", 0, "word", 0, "next"},
      {"\"a\nb\" c", 0, "a\nb", 0, " c"},
      {"\"open", 0, "open", kEnd, ""},
      {"\"", 0, "", kEnd | kFail | kBad, ""},
      {"last", 0, "last", kEnd, ""},
      {"abcdef", 4, "abc", 0, "def"},
      {"\"abcdef\"", 4, "abc", 0, "def\""},
      {"abc", 1, "", kFail, "abc"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.text);
    TIStream in(false, fileOf(c.text));
    in.setWidth(c.width);
    // The preset text shows that the rows expecting an empty string really had the target emptied.
    String s("start");
    in >> s;
    EXPECT_EQ(stdOf(s), c.value);
    EXPECT_EQ(in.state(), c.state);
    // The width serves one read and is back at 0 even when that read failed.
    EXPECT_EQ(in.width(), 0);
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(TIStreamStrings, OnlyWhiteSpaceLeavesTheStringAlone) {
  // Here no token starts at all, so the target keeps its text, unlike with an empty quoted token.
  TIStream in(false, fileOf(" \r\n"));
  String s("start");
  in >> s;
  EXPECT_EQ(stdOf(s), "start");
  EXPECT_EQ(in.state(), kEnd | kFail);
}

TEST(TIStreamStrings, TruthWords) {
  struct Case {
    const char* text;
    bool start;
    bool value;
    int state;
  };
  // The words match in any mix of cases, with or without quotes. Another word, such as yes or 1,
  // is taken without fail and leaves the target as it was, which is why yes runs with both starts.
  const Case cases[] = {
      {"true", false, true, kEnd},   {"True ", false, true, 0},  {"TRUE ", false, true, 0},
      {"false ", true, false, 0},    {"FaLsE ", true, false, 0}, {"yes ", false, false, 0},
      {"yes ", true, true, 0},       {"1 ", false, false, 0},    {"\"true\" ", false, true, 0},
      {"\"\" ", true, true, kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TIStream in(false, fileOf(c.text));
    bool v = c.start;
    in >> v;
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(in.state(), c.state);
  }
}

// ---- characters and unformatted reads ---------------------------------

TEST(TIStreamCharacters, FormattedCharSkipsWhiteSpace) {
  TIStream in(false, fileOf("  x y"));
  char a = 0, b = 0, c = '?';
  in >> a >> b;
  EXPECT_EQ(a, 'x');
  EXPECT_EQ(b, 'y');
  EXPECT_EQ(in.state(), 0);
  in >> c;
  EXPECT_EQ(c, '?');
  EXPECT_EQ(in.state(), kEnd | kFail);

  TIStream raw(false, fileOf(" x"));
  // Clearing the flags drops skipWhite, so the blank itself becomes the first character read.
  raw.setFlags(0);
  raw >> a;
  EXPECT_EQ(a, ' ');
  raw >> a >> c;
  EXPECT_EQ(a, 'x');
  EXPECT_EQ(c, '?');
  // Without skipping, the end meets the read itself: end and bad.
  EXPECT_EQ(raw.state(), kEnd | kBad);
}

TEST(TIStreamUnformatted, GetUpToADelimiter) {
  TIStream in(false, fileOf("ColorVector( 1, 2, 3 )"));
  // Eleven letters and the terminating zero fill the buffer exactly, and the read still counts as
  // a success.
  char buffer[12];
  in.get(buffer, 12, '(');
  EXPECT_STREQ(buffer, "ColorVector");
  EXPECT_EQ(in.count(), 11);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.get(), '(');
}

TEST(TIStreamUnformatted, GetStopsAtTheSizeAndAtTheEnd) {
  char buffer[8];
  TIStream in(false, fileOf("abcdefghij"));
  // A size of 5 leaves room for four characters and the zero. Stopping there is no failure, and
  // the next get goes on at the e.
  in.get(buffer, 5, '\n');
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(in.count(), 4);
  EXPECT_EQ(in.state(), 0);
  // Seven characters would fit but six are left, so this read meets the end. It sets no fail
  // because it took something, unlike the read of the empty file below.
  in.get(buffer, 8, '\n');
  EXPECT_STREQ(buffer, "efghij");
  EXPECT_EQ(in.state(), kEnd);

  TIStream empty(false, fileOf(""));
  empty.get(buffer, 8, '\n');
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(empty.state(), kEnd | kFail);

  TIStream failed(false, fileOf("abc"));
  failed.setState(kFail);
  // Old text in the buffer shows that a get on a failed stream still writes an empty string. The 4
  // covers the terminating zero.
  std::memcpy(buffer, "zzz", 4);
  failed.get(buffer, 8, '\n');
  EXPECT_STREQ(buffer, "");
}

TEST(TIStreamUnformatted, GetlineTakesTheDelimiter) {
  TIStream in(false, fileOf("ab\ncd\n"));
  char buffer[8];
  in.getline(buffer, 8);
  EXPECT_STREQ(buffer, "ab");
  // The count includes the line end, which is taken but not stored: a, b and the delimiter make 3.
  EXPECT_EQ(in.count(), 3);
  // A plain get afterwards leaves the delimiter again.
  in.get(buffer, 8);
  EXPECT_STREQ(buffer, "cd");
  EXPECT_EQ(in.count(), 2);
  EXPECT_EQ(in.peek(), '\n');
}

TEST(TIStreamUnformatted, ReadGetPeek) {
  TIStream in(false, fileOf("abcd"));
  EXPECT_EQ(in.peek(), 'a');
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.count(), 1);
  char c = 0;
  in.get(c);
  EXPECT_EQ(c, 'b');
  char buffer[4] = {};
  // Four bytes are asked for and two are left: the two are stored and counted, and the short read
  // sets end and fail.
  in.read(buffer, 4);
  EXPECT_EQ(in.count(), 2);
  // read() is compared by length, as raw bytes carry no terminating zero of their own.
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(in.state(), kEnd | kFail);
  EXPECT_EQ(in.get(), -1);
  EXPECT_EQ(in.peek(), -1);

  TIStream atEnd(false, fileOf(""));
  // At the end, get() sets only end, since its -1 already tells the caller. The form that fills a
  // char has no such answer, so it adds fail and leaves the char alone.
  EXPECT_EQ(atEnd.get(), -1);
  EXPECT_EQ(atEnd.state(), kEnd);
  TIStream atEnd2(false, fileOf(""));
  c = '?';
  atEnd2.get(c);
  EXPECT_EQ(c, '?');
  EXPECT_EQ(atEnd2.state(), kEnd | kFail);
}

TEST(TIStreamUnformatted, GetIntoAnotherFile) {
  TIStream in(false, fileOf("abc;def"));
  // The test keeps this pointer to look at the text after each get, and releases it once it is
  // done.
  auto* target = new StringFile;
  in.get(target, ';');
  EXPECT_EQ(stdOf(target->string()), "abc");
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.get(), ';');
  // The second get starts behind the delimiter taken above and appends to the text already in the
  // target.
  in.get(target, ';');
  EXPECT_EQ(stdOf(target->string()), "abcdef");
  EXPECT_EQ(in.state(), kEnd);
  target->release();
}

TEST(TIStreamUnformatted, CopyToSkipsLeadingWhiteSpace) {
  TIStream in(false, fileOf("  rest of it\n"));
  auto* target = new StringFile;
  // Only white space in front is dropped; the line end at the back is copied.
  in.copyTo(target);
  EXPECT_EQ(stdOf(target->string()), "rest of it\n");
  EXPECT_EQ(in.state(), kEnd);
  target->release();
}

TEST(TIStreamUnformatted, CopyToWhoseReadFailsFails) {
  // A read that fails part way is no end of the data: what came before it
  // is copied, and the copy fails instead of ending.
  TIStream in(false, new BrokenReadFile(String("  rest of it\n")));
  auto* target = new StringFile;
  in.copyTo(target);
  EXPECT_EQ(stdOf(target->string()), "rest of it\n");
  EXPECT_EQ(in.state(), kFail);
  target->release();
}

// The reads of the table below, each on its own.
template <typename T>
void formatted(TIStream& in) {
  // The value is thrown away, as the table looks only at the state. Naming T outright lets
  // formatted<int> be stored as a plain function pointer.
  T v{};
  in >> v;
}
void peekOne(TIStream& in) { in.peek(); }
void getOne(TIStream& in) { in.get(); }
void getIntoAChar(TIStream& in) {
  char c;
  in.get(c);
}
void getALine(TIStream& in) {
  // There is more room than the row's text needs, so the read goes on until the data ends instead
  // of stopping at the size.
  char line[16];
  in.get(line, 16);
}
void readFour(TIStream& in) {
  char bytes[4];
  in.read(bytes, 4);
}
// After a look at the first character, which the file then holds.
void peekThenReadFour(TIStream& in) {
  // With the text "a", the read that follows wants four bytes and can get only this one.
  in.peek();
  readFour(in);
}
void getIntoAFile(TIStream& in) {
  auto* target = new StringFile;
  // The row's text has no semicolon, so the copy runs on to the end.
  in.get(target, ';');
  target->release();
}

// Every read that stops at the end of the data takes a read that fails for
// a failing file, not a short one: the state it leaves there gains fail and
// bad, so that a file cut short by the disk is never read as whole.
TEST(TIStreamUnformatted, AReadThatFailsIsNoEnd) {
  struct Case {
    const char* what;
    const char* text;
    void (*read)(TIStream&);
    int stateAtTheEnd;  // the same read on a file that ends there
  };
  const Case cases[] = {
      {"peek", "", peekOne, 0},
      {"get", "", getOne, kEnd},
      {"get a char", "", getIntoAChar, kEnd | kFail},
      {"a line", "line", getALine, kEnd},
      {"raw bytes", "", readFour, kEnd | kFail},
      {"raw bytes after a held one", "a", peekThenReadFour, kEnd | kFail},
      {"into another file", "abc", getIntoAFile, kEnd},
      {"white space", "  ", formatted<int>, kEnd | kFail},
      {"a char", "", formatted<char>, kEnd | kFail},
      {"an int", "42", formatted<int>, 0},
      {"a float", "2.5", formatted<float>, kEnd},
      {"a String", "word", formatted<String>, kEnd},
      {"a quoted String", "\"two words", formatted<String>, kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIStream ending(false, fileOf(c.text));
    c.read(ending);
    EXPECT_EQ(ending.state(), c.stateAtTheEnd);
    // This file delivers the same text and then fails where the other one ends, so the two states
    // differ only by the cause of the stop.
    TIStream failing(false, new BrokenReadFile(String(c.text)));
    c.read(failing);
    // For "an int" the expected state goes from 0 to fail and bad; for "a line" the end bit stays
    // and the two are added.
    EXPECT_EQ(failing.state(), c.stateAtTheEnd | kFail | kBad);
  }
}

TEST(TIStreamUnformatted, PutbackStepsOverTheLastCharacterTaken) {
  TIStream in(false, fileOf("ab"));
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  in.putback('b');
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.get(), 'b');

  // After a read that left a character held, the step goes back from where
  // the reader stands, not from where the file stands.
  TIStream numbers(false, fileOf("12,3"));
  int v = 0;
  numbers >> v;
  EXPECT_EQ(v, 12);
  // The number ended at the comma, which was looked at but not taken, so one step back from there
  // must give the 2 and not the comma.
  numbers.putback('2');
  EXPECT_EQ(numbers.get(), '2');
  EXPECT_EQ(numbers.get(), ',');

  // A missing delimiter goes back for the caller to see.
  TIStream record(false, fileOf("{1 2}"));
  char c = 0;
  record >> c;
  record.putback(c);
  EXPECT_EQ(record.peek(), '{');
}

TEST(TIStreamUnformatted, PutbackFailures) {
  // The literal is split because a hexadecimal escape would otherwise take the a as another digit.
  TIStream in(false, fileOf("\xFF" "a"));
  EXPECT_EQ(in.get(), 0xFF);
  // get() gave this byte as 255, yet putting it back is refused with fail.
  in.putback('\xFF');
  EXPECT_EQ(in.state(), kFail);

  TIStream atStart(false, fileOf("a"));
  atStart.putback('a');
  // Nothing has been taken yet, so there is no character to step back over. Only the fail bit is
  // looked at here.
  EXPECT_NE(atStart.state() & kFail, 0);
}

TEST(TIStreamStringStream, ReadsItsText) {
  TIStringStream in(String("ColorVector( 1, 0.5, 0 )"));
  char name[12];
  char c = 0;
  float r = -1, g = -1, b = -1;
  // The get leaves the opening bracket, which the first read into c takes; the later ones take the
  // two commas and the closing bracket.
  in.get(name, 12, '(');
  in >> c >> r >> c >> g >> c >> b >> c;
  EXPECT_STREQ(name, "ColorVector");
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.5f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, ')');
  // The last read takes the closing bracket without looking past it, so the end bit is not set.
  EXPECT_EQ(in.state(), 0);
  // The new text replaces the old one, and reading begins at its first character.
  in.setString(String("7"));
  int v = 0;
  in >> v;
  EXPECT_EQ(v, 7);
}

TEST(TIStreamStringStream, WorksOverARamFileToo) {
  char bytes[] = "-12 0x10";
  auto* file = new RamFile;
  // The size of 8 leaves out the terminating zero, so the data ends right behind 0x10.
  file->open(bytes, 8);
  TIStream in(false, file);
  int a = 0, b = 0;
  in >> a >> b;
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 16);
}

}  // namespace
