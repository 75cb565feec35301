#pragma once
// A File over a descriptor of the system's file layer. The file owns the
// descriptor and closes it when its last reference goes.

#include <cstdint>

#include "engine/file/file.h"

class Win32File : public File {
 public:
  // Takes over the descriptor (-1 makes a file whose every operation fails).
  explicit Win32File(int descriptor) : descriptor_(descriptor) {}
  ~Win32File() override;

  String className() const override { return "Win32File"; }

  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t seek(std::int32_t position) override;
  std::int32_t seekRelative(std::int32_t offset) override;
  std::int32_t seekFromEnd(std::int32_t offset) override;
  std::int32_t size() override;
  std::int32_t tell() override;
  // Commits the descriptor to the disk.
  std::int32_t flush() override;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};
