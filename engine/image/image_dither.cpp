// The dithered copy: Floyd–Steinberg error diffusion in serpentine order.
// Each colour is written to the destination and read back, so the error is
// whatever the destination's format or palette made of it. Errors are kept
// scaled by 16 and damped by a limit table so that large flat areas do not
// streak.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"

namespace {

// limit(e) for e in -255..255, index e + 255: small errors pass, middling
// ones are halved beyond 16 and large ones capped at 32.
const std::array<std::int16_t, 511>& errorLimits() {
  static const std::array<std::int16_t, 511> table = [] {
    std::array<std::int16_t, 511> t{};
    for (std::int32_t e = -255; e <= 255; ++e) {
      std::int32_t magnitude = e < 0 ? -e : e;
      std::int32_t limited = magnitude < 16 ? magnitude : (magnitude < 48 ? 16 + (magnitude - 16) / 2 : 32);
      t[static_cast<std::size_t>(e + 255)] = static_cast<std::int16_t>(e < 0 ? -limited : limited);
    }
    return t;
  }();
  return table;
}

std::int32_t limitError(std::int32_t scaled) {
  // Sixteen times an error of at most 255 each way never leaves the table;
  // held there anyway.
  if (scaled < -255) scaled = -255;
  if (scaled > 255) scaled = 255;
  return errorLimits()[static_cast<std::size_t>(scaled + 255)];
}

std::uint8_t clampChannel(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Holds the destination palette's colour matching for the copy.
class MatchingScope {
 public:
  explicit MatchingScope(Palette* palette) : palette_(palette) {
    if (palette_ != nullptr) {
      palette_->retain();
      palette_->beginColorMatching();
    }
  }
  ~MatchingScope() {
    if (palette_ != nullptr) {
      palette_->endColorMatching();
      palette_->release();
    }
  }
  MatchingScope(const MatchingScope&) = delete;
  MatchingScope& operator=(const MatchingScope&) = delete;

 private:
  Palette* palette_;
};

}  // namespace

void Image::copyToDithered(Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect) {
  if (dest == nullptr) return;
  Rect src;
  Rect dst;
  if (!clipCopyRects(*this, *dest, destPos, srcRect, clipRect, src, dst)) return;
  if (dest == this && !src.intersect(dst).isEmpty()) {
    // The serpentine walk would read pixels it has already written: the
    // source is taken whole first, as a copy inside one image reads it.
    Image32* snapshot = Image32::create(Point(src.right - src.left, src.bottom - src.top));
    if (snapshot == nullptr) return;
    copyPixels(snapshot, src, snapshot->bounds());
    snapshot->copyToDithered(dest, dst.topLeft());
    snapshot->release();
    return;
  }
  const std::int32_t w = dst.right - dst.left;
  const std::int32_t h = dst.bottom - dst.top;

  // Entry k + 1 per column k, spares at both ends; red, green, blue each.
  std::vector<std::int16_t> errors(static_cast<std::size_t>(w + 2) * 3, 0);
  MatchingScope matching(dest->palette());
  ImageLock holdSource(this);
  if (!holdSource.locked()) return;
  ImageLock holdDest(dest);
  if (!holdDest.locked()) return;

  // A palettised destination stores the nearest entry and reads it back: done
  // here without the two virtual calls per pixel, with the same results.
  auto* palettised = dynamic_cast<Image8Pal*>(dest);
  Palette* palette = dest->palette();
  const bool direct = palettised != nullptr && palette != nullptr && dest->pixels() != nullptr;

  for (std::int32_t row = 0; row < h; ++row) {
    const std::int32_t dir = row % 2 == 0 ? 1 : -1;
    std::int32_t carried[3] = {0, 0, 0};
    std::int32_t belowPrev[3] = {0, 0, 0};
    std::int32_t belowNext[3] = {0, 0, 0};
    std::int32_t k = dir > 0 ? 0 : w - 1;
    for (std::int32_t n = 0; n < w; ++n, k += dir) {
      const Point from(src.left + k, src.top + row);
      const Point to(dst.left + k, dst.top + row);
      const Color32 source = getPixel(from);
      std::int16_t* entry = &errors[static_cast<std::size_t>(k + 1) * 3];
      const std::int32_t wanted[3] = {
          clampChannel(limitError((carried[0] + entry[0] + 8) >> 4) + source.r),
          clampChannel(limitError((carried[1] + entry[1] + 8) >> 4) + source.g),
          clampChannel(limitError((carried[2] + entry[2] + 8) >> 4) + source.b)};
      const Color32 colour = Color32::rgb(static_cast<std::uint8_t>(wanted[0]), static_cast<std::uint8_t>(wanted[1]),
                                          static_cast<std::uint8_t>(wanted[2]), 255);
      Color32 stored;
      if (direct) {
        std::uint8_t index = Image8Pal::indexFor(palette, colour);
        dest->pixels()[std::int64_t{to.y} * dest->pitch() + to.x] = index;
        stored = palette->indexColor(index);
      } else {
        dest->setPixel(to, colour);
        stored = dest->getPixel(to);
      }
      const std::int32_t error[3] = {wanted[0] - stored.r, wanted[1] - stored.g, wanted[2] - stored.b};
      std::int16_t* behind = &errors[static_cast<std::size_t>(k + 1 - dir) * 3];
      for (int c = 0; c < 3; ++c) {
        behind[c] = static_cast<std::int16_t>(belowPrev[c] + 3 * error[c]);
        belowPrev[c] = belowNext[c] + 5 * error[c];
        belowNext[c] = error[c];
        carried[c] = 7 * error[c];
      }
    }
    // k has stepped one past the last column of the row.
    std::int16_t* last = &errors[static_cast<std::size_t>(k - dir + 1) * 3];
    for (int c = 0; c < 3; ++c) last[c] = static_cast<std::int16_t>(belowPrev[c]);
  }
}
