/*
 * Checks a file kept in a String: its place, its growth and the bytes it keeps. Writes overwrite
 * from the current place and lengthen the string when they run past its end, reads stop at the
 * end, and a seek just sets the place, so limits apply when bytes are transferred. The String
 * handed in shares its block with the file until the first write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "tests/engine/file/file_test_util.h"

namespace {

using file_test::bytesOf;

TEST(StringFile, WritePastTheEndPadsWithZeroBytes) {
  struct Case {
    const char* initial;
    std::int32_t position;
    const char* written;
    std::vector<std::uint8_t> content;
  };
  // A gap is filled only between the old end and the place: "xy" written at 4 gets zero bytes at 2
  // and 3, while a write at 2 simply appends.
  const Case cases[] = {
      {"", 0, "ab", {'a', 'b'}},
      {"", 3, "ab", {0, 0, 0, 'a', 'b'}},
      {"xy", 2, "z", {'x', 'y', 'z'}},
      {"xy", 4, "z", {'x', 'y', 0, 0, 'z'}},
      {"hello", 1, "EL", {'h', 'E', 'L', 'l', 'o'}},
      {"hello", 4, "OOO", {'h', 'e', 'l', 'l', 'O', 'O', 'O'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << "@" << c.position);
    StringFile file{String(c.initial)};
    EXPECT_EQ(file.seek(c.position), c.position);
    std::int32_t count = static_cast<std::int32_t>(std::string(c.written).size());
    EXPECT_EQ(file.write(c.written, count), count);
    EXPECT_EQ(file.tell(), c.position + count);
    EXPECT_EQ(file.size(), static_cast<std::int32_t>(c.content.size()));
    EXPECT_EQ(bytesOf(file.string()), c.content);
  }
}

TEST(StringFile, KeepsEveryByteValue) {
  std::vector<std::uint8_t> all(512);
  // 7 has no factor in common with 256, so the 512 steps pass through all 256 byte values twice,
  // zero included.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  StringFile file;
  EXPECT_EQ(file.write(all.data(), 300), 300);
  EXPECT_EQ(file.write(all.data() + 300, 212), 212);
  EXPECT_EQ(bytesOf(file.string()), all);
  std::vector<std::uint8_t> back(600, 0xAA);
  EXPECT_EQ(file.seek(0), 0);
  EXPECT_EQ(file.read(back.data(), 600), 512);
  back.resize(512);
  EXPECT_EQ(back, all);
  // Overwriting in the middle keeps the zero bytes around it.
  EXPECT_EQ(file.seek(1), 1);
  EXPECT_EQ(file.write("\0", 1), 1);
  EXPECT_EQ(file.size(), 512);
  all[1] = 0;
  EXPECT_EQ(bytesOf(file.string()), all);
}

TEST(StringFile, TheFirstWriteDetachesASharedString) {
  String original("hello");
  StringFile file(original);
  EXPECT_TRUE(file.string().sharesBlockWith(original));
  EXPECT_EQ(file.write("J", 1), 1);
  EXPECT_EQ(original, "hello");
  EXPECT_EQ(file.string(), "Jello");
  EXPECT_FALSE(file.string().sharesBlockWith(original));
}

TEST(StringFile, ReadsAreClamped) {
  StringFile file(String("abcdef"));
  char buffer[8] = {};
  struct Case {
    std::int32_t position;
    std::int32_t count;
    std::int32_t read;
  };
  // At place 4 two of the six bytes remain, so a request for 4 gives 2. Places outside the string
  // and counts of zero or less give 0 and leave the place alone.
  const Case cases[] = {{0, 4, 4}, {4, 4, 2}, {6, 4, 0}, {9, 4, 0}, {-1, 4, 0}, {2, 0, 0}, {2, -3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << "+" << c.count);
    EXPECT_EQ(file.seek(c.position), c.position);
    EXPECT_EQ(file.read(buffer, c.count), c.read);
    EXPECT_EQ(file.tell(), c.position + c.read);
  }
}

TEST(StringFile, SeeksAreNotChecked) {
  StringFile file(String("abcd"));
  EXPECT_EQ(file.seek(10), 10);
  // 10 - 3 is 7, and from the end 4 + 2 is 6. 4 - 5 gives -1, which here is the new place and not
  // a refusal, as tell confirms.
  EXPECT_EQ(file.seekRelative(-3), 7);
  EXPECT_EQ(file.seekFromEnd(2), 6);
  EXPECT_EQ(file.seekFromEnd(-5), -1);
  EXPECT_EQ(file.tell(), -1);
  // Before the start nothing is transferred and nothing changes.
  EXPECT_EQ(file.write("x", 1), 0);
  EXPECT_EQ(file.seek(-100), -100);
  EXPECT_EQ(file.write("x", 1), 0);
  EXPECT_EQ(file.string(), "abcd");
  EXPECT_EQ(file.flush(), 0);
}

TEST(StringFile, GrowsThroughManySmallWrites) {
  StringFile file;
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 20000; ++i) {
    // A period of 251 does not line up with blocks of a power of two, so a block copied to the
    // wrong place while growing would show.
    std::uint8_t b = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(file.write(&b, 1), 1);
    expected.push_back(b);
  }
  EXPECT_EQ(bytesOf(file.string()), expected);
}

}  // namespace
