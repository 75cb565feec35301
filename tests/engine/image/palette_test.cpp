/*
 * Exercises a palette through its public calls: stream form, padding past the entries, shading
 * effects and the variants built from them, colour matching, copying and swatch drawing. The
 * shading tests set entries, then effects, then call selectVariant, and read the result from
 * currentVariant. The matching tests put findColor between beginColorMatching and endColorMatching
 * to get answers from the inverse table, and without that pair they expect a slow-search warning,
 * which a WarningCapture counts. Expected matches come from a plain search over the entries, and
 * random colours from a fixed seed, so that a failure repeats.
 */
#include "engine/image/palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/pixel_format.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/image/image_test_util.h"

namespace {

using image_test::bytesOf;
using image_test::stringOf;
using image_test::WarningCapture;

// Releases a palette at the end of a scope.
struct HeldPalette {
  // A new palette starts with one reference, which this holder owns and gives back in its
  // destructor.
  HeldPalette() : p(new Palette) {}
  // Takes over the caller's reference without adding one, so the caller must not release the
  // palette as well.
  explicit HeldPalette(Palette* palette) : p(palette) {}
  ~HeldPalette() { p->release(); }
  // A copied holder would release the same single reference twice, so copying is ruled out.
  HeldPalette(const HeldPalette&) = delete;
  HeldPalette& operator=(const HeldPalette&) = delete;
  Palette* operator->() const { return p; }
  Palette* p;
};

// A fixed pseudo-random sequence.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // and 24 usable bits remain.
    return state >> 8;
  }
  Color32 colour() {
    // One draw supplies red, green and blue and a second supplies alpha, so each colour advances
    // the sequence by two steps.
    std::uint32_t v = next();
    return Color32::rgb(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(next()));
  }
};

// The weights are the squares of 30, 59 and 11, so green differences count most and blue least:
// one step of green costs 3481, nearly as much as two steps of red at 3600. The tests expect the
// palette's table to rank entries by this same measure.
std::int64_t weighted(std::int64_t dr, std::int64_t dg, std::int64_t db) {
  return 900 * dr * dr + 3481 * dg * dg + 121 * db * db;
}

// The entry nearest to a point, ties to the lowest index.
std::int32_t nearestTo(const std::vector<Color32>& entries, std::int64_t r, std::int64_t g, std::int64_t b) {
  std::int64_t best = INT64_MAX;
  std::int32_t index = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::int64_t d = weighted(r - entries[i].r, g - entries[i].g, b - entries[i].b);
    // The strict comparison keeps the earlier entry on a tie. With no entries the loop does not
    // run and the answer is 0.
    if (d < best) {
      best = d;
      index = static_cast<std::int32_t>(i);
    }
  }
  return index;
}

TEST(Palette, BinaryFormRoundTrip) {
  HeldPalette palette;
  const Color32 two[] = {Color32::rgb(1, 2, 3, 4), Color32::rgb(250, 251, 252, 253)};
  palette->setEntries(two, 2);
  EXPECT_STREQ(palette->className().text(), "Palette");
  EXPECT_EQ(palette->memoryUsage(), 113u);
  auto* file = new StringFile;
  // The output and input streams share this one file. With true as the first argument the test
  // still releases the file itself at the end; the tests that pass false do not.
  BOStream out(true, file);
  palette->write(out);
  EXPECT_FALSE(out.failed());
  // Count 2, then blue, green, red, alpha per entry.
  const std::vector<std::uint8_t> golden = {2, 0, 0, 0, 3, 2, 1, 4, 252, 251, 250, 253};
  EXPECT_EQ(bytesOf(file->string()), golden);

  BIStream in(true, file);
  // Writing left the position at the end of the shared file, so it must go back before the palette
  // can be read.
  in.seek(0);
  HeldPalette back;
  back->read(in);
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(back->count(), 2u);
  EXPECT_EQ(back->entry(0), two[0]);
  EXPECT_EQ(back->entry(1), two[1]);
  // Four bytes of count plus two entries of four bytes make 12, so the reader stops exactly at the
  // end of what was written.
  EXPECT_EQ(in.tell(), 12);
  file->release();
}

// The writer takes no more entries than the reader: a palette of more is
// refused (warning, fail bit, nothing written) instead of being stored
// whole and refused, with whatever follows it, when read back.
TEST(Palette, WriteRefusesMoreEntriesThanAReadTakes) {
  // Runs the largest allowed count and the one just above it, to catch a limit that is off by one
  // in either direction.
  for (const std::uint32_t count : {Palette::maxEntries, Palette::maxEntries + 1}) {
    SCOPED_TRACE(count);
    WarningCapture warnings;
    HeldPalette palette;
    palette->resize(count);
    auto* file = new StringFile;
    BOStream out(true, file);
    palette->write(out);
    // A marker behind the palette. When the palette fits, reading the marker back shows that the
    // reader consumed exactly the palette's bytes; when it was refused, the fail bit must keep the
    // marker out too.
    out << std::int32_t{0x7E57};
    const bool fits = count <= Palette::maxEntries;
    EXPECT_EQ(out.failed(), !fits);
    EXPECT_EQ(warnings.texts().size(), fits ? 0u : 1u);
    if (fits) {
      BIStream in(true, file);
      in.seek(0);
      HeldPalette back;
      back->read(in);
      std::int32_t after = 0;
      in >> after;
      EXPECT_FALSE(in.failed());
      EXPECT_EQ(back->count(), count);
      EXPECT_EQ(after, 0x7E57);
    } else {
      // Zero bytes means that neither a count, nor entries, nor the marker reached the file.
      EXPECT_EQ(file->size(), 0);
    }
    file->release();
  }
}

// Reads damaged and intact streams into a palette that already has entries, and checks the fail
// bit, the resulting count and the warnings together.
TEST(Palette, ReadBoundsTheEntryCount) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool failed;
    std::uint32_t count;
    std::size_t warnings;
  };
  std::vector<std::uint8_t> full = {0x00, 0x00, 0x01, 0x00};  // 65536 entries, all present
  full.resize(4 + 65536 * 4, 0x5A);
  std::vector<std::uint8_t> oneShort = full;
  oneShort.resize(full.size() - 1);
  // The 65536 entries need 262144 bytes after the count. One byte short leaves 262143, and the
  // extra byte allowed brings that up to the need, so the count is accepted and the read itself
  // fails. Five short leaves 262139, or 262140 with the allowance, so the count is refused at
  // once.
  std::vector<std::uint8_t> fiveShort = full;
  fiveShort.resize(full.size() - 5);
  // Two kinds of failure are told apart. A count over the limit or larger than the data allows is
  // refused with a warning and leaves the palette empty; a stream that runs out during a read sets
  // the fail bit without a warning.
  const Case cases[] = {
      {"2 entries", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 2, 0},
      {"no entries", {0, 0, 0, 0}, false, 0, 0},
      {"trailing data is left", {1, 0, 0, 0, 1, 2, 3, 4, 9, 9}, false, 1, 0},
      {"65537 entries", {0x01, 0x00, 0x01, 0x00}, true, 0, 1},
      {"4 billion entries", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, true, 0, 1},
      {"3 entries, 2 present", {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true, 0, 1},
      {"65536 entries", full, false, 65536, 0},
      // A byte held back by a peek may precede the position, so the count is
      // held to the data plus one byte; the read then comes up short.
      {"65536 entries, one byte short", oneShort, true, 65536, 0},
      {"65536 entries, five bytes short", fiveShort, true, 0, 1},
      {"no count", {}, true, 0, 0},
      {"half a count", {7, 0}, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WarningCapture warnings;
    // The bytes given to the file live in this local copy, which is declared before the stream and
    // therefore outlasts it.
    std::vector<std::uint8_t> block = c.bytes;
    auto* file = new RamFile;
    file->open(block.data(), static_cast<std::int32_t>(block.size()));
    BIStream in(false, file);
    HeldPalette palette;
    // No case expects three entries, so a read that left the old contents in place would show up
    // in the count.
    const Color32 old[] = {Color32::red, Color32::green, Color32::blue};
    palette->setEntries(old, 3);
    palette->read(in);
    EXPECT_EQ(in.failed(), c.failed);
    EXPECT_EQ(palette->count(), c.count);
    EXPECT_EQ(warnings.texts().size(), c.warnings);
    if (c.count > 0 && !c.failed) {
      // Rebuilds the word from little-endian bytes: 1, 2, 3, 4 give 0x04030201, with blue lowest
      // and alpha highest. The last byte is widened to unsigned first, because shifting an int
      // into its sign bit would go wrong for values from 128 up.
      std::uint32_t first = c.bytes[4] | c.bytes[5] << 8 | c.bytes[6] << 16 | std::uint32_t{c.bytes[7]} << 24;
      EXPECT_EQ(palette->entry(0).word(), first);
    }
  }
}

TEST(Palette, ShortPalettesReadPaddingBeyondTheirEntries) {
  HeldPalette palette;
  const Color32 two[] = {Color32::red, Color32::green};
  palette->setEntries(two, 2);
  // The slot table holds at least 256 colours however few entries there are, so reading slots 2 to
  // 255 here stays within it.
  const Color32* slots = palette->colors();
  for (int i = 2; i < 256; ++i) ASSERT_EQ(slots[i], Palette::paddingColor) << i;
  EXPECT_EQ(palette->entry(255), Palette::paddingColor);
  // This index lies beyond the slots as well, so entry() has to check its range instead of
  // indexing the table.
  EXPECT_EQ(palette->entry(100000), Palette::paddingColor);
  palette->setEntry(200, Color32::white);  // beyond the entries: ignored
  EXPECT_EQ(palette->colors()[200], Palette::paddingColor);

  Image* image = Image8Pal::create(Point(4, 1), palette.p);
  // Writes the raw index straight into the pixel row, bypassing colour matching, to get a pixel
  // that points past the two entries.
  image->pixels()[3] = 200;
  EXPECT_EQ(image->getPixelClipped(Point(3, 0)), Palette::paddingColor);
  image->release();

  for (const PixelFormat& format : {PixelFormat::standard32(), PixelFormat::rgb565()}) {
    palette->selectVariant(format);
    const ShadedVariant* v = palette->currentVariant();
    ASSERT_NE(v, nullptr);
    if (format.bitsPerPixel == 32) {
      // A variant is padded like the palette itself, so an 8-bit pixel value finds a converted
      // colour even when the palette has only two entries.
      ASSERT_EQ(v->pixels32.size(), 256u);
      EXPECT_EQ(v->pixels32[0], 0xFFFF0000u);
      EXPECT_EQ(v->pixels32[255], 0xFF000000u);
    } else {
      ASSERT_EQ(v->pixels16.size(), 256u);
      // Entry 1 is full green, which in 5-6-5 sets just the six middle bits, 0x07E0.
      EXPECT_EQ(v->pixels16[1], 0x07E0);
      EXPECT_EQ(v->pixels16[255], 0);
    }
  }
  // Shrinking gives the freed slots back to the padding.
  palette->resize(1);
  // Slot 1 held green until the resize, so this fails if shrinking changes only the count.
  EXPECT_EQ(palette->colors()[1], Palette::paddingColor);
  palette->resize(300);
  EXPECT_EQ(palette->count(), 300u);
  EXPECT_EQ(palette->colors()[299], Palette::paddingColor);
  palette->selectVariant(PixelFormat::standard32());
  // Above 256 entries the variant follows the count instead of stopping at 256.
  EXPECT_EQ(palette->currentVariant()->pixels32.size(), 300u);
  // An 8-bit format still yields a current variant, but one with neither pixel table filled.
  palette->selectVariant(PixelFormat::bits8());
  EXPECT_TRUE(palette->currentVariant()->pixels32.empty());
  EXPECT_TRUE(palette->currentVariant()->pixels16.empty());
}

// Entries given from the palette's own table (to cut it to its first few
// entries, say) are read before the table is rebuilt.
TEST(Palette, SetEntriesFromItsOwnTable) {
  const Color32 five[] = {Color32::red, Color32::green, Color32::blue, Color32::white, Color32::grey};
  struct Case {
    const char* name;
    std::uint32_t from;  // entries before
    std::uint32_t to;    // entries given from the palette's own slots
  };
  // The 300-entry case covers a table larger than the 256 slots; its colours repeat the five in
  // turn.
  const Case cases[] = {{"cut", 5, 3}, {"same", 5, 5}, {"more than 256", 300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldPalette palette;
    palette->resize(c.from);
    for (std::uint32_t i = 0; i < c.from; ++i) palette->setEntry(i, five[i % 5]);
    // The source pointer leads into the very table that setEntries rebuilds, so clearing or
    // reallocating that table before reading would lose the colours.
    palette->setEntries(palette->colors(), c.to);
    ASSERT_EQ(palette->count(), c.to);
    for (std::uint32_t i = 0; i < c.to; ++i) ASSERT_EQ(palette->entry(i), five[i % 5]) << i;
    // Slots behind a cut must return to padding. With 300 entries this loop has nothing to check.
    for (std::uint32_t i = c.to; i < 256; ++i) ASSERT_EQ(palette->colors()[i], Palette::paddingColor) << i;
  }
}

TEST(Palette, EffectsMarkThePaletteDirtyOnlyWhenTheyChange) {
  HeldPalette palette;
  const PixelFormat f = PixelFormat::standard32();
  EXPECT_TRUE(palette->isDirty());
  // White with zero amounts is the neutral state. The first \"same\" steps below set exactly these
  // values and so must count as no change.
  EXPECT_EQ(palette->multiplyColor(), ColorVector::white);
  EXPECT_EQ(palette->fadeColor(), ColorVector::white);
  EXPECT_EQ(palette->colorizeColor(), ColorVector::white);
  EXPECT_EQ(palette->fadeAmount(), 0.0f);
  struct Step {
    const char* what;
    void (*change)(Palette*);
    bool dirty;
  };
  // The steps build on each other and their order matters: \"fade same again\" is a repeat only
  // because the step before it set red at 0.5. Unlike the setters, resetEffects marks the palette
  // dirty even when there is nothing left to reset.
  const Step steps[] = {
      {"multiply same", [](Palette* p) { p->setMultiplyColor(ColorVector::white); }, false},
      {"multiply other",
       [](Palette* p) {
         p->setMultiplyColor(ColorVector{1, 1, 0.5f});
       },
       true},
      {"fade same", [](Palette* p) { p->setFadeColor(ColorVector::white, 0); }, false},
      {"fade amount", [](Palette* p) { p->setFadeColor(ColorVector::white, 0.5f); }, true},
      {"fade colour", [](Palette* p) { p->setFadeColor(ColorVector::red, 0.5f); }, true},
      {"fade same again", [](Palette* p) { p->setFadeColor(ColorVector::red, 0.5f); }, false},
      {"colourise same", [](Palette* p) { p->setColorize(ColorVector::white, 0, 0); }, false},
      {"colourise desaturation", [](Palette* p) { p->setColorize(ColorVector::white, 0, 0.5f); }, true},
      {"reset", [](Palette* p) { p->resetEffects(); }, true},
      {"reset again", [](Palette* p) { p->resetEffects(); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Selecting a variant clears the dirty mark, so what is seen after the change comes from that
    // step alone.
    palette->selectVariant(f);
    EXPECT_FALSE(palette->isDirty());
    s.change(palette.p);
    EXPECT_EQ(palette->isDirty(), s.dirty);
  }
}

void selectMultiply(Palette* palette, int k, const PixelFormat& f) {
  // Only the red factor depends on k, so each k asks for a different variant, and repeating a k
  // gives the identical float and can find the earlier variant again.
  palette->setMultiplyColor(ColorVector{0.1f * static_cast<float>(k), 1, 1});
  palette->selectVariant(f);
}

TEST(Palette, KeepsAtMostFiveVariants) {
  const PixelFormat f = PixelFormat::standard32();
  {
    HeldPalette palette;
    palette->setGreyRamp();
    for (int k = 1; k <= 6; ++k) selectMultiply(palette.p, k, f);
    // Six different factors mean six builds, but only five are kept, so the variant for k = 1 is
    // gone.
    EXPECT_EQ(palette->variantBuilds(), 6u);
    EXPECT_EQ(palette->variantCount(), 5u);
    // The first was pushed out and is built anew.
    selectMultiply(palette.p, 1, f);
    EXPECT_EQ(palette->variantBuilds(), 7u);
    EXPECT_EQ(palette->variantCount(), 5u);
  }
  {
    HeldPalette palette;
    palette->setGreyRamp();
    for (int k = 1; k <= 6; ++k) selectMultiply(palette.p, k, f);
    const ShadedVariant* sixth = palette->currentVariant();
    selectMultiply(palette.p, 6, f);
    EXPECT_EQ(palette->currentVariant(), sixth);
    // After six builds the variants for k = 2 to 6 remain, so the oldest survivor is found again
    // and the build count stays at 6.
    selectMultiply(palette.p, 2, f);
    EXPECT_EQ(palette->variantBuilds(), 6u);
    // Slot 5 of the parameters holds the red factor. Exact comparison is sound here because
    // doubling 0.1f changes only the exponent and gives exactly 0.2f.
    EXPECT_EQ(palette->currentVariant()->parameters[5], 0.2f);
    // Selecting again without a change does nothing.
    palette->selectVariant(f);
    EXPECT_EQ(palette->variantBuilds(), 6u);
  }
  {
    HeldPalette palette;
    palette->setGreyRamp();
    palette->selectVariant(PixelFormat::rgb565());
    palette->selectVariant(PixelFormat::standard32());
    // The effects are the same for both selections; the pixel format alone calls for a second
    // variant, and going back to the first format reuses the first one.
    EXPECT_EQ(palette->variantBuilds(), 2u);
    EXPECT_EQ(palette->currentVariant()->bitsPerPixel, 32);
    palette->selectVariant(PixelFormat::rgb565());
    EXPECT_EQ(palette->variantBuilds(), 2u);
    EXPECT_EQ(palette->currentVariant()->bitsPerPixel, 16);
    // 5-5-5 and 5-6-5 targets need different pixel values.
    palette->selectVariant(PixelFormat::rgb555());
    EXPECT_EQ(palette->variantBuilds(), 3u);
    // Entry 255 of the grey ramp is white, which fills 15 bits in 5-5-5; a reused 5-6-5 variant
    // would give 0xFFFF.
    EXPECT_EQ(palette->currentVariant()->pixels16[255], 0x7FFF);
  }
}

TEST(Palette, VariantPixelValues) {
  // Golden values from tests/engine/image/colour_golden.py.
  struct Case {
    const char* what;
    Color32 entry;
    ColorVector multiply;
    ColorVector fade;
    float fadeAmount;
    ColorVector colorize;
    float colorizeAmount;
    float desaturation;
    std::uint32_t pixel32;
    std::uint16_t pixel565;
  };
  // In \"multiply\", 200 * 0.5, 100 * 1 and 50 * 2 all give 100, or 0x64; in 5-6-5 that is 12, 25,
  // 12, packed as 0x632C. The entry's alpha of 9 is replaced by 255. In \"fade\", a quarter of the
  // way to red gives 63.75, 96 and 191.25, which are cut down, not rounded, to 0x3F, 0x60 and
  // 0xBF.
  const Case cases[] = {
      {"multiply",
       Color32::rgb(200, 100, 50, 9),
       {0.5f, 1.0f, 2.0f},
       ColorVector::white,
       0,
       ColorVector::white,
       0,
       0,
       0xFF646464u,
       0x632C},
      {"fade",
       Color32::rgb(0, 128, 255),
       ColorVector::white,
       {1, 0, 0},
       0.25f,
       ColorVector::white,
       0,
       0,
       0xFF3F60BFu,
       0x3B17},
      {"colourise",
       Color32::rgb(10, 200, 90),
       ColorVector::white,
       ColorVector::white,
       0,
       {0.8f, 0.6f, 0.4f},
       0.5f,
       0.75f,
       0xFF339548u,
       0x34A9},
      {"all",
       Color32::rgb(255, 17, 3),
       {1.5f, 0.25f, 1.0f},
       {0.1f, 0.9f, 0.5f},
       0.6f,
       {1.2f, 0.3f, 0.9f},
       0.3f,
       0.2f,
       0xFFB0234Fu,
       0xB109},
      {"clamped",
       Color32::white,
       {2.0f, -1.0f, 0.999f},
       ColorVector::white,
       0,
       ColorVector::white,
       0,
       0,
       0xFFFF00FEu,
       0xF81F},
      {"negative amounts do nothing", Color32::rgb(10, 20, 30), ColorVector::white, ColorVector::black, -1.0f,
       ColorVector::black, -1.0f, 1.0f, 0xFF0A141Eu, 0x08A3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh palette for each case keeps the effects of one from reaching the next.
    HeldPalette palette;
    palette->setEntries(&c.entry, 1);
    palette->setMultiplyColor(c.multiply);
    palette->setFadeColor(c.fade, c.fadeAmount);
    palette->setColorize(c.colorize, c.colorizeAmount, c.desaturation);
    palette->selectVariant(PixelFormat::standard32());
    EXPECT_EQ(palette->currentVariant()->pixels32[0], c.pixel32);
    palette->selectVariant(PixelFormat::rgb565());
    EXPECT_EQ(palette->currentVariant()->pixels16[0], c.pixel565);
  }
  // shadeColor applies the same effects without clamping.
  HeldPalette palette;
  // The palette has no entries here: shadeColor works on the colour passed in and needs only the
  // effects.
  palette->setMultiplyColor(ColorVector{2, 0.5f, -1});
  ColorVector out;
  palette->shadeColor(ColorVector::white, out);
  EXPECT_EQ(out, (ColorVector{2, 0.5f, -1}));
}

TEST(Palette, EmptyPaletteMatchesGreyLevels) {
  WarningCapture warnings;
  HeldPalette palette;
  for (Color32 c :
       {Color32::red, Color32::green, Color32::blue, Color32::white, Color32::rgb(100, 150, 200)}) {
    // Without entries there is nothing to search, so the grey level itself serves as the index,
    // and no slow-search warning is given although matching was not begun.
    EXPECT_EQ(palette->findColor(c), c.greyLevel());
  }
  EXPECT_TRUE(warnings.texts().empty());
}

TEST(Palette, TiesGoToTheLowestIndex) {
  WarningCapture warnings;
  // (14, 2, 4) is the centre of its cell and as far from both entries.
  const Color32 ahead = Color32::rgb(18, 2, 4);
  const Color32 behind = Color32::rgb(10, 2, 4);
  const Color32 probe = Color32::rgb(14, 2, 4);
  for (bool table : {false, true}) {
    SCOPED_TRACE(table ? "table" : "linear");
    for (int order = 0; order < 2; ++order) {
      HeldPalette palette;
      // The probe is 4 steps of red from either colour, 900 * 16 = 14400 both ways, so only the
      // order decides. The third entry repeats the first colour, to show that the lower of two
      // equal entries answers.
      const Color32 entries[] = {order == 0 ? ahead : behind, order == 0 ? behind : ahead, ahead};
      palette->setEntries(entries, 3);
      if (table) palette->beginColorMatching();
      EXPECT_EQ(palette->findColor(probe), 0);
      // Equal entries: the first answers.
      EXPECT_EQ(palette->findColor(ahead), order == 0 ? 0 : 1);
      if (table) palette->endColorMatching();
    }
  }
  // The linear pass makes two searches for each of two orders, which gives four warnings; the
  // table pass must add none.
  EXPECT_EQ(warnings.countContaining("Performance issue: call to findColor()"), 4u);
}

TEST(Palette, PaletteColoursMatchThemselves) {
  WarningCapture warnings;
  Lcg random{7};
  for (std::uint32_t count : {1u, 2u, 16u, 200u, 256u}) {
    SCOPED_TRACE(count);
    std::vector<Color32> entries;
    for (std::uint32_t i = 0; i < count; ++i) entries.push_back(random.colour());
    // Close neighbours that share cells.
    if (count >= 16) {
      // Flipping only low bits keeps a colour within its cell of 4 by 4 by 8 levels. These entries
      // therefore compete for one table cell, yet each must still be found under its own index.
      entries[1] = Color32::rgb(entries[0].r ^ 1, entries[0].g, entries[0].b);
      entries[2] = Color32::rgb(entries[0].r, entries[0].g ^ 2, entries[0].b ^ 3);
      // An exact repeat of entry 0, so the expected answer for index 3 is 0.
      entries[3] = entries[0];
    }
    HeldPalette palette;
    palette->setEntries(entries.data(), count);
    palette->beginColorMatching();
    Image* image = Image8Pal::create(Point(static_cast<std::int32_t>(count), 1), palette.p);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Finds the expected answer by brute force: the lowest index whose red, green and blue equal
      // those of entry i.
      std::int32_t first = static_cast<std::int32_t>(i);
      for (std::uint32_t j = 0; j < i; ++j) {
        if (entries[j].sameRgb(entries[i])) {
          first = static_cast<std::int32_t>(j);
          break;
        }
      }
      Color32 otherAlpha = entries[i];
      // Changes alpha alone, which matching has to ignore.
      otherAlpha.a ^= 0x55;
      ASSERT_EQ(palette->findColor(otherAlpha), first) << i;
      // Takes the same colour through an 8-bit image: setting the pixel looks up an index, and
      // reading it back must give the same red, green and blue.
      image->putPixelClipped(Point(static_cast<std::int32_t>(i), 0), entries[i]);
      ASSERT_TRUE(image->getPixelClipped(Point(static_cast<std::int32_t>(i), 0)).sameRgb(entries[i]));
    }
    image->release();
    palette->endColorMatching();
  }
  EXPECT_TRUE(warnings.texts().empty());
}

TEST(Palette, TheTableAnswersTheEntryNearestToTheCellCentre) {
  Lcg random{11};
  for (std::uint32_t count : {3u, 40u, 256u}) {
    SCOPED_TRACE(count);
    std::vector<Color32> entries;
    for (std::uint32_t i = 0; i < count; ++i) entries.push_back(random.colour());
    HeldPalette palette;
    palette->setEntries(entries.data(), count);
    palette->beginColorMatching();
    EXPECT_TRUE(palette->hasInverseTable());
    for (int n = 0; n < 30000; ++n) {
      Color32 c = random.colour();
      bool inPalette = false;
      for (const Color32& e : entries) inPalette = inPalette || e.sameRgb(c);
      // Colours that are in the palette match themselves instead of following the cell centre, so
      // they are left out here.
      if (inPalette) continue;
      // Integer division finds the cell and the offset moves to its centre: red or green 13
      // becomes 12 + 2 = 14, and blue 13 becomes 8 + 4 = 12. The table gives the entry nearest to
      // that point, not to the colour asked for.
      std::int32_t want = nearestTo(entries, c.r / 4 * 4 + 2, c.g / 4 * 4 + 2, c.b / 8 * 8 + 4);
      ASSERT_EQ(palette->findColor(c), want) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    palette->endColorMatching();
    EXPECT_FALSE(palette->hasInverseTable());
  }
}

TEST(Palette, ColoursOfOneCellShareTheirAnswer) {
  WarningCapture warnings;
  HeldPalette palette;
  // The first two entries share the cell of black, whose centre is (2, 2, 4). From there the
  // weighted distance is 18613 to entry 0 and 4865 to entry 1, so the table answers 1 for the
  // whole cell, while the linear search puts black nearest to entry 0.
  const Color32 entries[] = {Color32::rgb(0, 0, 1), Color32::rgb(3, 3, 6), Color32::rgb(200, 10, 10)};
  palette->setEntries(entries, 3);
  const Color32 black = Color32::rgb(0, 0, 0);
  const Color32 near = Color32::rgb(3, 3, 7);
  EXPECT_EQ(palette->findColor(black), 0);
  EXPECT_EQ(palette->findColor(near), 1);
  palette->beginColorMatching();
  EXPECT_EQ(palette->findColor(black), 1);
  EXPECT_EQ(palette->findColor(near), 1);
  palette->endColorMatching();
}

TEST(Palette, InverseTableOnlyUpTo256Entries) {
  WarningCapture warnings;
  {
    HeldPalette palette;
    palette->setGreyRamp();
    EXPECT_EQ(palette->count(), 256u);
    EXPECT_EQ(palette->entry(77), (Color32{77, 77, 77, 255}));
    palette->beginColorMatching();
    // Matching nests: the second call only adds a user, and the table must last until both have
    // ended.
    palette->beginColorMatching();
    EXPECT_EQ(palette->matchUsers(), 2);
    EXPECT_TRUE(palette->hasInverseTable());
    // An exact grey answers with its own index, although the centre of its cell is nearer to entry
    // 102.
    EXPECT_EQ(palette->findColor(Color32::rgb(100, 100, 100)), 100);
    // The centre of (100, 101, 99)'s cell is (102, 102, 100).
    EXPECT_EQ(palette->findColor(Color32::rgb(100, 101, 99)), 102);
    palette->endColorMatching();
    EXPECT_TRUE(palette->hasInverseTable());
    palette->endColorMatching();
    EXPECT_FALSE(palette->hasInverseTable());
    EXPECT_EQ(palette->matchUsers(), 0);
  }
  {
    HeldPalette palette;
    palette->resize(257);
    palette->setEntry(256, Color32::white);
    // With 257 entries no table is made and no user is counted, so findColor falls back to the
    // linear search.
    palette->beginColorMatching();
    EXPECT_EQ(palette->matchUsers(), 0);
    EXPECT_FALSE(palette->hasInverseTable());
    // Drops what was reported so far, so that the count below covers only the search that follows.
    warnings.clear();
    EXPECT_EQ(palette->findColor(Color32::white), 256);
    EXPECT_EQ(warnings.countContaining("Performance issue: call to findColor()"), 1u);
    // Ending a matching that was not counted must not take the number of users below zero.
    palette->endColorMatching();
    EXPECT_EQ(palette->matchUsers(), 0);
  }
  {
    // A table made for a small palette is not used once the palette grows.
    HeldPalette palette;
    palette->setGreyRamp();
    palette->beginColorMatching();
    palette->resize(300);
    palette->setEntry(299, Color32::rgb(1, 2, 250));
    warnings.clear();
    EXPECT_EQ(palette->findColor(Color32::rgb(1, 2, 250)), 299);
    EXPECT_EQ(warnings.texts().size(), 1u);
    palette->endColorMatching();
  }
}

TEST(Palette, ChangedEntriesAreMatchedAnew) {
  HeldPalette palette;
  const Color32 entries[] = {Color32::red, Color32::blue};
  palette->setEntries(entries, 2);
  palette->beginColorMatching();
  // No entry equals this colour yet, so the nearest one, red, answers. The same question gets a
  // different answer once entry 1 is changed.
  EXPECT_EQ(palette->findColor(Color32::rgb(240, 10, 10)), 0);
  palette->setEntry(1, Color32::rgb(240, 10, 10));
  EXPECT_EQ(palette->findColor(Color32::rgb(240, 10, 10)), 1);
  // Not a palette colour, so the answer comes from its cell, centred on (238, 10, 12). A table
  // left from before the change would still give red.
  EXPECT_EQ(palette->findColor(Color32::rgb(236, 9, 12)), 1);
  // Reading new entries while matching prepares the table again.
  const std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 0, 255, 0, 255};
  BIStream in(false, new StringFile(stringOf(bytes)));
  palette->read(in);
  EXPECT_TRUE(palette->hasInverseTable());
  // The stream held a single green entry, so index 0 is the only valid answer, and the old answer
  // of 1 would point past the entries.
  EXPECT_EQ(palette->findColor(Color32::rgb(240, 10, 10)), 0);
  EXPECT_EQ(palette->findColor(Color32::green), 0);
  palette->endColorMatching();
}

TEST(Palette, CopiesAndAssignment) {
  HeldPalette source;
  const Color32 entries[] = {Color32::red, Color32::green, Color32::blue};
  source->setEntries(entries, 3);
  source->setMultiplyColor(ColorVector{0.5f, 0.5f, 0.5f});
  source->selectVariant(PixelFormat::standard32());
  HeldPalette copy(new Palette(*source.p));
  // The copy constructor takes over the entries but not the reference count, the effects or the
  // built variants, so the copy starts neutral and dirty.
  EXPECT_EQ(copy->referenceCount(), 1);
  EXPECT_EQ(copy->count(), 3u);
  EXPECT_EQ(copy->entry(2), Color32::blue);
  EXPECT_EQ(copy->multiplyColor(), ColorVector::white);
  EXPECT_TRUE(copy->isDirty());
  EXPECT_EQ(copy->currentVariant(), nullptr);

  HeldPalette target;
  target->setGreyRamp();
  // Gives the target a current variant of its own, which the assignment has to make out of date.
  target->selectVariant(PixelFormat::standard32());
  *target.p = *source.p;
  EXPECT_EQ(target->referenceCount(), 1);
  EXPECT_EQ(target->count(), 3u);
  // Unlike the copy constructor, assignment carries the effects over; the target keeps its own
  // reference count.
  EXPECT_EQ(target->multiplyColor(), (ColorVector{0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(target->isDirty());
  target->selectVariant(PixelFormat::standard32());
  // Red at half strength is 127.5, cut down to 0x7F. Any grey here would mean that the target's
  // earlier variant was still in use.
  EXPECT_EQ(target->currentVariant()->pixels32[0], 0xFF7F0000u);
}

TEST(Palette, DrawSwatches) {
  HeldPalette palette;
  palette->setGreyRamp();
  Image* image = Image32::create(Point(200, 200));
  image->rect(Rect(0, 0, 200, 200), Color32::magenta, true);
  // The swatches are 10 by 10 pixels in rows of 16, and the result is the number of entries. From
  // (5, 3) the grid covers columns 5 to 164, which is why (4, 3) and (165, 3) must keep the
  // background.
  EXPECT_EQ(palette->drawSwatches(image, Point(5, 3)), 256);
  EXPECT_EQ(image->getPixelClipped(Point(5, 3)), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(image->getPixelClipped(Point(4, 3)), Color32::magenta);
  // Entry 17: second row, second column.
  EXPECT_EQ(image->getPixelClipped(Point(15, 13)), (Color32{17, 17, 17, 255}));
  // The last pixel of entry 17, whose square runs from (15, 13) to (24, 22).
  EXPECT_EQ(image->getPixelClipped(Point(24, 22)), (Color32{17, 17, 17, 255}));
  EXPECT_EQ(image->getPixelClipped(Point(165, 3)), Color32::magenta);
  image->release();

  // Swatches laid out from the ends of the 32-bit range: the ones that reach
  // the picture are drawn, the rest (past the range's end) leave it alone.
  struct Corner {
    Point at;
    Point probe;
    Color32 expected;
    Color32 below;  // three rows below the probe
  };
  // The first three corners guard against overflow: adding a column or row offset near the end of
  // the range must not wrap round and bring a swatch into the picture.
  const Corner corners[] = {
      {Point(INT32_MAX - 5, INT32_MAX - 5), Point(0, 0), Color32::magenta, Color32::magenta},
      {Point(INT32_MIN, INT32_MIN), Point(0, 0), Color32::magenta, Color32::magenta},
      {Point(INT32_MIN, -5), Point(0, 0), Color32::magenta, Color32::magenta},
      // Entry 15 covers -5..5 on both axes, entry 31 the rows 5..15 below it.
      {Point(-155, -5), Point(4, 4), Color32{15, 15, 15, 255}, Color32{31, 31, 31, 255}},
  };
  for (const Corner& c : corners) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    Image* small = Image32::create(Point(8, 8));
    small->rect(Rect(0, 0, 8, 8), Color32::magenta, true);
    // The result counts the entries, not the swatches that landed in the picture, so it is 256
    // even when none did.
    EXPECT_EQ(palette->drawSwatches(small, c.at), 256);
    EXPECT_EQ(small->getPixelClipped(c.probe), c.expected);
    EXPECT_EQ(small->getPixelClipped(c.probe + Point(0, 3)), c.below);
    // In the last case the visible swatches end at column 4, so this corner keeps the background
    // there too.
    EXPECT_EQ(small->getPixelClipped(Point(7, 7)), Color32::magenta);
    small->release();
  }
}

}  // namespace
