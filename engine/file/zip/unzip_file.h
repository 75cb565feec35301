#pragma once
// Deflated archive entries: a read-only File that inflates a raw deflate
// stream (no zlib or gzip wrapper) from its source. UnzipFile reads the
// compressed bytes from the source through its own input buffer;
// UnzipFileRam takes them straight from a mapped archive.
//
// The position is the number of bytes produced so far. A forward seek
// inflates the skipped bytes into a scratch buffer shared by all unzip files;
// a backward seek starts again from the entry's first byte.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/file/file.h"

class RamFile;
struct z_stream_s;

class UnzipFile : public File {
 public:
  // The size of the input buffer and of the shared scratch buffer.
  static constexpr std::int32_t bufferSize = 65536;

  UnzipFile();
  ~UnzipFile() override;

  String className() const override { return "UnzipFile"; }

  // Inflates from the source's current position on; size is the number of
  // bytes the stream unpacks to. false for a null source or a buffer size of
  // 0, or when the inflater cannot be made. Retains the source.
  bool open(File* source, std::int32_t size, std::int32_t inputBufferSize = bufferSize);
  void close();

  // The bytes produced, at most up to the size; -1 on a data error or
  // without a source.
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  // Answers the position reached, which falls short of the one asked when the
  // stream ends early; -1 without a source or for a negative position.
  std::int32_t seek(std::int32_t position) override;
  std::int32_t size() override { return size_; }
  std::int32_t tell() override { return static_cast<std::int32_t>(produced_); }
  std::int32_t flush() override { return 0; }

 protected:
  // Makes the inflater and takes the source: the part of opening both
  // variants share.
  bool openInflater(File* source, std::int32_t size);
  // Gives the inflater its input again from the entry's first byte.
  virtual void rewindInput();
  // Refills the inflater's input when it has none; false when no more input
  // can come.
  virtual bool refillInput();

  std::unique_ptr<z_stream_s> inflater_;
  bool inflaterReady_ = false;
  File* source_ = nullptr;
  std::vector<std::uint8_t> input_;
  std::int32_t start_ = 0;
  std::int32_t size_ = 0;
  std::int64_t produced_ = 0;
  bool memory_ = false;
};

class UnzipFileRam : public UnzipFile {
 public:
  UnzipFileRam() { memory_ = true; }

  // Inflates the mapped bytes of the archive from its current position on.
  // The inflater sees at most inputLength bytes, and never any beyond the
  // archive's end.
  bool open(RamFile* archive, std::int32_t size, std::int32_t inputLength);

 protected:
  void rewindInput() override;
  bool refillInput() override { return false; }

 private:
  const std::uint8_t* mapped_ = nullptr;
  std::int32_t mappedLength_ = 0;
};
