/*
 * Reads Targa pixels into a four-byte-per-pixel image and writes them back out uncompressed.
 * Reading checks the header, size and least possible data length before it allocates the image,
 * then one of two decoders fills it. Both decoders number pixels in file order and leave it to
 * Layout to find each one's place in memory, so neither deals with row or column direction. A
 * failure at any step releases what was made and returns null.
 */
#include "engine/format/targa_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/format/format_checks.h"
#include "engine/image/image32.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

using formatChecks::le16;

namespace {

constexpr const char* tgaSource = "format-tga";

// Where the file's pixels go: file row r, column c.
struct Layout {
  Image* image;
  std::int32_t width;
  std::int32_t height;
  bool topFirst;
  bool rightToLeft;

  // Turns a file-order index into an address. In a picture 4 wide and 3 high, index 2 is r 0, c 2:
  // stored bottom first it lands at y 2, x 2, and with rightToLeft at x 1. The width must not be
  // zero, which read ensures through its size check.
  std::uint8_t* pixel(std::int64_t index) const {
    std::int32_t r = static_cast<std::int32_t>(index / width);
    std::int32_t c = static_cast<std::int32_t>(index % width);
    std::int32_t y = topFirst ? r : height - 1 - r;
    std::int32_t x = rightToLeft ? width - 1 - c : c;
    return image->pixels() + std::int64_t{y} * image->pitch() + std::int64_t{x} * 4;
  }
};

// The file's blue, green, red order is kept. Three-byte pixels have no alpha to copy, so they
// become opaque.
void storePixel(std::uint8_t* to, const std::uint8_t* from, std::int32_t bytes) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
  to[3] = bytes == 4 ? from[3] : 255;
}

bool readPlain(BIStream& in, const Layout& layout, std::int32_t bytes) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width) * bytes);
  for (std::int32_t r = 0; r < layout.height; ++r) {
    in.read(row.data(), static_cast<std::int32_t>(row.size()));
    if (in.failed()) return false;
    const std::int64_t first = std::int64_t{r} * layout.width;
    for (std::int32_t c = 0; c < layout.width; ++c) storePixel(layout.pixel(first + c), &row[std::size_t(c) * bytes], bytes);
  }
  return true;
}

// The high bit of a packet byte marks a run, and the low seven bits hold the count less one: 0x83
// repeats one pixel four times, 0x03 is followed by four separate pixels. Counting over the whole
// picture lets a packet cross row ends.
bool readRunLength(BIStream& in, const Layout& layout, std::int32_t bytes) {
  ByteReader data(in);
  const std::int64_t total = std::int64_t{layout.width} * layout.height;
  std::uint8_t pixels[128 * 4];
  for (std::int64_t done = 0; done < total;) {
    std::uint8_t packet;
    if (!data.next(packet)) return false;
    // A packet is cut at the end of the picture.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>((packet & 0x7F) + 1, total - done));
    if (packet & 0x80) {
      if (!data.read(pixels, bytes)) return false;
      for (std::int32_t i = 0; i < n; ++i) storePixel(layout.pixel(done + i), pixels, bytes);
    } else {
      // The whole packet is read even when fewer pixels are stored; 128 pixels of 4 bytes just
      // fill the buffer.
      if (!data.read(pixels, ((packet & 0x7F) + 1) * bytes)) return false;
      for (std::int32_t i = 0; i < n; ++i) storePixel(layout.pixel(done + i), pixels + i * bytes, bytes);
    }
    done += n;
  }
  return true;
}

}  // namespace

Image* TargaFormat::read(BIStream& in) {
  std::uint8_t header[18];
  in.read(header, sizeof header);
  if (in.failed()) {
    reportWarning(tgaSource, __LINE__, "Cannot read tga header");
    return nullptr;
  }
  // Past this point the depth is 24 or 32, so bytes is 3 or 4, as the decoders' buffers need.
  if (!matches(header)) return nullptr;
  const std::int32_t width = le16(header + 12);
  const std::int32_t height = le16(header + 14);
  if (!formatChecks::acceptSize(width, height, tgaSource, "tga")) return nullptr;
  const std::int32_t bytes = header[16] / 8;
  const bool runLength = header[2] == 10;
  // The identification field comes first; a run-length packet holds at most
  // 128 pixels in 1 + bytes bytes.
  const std::int64_t pixels = std::int64_t{width} * height;
  // The run-length bound rounds up to full packets: 300 pixels at 3 bytes need at least 3 packets
  // of 4 bytes, 12 in all, against 900 uncompressed.
  const std::int64_t least = header[0] + (runLength ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes);
  if (!formatChecks::holds(in, least, tgaSource, "tga pixel data")) return nullptr;
  std::uint8_t identification[255];
  // Read only to move the stream on to the pixels; a one-byte length cannot exceed the buffer.
  if (header[0] > 0) in.read(identification, header[0]);
  if (in.failed()) {
    reportWarning(tgaSource, __LINE__, "tga pixel data ends early");
    return nullptr;
  }

  Image32* image = Image32::create(Point(width, height));
  if (image == nullptr) {
    reportWarning(tgaSource, __LINE__, "Cannot allocate a tga image of %d x %d", width, height);
    return nullptr;
  }
  bool complete = image->beginPixelAccess();
  if (complete) {
    Layout layout{image, width, height, (header[17] & 0x20) != 0, (header[17] & 0x10) != 0};
    complete = runLength ? readRunLength(in, layout, bytes) : readPlain(in, layout, bytes);
    image->endPixelAccess();
  }
  if (!complete) {
    reportWarning(tgaSource, __LINE__, "tga pixel data ends early");
    image->release();
    return nullptr;
  }
  return image;
}

std::int32_t TargaFormat::write(Image& image, BOStream& out, bool alpha) {
  using formatChecks::putLe16;
  const std::int32_t width = image.width();
  const std::int32_t height = image.height();
  if (!formatChecks::writableSize(width, height, 0xFFFF, tgaSource, "tga")) return 0;
  // Every pixel goes through the image's clipped read; holding the lock
  // over the whole write keeps its own locking to a count. A picture that
  // cannot be locked would read as zeros: nothing is written.
  ImageLock lock(&image);
  if (!lock.locked()) return 0;
  const std::int32_t start = out.tell();
  // The zeroed descriptor byte means bottom row first, left to right, which the loop below must
  // match.
  std::uint8_t header[18] = {};
  header[2] = 2;
  putLe16(header + 12, static_cast<std::uint32_t>(width));
  putLe16(header + 14, static_cast<std::uint32_t>(height));
  header[16] = alpha ? 32 : 24;
  out.write(header, sizeof header);

  const std::int32_t bytes = alpha ? 4 : 3;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bytes);
  for (std::int32_t y = height - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < width; ++x) {
      Color32 c = image.getPixelClipped(Point(x, y));
      std::uint8_t* to = &row[std::size_t(x) * bytes];
      to[0] = c.b;
      to[1] = c.g;
      to[2] = c.r;
      if (alpha) to[3] = c.a;
    }
    out.write(row.data(), static_cast<std::int32_t>(row.size()));
  }
  return out.tell() - start;
}

