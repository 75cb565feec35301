/*
 * Checks a buffered layer over another File by counting what reaches that source. Reads fill a
 * buffer from the source; written bytes wait there until it is full, is flushed, is needed for
 * another place, or the file goes away. Places are counted from where the source stood at attach,
 * and size includes bytes still pending. The file holds a reference to its source, so a test keeps
 * its own when it wants to look at the source after the file is released.
 */
#include "engine/file/win32/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A seekable in-memory File that counts what is asked of it.
class CountingFile : public File {
 public:
  explicit CountingFile(std::vector<std::uint8_t> content = {}) : data(std::move(content)) {}

  std::int32_t read(void* buffer, std::int32_t count) override {
    ++reads;
    // A place past the end makes the difference negative; raised to 0, it leaves both the caller's
    // buffer and the place alone.
    std::int32_t n =
        std::max(0, std::min<std::int32_t>(count, static_cast<std::int32_t>(data.size()) - position));
    if (n > 0) std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(n));
    position += n;
    return n;
  }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    writes.push_back(count);
    // Recorded before the place moves, so an entry here pairs with the count at the same index in
    // writes.
    writeOffsets.push_back(position);
    if (static_cast<std::size_t>(position + count) > data.size())
      data.resize(static_cast<std::size_t>(position + count));
    std::memcpy(data.data() + position, buffer, static_cast<std::size_t>(count));
    position += count;
    return count;
  }
  std::int32_t seek(std::int32_t p) override {
    ++seeks;
    if (p < 0) return -1;
    position = p;
    return p;
  }
  std::int32_t size() override { return static_cast<std::int32_t>(data.size()); }
  std::int32_t tell() override { return position; }

  std::vector<std::uint8_t> data;
  std::int32_t position = 0;
  int reads = 0;
  int seeks = 0;
  std::vector<std::int32_t> writes;
  std::vector<std::int32_t> writeOffsets;
};

// The same seed gives the same bytes, so a failing run can be repeated.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> out(n);
  std::mt19937 random(seed);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// The file and its source, with references released at the end.
struct Fixture {
  explicit Fixture(std::vector<std::uint8_t> content = {}, std::int32_t sourcePosition = 0,
                   std::int32_t bufferSize = 4096, std::int32_t length = -1) {
    source = new CountingFile(std::move(content));
    // This has to come before attach, which takes the source's place as the file's position zero.
    source->position = sourcePosition;
    file = new BufferedFile;
    EXPECT_TRUE(file->attach(source, bufferSize, 0, length));
  }
  ~Fixture() {
    // The file goes first, since releasing it can still write pending bytes to the source.
    file->release();
    source->release();
  }
  CountingFile* source;
  BufferedFile* file;
};

TEST(BufferedFile, WritesGoOutOneFullBufferAtATime) {
  Fixture f;
  std::vector<std::uint8_t> bytes = pattern(5000);
  EXPECT_EQ(f.file->write(bytes.data(), 5000), 5000);
  // 5000 bytes fill the 4096-byte buffer once, and that part goes out during the write; the other
  // 904 wait for the flush.
  ASSERT_EQ(f.source->writes, std::vector<std::int32_t>({4096}));
  EXPECT_EQ(f.file->size(), 5000);  // the pending bytes count
  EXPECT_EQ(f.file->flush(), 0);
  EXPECT_EQ(f.source->writes, std::vector<std::int32_t>({4096, 904}));
  EXPECT_EQ(f.source->writeOffsets, std::vector<std::int32_t>({0, 4096}));
  // With nothing pending, a second flush succeeds without a write.
  EXPECT_EQ(f.file->flush(), 0);
  EXPECT_EQ(f.source->writes.size(), 2u);
  EXPECT_EQ(f.source->data, bytes);
}

TEST(BufferedFile, CloseFlushesAndReleasesTheSource) {
  auto* source = new CountingFile;
  auto* file = new BufferedFile;
  ASSERT_TRUE(file->attach(source, 4096));
  EXPECT_EQ(source->referenceCount(), 2);
  file->write("abc", 3);
  EXPECT_TRUE(source->writes.empty());
  // This drops the last reference to the file, whose three pending bytes must go out before it
  // lets go of the source. The test's own reference keeps the source readable afterwards.
  file->release();
  EXPECT_EQ(source->writes, std::vector<std::int32_t>({3}));
  EXPECT_EQ(source->referenceCount(), 1);
  source->release();
}

// Attaching again to the source it holds keeps that source, though the
// buffered file holds its only reference.
TEST(BufferedFile, AttachingAgainToTheSourceItHoldsKeepsIt) {
  const std::vector<std::uint8_t> bytes = pattern(10);
  auto* source = new CountingFile(bytes);
  auto* file = new BufferedFile;
  ASSERT_TRUE(file->attach(source, 4096));
  source->release();
  // The old reference must not be dropped before the new one is taken, or the count would reach
  // zero inside attach.
  ASSERT_TRUE(file->attach(source, 4096));
  EXPECT_EQ(source->referenceCount(), 1);
  std::vector<std::uint8_t> read(10);
  EXPECT_EQ(file->read(read.data(), 10), 10);
  EXPECT_EQ(read, bytes);
  file->release();
}

TEST(BufferedFile, SequentialReadsCostOneSourceReadPerBuffer) {
  Fixture f(pattern(10000));
  std::vector<std::uint8_t> out(10000);
  std::int32_t got = 0;
  // The calls do not line up with the buffer: the one at 4000 needs 96 bytes from the first fill
  // and 4 from the second, and must still answer 100.
  for (int i = 0; i < 100; ++i) got += f.file->read(out.data() + got, 100);
  EXPECT_EQ(got, 10000);
  EXPECT_EQ(out, f.source->data);
  EXPECT_EQ(f.source->reads, 3);  // 4096 + 4096 + 1808
}

TEST(BufferedFile, ReadAtTheEndAnswersNothing) {
  Fixture f(pattern(10));
  char buffer[20];
  EXPECT_EQ(f.file->read(buffer, 20), 10);
  EXPECT_EQ(f.file->read(buffer, 20), 0);
  EXPECT_EQ(f.file->seekFromEnd(0), 10);
  EXPECT_EQ(f.file->read(buffer, 1), 0);
  EXPECT_EQ(f.file->tell(), 10);
}

TEST(BufferedFile, SeekingBackInsideTheBufferReadsNoSource) {
  Fixture f(pattern(3000));
  std::vector<std::uint8_t> out(100);
  ASSERT_EQ(f.file->read(out.data(), 100), 100);
  ASSERT_EQ(f.file->seek(2000), 2000);
  ASSERT_EQ(f.file->read(out.data(), 100), 100);
  // All 3000 bytes fit in the 4096-byte buffer, so from here on both counters must stand still.
  // The read at 2950 ends exactly at the last byte.
  int readsBefore = f.source->reads;
  int seeksBefore = f.source->seeks;
  for (std::int32_t p : {10, 2950, 0, 1500}) {
    SCOPED_TRACE(p);
    ASSERT_EQ(f.file->seek(p), p);
    ASSERT_EQ(f.file->read(out.data(), 50), 50);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 50, f.source->data.begin() + p));
  }
  EXPECT_EQ(f.source->reads, readsBefore);
  EXPECT_EQ(f.source->seeks, seeksBefore);
}

TEST(BufferedFile, PositionZeroIsWhereTheSourceStoodWhenAttached) {
  Fixture f(pattern(500), 100);
  EXPECT_EQ(f.file->base(), 100);
  EXPECT_EQ(f.file->tell(), 0);
  EXPECT_EQ(f.file->size(), 400);
  std::vector<std::uint8_t> out(50);
  ASSERT_EQ(f.file->read(out.data(), 50), 50);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), f.source->data.begin() + 100));
  ASSERT_EQ(f.file->seek(10), 10);
  // Place 10 of the file is 100 + 10 = 110 in the source.
  ASSERT_EQ(f.file->write("XY", 2), 2);
  ASSERT_EQ(f.file->flush(), 0);
  EXPECT_EQ(f.source->data[110], 'X');
  EXPECT_EQ(f.source->data[111], 'Y');
  EXPECT_EQ(f.source->data.size(), 500u);
}

TEST(BufferedFile, ALengthBoundsTheFile) {
  // The file covers the source's bytes 100 to 149, though 350 more follow them.
  Fixture f(pattern(500), 100, 4096, 50);
  EXPECT_EQ(f.file->size(), 50);
  std::vector<std::uint8_t> out(100);
  EXPECT_EQ(f.file->read(out.data(), 100), 50);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 50, f.source->data.begin() + 100));
  EXPECT_EQ(f.file->read(out.data(), 100), 0);
  EXPECT_EQ(f.file->seekFromEnd(-10), 40);
  // From place 40 there are 10 bytes left before the bound, so the write is cut short rather than
  // refused.
  EXPECT_EQ(f.file->write(out.data(), 100), 10);
}

TEST(BufferedFile, WithoutASourceEverythingFails) {
  BufferedFile* file = new BufferedFile;
  char buffer[4];
  EXPECT_EQ(file->read(buffer, 4), -1);
  EXPECT_EQ(file->write(buffer, 4), -1);
  EXPECT_EQ(file->seek(0), -1);
  EXPECT_EQ(file->seekRelative(0), -1);
  EXPECT_EQ(file->seekFromEnd(0), -1);
  EXPECT_EQ(file->size(), -1);
  EXPECT_EQ(file->tell(), -1);
  EXPECT_EQ(file->flush(), -1);
  EXPECT_FALSE(file->attach(nullptr, 4096));
  auto* source = new CountingFile;
  // A refused attach must take no reference, which the count of 1 below shows.
  EXPECT_FALSE(file->attach(source, 0));
  EXPECT_EQ(source->referenceCount(), 1);
  ASSERT_TRUE(file->attach(source, 16));
  file->close();
  // After close the file answers as it did before it had a source, and its reference is gone.
  EXPECT_EQ(file->tell(), -1);
  EXPECT_EQ(source->referenceCount(), 1);
  source->release();
  file->release();
}

TEST(BufferedFile, PendingBytesReachTheSourceBeforeARefill) {
  Fixture f(pattern(10000));
  std::vector<std::uint8_t> expected = f.source->data;
  std::vector<std::uint8_t> out(10);
  ASSERT_EQ(f.file->read(out.data(), 10), 10);
  ASSERT_EQ(f.file->seek(5), 5);
  ASSERT_EQ(f.file->write("XYZ", 3), 3);
  std::memcpy(expected.data() + 5, "XYZ", 3);
  // Reading far away refills the buffer: the pending bytes go out first, at
  // their own offset.
  ASSERT_EQ(f.file->seek(8000), 8000);
  ASSERT_EQ(f.file->read(out.data(), 10), 10);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin() + 8000));
  EXPECT_EQ(f.source->data, expected);
  // Reading on at the end of written bytes refills as well.
  ASSERT_EQ(f.file->seek(9990), 9990);
  ASSERT_EQ(f.file->write("abcdefghij", 10), 10);
  ASSERT_EQ(f.file->write("KL", 2), 2);
  // The first ten bytes end at 10000, the old size; the two after them lengthen the file, so the
  // source has to grow as well.
  expected.resize(10002);
  std::memcpy(expected.data() + 9990, "abcdefghijKL", 12);
  ASSERT_EQ(f.file->seek(0), 0);
  ASSERT_EQ(f.file->read(out.data(), 10), 10);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
  EXPECT_EQ(f.source->data, expected);
}

// Random mixed reads, writes and seeks agree with a plain byte vector.
TEST(BufferedFile, MixedUseMatchesAPlainModel) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::vector<std::uint8_t> model = pattern(6000, seed);
    // The buffers hold 1064, 2064, 3064 and 4064 bytes while counts run up to 2999, so a single
    // request can be larger than the two smaller ones.
    Fixture f(model, 0, 64 + static_cast<std::int32_t>(seed) * 1000);
    std::mt19937 random(seed);
    std::int32_t position = 0;
    for (int step = 0; step < 3000; ++step) {
      int op = static_cast<int>(random() % 4);
      std::int32_t count = static_cast<std::int32_t>(random() % 3000);
      if (op == 0) {
        // The place can land up to 99 bytes past the end. A read there must answer 0, and a write
        // must fill the gap with zero bytes, as model.resize does below.
        position = static_cast<std::int32_t>(random() % (model.size() + 100));
        ASSERT_EQ(f.file->seek(position), position);
      } else if (op == 1) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        std::int32_t got = f.file->read(out.data(), count);
        std::int32_t want = std::max(0, std::min(count, static_cast<std::int32_t>(model.size()) - position));
        ASSERT_EQ(got, want) << "step " << step;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin() + position)) << "step " << step;
        position += got;
      } else {
        std::vector<std::uint8_t> in =
            pattern(static_cast<std::size_t>(count), seed * 1000 + static_cast<std::uint32_t>(step));
        ASSERT_EQ(f.file->write(in.data(), count), count);
        if (static_cast<std::size_t>(position + count) > model.size())
          model.resize(static_cast<std::size_t>(position + count));
        std::copy(in.begin(), in.end(), model.begin() + position);
        position += count;
      }
      ASSERT_EQ(f.file->tell(), position);
      // Checked without a flush, so size has to count pending bytes that lengthen the file. The
      // source itself is compared once, after the final flush.
      ASSERT_EQ(f.file->size(), static_cast<std::int32_t>(model.size())) << "step " << step;
    }
    ASSERT_EQ(f.file->flush(), 0);
    EXPECT_EQ(f.source->data, model);
  }
}

TEST(BufferedFile, PositioningRules) {
  Fixture f(pattern(100));
  // A place past the end is accepted, but a negative one is refused and leaves the file at 99.
  // From there -100 would give -1 and 0x7FFFFFFF would pass the int range, so both are refused.
  EXPECT_EQ(f.file->seek(250), 250);
  EXPECT_EQ(f.file->seekRelative(-50), 200);
  EXPECT_EQ(f.file->seekFromEnd(-1), 99);
  EXPECT_EQ(f.file->seek(-1), -1);
  EXPECT_EQ(f.file->tell(), 99);
  EXPECT_EQ(f.file->seekRelative(-100), -1);
  EXPECT_EQ(f.file->seekRelative(0x7FFFFFFF), -1);
}

}  // namespace
