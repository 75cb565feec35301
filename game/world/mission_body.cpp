/*
 * Brings a mission body into memory under one size limit. A body with a length word goes through
 * the inflater that openMissionBody has checked and is read for exactly that length; one without
 * runs through a zlib loop until the stream ends; a plain one is what remains of the file. Both
 * inflating readers empty the caller's vector first and again on failure, so false leaves no
 * partial body.
 */
#include "game/world/mission_body.h"

#include <algorithm>

#define ZLIB_CONST
#include <zlib.h>

#include "engine/file/file.h"
#include "engine/file/uncompress_file.h"
#include "engine/report/error_record.h"

namespace {

// The buffer the file is inflated through.
constexpr std::int32_t bodyInflateBufferSize = 65536;

}  // namespace

UncompressFile* openMissionBody(File& file) {
  auto* inflater = new UncompressFile;
  if (!inflater->open(&file, bodyInflateBufferSize)) {
    inflater->release();
    return nullptr;
  }
  // The length word, read by the inflater; -1 when it does not fit.
  const std::int64_t length = inflater->size();
  if (length < 0 || length > maxMissionBodySize) {
    reportWarning("world-mission", __LINE__, "mission body past %lld bytes refused",
                  static_cast<long long>(maxMissionBodySize));
    inflater->release();
    return nullptr;
  }
  return inflater;
}

bool inflateMissionBody(File& file, std::vector<std::uint8_t>& body) {
  body.clear();
  UncompressFile* inflater = openMissionBody(file);
  if (inflater == nullptr) return false;
  const std::int64_t length = inflater->size();
  bool whole = false;
  if (readInSteps(*inflater, length, body) == length) {
    // Exactly L: nothing may follow, and the stream's checksum must have
    // been read and passed.
    std::uint8_t extra = 0;
    whole = inflater->read(&extra, 1) == 0 && inflater->streamComplete();
  }
  inflater->release();
  if (!whole) body.clear();
  return whole;
}

bool inflateUnsizedMissionBody(File& file, std::vector<std::uint8_t>& body) {
  body.clear();
  z_stream stream{};
  if (inflateInit2(&stream, 15) != Z_OK) return false;
  std::vector<std::uint8_t> input(static_cast<std::size_t>(bodyInflateBufferSize));
  std::vector<std::uint8_t> output(static_cast<std::size_t>(bodyInflateBufferSize));
  bool ended = false;
  bool broken = false;
  while (!ended && !broken) {
    // Refilled only once used up: next_in points into this buffer, and an earlier read would
    // overwrite bytes not yet inflated.
    if (stream.avail_in == 0) {
      const std::int32_t got = file.read(input.data(), bodyInflateBufferSize);
      // The file ends, or fails, before the stream does.
      if (got <= 0) break;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = output.size() - stream.avail_out;
    // Tested before the append, so body never passes the limit; exactly 1 << 30 bytes still pass.
    if (static_cast<std::int64_t>(body.size() + produced) > maxMissionBodySize) {
      broken = true;
      break;
    }
    body.insert(body.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(produced));
    // Z_BUF_ERROR means no progress was possible; with the input used up, the next round reads
    // more. Any other result, such as a request for a preset dictionary, ends the loop as broken.
    if (result == Z_STREAM_END)
      ended = true;
    else if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_in == 0))
      broken = true;
  }
  inflateEnd(&stream);
  // A file that runs out leaves both flags false, hence the test of ended.
  if (!ended || broken) {
    body.clear();
    return false;
  }
  return true;
}

bool readPlainMissionBody(File& file, std::vector<std::uint8_t>& body) {
  const std::int32_t position = file.tell();
  const std::int32_t size = file.size();
  // The first two tests keep the subtraction from overflowing: position 200 of 1000 leaves 800
  // bytes.
  if (position < 0 || size < position || size - position > maxMissionBodySize) return false;
  return readInSteps(file, size - position, body) == size - position;
}
