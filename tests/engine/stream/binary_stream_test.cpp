#include "engine/stream/binary_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/string/string.h"
#include "tests/engine/stream/stream_test_util.h"
#include "tests/support/broken_read_file.h"

using stream_test::bytesOf;
using stream_test::fileOf;
using stream_test::hex;

namespace {

// One value type: how it is written, the bytes it becomes, and a check that
// reading those bytes gives the value back.
struct ValueCase {
  const char* name;
  std::function<void(BOStream&)> write;
  const char* bytes;
  std::function<void(BIStream&)> readAndCheck;
};

template <typename T>
ValueCase valueCase(const char* name, T value, const char* bytes) {
  return ValueCase{name, [value](BOStream& out) { out << value; }, bytes,
                   [value](BIStream& in) {
                     T got{};
                     in >> got;
                     EXPECT_EQ(got, value);
                   }};
}

TEST(BinaryStream, EachValueTypeIsItsLittleEndianBytes) {
  const ValueCase cases[] = {
      valueCase<char>("char", 'A', "41"),
      valueCase<signed char>("signed char", -2, "FE"),
      valueCase<unsigned char>("unsigned char", 200, "C8"),
      valueCase<bool>("bool true", true, "01"),
      valueCase<bool>("bool false", false, "00"),
      valueCase<std::int16_t>("short", -2, "FE FF"),
      valueCase<std::uint16_t>("unsigned short", 0x1234, "34 12"),
      valueCase<std::int32_t>("int", -2, "FE FF FF FF"),
      valueCase<std::uint32_t>("unsigned int", 100000, "A0 86 01 00"),
      valueCase<std::int64_t>("64-bit", -2, "FE FF FF FF FF FF FF FF"),
      valueCase<std::uint64_t>("unsigned 64-bit", 0x0102030405060708ull, "08 07 06 05 04 03 02 01"),
      valueCase<long long>("long long", -2, "FE FF FF FF FF FF FF FF"),
      valueCase<float>("float", 1.0f, "00 00 80 3F"),
      valueCase<float>("float negative", -0.5f, "00 00 00 BF"),
      valueCase<double>("double", 3.141592653589793, "18 2D 44 54 FB 21 09 40"),
      valueCase<long double>("long double", 1.5L, "00 00 00 00 00 00 F8 3F"),
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* file = new StringFile;
    BOStream out(true, file);
    c.write(out);
    EXPECT_EQ(out.state(), 0);
    EXPECT_EQ(bytesOf(file->string()), hex(c.bytes));

    BIStream in(false, fileOf(hex(c.bytes)));
    c.readAndCheck(in);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(in.count(), static_cast<std::int32_t>(hex(c.bytes).size()));
    EXPECT_EQ(in.peek(), -1);  // nothing left over
    file->release();
  }
}

TEST(BinaryStream, BoolReadsAnyNonZeroByteAsTrue) {
  BIStream in(false, fileOf(hex("02 00")));
  bool a = false, b = true;
  in >> a >> b;
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(in.state(), 0);
}

TEST(BinaryStream, StringIsLengthWordThenCharacters) {
  struct Case {
    String value;
    const char* bytes;
  };
  const Case cases[] = {
      {String(), "00 00 00 00"},
      {String("abc"), "03 00 00 00 61 62 63"},
      {String::fromBytes("a\0b", 3), "03 00 00 00 61 00 62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto* file = new StringFile;
    BOStream out(false, file);
    out << c.value;
    EXPECT_EQ(out.state(), 0);
    EXPECT_EQ(bytesOf(file->string()), hex(c.bytes));

    BIStream in(false, fileOf(hex(c.bytes)));
    String got("unchanged?");
    in >> got;
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(got.length(), c.value.length());
    EXPECT_TRUE(got == c.value);
  }
}

TEST(BinaryStream, StringLengthLimit) {
  struct Case {
    std::uint32_t length;
    bool accepted;
  };
  const Case cases[] = {{65535, true}, {65536, false}, {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &c.length, 4);
    // Enough characters after the word for the longest accepted length, and
    // an int after those for the next read.
    bytes.resize(4 + 65535, 'x');
    for (std::uint8_t b : hex("2A 00 00 00")) bytes.push_back(b);
    BIStream in(false, fileOf(bytes));
    String s("before");
    in >> s;
    if (c.accepted) {
      EXPECT_EQ(in.state(), 0);
      EXPECT_EQ(s.length(), c.length);
      EXPECT_EQ(s[0], 'x');
      EXPECT_EQ(s[c.length - 1], 'x');
      std::int32_t next = 0;
      in >> next;
      EXPECT_EQ(next, 42);
    } else {
      EXPECT_EQ(in.state(), Stream::fail);
      EXPECT_TRUE(s == "before");
      EXPECT_EQ(in.file()->tell(), 4);  // only the length word is consumed
      std::int32_t next = 7;
      in >> next;  // a failed stream reads nothing more
      EXPECT_EQ(next, 0);
      EXPECT_EQ(in.file()->tell(), 4);
    }
  }
}

// The writer keeps to the reader's limit: a longer String would make a
// record that never reads back, so it fails the stream instead of being
// written.
TEST(BinaryStream, StringLengthLimitOnWrite) {
  struct Case {
    std::uint32_t length;
    bool accepted;
  };
  const Case cases[] = {{65535, true}, {65536, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const String value = String::allocateFilled(c.length, 'y');
    auto* file = new StringFile;
    BOStream out(false, file);
    out << value;
    out << std::int32_t{42};
    if (c.accepted) {
      EXPECT_EQ(out.state(), 0);
      BIStream in(false, fileOf(bytesOf(file->string())));
      String back;
      std::int32_t next = 0;
      in >> back >> next;
      EXPECT_EQ(in.state(), 0);
      EXPECT_TRUE(back == value);
      EXPECT_EQ(next, 42);
    } else {
      EXPECT_EQ(out.state(), Stream::fail);
      EXPECT_EQ(file->string().length(), 0u);  // neither the length word nor what follows
    }
  }
}

TEST(BinaryStream, ShortStringEmptiesTheString) {
  BIStream in(false, fileOf(hex("05 00 00 00 61 62")));
  String s("before");
  in >> s;
  EXPECT_EQ(in.state(), Stream::end | Stream::fail);
  EXPECT_TRUE(s.isEmpty());
}

TEST(BinaryStream, ShortReadYieldsZeroAndEveryLaterReadToo) {
  BIStream in(false, fileOf(hex("11 22")));
  std::int32_t v = 5;
  in >> v;
  EXPECT_EQ(v, 0);
  EXPECT_EQ(in.state(), Stream::end | Stream::fail);
  EXPECT_EQ(in.count(), 2);
  std::uint8_t c = 9;
  double d = 1.0;
  String s("x");
  in >> c >> d >> s;
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(in.count(), 0);
  EXPECT_EQ(in.state(), Stream::end | Stream::fail);
}

TEST(BinaryStream, ShortWriteSetsFailAndBad) {
  std::uint8_t block[2] = {0, 0};
  auto* file = new RamFile;
  file->open(block, 2);
  BOStream out(false, file);
  out << std::int32_t{-1};
  EXPECT_EQ(out.state(), Stream::fail | Stream::bad);
  out << std::uint8_t{1};  // nothing more is written
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(file->tell(), 2);
}

TEST(BinaryStream, StreamWithoutFile) {
  BIStream in;
  EXPECT_EQ(in.state(), Stream::bad);
  EXPECT_EQ(in.file(), nullptr);
  EXPECT_EQ(in.tell(), -1);
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
  std::int32_t v = 3;
  in >> v;
  EXPECT_EQ(v, 0);
  EXPECT_EQ(in.peek(), -1);

  BOStream out;
  EXPECT_EQ(out.state(), Stream::bad);
  out.seek(0);
  EXPECT_EQ(out.state(), Stream::bad | Stream::fail);
  out << std::int32_t{1} << String("x");
  out.seekRelative(1).seekFromEnd(0);
  EXPECT_EQ(out.state(), Stream::bad | Stream::fail);
}

TEST(BinaryStream, AttachResetsStateAndFormatFields) {
  BIStream in;
  EXPECT_EQ(in.flags(), Stream::skipWhite);  // input streams skip white space
  BOStream out;
  EXPECT_EQ(out.flags(), 0);

  in.setFlags(Stream::hex | Stream::upperCase);
  in.setPrecision(3);
  in.setFill('*');
  in.setWidth(9);
  in.attach(false, fileOf(hex("01")));
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.flags(), Stream::skipWhite);
  EXPECT_EQ(in.precision(), 6);
  EXPECT_EQ(in.fill(), ' ');
  EXPECT_EQ(in.width(), 0);
  std::int16_t v;
  in >> v;
  EXPECT_EQ(in.state(), Stream::end | Stream::fail);
  in.attach(false, fileOf(hex("02 00")));
  in >> v;
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(v, 2);
  in.attach(false, nullptr);
  EXPECT_EQ(in.state(), Stream::bad);
}

TEST(BinaryStream, OutputResetsWidth) {
  auto* file = new StringFile;
  BOStream out(false, file);
  out.setWidth(8);
  out << std::uint8_t{1};
  EXPECT_EQ(out.width(), 0);
}

// A file that counts its own destruction.
struct CountedFile : StringFile {
  explicit CountedFile(int* destroyed) : destroyed_(destroyed) {}
  ~CountedFile() override { ++*destroyed_; }
  int* destroyed_;
};

TEST(BinaryStream, StreamsHoldTheirFile) {
  int destroyed = 0;
  auto* file = new CountedFile(&destroyed);
  {
    BIStream in(false, file);  // takes over the creator's reference
    EXPECT_EQ(file->referenceCount(), 1);
    {
      BIStream copy(in);
      EXPECT_EQ(copy.file(), file);
      EXPECT_EQ(file->referenceCount(), 2);
      BOStream other(true, file);
      EXPECT_EQ(file->referenceCount(), 3);
    }
    EXPECT_EQ(file->referenceCount(), 1);
    BIStream assigned;
    assigned = in;
    EXPECT_EQ(file->referenceCount(), 2);
    assigned = assigned;  // self-assignment keeps the file
    EXPECT_EQ(file->referenceCount(), 2);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(BinaryStream, CopyIsBaseStateAndFormat) {
  BIStream in(false, fileOf(hex("01")));
  in.setPrecision(2);
  in.setState(Stream::end);
  BIStream copy(in);
  EXPECT_EQ(copy.state(), Stream::end);
  EXPECT_EQ(copy.precision(), 2);
}

TEST(BinaryStream, PositioningAndTell) {
  BIStream in(false, fileOf(hex("01 02 03 04")));
  EXPECT_EQ(in.peek(), 1);  // held by the file, not consumed
  EXPECT_EQ(in.tell(), 1);  // tell drops the held character first
  EXPECT_EQ(in.peek(), 2);
  in.seek(3);
  EXPECT_EQ(in.tell(), 3);
  std::uint8_t b = 0;
  in >> b;
  EXPECT_EQ(b, 4);
  in.seekFromEnd(-4);
  in >> b;
  EXPECT_EQ(b, 1);
  in.seekRelative(1);
  in >> b;
  EXPECT_EQ(b, 3);
  EXPECT_EQ(in.state(), 0);

  // RamFile refuses positions past its end.
  std::uint8_t block[4] = {};
  auto* ram = new RamFile;
  ram->open(block, 4);
  BIStream bounded(false, ram);
  bounded.seek(5);
  EXPECT_EQ(bounded.state(), Stream::fail);
}

TEST(BinaryStream, HeldCharacterIsDeliveredFirst) {
  BIStream in(false, fileOf(hex("01 02 03 04 05")));
  EXPECT_EQ(in.peek(), 1);
  std::int32_t v = 0;
  in >> v;
  EXPECT_EQ(v, 0x04030201);
  EXPECT_EQ(in.peek(), 5);
  EXPECT_EQ(in.sync(), 0);  // drops the held 5
  std::uint8_t b = 0;
  in >> b;
  EXPECT_EQ(in.state(), Stream::end | Stream::fail);
}

TEST(BinaryStream, CopyToAndCopyFrom) {
  const std::vector<std::uint8_t> data = hex("00 01 02 FF 7F 80 41 00");
  {
    BIStream in(false, fileOf(data));
    std::uint8_t first = 0;
    in >> first;
    EXPECT_EQ(in.peek(), 1);  // the held character belongs to the copy
    auto* target = new StringFile;
    in.copyTo(target);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(bytesOf(target->string()), std::vector<std::uint8_t>(data.begin() + 1, data.end()));
    target->release();
  }
  {
    StringFile* source = fileOf(data);
    source->seek(2);
    source->peekChar();
    auto* target = new StringFile;
    BOStream out(false, target);
    out << std::uint8_t{0xAA};
    out.copyFrom(source);
    EXPECT_EQ(out.state(), 0);
    std::vector<std::uint8_t> expected{0xAA};
    expected.insert(expected.end(), data.begin() + 2, data.end());
    EXPECT_EQ(bytesOf(target->string()), expected);
    source->release();
  }
  {
    // A target that takes only part of the bytes: copyFrom fails.
    std::uint8_t block[3] = {};
    auto* ram = new RamFile;
    ram->open(block, 3);
    BOStream out(false, ram);
    StringFile* source = fileOf(data);
    out.copyFrom(source);
    EXPECT_TRUE(out.state() & Stream::fail);
    source->release();
  }
  {
    // A source whose read fails part way: what came before it is copied,
    // and the copy fails.
    auto* target = new StringFile;
    BOStream out(false, target);
    auto* source = new BrokenReadFile(String("ab"));
    out.copyFrom(source);
    EXPECT_EQ(out.state(), Stream::fail);
    EXPECT_EQ(bytesOf(target->string()), hex("61 62"));
    source->release();
  }
  {
    // The stream's own file is not copied into itself.
    StringFile* own = fileOf(data);
    BOStream out(false, own);
    out.copyFrom(own);
    EXPECT_EQ(out.state(), Stream::fail);
    EXPECT_EQ(bytesOf(own->string()), data);
  }
  {
    // copyTo goes on past a failed write and still consumes its file.
    std::uint8_t block[3] = {};
    auto* ram = new RamFile;
    ram->open(block, 3);
    BIStream in(false, fileOf(data));
    in.copyTo(ram);
    EXPECT_TRUE(in.state() & Stream::fail);
    EXPECT_EQ(in.file()->tell(), static_cast<std::int32_t>(data.size()));
    ram->release();
  }
}

// A copy out of the stream that cannot be whole fails: a read of its own
// file that fails part way is no end of the data (what came before it is
// copied, the held character first), and its own file is never copied into
// itself (its bytes stay as they were).
TEST(BinaryStream, ACopyToThatCannotBeWholeFails) {
  struct Case {
    const char* name;
    bool intoItself;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"its own read fails after its bytes", false, hex("61 62 63")},
      {"into its own file", true, hex("61 62 63")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* own = new BrokenReadFile(String("abc"));
    BIStream in(false, own);
    EXPECT_EQ(in.peek(), 0x61);
    auto* target = new StringFile;
    in.copyTo(c.intoItself ? static_cast<File*>(own) : target);
    EXPECT_EQ(in.state(), Stream::fail);
    EXPECT_EQ(bytesOf(c.intoItself ? own->string() : target->string()), c.expected);
    target->release();
  }
}

// Peeking past the last byte answers -1 either way, but only a file that
// ends leaves the stream good: a read that fails makes it fail and go bad.
TEST(BinaryStream, PeekTellsAFailedReadFromTheEnd) {
  BIStream ending(false, fileOf(hex("61")));
  BIStream failing(false, new BrokenReadFile(String("a")));
  for (BIStream* in : {&ending, &failing}) {
    std::uint8_t byte = 0;
    EXPECT_EQ(in->peek(), 0x61);
    *in >> byte;
    EXPECT_EQ(byte, 0x61);
    EXPECT_EQ(in->peek(), -1);
  }
  EXPECT_EQ(ending.state(), 0);
  EXPECT_EQ(failing.state(), Stream::fail | Stream::bad);
}

TEST(BinaryStream, BytesLeftCountsAHeldCharacter) {
  // Measured each time, and against the size measured once at the start.
  BIStream in(false, fileOf(hex("01 02 03 04 05")));
  const std::int32_t size = in.fileSize();
  EXPECT_EQ(size, 5);
  EXPECT_EQ(in.bytesLeft(), 5);
  EXPECT_EQ(in.bytesLeft(size), 5);
  std::uint16_t v = 0;
  in >> v;
  EXPECT_EQ(in.bytesLeft(), 3);
  EXPECT_EQ(in.bytesLeft(size), 3);
  // A peek reads one byte from the file and holds it: still to be read.
  EXPECT_EQ(in.peek(), 3);
  EXPECT_EQ(in.bytesLeft(), 3);
  EXPECT_EQ(in.bytesLeft(size), 3);
  // A size the file could not tell tells nothing.
  EXPECT_EQ(in.bytesLeft(-1), -1);
  in >> v >> v;
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.bytesLeft(), -1);
  EXPECT_EQ(in.bytesLeft(size), -1);
  BIStream none(false, nullptr);
  EXPECT_EQ(none.bytesLeft(), -1);
  EXPECT_EQ(none.fileSize(), -1);
  EXPECT_EQ(none.bytesLeft(5), -1);
}

}  // namespace
