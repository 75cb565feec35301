// readInSteps: memory follows the bytes a file gives, not the size it
// claims.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/file.h"

namespace {

// Claims 2 GB; gives its text, then the end (or a failure when asked).
class LyingFile : public File {
 public:
  LyingFile(std::string text, bool failAtEnd) : text_(std::move(text)), failAtEnd_(failAtEnd) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    if (at_ == text_.size()) return failAtEnd_ ? -1 : 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return 0x7FFFFFF0; }
  std::int32_t tell() override { return static_cast<std::int32_t>(at_); }

 private:
  std::string text_;
  bool failAtEnd_;
  std::size_t at_ = 0;
};

TEST(ReadInSteps, MemoryFollowsTheBytesGiven) {
  const std::string text(3 << 20, 'k');
  for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{1} << 20, text.size()}) {
    SCOPED_TRACE(length);
    LyingFile file(text.substr(0, length), false);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(readInSteps(file, file.size(), out), static_cast<std::int64_t>(length));
    EXPECT_EQ(out.size(), length);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 'k'; }));
    EXPECT_LE(out.capacity(), 2 * length);
  }
  // The count bounds the read, and what out held is replaced; a failing
  // read fails the whole.
  LyingFile bounded(text, false);
  std::vector<std::uint8_t> out(5, 1);
  EXPECT_EQ(readInSteps(bounded, 7, out), 7);
  EXPECT_EQ(out, std::vector<std::uint8_t>(7, 'k'));
  LyingFile failing("abc", true);
  EXPECT_EQ(readInSteps(failing, failing.size(), out), -1);
  EXPECT_TRUE(out.empty());
}

}  // namespace
