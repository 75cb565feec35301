// Values written by the text output stream and read back by the text input
// stream, at the ends of their ranges: what settings files go through. The
// expected texts are the C library's own ("%.9g" for floats, "%d" and "%x"
// for integers).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/text/text_input_stream.h"
#include "engine/text/text_output_stream.h"
#include "tests/engine/text/text_test_support.h"

namespace {

using text_test::stdOf;
using text_test::stringOf;

std::uint32_t floatBits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

struct FloatRoundTrip {
  float value;
  const char* text;  // printf "%.9g" of the value
  float back;        // what reads back
};

// Nine significant digits tell every float apart, so every normal float and
// both zeros come back bit for bit. A subnormal one comes back as the
// smallest normal float of its sign, as every float read clamps.
TEST(TextNumberRoundTrip, FloatsWrittenToNineDigitsReadBackBitForBit) {
  const FloatRoundTrip cases[] = {
      {0.0f, "0", 0.0f},
      {-0.0f, "-0", -0.0f},
      {0.1f, "0.100000001", 0.1f},
      {0.3f, "0.300000012", 0.3f},
      {2.0f / 3.0f, "0.666666687", 2.0f / 3.0f},
      {-2.5f, "-2.5", -2.5f},
      {std::nextafter(1.0f, 2.0f), "1.00000012", std::nextafter(1.0f, 2.0f)},
      {16777216.0f, "16777216", 16777216.0f},
      {123456.789f, "123456.789", 123456.789f},
      {1e10f, "1e+10", 1e10f},
      {FLT_MAX, "3.40282347e+38", FLT_MAX},
      {-FLT_MAX, "-3.40282347e+38", -FLT_MAX},
      {FLT_MIN, "1.17549435e-38", FLT_MIN},
      {-FLT_MIN, "-1.17549435e-38", -FLT_MIN},
      {std::nextafter(FLT_MIN, 1.0f), "1.17549449e-38", std::nextafter(FLT_MIN, 1.0f)},
      {std::numeric_limits<float>::denorm_min(), "1.40129846e-45", FLT_MIN},
      {-1e-38f, "-9.99999935e-39", -FLT_MIN},
  };
  for (const FloatRoundTrip& c : cases) {
    SCOPED_TRACE(c.text);
    TOStringStream out;
    out.setPrecision(9);
    out << c.value;
    EXPECT_EQ(stdOf(out.string()), c.text);
    TIStringStream in(out.string());
    float back = 42.0f;
    in >> back;
    EXPECT_EQ(floatBits(back), floatBits(c.back));
    EXPECT_EQ(in.state(), Stream::end);
  }
}

struct IntegerRoundTrip {
  std::int32_t value;
  const char* decimal;  // printf "%d"
  const char* hex;      // printf "%#x" of the 32-bit pattern
};

// Every int comes back from its decimal text. In hexadecimal a negative
// value is written as its 32-bit pattern, which reads back whole as an
// unsigned int (a signed read of it is out of range).
TEST(TextNumberRoundTrip, IntegersAtTheirLimitsReadBack) {
  const IntegerRoundTrip cases[] = {
      {std::numeric_limits<std::int32_t>::min(), "-2147483648", "0x80000000"},
      {std::numeric_limits<std::int32_t>::min() + 1, "-2147483647", "0x80000001"},
      {-1, "-1", "0xffffffff"},
      {0, "0", "0"},
      {1, "1", "0x1"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647", "0x7fffffff"},
  };
  for (const IntegerRoundTrip& c : cases) {
    SCOPED_TRACE(c.decimal);
    TOStringStream decimal;
    decimal << static_cast<int>(c.value);
    EXPECT_EQ(stdOf(decimal.string()), c.decimal);
    for (long start : {0L, 7L}) {
      TIStringStream in(decimal.string());
      long back = start;
      in >> back;
      EXPECT_EQ(back, c.value);
      // An integer read that meets the end of the text sets no bit.
      EXPECT_EQ(in.state(), 0);
    }

    TOStringStream hex;
    hex.setFlags(Stream::hex | Stream::showBase);
    hex << static_cast<int>(c.value);
    EXPECT_EQ(stdOf(hex.string()), c.hex);
    TIStringStream in(hex.string());
    unsigned int back = 7;
    in >> back;
    EXPECT_EQ(back, static_cast<std::uint32_t>(c.value));
    EXPECT_EQ(in.state(), 0);
  }
}

struct WordRoundTrip {
  const char* name;
  std::string text;
  std::string word;  // the String read
  int state;
  std::string left;  // what stays unread
};

// Words and quoted tokens hold any byte, zero bytes and backslashes
// included: a quoted token has no escapes and ends at the next quote mark.
TEST(TextNumberRoundTrip, WordsKeepEveryByte) {
  const std::string longWord(100000, 'w');
  const WordRoundTrip cases[] = {
      {"zero byte", std::string("a\0b c", 5), std::string("a\0b", 3), 0, "c"},
      {"quoted zero byte", std::string("\"a\0 b\"", 6), std::string("a\0 b", 4), 0, ""},
      {"backslash ends nothing", "\"a\\\"b\"", "a\\", 0, "b\""},
      {"line ends inside quotes", "\"a\r\nb\"x", "a\r\nb", 0, "x"},
      {"high bytes", "\xC9t\xE9\xFF ", "\xC9t\xE9\xFF", 0, ""},
      {"a word longer than any buffer", longWord + " x", longWord, 0, "x"},
      {"a quoted one at the end", "\"" + longWord, longWord, Stream::end, ""},
  };
  for (const WordRoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    TIStringStream in(stringOf(c.text));
    String word;
    in >> word;
    EXPECT_EQ(stdOf(word), c.word);
    EXPECT_EQ(in.state(), c.state);
    in.clearState();
    std::string left;
    for (int ch = in.get(); ch >= 0; ch = in.get()) left.push_back(static_cast<char>(ch));
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
