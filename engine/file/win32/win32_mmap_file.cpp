/*
 * Maps the descriptor's file and hands the view to RamFile, which does the reading from then on.
 * open takes ownership as its last step and close undoes it, so the members describe either a
 * complete mapping or none.
 */
#include "engine/file/win32/win32_mmap_file.h"

#include "engine/report/error_record.h"
#include "platform/file/disk_file.h"
#include "platform/file/memory_map.h"

Win32MmapFile::~Win32MmapFile() { close(); }

bool Win32MmapFile::open(int descriptor, std::uint32_t mode) {
  // Any earlier mapping is gone even if this call then fails.
  close();
  // The descriptor is the system's handle here; only a bad one has none.
  if (descriptor < 0) {
    reportWarning("win32_mmap_file", 25, "_getOsfhandle() failed");
    return false;
  }
  // Modes 2, 3 and 6 carry this bit and are turned away before anything is mapped.
  if (mode & 2) {
    reportWarning("win32_mmap_file", 32, "Memory mapped write currently unsupported");
    return false;
  }
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  plat::Mapping mapping;
  int failedStep = plat::mapStepNone;
  if (!plat::mapReadOnly(descriptor, data, size, mapping, failedStep)) {
    if (failedStep == plat::mapStepView) {
      reportWarning("win32_mmap_file", 64, "Failed MapViewOfFile()");
    } else {
      reportWarning("win32_mmap_file", 49, "Failed CreateFileMapping()");
    }
    return false;
  }
  // Stored only now: after a failure descriptor_ is still -1, so releasing this object cannot
  // close a descriptor the caller goes on using.
  descriptor_ = descriptor;
  mapAddress_ = mapping.address;
  mapLength_ = mapping.length;
  // RamFile never writes through this pointer: write is refused above it.
  RamFile::open(const_cast<std::uint8_t*>(data), size);
  return true;
}

void Win32MmapFile::close() {
  if (mapAddress_ != nullptr) {
    plat::Mapping mapping;
    mapping.address = mapAddress_;
    mapping.length = mapLength_;
    plat::unmap(mapping);
    mapAddress_ = nullptr;
    mapLength_ = 0;
  }
  if (descriptor_ >= 0) {
    plat::fileClose(descriptor_);
    descriptor_ = -1;
  }
  // Takes the pointer into the unmapped view away from RamFile.
  RamFile::open(nullptr, 0);
}

std::int32_t Win32MmapFile::write(const void* buffer, std::int32_t count) {
  (void)buffer;
  (void)count;
  return -1;
}
