/*
 * Converts between run-length encoded PCX data and 8-bit paletted images. Reading checks the
 * header, the size and the amount of data left before it allocates the image, then takes the rows,
 * a marker byte and 256 palette colours in that order from one reader. Writing emits the same
 * layout: a 128-byte header, rows encoded one at a time, then the marker and palette. Both
 * directions hold pixel access only while they touch pixel rows or write the file, and both report
 * failure through their result, null or 0.
 */
#include "engine/format/pcx_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/format/format_checks.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

using formatChecks::le16;

namespace {

constexpr const char* pcxSource = "format-pcx";
constexpr std::uint8_t paletteMarker = 12;
// A run's count sits in the low six bits of its first byte, which caps it at 63.
constexpr std::int32_t longestRun = 63;

// Decodes one row of bytesPerLine bytes, keeping the first width of them.
bool decodeRow(ByteReader& data, std::uint8_t* row, std::int32_t width, std::int32_t bytesPerLine) {
  std::int32_t produced = 0;
  while (produced < bytesPerLine) {
    std::uint8_t byte;
    if (!data.next(byte)) return false;
    std::int32_t count = 1;
    // The two top bits mark a count: 197 followed by 7 means five pixels of 7, while a byte below
    // 192 is itself one pixel. A count of 0 (byte 192) adds nothing to the row but still consumes
    // two bytes, so the loop cannot outlast the data.
    if (byte >= 192) {
      count = byte & 63;
      if (!data.next(byte)) return false;
    }
    // A run that passes the end of the row is cut there.
    std::int32_t end = std::min(produced + count, bytesPerLine);
    // Padding is decoded but not stored. With width 5 and 6 bytes per line, a run of 2 starting at
    // 4 stores one byte and moves on to 6. Without the test, a start past width would make the
    // length negative and, as a size_t, huge.
    if (produced < width) std::memset(row + produced, byte, static_cast<std::size_t>(std::min(end, width) - produced));
    produced = end;
  }
  return true;
}

}  // namespace

Image* PcxFormat::read(BIStream& in) {
  std::uint8_t header[128];
  in.read(header, sizeof header);
  if (in.failed()) {
    reportWarning(pcxSource, __LINE__, "Cannot read pcx header");
    return nullptr;
  }
  if (!matches(header)) return nullptr;
  // The corners are inclusive, so 0 and 319 give 320. The 64-bit subtraction leaves reversed
  // corners as a zero or negative size instead of wrapping.
  const std::int64_t width = std::int64_t{le16(header + 8)} - le16(header + 4) + 1;
  const std::int64_t height = std::int64_t{le16(header + 10)} - le16(header + 6) + 1;
  if (!formatChecks::acceptSize(width, height, pcxSource, "pcx")) return nullptr;
  if (header[65] != 1) {
    reportWarning(pcxSource, __LINE__, "pcx files with %u colour planes are not supported", header[65]);
    return nullptr;
  }
  // The rows of odd-width files carry a padding byte that bytes per line
  // counts.
  const std::int32_t bytesPerLine = std::max<std::int32_t>(le16(header + 66), static_cast<std::int32_t>(width));
  // Each run covers at most 63 bytes of a row; the palette follows.
  const std::int64_t least = height * ((bytesPerLine + longestRun - 1) / longestRun) + 1 + 768;
  if (!formatChecks::holds(in, least, pcxSource, "pcx data")) return nullptr;

  Image8Pal* image = Image8Pal::create(Point(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
  if (image == nullptr) {
    reportWarning(pcxSource, __LINE__, "Cannot allocate a pcx image of %lld x %lld", static_cast<long long>(width),
                  static_cast<long long>(height));
    return nullptr;
  }
  ByteReader data(in);
  bool complete = image->beginPixelAccess();
  if (complete) {
    for (std::int32_t y = 0; y < image->height() && complete; ++y) {
      complete = decodeRow(data, image->pixels() + std::int64_t{y} * image->pitch(), image->width(), bytesPerLine);
    }
    // A row that fails ends the loop through the flag rather than a return, so pixel access is
    // given back on that path too.
    image->endPixelAccess();
  }
  std::uint8_t marker = 0;
  if (!complete || !data.next(marker)) {
    reportWarning(pcxSource, __LINE__, "pcx pixel data ends early");
    image->release();
    return nullptr;
  }
  if (marker != paletteMarker) {
    reportWarning(pcxSource, __LINE__, "pcxFormat::read() - palette confirm was not 12");
    image->release();
    return nullptr;
  }
  std::uint8_t table[768];
  if (!data.read(table, sizeof table)) {
    reportWarning(pcxSource, __LINE__, "pcx palette ends early");
    image->release();
    return nullptr;
  }
  Palette* palette = image->palette();
  palette->resize(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    palette->setEntry(i, Color32::rgb(table[3 * i], table[3 * i + 1], table[3 * i + 2]));
  }
  return image;
}

std::int32_t PcxFormat::write(Image& image, BOStream& out) {
  using formatChecks::putLe16;
  const Palette* palette = image.palette();
  if (image.pixelFormat().bitsPerPixel != 8 || palette == nullptr) {
    reportWarning(pcxSource, __LINE__, "cannot save non 8bit pcx files");
    return 0;
  }
  const std::int32_t width = image.width();
  const std::int32_t height = image.height();
  // Xmax and Ymax (the sides less one) and the bytes per line are 16 bits.
  if (!formatChecks::writableSize(width, height, 0xFFFF, pcxSource, "pcx")) return 0;
  if (!image.beginPixelAccess()) return 0;
  const std::int32_t start = out.tell();

  std::uint8_t header[128] = {};
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  // The lower corner stays 0, so the upper one is the side less one, and read() adds the one back.
  putLe16(header + 8, static_cast<std::uint32_t>(width - 1));
  putLe16(header + 10, static_cast<std::uint32_t>(height - 1));
  putLe16(header + 12, 320);
  putLe16(header + 14, 240);
  header[65] = 1;
  putLe16(header + 66, static_cast<std::uint32_t>(width));
  out.write(header, sizeof header);

  // A row encodes to at most two bytes per pixel.
  std::vector<std::uint8_t> encoded(2 * static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = image.pixels() + std::int64_t{y} * image.pitch();
    std::size_t n = 0;
    for (std::int32_t x = 0; x < width;) {
      std::uint8_t value = row[x];
      std::int32_t run = 1;
      while (x + run < width && run < longestRun && row[x + run] == value) ++run;
      // A lone value above 191 would be read as a count, so it is written as a run of one: 200
      // becomes 193, 200. A hundred equal pixels split into runs of 63 and 37. Runs stop at the
      // row's end because x restarts with each row.
      if (run >= 2 || value > 191) {
        encoded[n++] = static_cast<std::uint8_t>(192 + run);
        encoded[n++] = value;
      } else {
        encoded[n++] = value;
      }
      x += run;
    }
    out.write(encoded.data(), static_cast<std::int32_t>(n));
  }

  // Every index as a pixel of the picture reads it: past a short palette
  // the padding black, and with no entries at all its grey level.
  std::uint8_t table[769] = {paletteMarker};
  for (std::uint32_t i = 0; i < 256; ++i) {
    Color32 c = palette->indexColor(static_cast<std::uint8_t>(i));
    table[1 + 3 * i] = c.r;
    table[2 + 3 * i] = c.g;
    table[3 + 3 * i] = c.b;
  }
  out.write(table, sizeof table);
  image.endPixelAccess();
  return out.tell() - start;
}
