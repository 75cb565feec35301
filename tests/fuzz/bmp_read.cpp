// Reads arbitrary bytes as a bmp file; see image_read_fuzz.h.

#include "engine/format/bmp_format.h"
#include "tests/fuzz/image_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static BmpFormat device;
  return fuzzImageDevice(device, data, size);
}
