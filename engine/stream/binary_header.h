#pragma once
// The header that begins every binary record: a tag naming the record and a
// version. On disk: the tag's characters, a 0 byte, the version as decimal
// ASCII digits, a 0 byte. An empty tag has no version after it.

#include <cstdint>

#include "engine/string/string.h"

class BIStream;
class BOStream;

class BinaryHeader {
 public:
  // A tag has at most this many characters (with its 0 byte: 500 bytes).
  static constexpr int maxTagLength = 499;
  // A version has at most this many digits (with its 0 byte: 4 bytes).
  static constexpr int maxVersionLength = 3;
  // The versions three characters hold.
  static constexpr std::int32_t minVersion = -99;
  static constexpr std::int32_t maxVersion = 999;

  BinaryHeader() = default;
  BinaryHeader(const String& tag, std::int32_t version) : tag(tag), version(version) {}

  // Fills tag and version. A tag without a 0 byte within 500 bytes stays
  // empty; a version without a 0 byte within 4 bytes stays 0. The stream's
  // state tells whether the bytes were there at all.
  void read(BIStream& stream);
  // A header that would not read back (an empty tag, a longer one or one
  // holding a 0 byte, a version outside minVersion..maxVersion) sets fail
  // and writes nothing.
  void write(BOStream& stream) const;
  // Reads a header and answers whether it carries the tag. When it does
  // not, or the bytes are not there, the stream is left where it was with
  // its state as before: the bytes belong to whatever record follows.
  bool readExpected(BIStream& stream, const String& expectedTag);

  String tag;
  std::int32_t version = 0;
};
