/*
 * Checks a header's byte form, which is the tag, a zero byte, the version in decimal text and
 * another zero byte. Most cases build the bytes by hand and run the writer or the reader against
 * them, so an error shared by both would still show; the refusal cases instead read back what was
 * written. The reader's limits, 500 bytes for the tag and four for the version, each counting the
 * zero, decide what the writer accepts. The later tests pin where the stream stands after an odd
 * header, because the next record is read from there.
 */
#include "engine/stream/binary_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/stream/stream_test_util.h"

using stream_test::bytesOf;
using stream_test::fileOf;
using stream_test::hex;

namespace {

// The zero is appended after the text, so an empty text still gives one byte.
std::vector<std::uint8_t> asciiZ(const std::string& text) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

TEST(BinaryHeader, WorldHeaderBothWays) {
  const std::vector<std::uint8_t> bytes = hex("3C 77 6F 72 6C 64 3E 00 35 39 00");
  // The stream takes over the creator's reference, so the file may only be looked at while `out`
  // lives.
  auto* file = new StringFile;
  BOStream out(false, file);
  BinaryHeader("<world>", 59).write(out);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(bytesOf(file->string()), bytes);

  BIStream in(false, fileOf(bytes));
  BinaryHeader header;
  header.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_TRUE(header.tag == "<world>");
  EXPECT_EQ(header.version, 59);
  // Nothing is left over: the read also took the zero after the digits.
  EXPECT_EQ(in.peek(), -1);
}

TEST(BinaryHeader, WriteVersions) {
  struct Case {
    std::int32_t version;
    const char* digits;
  };
  const Case cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {-5, "-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    auto* file = new StringFile;
    BOStream out(false, file);
    BinaryHeader("<t>", c.version).write(out);
    std::vector<std::uint8_t> expected = asciiZ("<t>");
    std::vector<std::uint8_t> digits = asciiZ(c.digits);
    expected.insert(expected.end(), digits.begin(), digits.end());
    EXPECT_EQ(bytesOf(file->string()), expected);
    // Reads the hand-built bytes, not the writer's output.
    BIStream in(false, fileOf(expected));
    BinaryHeader back;
    back.read(in);
    EXPECT_EQ(back.version, c.version);
  }
}

// A header the reader cannot give back whole is not written: the record
// after it would be read from the wrong place, or its tag never found.
TEST(BinaryHeader, WriteRefusesWhatDoesNotReadBack) {
  struct Case {
    const char* name;
    String tag;
    std::int32_t version;
    bool written;
  };
  // The sign takes one of the three version characters, so -99 fits and -100 does not. An empty
  // tag is refused because the reader stops after its zero and would leave the version text to the
  // next record. A tag with a zero inside would come back as "<a".
  const Case cases[] = {
      {"longest tag, widest versions", String::allocateFilled(499, 't'), 999, true},
      {"lowest version", String("<t>"), -99, true},
      {"four digits", String("<t>"), 1000, false},
      {"four characters below 0", String("<t>"), -100, false},
      {"empty tag", String(), 1, false},
      {"tag of 500 characters", String::allocateFilled(500, 't'), 1, false},
      {"zero byte inside the tag", String::fromBytes("<a\0b>", 5), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* file = new StringFile;
    BOStream out(false, file);
    BinaryHeader(c.tag, c.version).write(out);
    if (!c.written) {
      EXPECT_EQ(out.state(), Stream::fail);
      // Not even the tag may go out before the refusal.
      EXPECT_EQ(file->string().length(), 0u);
      continue;
    }
    EXPECT_EQ(out.state(), 0);
    BIStream in(false, fileOf(bytesOf(file->string())));
    BinaryHeader back;
    back.read(in);
    EXPECT_EQ(in.state(), 0);
    EXPECT_TRUE(back.tag == c.tag);
    EXPECT_EQ(back.version, c.version);
  }
}

// Reads a header from the bytes, then one more byte: the tag, the version,
// the state after the header and where the stream then stands.
TEST(BinaryHeader, ReadCases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string tag;
    std::int32_t version;
    int state;              // after the header
    std::int32_t position;  // after the header
  };
  // The longest tag that fits: 499 characters and the zero make 500 bytes, then "12" and its zero
  // end at 503.
  std::vector<std::uint8_t> tag499(499, 'a');
  tag499.push_back(0);
  for (std::uint8_t b : asciiZ("12")) tag499.push_back(b);
  // With no zero among the first 500 bytes the tag comes back empty and no version is read, so the
  // stream stops at 500, before the zero.
  std::vector<std::uint8_t> tag500(500, 'a');
  tag500.push_back(0);
  tag500.push_back('7');
  // Four digits and three digits both stop at 8: the version takes at most four bytes after the
  // tag's four, and only "123" has its zero among them. A file cut short still gives the part it
  // held, such as "<a" or 5, but the stream fails.
  const Case cases[] = {
      {"empty file", {}, "", 0, Stream::end | Stream::fail, 0},
      {"empty tag has no version", hex("00 35 00"), "", 0, 0, 1},
      {"four digits are too many", hex("3C 61 3E 00 31 32 33 34 00"), "<a>", 0, 0, 8},
      {"three digits", hex("3C 61 3E 00 31 32 33 00"), "<a>", 123, 0, 8},
      {"white space and sign", hex("3C 61 3E 00 20 2D 37 00"), "<a>", -7, 0, 8},
      {"digits end at a letter", hex("3C 61 3E 00 34 78 00"), "<a>", 4, 0, 7},
      {"no digits", hex("3C 61 3E 00 78 00"), "<a>", 0, 0, 6},
      {"empty version", hex("3C 61 3E 00 00"), "<a>", 0, 0, 5},
      {"tag of 499 characters", tag499, std::string(499, 'a'), 12, 0, 503},
      {"500 bytes without a 0", tag500, "", 0, 0, 500},
      {"file ends in the tag", hex("3C 61"), "<a", 0, Stream::end | Stream::fail, 2},
      {"file ends in the version", hex("3C 61 3E 00 35"), "<a>", 5, Stream::end | Stream::fail, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BIStream in(false, fileOf(c.bytes));
    // Starts with old values, so a case expecting an empty tag or version 0 shows that the read
    // replaces them.
    BinaryHeader header("old", 99);
    header.read(in);
    EXPECT_EQ(std::string(header.tag.text(), header.tag.length()), c.tag);
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(in.state(), c.state);
    EXPECT_EQ(in.file()->tell(), c.position);
  }
}

TEST(BinaryHeader, FourDigitVersionLeavesTheStreamOnItsZero) {
  BIStream in(false, fileOf(hex("3C 61 3E 00 31 32 33 34 00 2A")));
  BinaryHeader header;
  header.read(in);
  EXPECT_EQ(header.version, 0);
  // Starts at 1 so that the zero must come from the file.
  std::uint8_t zero = 1, next = 0;
  in >> zero >> next;
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(next, 0x2A);
}

// Only the tag's single zero is consumed; the four bytes after it are the int 7.
TEST(BinaryHeader, EmptyTagLeavesTheNextByteToTheRecord) {
  BIStream in(false, fileOf(hex("00 07 00 00 00")));
  BinaryHeader header;
  header.read(in);
  std::int32_t value = 0;
  in >> value;
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(value, 7);
}

// The expected tag is read past; another tag, or bytes cut short, leave
// the stream where it was and as it was, for the record that follows.
TEST(BinaryHeader, AnExpectedTagIsReadPastAndAnyOtherLeftInPlace) {
  struct Case {
    const char* name;
    std::string bytes;
    bool found;
  };
  const std::string rest = "\x2A";
  // The literal is split after the zero because "\02" would be one octal character. The length of
  // 6 keeps both zeros, and is also where the stream stands once the tag is found.
  for (const Case& c : {Case{"expected", std::string("<a>\0" "2\0", 6) + rest, true},
                        Case{"another tag", std::string("<b>\0" "2\0", 6) + rest, false},
                        Case{"cut in the tag", "<a", false}, Case{"nothing", "", false}}) {
    SCOPED_TRACE(c.name);
    BIStream in(false, fileOf(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
    BinaryHeader header;
    EXPECT_EQ(header.readExpected(in, "<a>"), c.found);
    // Holds for the cut cases too, where a plain read would leave end and fail set.
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(in.tell(), c.found ? 6 : 0);
    if (c.found) {
      EXPECT_EQ(header.version, 2);
    }
  }
}

}  // namespace
