// Reads arbitrary bytes as a pcx file; see image_read_fuzz.h.

#include "engine/format/pcx_format.h"
#include "tests/fuzz/image_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PcxFormat device;
  return fuzzImageDevice(device, data, size);
}
