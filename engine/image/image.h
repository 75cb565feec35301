#pragma once
// The picture interface every image shares: per-pixel access through two
// virtual operations, copies between any two images with clipping, and the
// creation of compatible images. The base does everything generically on top
// of getPixel and setPixel; subclasses override what they can do on their
// buffers directly. Slow generic paths report warnings beginning
// "Performance issue: ".
//
// Lock protocol: every operation that touches pixels brackets its work with
// beginPixelAccess / endPixelAccess (or an ImageLock) on every image it
// touches. Only the outermost level calls lock and unlock, so nested
// operations lock a surface once. getPixel and setPixel themselves expect
// the caller to hold the lock and the point to lie inside the image.

#include <cstdint>

#include "engine/image/color32.h"
#include "engine/image/pixel_format.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"

class Palette;

class Image : public Object {
 public:
  ~Image() override;

  // Every image class answers "Image".
  String className() const override { return "Image"; }

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  Point size() const { return Point(width_, height_); }
  Rect bounds() const { return Rect(0, 0, width_, height_); }
  const PixelFormat& pixelFormat() const { return format_; }
  // The palette the image holds a reference to, or null.
  Palette* palette() const { return palette_; }
  // Holds a reference to the new palette and releases the old one.
  void setPalette(Palette* palette);
  // Bytes from one row to the next, and the first byte of row 0 (null while
  // a surface is not locked).
  std::int32_t pitch() const { return pitch_; }
  std::uint8_t* pixels() const { return pixels_; }
  std::int32_t lockCount() const { return lockCount_; }

  // The pixel at a point inside the image.
  virtual Color32 getPixel(Point p) const = 0;
  virtual void setPixel(Point p, Color32 colour) = 0;

  // A rectangle in the colour, filled (translucent colours blend) or as a
  // one-pixel outline, cut to the image and the clip rectangle.
  virtual Image* rect(const Rect& area, Color32 colour, bool filled, const Rect* clip = nullptr);
  // A move inside the image; only display surfaces can do it: the base does
  // nothing.
  virtual Image* moveRect(Point destination, const Rect& source, const Rect* clip = nullptr);

  // A copy of the part of the image inside the rectangle, or null when the
  // rectangle is empty or the allocation fails.
  virtual Image* createCropped(const Rect& area);
  // A new image of the given size that can hold this image's pixels
  // unchanged (contents undefined), or null when it cannot be allocated.
  virtual Image* createCompatible(Point size);
  // A copy of the whole image, or null.
  virtual Image* createCopy();

  // Copies the source rectangle (the whole image when null) so that its
  // top-left corner lands on destPos, cut to both images and the clip
  // rectangle.
  virtual void copyTo(Image* dest, Point destPos, const Rect* srcRect = nullptr,
                      const Rect* clipRect = nullptr);

  // Called on the first level of the lock protocol; surfaces supply their
  // pixel pointer and pitch here. In-memory images always succeed.
  virtual bool lock() { return true; }
  virtual void unlock() {}

  // The lock protocol. beginPixelAccess answers false, with the count
  // restored, when lock fails; the operation is then abandoned.
  bool beginPixelAccess();
  void endPixelAccess();

  // The pixel under the lock protocol when the point lies inside the image
  // and the clip rectangle (when one is given), else four zero bytes.
  Color32 getPixelClipped(Point p, const Rect* clip = nullptr);
  void putPixelClipped(Point p, Color32 colour, const Rect* clip = nullptr);

  // Cuts a copy to the source, the destination and the clip rectangle.
  // Answers false when nothing is left; src and dst then say nothing.
  static bool clipCopyRects(const Image& source, const Image& dest, Point destPos, const Rect* srcRect,
                            const Rect* clipRect, Rect& src, Rect& dst);

  // How many "unoptimized copyTo" warnings this run has reported (at most
  // 15 are).
  static std::int32_t unoptimizedCopyWarnings();

 protected:
  // Copies the format, sets the size and pitch = width × bits per pixel / 8;
  // no pixels, no palette, lock count 0.
  Image(const PixelFormat& format, Point size);

  // The buffer size of an in-memory image: width × height × bytes per pixel
  // + extra, or -1 when a side is negative or the buffer could not be
  // addressed with 32-bit offsets.
  static std::int64_t bufferBytes(Point size, std::int32_t bytesPerPixel, std::int32_t extra = 0);
  // A new buffer of that many bytes, or null when it cannot be allocated.
  static std::uint8_t* allocateBuffer(std::int64_t bytes);

  void setPixelPointer(std::uint8_t* pixels, std::int32_t pitch) {
    pixels_ = pixels;
    pitch_ = pitch;
  }

  // The per-pixel copy of copyTo after clipping, without the warning.
  void copyPixels(Image* dest, const Rect& src, const Rect& dst);
  // The blend of a translucent fill: (c × a + p × (255 - a)) >> 8.
  static Color32 blend(Color32 pixel, Color32 colour) {
    auto mix = [&](std::uint8_t c, std::uint8_t p) {
      return static_cast<std::uint8_t>((c * colour.a + p * (255 - colour.a)) >> 8);
    };
    return Color32{mix(colour.b, pixel.b), mix(colour.g, pixel.g), mix(colour.r, pixel.r), 255};
  }
  // The area a filled rectangle covers, cut to the image and the clip.
  Rect fillArea(const Rect& area, const Rect* clip) const;

 private:
  std::int32_t width_;
  std::int32_t height_;
  PixelFormat format_;
  Palette* palette_ = nullptr;
  std::int32_t pitch_;
  std::uint8_t* pixels_ = nullptr;
  std::int32_t lockCount_ = 0;
};

// Holds one level of an image's lock protocol for a scope.
class ImageLock {
 public:
  explicit ImageLock(Image* image) : image_(image), locked_(image != nullptr && image->beginPixelAccess()) {}
  ~ImageLock() {
    if (locked_) image_->endPixelAccess();
  }
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

  bool locked() const { return locked_; }

 private:
  Image* image_;
  bool locked_;
};
