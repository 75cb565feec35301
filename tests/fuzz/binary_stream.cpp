// Reads bytes through a binary stream as a record would: a header, then
// values of every type in an order the bytes themselves choose, until the
// stream fails; then the copy and positioning operations.

#include "engine/stream/binary_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_header.h"
#include "engine/string/string.h"

namespace {

template <typename T>
void readOne(BIStream& in) {
  T value{};
  in >> value;
  // A failed read yields 0 for every type.
  if (in.failed() && value != T{}) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block(data, data + size);
  if (size > (1u << 24)) return 0;
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(size));
  {
    BIStream in(true, file);
    BinaryHeader header;
    header.read(in);
    if (header.tag.length() > BinaryHeader::maxTagLength) __builtin_trap();
    if (header.version < -99 || header.version > 999) __builtin_trap();
    // Backward seeks could revisit bytes for ever; the work stays bounded.
    for (std::size_t steps = 0; in.good() && steps < 4 * size + 16; ++steps) {
      std::uint8_t op = 0;
      in >> op;
      switch (op % 16) {
        case 0:
          readOne<char>(in);
          break;
        case 1:
          readOne<std::uint8_t>(in);
          break;
        case 2:
          readOne<bool>(in);
          break;
        case 3:
          readOne<std::int16_t>(in);
          break;
        case 4:
          readOne<std::uint16_t>(in);
          break;
        case 5:
          readOne<std::int32_t>(in);
          break;
        case 6:
          readOne<std::uint32_t>(in);
          break;
        case 7:
          readOne<std::int64_t>(in);
          break;
        case 8:
          readOne<float>(in);
          break;
        case 9:
          readOne<double>(in);
          break;
        case 10:
          readOne<long double>(in);
          break;
        case 11: {
          String s;
          in >> s;
          if (s.length() > BIStream::maxStringLength) __builtin_trap();
          break;
        }
        case 12: {
          BinaryHeader h;
          h.read(in);
          break;
        }
        case 13: {
          (void)in.peek();
          break;
        }
        case 14: {
          (void)in.tell();
          break;
        }
        default: {
          in.seekRelative(-static_cast<std::int32_t>(op >> 4));
          break;
        }
      }
    }
    // A failed stream delivers zeros from here on.
    if (!in.good()) {
      std::int32_t after = 1;
      in >> after;
      if (after != 0) __builtin_trap();
    }
  }
  {
    auto* target = new StringFile;
    BIStream again(true, file);
    again.seek(static_cast<std::int32_t>(size / 2));
    again.copyTo(target);
    BOStream out(false, target);
    out.seek(0);
    out.copyFrom(file);
  }
  file->release();
  return 0;
}
