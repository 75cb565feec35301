#pragma once
// A buffer in front of another File. Every disk file the folder device opens
// normally is one of these over a Win32File, so sequential reads and writes
// cost one call of the source per buffer.
//
// File position 0 is the source's position at the moment it was attached
// (the base), so a buffered file can serve a stretch of a larger file.
// Reads and writes may be mixed freely: bytes written into the buffer reach
// the source, at their own offset, before the buffer is refilled or moved.
// The source is positioned before every transfer, so several buffered files
// may share one source.

#include <cstdint>
#include <vector>

#include "engine/file/file.h"

class BufferedFile : public File {
 public:
  BufferedFile() = default;
  // Flushes and lets go of the source.
  ~BufferedFile() override;

  String className() const override { return "BufferedFile"; }

  // Closes any previous source, then retains this one. The position becomes
  // startPosition, the base the source's current position, and the buffer
  // bufferSize bytes. A length of 0 or more bounds the file: it ends that
  // many bytes after the base whatever the source's size (reads and writes
  // stop there). False for a null source or a buffer size below 1.
  bool attach(File* source, std::int32_t bufferSize, std::int32_t startPosition = 0,
              std::int32_t length = -1);
  // Flushes, releases the source and clears the state.
  void close();

  // Every operation answers -1 while no source is attached.
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  // Positioning only moves the file position; the source is sought at the
  // next transfer. Negative positions are refused.
  std::int32_t seek(std::int32_t position) override;
  std::int32_t seekRelative(std::int32_t offset) override;
  std::int32_t seekFromEnd(std::int32_t offset) override;
  // The bound when there is one, else the source's size past the base,
  // counting bytes still waiting in the buffer.
  std::int32_t size() override;
  std::int32_t tell() override;
  // Writes pending bytes to the source: 0, or -1 when they could not all be
  // written (they stay pending).
  std::int32_t flush() override;

  File* source() const { return source_; }
  std::int32_t base() const { return base_; }

 private:
  // Sends pending bytes to the source at their offset; the buffer is then
  // empty at its old end. Without pending bytes the buffered bytes stay.
  bool writeOut();
  bool seekSource(std::int32_t position);
  // count cut so that the transfer stays inside the bound and the 32-bit
  // position range.
  std::int32_t transferable(std::int32_t count) const;

  File* source_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::int32_t bufferStart_ = 0;  // file position of the first buffered byte
  std::int32_t bufferEnd_ = 0;    // file position after the last buffered byte
  std::int32_t position_ = 0;
  std::int32_t base_ = 0;
  std::int32_t length_ = -1;  // the bound, or -1
  bool written_ = false;      // the buffer holds bytes the source has not seen
};
