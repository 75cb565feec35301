#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/file/compress_file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/uncompress_file.h"
#include "tests/engine/file/file_test_util.h"

namespace {

using file_test::body;
using file_test::bytesOf;
using Bytes = std::vector<std::uint8_t>;

using file_test::bufferSize;

// Reads until read answers 0 or -1; the answers go to results.
Bytes readAll(UncompressFile& file, std::int32_t piece, std::vector<std::int32_t>* results = nullptr) {
  Bytes out;
  Bytes buffer(static_cast<std::size_t>(piece));
  for (int guard = 0; guard < 1000000; ++guard) {
    std::int32_t got = file.read(buffer.data(), piece);
    if (results) results->push_back(got);
    if (got <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  return out;
}

const Bytes& hundredThousand() {
  static const Bytes data = file_test::randomBytes(100000, 99);
  return data;
}

// The random bytes as a body written by CompressFile.
const Bytes& hundredThousandBody() {
  static const Bytes all = [] {
    StringFile target;
    CompressFile file;
    EXPECT_TRUE(file.open(&target, bufferSize));
    EXPECT_EQ(file.write(hundredThousand().data(), 100000), 100000);
    file.close();
    return bytesOf(target.string());
  }();
  return all;
}

TEST(UncompressFile, ReadsTheKnownStreamInAnyPieces) {
  const Bytes source = body(44, file_test::foxStream());
  const std::int32_t pieces[] = {1, 3, 7, 43, 44, 45, 4096};
  const std::int32_t buffers[] = {1, 5, bufferSize};
  for (std::int32_t piece : pieces) {
    for (std::int32_t buffer : buffers) {
      SCOPED_TRACE(testing::Message() << "piece " << piece << " buffer " << buffer);
      StringFile file(file_test::stringOf(source));
      UncompressFile reader;
      ASSERT_TRUE(reader.open(&file, buffer));
      EXPECT_EQ(reader.size(), 44);
      EXPECT_EQ(readAll(reader, piece), file_test::bytesOf(file_test::foxText()));
      EXPECT_EQ(reader.tell(), 44);
    }
  }
}

TEST(UncompressFile, ReadsBackHundredThousandBytes) {
  const Bytes& all = hundredThousandBody();
  const std::int32_t pieces[] = {1, 7, 4096, 65536};
  for (std::int32_t piece : pieces) {
    SCOPED_TRACE(piece);
    Bytes copy = all;
    RamFile source;
    source.open(copy.data(), static_cast<std::int32_t>(copy.size()));
    UncompressFile reader;
    ASSERT_TRUE(reader.open(&source, bufferSize));
    EXPECT_EQ(reader.size(), 100000);
    std::vector<std::int32_t> results;
    EXPECT_EQ(readAll(reader, piece, &results), hundredThousand());
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(reader.tell(), 100000);
  }
}

TEST(UncompressFile, SeeksLandOnTheSameBytes) {
  const Bytes& data = hundredThousand();
  Bytes copy = hundredThousandBody();
  RamFile source;
  source.open(copy.data(), static_cast<std::int32_t>(copy.size()));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&source, 4096));
  Bytes buffer(60000);
  ASSERT_EQ(reader.read(buffer.data(), 60000), 60000);

  struct Case {
    std::int32_t to;
    std::int32_t reached;
  };
  // Backward seeks start again from the beginning of the body.
  const Case cases[] = {{1234, 1234}, {0, 0},         {99999, 99999}, {5, 5},
                        {70000, 70000}, {70000, 70000}, {150000, 100000}, {100000, 100000}, {42, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(reader.seek(c.to), c.reached);
    EXPECT_EQ(reader.tell(), c.reached);
    std::int32_t expect = std::min<std::int32_t>(100, 100000 - c.reached);
    ASSERT_EQ(reader.read(buffer.data(), 100), expect);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + expect, data.begin() + c.reached));
  }
  EXPECT_EQ(reader.seek(-1), -1);
  EXPECT_EQ(reader.seekFromEnd(-10), 99990);
  EXPECT_EQ(reader.seekRelative(-90), 99900);
}

TEST(UncompressFile, CorruptDataFails) {
  // Each case changes one byte of the known stream; python3's
  // zlib.decompress rejects every one of them (header check, "too many
  // length or distance symbols", "invalid distance too far back", data
  // check).
  struct Case {
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {{1, 0x9D}, {2, 0x0B ^ 0xFF}, {34, 0x01 ^ 0xFF}, {45, 0x01 ^ 0xFF}, {50, 0x08 ^ 0xFF}};
  const std::int32_t pieces[] = {1, 16, 4096};
  for (const Case& c : cases) {
    for (std::int32_t piece : pieces) {
      SCOPED_TRACE(testing::Message() << "byte " << c.at << " piece " << piece);
      Bytes stream = file_test::foxStream();
      stream[c.at] = c.value;
      StringFile file(file_test::stringOf(body(44, stream)));
      UncompressFile reader;
      ASSERT_TRUE(reader.open(&file, 8));
      std::vector<std::int32_t> results;
      readAll(reader, piece, &results);
      EXPECT_EQ(results.back(), -1);
      // It stays failed, also through a forward seek.
      char buffer[4];
      EXPECT_EQ(reader.read(buffer, 4), -1);
      std::int32_t at = reader.tell();
      EXPECT_EQ(reader.seek(at + 10), at);
      EXPECT_EQ(reader.read(buffer, 4), -1);
    }
  }
}

TEST(UncompressFile, TruncatedBodyGivesShortReadsThenZero) {
  // The stream cut after so many bytes, and what python3 inflates from the
  // cut stream: zlib.decompressobj(15).decompress(stream[:cut]).
  struct Case {
    std::size_t cut;
    std::size_t delivered;
  };
  const Case cases[] = {{0, 0}, {2, 0}, {10, 7}, {20, 17}, {30, 27}, {47, 44}, {50, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Bytes stream = file_test::foxStream();
    stream.resize(c.cut);
    StringFile file(file_test::stringOf(body(44, stream)));
    UncompressFile reader;
    ASSERT_TRUE(reader.open(&file, bufferSize));
    Bytes buffer(100);
    std::int32_t got = reader.read(buffer.data(), 100);
    EXPECT_EQ(got, static_cast<std::int32_t>(c.delivered));
    const std::string fox = file_test::foxText();
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + std::max(got, 0)), fox.substr(0, c.delivered));
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);
  }
}

// Cut inside its last bytes (the Adler-32, and the end of the deflate data
// before it), a body still delivers every byte of its data; streamComplete
// tells it from a whole one, and from one whose check fails.
TEST(UncompressFile, StreamCompleteOnlyAtTheCheckedEnd) {
  const std::string fox = file_test::foxText();
  const Bytes whole = file_test::foxStream();
  for (std::size_t cut = 0; cut <= 5; ++cut) {
    SCOPED_TRACE(cut);
    const Bytes stream(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
    StringFile file(file_test::stringOf(body(44, stream)));
    UncompressFile reader;
    ASSERT_TRUE(reader.open(&file, bufferSize));
    EXPECT_FALSE(reader.streamComplete());
    const Bytes got = readAll(reader, 7);
    EXPECT_EQ(std::string(got.begin(), got.end()), fox.substr(0, got.size()));
    EXPECT_EQ(reader.streamComplete(), cut == 0);
    // Going back to the start forgets the end reached.
    EXPECT_EQ(reader.seek(0), 0);
    EXPECT_FALSE(reader.streamComplete());
  }
  // A damaged check fails the read itself.
  Bytes damaged = whole;
  damaged.back() ^= 1;
  StringFile file(file_test::stringOf(body(44, damaged)));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, bufferSize));
  std::vector<std::int32_t> results;
  readAll(reader, 100, &results);
  EXPECT_EQ(results.back(), -1);
  EXPECT_FALSE(reader.streamComplete());
}

TEST(UncompressFile, AStreamThatFollowsIsReadOn) {
  // Two streams one after the other, made with python3 zlib.compress(d, 6)
  // of b"first stream " and b"second stream".
  Bytes stream = {0x78, 0x9c, 0x4b, 0xcb, 0x2c, 0x2a, 0x2e, 0x51, 0x28, 0x2e, 0x29,
                  0x4a, 0x4d, 0xcc, 0x55, 0x00, 0x00, 0x24, 0x67, 0x04, 0xf5};
  const Bytes second = {0x78, 0x9c, 0x2b, 0x4e, 0x4d, 0xce, 0xcf, 0x4b, 0x51, 0x28, 0x2e,
                        0x29, 0x4a, 0x4d, 0xcc, 0x05, 0x00, 0x24, 0x31, 0x05, 0x29};
  stream.insert(stream.end(), second.begin(), second.end());
  StringFile file(file_test::stringOf(body(26, stream)));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, bufferSize));
  char buffer[64] = {};
  EXPECT_EQ(reader.read(buffer, 64), 13);  // the read stops at the end of a stream
  EXPECT_EQ(reader.read(buffer + 13, 51), 13);
  EXPECT_EQ(std::string(buffer, 26), "first stream second stream");
  EXPECT_EQ(reader.tell(), 26);
  EXPECT_EQ(reader.read(buffer, 64), 0);
  EXPECT_EQ(reader.seek(6), 6);
  EXPECT_EQ(reader.read(buffer, 64), 7);
  EXPECT_EQ(std::string(buffer, 7), "stream ");
}

TEST(UncompressFile, BodyAfterACallersHeader) {
  StringFile file;
  EXPECT_EQ(file.write("HDR", 3), 3);
  {
    CompressFile writer;
    ASSERT_TRUE(writer.open(&file, bufferSize));
    EXPECT_EQ(writer.write(file_test::foxText(), 44), 44);
  }
  EXPECT_EQ(file.seek(3), 3);
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, bufferSize));
  EXPECT_EQ(reader.size(), 44);
  EXPECT_EQ(readAll(reader, 10), file_test::bytesOf(file_test::foxText()));
  // Going back starts at the body, not at the file's start.
  EXPECT_EQ(reader.seek(4), 4);
  char buffer[5];
  EXPECT_EQ(reader.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "quick");
}

TEST(UncompressFile, OpenRefusals) {
  UncompressFile reader;
  StringFile empty;
  EXPECT_FALSE(reader.open(nullptr, bufferSize));
  EXPECT_FALSE(reader.open(&empty, 0));
  const char* shortWords[] = {"", "\x01", "\x01\x02\x03"};
  for (const char* word : shortWords) {
    SCOPED_TRACE(std::string(word).size());
    StringFile file{String(word)};
    EXPECT_FALSE(reader.open(&file, bufferSize));
    EXPECT_EQ(file.referenceCount(), 1);
  }
  char buffer[4];
  EXPECT_EQ(reader.read(buffer, 4), -1);
  EXPECT_EQ(reader.seek(0), -1);
  EXPECT_EQ(reader.size(), -1);
  EXPECT_EQ(reader.tell(), -1);
  EXPECT_EQ(reader.flush(), -1);
}

// Opening again on the source it holds keeps that source, though the
// uncompressing file holds its only reference.
TEST(UncompressFile, ReopenOnTheSourceItHoldsKeepsIt) {
  auto* source = new StringFile(file_test::stringOf(body(44, file_test::foxStream())));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(source, bufferSize));
  source->release();
  ASSERT_EQ(source->seek(0), 0);
  ASSERT_TRUE(reader.open(source, bufferSize));
  EXPECT_EQ(source->referenceCount(), 1);
  EXPECT_EQ(readAll(reader, 7), bytesOf(file_test::foxText()));
}

TEST(UncompressFile, WritingIsRefused) {
  StringFile file(file_test::stringOf(body(44, file_test::foxStream())));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, bufferSize));
  EXPECT_EQ(reader.write("x", 1), -1);
  EXPECT_EQ(reader.putChar('x'), -1);
  EXPECT_EQ(reader.flush(), 0);
  EXPECT_EQ(file.referenceCount(), 2);
  reader.close();
  EXPECT_EQ(file.referenceCount(), 1);
}

TEST(UncompressFile, LengthWordBeyondAnIntIsNoSize) {
  StringFile file(file_test::stringOf(body(0xFFFFFFFFu, file_test::foxStream())));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&file, bufferSize));
  EXPECT_EQ(reader.size(), -1);
  EXPECT_EQ(readAll(reader, 100), file_test::bytesOf(file_test::foxText()));
}

TEST(UncompressFile, FailingSourceEndsTheRead) {
  // Hands out the body in 8-byte pieces, then fails every read.
  class Failing : public File {
   public:
    explicit Failing(Bytes data) : data_(std::move(data)) {}
    std::int32_t read(void* buffer, std::int32_t count) override {
      if (position_ >= 12) return -1;
      std::int32_t n = std::min<std::int32_t>({count, 8, static_cast<std::int32_t>(data_.size()) - position_});
      std::copy(data_.begin() + position_, data_.begin() + position_ + n, static_cast<std::uint8_t*>(buffer));
      position_ += n;
      return n;
    }
    std::int32_t write(const void*, std::int32_t) override { return -1; }
    std::int32_t size() override { return static_cast<std::int32_t>(data_.size()); }
    std::int32_t tell() override { return position_; }

   private:
    Bytes data_;
    std::int32_t position_ = 0;
  };
  Failing source(body(44, file_test::foxStream()));
  UncompressFile reader;
  ASSERT_TRUE(reader.open(&source, 8));
  char buffer[64];
  // 8 stream bytes came through (python3 inflates 5 bytes from them), then
  // the source failed.
  EXPECT_EQ(reader.read(buffer, 64), 5);
  EXPECT_EQ(std::string(buffer, 5), "The q");
  EXPECT_EQ(reader.read(buffer, 64), 0);
  // Without a seekable source there is no going back.
  EXPECT_EQ(reader.seek(0), -1);
  EXPECT_EQ(reader.read(buffer, 64), -1);
}

}  // namespace
