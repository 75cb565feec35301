/*
 * Decodes 8-bit and 24-bit Windows bitmaps into images and encodes images back. Reading gathers
 * the file header and either form of information header into one BmpHeader, checks the size, then
 * hands over to a palettised or a true-colour reader; both fill their new image through
 * filledImage, which holds the pixel access while the rows are read. Positions count from where
 * the stream stood on entry, so a bitmap may start anywhere in a stream. Writing produces
 * uncompressed rows, bottom row first.
 */
#include "engine/format/bmp_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/format/format_checks.h"
#include "engine/image/image24.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

using formatChecks::le16;
using formatChecks::le32;

namespace {

constexpr const char* source = "format-bmp";

// What the two header forms have in common.
struct BmpHeader {
  std::uint32_t dataOffset = 0;
  std::uint32_t headerSize = 0;
  // Sizes are kept in 64 bits so that negating a height of -2147483648 cannot overflow; acceptSize
  // then refuses the result.
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  bool core = false;
};

// Uncompressed rows are padded to a multiple of 4 bytes.
std::int64_t paddedRow(std::int64_t rowBytes) { return (rowBytes + 3) & ~std::int64_t{3}; }

// The image row that file row i goes to.
std::int32_t imageRow(std::int32_t i, std::int32_t height, bool topDown) { return topDown ? i : height - 1 - i; }

// seek takes a signed 32-bit position, while the start plus a 32-bit offset from the file can
// exceed that; such a position is refused instead of being cut to another place.
bool seekTo(BIStream& in, std::int64_t position) {
  if (position < 0 || position > 0x7FFFFFFF) return false;
  in.seek(static_cast<std::int32_t>(position));
  return !in.failed();
}

// Reads the rows of an uncompressed file into the locked image; false when
// the data ends early.
bool readPlainRows(BIStream& in, Image& image, std::int32_t rowBytes, bool topDown) {
  // Between 0 and 3, so scratch has room for it: a row of 5 bytes is padded to 8 and leaves 3.
  const std::int32_t padding = static_cast<std::int32_t>(paddedRow(rowBytes) - rowBytes);
  const std::int32_t height = image.height();
  std::uint8_t scratch[4];
  for (std::int32_t i = 0; i < height; ++i) {
    // Rows are placed by the image's own pitch, which need not equal the padded row length of the
    // file.
    std::uint8_t* row = image.pixels() + std::int64_t{imageRow(i, height, topDown)} * image.pitch();
    in.read(row, rowBytes);
    if (in.failed()) return false;
    // Some writers leave out the padding of the last row.
    if (padding > 0 && i + 1 < height) in.read(scratch, padding);
    if (in.failed()) return false;
  }
  return true;
}

// Decodes RLE8 data into the locked image, bottom row first. Runs and
// deltas that would leave the image are cut at its edge; decoding ends at
// the end-of-bitmap escape or when the rows are used up. False when the
// data ends before that.
bool readRle8(BIStream& in, Image& image) {
  const std::int32_t width = image.width();
  std::int32_t x = 0;
  std::int32_t y = image.height() - 1;
  std::uint8_t literal[256];
  while (y >= 0) {
    std::uint8_t pair[2];
    in.read(pair, 2);
    if (in.failed()) return false;
    std::uint8_t* row = image.pixels() + std::int64_t{y} * image.pitch();
    if (pair[0] != 0) {
      // x stays between 0 and width, so n is never negative. With width 10 and x at 8, a run of 5
      // writes 2 pixels and leaves x at 10; further runs in this row then write nothing until an
      // end of line resets x.
      std::int32_t n = std::min<std::int32_t>(pair[0], width - x);
      std::memset(row + x, pair[1], static_cast<std::size_t>(n));
      x += n;
      continue;
    }
    switch (pair[1]) {
      case 0:  // end of line
        x = 0;
        --y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // delta
        std::uint8_t delta[2];
        in.read(delta, 2);
        if (in.failed()) return false;
        x = std::min<std::int32_t>(x + delta[0], width);
        // This may carry y below 0; the loop then ends and the picture counts as complete. Pixels
        // that a delta passes over are not written.
        y -= delta[1];
        break;
      }
      default: {  // absolute run, padded to an even length
        std::int32_t count = pair[1];
        // The whole run is read with its pad byte even when only part of it fits, so that the next
        // pair starts at the right place. count is at most 255, so at most 256 bytes go into
        // literal.
        in.read(literal, count + (count & 1));
        if (in.failed()) return false;
        std::int32_t n = std::min(count, width - x);
        std::memcpy(row + x, literal, static_cast<std::size_t>(n));
        x += n;
        break;
      }
    }
  }
  return true;
}

// The image made for the file with its pixels read by readPixels(image)
// while they are accessed; null, with a warning, when it could not be made
// or the pixel data ends early.
template <typename Made, typename ReadPixels>
Image* filledImage(Made* image, std::int32_t width, std::int32_t height, ReadPixels readPixels) {
  if (image == nullptr) {
    reportWarning(source, __LINE__, "Cannot allocate a bmp image of %d x %d", width, height);
    return nullptr;
  }
  // Stays false when the pixel access is refused, so that case ends in the same warning and
  // release as short data.
  bool complete = false;
  if (image->beginPixelAccess()) {
    complete = readPixels(*image);
    image->endPixelAccess();
  }
  if (!complete) {
    reportWarning(source, __LINE__, "bmp pixel data ends early");
    image->release();
    return nullptr;
  }
  return image;
}

Image* readPalettised(BIStream& in, const BmpHeader& header, std::int32_t start) {
  if (header.compression > 1) return nullptr;
  const bool topDown = header.height < 0;
  const std::int32_t width = static_cast<std::int32_t>(header.width);
  const std::int32_t height = static_cast<std::int32_t>(topDown ? -header.height : header.height);
  if (topDown && header.compression == 1) {
    reportWarning(source, __LINE__, "bmp RLE8 data stored top-down refused");
    return nullptr;
  }

  // The palette follows the header as the file states its size.
  const std::int64_t entrySize = header.core ? 3 : 4;
  const std::uint32_t count = header.coloursUsed;
  if (count > Palette::maxEntries || !seekTo(in, std::int64_t{start} + 14 + header.headerSize)) {
    reportWarning(source, __LINE__, "Cannot read bmp palette of %u entries", count);
    return nullptr;
  }
  // The count was bounded above, before this product sizes an allocation: 256 entries take 768
  // bytes with the core header and 1024 otherwise.
  if (!formatChecks::holds(in, count * entrySize, source, "bmp palette")) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * entrySize));
  in.read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  if (in.failed()) {
    reportWarning(source, __LINE__, "Cannot read bmp palette of %u entries", count);
    return nullptr;
  }
  auto* palette = new Palette;
  // Filled out to 256 entries so that each 8-bit pixel value has one. Those past the file's count
  // become all zero, alpha included, while entries from the file get alpha 255.
  palette->resize(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    Color32 colour{0, 0, 0, 0};
    if (i < count) {
      const std::uint8_t* e = &bytes[i * entrySize];
      colour = Color32{e[0], e[1], e[2], 255};
    }
    palette->setEntry(i, colour);
  }

  if (header.compression == 0) {
    // The padding of the last row is not demanded, since readPlainRows does without it: 5 x 3
    // pixels need 8 + 8 + 5 = 21 bytes.
    const std::int64_t need = paddedRow(width) * height - (paddedRow(width) - width);
    if (!seekTo(in, std::int64_t{start} + header.dataOffset)) {
      palette->release();
      reportWarning(source, __LINE__, "Cannot read bmp pixel data");
      return nullptr;
    }
    if (!formatChecks::holds(in, need, source, "bmp pixel data")) {
      palette->release();
      return nullptr;
    }
  } else if (!formatChecks::holds(in, 2, source, "bmp pixel data")) {
    palette->release();
    return nullptr;
  }

  Image8Pal* image = Image8Pal::create(Point(width, height), palette);
  palette->release();
  return filledImage(image, width, height, [&](Image8Pal& pixels) {
    return header.compression == 0 ? readPlainRows(in, pixels, width, topDown) : readRle8(in, pixels);
  });
}

Image* readTrueColour(BIStream& in, const BmpHeader& header, std::int32_t start) {
  const bool topDown = header.height < 0;
  const std::int32_t width = static_cast<std::int32_t>(header.width);
  const std::int32_t height = static_cast<std::int32_t>(topDown ? -header.height : header.height);
  const std::int64_t rowBytes = std::int64_t{width} * 3;
  // The same sum with three bytes per pixel: for 3 x 2 pixels a row is 9 bytes padded to 12, so 12
  // + 9 = 21 bytes must be there.
  const std::int64_t need = paddedRow(rowBytes) * height - (paddedRow(rowBytes) - rowBytes);
  if (!seekTo(in, std::int64_t{start} + header.dataOffset)) {
    reportWarning(source, __LINE__, "Cannot read bmp pixel data");
    return nullptr;
  }
  if (!formatChecks::holds(in, need, source, "bmp pixel data")) return nullptr;
  return filledImage(Image24::create(Point(width, height)), width, height, [&](Image24& pixels) {
    return readPlainRows(in, pixels, static_cast<std::int32_t>(rowBytes), topDown);
  });
}

}  // namespace

Image* BmpFormat::read(BIStream& in) {
  const std::int32_t start = in.tell();
  std::uint8_t fileHeader[14];
  in.read(fileHeader, sizeof fileHeader);
  if (in.failed() || start < 0) {
    reportWarning(source, __LINE__, "Cannot read bmp header");
    return nullptr;
  }
  BmpHeader header;
  header.dataOffset = le32(fileHeader + 10);

  std::uint8_t info[40];
  // The first four bytes give the header's own length, which decides how the rest is laid out, so
  // they are read alone.
  in.read(info, 4);
  if (in.failed()) {
    reportWarning(source, __LINE__, "Cannot read bmp info header");
    return nullptr;
  }
  header.headerSize = le32(info);
  if (header.headerSize == 12) {
    in.read(info + 4, 8);
    if (in.failed()) {
      reportWarning(source, __LINE__, "Cannot read core os2 bmp header");
      return nullptr;
    }
    header.core = true;
    // The core header's sides are unsigned 16-bit values, so such a file is never taken as
    // top-down.
    header.width = le16(info + 4);
    header.height = le16(info + 6);
    header.planes = le16(info + 8);
    header.bits = le16(info + 10);
    header.coloursUsed = 256;
  } else if (header.headerSize < 40) {
    return nullptr;
  } else {
    // Of a longer header only the first 40 bytes are read; the palette is located through
    // headerSize, which steps over the rest.
    in.read(info + 4, 36);
    if (in.failed()) {
      reportWarning(source, __LINE__, "Cannot read bmp info header");
      return nullptr;
    }
    header.width = static_cast<std::int32_t>(le32(info + 4));
    // The cast to a signed 32-bit value comes before the widening; without it a negative height
    // would turn into a huge positive one and be refused.
    header.height = static_cast<std::int32_t>(le32(info + 8));
    header.planes = le16(info + 12);
    header.bits = le16(info + 14);
    header.compression = le32(info + 16);
    header.coloursUsed = le32(info + 32);
    // A stored 0 stands for the full 256 entries.
    if (header.coloursUsed == 0) header.coloursUsed = 256;
  }

  if (header.planes != 1 || (header.bits != 8 && header.bits != 24)) return nullptr;
  // A top-down file gives its height as a negative number.
  if (!formatChecks::acceptSize(header.width, header.height < 0 ? -header.height : header.height, source, "bmp")) {
    return nullptr;
  }
  return header.bits == 8 ? readPalettised(in, header, start) : readTrueColour(in, header, start);
}

std::int32_t BmpFormat::write(Image& image, BOStream& out) {
  using formatChecks::putLe16;
  using formatChecks::putLe32;
  const std::int32_t width = image.width();
  const std::int32_t height = image.height();
  if (!formatChecks::writableSize(width, height, std::numeric_limits<std::int32_t>::max(), source, "bmp"))
    return 0;
  const std::int32_t start = out.tell();
  // From here on the access has to be ended on every way out; a new early return below would need
  // its own endPixelAccess.
  if (!image.beginPixelAccess()) return 0;
  const Palette* palette = image.palette();
  const bool palettised = image.pixelFormat().bitsPerPixel == 8 && palette != nullptr && palette->count() > 0;
  const std::uint32_t entries = palettised ? std::min<std::uint32_t>(palette->count(), 256) : 0;
  const std::int64_t rowBytes = palettised ? width : std::int64_t{width} * 3;
  const std::uint32_t padded = static_cast<std::uint32_t>(paddedRow(rowBytes));
  // 54 is the 14-byte file header plus the 40-byte information header; a palette of 256 entries
  // puts the pixels at 54 + 1024 = 1078.
  const std::uint32_t dataOffset = 54 + 4 * entries;

  std::uint8_t header[54] = {};
  header[0] = 'B';
  header[1] = 'M';
  putLe32(header + 2, padded * static_cast<std::uint32_t>(height) + dataOffset);
  putLe32(header + 10, dataOffset);
  putLe32(header + 14, 40);
  putLe32(header + 18, static_cast<std::uint32_t>(width));
  putLe32(header + 22, static_cast<std::uint32_t>(height));
  putLe16(header + 26, 1);
  putLe16(header + 28, palettised ? 8 : 24);
  putLe32(header + 38, 2800);
  putLe32(header + 42, 2100);
  putLe32(header + 46, entries);
  putLe32(header + 50, entries);
  out.write(header, sizeof header);

  // Starts zeroed, and only its first rowBytes are overwritten, so the padding goes out as zeros
  // with each row.
  std::vector<std::uint8_t> row(padded, 0);
  if (palettised) {
    // Four bytes per entry; the fourth is left at zero.
    std::vector<std::uint8_t> table(4 * std::size_t{entries}, 0);
    for (std::uint32_t i = 0; i < entries; ++i) {
      Color32 c = palette->entry(i);
      table[4 * i] = c.b;
      table[4 * i + 1] = c.g;
      table[4 * i + 2] = c.r;
    }
    out.write(table.data(), static_cast<std::int32_t>(table.size()));
    // The positive height in the header declares the bottom row first, so the rows go out from
    // last to first.
    for (std::int32_t y = height - 1; y >= 0; --y) {
      std::memcpy(row.data(), image.pixels() + std::int64_t{y} * image.pitch(), static_cast<std::size_t>(width));
      out.write(row.data(), static_cast<std::int32_t>(padded));
    }
  } else {
    for (std::int32_t y = height - 1; y >= 0; --y) {
      for (std::int32_t x = 0; x < width; ++x) {
        Color32 c = image.getPixel(Point(x, y));
        row[3 * std::size_t(x)] = c.b;
        row[3 * std::size_t(x) + 1] = c.g;
        row[3 * std::size_t(x) + 2] = c.r;
      }
      out.write(row.data(), static_cast<std::int32_t>(padded));
    }
  }
  image.endPixelAccess();
  return out.tell() - start;
}
