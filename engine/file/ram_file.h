#pragma once
// A File over a memory block that belongs to the caller. The block never
// grows: reads and writes are clamped to it, and the block must outlive the
// file.

#include <cstdint>

#include "engine/file/file.h"

class RamFile : public File {
 public:
  RamFile() = default;

  String className() const override { return "RamFile"; }

  // Attaches the caller's block at position 0. Always succeeds; a negative
  // size counts as an empty block.
  bool open(void* data, std::int32_t size);

  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  // The position is set even when the answer is -1 (past the end, or before
  // the start), so that a later seek can come back from there.
  std::int32_t seek(std::int32_t position) override;
  std::int32_t seekRelative(std::int32_t offset) override;
  std::int32_t seekFromEnd(std::int32_t offset) override;
  std::int32_t size() override { return size_; }
  std::int32_t tell() override { return position_; }
  std::int32_t flush() override { return 0; }

  // The block the file was opened on (null before open). Readers that can
  // take bytes in place, such as the archive device, use it to avoid a copy.
  const std::uint8_t* data() const { return data_; }

 protected:
  // How many bytes a transfer of count bytes may move from the position:
  // nothing while the position lies outside the block.
  std::int32_t transferable(std::int32_t count) const;
  // Sets a position computed in wide arithmetic and answers it, or -1 when it
  // lies outside 0..size.
  std::int32_t setPosition(std::int64_t position);

  std::uint8_t* data_ = nullptr;
  std::int32_t size_ = 0;
  std::int32_t position_ = 0;
};
