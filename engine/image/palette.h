#pragma once
// The reference-counted colour table of palettised pictures (8-bit images,
// ZAR images, tiles, sprite layers), with two services the drawing code
// leans on:
// - shading: the renderers set colour effects (multiply, fade toward a
//   colour, colourise) per draw call; selectVariant turns the shaded table
//   into ready-made pixel values for a pixel format and keeps the five
//   variants used last, so drawing in the same tint again costs nothing;
// - colour matching: findColor answers the entry nearest to a colour,
//   through an inverse table of 64 × 64 × 32 cells (red / 4, green / 4,
//   blue / 8) filled one box of cells at a time while callers bracket their
//   work with beginColorMatching / endColorMatching.
//
// The table storage always holds at least 256 slots, and so does every
// variant: an 8-bit index beyond a short palette reads the padding colour
// (opaque black) instead of memory past the table.
//
// Binary form (no tag, no version): uint32 entry count N, then N entries of
// 4 bytes blue, green, red, alpha.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/color32.h"
#include "engine/image/color_vector.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"

class BIStream;
class BOStream;
class Image;
class PixelFormat;

// The pixel values of one combination of effect parameters and pixel format.
struct ShadedVariant {
  std::uint8_t bitsPerPixel = 0;
  // The masks too, so that 5-5-5 and 5-6-5 targets never share a variant.
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  // colorizeColor (3), colorizeAmount, desaturation, multiplyColor (3),
  // fadeColor (3), fadeAmount.
  float parameters[12] = {};
  // One pixel value per slot for 32-bit formats, one 16-bit value per slot
  // for 16-bit formats; empty for other depths. At least 256 slots.
  std::vector<std::uint32_t> pixels32;
  std::vector<std::uint16_t> pixels16;
};

class Palette : public Object {
 public:
  // Entry counts above this are refused when reading.
  static constexpr std::uint32_t maxEntries = 65536;
  // Slots every table lookup may index, whatever the entry count.
  static constexpr std::uint32_t minimumSlots = 256;
  // The colour of the slots beyond the entries.
  static constexpr Color32 paddingColor = Color32::black;
  // Variants kept, most recently used first.
  static constexpr std::size_t maxVariants = 5;
  // Colour matching over every entry.
  static constexpr std::uint32_t allEntries = 0xFFFFFFFFu;

  // No entries, default effects, dirty, no variants, no colour matching.
  Palette();
  // The other palette's entries only; everything else starts as new.
  Palette(const Palette& other);
  // Takes the entries and effect parameters. The variants built for the old
  // entries are dropped; the colour-matching users of this palette stay.
  Palette& operator=(const Palette& other);
  ~Palette() override;

  String className() const override { return "Palette"; }
  // 105 plus 4 bytes per entry.
  std::uint32_t memoryUsage() const override;

  // --- The table. Every change drops the variants and marks the palette
  // dirty; a colour-matching table is refilled as colours are looked up.
  std::uint32_t count() const { return count_; }
  // New entries are the padding colour.
  void resize(std::uint32_t count);
  // The entry, or the padding colour beyond the entries.
  Color32 entry(std::uint32_t index) const { return index < count_ ? slots_[index] : paddingColor; }
  // Ignored beyond the entries.
  void setEntry(std::uint32_t index, Color32 colour);
  // The table becomes the count colours; they may be this palette's own
  // (colors()), to keep only its first entries.
  void setEntries(const Color32* colours, std::uint32_t count);
  // The colour an 8-bit pixel of this index stands for: the entry, the
  // padding colour beyond a short palette, and with no entries at all the
  // grey of that level, the colour findColor matched it from.
  Color32 indexColor(std::uint8_t index) const {
    return count_ > 0 ? slots_[index] : Color32{index, index, index, 255};
  }
  // At least max(256, count()) readable slots: the entries, then padding.
  const Color32* colors() const { return slots_.data(); }
  // 256 entries, entry i = (i, i, i, 255).
  void setGreyRamp();

  // Reads the count, refusing counts above maxEntries and counts whose
  // entries the stream cannot still hold (warning, fail bit, no entries),
  // then the entries. The caller tests the stream.
  void read(BIStream& in);
  // A palette of more than maxEntries is refused the same way (warning,
  // fail bit, nothing written).
  void write(BOStream& out) const;

  // --- Effects. Setting a value equal to the current one changes nothing;
  // any change marks the palette dirty.
  void setMultiplyColor(const ColorVector& colour);
  void setFadeColor(const ColorVector& colour, float amount);
  void setColorize(const ColorVector& colour, float amount, float desaturation);
  // White colours, zero amounts; always marks the palette dirty.
  void resetEffects();
  const ColorVector& multiplyColor() const { return multiplyColor_; }
  const ColorVector& fadeColor() const { return fadeColor_; }
  float fadeAmount() const { return fadeAmount_; }
  const ColorVector& colorizeColor() const { return colorizeColor_; }
  float colorizeAmount() const { return colorizeAmount_; }
  float desaturation() const { return desaturation_; }
  bool isDirty() const { return dirty_; }

  // The current effects applied to one colour, unclamped.
  void shadeColor(const ColorVector& in, ColorVector& out) const;
  // Makes currentVariant() match the current effects and the format,
  // building it when no cached variant does.
  void selectVariant(const PixelFormat& format);
  const ShadedVariant* currentVariant() const { return currentVariant_; }
  std::size_t variantCount() const { return variants_.size(); }
  // Variants built over the palette's life (a cache hit builds none).
  std::uint32_t variantBuilds() const { return variantBuilds_; }

  // --- Colour matching.
  // Callers that convert many colours bracket their work with this pair;
  // the first user prepares the inverse table, the last one frees it.
  void beginColorMatching();
  void endColorMatching();
  // An empty table of 131072 cells; with more than 256 entries no table is
  // made and the user count drops by one instead.
  void prepareInverseTable();
  void clearInverseTable();
  std::int32_t matchUsers() const { return matchUsers_; }
  bool hasInverseTable() const { return !inverseTable_.empty(); }
  // The index of the entry nearest to the colour (alpha ignored), weighing
  // red 30, green 59, blue 11; ties go to the lowest index. A colour equal
  // to an entry answers that entry (the lowest of equal ones). Through the
  // inverse table other colours get the entry nearest to the centre of
  // their cell; without a table the search is linear and reported as a
  // performance issue. An empty palette answers the colour's grey level.
  // Only the first `candidates` entries are considered: an 8-bit picture
  // can name no more than 256 of them.
  std::int32_t findColor(Color32 colour, std::uint32_t candidates = allEntries);
  // Callers that look up every pixel of a picture bracket the run with this
  // pair: its linear searches report their performance issue once, at the
  // first, instead of once per pixel.
  void beginSearchRun();
  void endSearchRun();
  // Linear search only, no warning: the reference the table approximates.
  std::int32_t findNearestLinear(Color32 colour, std::uint32_t candidates = allEntries) const;

  // A 10 × 10 square per entry, 16 to a row, from the point; returns the
  // entry count.
  std::int32_t drawSwatches(Image* image, Point at) const;

 private:
  void entriesChanged();
  void dropVariants();
  void buildVariant(ShadedVariant& variant, const PixelFormat& format);
  bool variantMatches(const ShadedVariant& variant, const PixelFormat& format) const;
  void currentParameters(float out[12]) const;
  void refreshMatchingTables();
  void fillBox(std::int32_t cellRed, std::int32_t cellGreen, std::int32_t cellBlue);
  std::int32_t exactIndex(Color32 colour) const;

  // max(256, count_) slots; the first count_ are the entries.
  std::vector<Color32> slots_;
  std::uint32_t count_ = 0;
  std::vector<Color32> shadedColors_;
  ShadedVariant* currentVariant_ = nullptr;
  std::int32_t matchUsers_ = 0;
  // Open search runs, and whether the open ones have reported already.
  std::int32_t searchRuns_ = 0;
  bool searchRunReported_ = false;
  // Empty or 131072 cells of entry index + 1; 0 = not yet computed.
  std::vector<std::uint16_t> inverseTable_;
  // Colour -> lowest entry index of that colour, for exact answers.
  std::vector<std::uint32_t> exactKeys_;
  std::vector<std::uint16_t> exactIndexes_;
  // The entries changed since the matching tables were filled.
  bool matchingStale_ = false;
  ColorVector multiplyColor_ = ColorVector::white;
  ColorVector fadeColor_ = ColorVector::white;
  float fadeAmount_ = 0;
  ColorVector colorizeColor_ = ColorVector::white;
  float colorizeAmount_ = 0;
  float desaturation_ = 0;
  bool dirty_ = true;
  std::vector<std::unique_ptr<ShadedVariant>> variants_;
  std::uint32_t variantBuilds_ = 0;
};
