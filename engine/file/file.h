#pragma once
// Every reader and writer of the system moves bytes through File objects.
// Positions, counts and sizes are 32-bit signed; -1 is the failure value of
// every operation.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/object/object.h"

// The character-level base: one character of look-ahead for the text
// streams, over the File's read and write.
class Streambuf : public Object {
 public:
  String className() const override { return "Streambuf"; }

  virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;

  // Clears the held character and reads one byte: 0..255, or -1 at the end.
  int readChar();
  // Holds the next character without consuming it (-1 at the end).
  int peekChar();
  // The held character if there is one, else the next one read.
  int getChar();
  // Drops the held character, or reads and drops one.
  void skipChar();
  // skipChar, then peekChar.
  int nextChar();
  // Writes one byte; -1 writes nothing and returns 0. 0 on success, else -1.
  int putChar(int c);
  // The held character first, then read; returns the bytes delivered. A
  // read that fails sets lastReadFailed, as readChar does.
  std::int32_t getBytes(void* buffer, std::int32_t count);
  // Whether a character is held: it was read from the file but not yet
  // delivered.
  bool holdsChar() const { return held >= 0; }
  // Whether the last read (by readChar, and so by the calls above when
  // they read, or by getBytes) failed: its -1 or short count then stands
  // for a file that failed, not for the end of the data.
  bool lastReadFailed() const { return lastReadFailed_; }

 protected:
  int held = -1;

 private:
  bool lastReadFailed_ = false;
};

class File : public Streambuf {
 public:
  String className() const override { return "File"; }

  virtual std::int32_t seek(std::int32_t position) { (void)position; return -1; }
  // seek(tell() + offset) and seek(size() + offset); -1 without seeking when
  // the file cannot tell its place or size, or the sum is no place a file
  // can have (negative, or beyond the int range).
  virtual std::int32_t seekRelative(std::int32_t offset);
  virtual std::int32_t seekFromEnd(std::int32_t offset);
  virtual std::int32_t size() = 0;
  virtual std::int32_t tell() = 0;
  virtual std::int32_t flush() { return 0; }

  // printf-style text of at most 2047 characters (a longer text is cut),
  // passed to write; returns what write returns.
  std::int32_t printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Reads up to count bytes from the file's position on into out (replacing
// what it held), growing it as bytes arrive: a size field that promises more
// than the file can give costs no more than twice the bytes it really gives.
// Stops early at the end; -1 when a read fails, else the number of bytes
// read.
std::int64_t readInSteps(File& file, std::int64_t count, std::vector<std::uint8_t>& out);

// What copyRemaining did.
enum class CopyResult { copied, sameFile, readFailed, writeFailed };

// Whether a write that takes less than it was given ends the copy, or the
// copy goes on to the end of its source (which is then consumed either way).
enum class OnWriteFailure { stop, goOn };

// Copies every byte of from, from its position on (its held character
// first), to to's position, in blocks. A read of from that fails ends the
// copy as readFailed once what came before it is written, so that a source
// cut short is never taken for a whole one; a write that takes less than
// it was given ends it as writeFailed, or with OnWriteFailure::goOn makes
// the whole copy writeFailed (unless a read fails later). A character that
// to held is dropped first: it lies behind the place the copy writes at. A
// file is never copied into itself (sameFile, nothing moves): with one
// position for both, each block written would land on bytes still to be
// copied.
CopyResult copyRemaining(Streambuf& from, Streambuf& to,
                         OnWriteFailure onWriteFailure = OnWriteFailure::stop);
