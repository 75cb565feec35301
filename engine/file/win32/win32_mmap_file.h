#pragma once
// A whole disk file mapped read-only into memory and served as a RamFile:
// reads copy from the mapped view without system calls.

#include <cstddef>
#include <cstdint>

#include "engine/file/ram_file.h"

class Win32MmapFile : public RamFile {
 public:
  Win32MmapFile() = default;
  ~Win32MmapFile() override;

  String className() const override { return "Win32MmapFile"; }

  // Maps the whole file of the descriptor. Only a successful mapping takes
  // over the descriptor; after a failure (reported as a warning) it is still
  // the caller's, who may serve the file another way.
  bool open(int descriptor, std::uint32_t mode);
  // Unmaps the view and closes the descriptor.
  void close();

  // The view is read-only.
  std::int32_t write(const void* buffer, std::int32_t count) override;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
  void* mapAddress_ = nullptr;
  std::size_t mapLength_ = 0;
};
