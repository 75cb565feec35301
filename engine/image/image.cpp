#include "engine/image/image.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/image/image32.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"

namespace {

// The warnings of the generic copy are limited per run: a hot path that
// falls back to it would otherwise flood the log.
constexpr std::int32_t maxCopyWarnings = 15;
std::int32_t copyWarnings = 0;

// Intersection in wide arithmetic: an unclipped destination rectangle may lie
// beyond the 32-bit range.
struct WideRect {
  std::int64_t left, top, right, bottom;
  bool isEmpty() const { return left >= right || top >= bottom; }
  WideRect intersect(const WideRect& o) const {
    return WideRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                    std::min(bottom, o.bottom)};
  }
};

WideRect wide(const Rect& r) { return WideRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

Image::Image(const PixelFormat& format, Point size)
    : width_(size.x),
      height_(size.y),
      format_(format),
      pitch_(static_cast<std::int32_t>(std::int64_t{size.x} * format.bitsPerPixel / 8)) {}

Image::~Image() {
  if (palette_ != nullptr) palette_->release();
}

void Image::setPalette(Palette* palette) {
  if (palette != nullptr) palette->retain();
  if (palette_ != nullptr) palette_->release();
  palette_ = palette;
}

bool Image::beginPixelAccess() {
  if (++lockCount_ == 1 && !lock()) {
    --lockCount_;
    return false;
  }
  return true;
}

void Image::endPixelAccess() {
  if (--lockCount_ == 0) unlock();
}

Color32 Image::getPixelClipped(Point p, const Rect* clip) {
  if (!bounds().contains(p) || (clip != nullptr && !clip->contains(p))) return Color32{};
  ImageLock hold(this);
  if (!hold.locked()) return Color32{};
  return getPixel(p);
}

void Image::putPixelClipped(Point p, Color32 colour, const Rect* clip) {
  if (!bounds().contains(p) || (clip != nullptr && !clip->contains(p))) return;
  ImageLock hold(this);
  if (hold.locked()) setPixel(p, colour);
}

bool Image::clipCopyRects(const Image& source, const Image& dest, Point destPos, const Rect* srcRect,
                          const Rect* clipRect, Rect& src, Rect& dst) {
  WideRect orig = srcRect != nullptr ? wide(*srcRect) : wide(source.bounds());
  WideRect s = orig.intersect(wide(source.bounds()));
  if (s.isEmpty()) return false;
  std::int64_t left = destPos.x + (s.left - orig.left);
  std::int64_t top = destPos.y + (s.top - orig.top);
  WideRect d{left, top, left + (s.right - s.left), top + (s.bottom - s.top)};
  d = d.intersect(wide(dest.bounds()));
  if (clipRect != nullptr) d = d.intersect(wide(*clipRect));
  if (d.isEmpty()) return false;
  std::int64_t srcLeft = orig.left + (d.left - destPos.x);
  std::int64_t srcTop = orig.top + (d.top - destPos.y);
  // Everything now lies inside both images, so it fits 32 bits.
  dst = Rect(static_cast<std::int32_t>(d.left), static_cast<std::int32_t>(d.top),
             static_cast<std::int32_t>(d.right), static_cast<std::int32_t>(d.bottom));
  src = Rect(static_cast<std::int32_t>(srcLeft), static_cast<std::int32_t>(srcTop),
             static_cast<std::int32_t>(srcLeft + (d.right - d.left)),
             static_cast<std::int32_t>(srcTop + (d.bottom - d.top)));
  return true;
}

std::int32_t Image::unoptimizedCopyWarnings() { return copyWarnings; }

void Image::copyTo(Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect) {
  if (dest == nullptr) return;
  Rect src;
  Rect dst;
  if (!clipCopyRects(*this, *dest, destPos, srcRect, clipRect, src, dst)) return;
  if (copyWarnings < maxCopyWarnings) {
    reportWarning("image", __LINE__, "Performance issue: unoptimized copyTo(%d x %d) %d",
                  static_cast<int>(dst.width()), static_cast<int>(dst.height()), copyWarnings);
    ++copyWarnings;
  }
  copyPixels(dest, src, dst);
}

void Image::moveRows(Image* dest, const Rect& src, const Rect& dst, std::int32_t bytesPerPixel) {
  std::int32_t w = dst.right - dst.left;
  std::int32_t h = dst.bottom - dst.top;
  bool upwards = dest == this && dst.top > src.top;
  for (std::int32_t i = 0; i < h; ++i) {
    std::int32_t row = upwards ? h - 1 - i : i;
    std::memmove(dest->pixels() + std::int64_t{dst.top + row} * dest->pitch() + std::int64_t{dst.left} * bytesPerPixel,
                 pixels() + std::int64_t{src.top + row} * pitch() + std::int64_t{src.left} * bytesPerPixel,
                 static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel));
  }
}

void Image::copyPixels(Image* dest, const Rect& src, const Rect& dst) {
  ImageLock holdSource(this);
  if (!holdSource.locked()) return;
  ImageLock holdDest(dest);
  if (!holdDest.locked()) return;
  // A copy inside one image runs against the direction of the move so that
  // no pixel is overwritten before it is read.
  bool backwards = dest == this && (dst.top > src.top || (dst.top == src.top && dst.left > src.left));
  std::int32_t w = dst.right - dst.left;
  std::int32_t h = dst.bottom - dst.top;
  // A palettised destination matches every pixel; without a colour table
  // each match is a linear search, reported once for the copy.
  Palette* matching = dest->palette();
  if (matching != nullptr) matching->beginSearchRun();
  for (std::int32_t i = 0; i < h; ++i) {
    std::int32_t row = backwards ? h - 1 - i : i;
    for (std::int32_t j = 0; j < w; ++j) {
      std::int32_t column = backwards ? w - 1 - j : j;
      dest->setPixel(Point(dst.left + column, dst.top + row),
                     getPixel(Point(src.left + column, src.top + row)));
    }
  }
  if (matching != nullptr) matching->endSearchRun();
}

Rect Image::fillArea(const Rect& area, const Rect* clip) const {
  Rect cut = area.intersect(bounds());
  if (clip != nullptr) cut = cut.intersect(*clip);
  return cut;
}

Image* Image::rect(const Rect& area, Color32 colour, bool filled, const Rect* clip) {
  if (!filled) {
    // An empty rectangle has no border; its four strips would not all be
    // empty (the left one of a rectangle without width is a column).
    if (area.isEmpty()) return this;
    ImageLock hold(this);
    if (!hold.locked()) return this;
    // Every border pixel once, so that translucent borders blend evenly;
    // through the virtual rect so that a subclass's fast fill is used.
    // The inner edges are held to the 32-bit range: a side at the range's
    // end gives an empty strip instead of wrapping round.
    const std::int32_t innerLeft = clampToInt32(std::int64_t{area.left} + 1);
    const std::int32_t innerTop = clampToInt32(std::int64_t{area.top} + 1);
    const std::int32_t innerRight = clampToInt32(std::int64_t{area.right} - 1);
    const std::int32_t innerBottom = clampToInt32(std::int64_t{area.bottom} - 1);
    rect(Rect(area.left, area.top, innerLeft, area.bottom), colour, true, clip);
    rect(Rect(innerLeft, area.top, area.right, innerTop), colour, true, clip);
    // A rectangle one pixel wide has its right side in its left one, and one
    // a pixel high its bottom side in its top one: drawn again, those pixels
    // would blend twice.
    if (area.width() > 1) rect(Rect(innerRight, innerTop, area.right, area.bottom), colour, true, clip);
    if (area.height() > 1) rect(Rect(innerLeft, innerBottom, innerRight, area.bottom), colour, true, clip);
    return this;
  }
  Rect cut = fillArea(area, clip);
  if (cut.isEmpty()) return this;
  ImageLock hold(this);
  if (!hold.locked()) return this;
  if (colour.a == 255) {
    reportWarning("image", __LINE__, "Performance issue: unoptimized rect()");
    for (std::int32_t y = cut.top; y < cut.bottom; ++y)
      for (std::int32_t x = cut.left; x < cut.right; ++x) setPixel(Point(x, y), colour);
  } else {
    for (std::int32_t y = cut.top; y < cut.bottom; ++y)
      for (std::int32_t x = cut.left; x < cut.right; ++x)
        setPixel(Point(x, y), blend(getPixel(Point(x, y)), colour));
  }
  return this;
}

Image* Image::moveRect(Point destination, const Rect& source, const Rect* clip) {
  (void)destination;
  (void)source;
  (void)clip;
  return this;
}

Image* Image::createCropped(const Rect& area) {
  if (area.isEmpty() || area.width() > std::numeric_limits<std::int32_t>::max() ||
      area.height() > std::numeric_limits<std::int32_t>::max())
    return nullptr;
  Image* result = createCompatible(
      Point(static_cast<std::int32_t>(area.width()), static_cast<std::int32_t>(area.height())));
  if (result != nullptr) copyTo(result, Point(0, 0), &area, nullptr);
  return result;
}

Image* Image::createCompatible(Point size) {
  reportWarning("image", __LINE__, "Performance issue: default createCompatible()");
  return Image32::create(size);
}

Image* Image::createCopy() {
  Image* result = createCompatible(size());
  if (result != nullptr) copyTo(result, Point(0, 0), nullptr, nullptr);
  return result;
}

std::int64_t Image::bufferBytes(Point size, std::int32_t bytesPerPixel, std::int32_t extra) {
  if (size.x < 0 || size.y < 0 || bytesPerPixel < 0 || extra < 0) return -1;
  // Rows and offsets are addressed with 32-bit ints.
  constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  std::int64_t row = std::int64_t{size.x} * bytesPerPixel;
  if (row > limit) return -1;
  if (size.y != 0 && row > (limit - extra) / size.y) return -1;
  return row * size.y + extra;
}

std::uint8_t* Image::allocateBuffer(std::int64_t bytes) {
  if (bytes < 0) return nullptr;
  // At least one byte, so that an empty image still has a pixel pointer.
  // Zeroed, so that pixels nobody wrote read the same on every run.
  return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes > 0 ? bytes : 1)]();
}
