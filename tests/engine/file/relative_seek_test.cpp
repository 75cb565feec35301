#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/file/file.h"
#include "engine/file/string_file.h"
#include "engine/file/uncompress_file.h"
#include "tests/engine/file/file_test_util.h"

namespace {

constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();

// A file that answers the place and size it is given and takes any seek to
// a place that is not negative, as an inflater does: only File's own
// relative seeks stand between a caller's offset and seek.
class PlacedFile : public File {
 public:
  PlacedFile(std::int32_t place, std::int32_t length) : place_(place), length_(length) {}
  std::int32_t read(void*, std::int32_t) override { return 0; }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t seek(std::int32_t position) override {
    if (position < 0) return -1;
    place_ = position;
    return position;
  }
  std::int32_t size() override { return length_; }
  std::int32_t tell() override { return place_; }

 private:
  std::int32_t place_;
  std::int32_t length_;
};

TEST(FileRelativeSeeks, AnswerOnlyPlacesTheFileHas) {
  enum From { current, end };
  struct Case {
    const char* what;
    std::int32_t place;
    std::int32_t length;  // -1: the file cannot tell its size
    From from;
    std::int32_t offset;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"back from the place", 10, 100, current, -3, 7},
      {"on from the place", 10, 100, current, 5, 15},
      {"back from the end", 10, 100, end, -1, 99},
      {"before the start", 10, 100, current, -11, -1},
      {"past the int range from the place", 10, 100, current, intMax, -1},
      {"past the int range from the end", 10, 100, end, intMax, -1},
      {"from a place the file cannot tell", -1, 100, current, 5, -1},
      {"from an end the file cannot tell", 10, -1, end, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacedFile file(c.place, c.length);
    const std::int32_t answer = c.from == current ? file.seekRelative(c.offset) : file.seekFromEnd(c.offset);
    EXPECT_EQ(answer, c.expected);
    // A refused seek leaves the file where it was.
    if (c.expected == -1) {
      EXPECT_EQ(file.tell(), c.place);
    }
  }
}

// A compressed body whose length word does not fit an int has no size, so
// there is no end to seek from.
TEST(FileRelativeSeeks, NoEndToSeekFromInABodyOfUnknownSize) {
  StringFile file(file_test::stringOf(file_test::body(0x80000000u, file_test::foxStream())));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, file_test::bufferSize));
  ASSERT_EQ(reader.size(), -1);
  EXPECT_EQ(reader.seekFromEnd(5), -1);
  EXPECT_EQ(reader.tell(), 0);
}

}  // namespace
