// Feeds arbitrary bytes to UncompressFile as a compressed body: reads in
// changing piece sizes through buffers of changing sizes, with seeks back and
// forward in between. Nothing may crash or touch memory outside the buffers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/uncompress_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The RamFile wants a writable block; the fuzzer's bytes are not ours.
  std::vector<std::uint8_t> block(data, data + size);
  std::int32_t length = static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 24));

  static const std::int32_t bufferSizes[] = {65536, 1, 3, 64, 4096};
  static const std::int32_t pieces[] = {1, 7, 4096, 100, 65536, 2};
  std::int32_t bufferSize = bufferSizes[size % (sizeof bufferSizes / sizeof bufferSizes[0])];

  auto* source = new RamFile;
  source->open(block.data(), length);
  {
    UncompressFile reader;
    if (reader.open(source, bufferSize)) {
      (void)reader.size();
      // Pieces are read into exactly sized buffers so that a read beyond
      // the count shows up under the address sanitizer.
      std::int64_t delivered = 0;
      for (int round = 0; round < 64 && delivered < (8 << 20); ++round) {
        std::int32_t piece = pieces[static_cast<std::size_t>(round) % (sizeof pieces / sizeof pieces[0])];
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece));
        std::int32_t got = reader.read(buffer.data(), piece);
        if (got < -1 || got > piece) __builtin_trap();
        if (got > 0) delivered += got;
        if (round == 5) reader.seek(reader.tell() / 2);
        if (round == 9) reader.seek(reader.tell() + 1000);
        if (round == 13) reader.seek(0);
        if (got <= 0 && round > 14) break;
      }
      (void)reader.getChar();
      reader.close();
    }
  }
  source->release();
  return 0;
}
