// Reads arbitrary bytes as a png file; see image_read_fuzz.h.
//
// libpng refuses a chunk whose CRC does not match its bytes, so almost every
// plain mutation would end at the first chunk it touched. The fuzzer's own
// mutations are therefore followed by setting every chunk's CRC right, and
// the inputs reach the decoder behind the checks.

#include <zlib.h>

#include "engine/format/png_format.h"
#include "tests/fuzz/image_read_fuzz.h"

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Chunks follow the 8-byte signature: length (4, big-endian), type (4),
// data, then the CRC-32 of type and data. A chunk that runs past the end
// stops the walk.
void fixChunkCrcs(std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::size_t length = bigEndian32(data + at);
    if (length > size - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, static_cast<uInt>(length + 4)));
    std::uint8_t* out = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

// libFuzzer's mutator; absent (and never called) where the corpus is only
// replayed.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize)
    __attribute__((weak));

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  (void)seed;  // LLVMFuzzerMutate draws from libFuzzer's own generator
  if (LLVMFuzzerMutate == nullptr) return size;
  size = LLVMFuzzerMutate(data, size, maxSize);
  fixChunkCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PngFormat device;
  return fuzzImageDevice(device, data, size);
}
