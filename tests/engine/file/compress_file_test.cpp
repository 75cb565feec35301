#include "engine/file/compress_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "tests/engine/file/file_test_util.h"

namespace {

using file_test::body;
using file_test::bytesOf;
using Bytes = std::vector<std::uint8_t>;

using file_test::bufferSize;

// zlib itself, called directly, as the outside judge of what we wrote.
Bytes inflateWithZlib(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 16);
  uLongf length = static_cast<uLongf>(out.size());
  int result = uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(result, Z_OK);
  out.resize(length);
  return out;
}

Bytes streamPart(const Bytes& all, std::size_t start) { return Bytes(all.begin() + static_cast<std::ptrdiff_t>(start), all.end()); }

std::uint32_t lengthWordAt(const Bytes& all, std::size_t at) {
  return static_cast<std::uint32_t>(all[at]) | static_cast<std::uint32_t>(all[at + 1]) << 8 |
         static_cast<std::uint32_t>(all[at + 2]) << 16 | static_cast<std::uint32_t>(all[at + 3]) << 24;
}

TEST(CompressFile, EmptyBody) {
  StringFile target;
  {
    CompressFile file;
    ASSERT_TRUE(file.open(&target, bufferSize));
    EXPECT_EQ(file.size(), 0);
    file.close();
  }
  // The length word, then zlib's stream of no data (the same bytes as
  // python3 zlib.compressobj(6, zlib.DEFLATED, 15, 8) gives for b"").
  const Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(bytesOf(target.string()), expected);
  EXPECT_EQ(target.referenceCount(), 1);
}

TEST(CompressFile, TheDestructorClosesTheBody) {
  StringFile target;
  {
    CompressFile file;
    ASSERT_TRUE(file.open(&target, bufferSize));
    EXPECT_EQ(target.referenceCount(), 2);
  }
  EXPECT_EQ(target.referenceCount(), 1);
  EXPECT_EQ(target.size(), 12);
}

TEST(CompressFile, KnownTextMatchesZlibBytes) {
  // Output buffers smaller than the stream make the output go out in pieces;
  // the bytes stay the same.
  const std::int32_t sizes[] = {1, 7, 16, bufferSize};
  for (std::int32_t size : sizes) {
    SCOPED_TRACE(size);
    StringFile target;
    CompressFile file;
    ASSERT_TRUE(file.open(&target, size));
    EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
    EXPECT_EQ(file.tell(), 44);
    EXPECT_EQ(file.flush(), 0);
    EXPECT_EQ(bytesOf(target.string()), body(44, file_test::foxStream()));
  }
}

TEST(CompressFile, HundredThousandRandomBytes) {
  const Bytes data = file_test::randomBytes(100000, 1234);
  StringFile target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, bufferSize));
  // Written in uneven pieces.
  std::size_t done = 0;
  std::int32_t piece = 1;
  while (done < data.size()) {
    std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(piece), data.size() - done));
    ASSERT_EQ(file.write(data.data() + done, n), n);
    done += static_cast<std::size_t>(n);
    piece = piece * 3 + 1;
  }
  EXPECT_EQ(file.size(), 100000);
  file.close();
  const Bytes all = bytesOf(target.string());
  ASSERT_GT(all.size(), 6u);
  const Bytes lengthWord(all.begin(), all.begin() + 4);
  EXPECT_EQ(lengthWord, (Bytes{0xA0, 0x86, 0x01, 0x00}));
  EXPECT_EQ(all[4], 0x78);
  EXPECT_EQ(all[5], 0x9C);
  EXPECT_EQ(inflateWithZlib(streamPart(all, 4), data.size()), data);
}

TEST(CompressFile, ForwardSeekAppendsZeros) {
  StringFile target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, 8));  // the gap goes through in several pieces
  EXPECT_EQ(file.write("abc", 3), 3);
  EXPECT_EQ(file.seek(file.tell() + 10), 13);
  EXPECT_EQ(file.seek(file.tell() - 1), -1);
  EXPECT_EQ(file.seek(13), 13);  // no gap, nothing added
  EXPECT_EQ(file.seekRelative(2), 15);
  EXPECT_EQ(file.write("d", 1), 1);
  EXPECT_EQ(file.size(), 16);
  file.close();
  Bytes expected = {'a', 'b', 'c'};
  expected.insert(expected.end(), 12, 0);
  expected.push_back('d');
  const Bytes all = bytesOf(target.string());
  EXPECT_EQ(lengthWordAt(all, 0), 16u);
  EXPECT_EQ(inflateWithZlib(streamPart(all, 4), expected.size()), expected);
}

TEST(CompressFile, FlushFinishesTheStream) {
  StringFile target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, bufferSize));
  EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
  EXPECT_EQ(file.flush(), 0);
  const Bytes afterFirst = bytesOf(target.string());
  EXPECT_EQ(afterFirst, body(44, file_test::foxStream()));
  EXPECT_EQ(file.write("more", 4), -1);
  EXPECT_EQ(file.seek(50), 44);  // the zeros cannot go in any more
  EXPECT_EQ(file.tell(), 44);

  // A second flush writes no stream bytes; it only puts the length word back.
  EXPECT_EQ(target.seek(0), 0);
  EXPECT_EQ(target.write("\xFF\xFF\xFF\xFF", 4), 4);
  EXPECT_EQ(target.seekFromEnd(0), target.size());
  EXPECT_EQ(file.flush(), 0);
  EXPECT_EQ(bytesOf(target.string()), afterFirst);
  EXPECT_EQ(target.tell(), target.size());
  file.close();
  EXPECT_EQ(bytesOf(target.string()), afterFirst);
}

TEST(CompressFile, BodyStartsWhereTheTargetStood) {
  StringFile target;
  const char header[] = "HEAD\0v1";  // a caller's header with a zero byte in it
  EXPECT_EQ(target.write(header, 7), 7);
  {
    CompressFile file;
    ASSERT_TRUE(file.open(&target, bufferSize));
    EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
  }
  Bytes expected(header, header + 7);
  const Bytes fox = body(44, file_test::foxStream());
  expected.insert(expected.end(), fox.begin(), fox.end());
  EXPECT_EQ(bytesOf(target.string()), expected);
}

TEST(CompressFile, SetLevel) {
  CompressFile idle;
  EXPECT_EQ(idle.setLevel(9), 0);

  const Bytes data = file_test::randomBytes(3000, 7);
  StringFile target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, 64));
  EXPECT_EQ(file.write(data.data(), 1000), 1000);
  EXPECT_EQ(file.setLevel(9), 0);
  EXPECT_EQ(file.write(data.data() + 1000, 1000), 1000);
  EXPECT_EQ(file.setLevel(0), 0);
  EXPECT_EQ(file.write(data.data() + 2000, 1000), 1000);
  EXPECT_EQ(file.setLevel(42), -1);
  EXPECT_EQ(file.flush(), 0);
  EXPECT_EQ(file.setLevel(1), -1);  // the stream is finished
  const Bytes all = bytesOf(target.string());
  EXPECT_EQ(lengthWordAt(all, 0), 3000u);
  EXPECT_EQ(inflateWithZlib(streamPart(all, 4), data.size()), data);
}

TEST(CompressFile, OperationsOfAClosedFileFail) {
  CompressFile file;
  char buffer[4] = {};
  EXPECT_EQ(file.write("ab", 2), -1);
  EXPECT_EQ(file.read(buffer, 4), -1);
  EXPECT_EQ(file.seek(0), -1);
  EXPECT_EQ(file.flush(), -1);
  EXPECT_EQ(file.tell(), -1);
  EXPECT_EQ(file.size(), -1);
  file.close();  // harmless
}

TEST(CompressFile, OpenRefusals) {
  StringFile target;
  CompressFile file;
  EXPECT_FALSE(file.open(nullptr, bufferSize));
  EXPECT_FALSE(file.open(&target, 0));
  EXPECT_FALSE(file.open(&target, -5));
  EXPECT_EQ(target.size(), 0);
  EXPECT_EQ(target.referenceCount(), 1);

  // A target that cannot take the length word.
  unsigned char tiny[3];
  RamFile small;
  small.open(tiny, 3);
  EXPECT_FALSE(file.open(&small, bufferSize));
  EXPECT_EQ(small.referenceCount(), 1);
  EXPECT_EQ(file.write("a", 1), -1);
}

TEST(CompressFile, ReadIsRefused) {
  StringFile target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, bufferSize));
  char buffer[4];
  EXPECT_EQ(file.read(buffer, 4), -1);
  EXPECT_EQ(file.getChar(), -1);
}

TEST(CompressFile, FullTargetMakesFlushFail) {
  const Bytes data = file_test::randomBytes(4000, 3);
  std::vector<unsigned char> block(100);
  RamFile target;
  target.open(block.data(), 100);
  CompressFile file;
  ASSERT_TRUE(file.open(&target, 64));
  file.write(data.data(), 4000);  // short once the block is full
  EXPECT_EQ(file.flush(), -1);
  file.close();
  EXPECT_EQ(target.referenceCount(), 1);
}

// A target that misbehaves on one write call: it takes only the first bytes
// of what it is given, and either admits the short count or fails outright.
class FaultyTarget : public StringFile {
 public:
  FaultyTarget(int faultyCall, std::int32_t taken, bool fails, bool everyCall)
      : faultyCall_(faultyCall), taken_(taken), fails_(fails), everyCall_(everyCall) {}
  std::int32_t write(const void* buffer, std::int32_t count) override {
    const int call = calls_++;
    if (call != faultyCall_ && !(everyCall_ && call > faultyCall_)) return StringFile::write(buffer, count);
    const std::int32_t n = std::min(count, taken_);
    StringFile::write(buffer, n);
    if (fails_) return -1;
    return n;
  }

 private:
  int calls_ = 0;
  int faultyCall_;
  std::int32_t taken_;
  bool fails_;
  bool everyCall_;
};

TEST(CompressFile, TargetThatTakesLessNeitherRepeatsNorLosesBytes) {
  // Call 0 is the length word; the stream goes out from call 1 on.
  struct Case {
    const char* name;
    int faultyCall;
    std::int32_t taken;
    bool fails;
    bool everyCall;
  };
  const Case cases[] = {
      {"one short write", 3, 10, false, false},
      {"one write that takes nothing", 3, 0, false, false},
      {"every write short", 1, 5, false, true},
      {"the first stream write short", 1, 1, false, false},
      {"failure after a part went out", 3, 10, true, false},
      {"failure with nothing out", 3, 0, true, false},
  };
  const Bytes data = file_test::randomBytes(4000, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyTarget target(c.faultyCall, c.taken, c.fails, c.everyCall);
    CompressFile file;
    EXPECT_TRUE(file.open(&target, 64));
    // A caller that goes on with what was not taken, a bounded number of times.
    bool reported = false;
    std::size_t done = 0;
    for (int tries = 0; done < data.size() && tries < 100000 && !reported; ++tries) {
      const std::int32_t n = file.write(data.data() + done, static_cast<std::int32_t>(data.size() - done));
      if (n < 0)
        reported = true;
      else
        done += static_cast<std::size_t>(n);
    }
    bool flushed = false;
    for (int tries = 0; tries < 100000 && !flushed && !reported; ++tries) {
      const std::int32_t result = file.flush();
      flushed = result == 0;
    }
    if (!flushed) reported = true;
    file.close();
    if (c.fails) {
      // Which bytes a failing target kept is unknown: only the failure can be told.
      EXPECT_TRUE(reported);
      continue;
    }
    EXPECT_FALSE(reported);
    const Bytes all = bytesOf(target.string());
    if (reported || all.size() <= 4) continue;
    EXPECT_EQ(lengthWordAt(all, 0), data.size());
    EXPECT_EQ(inflateWithZlib(streamPart(all, 4), data.size()), data);
  }
}

TEST(CompressFile, UnseekableTargetLeavesTheStreamAlone) {
  // A target that can only append: the length word cannot be patched, and it
  // must not land after the stream either.
  class AppendOnly : public File {
   public:
    std::int32_t read(void*, std::int32_t) override { return -1; }
    std::int32_t write(const void* buffer, std::int32_t count) override {
      const auto* p = static_cast<const std::uint8_t*>(buffer);
      bytes.insert(bytes.end(), p, p + count);
      return count;
    }
    std::int32_t size() override { return static_cast<std::int32_t>(bytes.size()); }
    std::int32_t tell() override { return size(); }
    Bytes bytes;
  };
  AppendOnly target;
  CompressFile file;
  ASSERT_TRUE(file.open(&target, bufferSize));
  EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
  EXPECT_EQ(file.flush(), -1);
  file.close();
  EXPECT_EQ(target.bytes, body(0, file_test::foxStream()));
}

// Opening again on the target it holds keeps that target, though the
// compressed file holds its only reference: the body open there is
// completed, and the new one starts after it.
TEST(CompressFile, ReopenOnTheTargetItHoldsKeepsIt) {
  auto* target = new StringFile;
  CompressFile file;
  ASSERT_TRUE(file.open(target, bufferSize));
  target->release();
  ASSERT_TRUE(file.open(target, bufferSize));
  EXPECT_EQ(target->referenceCount(), 1);
  EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
  target->retain();
  file.close();
  Bytes expected = body(0, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  const Bytes second = body(44, file_test::foxStream());
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(bytesOf(target->string()), expected);
  target->release();
}

TEST(CompressFile, ReopenStartsANewBody) {
  StringFile first;
  StringFile second;
  CompressFile file;
  ASSERT_TRUE(file.open(&first, bufferSize));
  EXPECT_EQ(file.write(file_test::foxText(), 44), 44);
  ASSERT_TRUE(file.open(&second, bufferSize));
  EXPECT_EQ(first.referenceCount(), 1);
  EXPECT_EQ(bytesOf(first.string()), body(44, file_test::foxStream()));
  EXPECT_EQ(file.tell(), 0);
  file.close();
  EXPECT_EQ(second.size(), 12);
}

}  // namespace
