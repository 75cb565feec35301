#include "engine/sprite/sprite_header.h"

#include <cstring>

#include "engine/file/ram_file.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

constexpr std::size_t longestTag = 15;

}  // namespace

bool readSpriteHeader(BIStream& stream, const char* tag, std::int32_t version) {
  const std::size_t n = std::strlen(tag);
  if (n == 0 || n > longestTag || version < 1 || version > 9) {
    BinaryHeader header;
    header.read(stream);
    return header.tag == tag && header.version == version;
  }
  // The tag's characters, its 0 byte, then up to four bytes of the version
  // field (three digits and their 0 byte), as BinaryHeader::read consumes
  // them.
  char bytes[longestTag + 1 + 4];
  stream.read(bytes, static_cast<std::int32_t>(n + 1));
  // A 0 byte anywhere else, none at the end, or a cut: a tag of another
  // length, which no letter case makes equal.
  if (stream.failed() || bytes[n] != 0 || std::memchr(bytes, 0, n) != nullptr) return false;
  // Other letters may still be equal while comparisons ignore case.
  if (std::memcmp(bytes, tag, n) != 0 && !(String::fromBytes(bytes, static_cast<std::uint32_t>(n)) == tag))
    return false;

  char* field = bytes + n + 1;
  stream.read(field, 2);
  // The bytes of the field the header reader takes; after a cut, its next
  // read fails and gives a 0 byte, as reading past the copy below does.
  std::size_t length = 0;
  if (stream.failed()) {
    length = stream.count() > 0 ? 1 : 0;
  } else {
    // An empty field is version 0.
    if (field[0] == 0) return false;
    // The stored form: one digit and its 0 byte.
    if (field[1] == 0) return field[0] == static_cast<char>('0' + version);
    // No 0 byte yet: the rest of the field byte by byte, as the header
    // reader takes it (a failed read gives a 0 byte).
    length = 2;
    while (length < 4) {
      char c = 0;
      stream >> c;
      field[length++] = c;
      if (c == 0) break;
    }
  }
  // Any other field (a sign, spaces, leading zeros, letters after the
  // digits, a cut): read again by the header reader from the same bytes.
  auto* copy = new RamFile;
  copy->open(bytes, static_cast<std::int32_t>(n + 1 + length));
  BIStream again(false, copy);
  BinaryHeader header;
  header.read(again);
  return header.tag == tag && header.version == version;
}
