// The inflating files on their own: opening, reading in pieces, seeking
// forwards and backwards, and the end of the stream.

#include "engine/file/zip/unzip_file.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "tests/engine/file/zip/zip_test_fixture.h"

namespace zip_test {
namespace {

std::string text(std::size_t n) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 13 + i / 97) % 26);
  return s;
}

// A deflated entry opened either way: from memory or through a buffer.
class Inflating : public ::testing::TestWithParam<ArchiveKind> {
 protected:
  // An unzip file over the raw deflate stream of content, which starts after
  // a few bytes of something else.
  UnzipFile* open(const std::string& content, const Bytes& stream) {
    buffers_.push_back(Bytes{1, 2, 3});
    Bytes& bytes_ = buffers_.back();
    bytes_.insert(bytes_.end(), stream.begin(), stream.end());
    const auto size = static_cast<std::int32_t>(content.size());
    if (GetParam() == ArchiveKind::mapped) {
      auto* ram = new RamFile;
      ram->open(bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
      ram->seek(3);
      auto* file = new UnzipFileRam;
      EXPECT_TRUE(file->open(ram, size, static_cast<std::int32_t>(stream.size())));
      ram->release();
      return file;
    }
    auto* source =
        new StringFile(String::fromBytes(bytes_.data(), static_cast<std::uint32_t>(bytes_.size())));
    source->seek(3);
    auto* file = new UnzipFile;
    EXPECT_TRUE(file->open(source, size));
    source->release();
    return file;
  }

  // Every archive's bytes stay alive for the whole test.
  std::deque<Bytes> buffers_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, Inflating, ::testing::Values(ArchiveKind::mapped, ArchiveKind::buffered),
                         [](const auto& info) { return std::string(kindName(info.param)); });

TEST_P(Inflating, ReadsInPiecesOfAnySize) {
  const std::string content = text(300000);
  const Bytes stream = rawDeflate(toBytes(content));
  const std::int32_t pieces[] = {1, 7, 4096, 65536, 65537, 300000, 1000000};
  for (std::int32_t piece : pieces) {
    SCOPED_TRACE(piece);
    Held<UnzipFile> file(open(content, stream));
    EXPECT_TRUE(file->className() == "UnzipFile");
    EXPECT_EQ(file->size(), 300000);
    EXPECT_EQ(readAll(file.get(), piece), content);
    EXPECT_EQ(file->tell(), 300000);
  }
}

// The inflater may take in the last compressed bytes while output is still
// owed (the end of a long match, held inside zlib): a read in small pieces
// must still get every byte.
TEST_P(Inflating, OutputOwedAfterTheLastInputIsDelivered) {
  const std::string contents[] = {
      std::string(30, 'a'),
      "abc" + std::string(20, 'z'),
      std::string(500, 'd'),
      text(1000) + std::string(5000, 'e'),
      std::string(65536 * 2 + 17, 'f'),
  };
  const std::int32_t pieces[] = {1, 7, 333, 4096};
  {
    // Made by a fuzzer: 508 bytes in a block that is not the last one.
    const Bytes stream = {0x4b, 0x49, 0x19, 0x05, 0x23, 0x35, 0x00, 0x00};
    for (std::int32_t piece : pieces) {
      SCOPED_TRACE(piece);
      Held<UnzipFile> file(open(std::string(500, 'd'), stream));
      EXPECT_EQ(readAll(file.get(), piece), std::string(500, 'd'));
    }
  }
  for (const std::string& content : contents) {
    const Bytes stream = rawDeflate(toBytes(content));
    for (std::int32_t piece : pieces) {
      SCOPED_TRACE(testing::Message() << content.size() << " bytes in pieces of " << piece);
      Held<UnzipFile> file(open(content, stream));
      EXPECT_EQ(readAll(file.get(), piece), content);
      EXPECT_EQ(file->tell(), static_cast<std::int32_t>(content.size()));
    }
  }
}

TEST_P(Inflating, Seeks) {
  const std::string content = text(200000);
  const Bytes stream = rawDeflate(toBytes(content));
  Held<UnzipFile> file(open(content, stream));
  char buffer[300];
  // Backward after reading: starts again from the first byte.
  ASSERT_EQ(file->read(buffer, 200), 200);
  EXPECT_EQ(file->seek(100), 100);
  EXPECT_EQ(file->tell(), 100);
  ASSERT_EQ(file->read(buffer, 50), 50);
  EXPECT_EQ(std::string(buffer, 50), content.substr(100, 50));

  struct Step {
    const char* name;
    std::int32_t (*move)(UnzipFile&);
    std::int32_t expected;  // answer and position
  };
  const Step steps[] = {
      {"far forward", [](UnzipFile& f) { return f.seek(150000); }, 150000},
      {"back to the start", [](UnzipFile& f) { return f.seek(0); }, 0},
      {"relative", [](UnzipFile& f) { return f.seekRelative(69700); }, 70000},
      {"relative backwards", [](UnzipFile& f) { return f.seekRelative(-301); }, 69999},
      {"from the end", [](UnzipFile& f) { return f.seekFromEnd(-10); }, 199990},
      {"to the size", [](UnzipFile& f) { return f.seek(200000); }, 200000},
      {"past the size stops there", [](UnzipFile& f) { return f.seek(250000); }, 200000},
      {"negative", [](UnzipFile& f) { return f.seek(-1); }, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.move(*file.get()), step.expected);
    if (step.expected < 0) continue;
    EXPECT_EQ(file->tell(), step.expected);
    const std::int32_t n = file->read(buffer, 300);
    const std::size_t expectedCount = std::min<std::size_t>(300, content.size() - step.expected);
    ASSERT_EQ(n, static_cast<std::int32_t>(expectedCount));
    EXPECT_EQ(std::string(buffer, expectedCount), content.substr(step.expected, expectedCount));
  }
  // Seeking to the size and reading answers 0 bytes.
  EXPECT_EQ(file->seek(file->size()), 200000);
  EXPECT_EQ(file->read(buffer, 10), 0);
}

TEST_P(Inflating, ForwardSeeksOfTwoFilesShareTheScratchBuffer) {
  const std::string content = text(150000);
  const Bytes stream = rawDeflate(toBytes(content));
  Held<UnzipFile> one(open(content, stream));
  Held<UnzipFile> two(open(content, stream));
  char a[10], b[10];
  for (std::int32_t at : {70000, 140000, 5, 99999}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(one->seek(at), at);
    EXPECT_EQ(two->seek(at + 1), at + 1);
    ASSERT_EQ(one->read(a, 10), 10);
    ASSERT_EQ(two->read(b, 10), 10);
    EXPECT_EQ(std::string(a, 10), content.substr(at, 10));
    EXPECT_EQ(std::string(b, 10), content.substr(at + 1, 10));
  }
}

TEST_P(Inflating, StreamEndResetsTheInflaterAndReadingGoesOn) {
  // Two raw streams back to back: the first read stops at the end of the
  // first, the next read inflates the second; the position counts both.
  Bytes stream = rawDeflate(toBytes("hello "));
  const Bytes second = rawDeflate(toBytes("world"));
  stream.insert(stream.end(), second.begin(), second.end());
  Held<UnzipFile> file(open("hello world", stream));
  char buffer[20];
  ASSERT_EQ(file->read(buffer, 20), 6);
  EXPECT_EQ(std::string(buffer, 6), "hello ");
  ASSERT_EQ(file->read(buffer, 20), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file->tell(), 11);
  EXPECT_EQ(file->read(buffer, 20), 0);
}

// Opening again on the archive it holds keeps that archive, though the
// entry holds its only reference: it reads from the entry's start again.
TEST(UnzipFileOpen, AgainOnTheArchiveItHoldsKeepsIt) {
  const std::string content = "hello world";
  Bytes stream = rawDeflate(toBytes(content));
  const auto size = static_cast<std::int32_t>(content.size());
  const auto length = static_cast<std::int32_t>(stream.size());
  {
    SCOPED_TRACE("buffered");
    auto* source =
        new StringFile(String::fromBytes(stream.data(), static_cast<std::uint32_t>(stream.size())));
    UnzipFile file;
    ASSERT_TRUE(file.open(source, size));
    source->release();
    ASSERT_TRUE(file.open(source, size));
    EXPECT_EQ(source->referenceCount(), 1);
    EXPECT_EQ(readAll(&file, 4), content);
  }
  {
    SCOPED_TRACE("mapped");
    auto* archive = new RamFile;
    archive->open(stream.data(), length);
    UnzipFileRam file;
    ASSERT_TRUE(file.open(archive, size, length));
    archive->release();
    ASSERT_TRUE(file.open(archive, size, length));
    EXPECT_EQ(archive->referenceCount(), 1);
    EXPECT_EQ(readAll(&file, 4), content);
  }
}

TEST(UnzipFileOpen, RefusedAndClosed) {
  UnzipFile unopened;
  char byte;
  EXPECT_EQ(unopened.read(&byte, 1), -1);
  EXPECT_EQ(unopened.seek(0), -1);
  EXPECT_EQ(unopened.write("x", 1), -1);
  EXPECT_EQ(unopened.flush(), 0);
  EXPECT_FALSE(unopened.open(nullptr, 10));
  auto* source = new StringFile;
  EXPECT_FALSE(unopened.open(source, 10, 0));
  EXPECT_EQ(source->referenceCount(), 1);  // not retained when refused
  EXPECT_TRUE(unopened.open(source, 0));
  EXPECT_EQ(source->referenceCount(), 2);
  unopened.close();
  EXPECT_EQ(source->referenceCount(), 1);
  EXPECT_EQ(unopened.read(&byte, 1), -1);
  source->release();
  UnzipFileRam ram;
  EXPECT_FALSE(ram.open(nullptr, 1, 1));
}

}  // namespace
}  // namespace zip_test
