/*
 * Reads, writes, checks, decodes and draws pictures stored as palette runs. A record's run bytes
 * are kept as they arrive; buildZarRowIndex walks them on first use and leaves the offset where
 * each row begins, then the end of the last row. decodeRow and the pixel loops are handed those
 * offsets, so getPixel, createImage32WithAlpha and copyTo call buildZarRowIndex before they touch
 * a run. Code that changes runData_ must also reset or refill the index and call takeGeometry
 * afterwards, because the pixel pointer aims into that vector.
 */
#include "engine/image/image_zar.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/file/file.h"
#include "engine/image/image32.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/image/zar_pixel_loops.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

PixelFormat zarFormat() {
  PixelFormat format;
  format.name = "zar";
  return format;
}

// Run data of a stream whose size is unknown is read in blocks of this size,
// so that a hostile size field cannot allocate more than the stream holds.
constexpr std::uint32_t runDataBlock = 1u << 16;

}  // namespace

ImageZAR::ImageZAR() : Image(zarFormat(), Point(0, 0)) { setPixelPointer(nullptr, 0); }

// The default constructor runs first and the result of encodeImage is dropped, so a failed
// conversion shows only as a 0 by 0 picture.
ImageZAR::ImageZAR(Image* image, bool alphaOption) : ImageZAR() { encodeImage(image, alphaOption); }

ImageZAR::ImageZAR(Image* image, Image* alpha, bool removeAlphaBlack) : ImageZAR() {
  encodeImageWithAlpha(image, alpha, removeAlphaBlack);
}

ImageZAR::~ImageZAR() = default;

std::uint32_t ImageZAR::memoryUsage() const {
  // The row index is left out, so the figure stays the same when a first draw builds it.
  std::uint32_t bytes = 16 + pixelFormat().memoryUsage() + static_cast<std::uint32_t>(runData_.size());
  if (palette() != nullptr) bytes += palette()->memoryUsage();
  return bytes;
}

void ImageZAR::clearImage() {
  runData_.clear();
  rowOffsets_.clear();
  indexState_ = IndexState::unbuilt;
  shadowIndex_ = 0;
  // Comes last, so that the pixel pointer is taken from the emptied vector and becomes null.
  takeGeometry(Point(0, 0));
}

void ImageZAR::takeGeometry(Point size) {
  // The encoder reserves the worst case and a read of unknown length grows
  // block by block; the picture keeps only the bytes of its runs, the ones
  // memoryUsage counts and the image cache budgets by. Before the pixel
  // pointer is taken: giving the room back moves the bytes.
  if (runData_.capacity() != runData_.size()) runData_.shrink_to_fit();
  setGeometry(zarFormat(), size);
  setPixelPointer(runData_.empty() ? nullptr : runData_.data(), 0);
}

// --- Reading and writing.

void ImageZAR::read(BIStream& stream) {
  BinaryHeader header;
  header.read(stream);
  // Tested before any member changes, so a foreign record leaves the old picture whole.
  if (!(header.tag == String("<zar>")) || header.version < 2 || header.version > 4) {
    reportWarning("image_zar", __LINE__, "Unknown zar file type");
    stream.setState(Stream::fail);
    return;
  }
  auto* fresh = new Palette;
  setPalette(fresh);
  // Gives up the local reference; the one the picture holds keeps fresh alive for the read below.
  fresh->release();
  shadowIndex_ = 0;

  std::int32_t width = 0;
  std::int32_t height = 0;
  stream >> width >> height;
  // A record cut inside its size gets the one warning below instead.
  if ((width < 1 || height < 1) && !stream.failed())
    reportWarning("image_zar", __LINE__, "Incorrect image size");

  std::uint8_t hasPalette = 0;
  stream >> hasPalette;
  if (hasPalette != 0) {
    fresh->read(stream);
    // Versions 2 and 3 store no such byte, so their shadow colour stays entry 0 as set above.
    if (header.version >= 4) stream >> shadowIndex_;
  }

  std::uint32_t size = 0;
  stream >> size;
  // A true answer from readRunData means only that it gave no warning; whether the bytes arrived
  // is told by the stream state, tested below.
  const bool refused = !readRunData(stream, size);

  rowOffsets_.clear();
  indexState_ = IndexState::unbuilt;
  takeGeometry(Point(width, height));
  if (stream.failed()) {
    // The caller sees the stream fail; whatever arrived is never drawn.
    if (!refused) reportWarning("image_zar", __LINE__, "ZAR record ends early");
    runData_.clear();
    takeGeometry(Point(width, height));
    // Set after the size is restored. Left unbuilt, the first draw would walk the empty runs and
    // warn a second time about the same record.
    indexState_ = IndexState::invalid;
  }
}

bool ImageZAR::readRunData(BIStream& stream, std::uint32_t size) {
  runData_.clear();
  if (stream.failed() || size == 0) return true;
  // Run offsets are 32-bit, and no stream holds more than that.
  if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    reportWarning("image_zar", __LINE__, "ZAR run data of %u bytes refused", size);
    stream.setState(Stream::fail);
    return false;
  }
  File* file = stream.file();
  // Without a file both figures are -1, and a negative one sends the read to the block loop at the
  // end.
  const std::int32_t fileSize = file != nullptr ? file->size() : -1;
  const std::int32_t position = file != nullptr ? file->tell() : -1;
  if (fileSize >= 0 && position >= 0) {
    // A character held back by a peek sits before the file position.
    const std::int64_t left = std::int64_t{fileSize} - position + 1;
    // With a file size of 100 and a position of 41, left is 60: a size of 60 is read, 61 is
    // refused. The test precedes the resize, so a false size costs no memory.
    if (std::int64_t{size} > left) {
      reportWarning("image_zar", __LINE__, "ZAR run data of %u bytes runs past the end of its data", size);
      stream.setState(Stream::fail);
      return false;
    }
    runData_.resize(size);
    stream.read(runData_.data(), static_cast<std::int32_t>(size));
    return true;
  }
  // Size unknown: grow block by block while the bytes keep coming.
  std::uint32_t done = 0;
  // A size of 150000 is read as 65536, 65536 and 18928 bytes, and the vector grows only after the
  // block before it has arrived.
  while (done < size) {
    const std::uint32_t chunk = std::min(runDataBlock, size - done);
    runData_.resize(done + chunk);
    stream.read(runData_.data() + done, static_cast<std::int32_t>(chunk));
    // Still true, as no warning was given here; read reports the short record and drops the
    // partial bytes.
    if (stream.failed()) return true;
    done += chunk;
  }
  return true;
}

void ImageZAR::write(BOStream& stream) const { writeRecord(stream, palette() != nullptr); }

void ImageZAR::writeWithoutPalette(BOStream& stream) const { writeRecord(stream, false); }

// withPalette may be true only when the picture has a palette, since it is used below without a
// test; write passes exactly that condition.
void ImageZAR::writeRecord(BOStream& stream, bool withPalette) const {
  BinaryHeader("<zar>", writtenVersion).write(stream);
  stream << width() << height();
  if (width() < 1 || height() < 1) {
    reportWarning("image_zar", __LINE__, "Incorrect image size");
    stream.setState(Stream::fail);
    return;
  }
  const std::uint8_t hasPalette = withPalette ? 1 : 0;
  stream << hasPalette;
  if (hasPalette != 0) {
    palette()->write(stream);
    stream << shadowIndex_;
  }
  stream << static_cast<std::uint32_t>(runData_.size());
  // The cast cannot overflow: readRunData and encodeZarRuns both refuse data beyond the 32-bit
  // signed range.
  if (!runData_.empty()) stream.write(runData_.data(), static_cast<std::int32_t>(runData_.size()));
}

// --- The row index.

bool ImageZAR::buildZarRowIndex() const {
  // Both outcomes are remembered, so the walk and its warning happen once until new runs set the
  // state back to unbuilt.
  if (indexState_ != IndexState::unbuilt) return indexState_ == IndexState::valid;
  rowOffsets_.clear();
  const std::int32_t w = width();
  const std::int32_t h = height();
  if (w < 1 || h < 1) {
    // Reading warned about the size already; nothing of it can be drawn.
    indexState_ = IndexState::invalid;
    return false;
  }
  const std::uint8_t* data = runData_.data();
  const std::int64_t size = static_cast<std::int64_t>(runData_.size());
  // Every row holds at least one run byte, so the index never outgrows the
  // data whatever height the record claims.
  rowOffsets_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(h, size) + 1));
  rowOffsets_.push_back(0);
  std::int64_t at = 0;
  enum class Problem { none, dataEnds, bytesOutside, pastEdge };
  Problem problem = Problem::none;
  std::int32_t row = 0;
  for (; row < h; ++row) {
    // For width 5, byte 0x0D is 3 opaque pixels with 3 index bytes and 0x08 is 2 transparent
    // pixels with none. The sum reaches 5 after 5 bytes, and the next row starts there. A count-0
    // byte adds nothing and the walk goes on; one that follows a full row is taken as the start of
    // the next row.
    std::int64_t sum = 0;
    while (sum < w) {
      if (at >= size) {
        problem = Problem::dataEnds;
        break;
      }
      const std::uint8_t b = data[at++];
      const std::int32_t count = b >> 2;
      const std::int64_t payload = std::int64_t{count} * zarRunStride(b & 3);
      // Compared with what is left before at moves, so at never passes size.
      if (payload > size - at) {
        problem = Problem::bytesOutside;
        break;
      }
      at += payload;
      sum += count;
    }
    if (problem != Problem::none) break;
    // Runs may not cross rows: for width 5, two runs of 3 add up to 6 and the picture is rejected.
    // A sum below the width cannot get here, because the loop leaves early only with a problem
    // set.
    if (sum > w) {
      problem = Problem::pastEdge;
      break;
    }
    rowOffsets_.push_back(static_cast<std::int32_t>(at));
  }
  if (problem != Problem::none) {
    if (problem == Problem::pastEdge) {
      reportWarning("image_zar", __LINE__, "ZAR run went past edge of image");
    } else if (problem == Problem::dataEnds) {
      reportWarning("image_zar", __LINE__, "ZAR run data ends in row %d of %d", static_cast<int>(row),
                    static_cast<int>(h));
    } else {
      reportWarning("image_zar", __LINE__, "ZAR run bytes pass the end of the data in row %d of %d",
                    static_cast<int>(row), static_cast<int>(h));
    }
    // Drops the offsets of the good rows before the fault, so rowOffsets() is empty for an invalid
    // picture.
    rowOffsets_.clear();
    indexState_ = IndexState::invalid;
    return false;
  }
  indexState_ = IndexState::valid;
  return true;
}

// --- Decoding.

void ImageZAR::decodeRow(std::int32_t y, std::int32_t x0, std::int32_t x1, Color32* out) const {
  // Needs a palette, a valid row index, y inside the picture and 0 <= x0 < x1 <= width; the
  // callers check these. out receives x1 - x0 colours.
  const Color32* colours = palette()->colors();
  const Color32 shadow = colours[shadowIndex_];
  const std::uint8_t* data = runData_.data();
  // With runs of 3 opaque and 2 transparent pixels, x0 = 1 and x1 = 5, the seek lands on the
  // second index with count 2. The loop writes 2 colours, steps over 2 bytes, reads the next run
  // byte and writes 2 zero colours.
  ZarRunPosition at = seekZarRun(data + rowOffsets_[y], data + rowOffsets_[y + 1], x0);
  const std::uint8_t* p = at.bytes;
  std::int32_t kind = at.kind;
  std::int32_t count = at.count;
  std::int32_t left = x1 - x0;
  if (kind < 0) return;
  for (;;) {
    const std::int32_t n = std::min(count, left);
    for (std::int32_t i = 0; i < n; ++i) {
      Color32 c{};
      switch (kind) {
        case 1:
          c = colours[p[i]];
          // Replaces whatever alpha the palette entry carries; an opaque run stores none of its
          // own.
          c.a = 255;
          break;
        case 2:
          c = colours[p[2 * i]];
          c.a = p[2 * i + 1];
          break;
        case 3:
          c = shadow;
          c.a = p[i];
          break;
        default:
          break;
      }
      out[i] = c;
    }
    out += n;
    left -= n;
    // Must leave before the next run byte is read: after the last run of the last row there may be
    // none.
    if (left == 0) return;
    // Pixels are still owed here, so n was the whole of count and p moves exactly to the next run
    // byte.
    p += std::int64_t{count} * zarRunStride(kind);
    // Has no end test of its own; the index check proved that the row's runs add up to the width,
    // so while pixels are owed another run with a count follows.
    do {
      const std::uint8_t b = *p++;
      count = b >> 2;
      kind = b & 3;
    } while (count == 0);
  }
}

Color32 ImageZAR::getPixel(Point p) const {
  // The bounds test also keeps p.y inside the row offsets that decodeRow looks up.
  if (palette() == nullptr || !bounds().contains(p) || !buildZarRowIndex()) return Color32{};
  Color32 colour;
  decodeRow(p.y, p.x, p.x + 1, &colour);
  return colour;
}

void ImageZAR::setPixel(Point p, Color32 colour) {
  (void)p;
  (void)colour;
}

Image* ImageZAR::rect(const Rect& area, Color32 colour, bool filled, const Rect* clip) {
  (void)area;
  (void)colour;
  (void)filled;
  (void)clip;
  return this;
}

Image32* ImageZAR::createImage32WithAlpha(const Rect& area) const {
  // The area is not clipped: for a width of 10, a right edge of 10 is accepted and 11 gives null.
  if (area.isEmpty() || area.left < 0 || area.top < 0 || area.right > width() || area.bottom > height())
    return nullptr;
  Image32* out = Image32::create(Point(area.right - area.left, area.bottom - area.top));
  if (out == nullptr) return nullptr;
  // The new image's buffer starts zeroed: transparent unless decoded.
  if (palette() == nullptr || !buildZarRowIndex()) return out;
  ImageLock hold(out);
  if (!hold.locked()) return out;
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    // The pitch is in bytes, so the row is found before the cast to Color32; the 64-bit product
    // cannot overflow on tall images.
    auto* row = reinterpret_cast<Color32*>(out->pixels() + std::int64_t{y - area.top} * out->pitch());
    decodeRow(y, area.left, area.right, row);
  }
  return out;
}

// --- Drawing.

void ImageZAR::copyTo(Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect) {
  if (dest == nullptr || palette() == nullptr) return;
  Rect src;
  Rect dst;
  if (!clipCopyRects(*this, *dest, destPos, srcRect, clipRect, src, dst)) return;
  ImageLock holdDest(dest);
  if (!holdDest.locked()) return;
  ImageLock holdSelf(this);
  static Profile section("ImageZAR::copyTo");
  ProfileScope timing(section);

  // The pair stays chosen while destinations keep the same layout.
  static PixelFormat chosenFormat;
  // Static, so all ZAR pictures share one choice, and drawing by turns into two layouts selects
  // anew each time.
  static ZarPixelLoopPair chosen;
  const PixelFormat& format = dest->pixelFormat();
  if (chosen.plain == nullptr || format.bitsPerPixel != chosenFormat.bitsPerPixel ||
      format.redMask != chosenFormat.redMask || format.greenMask != chosenFormat.greenMask ||
      format.blueMask != chosenFormat.blueMask) {
    ZarPixelLoopPair pair = selectZarPixelLoops(format);
    // An unsupported layout returns before either static changes, so chosen and chosenFormat keep
    // matching each other.
    if (pair.plain == nullptr) return;
    chosen = pair;
    chosenFormat = format;
  }
  if (!buildZarRowIndex()) return;
  // The loop gets the rectangle as it was asked for beside src, the part left after clipping.
  const Rect whole = srcRect != nullptr ? *srcRect : bounds();
  // The flag is read on each draw, so switching it needs no new selection.
  ZarPixelLoop loop = zarDrawState.shade ? chosen.shaded : chosen.plain;
  loop(*this, src, whole, *dest, dst, runData_.data(), rowOffsets_.data(), shadowIndex_);
}
