/*
 * Checks that a cursor shares its image by reference and that the overlay can draw it on a back
 * buffer and take it off again without a trace. Drawing first saves the background under the
 * cursor and restoring puts it back, so the two calls must come in pairs on the same buffer. The
 * tests compare whole pictures before and after, and look at when the save image is kept and when
 * it is made anew.
 */
#include "engine/gui/cursor.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/gui/cursor_overlay.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "tests/engine/render/render_test_support.h"

using namespace render_test;

namespace {

// A back buffer where every pixel differs from its neighbours.
Image32* patterned(Point size) {
  // The casts let the products wrap, so x = 37 gives a red of 3, but neighbours in a row still
  // differ. A background put back one pixel off would therefore show.
  Image32* image = Image32::create(size);
  for (std::int32_t y = 0; y < size.y; ++y)
    for (std::int32_t x = 0; x < size.x; ++x)
      image->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                                static_cast<std::uint8_t>(x + y)));
  return image;
}

Image32* solid(Point size, Color32 colour) {
  Image32* image = Image32::create(size);
  image->rect(Rect(0, 0, size.x, size.y), colour, true);
  return image;
}

}  // namespace

TEST(Cursor, HoldsItsImageAndHotSpot) {
  Image32* image = solid(Point(4, 4), Color32::white);
  {
    Cursor cursor(image, Color32::black, Point(2, 1));
    // One reference is the test's and one the cursor's. The clone below adds a third, because it
    // shares the image and does not copy its pixels.
    EXPECT_EQ(image->referenceCount(), 2);
    EXPECT_EQ(cursor.hotSpot(), Point(2, 1));
    Cursor* copy = cursor.clone();
    EXPECT_EQ(copy->image(), image);
    EXPECT_EQ(copy->hotSpot(), Point(2, 1));
    EXPECT_EQ(image->referenceCount(), 3);
    copy->release();
    cursor.setImage(nullptr, Color32::white);
    EXPECT_EQ(image->referenceCount(), 1);
  }
  image->release();
}

TEST(CursorOverlay, DrawsAtTheHotSpotAndRestoresTheBackground) {
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  struct Case {
    Point mouse;
    Point hotSpot;
    Rect expectedDrawn;  // in back-buffer coordinates
  };
  // The picture covers 16 by 16 pixels from mouse minus hot spot, cut to the 48 by 40 buffer.
  // Mouse (47, 39) with hot spot (8, 8) starts at (39, 31) and would end at (55, 47), so it is cut
  // to (48, 40). In 32 bits, 0 minus the lowest value does not fit, and neither does the right
  // edge for a mouse at highest - 4, which is highest + 4; such sums need a wider type.
  const Case cases[] = {
      {Point(20, 20), Point(8, 8), Rect(12, 12, 28, 28)},
      // Only the lower-right quarter lies on the buffer.
      {Point(0, 0), Point(8, 8), Rect(0, 0, 8, 8)},
      {Point(47, 39), Point(8, 8), Rect(39, 31, 48, 40)},
      {Point(-9, 5), Point(8, 8), Rect(0, 0, 0, 0)},
      // Near the ends of the coordinate range the cursor lies far off the
      // buffer, however the mouse and the hot spot combine; nothing wraps
      // round onto it.
      {Point(lowest, lowest), Point(8, 8), Rect(0, 0, 0, 0)},
      {Point(highest, highest), Point(8, 8), Rect(0, 0, 0, 0)},
      {Point(highest - 4, 20), Point(8, 8), Rect(0, 0, 0, 0)},
      {Point(0, 0), Point(lowest, lowest), Rect(0, 0, 0, 0)},
      {Point(-2, 20), Point(highest, 8), Rect(0, 0, 0, 0)},
      {Point(highest, lowest), Point(lowest, highest), Rect(0, 0, 0, 0)},
      // Both at the same end: the picture lands on the buffer as usual.
      {Point(highest, highest), Point(highest - 4, highest - 2), Rect(4, 2, 20, 18)},
      {Point(lowest + 40, lowest), Point(lowest, lowest + 6), Rect(40, 0, 48, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouse.x << "," << c.mouse.y << " hot spot " << c.hotSpot.x << ","
                                    << c.hotSpot.y);
    Image32* back = patterned(Point(48, 40));
    Picture before = pictureOf(back);
    Image32* picture = solid(Point(16, 16), Color32::rgb(255, 0, 255));
    Cursor cursor(picture, Color32::black, c.hotSpot);
    // The cursor holds its own reference, so the picture lives until the cursor goes.
    picture->release();
    CursorOverlay overlay;
    overlay.setCursor(&cursor);
    overlay.draw(back, c.mouse);
    Picture during = pictureOf(back);
    for (std::int32_t y = 0; y < 40; ++y)
      for (std::int32_t x = 0; x < 48; ++x) {
        // Three bytes for each pixel, row after row, 48 pixels to a row.
        const std::size_t i = static_cast<std::size_t>((y * 48 + x) * 3);
        const bool inside = c.expectedDrawn.contains(Point(x, y));
        // No column below 48 has a red of 255 in the pattern, so a magenta pixel outside the
        // expected area shows up by its red value alone.
        const bool magenta = during.rgb[i] == 255 && during.rgb[i + 1] == 0 && during.rgb[i + 2] == 255;
        if (inside)
          EXPECT_TRUE(magenta) << x << "," << y;
        else
          EXPECT_EQ(during.rgb[i], before.rgb[i]) << x << "," << y;
      }
    overlay.restoreBackground(back);
    EXPECT_EQ(pictureOf(back), before);
    // A second restore has nothing saved.
    overlay.restoreBackground(back);
    EXPECT_EQ(pictureOf(back), before);
    back->release();
  }
}

TEST(CursorOverlay, SaveImageKeptForTheSameSizeAndRemadeForAnother) {
  Image32* back = patterned(Point(32, 32));
  Image32* small = solid(Point(8, 8), Color32::white);
  Image32* other = solid(Point(8, 8), Color32::black);
  Image32* large = solid(Point(12, 10), Color32::white);
  Cursor a(small, Color32::black, Point(0, 0));
  Cursor b(other, Color32::black, Point(0, 0));
  Cursor c(large, Color32::black, Point(0, 0));
  CursorOverlay overlay;
  overlay.setCursor(&a);
  overlay.draw(back, Point(4, 4));
  Image* saved = overlay.savedImage();
  ASSERT_NE(saved, nullptr);
  overlay.restoreBackground(back);
  overlay.draw(back, Point(5, 5));
  // The same pointer means that the image was used again: the size had not changed, only the
  // position.
  EXPECT_EQ(overlay.savedImage(), saved);
  overlay.restoreBackground(back);
  overlay.setCursor(&c);
  // Setting a cursor of another size drops the old save image at once; the next draw makes one of
  // 12 by 10.
  EXPECT_EQ(overlay.savedImage(), nullptr);
  overlay.draw(back, Point(5, 5));
  ASSERT_NE(overlay.savedImage(), nullptr);
  EXPECT_EQ(overlay.savedImage()->size(), Point(12, 10));
  // The background goes back before the cursor changes, because the saved pixels belong to the
  // cursor that was drawn.
  overlay.restoreBackground(back);
  overlay.setCursor(nullptr);
  overlay.draw(back, Point(5, 5));
  // Without a cursor, draw saves nothing and makes no image.
  EXPECT_EQ(overlay.savedImage(), nullptr);
  (void)b;
  small->release();
  other->release();
  large->release();
  back->release();
}

// A display mode change hands the overlay a back buffer of another depth:
// the background under the cursor must come back exactly, not through a
// save slot made for the old depth.
TEST(CursorOverlay, SaveImageRemadeForABackBufferOfAnotherFormat) {
  Image32* picture = solid(Point(8, 8), Color32::white);
  Cursor cursor(picture, Color32::black, Point(0, 0));
  picture->release();
  CursorOverlay overlay;
  overlay.setCursor(&cursor);

  // The cursor keeps its size throughout this test, so only the format can tell the overlay that
  // its save image no longer fits.
  Image16* shallow = Image16::create(Point(32, 32), PixelFormat::rgb565());
  ASSERT_NE(shallow, nullptr);
  overlay.draw(shallow, Point(4, 4));
  overlay.restoreBackground(shallow);
  shallow->release();

  Image32* deep = patterned(Point(32, 32));
  // The pattern uses the low bits of each colour, which 5 or 6 bits cannot hold. A background
  // saved in the old format would come back changed.
  const Picture before = pictureOf(deep);
  overlay.draw(deep, Point(4, 4));
  ASSERT_NE(overlay.savedImage(), nullptr);
  EXPECT_EQ(overlay.savedImage()->pixelFormat().bitsPerPixel, 32);
  overlay.restoreBackground(deep);
  EXPECT_EQ(pictureOf(deep), before);
  deep->release();
}
