/*
 * Exercises a write-only file that keeps four running byte sums and a byte count instead of
 * storing data. The sums start from a seed and can be replaced midway, while the count carries on
 * regardless. Reading and seeking are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/checksum_file.h"

namespace {

TEST(ChecksumFile, KnownSums) {
  // Expected values from the sums written out by hand in python3:
  //   s0 += b; s1 += s0; s2 += s1; s3 += s2 (mod 256), seed bytes low first.
  struct Case {
    std::uint32_t seed;
    std::string bytes;
    std::uint32_t checksum;
  };
  // For "abc" with seed 0, s0 runs 61, C3, 26 and s1 runs 61, 24, 4A; s2 ends at CF and s3 at B5.
  // With s0 as the low byte that gives 0xB5CF4A26.
  const Case cases[] = {
      {0, "", 0},
      {0x01020304, "", 0x01020304},
      {0, "abc", 0xB5CF4A26},
      {0x01020304, "abc", 0xF6F2592A},
      {0x12345678, "The quick brown fox jumps over the lazy dog.", 0x1F259F7F},
      {0, std::string(1000, '\xff'), 0x7EE8EC18},
      {0, std::string("\x00\x01\x02\x00\xff", 5), 0x27150902},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    ChecksumFile file(c.seed);
    std::int32_t count = static_cast<std::int32_t>(c.bytes.size());
    EXPECT_EQ(file.write(c.bytes.data(), count), count);
    EXPECT_EQ(file.checksum(), c.checksum);
    EXPECT_EQ(file.size(), count);
    EXPECT_EQ(file.tell(), count);

    // Byte by byte gives the same sums.
    ChecksumFile single(c.seed);
    // The cast keeps a 0xFF byte at 255 where plain char is signed, instead of passing -1.
    for (char b : c.bytes) single.putChar(static_cast<unsigned char>(b));
    EXPECT_EQ(single.checksum(), c.checksum);
  }
}

TEST(ChecksumFile, SetChecksumKeepsTheCount) {
  ChecksumFile file(0);
  EXPECT_EQ(file.write("abc", 3), 3);
  file.setChecksum(0);
  EXPECT_EQ(file.checksum(), 0u);
  EXPECT_EQ(file.size(), 3);
  EXPECT_EQ(file.write("abc", 3), 3);
  // Clearing the sums makes "abc" yield its seed-0 value again, while the size grows from 3 to 6.
  EXPECT_EQ(file.checksum(), 0xB5CF4A26u);
  EXPECT_EQ(file.size(), 6);
  file.setChecksum(0xA1B2C3D4);
  EXPECT_EQ(file.checksum(), 0xA1B2C3D4u);
  EXPECT_EQ(file.tell(), 6);
}

TEST(ChecksumFile, CannotBeReadOrSought) {
  ChecksumFile file(0);
  file.write("abc", 3);
  char buffer[4];
  EXPECT_EQ(file.read(buffer, 4), -1);
  EXPECT_EQ(file.seek(0), -1);
  EXPECT_EQ(file.seekRelative(-1), -1);
  EXPECT_EQ(file.seekFromEnd(0), -1);
  EXPECT_EQ(file.getChar(), -1);
  EXPECT_EQ(file.flush(), 0);
  EXPECT_EQ(file.size(), 3);
  // A zero or negative count is not an error: it returns 0 and leaves the size at 3.
  EXPECT_EQ(file.write(buffer, 0), 0);
  EXPECT_EQ(file.write(buffer, -4), 0);
  EXPECT_EQ(file.size(), 3);
}

}  // namespace
