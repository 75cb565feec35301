#pragma once
// The run-length picture of sprites, tiles, portraits, interface pictures
// and anti-aliased glyphs: a palette of up to 256 colours plus, for every
// row, runs of transparent pixels, opaque palette colours, palette colours
// with their own alpha, or alpha only in one dark shadow colour.
//
// Run byte b: pixel count b >> 2 (0 to 63), kind b & 3, then
//   kind 0 transparent   nothing
//   kind 1 opaque        count palette indexes
//   kind 2 translucent   count pairs (palette index, alpha)
//   kind 3 shadow        count alphas; colour = palette entry shadowIndex
// A row is runs whose counts add up exactly to the width; count-0 runs are
// skipped.
//
// Record (little-endian): "<zar>" 0 "4" 0 binary header; int32 width;
// int32 height; uint8 has-palette; when set, the palette (uint32 count and
// 4-byte entries) and, from version 4 on, the shadow index byte; uint32
// data size; the run data. Versions 2 to 4 are read, 4 is written.
//
// Run data comes from files, so the whole run stream is checked once when
// the row index is built: every row adds up to the width, every run's bytes
// lie inside the data, and every row is there. An image that fails the
// check reports one warning, draws nothing and decodes as transparent.

#include <cstdint>
#include <vector>

#include "engine/image/image.h"

class BIStream;
class BOStream;
class Image32;

// Where a column lies in the runs of a row.
struct ZarRunPosition {
  // The column's bytes inside its run (for kind 0: where the next run
  // begins); null when the row's data ends before the column.
  const std::uint8_t* bytes = nullptr;
  // The run's kind 0..3, or -1 with bytes null.
  std::int32_t kind = -1;
  // Pixels of the run from the column to the run's end, the column included.
  std::int32_t count = 0;
};

// The bytes that follow one pixel of each run kind.
inline constexpr std::int32_t zarRunStride(std::int32_t kind) { return kind == 0 ? 0 : kind == 2 ? 2 : 1; }

// Walks the runs that begin at row, never reading at or past end, to column
// x. A column exactly at the end of a run yields the next run (count-0 runs
// skipped) with its full count; x = 0 yields the first run. Inline: every
// drawn row begins with it.
inline ZarRunPosition seekZarRun(const std::uint8_t* row, const std::uint8_t* end, std::int32_t x) {
  if (x < 0) return ZarRunPosition{};
  const std::uint8_t* p = row;
  while (p < end) {
    const std::uint8_t b = *p++;
    const std::int32_t count = b >> 2;
    const std::int32_t kind = b & 3;
    const std::int32_t stride = zarRunStride(kind);
    if (x < count) {
      if (end - p < std::int64_t{count} * stride) break;
      return ZarRunPosition{p + std::int64_t{x} * stride, kind, count - x};
    }
    x -= count;
    if (end - p < std::int64_t{count} * stride) break;
    p += std::int64_t{count} * stride;
  }
  return ZarRunPosition{};
}

class ImageZAR : public Image {
 public:
  // Encoded alpha classes: at or below transparentAlpha a pixel is left out,
  // at or above opaqueAlpha it is opaque, in between translucent; a
  // translucent colour whose channels are all at most shadowLevel is drawn
  // as the shadow colour.
  static constexpr std::uint8_t transparentAlpha = 25;
  static constexpr std::uint8_t opaqueAlpha = 230;
  static constexpr std::uint8_t shadowLevel = 9;
  // Pixels one run byte can count.
  static constexpr std::int32_t maxRunLength = 63;
  static constexpr std::int32_t writtenVersion = 4;

  // Empty: 0 by 0, no palette, no runs; filled by read.
  ImageZAR();
  // Converts one image; with alphaOption the alpha of a 32-bit source is
  // snapped and its colours un-premultiplied (Image32::extractAlpha, which
  // changes the source), else taken as it is. Other depths are opaque. A
  // source that cannot be locked gives an empty image.
  ImageZAR(Image* image, bool alphaOption);
  // Converts a colour image with a separate alpha image of the same size;
  // with removeAlphaBlack the colours are first un-premultiplied from
  // black. Images of different sizes, or one that cannot be locked, give an
  // empty image.
  ImageZAR(Image* image, Image* alpha, bool removeAlphaBlack);
  ~ImageZAR() override;

  // 16 + the format's figure + the palette's use + the run bytes.
  std::uint32_t memoryUsage() const override;

  // The decoded colour: kind 1 the palette entry with alpha 255, kind 2 the
  // entry with the stored alpha, kind 3 entry shadowIndex with the stored
  // alpha, kind 0 zero. Zero without a palette, for an invalid image and
  // outside the image. Palette effects do not apply.
  Color32 getPixel(Point p) const override;
  // A ZAR image is never drawn into.
  void setPixel(Point p, Color32 colour) override;
  Image* rect(const Rect& area, Color32 colour, bool filled, const Rect* clip = nullptr) override;
  // Draws the runs into a 32-bit or a 16-bit 5-5-5 or 5-6-5 image through
  // the pixel loops, governed by zarDrawState (the shaded loops when its
  // shade flag is on). Other destinations, an image without a palette and
  // an invalid image draw nothing.
  void copyTo(Image* dest, Point destPos, const Rect* srcRect = nullptr,
              const Rect* clipRect = nullptr) override;

  // Reads one record. A wrong tag or a version outside 2 to 4 warns "Unknown
  // zar file type", sets the fail bit and leaves the image untouched. A data
  // size beyond the bytes the stream still holds warns and sets the fail
  // bit without allocating. The caller tests the stream; a record cut short
  // warns once and is kept as an invalid image. The palette read replaces
  // the current one (an empty palette when the record has none).
  virtual void read(BIStream& stream);
  // Writes a version 4 record. A width or height below 1 warns "Incorrect
  // image size", sets the fail bit and cuts the record after the size.
  virtual void write(BOStream& stream) const;
  // The same record with the palette-present byte 0, for files whose
  // pictures share a palette stored apart (tile data, sprite layers): the
  // shadow index, stored with a palette only, then reads as 0.
  void writeWithoutPalette(BOStream& stream) const;

  // A new Image32 (alpha included) of the part of the image inside the
  // rectangle, owned by the caller; null when the rectangle is empty or does
  // not lie inside the image. An invalid image or one without a palette
  // decodes as transparent.
  Image32* createImage32WithAlpha(const Rect& area) const;

  // The conversions behind the constructors; the image is first emptied and
  // stays empty (0 by 0) when they fail.
  bool encodeImage(Image* image, bool alphaOption);
  bool encodeImageWithAlpha(Image* image, Image* alpha, bool removeAlphaBlack);
  // image8: 8 bits per pixel, its bytes palette indexes (a grey ramp when it
  // has no palette); alpha8: 8-bit alpha plane of the same size, or null for
  // an opaque picture.
  bool encodePalettised(Image* image8, Image* alpha8);

  // Builds the row index if it is not built yet, checking the whole run
  // stream; answers whether the image can be drawn and decoded. The check
  // runs once per record read or encoded, so it warns at most once.
  bool buildZarRowIndex() const;

  std::uint8_t shadowIndex() const { return shadowIndex_; }
  // Offsets of each row's first run in runData, plus the data size: height
  // + 1 entries once the index is built, empty before and when the image is
  // invalid.
  const std::vector<std::int32_t>& rowOffsets() const { return rowOffsets_; }
  const std::vector<std::uint8_t>& runData() const { return runData_; }

 private:
  enum class IndexState : std::uint8_t { unbuilt, valid, invalid };

  // 0 by 0, no runs, no index; the palette is kept.
  void clearImage();
  void writeRecord(BOStream& stream, bool withPalette) const;
  // Takes size and format of a record or an encoding; points the pixel
  // pointer at the run data.
  void takeGeometry(Point size);
  // False when the size was refused with a warning (fail bit set).
  bool readRunData(BIStream& stream, std::uint32_t size);
  bool encodeZarRuns(const std::uint8_t* indexes, std::int32_t indexPitch, const std::uint8_t* alphas,
                     std::int32_t alphaPitch, const Color32* colours, Point size);
  void encodeZarRow(const std::uint8_t* indexes, const std::uint8_t* alphas, const Color32* colours,
                    std::int32_t width, std::uint32_t& darkestShadow);
  void decodeRow(std::int32_t y, std::int32_t x0, std::int32_t x1, Color32* out) const;

  std::uint8_t shadowIndex_ = 0;
  mutable std::vector<std::int32_t> rowOffsets_;
  std::vector<std::uint8_t> runData_;
  mutable IndexState indexState_ = IndexState::unbuilt;
};
