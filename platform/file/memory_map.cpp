/*
 * Maps a descriptor's whole file for reading and records in a Mapping what unmap needs; on failure
 * only failedStep is written.
 */
#include "platform/file/memory_map.h"

#include <sys/mman.h>

#include "platform/file/disk_file.h"
#include "platform/file/file_faults.h"

namespace plat {

bool mapReadOnly(int fd, const std::uint8_t*& data, std::int32_t& size, Mapping& mapping, int& failedStep) {
  failedStep = mapStepNone;
  FileFaults& faults = fileFaults();
  // Each forced failure uses up one count; a failMapStep other than mapStepObject reports
  // mapStepView.
  if (faults.failMaps > 0) {
    --faults.failMaps;
    failedStep = faults.failMapStep == mapStepObject ? mapStepObject : mapStepView;
    return false;
  }
  int length = fileLength(fd);
  // mmap rejects length 0, so an empty file stops here as mapStepObject, not mapStepView.
  if (length <= 0) {
    failedStep = mapStepObject;
    return false;
  }
  void* address = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) {
    failedStep = mapStepView;
    return false;
  }
  mapping.address = address;
  mapping.length = static_cast<std::size_t>(length);
  data = static_cast<const std::uint8_t*>(address);
  size = length;
  return true;
}

void unmap(Mapping& mapping) {
  if (mapping.address != nullptr) ::munmap(mapping.address, mapping.length);
  // The address is null again, so a second unmap does nothing.
  mapping = Mapping();
}

}  // namespace plat
