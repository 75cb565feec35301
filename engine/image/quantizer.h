#pragma once
// Chooses the palette for turning a true-colour picture into an 8-bit one.
// The picture's colours are counted in the cells of the palette's inverse
// table (red / 4, green / 4, blue / 8). A picture with no more distinct
// colours than the palette holds gets exactly those colours, in order of
// first appearance; any other gets the weighted averages of the boxes of a
// median cut of the cell counts.

#include <cstdint>
#include <vector>

#include "engine/image/palette.h"

class Image;

// Inclusive cell ranges, the squared scaled extent and the occupied cells.
struct QuantBox {
  std::int32_t redMin = 0;
  std::int32_t redMax = 0;
  std::int32_t greenMin = 0;
  std::int32_t greenMax = 0;
  std::int32_t blueMin = 0;
  std::int32_t blueMax = 0;
  std::int32_t volume = 0;
  std::int32_t cellCount = 0;
};

class Quantizer {
 public:
  // 64 × 64 × 32 cells, index (red / 4) × 2048 + (green / 4) × 32 + blue / 8.
  static constexpr std::int32_t cells = 131072;
  static constexpr std::int32_t cellIndex(Color32 c) { return (c.r >> 2) * 2048 + (c.g >> 2) * 32 + (c.b >> 3); }

  Quantizer();
  Quantizer(const Quantizer&) = delete;
  Quantizer& operator=(const Quantizer&) = delete;

  // The palette of min(count, 256) entries for the image (0 entries for a
  // count below 1). Images other than standard 32-bit and 24-bit ones are
  // read pixel by pixel with a performance warning; an image that does not
  // lock contributes nothing. The palette stays the quantizer's.
  Palette& generatePalette(Image* image, std::int32_t count);
  // One palette for all the images (null ones skipped).
  Palette& generatePalette(const std::vector<Image*>& images, std::int32_t count);

  const Palette& palette() const { return palette_; }
  // Distinct colours collected before the count was exceeded.
  std::int32_t exactCount() const { return exactCount_; }
  bool tooManyColours() const { return tooManyColours_; }
  const std::vector<QuantBox>& boxes() const { return boxes_; }
  std::uint32_t histogram(std::int32_t cell) const { return histogram_[static_cast<std::size_t>(cell)]; }

 private:
  void begin(std::int32_t count);
  void scan(Image* image, std::int32_t listIndex);
  void collect(Color32 colour);
  void finish();
  void medianCut();
  void updateBox(QuantBox& box) const;
  Color32 boxColour(const QuantBox& box) const;
  bool planeOccupied(std::int32_t axis, std::int32_t plane, const QuantBox& box) const;

  std::vector<std::uint32_t> histogram_;
  std::int32_t exactCount_ = 0;
  bool tooManyColours_ = false;
  Palette palette_;
  std::vector<QuantBox> boxes_;
  std::int32_t size_ = 0;
  // Colours collected so far, for the exact-colour test: open addressing on
  // the 24-bit value (key + 1; 0 = free).
  std::vector<std::uint32_t> seen_;
  std::uint32_t lastColour_ = 0xFFFFFFFFu;
  // The exact colours in order of first appearance, alpha 255.
  std::vector<Color32> collected_;
};
