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
// the caller to hold the lock and the point to lie inside the image; on an
// image without memory (a surface not locked, or whose lock failed) they
// read four zero bytes and write nothing.

#include <cstdint>
#include <vector>

#include "engine/image/color32.h"
#include "engine/image/pixel_format.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"

class Font;
class Image32;
class Image8Gray;
class Image8Pal;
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

  // --- Drawing. Everything is cut to the image and the clip rectangle and
  // runs under the lock protocol; each returns the image.
  // Has the font draw the text with its top-left corner at the position.
  virtual Image* drawString(Point position, Font* font, const String& text, const Rect* clip = nullptr);
  // An opaque line (the colour's alpha is ignored) that includes both end
  // points. Sloped lines step the minor axis in 16.16 fixed point, so their
  // last pixel may fall short of the end's minor coordinate.
  virtual Image* line(Point from, Point to, Color32 colour, const Rect* clip = nullptr);
  // The ellipse inside the rectangle: roundRect with radii of half the sides.
  virtual Image* ellipse(const Rect& area, Color32 colour, bool filled, const Rect* clip = nullptr);
  // A rectangle with quarter-ellipse corners of the given radii (limited to
  // half the sides). cornersOnly leaves out the straight edges of an outline.
  virtual Image* roundRect(const Rect& area, Point radii, Color32 colour, bool filled,
                           const Rect* clip = nullptr, bool cornersOnly = false);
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

  // --- Conversions. Every image made here is new, with one reference held by
  // the caller, and null only when it cannot be allocated.
  // An 8-bit copy with a palette of at most 256 colours generated from this
  // image, dithered or matched colour by colour.
  virtual Image8Pal* createPalettised(bool dither);
  // An 8-bit copy over a new palette holding the given palette's entries,
  // cut or padded to 256 (padding repeats the last entry, so that no colour
  // the caller did not give can appear; an empty palette pads with black).
  virtual Image8Pal* createPalettised(Palette* palette, bool dither);
  // Fills the palette (when not null) with at most count colours chosen for
  // this image; answers the number of entries, min(count, 256).
  virtual std::int32_t generatePalette(std::int32_t count, Palette* palette);
  // The grey level (183 g + 54 r + 19 b) >> 8 of every pixel.
  virtual Image8Gray* createGrayscale();
  // The alpha of every pixel.
  virtual Image8Gray* createAlpha();
  // Turns the colours, blended over black with the alpha image's values,
  // back into opaque ones (raising the alpha values as
  // Color32::unpremultiply does, written back into the alpha image). Null
  // unless the alpha image is 8-bit and of this image's size.
  virtual Image32* createRemoveAlphaBlack(Image* alpha);
  // A nearest-neighbour copy of (width × fx, height × fy), truncated.
  virtual Image* createScaled(float fx, float fy);
  // A nearest-neighbour Image32 copy of the given size.
  virtual Image* createResized(Point size);
  // The smallest rectangle holding every pixel whose alpha is above the
  // threshold; (width - 1, height - 1, 1, 1) when there is none.
  virtual Rect findOptimalCropRect(std::int32_t threshold);
  // copyTo with Floyd–Steinberg error diffusion in serpentine row order:
  // each colour written is read back from the destination and the
  // difference is spread over the neighbours not yet written.
  virtual void copyToDithered(Image* dest, Point destPos, const Rect* srcRect = nullptr,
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
  // Replaces the format and the size of an image whose geometry comes from
  // a stream after construction (ZAR images start empty and are read).
  // Pixel pointer, pitch, palette and locks are left as they are.
  void setGeometry(const PixelFormat& format, Point size) {
    format_ = format;
    width_ = size.x;
    height_ = size.y;
  }

  // The per-pixel copy of copyTo after clipping, without the warning.
  void copyPixels(Image* dest, const Rect& src, const Rect& dst);
  // The start every fast copyTo shares: the copy cut to both images and the
  // clip, with both images locked while the object lives. ready() is false
  // when nothing is left, a lock failed, or the destination has no pixel
  // memory to write rows into (the per-pixel copy has then been made).
  class ClippedCopy;
  // Copies the rows of src to dst of a destination of the same pixel size;
  // a move inside one image does not overwrite rows before they are read.
  void moveRows(Image* dest, const Rect& src, const Rect& dst, std::int32_t bytesPerPixel);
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

class Image::ClippedCopy {
 public:
  ClippedCopy(Image* source, Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect)
      : cut_(clipCopyRects(*source, *dest, destPos, srcRect, clipRect, src, dst)),
        holdSource_(cut_ ? source : nullptr),
        holdDest_(cut_ && holdSource_.locked() ? dest : nullptr) {
    ready_ = cut_ && holdDest_.locked();
    if (ready_ && dest->pixels() == nullptr) {
      source->copyPixels(dest, src, dst);
      ready_ = false;
    }
  }

  bool ready() const { return ready_; }

  Rect src;
  Rect dst;

 private:
  bool cut_;
  ImageLock holdSource_;
  ImageLock holdDest_;
  bool ready_ = false;
};
