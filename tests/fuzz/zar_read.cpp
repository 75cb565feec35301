// Reads a ZAR record from arbitrary bytes, then uses it the way the game
// does: decodes it, draws it into a small 32-bit and a small 5-6-5 image
// through every loop, and writes it back.
//
// Bytes after the record choose the drawing options (alpha, alpha test,
// stipple, dimming, shading) and the draw positions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

// The option bytes, 0 once they run out.
struct Options {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

void draw(ImageZAR& image, Image& target, Options& options) {
  for (int pass = 0; pass < 3; ++pass) {
    resetZarDrawState();
    const std::uint8_t flags = options.next();
    zarDrawState.alpha = (flags & 1) ? options.next() : 255;
    zarDrawState.alphaTest = (flags & 2) != 0;
    zarDrawState.alphaThreshold = (flags & 2) ? options.next() : 0;
    zarDrawState.stipple = (flags & 4) != 0;
    zarDrawState.stipplePhase = (flags & 8) != 0;
    zarDrawState.dimAlternateRows = (flags & 16) != 0;
    if (flags & 32) {
      Color32 corners[4];
      for (Color32& c : corners) c = Color32::rgb(options.next(), options.next(), options.next());
      setZarShadeColours(corners[0], corners[1], corners[2], corners[3]);
    }
    const std::uint8_t alpha = zarDrawState.alpha;
    const Point at(static_cast<std::int8_t>(options.next()), static_cast<std::int8_t>(options.next()));
    if (flags & 64) {
      const Rect source(static_cast<std::int8_t>(options.next()), static_cast<std::int8_t>(options.next()),
                        static_cast<std::int8_t>(options.next()), static_cast<std::int8_t>(options.next()));
      const Rect clip(options.next() % 48, options.next() % 48, options.next() % 64, options.next() % 64);
      image.copyTo(&target, at, &source, &clip);
    } else {
      image.copyTo(&target, at);
    }
    check(zarDrawState.alpha == alpha);
    check(target.lockCount() == 0 && image.lockCount() == 0);
  }
  resetZarDrawState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  std::vector<std::uint8_t> block(data, data + size);
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(block.size()));
  file->retain();
  auto* image = new ImageZAR;
  {
    BIStream in(false, file);
    image->read(in);
    check(image->runData().size() <= size);
    if (in.failed()) check(image->runData().empty());
  }
  const std::int32_t used = file->tell();
  file->release();
  // From a file that cannot tell its size the run data is read in blocks as
  // they come, not checked against the size first: the record reads the
  // same, or is refused as well.
  {
    auto* again = new ImageZAR;
    BIStream in(false, fuzz::fileOver(block.data(), block.size(), true));
    again->read(in);
    check(again->runData() == image->runData());
    check(again->width() == image->width() && again->height() == image->height());
    again->release();
  }
  Options options{block.data() + (used > 0 ? used : 0), used > 0 ? size - static_cast<std::size_t>(used) : 0};

  const bool drawable = image->buildZarRowIndex();
  if (drawable) {
    check(image->rowOffsets().size() == static_cast<std::size_t>(image->height()) + 1);
    check(image->rowOffsets().back() <= static_cast<std::int32_t>(image->runData().size()));
  }
  const std::int32_t w = image->width();
  const std::int32_t h = image->height();
  if (w >= 1 && h >= 1 && std::int64_t{w} * h <= 65536) {
    Image32* decoded = image->createImage32WithAlpha(Rect(0, 0, w, h));
    check(decoded != nullptr);
    if (!drawable) {
      ImageLock hold(decoded);
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) check(decoded->getPixel(Point(x, y)).word() == 0);
    }
    decoded->release();
  }
  if (w >= 1 && h >= 1) {
    volatile std::uint32_t sum = image->getPixel(Point(w - 1, h - 1)).word();
    sum = sum + image->getPixel(Point(0, 0)).word();
    (void)sum;
  }

  Image32* target32 = Image32::create(Point(48, 40));
  Image16* target565 = Image16::create(Point(48, 40), PixelFormat::rgb565());
  Image16* target555 = Image16::create(Point(17, 9), PixelFormat::rgb555());
  draw(*image, *target32, options);
  draw(*image, *target565, options);
  draw(*image, *target555, options);
  target32->release();
  target565->release();
  target555->release();

  // What was read whole writes back to a record that reads the same.
  if (w >= 1 && h >= 1 && !image->runData().empty()) {
    auto* out = new StringFile;
    BOStream writer(true, out);
    image->write(writer);
    check(!writer.failed());
    String written = out->string();
    out->release();
    std::vector<std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(written.text()),
                                    reinterpret_cast<const std::uint8_t*>(written.text()) + written.length());
    auto* back = new ImageZAR;
    auto* againFile = new RamFile;
    againFile->open(again.data(), static_cast<std::int32_t>(again.size()));
    BIStream in(false, againFile);
    back->read(in);
    check(!in.failed());
    check(back->runData() == image->runData());
    check(back->shadowIndex() == image->shadowIndex());
    check(back->width() == w && back->height() == h);
    back->release();
  }
  image->release();
  return 0;
}
