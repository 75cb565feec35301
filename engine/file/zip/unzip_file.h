#pragma once
// Deflated archive entries: a read-only File that inflates a raw deflate
// stream (no zlib or gzip wrapper) from its source. UnzipFile reads the
// compressed bytes from the source through its own input buffer;
// UnzipFileRam takes them straight from a mapped archive.
//
// The position is the number of bytes produced so far. A forward seek
// inflates the skipped bytes into a scratch buffer shared by all unzip files;
// a backward seek starts again from the entry's first byte.
//
// An entry given a CRC-32 to check is checked when the bytes produced reach
// its size: a damaged entry fails that read.

#include <cstdint>
#include <memory>
#include <string>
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
  // Checks the entry whenever its bytes are produced to the end: the stream
  // must unpack to exactly the size, and when they were all read from the
  // first (none skipped by a seek), those bytes must have the CRC-32 crc.
  // Otherwise the read that finds it warns, naming the entry by what, and
  // answers -1, as do the reads after it until a seek goes back. Reads that
  // stop short of the end are not checked. A data error on the way warns
  // the same way. Until the next open.
  void checkAgainst(std::uint32_t crc, std::string what);

  // The bytes produced, at most up to the size; -1 on a data error, without
  // a source, or for a checked entry found damaged.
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
  // A pass through the entry from its first byte: nothing produced, the
  // check's CRC started afresh over every byte to come.
  void startPass();
  // Whether the stream, having produced the whole size, gives no byte more.
  bool endsAtTheSize();
  // A checked entry's check, once no more bytes come (at the size, or
  // short of it): false, after its warning, when the entry is damaged.
  bool passesCheck(bool streamEnded);

  std::unique_ptr<z_stream_s> inflater_;
  bool inflaterReady_ = false;
  File* source_ = nullptr;
  std::vector<std::uint8_t> input_;
  std::int32_t start_ = 0;
  std::int32_t size_ = 0;
  std::int64_t produced_ = 0;
  bool memory_ = false;
  // The check, when one was asked for: the CRC-32 the bytes must have, that
  // of the bytes produced so far, and what the warning names.
  bool checked_ = false;
  std::uint32_t expectedCrc_ = 0;
  std::uint32_t crc_ = 0;
  bool crcWhole_ = true;  // crc_ covers every byte produced: none was skipped
  std::string what_;
  // This pass through the entry found it damaged: a data error, or the
  // check at its end.
  bool damaged_ = false;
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
