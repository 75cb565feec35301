// Reads arbitrary bytes as a jpeg file; see image_read_fuzz.h.

#include "engine/format/jpeg_format.h"
#include "tests/fuzz/image_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static JpegFormat device;
  return fuzzImageDevice(device, data, size);
}
