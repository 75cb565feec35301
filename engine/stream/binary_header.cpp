#include "engine/stream/binary_header.h"

#include <charconv>
#include <cstring>

#include "engine/stream/binary_stream.h"

namespace {

// Reads bytes one at a time until a 0 byte, at most limit bytes (the 0
// included). A failed read yields 0 and so ends the field. Answers the bytes
// before the 0 in out and their count, or -1 when no 0 came.
int readField(BIStream& stream, char* out, int limit) {
  for (int i = 0; i < limit; ++i) {
    char c;
    stream >> c;
    if (c == 0) return i;
    out[i] = c;
  }
  return -1;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number at the start of the text: leading white space and a sign
// allowed, stops at the first non-digit, 0 without digits. At most three
// digits reach here, so no overflow is possible.
std::int32_t leadingNumber(const char* text, int length) {
  int i = 0;
  while (i < length && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int32_t value = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return negative ? -value : value;
}

}  // namespace

void BinaryHeader::read(BIStream& stream) {
  tag = String();
  version = 0;
  char text[maxTagLength + 1];
  int length = readField(stream, text, maxTagLength + 1);
  if (length <= 0) return;
  tag = String::fromBytes(text, static_cast<std::uint32_t>(length));
  char digits[maxVersionLength + 1];
  int count = readField(stream, digits, maxVersionLength + 1);
  if (count < 0) return;
  version = leadingNumber(digits, count);
}

void BinaryHeader::write(BOStream& stream) const {
  // The reader stops the tag at its first 0 byte, gives up after 500 bytes,
  // reads no version after an empty tag and at most three characters of
  // one: a header outside that would be taken apart in the wrong places and
  // the record after it read from the wrong offset.
  const std::uint32_t tagLength = tag.length();
  const bool tagReadable = tagLength != 0 && tagLength <= static_cast<std::uint32_t>(maxTagLength) &&
                           std::memchr(tag.text(), 0, tagLength) == nullptr;
  if (!tagReadable || version < minVersion || version > maxVersion) {
    stream.setState(Stream::fail);
    return;
  }
  const char zero = 0;
  stream.write(tag.text(), static_cast<std::int32_t>(tag.length()));
  stream.write(&zero, 1);
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, version);
  stream.write(digits, static_cast<std::int32_t>(result.ptr - digits));
  stream.write(&zero, 1);
}

bool BinaryHeader::readExpected(BIStream& stream, const String& expectedTag) {
  const std::int32_t start = stream.tell();
  const int state = stream.state();
  read(stream);
  if (!stream.failed() && tag == expectedTag) return true;
  stream.clearState(state);
  stream.seek(start);
  return false;
}
