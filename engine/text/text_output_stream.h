#pragma once
// Human-readable text output over a File: numbers and texts padded to the
// stream's width with its fill character, numbers in the base, notation and
// precision its format flags ask for. Like every stream it never reports: a
// failure sets state bits and every later output does nothing.
//
// The file formats' "long" is 32 bits: 16- and 32-bit values are written as
// 32-bit values (a negative one in hexadecimal shows its 32-bit pattern);
// only the 64-bit C++ types write 64-bit patterns.

#include <cstdint>

#include "engine/stream/stream.h"
#include "engine/string/string.h"

class File;

class TOStream : public virtual Stream {
 public:
  // No file: bad from the start.
  TOStream() = default;
  // With retain the stream takes its own reference, else it takes over one
  // the caller hands to it.
  TOStream(bool retain, File* file);
  TOStream(const TOStream& other) = default;
  TOStream& operator=(const TOStream& other) = default;
  ~TOStream() override = default;

  // One character, without padding.
  TOStream& put(char c);
  // The bytes as they are, without padding; a short write sets fail and bad.
  TOStream& write(const void* bytes, std::int32_t count);

  // A zero-terminated text, padded (null writes an empty text).
  TOStream& operator<<(const char* text);
  TOStream& operator<<(const String& text) { return *this << text.text(); }
  // A single character as a text of one, padded.
  TOStream& operator<<(char c);

  TOStream& operator<<(short v) { return writeSigned(v, 32); }
  TOStream& operator<<(int v) { return writeSigned(v, 32); }
  TOStream& operator<<(long v) { return writeSigned(v, 64); }
  TOStream& operator<<(long long v) { return writeSigned(v, 64); }
  TOStream& operator<<(unsigned short v) { return writeUnsigned(v, 32); }
  TOStream& operator<<(unsigned int v) { return writeUnsigned(v, 32); }
  TOStream& operator<<(unsigned long v) { return writeUnsigned(v, 64); }
  TOStream& operator<<(unsigned long long v) { return writeUnsigned(v, 64); }
  TOStream& operator<<(float v) { return writeFloating(v); }
  TOStream& operator<<(double v) { return writeFloating(v); }
  TOStream& operator<<(long double v) { return writeFloating(v); }
  // "0x" (upper case with the flag and a non-null pointer), then the address
  // as upper-case hexadecimal digits filling the pointer's width.
  TOStream& operator<<(const void* pointer);

  // Copies every remaining byte of another file.
  TOStream& copyFrom(File* other);
  // Drops the file's held character; the file itself is not flushed.
  TOStream& flush();

 private:
  TOStream& writeSigned(std::int64_t v, int bits);
  TOStream& writeUnsigned(std::uint64_t v, int bits);
  TOStream& writeInteger(std::uint64_t pattern, bool negative, bool isSigned, int bits);
  TOStream& writeFloating(long double v);

  bool outputPrefix();
  void outputSuffix();
  // Writes prefix and body with the padding the width asks for.
  void writePadded(const char* prefix, std::int32_t prefixLength, const char* body, std::int32_t bodyLength);
  // A short write sets fail and bad.
  void writeBytes(const char* bytes, std::int32_t count);
};

// Text output into a String held in a StringFile of the stream's own.
class TOStringStream : public TOStream {
 public:
  TOStringStream();
  TOStringStream(const TOStringStream& other) = default;
  TOStringStream& operator=(const TOStringStream& other) = default;
  ~TOStringStream() override = default;

  // Everything written so far.
  String string() const;
};
