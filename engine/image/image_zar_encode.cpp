// The conversion of other images into ZAR runs: palettise the colour,
// classify the alpha into transparent, opaque, translucent and shadow
// pixels, and collect equal kinds into runs of at most 63 pixels.

#include <cstdint>
#include <limits>

#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"

namespace {

// Releases the intermediate images of a conversion.
class Held {
 public:
  explicit Held(Image* image = nullptr) : image_(image) {}
  ~Held() {
    if (image_ != nullptr) image_->release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  void reset(Image* image) {
    if (image_ != nullptr) image_->release();
    image_ = image;
  }
  Image* get() const { return image_; }

 private:
  Image* image_;
};

}  // namespace

bool ImageZAR::encodeImage(Image* image, bool alphaOption) {
  clearImage();
  if (image == nullptr) return false;
  // The intermediate pictures are made under this lock; a picture that
  // cannot be locked would come out of them as zeros, encoded as though
  // it were the picture.
  ImageLock holdImage(image);
  if (!holdImage.locked()) return false;
  const std::uint8_t bits = image->pixelFormat().bitsPerPixel;
  if (bits == 32) {
    auto* image32 = dynamic_cast<Image32*>(image);
    Held alpha(alphaOption && image32 != nullptr ? static_cast<Image*>(image32->extractAlpha())
                                                 : static_cast<Image*>(image->createAlpha()));
    if (alpha.get() == nullptr) return false;
    return encodeImageWithAlpha(image, alpha.get(), false);
  }
  if (bits == 8) return encodePalettised(image, nullptr);
  Held palettised(image->createPalettised(true));
  if (palettised.get() == nullptr) return false;
  return encodePalettised(palettised.get(), nullptr);
}

bool ImageZAR::encodeImageWithAlpha(Image* image, Image* alpha, bool removeAlphaBlack) {
  clearImage();
  if (image == nullptr || alpha == nullptr || image->width() != alpha->width() ||
      image->height() != alpha->height())
    return false;
  ImageLock holdImage(image);
  ImageLock holdAlpha(alpha);
  if (!holdImage.locked() || !holdAlpha.locked()) return false;
  // Every caller passes an 8-bit alpha plane; any other image stands in as
  // its grey levels.
  Held grey;
  if (alpha->pixelFormat().bitsPerPixel != 8) {
    grey.reset(alpha->createGrayscale());
    if (grey.get() == nullptr) return false;
    alpha = grey.get();
  }
  if (image->pixelFormat().bitsPerPixel == 8) return encodePalettised(image, alpha);
  Held palettised;
  if (removeAlphaBlack) {
    Held opaque(image->createRemoveAlphaBlack(alpha));
    if (opaque.get() != nullptr) palettised.reset(opaque.get()->createPalettised(true));
  } else {
    palettised.reset(image->createPalettised(true));
  }
  if (palettised.get() == nullptr) return false;
  return encodePalettised(palettised.get(), alpha);
}

bool ImageZAR::encodePalettised(Image* image8, Image* alpha8) {
  clearImage();
  if (image8 == nullptr || image8->pixelFormat().bitsPerPixel != 8) return false;
  if (alpha8 != nullptr && (alpha8->pixelFormat().bitsPerPixel != 8 || alpha8->width() != image8->width() ||
                            alpha8->height() != image8->height()))
    return false;

  auto* palette = new Palette;
  const Palette* source = image8->palette();
  if (source != nullptr && source->count() > 0) {
    palette->setEntries(source->colors(), source->count());
  } else {
    palette->setGreyRamp();
  }
  // Exactly 256: every index byte names an entry and no more are kept.
  palette->resize(256);
  setPalette(palette);
  palette->release();

  ImageLock holdImage(image8);
  if (!holdImage.locked()) return false;
  ImageLock holdAlpha(alpha8);
  if (alpha8 != nullptr && !holdAlpha.locked()) return false;

  const Point size = image8->size();
  const bool encoded =
      encodeZarRuns(image8->pixels(), image8->pitch(), alpha8 != nullptr ? alpha8->pixels() : nullptr,
                    alpha8 != nullptr ? alpha8->pitch() : 0, palette->colors(), size);
  if (!encoded) {
    clearImage();
    return false;
  }
  takeGeometry(size);
  this->palette()->resetEffects();
  return true;
}

bool ImageZAR::encodeZarRuns(const std::uint8_t* indexes, std::int32_t indexPitch, const std::uint8_t* alphas,
                             std::int32_t alphaPitch, const Color32* colours, Point size) {
  runData_.clear();
  rowOffsets_.clear();
  indexState_ = IndexState::unbuilt;
  shadowIndex_ = 0;
  if (size.x < 1 || size.y < 1 || indexes == nullptr) return false;
  // The worst case, a run byte and two bytes per pixel, reserved once; data
  // whose offsets would not fit 32 bits is refused.
  const std::int64_t worst = std::int64_t{size.y} * (3 * std::int64_t{size.x} + 4);
  if (worst > std::numeric_limits<std::int32_t>::max()) return false;
  runData_.reserve(static_cast<std::size_t>(worst));
  rowOffsets_.reserve(static_cast<std::size_t>(size.y) + 1);
  std::uint32_t darkestShadow = 255;
  for (std::int32_t y = 0; y < size.y; ++y) {
    rowOffsets_.push_back(static_cast<std::int32_t>(runData_.size()));
    encodeZarRow(indexes + std::int64_t{y} * indexPitch,
                 alphas != nullptr ? alphas + std::int64_t{y} * alphaPitch : nullptr, colours, size.x,
                 darkestShadow);
  }
  // The index ends with the data size, like the one built for read records;
  // runs made here are well-formed by construction.
  rowOffsets_.push_back(static_cast<std::int32_t>(runData_.size()));
  indexState_ = IndexState::valid;
  return true;
}

void ImageZAR::encodeZarRow(const std::uint8_t* indexes, const std::uint8_t* alphas, const Color32* colours,
                            std::int32_t width, std::uint32_t& darkestShadow) {
  std::int32_t x = 0;
  while (x < width) {
    std::int32_t runKind = -1;
    std::size_t runByte = runData_.size();
    std::int32_t count = 0;
    runData_.push_back(0);
    while (x < width && count < maxRunLength) {
      const std::uint8_t index = indexes[x];
      std::int32_t kind = 1;
      std::uint8_t a = 255;
      if (alphas != nullptr) {
        a = alphas[x];
        kind = a <= transparentAlpha ? 0 : a >= opaqueAlpha ? 1 : 2;
      }
      if (kind == 2) {
        const Color32 c = colours[index];
        if (c.b <= shadowLevel && c.g <= shadowLevel && c.r <= shadowLevel) {
          kind = 3;
          // The first darkest near-black met, top to bottom and left to
          // right, becomes the one colour of every shadow pixel.
          const std::uint32_t sum = std::uint32_t{c.b} + c.g + c.r;
          if (sum < darkestShadow) {
            darkestShadow = sum;
            shadowIndex_ = index;
          }
        }
      }
      if (runKind < 0) runKind = kind;
      if (kind != runKind) break;
      switch (kind) {
        case 1:
          runData_.push_back(index);
          break;
        case 2:
          runData_.push_back(index);
          runData_.push_back(a);
          break;
        case 3:
          runData_.push_back(a);
          break;
        default:
          break;
      }
      ++count;
      ++x;
    }
    runData_[runByte] = static_cast<std::uint8_t>(count << 2 | runKind);
  }
}
