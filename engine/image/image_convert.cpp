// The conversions every image has: palettised, grey and alpha copies,
// removal of a black background, nearest-neighbour resizing and the crop
// rectangle. The generic versions read through getPixel and say so.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/image/quantizer.h"
#include "engine/report/error_record.h"

namespace {

// A float size toward zero, 0 for NaN and held to the 32-bit range; negative
// sizes stay negative so that creation refuses them.
std::int32_t truncatedSize(float v) {
  // NaN is the one value unequal to itself. It has to go first, because both range tests below are
  // false for it and the cast would then be undefined.
  if (!(v == v)) return 0;
  // The limit is 2 to the power 31, which a float holds exactly, while the largest 32-bit integer
  // would round up to it. Hence the test is >= and the largest float below it still casts without
  // overflow.
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Only for images with one byte per pixel, and with no check of the coordinates, the lock or a
// null buffer: the callers see to those. Widening y first makes the row offset a 64-bit product.
std::uint8_t& byteAt(Image* image, std::int32_t x, std::int32_t y) {
  return image->pixels()[std::int64_t{y} * image->pitch() + x];
}

// A new 8-bit picture of the source's size, filled by fill(result) while
// both are locked; answered unfilled when either cannot be locked.
template <typename Fill>
Image8Gray* greyPictureOf(Image& source, Fill fill) {
  // The caller owns the picture. A null answer means creation failed and fill never ran, so
  // whatever fill would have done to the source has not happened either.
  Image8Gray* result = Image8Gray::create(source.size());
  if (result == nullptr) return nullptr;
  ImageLock holdSource(&source);
  ImageLock holdResult(result);
  if (holdSource.locked() && holdResult.locked()) fill(result);
  return result;
}

// The crop rectangle of a set of marked pixels, given row by row.
class CropBounds {
 public:
  // Coordinates must not be negative, since result tells an empty set by right_ still being -1.
  void mark(std::int32_t x, std::int32_t y) {
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  Rect result(Point size) const {
    if (right_ < left_) return Rect(size.x - 1, size.y - 1, 1, 1);
    // The marks are inclusive and the rectangle's far edges are not: marks at (2, 3) and (5, 4)
    // give Rect(2, 3, 6, 5).
    return Rect(left_, top_, right_ + 1, bottom_ + 1);
  }

 private:
  // The starting values are crossed, lows at the maximum and highs at -1, so the first mark sets
  // all four and needs no case of its own.
  std::int32_t left_ = std::numeric_limits<std::int32_t>::max();
  std::int32_t top_ = std::numeric_limits<std::int32_t>::max();
  std::int32_t right_ = -1;
  std::int32_t bottom_ = -1;
};

// The crop of an image whose alpha is one byte of every pixel (the byte at
// alphaOffset of bytesPerPixel), read straight from the locked buffer.
template <std::int64_t bytesPerPixel, std::int64_t alphaOffset>
Rect cropByAlphaByte(Image& image, std::int32_t threshold) {
  CropBounds crop;
  ImageLock hold(&image);
  // A buffer that cannot be read gives the same answer as an image without a marked pixel.
  if (!hold.locked() || image.pixels() == nullptr) return crop.result(image.size());
  for (std::int32_t y = 0; y < image.height(); ++y) {
    // Rows are stepped by the pitch rather than by width times bytesPerPixel, so a row may be
    // longer than its pixels.
    const std::uint8_t* row = image.pixels() + std::int64_t{y} * image.pitch();
    for (std::int32_t x = 0; x < image.width(); ++x)
      if (row[std::int64_t{x} * bytesPerPixel + alphaOffset] > threshold) crop.mark(x, y);
  }
  return crop.result(image.size());
}

// Source columns or rows of a nearest-neighbour resize. The ratio is
// rounded to single precision, so a far coordinate can land one past the
// last source pixel: it is held to the last one.
std::vector<std::int32_t> nearestIndexes(std::int32_t from, std::int32_t to) {
  // A negative size is held to 0 before the cast, which would otherwise turn it into an enormous
  // unsigned length.
  std::vector<std::int32_t> indexes(static_cast<std::size_t>(std::max(to, 0)));
  if (to <= 0) return indexes;
  // Going from 10 pixels to 4 the ratio is 2.5, and the positions 0, 2.5, 5 and 7.5 are cut to the
  // indexes 0, 2, 5 and 7.
  const float ratio = static_cast<float>(static_cast<double>(from) / static_cast<double>(to));
  for (std::int32_t i = 0; i < to; ++i) {
    std::int32_t v = truncatedSize(static_cast<float>(i) * ratio);
    // The inner max keeps the upper bound from falling below the lower one when from is 0, which
    // clamp does not allow.
    indexes[static_cast<std::size_t>(i)] = std::clamp(v, 0, std::max(from - 1, 0));
  }
  return indexes;
}

}  // namespace

std::int32_t Image::generatePalette(std::int32_t count, Palette* palette) {
  Quantizer quantizer;
  Palette& result = quantizer.generatePalette(this, count);
  // The palette is optional: with null the caller just learns the count. The copy is made while
  // the quantizer is still in scope, as the result is a reference obtained from it.
  if (palette != nullptr) *palette = result;
  return static_cast<std::int32_t>(result.count());
}

Image8Pal* Image::createPalettised(bool dither) {
  auto* palette = new Palette;
  generatePalette(256, palette);
  Image8Pal* result = createPalettised(palette, dither);
  // The other overload copies the entries into a palette of its own, so this one can be let go
  // whether or not an image was made.
  palette->release();
  return result;
}

Image8Pal* Image::createPalettised(Palette* palette, bool dither) {
  // Padding repeats the last entry: matching prefers the lowest of equal
  // entries, so the padding is never chosen and adds no colour of its own.
  std::vector<Color32> entries(256, Palette::paddingColor);
  // With three entries given, 0 to 2 are copied and 3 to 255 repeat entry 2. A null or empty
  // palette leaves all 256 at the padding colour, and entries past 256 are dropped.
  std::uint32_t given = palette != nullptr ? std::min<std::uint32_t>(palette->count(), 256) : 0;
  for (std::uint32_t i = 0; i < 256; ++i)
    if (given > 0) entries[i] = palette->entry(std::min(i, given - 1));
  auto* copy = new Palette;
  copy->setEntries(entries.data(), 256);
  Image8Pal* result = Image8Pal::create(size(), copy);
  // The image holds its own reference, which keeps copy alive for the matching calls below.
  // Without an image this may be the last reference, so the null test must come before copy is
  // used again.
  copy->release();
  if (result == nullptr) return nullptr;
  // Matching spans the whole copy and is closed after either branch. The dithered copy opens a
  // scope of its own on the same palette, so the two calls nest.
  copy->beginColorMatching();
  if (dither) {
    copyToDithered(result, Point(0, 0));
  } else {
    copyTo(result, Point(0, 0));
  }
  copy->endColorMatching();
  return result;
}

Image8Gray* Image::createGrayscale() {
  reportWarning("image_convert", __LINE__, "Performance issue: unoptimized createGrayscale()");
  return greyPictureOf(*this, [this](Image8Gray* result) {
    for (std::int32_t y = 0; y < height(); ++y)
      for (std::int32_t x = 0; x < width(); ++x) byteAt(result, x, y) = getPixel(Point(x, y)).greyLevel();
  });
}

Image8Gray* Image::createAlpha() {
  reportWarning("image_convert", __LINE__, "Performance issue: unoptimized createAlpha()");
  return greyPictureOf(*this, [this](Image8Gray* result) {
    for (std::int32_t y = 0; y < height(); ++y)
      for (std::int32_t x = 0; x < width(); ++x) byteAt(result, x, y) = getPixel(Point(x, y)).a;
  });
}

Image32* Image::createRemoveAlphaBlack(Image* alpha) {
  reportWarning("image_convert", __LINE__, "Performance issue: unoptimized createRemoveAlphaBlack()");
  // The mask must match pixel for pixel and have 8 bits a pixel, because byteAt addresses it one
  // byte per pixel.
  if (alpha == nullptr || alpha->size() != size() || alpha->pixelFormat().bitsPerPixel != 8) return nullptr;
  Image32* result = Image32::create(size());
  if (result == nullptr) return nullptr;
  ImageLock holdSource(this);
  ImageLock holdAlpha(alpha);
  ImageLock holdResult(result);
  if (!holdSource.locked() || !holdAlpha.locked() || !holdResult.locked()) return result;
  const bool direct = alpha->pixels() != nullptr;
  for (std::int32_t y = 0; y < height(); ++y)
    for (std::int32_t x = 0; x < width(); ++x) {
      Point p(x, y);
      std::uint8_t a = direct ? byteAt(alpha, x, y) : alpha->getPixel(p).r;
      result->setPixel(p, getPixel(p).unpremultiply(a));
      // The mask is written after unpremultiply has run, so it ends up with whatever value that
      // call leaves in a.
      if (direct) {
        byteAt(alpha, x, y) = a;
      } else {
        alpha->setPixel(p, Color32{a, a, a, 255});
      }
    }
  return result;
}

Image* Image::createScaled(float fx, float fy) {
  // Fractions are dropped, so a width of 5 scaled by 0.5 becomes 2. A negative factor gives a
  // negative side, which creation refuses, and the answer is null.
  return createResized(Point(truncatedSize(static_cast<float>(width()) * fx),
                             truncatedSize(static_cast<float>(height()) * fy)));
}

Image* Image::createResized(Point newSize) {
  reportWarning("image_convert", __LINE__, "Performance issue: badly unoptimized createResized()");
  Image32* result = Image32::create(newSize);
  if (result == nullptr) return nullptr;
  // An empty source has no pixel to repeat, so the new image is returned as created. The test
  // follows creation so that a refused size still answers null.
  if (width() == 0 || height() == 0) return result;
  ImageLock holdSource(this);
  ImageLock holdResult(result);
  if (!holdSource.locked() || !holdResult.locked()) return result;
  // The source positions are worked out once per column and once per row, leaving two lookups for
  // each pixel.
  std::vector<std::int32_t> columns = nearestIndexes(width(), newSize.x);
  std::vector<std::int32_t> rows = nearestIndexes(height(), newSize.y);
  for (std::int32_t y = 0; y < newSize.y; ++y)
    for (std::int32_t x = 0; x < newSize.x; ++x)
      result->setPixel(Point(x, y), getPixel(Point(columns[static_cast<std::size_t>(x)], rows[static_cast<std::size_t>(y)])));
  return result;
}

Rect Image::findOptimalCropRect(std::int32_t threshold) {
  reportWarning("image_convert", __LINE__, "Performance issue: unoptimized findOptimalCropRect()");
  CropBounds crop;
  ImageLock hold(this);
  if (!hold.locked()) return crop.result(size());
  for (std::int32_t y = 0; y < height(); ++y)
    for (std::int32_t x = 0; x < width(); ++x)
      if (getPixel(Point(x, y)).a > threshold) crop.mark(x, y);
  return crop.result(size());
}

// --- Image32: straight from the buffer.

Image8Gray* Image32::createAlpha() {
  return greyPictureOf(*this, [this](Image8Gray* result) {
    if (pixels() == nullptr) return;
    for (std::int32_t y = 0; y < height(); ++y) {
      const std::uint8_t* in = pixels() + std::int64_t{y} * pitch();
      std::uint8_t* out = &byteAt(result, 0, y);
      // Alpha is the last of a pixel's four bytes, the same layout that findOptimalCropRect passes
      // as <4, 3>.
      for (std::int32_t x = 0; x < width(); ++x) out[x] = in[std::int64_t{x} * 4 + 3];
    }
  });
}

Image* Image32::createResized(Point newSize) {
  Image32* result = Image32::create(newSize);
  if (result == nullptr) return nullptr;
  if (width() == 0 || height() == 0) return result;
  ImageLock holdSource(this);
  ImageLock holdResult(result);
  if (!holdSource.locked() || !holdResult.locked() || pixels() == nullptr) return result;
  std::vector<std::int32_t> columns = nearestIndexes(width(), newSize.x);
  std::vector<std::int32_t> rows = nearestIndexes(height(), newSize.y);
  for (std::int32_t y = 0; y < newSize.y; ++y) {
    // nearestIndexes holds each row and column inside the source, so these pointers need no
    // further check.
    const std::uint8_t* in = pixels() + std::int64_t{rows[static_cast<std::size_t>(y)]} * pitch();
    std::uint8_t* out = result->pixels() + std::int64_t{y} * result->pitch();
    for (std::int32_t x = 0; x < newSize.x; ++x)
      std::memcpy(out + std::int64_t{x} * 4, in + std::int64_t{columns[static_cast<std::size_t>(x)]} * 4, 4);
  }
  return result;
}

Rect Image32::findOptimalCropRect(std::int32_t threshold) { return cropByAlphaByte<4, 3>(*this, threshold); }

void Image32::replaceAlpha(Image* grey) {
  reportWarning("image_convert", __LINE__, "Performance issue: incredibly slow version of replaceAlpha()");
  if (grey == nullptr || grey->size() != size()) {
    reportWarning("image_convert", __LINE__, "cannot replace alpha, grayscale is wrong size");
    return;
  }
  ImageLock hold(this);
  ImageLock holdGrey(grey);
  if (!hold.locked() || !holdGrey.locked()) return;
  for (std::int32_t y = 0; y < height(); ++y)
    for (std::int32_t x = 0; x < width(); ++x) {
      Point p(x, y);
      Color32 c = getPixelClipped(p);
      // The grey level is taken through the pixel interface, so grey may be of another format than
      // 8-bit grey. The colour channels of this image stay as they were.
      c.a = grey->getPixelClipped(p).greyLevel();
      putPixelClipped(p, c);
    }
}

Image8Gray* Image32::extractAlpha() {
  // This changes the image as well as reading it: the coverage moves into the new picture and the
  // image becomes opaque. If either lock fails, both are left alone.
  return greyPictureOf(*this, [this](Image8Gray* result) {
    for (std::int32_t y = 0; y < height(); ++y)
      for (std::int32_t x = 0; x < width(); ++x) {
        Point p(x, y);
        Color32 c = getPixel(p);
        // Nearly opaque and nearly clear pixels are taken as wholly so.
        std::uint8_t a = c.a > 229 ? 255 : (c.a <= 25 ? 0 : c.a);
        // The adjusted alpha is used here, not the stored one: 240 counts as 255, 20 as 0, and 128
        // stays 128.
        Color32 opaque = c.unpremultiply(a);
        opaque.a = 255;
        byteAt(result, x, y) = a;
        setPixel(p, opaque);
      }
  });
}

// --- Image8Gray

// The value is the alpha.
Rect Image8Gray::findOptimalCropRect(std::int32_t threshold) {
  return cropByAlphaByte<1, 0>(*this, threshold);
}

void Image8Gray::makeLayersExclusive(const std::vector<Image8Gray*>& layers) {
  // All layers are checked before a pixel is touched, so a null or wrongly sized one leaves the
  // whole set unchanged.
  for (Image8Gray* layer : layers) {
    if (layer == nullptr) {
      reportFatal("image_convert", __LINE__, "An alpha image does not exist");
      return;
    }
    if (layer->size() != size()) {
      reportFatal("image_convert", __LINE__, "One of the alpha images was not the same size as the standard image");
      return;
    }
  }
  ImageLock hold(this);
  if (!hold.locked()) return;
  // The locks are kept until the function ends, and an early return drops those already taken.
  // Holding them by pointer lets the vector grow without moving a lock.
  std::vector<std::unique_ptr<ImageLock>> holds;
  for (Image8Gray* layer : layers) {
    holds.push_back(std::make_unique<ImageLock>(layer));
    if (!holds.back()->locked()) return;
  }
  const std::size_t n = layers.size();
  for (std::int32_t y = 0; y < height(); ++y)
    for (std::int32_t x = 0; x < width(); ++x) {
      std::uint8_t& standard = byteAt(this, x, y);
      // The original value is kept apart, because standard may be set to 0 below while m is still
      // needed.
      const std::uint8_t m = standard;
      // Where the standard image has nothing, no layer may have anything either.
      if (m == 0) {
        for (Image8Gray* layer : layers) byteAt(layer, x, y) = 0;
        continue;
      }
      // A layer that covers the pixel wholly takes it from everything before.
      for (std::size_t i = 0; i < n; ++i)
        if (byteAt(layers[i], x, y) == 255) {
          // The scan goes on after a hit, so the last full layer wins: 255, 100, 255 becomes 0, 0,
          // 255. Layers after it keep their values.
          for (std::size_t j = 0; j < i; ++j) byteAt(layers[j], x, y) = 0;
          standard = 0;
        }
      // Either a full layer has taken the pixel, or the standard image covers it wholly and the
      // partial layers stay as they are.
      if (standard == 0 || standard == 255) continue;
      for (Image8Gray* layer : layers) {
        std::uint8_t& a = byteAt(layer, x, y);
        if (a == 0) continue;
        // The difference is a signed int, so for m up to 20 it is not positive and the other
        // branch is taken. With m at 200, a layer at 100 is scaled to 200 * 100 / 256, cut to 78,
        // and the standard image keeps its 200.
        if (a < m - 20) {
          a = static_cast<std::uint8_t>(m * a >> 8);
        } else {
          // A layer close to the standard value or above it takes the pixel over: with m at 200, a
          // layer at 190 becomes 200 and the standard image 0.
          a = m;
          standard = 0;
        }
        // Only the first layer with a value here is adjusted; later ones are left as they were.
        break;
      }
    }
}
