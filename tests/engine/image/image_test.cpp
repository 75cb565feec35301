/*
 * Checks the engine's image classes against expected pixels worked out separately: creation
 * limits, pixel locks, clipping, copies, palettes, blending and reference counts. Images are made
 * through each class's create function or with new, filled with a known pattern where position
 * matters, and then read back pixel by pixel or as a vector of colour words. Copy tests compare
 * the class's own copyTo, the base class's generic copyTo and a slow per-pixel model that defines
 * the right answer. Performance warnings are captured, so a test can also tell whether a slow path
 * was taken. The count of generic copy warnings outlives a single test, so the test of its limit
 * starts from the value it finds.
 */
#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/image/image16.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/image_test_util.h"

namespace {

using image_test::CountingSurface;
using image_test::fillPattern;
using image_test::patternColour;
using image_test::pixelsOf;
using image_test::PlainImage;
using image_test::WarningCapture;

// Releases an image at the end of a scope.
struct Held {
  // Takes over the caller's reference without retaining, so a fresh image passed in is released
  // exactly once. A null pointer is accepted, which lets a refused creation be held and examined
  // like a successful one.
  explicit Held(Image* i) : image(i) {}
  ~Held() {
    if (image != nullptr) image->release();
  }
  // Copying is ruled out because two holders of one pointer would both release it, dropping a
  // reference that only one of them owned.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // There is no null check here, so a test that may hold null looks at the image member before
  // using the arrow.
  Image* operator->() const { return image; }
  Image* image;
};

// Each class is put through the same table of sizes, because the limit depends on the bytes per
// pixel. A refused size must give null. Zero width or height is a valid empty image, while a
// negative side is refused.
TEST(Image, CreationRefusesSizesThatCannotBeAddressed) {
  using Make = std::function<Image*(Point)>;
  struct Kind {
    const char* name;
    Make make;
    // Used for the expected pitch and depth, and to work out the smallest side that breaks the
    // limit for this class.
    std::int32_t bytesPerPixel;
  };
  const Kind kinds[] = {
      {"Image32", [](Point s) { return Image32::create(s); }, 4},
      {"Image32Masked",
       [](Point s) { return Image32Masked::create(s, PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)); }, 4},
      {"Image16", [](Point s) { return Image16::create(s, PixelFormat::rgb565()); }, 2},
      {"Image24", [](Point s) { return Image24::create(s); }, 3},
      {"Image8Gray", [](Point s) { return Image8Gray::create(s); }, 1},
      {"Image8Pal", [](Point s) { return Image8Pal::create(s); }, 1},
  };
  struct Size {
    Point size;
    bool ok;
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The table is rebuilt for each class because its last two rows depend on the pixel size. For
    // four bytes, INT32_MAX / 4 + 1 is 536870912, and a row of that many pixels takes 2147483648
    // bytes, one more than INT32_MAX. With one byte per pixel the added one would itself overflow,
    // so INT32_MAX is used and the second row or column passes the limit. 65536 x 65536 is 2 to
    // the power 32, which a 32-bit product would wrap to zero, and 46341 squared is 2147488281,
    // just above INT32_MAX.
    const Size sizes[] = {
        {Point(3, 2), true},
        {Point(0, 0), true},
        {Point(5, 0), true},
        {Point(0, 5), true},
        {Point(-1, 5), false},
        {Point(5, -1), false},
        {Point(INT32_MIN, INT32_MIN), false},
        {Point(INT32_MAX, INT32_MAX), false},
        {Point(65536, 65536), false},
        {Point(46341, 46341), false},
        // One row or one column just past what 32-bit offsets address.
        {Point(kind.bytesPerPixel == 1 ? INT32_MAX : INT32_MAX / kind.bytesPerPixel + 1, 2), false},
        {Point(2, kind.bytesPerPixel == 1 ? INT32_MAX : INT32_MAX / kind.bytesPerPixel + 1), false},
    };
    for (const Size& s : sizes) {
      SCOPED_TRACE(testing::Message() << s.size.x << " x " << s.size.y);
      Held image(kind.make(s.size));
      // This has to be an assertion that stops the test, since the checks below dereference the
      // image whenever success was expected.
      ASSERT_EQ(image.image != nullptr, s.ok);
      if (!s.ok) continue;
      EXPECT_EQ(image->size(), s.size);
      // Rows are packed without padding: three 24-bit pixels take 9 bytes, not 12. Code that walks
      // the rows must use the pitch and not assume four-byte alignment.
      EXPECT_EQ(image->pitch(), s.size.x * kind.bytesPerPixel);
      EXPECT_EQ(image->pixelFormat().bitsPerPixel, kind.bytesPerPixel * 8);
      // Holds for the empty sizes too, so a null pixel pointer never stands for an image without
      // area here. It also shows that these in-memory images offer their pixels without a lock.
      EXPECT_NE(image->pixels(), nullptr);
      EXPECT_EQ(image->lockCount(), 0);
      EXPECT_STREQ(image->className().text(), "Image");
      EXPECT_EQ(image->referenceCount(), 1);
    }
  }
  // 24-bit buffers hold one byte more than their pixels.
  EXPECT_EQ(Image24::create(Point(715827883, 1)), nullptr);
}

// The surface counts real locks and unlocks apart from the nesting level. Only the step from level
// 0 to 1 may lock and only the step from 1 to 0 may unlock; the levels between just change the
// count.
TEST(Image, LockProtocolCountsLevels) {
  CountingSurface* surface = new CountingSurface(Point(4, 3));
  EXPECT_EQ(surface->pixels(), nullptr);
  ASSERT_TRUE(surface->beginPixelAccess());
  ASSERT_TRUE(surface->beginPixelAccess());
  {
    // The guard adds a third level and gives it back at the end of the block, leaving the two
    // levels opened by hand.
    ImageLock inner(surface);
    EXPECT_TRUE(inner.locked());
    EXPECT_EQ(surface->lockCount(), 3);
  }
  EXPECT_EQ(surface->locks, 1);
  EXPECT_NE(surface->pixels(), nullptr);
  surface->endPixelAccess();
  // One level is still open here, so the surface must stay locked; unlocking now would pull the
  // pixels from under the outer user.
  EXPECT_EQ(surface->unlocks, 0);
  surface->endPixelAccess();
  EXPECT_EQ(surface->unlocks, 1);
  EXPECT_EQ(surface->lockCount(), 0);
  EXPECT_EQ(surface->pixels(), nullptr);

  // Operations lock once however many pixels they touch.
  surface->putPixelClipped(Point(1, 1), Color32::red);
  EXPECT_EQ(surface->getPixelClipped(Point(1, 1)), Color32::red);
  // One lock came from the nested section above, one from the write and one from the read.
  EXPECT_EQ(surface->locks, 3);
  Held other(Image32::create(Point(4, 3)));
  surface->copyTo(other.image, Point(0, 0));
  EXPECT_EQ(surface->locks, 4);
  EXPECT_EQ(surface->unlocks, 4);
  // The outline of a 4 x 3 rectangle leaves (1, 1) and (2, 1) alone, so the red pixel survives for
  // the last check of this test.
  surface->rect(Rect(0, 0, 4, 3), Color32::blue, false);
  EXPECT_EQ(surface->locks, 5);
  EXPECT_EQ(surface->lockCount(), 0);

  // A failing lock abandons the operation and restores the count.
  surface->failLock = true;
  EXPECT_FALSE(surface->beginPixelAccess());
  EXPECT_EQ(surface->lockCount(), 0);
  EXPECT_EQ(surface->getPixelClipped(Point(1, 1)), Color32{});
  surface->putPixelClipped(Point(1, 1), Color32::green);
  // The other image is filled white so that a copy from the unlockable surface would show up as a
  // changed pixel.
  other->rect(Rect(0, 0, 4, 3), Color32::white, true);
  surface->copyTo(other.image, Point(0, 0));
  // Here the source can be locked and the destination cannot. The lock count of the other image,
  // checked below, proves that the source's level is given back when the second lock fails.
  other->copyTo(surface, Point(0, 0));
  EXPECT_EQ(other->getPixelClipped(Point(1, 1)), Color32::white);
  // Still five, the number from before the failures: a lock that was never obtained must not be
  // matched by an unlock.
  EXPECT_EQ(surface->unlocks, 5);
  EXPECT_EQ(surface->lockCount(), 0);
  EXPECT_EQ(other->lockCount(), 0);
  surface->failLock = false;
  // Red shows that neither the green pixel nor the white copy reached the surface while locking
  // failed.
  EXPECT_EQ(surface->getPixelClipped(Point(1, 1)), Color32::red);
  surface->release();
}

// Right and bottom edges are exclusive, for the image as for the clip: the clip from 1 to 3 takes
// in columns 1 and 2 but not 3. A read outside gives a default colour.
TEST(Image, ClippedPixelAccess) {
  Held image(Image32::create(Point(4, 3)));
  fillPattern(image.image);
  const Rect clip(1, 1, 3, 3);
  struct Case {
    Point p;
    const Rect* clip;
    bool inside;
  };
  const Case cases[] = {
      {Point(0, 0), nullptr, true},  {Point(3, 2), nullptr, true},   {Point(4, 0), nullptr, false},
      {Point(0, 3), nullptr, false}, {Point(-1, 0), nullptr, false}, {Point(0, 0), &clip, false},
      {Point(1, 1), &clip, true},    {Point(2, 2), &clip, true},     {Point(3, 1), &clip, false},
  };
  // Writes stay in the image from one case to the next. That works because the cases expected to
  // be inside use different pixels, so each still finds its pattern colour on the first read.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << (c.clip ? " clipped" : ""));
    Color32 want = c.inside ? patternColour(c.p.x, c.p.y) : Color32{};
    EXPECT_EQ(image->getPixelClipped(c.p, c.clip), want);
    image->putPixelClipped(c.p, Color32::cyan, c.clip);
    if (c.inside) {
      EXPECT_EQ(image->getPixelClipped(c.p, c.clip), Color32::cyan);
    }
  }
}

// The position says where the top left corner of the source rectangle goes, even when that corner
// lies outside the source. With the rectangle starting at (-3, -2) and the position (1, 1), source
// pixel (0, 0) lands on (4, 3), and a 6 x 5 destination has room for 2 x 2 pixels from there. The
// extreme cases need differences wider than 32 bits: equal INT32_MIN corners cancel to no shift at
// all, while a far position leaves nothing.
TEST(Image, ClipCopyRects) {
  struct Case {
    const char* what;
    Point destPos;
    bool hasSrc;
    Rect srcRect;
    bool hasClip;
    Rect clip;
    bool any;
    Rect src, dst;
  };
  // Source 10 × 8, destination 6 × 5.
  const Case cases[] = {
      {"whole", Point(0, 0), false, {}, false, {}, true, Rect(0, 0, 6, 5), Rect(0, 0, 6, 5)},
      {"negative position", Point(-5, -5), false, {}, false, {}, true, Rect(5, 5, 10, 8), Rect(0, 0, 5, 3)},
      {"source rectangle partly outside",
       Point(1, 1),
       true,
       Rect(-3, -2, 4, 4),
       false,
       {},
       true,
       Rect(0, 0, 2, 2),
       Rect(4, 3, 6, 5)},
      {"source rectangle outside", Point(0, 0), true, Rect(20, 20, 30, 30), false, {}, false, {}, {}},
      {"inverted source rectangle", Point(0, 0), true, Rect(5, 5, 2, 2), false, {}, false, {}, {}},
      {"position beyond destination", Point(100, 0), false, {}, false, {}, false, {}, {}},
      {"position before destination", Point(-10, 0), false, {}, false, {}, false, {}, {}},
      {"clip", Point(0, 0), false, {}, true, Rect(2, 2, 4, 4), true, Rect(2, 2, 4, 4), Rect(2, 2, 4, 4)},
      {"clip outside destination", Point(0, 0), false, {}, true, Rect(-9, -9, -1, -1), false, {}, {}},
      {"clip and offset", Point(3, -1), true, Rect(1, 1, 9, 7), true, Rect(0, 1, 5, 3), true,
       Rect(1, 3, 3, 5), Rect(3, 1, 5, 3)},
      {"extreme corners",
       Point(INT32_MIN, INT32_MIN),
       true,
       Rect(INT32_MIN, INT32_MIN, 4, 4),
       false,
       {},
       true,
       Rect(0, 0, 4, 4),
       Rect(0, 0, 4, 4)},
      {"far position",
       Point(INT32_MAX, INT32_MAX),
       true,
       Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
       false,
       {},
       false,
       {},
       {}},
  };
  Held source(Image32::create(Point(10, 8)));
  Held dest(Image32::create(Point(6, 5)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The outputs start with a value that no case expects, so a rectangle left unset cannot pass
    // by chance.
    Rect src(-7, -7, -7, -7);
    Rect dst(-7, -7, -7, -7);
    bool any = Image::clipCopyRects(*source.image, *dest.image, c.destPos, c.hasSrc ? &c.srcRect : nullptr,
                                    c.hasClip ? &c.clip : nullptr, src, dst);
    ASSERT_EQ(any, c.any);
    // When nothing is left to copy, only the return value is checked; the contents of the two
    // rectangles are not part of what callers may rely on.
    if (!any) continue;
    EXPECT_EQ(src, c.src);
    EXPECT_EQ(dst, c.dst);
  }
}

// What a copy must leave in the destination, from the definition: a
// destination pixel inside the destination and the clip takes the source
// pixel it lies over when that lies inside the source rectangle and the
// source.
std::vector<std::uint32_t> modelCopy(Image* source, Image* dest, Point destPos, const Rect* srcRect,
                                     const Rect* clip, const std::function<Color32(Color32)>& stored) {
  // Starts as the destination's present pixels and is returned with the copied ones replaced. The
  // model never writes to either image, so it must run before the real copy.
  std::vector<std::uint32_t> before = pixelsOf(dest);
  std::vector<std::uint32_t> from = pixelsOf(source);
  Rect orig = srcRect != nullptr ? *srcRect : source->bounds();
  for (std::int32_t y = 0; y < dest->height(); ++y) {
    for (std::int32_t x = 0; x < dest->width(); ++x) {
      if (clip != nullptr && !clip->contains(Point(x, y))) continue;
      // The subtraction is done in 64 bits. For position INT32_MIN and left edge INT32_MIN, column
      // 2 gives 2 + 2147483648 - 2147483648 = 2, but the middle value does not fit in 32 bits.
      std::int64_t sx = std::int64_t{x} - destPos.x + orig.left;
      std::int64_t sy = std::int64_t{y} - destPos.y + orig.top;
      if (sx < orig.left || sx >= orig.right || sy < orig.top || sy >= orig.bottom) continue;
      // The source rectangle may reach past the source, so this second test keeps the index below
      // within the vector. For the rectangle 8, 6, 30, 30 on a 10 x 8 source, column 10 passes the
      // first test and is stopped here.
      if (sx < 0 || sy < 0 || sx >= source->width() || sy >= source->height()) continue;
      before[y * dest->width() + x] = stored(Color32::fromWord(from[sy * source->width() + sx])).word();
    }
  }
  return before;
}

// The two flags decide whether a null pointer or the rectangle is passed, since null means the
// whole source or no clip, whereas an empty rectangle means no pixels.
struct CopyCase {
  const char* what;
  Point destPos;
  bool hasSrc;
  Rect srcRect;
  bool hasClip;
  Rect clip;
};

// Positions and rectangles are chosen for a 10 x 8 source and a 6 x 5 destination. The last entry
// still copies: its position and left edge cancel, so destination columns 0 to 5 of rows 0 to 2
// take the source pixels at the same place.
const CopyCase copyCases[] = {
    {"whole", Point(0, 0), false, {}, false, {}},
    {"negative position", Point(-5, -5), false, {}, false, {}},
    {"position inside", Point(2, 1), false, {}, false, {}},
    {"source rectangle", Point(1, 2), true, Rect(3, 1, 8, 6), false, {}},
    {"source rectangle partly outside", Point(1, 1), true, Rect(-3, -2, 4, 4), false, {}},
    {"source rectangle beyond", Point(0, 0), true, Rect(8, 6, 30, 30), false, {}},
    {"source rectangle outside", Point(0, 0), true, Rect(20, 20, 30, 30), false, {}},
    {"position beyond", Point(50, 50), false, {}, false, {}},
    {"clip", Point(-1, 0), false, {}, true, Rect(2, 1, 5, 4)},
    {"negative clip", Point(0, 0), false, {}, true, Rect(-5, -5, 2, 2)},
    {"empty clip", Point(0, 0), false, {}, true, Rect(3, 3, 3, 9)},
    {"extreme", Point(INT32_MIN, 0), true, Rect(INT32_MIN, 0, INT32_MAX, 3), false, {}},
};

// One pairing of source and destination class. The makers return a new image on each call because
// every case needs an untouched source and two equal destinations.
struct PathCase {
  const char* what;
  std::function<Image*()> makeSource;
  std::function<Image*()> makeDest;
  std::function<Color32(Color32)> stored;  // what the destination keeps of a colour
};

TEST(Image, CopyToFastAndGenericPathsGiveTheModelsPixels) {
  WarningCapture quiet;
  const PixelFormat f565 = PixelFormat::rgb565();
  // The last function of an entry gives the loss on storing: the masked format keeps no alpha and
  // reads back 255, and 565 drops low bits, so the expected colour makes a round trip through the
  // format. Where the source already holds only what the destination can keep, the colour passes
  // unchanged.
  const PathCase paths[] = {
      {"32 to 32", [] { return Image32::create(Point(10, 8)); }, [] { return Image32::create(Point(6, 5)); },
       [](Color32 c) { return c; }},
      {"32 to standard masked", [] { return Image32::create(Point(10, 8)); },
       [] { return Image32Masked::create(Point(6, 5), PixelFormat::standard32()); },
       [](Color32 c) {
         c.a = 255;
         return c;
       }},
      {"32 to 565", [] { return Image32::create(Point(10, 8)); },
       [f565] { return Image16::create(Point(6, 5), f565); },
       [f565](Color32 c) { return f565.toColor32(f565.fromColor32(c)); }},
      {"grey to grey", [] { return Image8Gray::create(Point(10, 8)); },
       [] { return Image8Gray::create(Point(6, 5)); }, [](Color32 c) { return c; }},
      {"24 to 24", [] { return Image24::create(Point(10, 8)); }, [] { return Image24::create(Point(6, 5)); },
       [](Color32 c) { return c; }},
      {"32 to surface", [] { return Image32::create(Point(10, 8)); },
       [] { return new CountingSurface(Point(6, 5)); }, [](Color32 c) { return c; }},
  };
  for (const PathCase& path : paths) {
    SCOPED_TRACE(path.what);
    for (const CopyCase& c : copyCases) {
      SCOPED_TRACE(c.what);
      Held source(path.makeSource());
      Held fast(path.makeDest());
      Held generic(path.makeDest());
      fillPattern(source.image, 1);
      // Both destinations get the same pattern, with a different seed from the source, so pixels
      // outside the copied area can be told from copied ones and must match the model as well.
      fillPattern(fast.image, 2);
      fillPattern(generic.image, 2);
      const Rect* srcRect = c.hasSrc ? &c.srcRect : nullptr;
      const Rect* clip = c.hasClip ? &c.clip : nullptr;
      std::vector<std::uint32_t> want =
          modelCopy(source.image, fast.image, c.destPos, srcRect, clip, path.stored);
      source->copyTo(fast.image, c.destPos, srcRect, clip);
      // Naming the base class turns off virtual dispatch, so the generic copy runs even where the
      // class overrides copyTo. The two must agree in every case, which lets a fast path be
      // changed without changing results.
      source->Image::copyTo(generic.image, c.destPos, srcRect, clip);
      EXPECT_EQ(pixelsOf(fast.image), want);
      EXPECT_EQ(pixelsOf(generic.image), want);
    }
  }
}

// Source and destination overlap within one image, so a plain forward copy would read pixels it
// had already overwritten.
TEST(Image, CopyInsideOneImageReadsBeforeItWrites) {
  WarningCapture quiet;
  struct Move {
    Point destPos;
    Rect src;
  };
  // The moves go down and right, up and left, right within a single row, and down and left.
  // Together they call for both row orders, and the single-row move also needs care with the order
  // inside a row.
  const Move moves[] = {{Point(2, 1), Rect(0, 0, 6, 5)},
                        {Point(0, 0), Rect(2, 1, 8, 6)},
                        {Point(3, 0), Rect(0, 0, 7, 1)},
                        {Point(0, 2), Rect(1, 0, 9, 6)}};
  using Make = std::function<Image*()>;
  const Make makers[] = {[] { return Image32::create(Point(9, 7)); },
                         [] { return Image8Gray::create(Point(9, 7)); }};
  for (const Make& make : makers) {
    for (const Move& m : moves) {
      SCOPED_TRACE(testing::Message() << m.destPos.x << "," << m.destPos.y);
      Held fast(make());
      Held generic(make());
      Held snapshot(make());
      fillPattern(fast.image, 3);
      fillPattern(generic.image, 3);
      fillPattern(snapshot.image, 3);
      // The expected pixels come from a separate image with the same pattern, so they show the
      // source as it was before the move.
      std::vector<std::uint32_t> want =
          modelCopy(snapshot.image, fast.image, m.destPos, &m.src, nullptr, [](Color32 c) { return c; });
      fast->copyTo(fast.image, m.destPos, &m.src);
      generic->Image::copyTo(generic.image, m.destPos, &m.src);
      EXPECT_EQ(pixelsOf(fast.image), want);
      EXPECT_EQ(pixelsOf(generic.image), want);
    }
  }
}

// A copy takes alpha over as data and does not blend with it: alpha 4 arrives as 4. The empty
// warning list shows that 32 to 32, grey to grey and 32 to 565 avoid the generic path.
TEST(Image, FastPathsCopyAlphaAndWarnNothing) {
  WarningCapture warnings;
  Held source(Image32::create(Point(3, 2)));
  Held dest(Image32::create(Point(3, 2)));
  source->putPixelClipped(Point(2, 1), Color32{1, 2, 3, 4});
  source->copyTo(dest.image, Point(0, 0));
  EXPECT_EQ(dest->getPixelClipped(Point(2, 1)), (Color32{1, 2, 3, 4}));
  Held grey(Image8Gray::create(Point(3, 2)));
  Held greyDest(Image8Gray::create(Point(3, 2)));
  grey->copyTo(greyDest.image, Point(0, 0));
  Held d565(Image16::create(Point(3, 2), PixelFormat::rgb565()));
  source->copyTo(d565.image, Point(0, 0));
  EXPECT_TRUE(warnings.texts().empty());
}

// Copies between 24-bit images go through the generic path and so raise the warning this test
// counts.
TEST(Image, GenericCopyWarnsAtMostFifteenTimesPerRun) {
  WarningCapture warnings;
  Held source(Image24::create(Point(3, 2)));
  Held dest(Image24::create(Point(3, 2)));
  // Earlier tests in the same run may have used up part of the limit. If 6 warnings were already
  // given, the 20 copies below may add only 9; if 15 were, none.
  const std::int32_t before = Image::unoptimizedCopyWarnings();
  for (int i = 0; i < 20; ++i) source->copyTo(dest.image, Point(0, 0));
  std::size_t expected = before < 15 ? static_cast<std::size_t>(15 - before) : 0;
  EXPECT_EQ(warnings.countContaining("Performance issue: unoptimized copyTo(3 x 2) "), expected);
  EXPECT_EQ(Image::unoptimizedCopyWarnings(), 15);
  // The message carries a running number after the size, and it starts at 0 only if no generic
  // copy was reported before this test.
  if (before == 0) {
    EXPECT_NE(warnings.texts()[0].find("unoptimized copyTo(3 x 2) 0"), std::string::npos);
  }
  // A copy that clips to nothing is not counted.
  source->copyTo(dest.image, Point(9, 9));
  EXPECT_EQ(warnings.countContaining("unoptimized copyTo"), expected);
}

// A copy into a palettised picture matches every pixel; without a colour
// table each match is a linear search, which the copy reports once rather
// than once per pixel. A look-up on its own still reports every time.
TEST(Image, ACopyIntoAPalettisedImageReportsItsLinearSearchOnce) {
  Palette* palette = new Palette;
  const Color32 entries[] = {Color32::black, Color32::white, Color32::red, Color32::green};
  palette->setEntries(entries, 4);
  Held pal(Image8Pal::create(Point(5, 4), palette));
  Held into(Image8Pal::create(Point(5, 4), palette));
  // Each picture holds its own reference to the shared palette, so the creator's can go now.
  palette->release();
  {
    // Indexes are written straight into the buffer, which sets up the picture without colour
    // matching and so without the warning under test. The pitch, not the width, leads from row to
    // row.
    ImageLock hold(pal.image);
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 5; ++x)
        pal->pixels()[y * pal->pitch() + x] = static_cast<std::uint8_t>((x + y) % 4);
  }
  Held wide(Image32::create(Point(5, 4)));
  pal->copyTo(wide.image, Point(0, 0));
  const std::vector<std::uint32_t> want = pixelsOf(pal.image);
  ASSERT_EQ(pixelsOf(wide.image), want);

  struct Case {
    const char* how;
    std::function<Image*()> copy;
  };
  const Case cases[] = {
      {"a copy of the palettised picture", [&] { return pal->createCopy(); }},
      {"a true-colour picture copied in",
       [&] {
         // The result is put in a holder that releases it, while the outer holder still owns the
         // same picture. The extra reference pays for that second release.
         into->retain();
         wide->copyTo(into.image, Point(0, 0));
         return into.image;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    WarningCapture warnings;
    for (std::size_t copies = 1; copies <= 2; ++copies) {
      Held copy(c.copy());
      ASSERT_NE(copy.image, nullptr);
      EXPECT_EQ(pixelsOf(copy.image), want);
      // Each copy handles 20 pixels but may add a single warning, so the count equals the number
      // of copies made so far. The second round shows that the report is made once per copy, not
      // once per picture.
      EXPECT_EQ(warnings.countContaining("Performance issue: call to findColor()"), copies);
    }
    // Separate writes are not grouped: two more warnings join the two from the copies, giving 4.
    into->putPixelClipped(Point(0, 0), Color32::white);
    into->putPixelClipped(Point(1, 0), Color32::red);
    EXPECT_EQ(warnings.countContaining("Performance issue: call to findColor()"), 4u);
  }
}

TEST(Image, PixelAccessPerClass) {
  Palette* palette = new Palette;
  const Color32 entries[] = {Color32::black, Color32::white, Color32::red, Color32{9, 8, 7, 6}};
  palette->setEntries(entries, 4);
  // Matching is opened before the writes and closed after the last palettised image is released,
  // so the palette cases here run inside one matching section.
  palette->beginColorMatching();
  struct Case {
    const char* what;
    Image* image;
    Color32 set;
    Color32 get;
  };
  // Colours are listed blue, green, red, alpha. Reduced formats clear the low bits and do not
  // stretch the rest: white reads back from 565 as 248, 252, 248. Grey weights are 54 for red, 183
  // for green and 19 for blue over 256, so pure red gives 54 x 255 >> 8 = 53, and white stays 255
  // because the weights add up to 256. Palette matching ignores alpha, and a read returns the
  // entry's own alpha, here 6 and not the 200 written.
  const Case cases[] = {
      {"32 keeps alpha", Image32::create(Point(2, 2)), Color32{1, 2, 3, 4}, Color32{1, 2, 3, 4}},
      {"masked drops alpha", Image32Masked::create(Point(2, 2), PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)),
       Color32{1, 2, 3, 4}, Color32{1, 2, 3, 255}},
      {"565 white", Image16::create(Point(2, 2), PixelFormat::rgb565()), Color32::white,
       Color32{248, 252, 248, 255}},
      {"555", Image16::create(Point(2, 2), PixelFormat::rgb555()), Color32{0x0F, 0xF0, 0x88, 1},
       Color32{0x08, 0xF0, 0x88, 255}},
      {"24", Image24::create(Point(2, 2)), Color32{1, 2, 3, 4}, Color32{1, 2, 3, 255}},
      {"grey red", Image8Gray::create(Point(2, 2)), Color32::red, Color32{53, 53, 53, 255}},
      {"grey green", Image8Gray::create(Point(2, 2)), Color32::green, Color32{182, 182, 182, 255}},
      {"grey blue", Image8Gray::create(Point(2, 2)), Color32::blue, Color32{18, 18, 18, 255}},
      {"grey white", Image8Gray::create(Point(2, 2)), Color32::white, Color32::white},
      {"palette exact", Image8Pal::create(Point(2, 2), palette), Color32{9, 8, 7, 200}, Color32{9, 8, 7, 6}},
      {"palette nearest", Image8Pal::create(Point(2, 2), palette), Color32::rgb(250, 20, 20), Color32::red},
      // (54 × 250 + 183 × 20 + 19 × 20) >> 8 = 68
      {"empty palette grey", Image8Pal::create(Point(2, 2)), Color32::rgb(250, 20, 20),
       Color32{68, 68, 68, 255}},
      {"empty palette white", Image8Pal::create(Point(2, 2)), Color32::white, Color32::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.image->putPixelClipped(Point(1, 1), c.set);
    EXPECT_EQ(c.image->getPixelClipped(Point(1, 1)), c.get);
    // The table holds bare pointers, so each image is released by hand once its case is done.
    c.image->release();
  }
  // The raw bytes of the formats.
  Held masked(Image32Masked::create(Point(1, 1), PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)));
  masked->putPixelClipped(Point(0, 0), Color32{1, 2, 3, 4});
  std::uint32_t word;
  std::memcpy(&word, masked->pixels(), 4);
  // The red mask is the lowest byte here, so blue 1, green 2 and red 3 make 1 << 16 | 2 << 8 | 3,
  // and the alpha of 4 is not stored.
  EXPECT_EQ(word, 0x010203u);
  Held rgb(Image24::create(Point(2, 1)));
  rgb->putPixelClipped(Point(1, 0), Color32{1, 2, 3, 4});
  // The second pixel starts at byte 3, and its bytes run blue, green, red.
  EXPECT_EQ(rgb->pixels()[3], 1);
  EXPECT_EQ(rgb->pixels()[4], 2);
  EXPECT_EQ(rgb->pixels()[5], 3);
  palette->endColorMatching();
  palette->release();
}

// A palette without entries matches every colour to its grey level: the
// picture's indexes are grey levels, and every way of reading it says so.
TEST(Image, EmptyPaletteIndexesReadAsGreyLevels) {
  Held source(Image32::create(Point(5, 3)));
  fillPattern(source.image, 3);
  Held drawn(Image8Pal::create(source->size()));
  Held dithered(Image8Pal::create(source->size()));
  // A palettised image made without a palette still owns one, with no entries; this is a different
  // state from having had its palette set to null.
  ASSERT_EQ(drawn->palette()->count(), 0u);
  source->copyTo(drawn.image, Point(0, 0));
  source->copyToDithered(dithered.image, Point(0, 0));
  Held copy(drawn->createCopy());
  ASSERT_NE(copy.image, nullptr);
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      // The source's own grey level is the reference for both the direct copy and the copy made
      // from it, so an index must keep its meaning through createCopy.
      const std::uint8_t level = source->getPixelClipped(Point(x, y)).greyLevel();
      const Color32 grey{level, level, level, 255};
      EXPECT_EQ(drawn->getPixelClipped(Point(x, y)), grey);
      EXPECT_EQ(copy->getPixelClipped(Point(x, y)), grey);
      // The dithered copy stores the grey nearest its wanted colour and reads
      // back what it stored.
      const std::uint8_t stored = dithered->pixels()[y * dithered->pitch() + x];
      EXPECT_EQ(dithered->getPixelClipped(Point(x, y)), (Color32{stored, stored, stored, 255}));
    }
}

// A byte names only the first 256 entries of a larger palette: a colour
// whose nearest entry lies beyond them is stored as the nearest of those
// 256, never as its own index cut to eight bits.
TEST(Image, PalettesBeyondAByteMatchOnlyTheIndexableEntries) {
  auto* palette = new Palette;
  // Only 256 entries can be named by a byte, so the last 44 may be read from the palette but never
  // stored as a pixel.
  palette->resize(300);
  // 43 is 299 cut to eight bits: the exact red at 299 stored as its own
  // index would read back as blue.
  palette->setEntry(43, Color32::blue);
  palette->setEntry(10, Color32::rgb(200, 0, 0));
  palette->setEntry(299, Color32::red);
  Held flat(Image32::create(Point(3, 2)));
  flat->rect(flat->bounds(), Color32::red, true);
  Held drawn(Image8Pal::create(flat->size(), palette));
  Held dithered(Image8Pal::create(flat->size(), palette));
  palette->release();
  // The single write, the plain copy and the dithered copy each have to keep to the first 256
  // entries, so all three are tried with the same red.
  drawn->putPixelClipped(Point(0, 0), Color32::red);
  EXPECT_EQ(drawn->pixels()[0], 10);
  flat->copyTo(drawn.image, Point(0, 0));
  flat->copyToDithered(dithered.image, Point(0, 0));
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      EXPECT_EQ(drawn->getPixelClipped(Point(x, y)), Color32::rgb(200, 0, 0));
      EXPECT_EQ(dithered->getPixelClipped(Point(x, y)), Color32::rgb(200, 0, 0));
    }
}

TEST(Image, CreateCompatibleKeepsTheClassAndFormat) {
  WarningCapture warnings;
  PixelFormat bgr(32, 0xFF, 0xFF00, 0xFF0000);
  Held i32(Image32::create(Point(2, 2)));
  Held masked(Image32Masked::create(Point(2, 2), bgr));
  Held i16(Image16::create(Point(2, 2), PixelFormat::rgb555()));
  Held i24(Image24::create(Point(2, 2)));
  Held grey(Image8Gray::create(Point(2, 2)));
  // Two entries are enough to show the padding: a compatible image gets a palette of its own,
  // filled up to 256 entries, with the original colours in front.
  Palette* small = new Palette;
  const Color32 two[] = {Color32::red, Color32::green};
  small->setEntries(two, 2);
  Held pal(Image8Pal::create(Point(2, 2), small));
  small->release();
  Held plain(new PlainImage(Point(2, 2)));

  Held c32(i32->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image32*>(c32.image), nullptr);
  EXPECT_EQ(c32->size(), Point(3, 4));
  Held cMasked(masked->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image32Masked*>(cMasked.image), nullptr);
  // The masked class must not pass for the standard 32-bit one, or code that casts to Image32
  // would take its pixels for the standard channel order.
  EXPECT_EQ(dynamic_cast<Image32*>(cMasked.image), nullptr);
  EXPECT_EQ(cMasked->pixelFormat().redMask, 0xFFu);
  Held c16(i16->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image16*>(c16.image), nullptr);
  EXPECT_EQ(c16->pixelFormat().redMask, 0x7C00u);
  Held c24(i24->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image24*>(c24.image), nullptr);
  Held cGrey(grey->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image8Gray*>(cGrey.image), nullptr);
  Held cPal(pal->createCompatible(Point(3, 4)));
  ASSERT_NE(dynamic_cast<Image8Pal*>(cPal.image), nullptr);
  // A separate palette means that changing the new image's colours leaves the original picture
  // alone.
  ASSERT_NE(cPal->palette(), pal->palette());
  EXPECT_EQ(cPal->palette()->count(), 256u);
  EXPECT_EQ(cPal->palette()->entry(1), Color32::green);
  EXPECT_EQ(cPal->palette()->entry(2), Palette::paddingColor);
  // Checked before the plain image is used, because its fallback is the one call here that is
  // expected to warn.
  EXPECT_TRUE(warnings.texts().empty());
  // A class without its own createCompatible falls back to the base version, which returns an
  // Image32 and reports the slow choice.
  Held cPlain(plain->createCompatible(Point(3, 4)));
  EXPECT_NE(dynamic_cast<Image32*>(cPlain.image), nullptr);
  EXPECT_EQ(warnings.countContaining("Performance issue: default createCompatible()"), 1u);
  EXPECT_EQ(i32->createCompatible(Point(-1, 1)), nullptr);
}

TEST(Image, CroppedAndCopiedImages) {
  Held source(Image32::create(Point(6, 5)));
  fillPattern(source.image, 4);
  // Neither a rectangle without width nor an inverted one yields an image; null is returned, so
  // callers must check the result.
  EXPECT_EQ(source->createCropped(Rect(2, 2, 2, 4)), nullptr);
  EXPECT_EQ(source->createCropped(Rect(3, 3, 1, 1)), nullptr);
  // Pixel (0, 0) of the crop is (2, 1) of the source, which is why the pattern is asked for x + 2
  // and y + 1 below.
  Held crop(source->createCropped(Rect(2, 1, 5, 4)));
  ASSERT_NE(crop.image, nullptr);
  EXPECT_EQ(crop->size(), Point(3, 3));
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(crop->getPixelClipped(Point(x, y)), patternColour(x + 2, y + 1, 4));
  Held copy(source->createCopy());
  ASSERT_NE(copy.image, nullptr);
  EXPECT_EQ(pixelsOf(copy.image), pixelsOf(source.image));
}

// Fills and outlines must give the same pixels for Image32 and for a plain image that relies on
// the base class. Half-transparent colour over the background comes to blue 129, green 59 and red
// 99.
TEST(Image, FilledAndOutlinedRectangles) {
  WarningCapture warnings;
  const Color32 under = Color32{10, 20, 200, 255};
  const Color32 half = Color32{250, 100, 0, 128};
  // (c × a + p × (255 - a)) >> 8 per channel, alpha 255.
  const Color32 blended{static_cast<std::uint8_t>((250 * 128 + 10 * 127) >> 8),
                        static_cast<std::uint8_t>((100 * 128 + 20 * 127) >> 8),
                        static_cast<std::uint8_t>((0 * 128 + 200 * 127) >> 8), 255};
  using Make = std::function<Image*()>;
  struct Kind {
    const char* name;
    Make make;
    bool warnsOnFill;
  };
  const Kind kinds[] = {
      {"Image32", [] { return Image32::create(Point(5, 4)); }, false},
      {"plain", [] { return new PlainImage(Point(5, 4)); }, true},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The capture lives through both kinds, so it is emptied to count each kind's warnings alone.
    warnings.clear();
    Held image(kind.make());
    const Rect clip(1, 0, 5, 3);
    // An opaque fill must store the colour exactly. Put through the blending formula, blue 10
    // would come out as 10 x 255 >> 8 = 9.
    image->rect(Rect(-3, -3, 9, 9), under, true);
    image->rect(Rect(0, 1, 9, 9), half, true, &clip);
    for (std::int32_t y = 0; y < 4; ++y) {
      for (std::int32_t x = 0; x < 5; ++x) {
        // The rectangle starts at row 1 and the clip at column 1, and the clip ends before row 3,
        // so only columns 1 to 4 of rows 1 and 2 are blended.
        bool covered = x >= 1 && y >= 1 && y < 3;
        EXPECT_EQ(image->getPixelClipped(Point(x, y)), covered ? blended : under) << x << "," << y;
      }
    }
    EXPECT_EQ(warnings.countContaining("Performance issue: unoptimized rect()"), kind.warnsOnFill ? 1u : 0u);

    // Outlines cover every border pixel exactly once.
    image->rect(Rect(0, 0, 5, 4), under, true);
    // Half-transparent colour exposes a pixel drawn twice: a corner shared by two sides would go
    // from blue 129 to (250 x 128 + 129 x 127) >> 8 = 188.
    image->rect(Rect(0, 0, 3, 3), half, false);
    for (std::int32_t y = 0; y < 4; ++y) {
      for (std::int32_t x = 0; x < 5; ++x) {
        bool border = x < 3 && y < 3 && !(x == 1 && y == 1);
        EXPECT_EQ(image->getPixelClipped(Point(x, y)), border ? blended : under) << x << "," << y;
      }
    }
    image->rect(Rect(0, 0, 5, 4), under, true);
    // In a rectangle of one pixel all four sides fall together, yet the pixel must be blended once
    // and its left neighbour not touched.
    image->rect(Rect(4, 3, 5, 4), half, false);
    EXPECT_EQ(image->getPixelClipped(Point(4, 3)), blended);
    EXPECT_EQ(image->getPixelClipped(Point(3, 3)), under);
    EXPECT_EQ(image->lockCount(), 0);
  }

  Held i16(Image16::create(Point(3, 3), PixelFormat::rgb565()));
  i16->rect(Rect(0, 0, 3, 3), under, true);
  i16->rect(Rect(1, 1, 2, 2), half, true);
  const PixelFormat f = PixelFormat::rgb565();
  EXPECT_EQ(i16->getPixelClipped(Point(0, 0)), f.toColor32(f.fromColor32(under)));
  // Blending starts from what the 16-bit image really holds, not from the colour once written. The
  // background reads back as blue 8, green 20, red 200; the mix is 128, 59, 99, and storing it
  // leaves 128, 56, 96.
  Color32 p = f.toColor32(f.fromColor32(under));
  Color32 mixed{static_cast<std::uint8_t>((250 * 128 + p.b * 127) >> 8),
                static_cast<std::uint8_t>((100 * 128 + p.g * 127) >> 8),
                static_cast<std::uint8_t>((0 * 128 + p.r * 127) >> 8), 255};
  EXPECT_EQ(i16->getPixelClipped(Point(1, 1)), f.toColor32(f.fromColor32(mixed)));
}

TEST(Image, MoveRectDoesNothingInMemory) {
  Held image(Image32::create(Point(4, 4)));
  fillPattern(image.image, 5);
  std::vector<std::uint32_t> before = pixelsOf(image.image);
  // For an image in memory the call returns the same image and moves no pixels, so callers cannot
  // use it to shift contents.
  EXPECT_EQ(image->moveRect(Point(1, 1), Rect(0, 0, 2, 2)), image.image);
  EXPECT_EQ(pixelsOf(image.image), before);
}

TEST(Image, PaletteReferenceIsHeld) {
  Palette* palette = new Palette;
  Image* image = Image8Pal::create(Point(1, 1), palette);
  // One reference belongs to this test and one to the image. Setting another palette or destroying
  // the image must give back exactly the image's own.
  EXPECT_EQ(palette->referenceCount(), 2);
  image->setPalette(nullptr);
  EXPECT_EQ(palette->referenceCount(), 1);
  // Without a palette an index reads as a grey.
  image->putPixelClipped(Point(0, 0), Color32::white);
  EXPECT_EQ(image->getPixelClipped(Point(0, 0)), Color32::white);
  image->setPalette(palette);
  EXPECT_EQ(palette->referenceCount(), 2);
  // Destroying the image while it holds the palette drops one reference; the palette lives on
  // until the release below.
  image->release();
  EXPECT_EQ(palette->referenceCount(), 1);
  palette->release();
}

}  // namespace
