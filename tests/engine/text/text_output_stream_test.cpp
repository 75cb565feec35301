/*
 * Writes values to streams that end in memory, then compares the text produced and the state bits.
 * Formatting goes through one table, where a row sets flags, width, fill and precision before its
 * function writes; the settings have to come first, since they act on the write that follows.
 * Separate tests cover long output, unformatted writes and copies. The failure cases use a file
 * that breaks off while being read, a stream copied into itself and a memory block that is too
 * small.
 */
#include "engine/text/text_output_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "tests/engine/text/text_test_support.h"
#include "tests/support/broken_read_file.h"

namespace {

using text_test::stdOf;

// The write is a function on the stream, so one table can hold values of many types and even two
// writes in a row.
struct OutputCase {
  const char* name;
  int flags;
  int width;
  char fill;
  int precision;
  std::function<void(TOStream&)> write;
  const char* expected;
};

TEST(TOStreamNumbers, Table) {
  // Rows whose expected text starts with 0X use this set: upperCase turns the prefix to capitals
  // as well as the digits.
  const int hexUpperBase = Stream::hex | Stream::showBase | Stream::upperCase;
  // With internal, a long is padded in front of its sign (0000-5), but a double between sign and
  // digits (-00005) and a based number behind its prefix (0X00FF). A precision of -1 or above 15
  // means 15 digits; 0 counts as one digit, so 1.5 rounds to 2. scientific and fixed together act
  // like neither. showPos adds no plus to a zero integer or to hexadecimal. Pointer digits are
  // capitals in any case, and upperCase changes only the prefix, except on a null pointer.
  const OutputCase cases[] = {
      {"hex upper base", hexUpperBase, 0, ' ', 6, [](TOStream& o) { o << 255L; }, "0XFF"},
      {"hex", Stream::hex, 0, ' ', 6, [](TOStream& o) { o << 255; }, "ff"},
      {"hex base", Stream::hex | Stream::showBase, 0, ' ', 6, [](TOStream& o) { o << 255; }, "0xff"},
      {"hex zero no prefix", hexUpperBase, 0, ' ', 6, [](TOStream& o) { o << 0; }, "0"},
      {"octal base", Stream::oct | Stream::showBase, 0, ' ', 6, [](TOStream& o) { o << 8; }, "010"},
      {"octal", Stream::oct, 0, ' ', 6, [](TOStream& o) { o << 8u; }, "10"},
      {"plus", Stream::showPos, 0, ' ', 6, [](TOStream& o) { o << 5; }, "+5"},
      {"plus negative", Stream::showPos, 0, ' ', 6, [](TOStream& o) { o << -5; }, "-5"},
      {"plus zero", Stream::showPos, 0, ' ', 6, [](TOStream& o) { o << 0; }, "0"},
      {"plus unsigned", Stream::showPos, 0, ' ', 6, [](TOStream& o) { o << 5u; }, "+5"},
      {"plus hex", Stream::showPos | Stream::hex, 0, ' ', 6, [](TOStream& o) { o << 5; }, "5"},
      // 16- and 32-bit values show 32-bit patterns; 64-bit types their own.
      {"negative hex", Stream::hex, 0, ' ', 6, [](TOStream& o) { o << -1; }, "ffffffff"},
      {"short hex", Stream::hex, 0, ' ', 6, [](TOStream& o) { o << static_cast<short>(-1); }, "ffffffff"},
      {"64-bit hex", Stream::hex, 0, ' ', 6, [](TOStream& o) { o << -1LL; }, "ffffffffffffffff"},
      {"unsigned max", 0, 0, ' ', 6, [](TOStream& o) { o << 4294967295u; }, "4294967295"},
      {"int min", 0, 0, ' ', 6, [](TOStream& o) { o << (-2147483647 - 1); }, "-2147483648"},
      // Padding.
      {"right", 0, 6, ' ', 6, [](TOStream& o) { o << 42; }, "    42"},
      {"left", Stream::left, 6, ' ', 6, [](TOStream& o) { o << 42; }, "42    "},
      {"internal long", Stream::internal, 6, '0', 6, [](TOStream& o) { o << -5L; }, "0000-5"},
      {"internal double", Stream::internal, 6, '0', 6, [](TOStream& o) { o << -5.0; }, "-00005"},
      {"internal base", Stream::internal | hexUpperBase, 6, '0', 6, [](TOStream& o) { o << 255; }, "0X00FF"},
      {"right base", hexUpperBase, 6, '*', 6, [](TOStream& o) { o << 255; }, "**0XFF"},
      {"narrow field", 0, 2, ' ', 6, [](TOStream& o) { o << 12345; }, "12345"},
      {"text", 0, 5, '.', 6, [](TOStream& o) { o << "ab"; }, "...ab"},
      {"text left", Stream::left, 5, '.', 6, [](TOStream& o) { o << String("ab"); }, "ab..."},
      {"character", 0, 3, ' ', 6, [](TOStream& o) { o << 'c'; }, "  c"},
      {"width once", 0, 4, ' ', 6, [](TOStream& o) { o << 1 << 2; }, "   12"},
      {"null text", 0, 0, ' ', 6, [](TOStream& o) { o << static_cast<const char*>(nullptr); }, ""},
      // Floating values: "%Lg" with precision at most 15.
      {"half", 0, 0, ' ', 6, [](TOStream& o) { o << 0.5; }, "0.5"},
      {"hundred", 0, 0, ' ', 6, [](TOStream& o) { o << 100.0; }, "100"},
      {"big", 0, 0, ' ', 6, [](TOStream& o) { o << 1e20; }, "1e+20"},
      {"big upper", Stream::upperCase, 0, ' ', 6, [](TOStream& o) { o << 1e20; }, "1E+20"},
      {"precision 20", 0, 0, ' ', 20, [](TOStream& o) { o << 1.0 / 3.0; }, "0.333333333333333"},
      {"precision -1", 0, 0, ' ', -1, [](TOStream& o) { o << 1.0 / 3.0; }, "0.333333333333333"},
      {"precision 0", 0, 0, ' ', 0, [](TOStream& o) { o << 1.5; }, "2"},
      {"show point", Stream::showPoint, 0, ' ', 6, [](TOStream& o) { o << 100.0; }, "100.000"},
      {"fixed", Stream::fixed, 0, ' ', 6, [](TOStream& o) { o << 1.5; }, "1.500000"},
      {"scientific", Stream::scientific, 0, ' ', 6, [](TOStream& o) { o << 1.5; }, "1.500000e+00"},
      {"scientific upper", Stream::scientific | Stream::upperCase, 0, ' ', 6, [](TOStream& o) { o << 1.5; },
       "1.500000E+00"},
      {"both notations", Stream::scientific | Stream::fixed, 0, ' ', 6, [](TOStream& o) { o << 1.5; }, "1.5"},
      {"plus double", Stream::showPos, 0, ' ', 6, [](TOStream& o) { o << 1.5f; }, "+1.5"},
      {"plus internal", Stream::showPos | Stream::internal, 6, ' ', 6, [](TOStream& o) { o << 1.5; }, "+  1.5"},
      {"long double", 0, 0, ' ', 6, [](TOStream& o) { o << 0.25L; }, "0.25"},
      // Pointers: one "0x", then the digits of the full width.
      {"null pointer", Stream::upperCase, 0, ' ', 6, [](TOStream& o) { o << static_cast<const void*>(nullptr); },
       "0x0000000000000000"},
      {"pointer", 0, 0, ' ', 6,
       [](TOStream& o) { o << reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0xAB12)); },
       "0x000000000000AB12"},
      {"pointer upper", Stream::upperCase, 0, ' ', 6,
       [](TOStream& o) { o << reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0xAB12)); },
       "0X000000000000AB12"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOStringStream out;
    out.setFlags(c.flags);
    out.setWidth(c.width);
    out.setFill(c.fill);
    out.setPrecision(c.precision);
    c.write(out);
    EXPECT_EQ(stdOf(out.string()), c.expected);
    EXPECT_EQ(out.state(), 0);
    // The width is used up by one write, so "width once" pads the 1 to four places and sets the 2
    // right behind it.
    EXPECT_EQ(out.width(), 0);
  }
}

TEST(TOStreamOutput, WideFieldsArePaddedInFull) {
  TOStringStream out;
  out.setWidth(1000);
  out.setFill('*');
  out << "x";
  // 999 fill characters and the x make up the width of 1000, so padding must not be cut to some
  // smaller buffer.
  std::string expected(999, '*');
  expected += 'x';
  EXPECT_EQ(stdOf(out.string()), expected);
}

// A long double reaches far past a double: in fixed notation 2^1400 has
// 422 digits before the point (Python: len(str(2**1400))), all of which must
// be written.
TEST(TOStreamOutput, FixedLongDoubleIsWrittenWhole) {
  TOStringStream out;
  out.setFlags(Stream::fixed);
  out.setPrecision(2);
  // A power of two only needs the exponent, so the value is exact and can be compared with ==
  // after reading it back.
  const long double value = std::ldexp(1.0L, 1400);
  out << value;
  const std::string text = stdOf(out.string());
  EXPECT_EQ(out.state(), 0);
  // The 3 stands for the point and two decimals. A failed check ends the test here, because
  // substr(422) would throw on a shorter text.
  ASSERT_EQ(text.size(), 422u + 3u);
  EXPECT_EQ(text.substr(0, 12), "276690297027");
  EXPECT_EQ(text.substr(422), ".00");
  EXPECT_EQ(std::strtold(text.c_str(), nullptr), value);

  // The widest of all, with the most decimals and a sign.
  TOStringStream widest;
  widest.setFlags(Stream::fixed);
  widest.setPrecision(15);
  // The lowest value is the largest in size with a minus in front, so it needs the most digits
  // before the point and the sign too.
  const long double lowest = std::numeric_limits<long double>::lowest();
  widest << lowest;
  EXPECT_EQ(widest.state(), 0);
  EXPECT_EQ(std::strtold(stdOf(widest.string()).c_str(), nullptr), lowest);
}

TEST(TOStreamOutput, PutAndWriteAreNotPadded) {
  TOStringStream out;
  out.setWidth(5);
  out.put('a');
  // put() writes no padding but still uses up the width.
  EXPECT_EQ(out.width(), 0);
  out.setWidth(5);
  // The length counts the zero byte, which must be written like the others instead of ending the
  // text.
  out.write("bc\0d", 4);
  // The length 5 is given because a string built from the literal alone would stop at the zero
  // byte.
  EXPECT_EQ(stdOf(out.string()), std::string("abc\0d", 5));
}

TEST(TOStreamOutput, CopyFromAnotherFile) {
  auto* source = new StringFile(String("copied"));
  TOStringStream out;
  out << "[";
  // The brackets around the copy show that it lands at the stream's current place and that later
  // writes follow it.
  out.copyFrom(source);
  out << "]";
  EXPECT_EQ(stdOf(out.string()), "[copied]");
  source->release();
}

// A copy that cannot be whole fails: a source whose read fails part way
// keeps what came before it, and the stream's own file is never copied into
// itself (its bytes stay as they were).
TEST(TOStreamOutput, ACopyThatCannotBeWholeFails) {
  struct Case {
    const char* name;
    bool fromItself;
    const char* expected;
  };
  const Case cases[] = {
      {"a source whose read fails after its bytes", false, "copied"},
      {"the stream's own file, from its start", true, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer is kept so that the file's text can be read after the copy, while the stream
    // still uses the file.
    auto* own = new StringFile(String(c.fromItself ? "abc" : ""));
    TOStream out(false, own);
    auto* broken = new BrokenReadFile(String("copied"));
    // The cast gives both branches the common type File*. The broken file is made in both cases
    // but read only in the first.
    out.copyFrom(c.fromItself ? static_cast<File*>(own) : broken);
    // Only fail is set, not bad, unlike a write that finds no room.
    EXPECT_EQ(out.state(), Stream::fail);
    EXPECT_EQ(stdOf(own->string()), c.expected);
    broken->release();
  }
}

TEST(TOStreamOutput, FailedStreamWritesNothing) {
  TOStringStream out;
  out << "a";
  out.setState(Stream::fail);
  // The fail bit set by hand blocks formatted writes and put() alike, and none of them adds
  // another bit.
  out << "b" << 1 << 2.0;
  out.put('c');
  EXPECT_EQ(stdOf(out.string()), "a");
  EXPECT_EQ(out.state(), Stream::fail);

  TOStream none;
  none << 5;
  EXPECT_EQ(none.state(), Stream::bad | Stream::fail);
}

TEST(TOStreamOutput, ShortWriteSetsFailAndBad) {
  char block[4];
  auto* file = new RamFile;
  // The file has room for four bytes: "abc" fits, and of "de" only the d does. The part that fits
  // is kept, so the block reads "abcd" although the write fails.
  file->open(block, 4);
  TOStream out(false, file);
  out << "abc";
  EXPECT_EQ(out.state(), 0);
  out << "de";
  EXPECT_EQ(out.state(), Stream::fail | Stream::bad);
  EXPECT_EQ(std::string(block, 4), "abcd");

  auto* file2 = new RamFile;
  // With a size of 0 not even one character fits, so an unformatted put() has to report the short
  // write as well.
  file2->open(block, 0);
  TOStream out2(false, file2);
  out2.put('x');
  EXPECT_EQ(out2.state(), Stream::fail | Stream::bad);
}

}  // namespace
