#pragma once
// Reads back a compressed body (4-byte little-endian uncompressed count, then
// a zlib stream) from another File, starting where that file stands when the
// body is opened. The body comes from outside: corrupt data makes read answer
// -1, a body that ends early gives short reads and then 0.

#include <cstdint>
#include <vector>

#include "engine/file/file.h"

struct z_stream_s;

class UncompressFile : public File {
 public:
  UncompressFile() = default;
  ~UncompressFile() override;

  String className() const override { return "UncompressFile"; }

  // Closes what was open, then reads the length word from source, which is
  // retained until close. False for a null source, a buffer size below 1, a
  // zlib failure or a source that ends inside the length word.
  bool open(File* source, std::int32_t bufferSize);
  // Lets go of the source.
  void close();

  // -1 when the data is corrupt.
  std::int32_t read(void* buffer, std::int32_t count) override;
  // Never writable.
  std::int32_t write(const void* buffer, std::int32_t count) override;
  // Forward by inflating and dropping the bytes in between; backward by
  // starting again from the beginning of the body. Answers the position
  // reached, which is short of the one asked for when the body ends first.
  std::int32_t seek(std::int32_t position) override;
  // The count stored in the length word (-1 when it does not fit an int).
  std::int32_t size() override;
  // The uncompressed bytes delivered so far.
  std::int32_t tell() override;
  std::int32_t flush() override;

  // Whether the last zlib stream read has ended, its Adler-32 check passed.
  // A body cut inside its last bytes delivers every byte of its data and
  // then 0, like a whole one; only this tells the two apart.
  bool streamComplete() const { return streamComplete_; }

 private:
  bool isOpen() const { return source_ != nullptr && stream_ != nullptr; }
  // Empties the input and starts inflating again at the beginning of the
  // body.
  bool rewind();

  z_stream_s* stream_ = nullptr;
  File* source_ = nullptr;
  std::vector<std::uint8_t> input_;
  std::vector<std::uint8_t> scratch_;
  std::int32_t dataStart_ = 0;
  std::uint32_t storedSize_ = 0;
  // Set by corrupt data (or a source that cannot go back to the body); every
  // read fails until a rewind succeeds.
  bool failed_ = false;
  bool streamComplete_ = false;
};
