#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/font/anti_font.h"
#include "engine/font/font_list.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "tests/support/report_capture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kInk = 1;
constexpr std::uint8_t kLowMagenta = 2;
constexpr std::uint8_t kMarker = 3;

// A font picture: row 0 carries the given marker columns, the other rows
// ink; the grey image is opaque where there is ink.
struct FontPicture {
  FontPicture(std::int32_t width, std::int32_t height, const std::vector<std::int32_t>& markers) {
    auto* palette = new Palette;
    const Color32 entries[4] = {Color32::black, Color32::white, Color32::rgb(255, 0, 255),
                                Color32::rgb(255, 0, 255)};
    palette->setEntries(entries, 4);
    colours = Image8Pal::create(Point(width, height), palette);
    palette->release();
    grey = Image8Gray::create(Point(width, height));
    ImageLock a(colours);
    ImageLock b(grey);
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        colours->pixels()[y * colours->pitch() + x] = y == 0 ? 0 : kInk;
        grey->pixels()[y * grey->pitch() + x] = y == 0 ? 0 : 255;
      }
    for (std::int32_t x : markers) colours->pixels()[x] = kMarker;
  }
  ~FontPicture() {
    colours->release();
    grey->release();
  }
  Image8Pal* colours;
  Image8Gray* grey;
};

std::vector<std::int32_t> glyphWidths(const AntiFont& font) {
  std::vector<std::int32_t> widths;
  for (ImageZAR* glyph : font.glyphs()) widths.push_back(glyph ? glyph->width() : -1);
  return widths;
}

}  // namespace

TEST(AntiFont, CutsAtMarkerColumns) {
  struct Case {
    std::int32_t width;
    std::vector<std::int32_t> markers;
    std::vector<std::int32_t> widths;  // -1: empty entry
  };
  const Case cases[] = {
      // Space from 0 to 3, "!" from 4 to 7; columns 8 and 9 unused.
      {10, {3, 7}, {4, 4, -1}},
      // Without markers there are no glyphs at all.
      {10, {}, {-1}},
      // Column 0 never ends a glyph; a marker in the last column does.
      {6, {0, 2, 5}, {3, 3, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    FontPicture picture(c.width, 5, c.markers);
    AntiFont* font = AntiFont::create("font_normal", "gui/font.png", picture.colours, picture.grey, false);
    EXPECT_EQ(font->getName(), String("font_normal"));
    EXPECT_EQ(font->getPath(), String("gui/font.png"));
    EXPECT_EQ(font->getHeight(), 5);
    EXPECT_EQ(font->getWidth(), 0);
    EXPECT_EQ(glyphWidths(*font), c.widths);
    font->release();
  }
}

TEST(AntiFont, APictureWithoutRowsOrColumnsHasNoGlyphs) {
  // The marker row is row 0: a picture without rows has none to scan.
  const Point sizes[] = {{5, 0}, {0, 5}, {0, 0}};
  for (Point size : sizes) {
    SCOPED_TRACE(size.x);
    SCOPED_TRACE(size.y);
    FontPicture picture(size.x, size.y, {});
    ASSERT_NE(picture.colours, nullptr);
    AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
    EXPECT_EQ(glyphWidths(*font), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(font->stringSize("A b"), Point(0, size.y));
    font->release();
  }
}

TEST(AntiFont, GlyphsNoCharacterReachesAreNotCut) {
  // 300 glyphs of two columns: characters reach the first 224 of them
  // (the space up to the byte 255); the entries stay, one per marker.
  std::vector<std::int32_t> markers;
  for (std::int32_t k = 0; k < 300; ++k) markers.push_back(2 * k + 1);
  FontPicture picture(2 * 300 + 1, 3, markers);
  AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
  ASSERT_EQ(font->glyphs().size(), 301u);
  for (std::size_t i = 0; i < font->glyphs().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(font->glyphs()[i] != nullptr, i < 224);
  }
  EXPECT_EQ(font->charSize(static_cast<char>(255)), Point(2, 3));
  font->release();
}

TEST(AntiFont, OnlyTheHighestMagentaEntryMarks) {
  FontPicture picture(10, 3, {3, 7});
  {
    ImageLock lock(picture.colours);
    picture.colours->pixels()[5] = kLowMagenta;
  }
  AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
  EXPECT_EQ(glyphWidths(*font), (std::vector<std::int32_t>{4, 4, -1}));
  font->release();
}

TEST(AntiFont, UnusablePicturesGiveAFailedFontWithoutGlyphs) {
  FontPicture picture(10, 3, {3});
  FontPicture other(9, 3, {3});
  Image32* deep = Image32::create(Point(10, 3));
  struct Case {
    const char* what;
    Image* colours;
    Image* grey;
  };
  const Case cases[] = {{"size differs", picture.colours, other.grey},
                        {"grey not 8 bits", picture.colours, deep},
                        {"colours not 8 bits", deep, picture.grey},
                        {"no grey", picture.colours, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AntiFont* font = AntiFont::create("font_normal", "gui/font.png", c.colours, c.grey, false);
    EXPECT_EQ(font->getName(), String("failed"));
    EXPECT_EQ(font->getPath(), String("failed"));
    EXPECT_EQ(font->getHeight(), 0);
    EXPECT_TRUE(font->glyphs().empty());
    font->release();
  }
  deep->release();
}

TEST(AntiFont, TextWidthAndLetterFallback) {
  // 60 glyphs of two columns each: the space up to "[" (index 59), so the
  // capitals are present and the small letters are not.
  std::vector<std::int32_t> markers;
  for (std::int32_t k = 0; k < 60; ++k) markers.push_back(2 * k + 1);
  FontPicture picture(2 * 60 + 3, 4, markers);
  // Make "A" (index 33) three columns wide by moving its closing marker.
  {
    ImageLock lock(picture.colours);
    std::uint8_t* row = picture.colours->pixels();
    row[2 * 33 + 1] = 0;
    row[2 * 33 + 2] = kMarker;
    row[2 * 34 + 1] = 0;
  }
  AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
  ASSERT_EQ(font->glyphs().size(), 60u);  // one marker fewer
  EXPECT_EQ(font->charSize('A'), Point(3, 4));
  EXPECT_EQ(font->charSize('a'), Point(3, 4));
  // Moving the marker widened "B" too: it now ends at the old marker of "C".
  EXPECT_EQ(font->charSize('b'), Point(3, 4));
  EXPECT_EQ(font->charSize('c'), Point(2, 4));
  EXPECT_EQ(font->charSize('\t'), Point(0, 0));
  EXPECT_EQ(font->charSize(static_cast<char>(0xE1)), Point(0, 0));
  // a, space, b: their three widths and the height; a tab adds nothing.
  EXPECT_EQ(font->stringSize("a b"), Point(3 + 2 + 3, 4));
  EXPECT_EQ(font->stringSize("a\tb"), Point(3 + 3, 4));

  Image32* target = Image32::create(Point(20, 6));
  EXPECT_EQ(font->drawString(target, Point(2, 1), "", nullptr), 2);
  EXPECT_EQ(font->drawString(target, Point(2, 1), "a b", nullptr), 2 + 8);
  EXPECT_EQ(font->drawChar(target, Point(5, 1), '\t', nullptr), 5);
  // Text that starts near the ends of the 32-bit range: the pen stops at
  // the range's end instead of wrapping round onto the picture.
  auto inked = [&] {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < target->height(); ++y)
      for (std::int32_t x = 0; x < target->width(); ++x) n += target->getPixel(Point(x, y)).a != 0 ? 1 : 0;
    return n;
  };
  const std::int32_t before = inked();
  ASSERT_GT(before, 0);
  EXPECT_EQ(font->drawString(target, Point(INT32_MAX - 4, 1), "a b", nullptr), INT32_MAX);
  EXPECT_EQ(font->drawString(target, Point(INT32_MIN, 1), "a b", nullptr), INT32_MIN + 8);
  EXPECT_EQ(font->drawString(target, Point(INT32_MAX, INT32_MIN), "AAAA", nullptr), INT32_MAX);
  EXPECT_EQ(inked(), before);
  target->release();
  font->release();
}

TEST(AntiFont, TheWidthOfAVeryLongTextStopsAtTheRangesEnd) {
  // A damaged font picture whose space is 16384 columns wide: 131072 of
  // them are 2^31 pixels, one more than an int holds.
  constexpr std::int32_t wide = 16384;
  FontPicture picture(wide + 1, 2, {wide - 1});
  AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
  ASSERT_EQ(font->charSize(' '), Point(wide, 2));
  const std::string fits(131071, ' ');
  const std::string spaces(131072 + 5, ' ');
  EXPECT_EQ(font->stringSize(String(fits.c_str())), Point(131071 * wide, 2));
  EXPECT_EQ(font->stringSize(String(spaces.c_str())), Point(INT32_MAX, 2));
  font->release();
}

TEST(AntiFont, DrawsInTheFontColour) {
  FontPicture picture(4, 3, {1, 3});
  AntiFont* font = AntiFont::create("f", "p", picture.colours, picture.grey, false);
  Image32* target = Image32::create(Point(6, 4));
  font->setColor(ColorVector{1.0f, 0.0f, 0.0f});
  EXPECT_EQ(font->getColor(), (ColorVector{1.0f, 0.0f, 0.0f}));
  // Glyph 1 is "!" (columns 2 and 3): white ink tinted red.
  EXPECT_EQ(font->drawChar(target, Point(1, 0), '!', nullptr), 3);
  Color32 ink = target->getPixel(Point(1, 1));
  EXPECT_EQ(ink.r, 255);
  EXPECT_EQ(ink.g, 0);
  EXPECT_EQ(ink.b, 0);
  // Row 0 of the picture is transparent.
  EXPECT_EQ(target->getPixel(Point(1, 0)).r, 0);
  target->release();
  font->release();
}

TEST(FontList, OneFontPerNameAndFailuresAreRemembered) {
  clearFontList();
  FontPicture picture(10, 3, {3, 7});
  Image32* source = Image32::create(Point(10, 3));
  source->rect(Rect(0, 0, 10, 3), Color32::white, true);
  source->rect(Rect(3, 0, 4, 1), Color32::rgb(255, 0, 255), true);
  Font* first = createFontFromPicture("font_normal", "gui/font.png", source);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getName(), String("font_normal"));
  EXPECT_EQ(createFontFromPicture("font_normal", "other.png", source), first);
  EXPECT_EQ(fontListSize(), 1u);

  // A picture that cannot be cut gives a "failed" font, remembered under
  // the requested name: asking again neither re-cuts nor grows the list.
  FontPicture other(9, 3, {3});
  ReportCapture capture;
  Font* failed = createFontFromImages("font_large", "gui/odd.png", picture.colours, other.grey);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->getName(), String("failed"));
  EXPECT_EQ(createFontFromImages("font_large", "gui/odd.png", picture.colours, other.grey), failed);
  EXPECT_EQ(createFontFromPicture("font_large", "gui/odd.png", source), failed);
  EXPECT_EQ(fontListSize(), 2u);
  // A picture that did not load warns and adds nothing.
  EXPECT_EQ(createFontFromPicture("font_lite", "gui/missing.png", nullptr), nullptr);
  EXPECT_EQ(createFont("font_lite", "gui/missing.png"), nullptr);
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_NE(capture.last().find("failed creation of font: font_lite"), std::string::npos);
  EXPECT_EQ(fontListSize(), 2u);
  source->release();
  clearFontList();
}

TEST(FontList, RemovingAFontStillHeldElsewhereTakesItOutOfTheList) {
  clearFontList();
  FontPicture picture(10, 3, {3, 7});
  Font* font = createFontFromImages("font_medium", "gui/font.png", picture.colours, picture.grey);
  ASSERT_NE(font, nullptr);
  // A window keeps the font beyond the list's own reference.
  font->retain();
  removeFont("font_medium");
  // The list gave up its reference, so it must not keep handing the font
  // out: once the window lets go, the font is gone.
  EXPECT_EQ(fontListSize(), 0u);
  EXPECT_EQ(font->referenceCount(), 1);
  EXPECT_EQ(font->getName(), String("font_medium"));
  Font* again = createFontFromImages("font_medium", "gui/font.png", picture.colours, picture.grey);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(fontListSize(), 1u);
  font->release();
  // The list's own font is untouched by the window's release.
  EXPECT_EQ(again->referenceCount(), 1);
  EXPECT_EQ(again->getName(), String("font_medium"));
  // A font only the list holds is destroyed and taken out.
  removeFont("font_medium");
  EXPECT_EQ(fontListSize(), 0u);
  clearFontList();
}
