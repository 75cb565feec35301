// Feeds bytes to the archive device as an archive: end record search,
// central directory, local headers, then every entry read to its end with a
// few seeks, once as a mapped archive and once as one whose mapping failed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/zip/zip_file_device.h"
#include "engine/report/error_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::quiet;

void readEntries(ZipFileDevice& device) {
  static std::uint8_t buffer[8192];
  for (std::size_t i = 0; i < device.entryCount(); ++i) {
    File* file = device.openEntry(i);
    if (file == nullptr) continue;
    const std::int32_t size = file->size();
    std::int64_t total = 0;
    // Bounded work per entry: a hostile size can ask for gigabytes.
    for (int pieces = 0; pieces < 64; ++pieces) {
      const std::int32_t got = file->read(buffer, sizeof buffer);
      if (got <= 0) break;
      total += got;
      if (total > size) __builtin_trap();  // never more than the entry holds
    }
    file->seek(size / 2);
    file->read(buffer, 100);
    file->seek(1);
    file->read(buffer, 100);
    file->release();
    // A second open takes the remembered data offset.
    File* again = device.open(device.entry(i).name, 1);
    if (again != nullptr) again->release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  warningRecord.handler = quiet;
  if (size > (1u << 24)) return 0;
  // An exact copy, so that a read one byte past the archive is caught.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(bytes.get(), data, size);

  {
    auto* archive = new RamFile;
    archive->open(bytes.get(), static_cast<std::int32_t>(size));
    auto* device = new ZipFileDevice;
    device->addArchive(archive);
    archive->release();
    device->buildIndex();
    readEntries(*device);
    File* opened = device->open("a", 1);
    if (opened != nullptr) opened->release();
    device->release();
  }
  {
    auto* archive = new StringFile(String::fromBytes(bytes.get(), static_cast<std::uint32_t>(size)));
    auto* device = new ZipFileDevice;
    device->addArchive(archive);
    archive->release();
    device->buildIndex();
    readEntries(*device);
    device->release();
  }
  return 0;
}
