/*
 * Exercises RamFile, a file laid over a block of memory that the caller owns and whose size is
 * fixed by open. Reads and writes share one position, move it by the bytes transferred and stop at
 * the end of the block. Seeks may leave the position outside the block: they answer -1 but keep
 * it, and later relative seeks count from there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/file/ram_file.h"

namespace {

TEST(RamFile, StartsEmpty) {
  RamFile file;
  char buffer[4];
  EXPECT_EQ(file.size(), 0);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.read(buffer, 4), 0);
  EXPECT_EQ(file.write("ab", 2), 0);
  EXPECT_EQ(file.flush(), 0);
}

TEST(RamFile, ReadsAreClampedToTheBlock) {
  char block[] = "0123456789";  // 10 bytes used
  struct Case {
    std::int32_t start;
    std::int32_t count;
    std::int32_t read;
    const char* bytes;
  };
  // The count is cut to what is left: from 8, a read of 4 in a block of 10 gives 2 bytes. A
  // negative count reads nothing and leaves the position alone.
  const Case cases[] = {
      {0, 4, 4, "0123"}, {8, 4, 2, "89"}, {10, 4, 0, ""}, {3, 0, 0, ""},
      {0, 10, 10, "0123456789"}, {0, 100, 10, "0123456789"}, {2, -5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
    RamFile file;
    EXPECT_TRUE(file.open(block, 10));
    EXPECT_EQ(file.seek(c.start), c.start);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, c.count), c.read);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(c.read)), c.bytes);
    EXPECT_EQ(file.tell(), c.start + c.read);
  }
}

TEST(RamFile, WritesNeverGrowTheBlock) {
  // The sixth byte, the terminating zero, lies outside the 5 bytes handed to open and acts as a
  // guard: the last check finds it unchanged if no write ran over.
  char block[6] = "abcde";
  RamFile file;
  file.open(block, 5);
  EXPECT_EQ(file.seek(3), 3);
  // From position 3 only 5 - 3 = 2 bytes fit, so "Z" is dropped and the answer is the short count.
  EXPECT_EQ(file.write("XYZ", 3), 2);
  EXPECT_EQ(std::string(block, 5), "abcXY");
  EXPECT_EQ(file.tell(), 5);
  // At the end of the block a write writes nothing.
  EXPECT_EQ(file.write("Q", 1), 0);
  EXPECT_EQ(file.size(), 5);
  EXPECT_EQ(block[5], 0);
}

TEST(RamFile, SeeksAnswerMinusOneOutsideTheBlockButKeepThePosition) {
  char block[8] = {};
  struct Case {
    const char* how;
    std::int32_t start;
    std::int32_t argument;
    std::int32_t answer;
    std::int32_t position;
  };
  // Position 8, just behind the last byte, is still a valid target and is answered as 8, though
  // nothing can be transferred there. Seeks from the end add their argument to the size: -8 gives
  // 0, and 1 gives 9, answered with -1.
  const Case cases[] = {
      {"seek", 0, 8, 8, 8},         {"seek", 0, 9, -1, 9},          {"seek", 0, -2, -1, -2},
      {"relative", 6, 2, 8, 8},     {"relative", 6, 3, -1, 9},      {"relative", 6, -7, -1, -1},
      {"relative", 6, -6, 0, 0},    {"end", 0, 0, 8, 8},            {"end", 0, -8, 0, 0},
      {"end", 0, 1, -1, 9},         {"end", 0, -9, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << c.start << " " << c.argument);
    RamFile file;
    file.open(block, 8);
    file.seek(c.start);
    std::int32_t answer = std::strcmp(c.how, "seek") == 0       ? file.seek(c.argument)
                          : std::strcmp(c.how, "relative") == 0 ? file.seekRelative(c.argument)
                                                                : file.seekFromEnd(c.argument);
    EXPECT_EQ(answer, c.answer);
    // The position is checked apart from the answer, because -1 alone doesn't tell where the file
    // now stands: after seek(9) it is 9.
    EXPECT_EQ(file.tell(), c.position);
    // Outside the block nothing is transferred.
    char buffer[4] = {};
    if (c.position < 0 || c.position >= 8) {
      EXPECT_EQ(file.read(buffer, 4), 0);
      EXPECT_EQ(file.write("abcd", 4), 0);
      EXPECT_EQ(file.tell(), c.position);
    }
  }
}

TEST(RamFile, SeekBackFromPastTheEnd) {
  char block[4] = {'a', 'b', 'c', 'd'};
  RamFile file;
  file.open(block, 4);
  EXPECT_EQ(file.seek(5), -1);
  // Counts from the kept position 5, not from the end of the block at 4: 5 - 3 = 2, where 'c'
  // stands.
  EXPECT_EQ(file.seekRelative(-3), 2);
  char c = 0;
  EXPECT_EQ(file.read(&c, 1), 1);
  EXPECT_EQ(c, 'c');
}

TEST(RamFile, WideSeeksDoNotWrapAround) {
  char block[4] = {};
  RamFile file;
  file.open(block, 4);
  file.seek(2147483000);
  // The sum, 4294966000, is beyond the 32-bit maximum of 2147483647. Wrapped around it would be
  // negative, so the position must stay above the block's size and the read must give nothing.
  EXPECT_EQ(file.seekRelative(2147483000), -1);
  EXPECT_GT(file.tell(), 4);
  EXPECT_EQ(file.read(block, 4), 0);
}

}  // namespace
