/*
 * Builds an 8-bit palette by counting pixels in a coarse colour histogram while also gathering the
 * exact distinct colours. Both generatePalette forms run begin, then scan for each image, then
 * finish; the order matters because scan adds to state that begin has cleared. While the colours
 * fit, finish uses the gathered list; once there is one too many, medianCut divides the histogram
 * into boxes and boxColour averages each. The counts and boxes stay readable until the next begin.
 */
#include "engine/image/quantizer.h"

#include <algorithm>
#include <cstring>

#include "engine/image/image.h"
#include "engine/report/error_record.h"

namespace {

constexpr std::int32_t maxSize = 256;
// Open addressing for the exact colours: at least four slots per colour.
constexpr std::size_t seenSlots = 1024;

// Box extents in colour units weighted red 30, green 59, blue 11: a red or
// green cell is 4 units wide, a blue one 8.
constexpr std::int32_t scaleRed = 4 * 30;
constexpr std::int32_t scaleGreen = 4 * 59;
constexpr std::int32_t scaleBlue = 8 * 11;

// The product wraps at 32 bits and the shift keeps its top 10 bits, 0 to 1023, so another
// seenSlots needs another shift.
std::size_t seenHash(std::uint32_t key) { return (key * 2654435761u) >> 22 & (seenSlots - 1); }

}  // namespace

Quantizer::Quantizer() : histogram_(cells, 0), seen_(seenSlots, 0) {}

void Quantizer::begin(std::int32_t count) {
  // The upper limit also keeps seen_ at most a quarter full, so the probing in collect always
  // reaches a free slot.
  size_ = std::clamp(count, 0, maxSize);
  std::fill(histogram_.begin(), histogram_.end(), 0);
  exactCount_ = 0;
  tooManyColours_ = false;
  boxes_.clear();
  std::fill(seen_.begin(), seen_.end(), 0);
  // No 24-bit key equals this value, so the first pixel is not mistaken for a repeat.
  lastColour_ = 0xFFFFFFFFu;
  collected_.clear();
}

// Probes linearly from the hash until it meets the colour or a free slot. With size_ 0 the very
// first colour already sets tooManyColours_.
void Quantizer::collect(Color32 colour) {
  const std::uint32_t key = colour.word() & 0xFFFFFF;
  // Pictures run in stretches of one colour: the last one answers most.
  if (key == lastColour_) return;
  for (std::size_t h = seenHash(key);; h = (h + 1) & (seenSlots - 1)) {
    if (seen_[h] == key + 1) break;
    if (seen_[h] == 0) {
      if (exactCount_ >= size_) {
        // One colour too many: the exact colours are of no further use.
        tooManyColours_ = true;
        return;
      }
      // The added 1 keeps key 0 apart from a free slot.
      seen_[h] = key + 1;
      collected_.push_back(Color32::rgb(colour.r, colour.g, colour.b, 255));
      ++exactCount_;
      break;
    }
  }
  lastColour_ = key;
}

void Quantizer::scan(Image* image, std::int32_t listIndex) {
  const PixelFormat& format = image->pixelFormat();
  const bool standard = format.isStandard32();
  if (listIndex >= 0 && !standard)
    reportWarning("quantizer", __LINE__, "Performance issue: unoptimized generatePalette(), image no: %d",
                  listIndex);
  ImageLock hold(image);
  if (!hold.locked()) return;
  const std::int32_t w = image->width();
  const std::int32_t h = image->height();
  std::uint32_t* histogram = histogram_.data();
  // The histogram is filled even while the exact colours still fit, because medianCut also needs
  // the pixels seen before the limit was passed.
  auto count = [&](Color32 c) {
    std::uint32_t& counter = histogram[cellIndex(c)];
    // Saturates: one histogram may count several large images.
    if (counter != 0xFFFFFFFFu) ++counter;
    if (!tooManyColours_) collect(c);
  };
  const bool direct = image->pixels() != nullptr && (standard || format.bitsPerPixel == 24);
  if (!direct) {
    if (listIndex < 0) reportWarning("quantizer", __LINE__, "Performance issue: unoptimized generatePalette()");
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) count(image->getPixel(Point(x, y)));
    return;
  }
  const std::int32_t bytes = standard ? 4 : 3;
  for (std::int32_t y = 0; y < h; ++y) {
    // The offset is computed in 64 bits so that a large image cannot overflow it.
    const std::uint8_t* row = image->pixels() + std::int64_t{y} * image->pitch();
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row + std::int64_t{x} * bytes;
      // Both layouts begin with the three colour bytes; a fourth one is ignored and alpha becomes
      // 255.
      count(Color32{p[0], p[1], p[2], 255});
    }
  }
}

Palette& Quantizer::generatePalette(Image* image, std::int32_t count) {
  begin(count);
  if (image != nullptr) scan(image, -1);
  finish();
  return palette_;
}

Palette& Quantizer::generatePalette(const std::vector<Image*>& images, std::int32_t count) {
  begin(count);
  for (std::size_t i = 0; i < images.size(); ++i)
    if (images[i] != nullptr) scan(images[i], static_cast<std::int32_t>(i));
  finish();
  return palette_;
}

void Quantizer::finish() {
  // The exact colours, then zero entries; a median cut replaces the first
  // entries with its boxes' colours and leaves the rest as scanned.
  std::vector<Color32> entries(static_cast<std::size_t>(size_), Color32{0, 0, 0, 0});
  std::copy(collected_.begin(), collected_.end(), entries.begin());
  // medianCut adds its first box without looking at size_, so a size of 0 must not get there.
  if (tooManyColours_ && size_ > 0) {
    medianCut();
    for (std::size_t i = 0; i < boxes_.size(); ++i) entries[i] = boxColour(boxes_[i]);
  }
  palette_.setEntries(entries.data(), static_cast<std::uint32_t>(size_));
}

bool Quantizer::planeOccupied(std::int32_t axis, std::int32_t plane, const QuantBox& box) const {
  const std::uint32_t* histogram = histogram_.data();
  std::int32_t r0 = box.redMin, r1 = box.redMax;
  std::int32_t g0 = box.greenMin, g1 = box.greenMax;
  std::int32_t b0 = box.blueMin, b1 = box.blueMax;
  if (axis == 0) r0 = r1 = plane;
  if (axis == 1) g0 = g1 = plane;
  if (axis == 2) b0 = b1 = plane;
  for (std::int32_t r = r0; r <= r1; ++r)
    for (std::int32_t g = g0; g <= g1; ++g) {
      const std::uint32_t* cell = histogram + r * 2048 + g * 32;
      for (std::int32_t b = b0; b <= b1; ++b)
        if (cell[b] != 0) return true;
    }
  return false;
}

// Shrinks the box to its occupied cells, one axis after another, each search using the ranges
// already narrowed. Afterwards both end planes of every axis hold a counted cell, unless the box
// was empty.
void Quantizer::updateBox(QuantBox& box) const {
  std::int32_t* mins[3] = {&box.redMin, &box.greenMin, &box.blueMin};
  std::int32_t* maxs[3] = {&box.redMax, &box.greenMax, &box.blueMax};
  for (std::int32_t axis = 0; axis < 3; ++axis) {
    std::int32_t& lo = *mins[axis];
    std::int32_t& hi = *maxs[axis];
    if (hi <= lo) continue;
    for (std::int32_t p = lo; p <= hi; ++p)
      if (planeOccupied(axis, p, box)) {
        lo = p;
        break;
      }
    for (std::int32_t p = hi; p >= lo; --p)
      if (planeOccupied(axis, p, box)) {
        hi = p;
        break;
      }
  }
  const std::int32_t dr = (box.redMax - box.redMin) * scaleRed;
  const std::int32_t dg = (box.greenMax - box.greenMin) * scaleGreen;
  const std::int32_t db = (box.blueMax - box.blueMin) * scaleBlue;
  // This fits 32 bits: the full ranges give extents of 7560, 14868 and 2728, whose squares add up
  // to 285653008.
  box.volume = dr * dr + dg * dg + db * db;
  // Counts occupied cells, not pixels, so a large flat area weighs no more than a single dot.
  std::int32_t occupied = 0;
  for (std::int32_t r = box.redMin; r <= box.redMax; ++r)
    for (std::int32_t g = box.greenMin; g <= box.greenMax; ++g) {
      const std::uint32_t* cell = histogram_.data() + r * 2048 + g * 32;
      for (std::int32_t b = box.blueMin; b <= box.blueMax; ++b) occupied += cell[b] != 0;
    }
  box.cellCount = occupied;
}

void Quantizer::medianCut() {
  boxes_.reserve(static_cast<std::size_t>(size_));
  boxes_.push_back(QuantBox{0, 63, 0, 63, 0, 31, 0, 0});
  updateBox(boxes_[0]);
  while (static_cast<std::int32_t>(boxes_.size()) < size_) {
    // Split the most populous box while few boxes exist, the largest later;
    // the first of equal boxes wins.
    std::int32_t chosen = -1;
    // With size_ 256, up to 128 boxes are chosen by cell count, and from 129 on by volume.
    if (size_ < 2 * static_cast<std::int32_t>(boxes_.size())) {
      std::int32_t largest = 0;
      for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i].volume > largest) {
          largest = boxes_[i].volume;
          chosen = static_cast<std::int32_t>(i);
        }
    } else {
      std::int32_t most = 0;
      for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i].cellCount > most && boxes_[i].volume > 0) {
          most = boxes_[i].cellCount;
          chosen = static_cast<std::int32_t>(i);
        }
    }
    // Every box is down to a single cell, so the cut ends with fewer than size_ boxes.
    if (chosen < 0) break;
    QuantBox& box = boxes_[static_cast<std::size_t>(chosen)];
    QuantBox split = box;
    const std::int32_t dr = (box.redMax - box.redMin) * scaleRed;
    const std::int32_t dg = (box.greenMax - box.greenMin) * scaleGreen;
    const std::int32_t db = (box.blueMax - box.blueMin) * scaleBlue;
    // The longest weighted axis is cut; green wins its ties and red wins a tie with blue.
    if (dg >= dr && dg >= db) {
      // Green 10 to 13 splits into 10 to 11 and 12 to 13. Neither half is empty, since updateBox
      // left both end planes occupied.
      std::int32_t m = (box.greenMin + box.greenMax) / 2;
      box.greenMax = m;
      split.greenMin = m + 1;
    } else if (dr > dg && dr >= db) {
      std::int32_t m = (box.redMin + box.redMax) / 2;
      box.redMax = m;
      split.redMin = m + 1;
    } else {
      std::int32_t m = (box.blueMin + box.blueMax) / 2;
      box.blueMax = m;
      split.blueMin = m + 1;
    }
    updateBox(box);
    updateBox(split);
    // This comes last because box refers into boxes_.
    boxes_.push_back(split);
  }
}

Color32 Quantizer::boxColour(const QuantBox& box) const {
  std::uint64_t total = 0;
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  for (std::int32_t r = box.redMin; r <= box.redMax; ++r)
    for (std::int32_t g = box.greenMin; g <= box.greenMax; ++g) {
      const std::uint32_t* cell = histogram_.data() + r * 2048 + g * 32;
      for (std::int32_t b = box.blueMin; b <= box.blueMax; ++b) {
        const std::uint64_t c = cell[b];
        if (c == 0) continue;
        // Every count stands at the centre of its cell.
        total += c;
        red += c * static_cast<std::uint64_t>(r * 4 + 2);
        green += c * static_cast<std::uint64_t>(g * 4 + 2);
        blue += c * static_cast<std::uint64_t>(b * 8 + 4);
      }
    }
  if (total == 0) return Color32::black;
  // Rounds to nearest: two pixels in red cell 5 (centre 22) and one in cell 6 (centre 26) sum to
  // 70, and (70 + 1) / 3 gives 23. Centres reach at most 254, so a byte holds the result.
  auto average = [total](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + total / 2) / total); };
  return Color32::rgb(average(red), average(green), average(blue), 255);
}
