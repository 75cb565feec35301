/*
 * Checks the one-character read-ahead that Streambuf lays over a file's read and write, and File's
 * printf and class names. A peek takes a byte from the file and holds it, so the file's own place
 * is then one past the character a caller sees next. The tests trace how later reads and writes
 * use or drop that byte, with a recording stub where the exact output matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/checksum_file.h"
#include "engine/file/compress_file.h"
#include "engine/file/file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/uncompress_file.h"
#include "tests/engine/file/file_test_util.h"
#include "tests/support/broken_read_file.h"

namespace {

using file_test::bytesOf;

// Records every write it is given.
class RecordingFile : public File {
 public:
  std::int32_t read(void*, std::int32_t) override { return -1; }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    ++writes;
    const auto* p = static_cast<const char*>(buffer);
    text.append(p, p + count);
    return count;
  }
  std::int32_t size() override { return static_cast<std::int32_t>(text.size()); }
  std::int32_t tell() override { return size(); }

  int writes = 0;
  std::string text;
};

// Each character read answers -1 at the end and for a read that fails;
// only the second is a failed read.
TEST(Streambuf, AFailedCharacterReadIsToldFromTheEnd) {
  StringFile ending(String("a"));
  BrokenReadFile failing(String("a"));
  // Both files give 'a' first, so the peek succeeds on both. nextChar then drops it and has to
  // read again, and the two answers of -1 look alike.
  for (Streambuf* file : {static_cast<Streambuf*>(&ending), static_cast<Streambuf*>(&failing)}) {
    EXPECT_EQ(file->peekChar(), 'a');
    EXPECT_FALSE(file->lastReadFailed());
    EXPECT_EQ(file->nextChar(), -1);
    EXPECT_EQ(file->lastReadFailed(), file == &failing);
  }
}

TEST(Streambuf, LookAheadOperations) {
  // Each step: the operation and the character it answers (skip answers 0).
  enum Op { peek, get, skip, next, readc };
  struct Step {
    Op op;
    int expected;
  };
  // nextChar drops the character in front and peeks at the one after: with 'c' in front it answers
  // 'd', and the next peek still sees 'd'. readChar drops a held character and reads on, so after
  // the peek at 'f' it answers 'g'.
  const Step steps[] = {
      {peek, 'a'}, {peek, 'a'}, {get, 'a'}, {get, 'b'},  {next, 'd'}, {peek, 'd'}, {skip, 0},
      {get, 'e'},  {peek, 'f'}, {readc, 'g'}, {peek, -1}, {get, -1},  {next, -1}, {readc, -1},
  };
  StringFile file(String("abcdefg"));
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    int got = 0;
    switch (step.op) {
      case peek: got = file.peekChar(); break;
      case get: got = file.getChar(); break;
      case skip: file.skipChar(); break;
      case next: got = file.nextChar(); break;
      case readc: got = file.readChar(); break;
    }
    EXPECT_EQ(got, step.expected);
  }
}

TEST(Streambuf, CharactersAboveOneHundredTwentySevenAreNotNegative) {
  // Where plain char is signed, 0xff would turn into -1, the answer for the end.
  StringFile file(String("\xff\x80"));
  EXPECT_EQ(file.peekChar(), 0xff);
  EXPECT_EQ(file.getChar(), 0xff);
  EXPECT_EQ(file.readChar(), 0x80);
}

TEST(Streambuf, PutCharOfMinusOneWritesNothing) {
  RecordingFile file;
  // The low byte of -1 is 0xff, so the count of writes shows that no such byte went out.
  EXPECT_EQ(file.putChar(-1), 0);
  EXPECT_EQ(file.writes, 0);
  EXPECT_EQ(file.putChar('x'), 0);
  EXPECT_EQ(file.putChar(0x1ff), 0);  // only the low byte is written
  EXPECT_EQ(file.text, std::string("x\xff"));
}

TEST(Streambuf, PutCharFailsWhenNothingIsWritten) {
  unsigned char block[1] = {0};
  RamFile file;
  file.open(block, 1);
  EXPECT_EQ(file.putChar('a'), 0);
  EXPECT_EQ(file.putChar('b'), -1);
  EXPECT_EQ(block[0], 'a');
}

TEST(Streambuf, PutCharDropsTheHeldCharacter) {
  StringFile file(String("ab"));
  EXPECT_EQ(file.peekChar(), 'a');
  EXPECT_EQ(file.putChar('X'), 0);  // written at position 1, after the read-ahead
  // The write replaced 'b' and left the place at the end; an 'a' still held would be answered here
  // instead of -1.
  EXPECT_EQ(file.getChar(), -1);
  EXPECT_EQ(file.string(), "aX");
}

TEST(Streambuf, GetBytesDeliversTheHeldCharacterFirst) {
  StringFile file(String("hello"));
  EXPECT_EQ(file.peekChar(), 'h');
  char buffer[8] = {};
  // The held 'h' counts toward the three, so two more bytes come from the file.
  EXPECT_EQ(file.getBytes(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  EXPECT_EQ(file.getBytes(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "lo");
  EXPECT_EQ(file.getBytes(buffer, 8), 0);
  // A failing read adds nothing.
  CompressFile closed;
  EXPECT_EQ(closed.getBytes(buffer, 8), 0);
}

TEST(FilePrintf, CutsLongTextsAt2047Characters) {
  struct Case {
    int length;
    int written;
  };
  // RecordingFile takes whatever it is given, so a cut seen here is made by printf before the
  // write.
  const Case cases[] = {{0, 0}, {5, 5}, {2046, 2046}, {2047, 2047}, {2048, 2047}, {5000, 2047}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    RecordingFile file;
    std::string text(static_cast<std::size_t>(c.length), 'x');
    EXPECT_EQ(file.printf("%s", text.c_str()), c.written);
    EXPECT_EQ(file.text, text.substr(0, static_cast<std::size_t>(c.written)));
  }
}

TEST(FilePrintf, FormatsAndReturnsWhatWriteReturns) {
  StringFile file;
  EXPECT_EQ(file.printf("%d-%s|", 42, "abc"), 7);
  EXPECT_EQ(file.string(), "42-abc|");
  unsigned char block[3];
  RamFile ram;
  ram.open(block, 3);
  // Six characters are formatted but the block takes three: the answer is write's count, not the
  // formatted length.
  EXPECT_EQ(ram.printf("%s", "abcdef"), 3);
}

TEST(FileClasses, ClassNames) {
  RamFile ram;
  StringFile string;
  CompressFile compress;
  UncompressFile uncompress;
  ChecksumFile checksum(0);
  RecordingFile plain;
  // RecordingFile gives no name of its own, so it answers with File's.
  const std::pair<const File*, const char*> cases[] = {
      {&ram, "RamFile"},           {&string, "StringFile"},     {&compress, "CompressFile"},
      {&uncompress, "UncompressFile"}, {&checksum, "ChecksumFile"}, {&plain, "File"},
  };
  for (const auto& [file, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file->className(), name);
  }
}

}  // namespace
