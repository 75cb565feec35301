#include "engine/file/file.h"

#include <algorithm>
#include <cstdarg>
#include <limits>

#include "platform/base/format.h"

int Streambuf::readChar() {
  held = -1;
  unsigned char c;
  const std::int32_t got = read(&c, 1);
  lastReadFailed_ = got < 0;
  if (got <= 0) return -1;
  return c;
}

int Streambuf::peekChar() {
  if (held < 0) held = readChar();
  return held;
}

int Streambuf::getChar() {
  if (held >= 0) {
    int c = held;
    held = -1;
    return c;
  }
  return readChar();
}

void Streambuf::skipChar() {
  if (held >= 0) {
    held = -1;
  } else {
    readChar();
  }
}

int Streambuf::nextChar() {
  skipChar();
  return peekChar();
}

int Streambuf::putChar(int c) {
  held = -1;
  if (c == -1) return 0;
  unsigned char byte = static_cast<unsigned char>(c);
  return write(&byte, 1) == 1 ? 0 : -1;
}

std::int32_t Streambuf::getBytes(void* buffer, std::int32_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::int32_t delivered = 0;
  if (held >= 0 && count > 0) {
    out[0] = static_cast<unsigned char>(held);
    held = -1;
    delivered = 1;
  }
  if (delivered < count) {
    std::int32_t got = read(out + delivered, count - delivered);
    lastReadFailed_ = got < 0;
    if (got > 0) delivered += got;
  }
  return delivered;
}

namespace {

// base + offset as a place of a file, or -1 when base is a failure answer or
// the sum lies outside 0..the largest int.
std::int32_t placeFrom(std::int32_t base, std::int32_t offset) {
  if (base < 0) return -1;
  const std::int64_t place = std::int64_t{base} + offset;
  if (place < 0 || place > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(place);
}

}  // namespace

std::int32_t File::seekRelative(std::int32_t offset) {
  const std::int32_t place = placeFrom(tell(), offset);
  return place < 0 ? -1 : seek(place);
}

std::int32_t File::seekFromEnd(std::int32_t offset) {
  const std::int32_t place = placeFrom(size(), offset);
  return place < 0 ? -1 : seek(place);
}

std::int32_t File::printf(const char* format, ...) {
  // A longer text is cut at 2047 characters; what fits is still written.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int written = plat::vformat(buffer, sizeof buffer, format, args);
  va_end(args);
  // -1 means cut, unless the formatter failed outright: then it leaves an
  // empty text and the rest of the buffer holds nothing of ours to write.
  std::int32_t length = written;
  if (written < 0) length = buffer[0] != 0 ? static_cast<std::int32_t>(sizeof buffer - 1) : 0;
  return write(buffer, length);
}

std::int64_t readInSteps(File& file, std::int64_t count, std::vector<std::uint8_t>& out) {
  constexpr std::int64_t pieceSize = 65536;
  out.clear();
  if (count <= 0) return 0;
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(count, pieceSize)));
  std::int64_t done = 0;
  while (done < count) {
    const auto want = static_cast<std::int32_t>(std::min(count - done, pieceSize));
    const std::int32_t got = file.read(piece.data(), want);
    if (got < 0) {
      out.clear();
      return -1;
    }
    if (got == 0) break;
    // Doubling, but never past the count: a true size ends in one buffer of
    // exactly that size, a false one in at most twice the bytes given.
    const std::int64_t needed = done + got;
    if (static_cast<std::int64_t>(out.capacity()) < needed) {
      const std::int64_t doubled = 2 * static_cast<std::int64_t>(out.capacity());
      out.reserve(static_cast<std::size_t>(std::min(count, std::max(needed, doubled))));
    }
    out.insert(out.end(), piece.begin(), piece.begin() + got);
    done = needed;
  }
  return done;
}

CopyResult copyRemaining(Streambuf& from, Streambuf& to, OnWriteFailure onWriteFailure) {
  if (&from == &to) return CopyResult::sameFile;
  to.putChar(-1);
  constexpr std::int32_t blockSize = 4096;
  unsigned char block[blockSize];
  bool writeFailed = false;
  for (;;) {
    std::int32_t got = 0;
    if (from.holdsChar()) block[got++] = static_cast<unsigned char>(from.getChar());
    // read itself, not getBytes: only read tells a failure from the end.
    const std::int32_t more = from.read(block + got, blockSize - got);
    if (more > 0) got += more;
    if (got > 0 && to.write(block, got) != got) {
      if (onWriteFailure == OnWriteFailure::stop) return CopyResult::writeFailed;
      writeFailed = true;
    }
    if (more < 0) return CopyResult::readFailed;
    if (got == 0) return writeFailed ? CopyResult::writeFailed : CopyResult::copied;
  }
}
