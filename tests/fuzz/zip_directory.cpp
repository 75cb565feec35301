// Feeds bytes to the archive device as an archive: end record search,
// central directory, local headers, then every entry read to its end with a
// few seeks, once as a mapped archive and once as one whose mapping failed
// (a buffered file, as the folder device then hands out). The second device
// holds the bytes twice, as two archives of one folder, so that equal names
// across archives and entries read in turns from one archive are covered.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/win32/buffered_file.h"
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

// At most the first 64 KiB of an entry, read in pieces of the given size
// alternating with reads of another entry of the archive (none when other
// is null); false when a read failed.
bool readUpTo64k(File* file, std::int32_t piece, File* other, std::string& out) {
  static std::uint8_t buffer[4096];
  out.clear();
  while (out.size() < 65536) {
    if (other != nullptr) other->read(buffer, 100);
    const std::int32_t got = file->read(buffer, piece);
    if (got < 0) return false;
    if (got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
  return true;
}

// Two entries of one archive read in turns, in small pieces, give the bytes
// the first gives when read alone in large ones: each keeps its own place in
// the archive they share, and the size of the pieces changes nothing.
void readInTurns(ZipFileDevice& device) {
  if (device.entryCount() < 2) return;
  const std::size_t last = device.entryCount() - 1;
  File* alone = device.openEntry(0);
  if (alone == nullptr) return;
  std::string expected;
  const bool whole = readUpTo64k(alone, 4096, nullptr, expected);
  alone->release();
  File* first = device.openEntry(0);
  File* second = device.openEntry(last);
  std::string turns;
  if (first != nullptr && second != nullptr && readUpTo64k(first, 61, second, turns) && whole)
    fuzz::check(turns == expected);
  if (first != nullptr) first->release();
  if (second != nullptr) second->release();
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
    readInTurns(*device);
    File* opened = device->open("a", 1);
    if (opened != nullptr) opened->release();
    device->release();
  }
  {
    auto* disk = new StringFile(String::fromBytes(bytes.get(), static_cast<std::uint32_t>(size)));
    auto* device = new ZipFileDevice;
    for (int copy = 0; copy < 2; ++copy) {
      // Each archive's place 0 is the first byte of the bytes.
      disk->seek(0);
      auto* archive = new BufferedFile;
      archive->attach(disk, 4096);
      device->addArchive(archive);
      archive->release();
    }
    disk->release();
    device->buildIndex();
    readEntries(*device);
    readInTurns(*device);
    device->release();
  }
  return 0;
}
