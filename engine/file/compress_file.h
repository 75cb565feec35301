#pragma once
// Writes a compressed body onto another File, starting wherever that file
// stands when the body is opened (so the caller may write its own header
// first): a 4-byte little-endian count of the uncompressed bytes, then one
// zlib stream. The count is written as 0 at open and patched by every flush;
// the body is complete only after flush or close.

#include <cstdint>
#include <vector>

#include "engine/file/file.h"

struct z_stream_s;

class CompressFile : public File {
 public:
  CompressFile() = default;
  ~CompressFile() override;

  String className() const override { return "CompressFile"; }

  // Closes what was open, then starts a body on target, which is retained
  // until close. False for a null target, a buffer size below 1, a zlib
  // failure or a target that does not take the length word.
  bool open(File* target, std::int32_t bufferSize);
  // Finishes the body (as flush) and lets go of the target.
  void close();
  // Changes the compression level of the running stream. 0 on success or
  // without a target, -1 when zlib refuses.
  int setLevel(int level);

  // Never readable.
  std::int32_t read(void* buffer, std::int32_t count) override;
  // Short when the target took less: going on with the rest continues the
  // stream where it stands. -1 once the stream has been finished by a flush
  // or the target has failed a write.
  std::int32_t write(const void* buffer, std::int32_t count) override;
  // Only forward: the gap is filled with zero bytes. -1 going backwards.
  std::int32_t seek(std::int32_t position) override;
  // Both answer the uncompressed count.
  std::int32_t size() override;
  std::int32_t tell() override;
  // Ends the zlib stream and patches the length word. Later writes fail; a
  // later flush only patches the length word again.
  std::int32_t flush() override;

 private:
  bool isOpen() const { return target_ != nullptr && stream_ != nullptr; }
  // Hands the produced part of the output buffer to the target: false when
  // the target took less (the rest is kept for the next try) or failed.
  bool writeOutput();
  // Overwrites the length word with the count and goes back to where the
  // target stood.
  bool patchLength();
  // Ends the deflate state and releases the target, without finishing.
  void teardown();

  z_stream_s* stream_ = nullptr;
  File* target_ = nullptr;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint8_t> output_;
  std::int32_t dataStart_ = 0;
  std::uint32_t count_ = 0;
  bool finished_ = false;
  // The target failed a write: what it holds of the stream is unknown, so
  // every later write and flush fails.
  bool targetFailed_ = false;
};
