// Colour matching of the palette: the inverse colour table, filled by boxes
// of 8 × 8 × 4 cells from a pruned candidate list with incremental
// distances, and the linear search it stands in for.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/image/palette.h"
#include "engine/report/error_record.h"

namespace {

constexpr std::int32_t tableCells = 64 * 64 * 32;
// Channel weights; distances are sums of squared weighted differences.
constexpr std::int64_t weightRed = 30;
constexpr std::int64_t weightGreen = 59;
constexpr std::int64_t weightBlue = 11;
// Cell steps in colour units along each axis.
constexpr std::int64_t stepRed = 4 * weightRed;      // 120
constexpr std::int64_t stepGreen = 4 * weightGreen;  // 236
constexpr std::int64_t stepBlue = 8 * weightBlue;    // 88

constexpr std::uint32_t emptyKey = 0xFFFFFFFFu;
constexpr std::size_t exactSlots = 1024;  // a power of two, at least 4 × 256

std::size_t exactHash(std::uint32_t key) { return (key * 2654435761u) >> 22 & (exactSlots - 1); }

std::int64_t square(std::int64_t v) { return v * v; }

// Squared weighted distance from a coordinate to the range lo..hi: 0 inside.
std::int64_t nearest(std::int64_t c, std::int64_t lo, std::int64_t hi, std::int64_t w) {
  if (c < lo) return square((lo - c) * w);
  if (c > hi) return square((c - hi) * w);
  return 0;
}

// Squared weighted distance to the farther end of the range.
std::int64_t farthest(std::int64_t c, std::int64_t lo, std::int64_t hi, std::int64_t w) {
  std::int64_t centre = (lo + hi) / 2;
  return c <= centre ? square((hi - c) * w) : square((lo - c) * w);
}

}  // namespace

void Palette::beginColorMatching() {
  if (matchUsers_++ == 0) prepareInverseTable();
}

void Palette::endColorMatching() {
  // A palette too large for a table took its user back already.
  if (matchUsers_ <= 0) return;
  if (--matchUsers_ == 0) clearInverseTable();
}

void Palette::beginSearchRun() { ++searchRuns_; }

void Palette::endSearchRun() {
  if (searchRuns_ <= 0) return;
  if (--searchRuns_ == 0) searchRunReported_ = false;
}

void Palette::prepareInverseTable() {
  if (count_ > 256) {
    if (--matchUsers_ <= 0) {
      matchUsers_ = 0;
      clearInverseTable();
    }
    return;
  }
  // Zeroed (with the exact-colour map built) at the first look-up.
  inverseTable_.resize(tableCells);
  matchingStale_ = true;
}

void Palette::clearInverseTable() {
  std::vector<std::uint16_t>().swap(inverseTable_);
  std::vector<std::uint32_t>().swap(exactKeys_);
  std::vector<std::uint16_t>().swap(exactIndexes_);
}

void Palette::refreshMatchingTables() {
  std::fill(inverseTable_.begin(), inverseTable_.end(), 0);
  exactKeys_.assign(exactSlots, emptyKey);
  exactIndexes_.assign(exactSlots, 0);
  for (std::uint32_t i = 0; i < count_; ++i) {
    std::uint32_t key = slots_[i].word() & 0xFFFFFF;
    for (std::size_t h = exactHash(key);; h = (h + 1) & (exactSlots - 1)) {
      if (exactKeys_[h] == key) break;  // an earlier entry already answers
      if (exactKeys_[h] == emptyKey) {
        exactKeys_[h] = key;
        exactIndexes_[h] = static_cast<std::uint16_t>(i);
        break;
      }
    }
  }
  matchingStale_ = false;
}

std::int32_t Palette::exactIndex(Color32 colour) const {
  std::uint32_t key = colour.word() & 0xFFFFFF;
  for (std::size_t h = exactHash(key);; h = (h + 1) & (exactSlots - 1)) {
    if (exactKeys_[h] == key) return exactIndexes_[h];
    if (exactKeys_[h] == emptyKey) return -1;
  }
}

std::int32_t Palette::findNearestLinear(Color32 colour, std::uint32_t candidates) const {
  std::int64_t best = INT64_MAX;
  std::int32_t bestIndex = 0;
  const std::uint32_t searched = std::min(count_, candidates);
  for (std::uint32_t i = 0; i < searched; ++i) {
    const Color32& e = slots_[i];
    std::int64_t d = 900 * square(std::int64_t{colour.r} - e.r) +
                     3481 * square(std::int64_t{colour.g} - e.g) + 121 * square(std::int64_t{colour.b} - e.b);
    if (d < best) {
      best = d;
      bestIndex = static_cast<std::int32_t>(i);
    }
  }
  return bestIndex;
}

std::int32_t Palette::findColor(Color32 colour, std::uint32_t candidates) {
  if (count_ == 0) return colour.greyLevel();
  // Cells hold 16-bit indexes; a palette that grew past 256 entries after
  // its table was made searches linearly like any other large palette. The
  // table answers from every entry, so a search over fewer is linear too.
  if (inverseTable_.empty() || count_ > 256 || candidates < count_) {
    if (!searchRunReported_) reportWarning("palette", __LINE__, "Performance issue: call to findColor()");
    searchRunReported_ = searchRuns_ > 0;
    return findNearestLinear(colour, candidates);
  }
  if (matchingStale_) refreshMatchingTables();
  // A palette colour answers its own entry even when another entry lies
  // nearer to the centre of its cell: converting a picture whose colours
  // are all in the palette loses nothing.
  std::int32_t exact = exactIndex(colour);
  if (exact >= 0) return exact;
  std::int32_t cellRed = colour.r / 4;
  std::int32_t cellGreen = colour.g / 4;
  std::int32_t cellBlue = colour.b / 8;
  std::int32_t cell = cellRed * 2048 + cellGreen * 32 + cellBlue;
  if (inverseTable_[cell] == 0) fillBox(cellRed, cellGreen, cellBlue);
  return inverseTable_[cell] - 1;
}

void Palette::fillBox(std::int32_t cellRed, std::int32_t cellGreen, std::int32_t cellBlue) {
  const std::int32_t boxRed = cellRed / 8;
  const std::int32_t boxGreen = cellGreen / 8;
  const std::int32_t boxBlue = cellBlue / 4;
  // Centres of the box's first and last cells.
  const std::int64_t minR = boxRed * 32 + 2;
  const std::int64_t minG = boxGreen * 32 + 2;
  const std::int64_t minB = boxBlue * 32 + 4;
  const std::int64_t maxR = minR + 28;
  const std::int64_t maxG = minG + 28;
  const std::int64_t maxB = minB + 24;

  // Entries that can be the nearest for some cell of the box: those whose
  // nearest point of the box is no farther than the smallest farthest
  // distance of any entry.
  std::int64_t minDistance[256];
  std::int64_t minmax = INT64_MAX;
  for (std::uint32_t i = 0; i < count_; ++i) {
    const Color32& e = slots_[i];
    minDistance[i] = nearest(e.r, minR, maxR, weightRed) + nearest(e.g, minG, maxG, weightGreen) +
                     nearest(e.b, minB, maxB, weightBlue);
    std::int64_t far = farthest(e.r, minR, maxR, weightRed) + farthest(e.g, minG, maxG, weightGreen) +
                       farthest(e.b, minB, maxB, weightBlue);
    minmax = std::min(minmax, far);
  }

  std::int64_t best[256];
  std::uint16_t bestIndex[256] = {};
  std::fill(best, best + 256, std::int64_t{2147483647});
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (minDistance[i] > minmax) continue;
    const Color32& e = slots_[i];
    const std::int64_t er = (minR - e.r) * weightRed;
    const std::int64_t eg = (minG - e.g) * weightGreen;
    const std::int64_t eb = (minB - e.b) * weightBlue;
    std::int64_t distR = er * er + eg * eg + eb * eb;
    std::int64_t incR = er * 2 * stepRed + stepRed * stepRed;
    std::int32_t cell = 0;
    for (int r = 0; r < 8; ++r) {
      std::int64_t distG = distR;
      std::int64_t incG = eg * 2 * stepGreen + stepGreen * stepGreen;
      for (int g = 0; g < 8; ++g) {
        std::int64_t distB = distG;
        std::int64_t incB = eb * 2 * stepBlue + stepBlue * stepBlue;
        for (int b = 0; b < 4; ++b, ++cell) {
          if (distB < best[cell]) {
            best[cell] = distB;
            bestIndex[cell] = static_cast<std::uint16_t>(i);
          }
          distB += incB;
          incB += 2 * stepBlue * stepBlue;
        }
        distG += incG;
        incG += 2 * stepGreen * stepGreen;
      }
      distR += incR;
      incR += 2 * stepRed * stepRed;
    }
  }

  std::int32_t cell = 0;
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b, ++cell)
        inverseTable_[(boxRed * 8 + r) * 2048 + (boxGreen * 8 + g) * 32 + boxBlue * 4 + b] =
            static_cast<std::uint16_t>(bestIndex[cell] + 1);
}
