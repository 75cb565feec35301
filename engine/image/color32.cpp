/*
 * Undoes blending over black for one colour and moves colour lists through binary streams. A list
 * travels as its count followed by the raw values. Reader and writer each pass the count through a
 * check first, so a bad count neither sizes a list nor reaches the stream.
 */
#include "engine/image/color32.h"

#include <algorithm>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

Color32 Color32::unpremultiply(std::uint8_t& alpha) const {
  if (alpha == 255) return *this;
  if (alpha == 0) return black;
  std::uint8_t strongest = std::max({r, g, b});
  // Must precede the lambda, which copies alpha. Afterwards no channel exceeds alpha: 64 under
  // alpha 128 gives 128, while a channel equal to alpha gives 256, cut to 255.
  if (strongest > alpha) alpha = strongest;
  auto channel = [alpha](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255, c * 256 / alpha));
  };
  return Color32{channel(b), channel(g), channel(r), 255};
}

bool acceptColorCount(BIStream& in, std::uint32_t count, std::uint32_t limit, const char* source) {
  // A count whose own read failed is refused without a warning.
  if (in.failed()) return false;
  if (count > limit) {
    reportWarning(source, __LINE__, "colour table of %u entries refused (at most %u)", count, limit);
    in.setState(Stream::fail);
    return false;
  }
  File* file = in.file();
  std::int32_t size = file->size();
  std::int32_t position = file->tell();
  if (size >= 0 && position >= 0) {
    // A character held back by a peek sits before the file position.
    std::int64_t left = std::int64_t{size} - position + 1;
    // Multiplied in 64 bits, as a large count times 4 would wrap in 32 and pass.
    if (std::int64_t{count} * 4 > left) {
      reportWarning(source, __LINE__, "colour table of %u entries runs past the end of its data", count);
      in.setState(Stream::fail);
      return false;
    }
  }
  return true;
}

bool writableColorCount(BOStream& out, std::size_t count, std::uint32_t limit, const char* source) {
  if (count <= limit) return true;
  reportWarning(source, __LINE__, "colour table of %zu entries cannot be written (at most %u)", count, limit);
  out.setState(Stream::fail);
  return false;
}

void writeColorList(BOStream& out, const std::vector<Color32>& colors) {
  if (!writableColorCount(out, colors.size(), maxColorListLength, "color32")) return;
  out << static_cast<std::uint32_t>(colors.size());
  // The count limit keeps the byte size at 262144 or less, well within int32.
  if (!colors.empty()) out.write(colors.data(), static_cast<std::int32_t>(colors.size() * 4));
}

void readColorList(BIStream& in, std::vector<Color32>& colors) {
  std::uint32_t count = 0;
  in >> count;
  if (!acceptColorCount(in, count, maxColorListLength, "color32")) {
    colors.clear();
    return;
  }
  colors.assign(count, Color32{});
  if (count > 0) in.read(colors.data(), static_cast<std::int32_t>(count * 4));
}
