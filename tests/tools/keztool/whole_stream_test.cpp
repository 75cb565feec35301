// keztool's bounded read of a whole stream: what it takes from streams
// shorter than, as long as and longer than the limit, and from one that
// never ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/keztool/whole_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A stream of the bytes 0, 1, 2 … (mod 251), count of them, read from the
// start.
FilePointer streamOf(std::size_t count) {
  FilePointer file(std::tmpfile(), std::fclose);
  if (!file) return file;
  for (std::size_t i = 0; i < count; ++i) std::fputc(static_cast<int>(i % 251), file.get());
  std::rewind(file.get());
  return file;
}

Bytes bytesOf(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

TEST(ReadWholeStream, TakesAStreamUpToTheLimitAndRefusesOneLonger) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t limit;
    StreamRead result;
  };
  // 65536 bytes is the piece the stream is read in.
  const Case cases[] = {
      {"empty", 0, 0, StreamRead::whole},
      {"one byte past a limit of none", 1, 0, StreamRead::tooLong},
      {"shorter", 100, 1000, StreamRead::whole},
      {"exactly the limit", 1000, 1000, StreamRead::whole},
      {"one byte past the limit", 1001, 1000, StreamRead::tooLong},
      {"many pieces past the limit", 300000, 1000, StreamRead::tooLong},
      {"several pieces, exactly the limit", 3 * 65536, 3 * 65536, StreamRead::whole},
      {"several pieces, one byte past", 3 * 65536 + 1, 3 * 65536, StreamRead::tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePointer in = streamOf(c.length);
    ASSERT_TRUE(in);
    Bytes out;
    EXPECT_EQ(readWholeStream(in.get(), c.limit, out), c.result);
    if (c.result == StreamRead::whole) {
      EXPECT_EQ(out, bytesOf(c.length));
    } else {
      // What was taken is the stream's start, one byte past the limit and
      // no more: the rest is left unread.
      EXPECT_EQ(out, bytesOf(c.limit + 1));
      EXPECT_EQ(std::ftell(in.get()), static_cast<long>(c.limit + 1));
    }
  }
}

// A stream that never ends is refused once it passes the limit instead of
// being read until memory runs out.
TEST(ReadWholeStream, AStreamThatNeverEndsStopsPastTheLimit) {
  FilePointer in(std::fopen("/dev/zero", "rb"), std::fclose);
  ASSERT_TRUE(in);
  Bytes out;
  EXPECT_EQ(readWholeStream(in.get(), 200000, out), StreamRead::tooLong);
  EXPECT_EQ(out, Bytes(200001, 0));
}

// A stream that reports an error is no whole read.
TEST(ReadWholeStream, AStreamWithAnErrorFails) {
  // Opened for writing only: every read fails.
  FilePointer in(std::tmpfile(), std::fclose);
  ASSERT_TRUE(in);
  std::FILE* writeOnly = std::freopen(nullptr, "wb", in.release());
  ASSERT_NE(writeOnly, nullptr);
  FilePointer owned(writeOnly, std::fclose);
  Bytes out;
  EXPECT_EQ(readWholeStream(owned.get(), 1000, out), StreamRead::failed);
}

}  // namespace
