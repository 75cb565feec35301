// Reads arbitrary bytes as a tga file; see image_read_fuzz.h.

#include "engine/format/targa_format.h"
#include "tests/fuzz/image_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TargaFormat device;
  return fuzzImageDevice(device, data, size);
}
