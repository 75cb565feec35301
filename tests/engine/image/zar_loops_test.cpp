// The six ZAR pixel loops against a slow per-pixel model written from the
// drawing rules: every layout, plain and shaded, over every path, stipple,
// row dimming and clipping; then the values at the ends of each rule
// (rounding, saturation, thresholds) one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/image/zar_draw_state.h"
#include "engine/image/zar_pixel_loops.h"
#include "engine/image/zar_wide_copy.h"
#include "engine/profile/profile.h"
#include "tests/engine/image/zar_test_util.h"

using namespace zar_test;

namespace {

// The model addresses channels by position, so the masks must stay in red, green, blue order to
// match the channel numbers 0, 1, 2 that factorAt() takes.
struct Layout {
  const char* name;
  PixelFormat format;
  std::uint32_t masks[3];  // red, green, blue
};

// EdgeValues picks the 32-bit and 565 layouts by their positions 0 and 2, so reordering this table
// changes what it tests.
const Layout layouts[] = {
    {"32", PixelFormat::standard32(), {0xFF0000u, 0xFF00u, 0xFFu}},
    {"555", PixelFormat::rgb555(), {0x7C00u, 0x3E0u, 0x1Fu}},
    {"565", PixelFormat::rgb565(), {0xF800u, 0x7E0u, 0x1Fu}},
};

bool is32(const Layout& l) { return l.format.bitsPerPixel == 32; }

// The caller owns the image and gives it back with release().
Image* createTarget(const Layout& l, Point size) {
  if (is32(l)) return Image32::create(size);
  return Image16::create(size, l.format);
}

// Returns the stored bits with no channel conversion, a 16-bit pixel widened with zeros. The
// offset is worked out in 64 bits, and memcpy reads the value without assuming anything about the
// alignment of the address.
std::uint32_t rawPixel(Image* image, Point p) {
  const std::uint8_t* at = image->pixels() + std::int64_t{p.y} * image->pitch() +
                           std::int64_t{p.x} * image->pixelFormat().bytesPerPixel();
  if (image->pixelFormat().bitsPerPixel == 32) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

// For a 16-bit target only the low half of the value is stored, which lets fillRandom() pass full
// 32-bit random numbers for every layout.
void setRawPixel(Image* image, Point p, std::uint32_t value) {
  std::uint8_t* at = image->pixels() + std::int64_t{p.y} * image->pitch() +
                     std::int64_t{p.x} * image->pixelFormat().bytesPerPixel();
  if (image->pixelFormat().bitsPerPixel == 32) {
    std::memcpy(at, &value, 4);
  } else {
    auto v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
  }
}

// The defaults equal what resetZarDrawState() leaves behind, so an entry names only the settings
// it changes.
struct Options {
  const char* name;
  std::uint8_t alpha = 255;
  bool alphaTest = false;
  std::uint8_t threshold = 0;
  bool dim = false;
};

// source and clip count only when their flag is set; otherwise copyTo() gets a null pointer. With
// no source, the model takes the whole picture as the source rectangle.
struct Placement {
  const char* name;
  Point destPos;
  bool hasSource;
  Rect source;
  bool hasClip;
  Rect clip;
};

// What the drawing rules make of one pixel.
struct Model {
  const Layout* layout;
  // Palette entries already converted to the layout's pixel values, indexed by palette index.
  std::vector<std::uint32_t> table;
  std::uint8_t shadowIndex;
  Options options;
  bool stipple;
  // Selects the half of the checkerboard that is drawn: false draws where dx + dy is even, true
  // where it is odd.
  bool phase;
  bool shade;
  // Clockwise from the top left: top left, top right, bottom right, bottom left.
  Color32 corners[4];
  Rect gradient;  // the unclipped source rectangle

  // Shading factor of channel c in 1/256 steps, from 0 to 255 * 256. The left and right edges are
  // first interpolated down to the row in whole numbers, then a fixed step runs across the
  // columns. The rectangle must not be empty, since both its width and height are divisors.
  std::int64_t factorAt(int c, std::int32_t column, std::int32_t row) const {
    auto channel = [c](Color32 k) { return c == 0 ? k.r : c == 1 ? k.g : k.b; };
    // Widened before subtracting: the largest placement runs from -2000000000 to 2000000000, and
    // its width of 4000000000 does not fit a signed 32-bit number.
    const std::int64_t w = std::int64_t{gradient.right} - gradient.left;
    const std::int64_t h = std::int64_t{gradient.bottom} - gradient.top;
    const std::int64_t tl = channel(corners[0]), tr = channel(corners[1]);
    const std::int64_t br = channel(corners[2]), bl = channel(corners[3]);
    const std::int64_t left = tl + ((bl - tl) * (std::int64_t{row} - gradient.top)) / h;
    const std::int64_t right = tr + ((br - tr) * (std::int64_t{row} - gradient.top)) / h;
    // The division drops its remainder, so the right corner is not quite reached. From 0 to 255
    // over 29 columns the step is 65280 / 29 = 2251, and column 28 gets 63028, about 246.2.
    // Rounding toward zero also keeps a falling ramp from going below its right value, so the
    // factor stays non-negative for the unsigned multiply in pixel().
    const std::int64_t step = (right * 256 - left * 256) / w;
    return left * 256 + step * (std::int64_t{column} - gradient.left);
  }

  // Returns the new destination value for one picture cell, where (sx, sy) is the source pixel,
  // (dx, dy) the target pixel and d its old value. Source coordinates drive the shading, while
  // stipple and row dimming follow target coordinates.
  std::uint32_t pixel(const Cell& cell, std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy,
                      std::uint32_t d) const {
    if (cell.kind == 0) return d;
    // At dx 1, dy 0 the sum is odd, so phase false leaves the pixel alone and phase true draws it.
    if (stipple && ((((dx + dy) & 1) != 0) != phase)) return d;
    const std::uint32_t a0 = options.alpha;
    const bool blended = a0 < 255 || options.dim;
    // A global alpha below 255 or row dimming switches the alpha test off; the pixel is then
    // blended by its own alpha and the threshold is ignored.
    const bool alphaTest = !blended && options.alphaTest;
    // Dimming weakens the even target rows only: alpha 255 becomes 25500 >> 8 = 99 and alpha 180
    // becomes 70. Odd rows keep the full alpha.
    const std::uint32_t g = options.dim ? ((dy & 1) != 0 ? a0 : (a0 * 100) >> 8) : a0;
    // Shadow cells carry no index of their own and all take the one shadow entry.
    const std::uint32_t s = table[cell.kind == 3 ? shadowIndex : cell.index];
    // Channels as the blend sees them: in place, with the shading's
    // fraction in the bits below each channel.
    std::uint64_t channel[3];
    std::uint32_t copied = 0;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t m = layout->masks[c];
      if (shade) {
        // A shadow cell is shaded for the column in its runEnd, held to the right edge of the
        // gradient, and not for its own column. Other cells use their own column.
        const std::int32_t column = cell.kind == 3 ? std::min(cell.runEnd, gradient.right) : sx;
        // White gives the factor 65280, so a channel of 200 becomes 199.2. In blue the fraction is
        // lost in the shift, but in red of the 32-bit layout it stays as 0xC73800: 0xC7 is 199 and
        // the bits below it are the fraction, which a later blend still counts.
        channel[c] = (std::uint64_t{s & m} * static_cast<std::uint64_t>(factorAt(c, column, sy))) >> 16;
      } else {
        channel[c] = s & m;
      }
      copied |= static_cast<std::uint32_t>(channel[c]) & m;
    }
    // Only a copied pixel keeps the top byte of the table value, and shading leaves that byte
    // alone. A blended pixel gets zero there, because blend() writes nothing outside the three
    // masks.
    if (is32(*layout)) copied |= s & 0xFF000000u;
    // The weights a and 255 - a add up to 255 but the sum is divided by 256, so a blend comes out
    // slightly dark even at the ends: source 200 at alpha 255 gives 199, and destination 64 at
    // alpha 0 gives 63.
    auto blend = [&](std::uint32_t a) {
      std::uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t m = layout->masks[c];
        out |= static_cast<std::uint32_t>((channel[c] * a + std::uint64_t{d & m} * (255 - a)) >> 8) & m;
      }
      return out;
    };
    if (cell.kind == 1) return blended ? blend(g) : copied;
    const std::uint32_t a = cell.alpha;
    // The comparison is strict: at threshold 128 an alpha of 128 leaves the destination and 129
    // copies the colour whole, with no blending.
    if (alphaTest) return a > options.threshold ? copied : d;
    // The pixel's alpha is scaled by the global or row weight first, and this product is rounded
    // down before it is used: 128 with 200 gives 100, and 255 with 200 gives 199.
    return blend(blended ? (a * g) >> 8 : a);
  }
};

// A picture with every kind of run, count-0 runs and edge alphas.
struct Sprite {
  std::vector<Row> rows;
  std::vector<Color32> palette;
  std::uint8_t shadowIndex = 77;
  std::int32_t width = 29;
  std::int32_t height = 9;
};

// Builds the same picture for the same seed, since the sequence of std::mt19937 is fixed by the
// standard. Adding or moving a call to random() changes all that follows it.
Sprite makeSprite(std::uint32_t seed) {
  Sprite sprite;
  std::mt19937 random(seed);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  const std::uint8_t edgeAlphas[] = {0, 1, 127, 128, 129, 254, 255};
  // About a third of the alphas come from the edge list, as plain random bytes would seldom hit
  // the ends and the middle of the range.
  auto alpha = [&] { return (random() % 3 == 0) ? edgeAlphas[random() % 7] : byte(); };
  for (int i = 0; i < 256; ++i) sprite.palette.push_back(Color32{byte(), byte(), byte(), byte()});
  for (std::int32_t y = 0; y < sprite.height; ++y) {
    Row row;
    std::int32_t left = sprite.width;
    while (left > 0) {
      int kind = static_cast<int>(random() % 4);
      // A count runs from 0 to 8 and is cut to what is left, so the runs of a row add up to
      // exactly the width. A count of 0 stays in the row as an empty run and the loop simply goes
      // round again.
      int count = std::min<int>(left, static_cast<int>(random() % 9));
      Run run{kind, count, {}, {}};
      for (int i = 0; i < count; ++i) {
        run.index.push_back(byte());
        run.alpha.push_back(alpha());
      }
      // What remains is the data each kind carries: nothing for kind 0, indexes for 1, indexes and
      // alphas for 2, alphas for 3.
      if (kind == 0 || kind == 3) run.index.clear();
      if (kind == 0 || kind == 1) run.alpha.clear();
      row.push_back(run);
      left -= count;
    }
    sprite.rows.push_back(row);
  }
  return sprite;
}

// Packs the sprite into record bytes and loads them through readZar(), so the tests draw a picture
// that came through the real reader. The caller releases the image.
ImageZAR* readSprite(const Sprite& sprite) {
  Record r;
  r.width = sprite.width;
  r.height = sprite.height;
  r.palette = sprite.palette;
  r.shadowIndex = sprite.shadowIndex;
  r.runs = runBytes(sprite.rows);
  auto bytes = recordBytes(r);
  auto* image = new ImageZAR;
  readZar(*image, bytes);
  return image;
}

// Returns a copy of the palette's values for the format, 16-bit ones widened so that the model can
// treat all layouts alike. As a side effect the palette is left with this variant selected.
std::vector<std::uint32_t> variantTable(Palette* palette, const PixelFormat& format) {
  palette->selectVariant(format);
  const ShadedVariant* v = palette->currentVariant();
  if (format.bitsPerPixel == 32) return v->pixels32;
  return std::vector<std::uint32_t>(v->pixels16.begin(), v->pixels16.end());
}

// Two images of equal size and format filled from the same seed hold the same pixels, which the
// clipping comparison in ShadingCornersAndClipping relies on.
void fillRandom(Image* image, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) setRawPixel(image, Point(x, y), random());
}

}  // namespace

// Each case fills a target with noise, lets the model work out the expected pixels from that
// noise, draws with copyTo() and compares the whole target, so a write outside the drawn area also
// shows up.
TEST(ZarLoops, MatchTheModelOverEveryPathLayoutAndPlacement) {
  const Sprite sprite = makeSprite(7);
  ImageZAR* image = readSprite(sprite);
  ASSERT_TRUE(image->buildZarRowIndex());
  const auto cells = cellsOf(sprite.rows);

  // Alpha 0 is not a no-op, because the blend still lowers the destination. The last two sets
  // check that the alpha test gives way to blending.
  const Options optionSets[] = {
      {"plain"},
      {"alpha 200", 200},
      {"alpha 0", 0},
      {"dim rows", 255, false, 0, true},
      {"dim rows at 180", 180, false, 0, true},
      {"alpha test 0", 255, true, 0},
      {"alpha test 128", 255, true, 128},
      {"alpha test with alpha 200", 200, true, 128},
      {"alpha test with dim rows", 255, true, 128, true},
  };
  // In the second placement source column 2 lands at x -4, so with the clip starting at x 1 the
  // first column drawn is 7. In the last one the huge offsets cancel: the picture's top left pixel
  // lands at (0, 2), which checks the arithmetic near the 32-bit limits.
  const Placement placements[] = {
      {"whole", Point(3, 2), false, {}, false, {}},
      {"clipped left and top", Point(-4, -3), true, Rect(2, 1, 27, 8), true, Rect(1, 0, 30, 12)},
      {"clipped right and bottom", Point(20, 10), false, {}, false, {}},
      {"source beyond the image", Point(5, 3), true, Rect(-3, -2, 31, 10), true, Rect(6, 0, 25, 9)},
      {"one column", Point(7, 1), true, Rect(13, 0, 14, 9), false, {}},
      {"source of 4e9 pixels",
       Point(-2000000000, -1999999998),
       true,
       Rect(-2000000000, -2000000000, 2000000000, 2000000000),
       false,
       {}},
  };
  const Color32 cornerSets[][4] = {
      {Color32::white, Color32::white, Color32::white, Color32::white},
      {Color32::rgb(255, 0, 40), Color32::rgb(0, 255, 90), Color32::rgb(30, 60, 255),
       Color32::rgb(200, 200, 0)},
      {Color32::black, Color32::rgb(255, 255, 255), Color32::rgb(128, 7, 250), Color32::rgb(1, 2, 3)},
  };
  const Point targetSize(40, 16);

  // Also the seed of each case's background, so no two cases start from the same seed.
  int cases = 0;
  // Both opaque-run copies, where the processor has the wide one.
  const bool wideAvailable = zarWideCopyAvailable();
  for (bool wide : {false, true}) {
    if (wide && !wideAvailable) continue;
    setZarWideCopy(wide);
    for (const Layout& layout : layouts) {
      const auto table = variantTable(image->palette(), layout.format);
      for (bool shade : {false, true}) {
        for (const auto& corners : cornerSets) {
          // The plain loops do not use the corner colours, so they run with the first set only.
          // The addresses are compared, not the colours.
          if (!shade && &corners != &cornerSets[0]) continue;
          for (const Options& options : optionSets) {
            // Mode 0 is no stipple, 1 is stipple with phase false and 2 with phase true.
            for (int stippleMode = 0; stippleMode < 3; ++stippleMode) {
              for (const Placement& place : placements) {
                SCOPED_TRACE(testing::Message()
                             << (wide ? "wide " : "") << layout.name << (shade ? " shaded" : " plain")
                             << " corners " << (&corners - cornerSets) << ", " << options.name << ", stipple "
                             << stippleMode << ", " << place.name);
                Model model;
                model.layout = &layout;
                model.table = table;
                model.shadowIndex = sprite.shadowIndex;
                model.options = options;
                model.stipple = stippleMode != 0;
                model.phase = stippleMode == 2;
                model.shade = shade;
                std::copy(corners, corners + 4, model.corners);
                model.gradient = place.hasSource ? place.source : Rect(0, 0, sprite.width, sprite.height);

                Image* target = createTarget(layout, targetSize);
                fillRandom(target, static_cast<std::uint32_t>(cases));
                // Read back from the target, not taken from the random numbers, so that 16-bit
                // truncation is already included.
                std::vector<std::uint32_t> expected;
                for (std::int32_t y = 0; y < targetSize.y; ++y)
                  for (std::int32_t x = 0; x < targetSize.x; ++x)
                    expected.push_back(rawPixel(target, Point(x, y)));
                const Rect source = model.gradient;
                // The source is limited to the picture here and to the target and clip below,
                // while the gradient keeps the full source rectangle.
                for (std::int32_t sy = std::max(0, source.top); sy < std::min(sprite.height, source.bottom);
                     ++sy)
                  for (std::int32_t sx = std::max(0, source.left); sx < std::min(sprite.width, source.right);
                       ++sx) {
                    const std::int32_t dx = place.destPos.x + (sx - source.left);
                    const std::int32_t dy = place.destPos.y + (sy - source.top);
                    if (dx < 0 || dy < 0 || dx >= targetSize.x || dy >= targetSize.y) continue;
                    if (place.hasClip && !place.clip.contains(Point(dx, dy))) continue;
                    std::uint32_t& d = expected[static_cast<std::size_t>(dy * targetSize.x + dx)];
                    // The old value is read and replaced in place, which works because each target
                    // pixel is visited at most once per draw.
                    d = model.pixel(cells[sy][sx], sx, sy, dx, dy, d);
                  }

                // The draw state is global and outlives a case. The reset must come before
                // setZarShadeColours(), which turns shading on; the other way round the shaded
                // cases would be drawn plain.
                resetZarDrawState();
                zarDrawState.alpha = options.alpha;
                zarDrawState.alphaTest = options.alphaTest;
                zarDrawState.alphaThreshold = options.threshold;
                zarDrawState.dimAlternateRows = options.dim;
                zarDrawState.stipple = model.stipple;
                zarDrawState.stipplePhase = model.phase;
                if (shade) setZarShadeColours(corners[0], corners[1], corners[2], corners[3]);
                image->copyTo(target, place.destPos, place.hasSource ? &place.source : nullptr,
                              place.hasClip ? &place.clip : nullptr);
                // Drawing must leave the caller's alpha as it was and give back every lock it took
                // on the target.
                EXPECT_EQ(zarDrawState.alpha, options.alpha);
                EXPECT_EQ(target->lockCount(), 0);

                int wrong = 0;
                for (std::int32_t y = 0; y < targetSize.y; ++y)
                  for (std::int32_t x = 0; x < targetSize.x; ++x) {
                    const std::uint32_t got = rawPixel(target, Point(x, y));
                    const std::uint32_t want = expected[static_cast<std::size_t>(y * targetSize.x + x)];
                    // Prints at most three wrong pixels per case, to keep a broken loop from
                    // flooding the log.
                    if (got != want && ++wrong <= 3)
                      ADD_FAILURE() << "pixel " << x << "," << y << ": got " << std::hex << got << " want "
                                    << want;
                  }
                target->release();
                ++cases;
              }
            }
          }
        }
      }
    }
  }
  // Puts the global switches back for the tests that run after this one.
  setZarWideCopy(true);
  resetZarDrawState();
  // 3 layouts, 1 plain and 3 shaded corner sets, 9 option sets, 3 stipple modes and 6 placements
  // make 1944 cases for each copy path. The check catches a loop or skip condition that silently
  // drops cases.
  EXPECT_EQ(cases, (wideAvailable ? 2 : 1) * 3 * (1 + 3) * 9 * 3 * 6);
  image->release();
}

// The wide copy of every run length, with the indexes at the very end of
// their buffer so that nothing past a run may be read.
TEST(ZarLoops, WideCopyMatchesThePortableCopy) {
  if (!zarWideCopyAvailable()) GTEST_SKIP() << "no 512-bit byte permutes on this processor";
  std::mt19937 random(5);
  std::vector<std::uint32_t> table32(256);
  std::vector<std::uint16_t> table16(256);
  for (int i = 0; i < 256; ++i) {
    table32[static_cast<std::size_t>(i)] = random();
    table16[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
  }
  ZarWideTable wide32;
  ZarWideTable wide16;
  buildZarWideTable(wide32, table32.data());
  buildZarWideTable(wide16, table16.data());
  for (std::int32_t count = 1; count <= 64; ++count) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(count));
    for (auto& x : indexes) x = static_cast<std::uint8_t>(random());
    // Puts the last table entry and the first of the upper half into the run whatever the random
    // bytes are. For a count of 1 both lines write the same element and 128 stays.
    indexes.front() = 255;
    indexes.back() = 128;
    // One extra element behind the run holds a marker, and a copy that writes too far overwrites
    // it.
    std::vector<std::uint32_t> out32(static_cast<std::size_t>(count) + 1, 0xDEADBEEFu);
    std::vector<std::uint16_t> out16(static_cast<std::size_t>(count) + 1, 0xBEEF);
    copyZarRunWide(out32.data(), indexes.data(), count, wide32);
    copyZarRunWide(out16.data(), indexes.data(), count, wide16);
    for (std::int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(out32[static_cast<std::size_t>(i)], table32[indexes[static_cast<std::size_t>(i)]]) << i;
      ASSERT_EQ(out16[static_cast<std::size_t>(i)], table16[indexes[static_cast<std::size_t>(i)]]) << i;
    }
    EXPECT_EQ(out32.back(), 0xDEADBEEFu);
    EXPECT_EQ(out16.back(), 0xBEEF);
  }
}

// The values at the ends of the rules, each on a one-row picture: where a
// blend rounds, a channel saturates or an alpha threshold switches.
TEST(ZarLoops, EdgeValues) {
  // Entry 1 red-ish, entry 2 all channels 200, entry 3 full green.
  std::vector<Color32> palette(4, Color32::black);
  // The 9 is the entry's alpha, which must not reach the table: c1 below has 255 in its top byte.
  palette[1] = Color32::rgb(200, 100, 50, 9);
  palette[2] = Color32::rgb(200, 200, 200);
  palette[3] = Color32::rgb(0, 255, 0);

  // One draw onto a 4 by 4 target of a single background value. Only the picture's own pixels are
  // compared, row by row.
  struct Case {
    const char* name;
    const Layout* layout;
    std::vector<Row> rows;  // one or two rows, width 2
    Point destPos;
    std::uint8_t alpha;
    bool alphaTest;
    std::uint8_t threshold;
    bool dim;
    bool stipple;
    bool phase;
    std::uint32_t background;
    std::vector<std::uint32_t> expected;  // destination row(s) at destPos, two pixels each
  };
  const Layout& l32 = layouts[0];
  const Layout& l565 = layouts[2];
  const std::uint32_t c1 = 0xFFC86432u;  // entry 1 as a 32-bit table value (alpha byte 255)
  const std::uint32_t bg = 0x80402010u;
  // At alpha 255, 200, 100 and 50 drop to 199, 99 and 49, or 0xC76331, and at alpha 0 the
  // background 0x402010 drops to 0x3F1F0F; both lose the top byte. Weight 99 turns 200 into 77.
  // With global alpha 200, alpha 128 becomes 100 and 200 ends as 78, which the factor 0x010101
  // repeats in all three channels. Full green in 565 is 63, and at alpha 128 it gives 63 * 128 >>
  // 8 = 31; five bits would give 15.
  const std::vector<Case> cases = {
      {"opaque copies the table value whole",
       &l32,
       {{opaque({1, 2})}},
       Point(0, 0),
       255,
       false,
       0,
       false,
       false,
       false,
       bg,
       {c1, 0xFFC8C8C8u}},
      {"translucent alpha 255 is one step lower",
       &l32,
       {{translucent({1, 2}, {255, 255})}},
       Point(0, 0),
       255,
       false,
       0,
       false,
       false,
       false,
       bg,
       {0x00C76331u, 0x00C7C7C7u}},
      {"translucent alpha 0 lowers the destination",
       &l32,
       {{translucent({1, 2}, {0, 0})}},
       Point(0, 0),
       255,
       false,
       0,
       false,
       false,
       false,
       bg,
       {0x003F1F0Fu, 0x003F1F0Fu}},
      // Row 1 (odd) at full alpha, row 2 (even) at weight 99.
      {"dimmed rows at alpha 255",
       &l32,
       {{opaque({1, 2})}, {opaque({1, 2})}},
       Point(0, 1),
       255,
       false,
       0,
       true,
       false,
       false,
       0,
       {0x00C76331u, 0x00C7C7C7u, (200 * 99) >> 8 << 16 | (100 * 99) >> 8 << 8 | (50 * 99) >> 8,
        (200 * 99) >> 8 << 16 | (200 * 99) >> 8 << 8 | (200 * 99) >> 8}},
      {"alpha test at 128",
       &l32,
       {{translucent({1, 2}, {128, 129})}},
       Point(0, 0),
       255,
       true,
       128,
       false,
       false,
       false,
       bg,
       {bg, 0xFFC8C8C8u}},
      {"alpha test with alpha 200 blends",
       &l32,
       {{translucent({2, 2}, {128, 255})}},
       Point(0, 0),
       200,
       true,
       128,
       false,
       false,
       false,
       0,
       {((200 * ((128 * 200) >> 8)) >> 8) * 0x010101u, ((200 * ((255 * 200) >> 8)) >> 8) * 0x010101u}},
      {"stipple phase 0 from an odd column of an even row",
       &l32,
       {{opaque({1, 2})}},
       Point(1, 0),
       255,
       false,
       0,
       false,
       true,
       false,
       bg,
       {bg, 0xFFC8C8C8u}},
      {"stipple phase 1 from an odd column of an even row",
       &l32,
       {{opaque({1, 2})}},
       Point(1, 0),
       255,
       false,
       0,
       false,
       true,
       true,
       bg,
       {c1, bg}},
      {"565 keeps green in six bits",
       &l565,
       {{translucent({3, 3}, {128, 128})}},
       Point(0, 0),
       255,
       false,
       0,
       false,
       false,
       false,
       0,
       {31u << 5, 31u << 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    r.width = 2;
    r.height = static_cast<std::int32_t>(c.rows.size());
    r.palette = palette;
    r.runs = runBytes(c.rows);
    auto bytes = recordBytes(r);
    auto* image = new ImageZAR;
    readZar(*image, bytes);
    Image* target = createTarget(*c.layout, Point(4, 4));
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 4; ++x) setRawPixel(target, Point(x, y), c.background);
    // Shading stays off after the reset, so all these cases go through the plain loops.
    resetZarDrawState();
    zarDrawState.alpha = c.alpha;
    zarDrawState.alphaTest = c.alphaTest;
    zarDrawState.alphaThreshold = c.threshold;
    zarDrawState.dimAlternateRows = c.dim;
    zarDrawState.stipple = c.stipple;
    zarDrawState.stipplePhase = c.phase;
    image->copyTo(target, c.destPos);
    resetZarDrawState();
    std::vector<std::uint32_t> got;
    for (std::int32_t y = 0; y < r.height; ++y)
      for (std::int32_t x = 0; x < 2; ++x)
        got.push_back(rawPixel(target, Point(c.destPos.x + x, c.destPos.y + y)));
    EXPECT_EQ(got, c.expected);
    target->release();
    image->release();
  }
}

TEST(ZarLoops, ShadingCornersAndClipping) {
  const Sprite sprite = makeSprite(11);
  ImageZAR* image = readSprite(sprite);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // Black corners: every opaque pixel drawn black.
    Image* target = createTarget(layout, Point(sprite.width, sprite.height));
    // A random background makes a skipped opaque pixel show up, since it would hardly ever be
    // black.
    fillRandom(target, 3);
    resetZarDrawState();
    setZarShadeColours(Color32::black, Color32::black, Color32::black, Color32::black);
    image->copyTo(target, Point(0, 0));
    const auto cells = cellsOf(sprite.rows);
    // Leaves out the bits that belong to no channel, such as the top byte of a 32-bit pixel, which
    // a shaded copy takes from the table unchanged.
    const std::uint32_t channels = layout.masks[0] | layout.masks[1] | layout.masks[2];
    for (std::int32_t y = 0; y < sprite.height; ++y)
      for (std::int32_t x = 0; x < sprite.width; ++x) {
        // Only opaque cells are checked, because translucent and shadow cells mix in the
        // background and need not end up black.
        if (cells[y][x].kind == 1) {
          EXPECT_EQ(rawPixel(target, Point(x, y)) & channels, 0u) << x << "," << y;
        }
      }

    // White corners lower every non-zero channel of a copied pixel by one
    // step.
    setZarShadeColours(Color32::white, Color32::white, Color32::white, Color32::white);
    // Draws over the black result without a refill; opaque cells replace the pixel whole, so what
    // was there does not matter.
    image->copyTo(target, Point(0, 0));
    const auto table = variantTable(image->palette(), layout.format);
    for (std::int32_t y = 0; y < sprite.height; ++y)
      for (std::int32_t x = 0; x < sprite.width; ++x) {
        if (cells[y][x].kind != 1) continue;
        const std::uint32_t s = table[cells[y][x].index];
        for (std::uint32_t m : layout.masks) {
          // The lowest set bit of the mask is one step of that channel: 0x7E0 gives 0x20.
          const std::uint32_t low = m & (~m + 1);
          // The white factor is 255/256, so any channel value from 1 to 255 falls by less than one
          // and rounds down to the next lower value: 63 becomes 62.75 and then 62. Zero has to be
          // kept apart, as the subtraction would wrap.
          const std::uint32_t want = (s & m) == 0 ? 0 : (s & m) - low;
          EXPECT_EQ(rawPixel(target, Point(x, y)) & m, want);
        }
      }

    // A clipped draw shows the same colours at the same source pixels as
    // the unclipped one, shadow runs included.
    setZarShadeColours(Color32::rgb(255, 0, 0), Color32::rgb(0, 255, 0), Color32::rgb(0, 0, 255),
                       Color32::rgb(90, 90, 90));
    // An alpha below 255 makes every drawn pixel a blend, so both targets need the same background
    // for the comparison to hold.
    zarDrawState.alpha = 170;
    Image* whole = createTarget(layout, Point(sprite.width, sprite.height));
    Image* clipped = createTarget(layout, Point(sprite.width, sprite.height));
    fillRandom(whole, 5);
    fillRandom(clipped, 5);
    image->copyTo(whole, Point(0, 0));
    const Rect clip(5, 2, 17, 7);
    image->copyTo(clipped, Point(0, 0), nullptr, &clip);
    // Only the inside of the clip is compared; beyond it the two targets differ wherever the whole
    // draw changed a pixel.
    for (std::int32_t y = clip.top; y < clip.bottom; ++y)
      for (std::int32_t x = clip.left; x < clip.right; ++x)
        EXPECT_EQ(rawPixel(clipped, Point(x, y)), rawPixel(whole, Point(x, y))) << x << "," << y;
    resetZarDrawState();
    whole->release();
    clipped->release();
    target->release();
  }
  image->release();
}

TEST(ZarLoops, SelectionAndProfileSections) {
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::standard32()).plain, &ImageZARPixelLoop32);
  // Any 32-bit format gets the 32-bit loops, even with the channel masks in reverse order. For 16
  // bits the masks decide, and a format without a loop yields null.
  EXPECT_EQ(selectZarPixelLoops(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)).shaded, &ImageZARPixelLoop32Shade);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::rgb555()).plain, &ImageZARPixelLoop16_555);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::rgb555()).shaded, &ImageZARPixelLoop16Shade_555);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::rgb565()).plain, &ImageZARPixelLoop16_565);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::rgb565()).shaded, &ImageZARPixelLoop16Shade_565);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat::bits24()).plain, nullptr);
  EXPECT_EQ(selectZarPixelLoops(PixelFormat(16, 0xF00, 0xF0, 0xF)).plain, nullptr);

  const Sprite sprite = makeSprite(3);
  ImageZAR* image = readSprite(sprite);
  enableProfiling();
  // Clears the times that earlier draws left behind, so a section counts below only if one of the
  // six draws here ran it.
  resetProfiles();
  for (const Layout& layout : layouts)
    for (bool shade : {false, true}) {
      Image* target = createTarget(layout, Point(8, 8));
      resetZarDrawState();
      // Sets the flag directly and so uses whatever corner colours were set last; the test looks
      // only at which loop ran, not at the pixels.
      zarDrawState.shade = shade;
      image->copyTo(target, Point(0, 0));
      target->release();
    }
  resetZarDrawState();
  disableProfiling();
  std::vector<std::string> timed;
  for (Profile* p = Profile::first(); p != nullptr; p = p->next())
    if (p->accumulated > 0) timed.emplace_back(p->name().text());
  for (const char* name :
       {"ImageZAR::copyTo", "ImageZARPixelLoop32", "ImageZARPixelLoop32Shade", "ImageZARPixelLoop16_555",
        "ImageZARPixelLoop16Shade_555", "ImageZARPixelLoop16_565", "ImageZARPixelLoop16Shade_565"})
    EXPECT_NE(std::find(timed.begin(), timed.end(), name), timed.end()) << name;
  // Depth 0 means that every profile section entered during the draws was also left.
  EXPECT_EQ(profileDepth(), 0);
  image->release();
}

// Every field is first moved away from its default, so a field that the reset forgets is noticed.
TEST(ZarDrawState, ResetKeepsTheCornerColours) {
  setZarShadeColours(Color32::red, Color32::green, Color32::blue, Color32::yellow);
  EXPECT_TRUE(zarDrawState.shade);
  zarDrawState.alpha = 3;
  zarDrawState.alphaTest = true;
  zarDrawState.alphaThreshold = 128;
  zarDrawState.stipple = true;
  zarDrawState.stipplePhase = true;
  zarDrawState.dimAlternateRows = true;
  resetZarDrawState();
  EXPECT_EQ(zarDrawState.alpha, 255);
  EXPECT_FALSE(zarDrawState.alphaTest);
  EXPECT_EQ(zarDrawState.alphaThreshold, 0);
  EXPECT_FALSE(zarDrawState.stipple);
  EXPECT_FALSE(zarDrawState.stipplePhase);
  EXPECT_FALSE(zarDrawState.dimAlternateRows);
  EXPECT_FALSE(zarDrawState.shade);
  // The corner colours outlive the reset although shading is off, so setting the shade flag alone
  // draws with the colours set last.
  EXPECT_EQ(zarDrawState.shadeColours[0], Color32::red);
  EXPECT_EQ(zarDrawState.shadeColours[1], Color32::green);
  EXPECT_EQ(zarDrawState.shadeColours[2], Color32::blue);
  EXPECT_EQ(zarDrawState.shadeColours[3], Color32::yellow);
}
