// Back-buffer images whose pixels live outside the image: over DirectDraw
// surfaces (both generations) and over DIB sections.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display/dd3_image.h"
#include "engine/display/dd7_image.h"
#include "engine/display/gdi_image.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// Each test makes DirectDraw 7 surfaces, or plain vectors for the GDI classes, wraps them in
// images, and looks at the pixels through the image or in the memory behind it. A surface image
// has an address and a pitch only between beginPixelAccess and endPixelAccess, so tests open
// access before reading pixels and close it again. Surfaces and images are counted references: a
// test gives back what it took, because TearDown releases the DirectDraw object and then expects
// no live surface. Base set-up runs first and base tear-down last, around the DirectDraw object's
// life.
class SurfaceImageTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)));
  }
  void TearDown() override {
    directDraw->Release();
    EXPECT_EQ(liveSurfaces(), 0);
    DisplayTest::TearDown();
  }

  // The caller owns the single reference returned and must release it before TearDown counts
  // surfaces. A failed creation is only a non-fatal expectation here and the result stays null, so
  // a caller that must stop has to assert on the pointer itself. The masks alone tell 5-6-5 from
  // 5-5-5, or one 32-bit channel order from the other, at the same bit count.
  IDirectDrawSurface7* surface(int width, int height, int bits, DWORD red, DWORD green, DWORD blue) {
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
    desc.ddpfPixelFormat.dwRBitMask = red;
    desc.ddpfPixelFormat.dwGBitMask = green;
    desc.ddpfPixelFormat.dwBBitMask = blue;
    IDirectDrawSurface7* made = nullptr;
    EXPECT_TRUE(SUCCEEDED(directDraw->CreateSurface(&desc, &made, nullptr)));
    return made;
  }

  // The same surface through the older interface the DirectDraw 3 images
  // take.
  static IDirectDrawSurface2* olderOf(IDirectDrawSurface7* made) {
    // QueryInterface adds a reference, so the older pointer needs a Release of its own besides the
    // one for the surface it came from.
    IDirectDrawSurface2* older = nullptr;
    EXPECT_TRUE(SUCCEEDED(made->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&older))));
    return older;
  }

  IDirectDraw7* directDraw = nullptr;
};

// Both 16-bit layouts share a class, so the masks must travel in the pixel format. A null class
// name marks a depth for which neither factory makes an image.
TEST_F(SurfaceImageTest, TheFactoryPicksTheClassByDepthAndMasks) {
  const struct {
    int bits;
    DWORD red, green, blue;
    const char* dd7Class;
    const char* dd3Class;
  } cases[] = {
      {16, 0xF800, 0x07E0, 0x001F, "DD7Image16", "DDImage16"},
      {16, 0x7C00, 0x03E0, 0x001F, "DD7Image16", "DDImage16"},
      {32, 0xFF0000, 0xFF00, 0xFF, "DD7Image32", "DDImage32"},
      {32, 0xFF, 0xFF00, 0xFF0000, "DD7Image32", "DDImage32"},
      {24, 0xFF0000, 0xFF00, 0xFF, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.red));
    IDirectDrawSurface7* made = surface(16, 8, c.bits, c.red, c.green, c.blue);
    ASSERT_NE(made, nullptr);
    IDirectDrawSurface2* older = olderOf(made);
    ASSERT_NE(older, nullptr);
    Image* image7 = createDD7SurfaceImage(made);
    Image* image3 = createDD3SurfaceImage(older);
    if (!c.dd7Class) {
      EXPECT_EQ(image7, nullptr);
      EXPECT_EQ(image3, nullptr);
    } else {
      ASSERT_NE(image7, nullptr);
      ASSERT_NE(image3, nullptr);
      EXPECT_EQ(image7->className(), c.dd7Class);
      EXPECT_EQ(image3->className(), c.dd3Class);
      EXPECT_EQ(image7->width(), 16);
      EXPECT_EQ(image7->height(), 8);
      EXPECT_EQ(image7->pixelFormat().redMask, c.red);
      // Unlocked surface images hold no pixels.
      EXPECT_EQ(image7->pixels(), nullptr);
      EXPECT_EQ(image7->pitch(), 0);
      // Red in the low byte selects the masked subclass, which still reports the name DD7Image32.
      // Only the dynamic_cast can tell the two apart.
      bool masked = c.bits == 32 && c.red != 0xFF0000;
      EXPECT_EQ(dynamic_cast<DD7Image32Masked*>(image7) != nullptr, masked);
      image7->release();
      image3->release();
    }
    older->Release();
    made->Release();
  }
  EXPECT_EQ(createDD7SurfaceImage(nullptr), nullptr);
}

TEST_F(SurfaceImageTest, LockingGivesTheSurfacesMemoryUntilUnlocked) {
  IDirectDrawSurface7* made = surface(4, 2, 16, 0xF800, 0x07E0, 0x001F);
  Image* image = createDD7SurfaceImage(made);
  ASSERT_TRUE(image->beginPixelAccess());
  ASSERT_NE(image->pixels(), nullptr);
  // Four 2-byte pixels need 8 bytes, but a surface may pad its rows, so the pitch is checked as a
  // minimum.
  EXPECT_GE(image->pitch(), 8);
  // 5-6-5 white reads back as 248, 252, 248.
  std::uint16_t white = 0xFFFF;
  std::memcpy(image->pixels(), &white, 2);
  Color32 c = image->getPixel(Point(0, 0));
  EXPECT_EQ(c.r, 248);
  EXPECT_EQ(c.g, 252);
  EXPECT_EQ(c.b, 248);
  EXPECT_EQ(c.a, 255);
  // Writing the colour just read must lose nothing: 248 >> 3 is 31 and 252 >> 2 is 63, so all 16
  // bits are set again. Pixel (1, 0) starts at byte 2 of the first row.
  image->setPixel(Point(1, 0), c);
  std::uint16_t written;
  std::memcpy(&written, image->pixels() + 2, 2);
  EXPECT_EQ(written, 0xFFFF);
  // Nested locks lock once.
  ASSERT_TRUE(image->beginPixelAccess());
  // This ends only the inner access. The memory must stay reachable until the second call balances
  // the first.
  image->endPixelAccess();
  EXPECT_NE(image->pixels(), nullptr);
  image->endPixelAccess();
  EXPECT_EQ(image->pixels(), nullptr);
  EXPECT_EQ(image->pitch(), 0);
  image->release();
  made->Release();
}

TEST_F(SurfaceImageTest, ALostSurfaceCannotBeLocked) {
  IDirectDrawSurface7* made = surface(4, 4, 32, 0xFF0000, 0xFF00, 0xFF);
  IDirectDrawSurface2* older = olderOf(made);
  Image* image7 = createDD7SurfaceImage(made);
  Image* image3 = createDD3SurfaceImage(older);
  // The images are made while the surfaces are still good, so it is the lock that fails and not
  // the factory.
  loseAllSurfaces();
  ReportCapture warnings;
  EXPECT_FALSE(image7->beginPixelAccess());
  EXPECT_FALSE(image3->beginPixelAccess());
  EXPECT_EQ(image7->pixels(), nullptr);
  // A failed lock must not be counted. Otherwise the later attempt after Restore would be taken
  // for a nested one and never reach the surface.
  EXPECT_EQ(image7->lockCount(), 0);
  // The texts are compared whole, numbers in parentheses included, and in the order of the two
  // calls above.
  EXPECT_EQ(warnings.texts(), (Lines{"dd7_image(65): warning: couldn't lock surface\n",
                                     "dd3_image(62): warning: couldn't lock surface\n"}));
  // Drawing on it does nothing.
  image7->rect(image7->bounds(), Color32{1, 2, 3, 255}, true);
  // Restore gives the surface memory again but not its old contents, so the check below is only
  // that the colour drawn while it was lost did not arrive.
  made->Restore();
  ASSERT_TRUE(image7->beginPixelAccess());
  EXPECT_NE(image7->getPixel(Point(0, 0)), (Color32{1, 2, 3, 255}));
  image7->endPixelAccess();
  image7->release();
  image3->release();
  older->Release();
  made->Release();
}

// A surface image has memory only while locked. A pixel read or written
// without it (never locked, or the lock failed) reads four zero bytes and
// writes nothing, for every class the factories make.
TEST_F(SurfaceImageTest, PixelsOfAnImageWithoutMemoryAreNothing) {
  const struct {
    int bits;
    DWORD red, green, blue;
  } cases[] = {
      {16, 0xF800, 0x07E0, 0x001F},
      {32, 0xFF0000, 0xFF00, 0xFF},
      {32, 0xFF, 0xFF00, 0xFF0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.red));
    IDirectDrawSurface7* made = surface(4, 4, c.bits, c.red, c.green, c.blue);
    ASSERT_NE(made, nullptr);
    IDirectDrawSurface2* older = olderOf(made);
    ASSERT_NE(older, nullptr);
    // Both images share one surface, so a single loss leaves the two of them without memory.
    // 24-bit masks are absent from the table because the factories return null for them.
    Image* images[] = {createDD7SurfaceImage(made), createDD3SurfaceImage(older)};
    loseAllSurfaces();
    ReportCapture warnings;
    for (Image* image : images) {
      ASSERT_NE(image, nullptr);
      SCOPED_TRACE(image->className().text());
      EXPECT_FALSE(image->beginPixelAccess());
      ASSERT_EQ(image->pixels(), nullptr);
      // (3, 3) lies inside the 4 by 4 bounds, so a bounds check alone would let it through. The
      // missing memory has to be what stops the access.
      image->setPixel(Point(3, 3), Color32{1, 2, 3, 255});
      EXPECT_EQ(image->getPixel(Point(3, 3)), Color32{});
      image->release();
    }
    made->Restore();
    older->Release();
    made->Release();
  }
}

TEST_F(SurfaceImageTest, FilledRectanglesOn16BitImagesBlendByAlpha) {
  IDirectDrawSurface7* made = surface(8, 8, 16, 0xF800, 0x07E0, 0x001F);
  Image* image = createDD7SurfaceImage(made);
  // Opaque black gives the blend a known background. Both fills are called without the test
  // holding a lock; access is opened afterwards just to read.
  image->rect(image->bounds(), Color32{0, 0, 0, 255}, true);
  image->rect(Rect(0, 0, 4, 4), Color32{200, 160, 248, 128}, true);
  ASSERT_TRUE(image->beginPixelAccess());
  // Over black: each channel (c x 128) >> 8, kept in 5 or 6 bits.
  Color32 c = image->getPixel(Point(1, 1));
  // Color32 lists blue first, so red is 248 here and blue 200. Red: 248 * 128 >> 8 is 124, cut to
  // 5 bits 120. Green: 160 gives 80, which 6 bits hold exactly. Blue: 200 gives 100, cut to 96.
  EXPECT_EQ(c.r, ((248 * 128) >> 8) >> 3 << 3);
  EXPECT_EQ(c.g, ((160 * 128) >> 8) >> 2 << 2);
  EXPECT_EQ(c.b, ((200 * 128) >> 8) >> 3 << 3);
  EXPECT_EQ(image->getPixel(Point(5, 5)), (Color32{0, 0, 0, 255}));
  image->endPixelAccess();
  image->release();
  made->Release();
}

TEST_F(SurfaceImageTest, MovesAreOneBlitCutToTheImage) {
  IDirectDrawSurface7* made = surface(8, 4, 32, 0xFF0000, 0xFF00, 0xFF);
  Image* image = createDD7SurfaceImage(made);
  ASSERT_TRUE(image->beginPixelAccess());
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) {
      // Each pixel stores its own position, x in blue and y in green, so a value read after a move
      // tells where it came from.
      image->setPixel(Point(x, y), Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    }
  }
  image->endPixelAccess();
  // Partly outside: only the part that fits moves.
  image->moveRect(Point(6, 2), Rect(0, 0, 4, 4));
  ASSERT_TRUE(image->beginPixelAccess());
  EXPECT_EQ(image->getPixel(Point(6, 2)), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(image->getPixel(Point(7, 3)), (Color32{1, 1, 0, 255}));
  EXPECT_EQ(image->getPixel(Point(5, 2)), (Color32{5, 2, 0, 255}));
  image->endPixelAccess();
  // Overlapping moves read the source before writing it.
  image->moveRect(Point(1, 0), Rect(0, 0, 7, 1));
  ASSERT_TRUE(image->beginPixelAccess());
  for (std::int32_t x = 1; x < 8; ++x) EXPECT_EQ(image->getPixel(Point(x, 0)).b, x - 1);
  image->endPixelAccess();
  image->release();
  made->Release();
}

TEST_F(SurfaceImageTest, AnImageHoldsOnlyItsOwnReference) {
  IDirectDrawSurface7* made = surface(4, 4, 32, 0xFF0000, 0xFF00, 0xFF);
  Image* image = createDD7SurfaceImage(made);
  // AddRef returns the new count: one for the test, one for the image and the one just added make
  // 3. After the image is released the same probe gives 2, and each probe is undone by its own
  // Release.
  EXPECT_EQ(made->AddRef(), 3u);
  made->Release();
  image->release();
  EXPECT_EQ(made->AddRef(), 2u);
  made->Release();
  made->Release();
  EXPECT_EQ(liveSurfaces(), 0);
}

// Targets before and after the source are both needed, since a copy order that suits one overlap
// spoils the other. Moving down and right by 3, a top-down copy would overwrite (3, 3) before it
// is read for (6, 6), leaving 0 there instead of 33.
TEST_F(SurfaceImageTest, Gdi32MovesInEveryDirection) {
  const struct {
    const char* name;
    Point to;
    Rect from;
  } cases[] = {
      {"up and left", Point(0, 0), Rect(2, 2, 8, 8)},
      {"down and right", Point(3, 3), Rect(0, 0, 6, 6)},
      {"sideways", Point(2, 4), Rect(0, 4, 7, 5)},
      {"partly outside", Point(7, 7), Rect(0, 0, 5, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> memory(10 * 10);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    // The expected picture is read from the untouched memory and written to a copy, so overlap
    // cannot affect it. Only the right and bottom edges are tested because no case has a negative
    // target. At (7, 7) a 5 by 5 source lands as 3 by 3.
    std::vector<std::uint32_t> expected = memory;
    for (std::int32_t y = c.from.top; y < c.from.bottom; ++y) {
      for (std::int32_t x = c.from.left; x < c.from.right; ++x) {
        std::int32_t tx = c.to.x + (x - c.from.left);
        std::int32_t ty = c.to.y + (y - c.from.top);
        if (tx < 10 && ty < 10) expected[static_cast<std::size_t>(ty * 10 + tx)] = memory[static_cast<std::size_t>(y * 10 + x)];
      }
    }
    // The pitch is in bytes: 10 pixels of 4 bytes. The vector owns the pixels and must outlive the
    // image.
    auto* image = new GDIImage32(Point(10, 10), reinterpret_cast<std::uint8_t*>(memory.data()), 40);
    image->moveRect(c.to, c.from);
    EXPECT_EQ(memory, expected);
    EXPECT_EQ(image->className(), "GDIImage32");
    image->release();
  }
}

TEST_F(SurfaceImageTest, Gdi16ImagesWrapMemoryTheyDoNotOwn) {
  std::vector<std::uint16_t> memory(6 * 2, 0);
  PixelFormat format(16, 0x7C00, 0x03E0, 0x001F);
  // Five 2-byte pixels take 10 bytes, but the rows are 12 bytes apart, so each has a spare
  // element. Pixel (4, 1) is then element 6 + 4; ignoring the pitch would hit element 9.
  auto* image = new GDIImage16(Point(5, 2), format, reinterpret_cast<std::uint8_t*>(memory.data()), 12);
  EXPECT_EQ(image->className(), "GDIImage16");
  image->setPixel(Point(4, 1), Color32{255, 255, 255, 255});
  // White in 5-5-5 sets 15 bits and leaves the top one clear.
  EXPECT_EQ(memory[6 + 4], 0x7FFF);
  // A 16-bit image moves nothing itself.
  image->moveRect(Point(0, 0), Rect(4, 1, 5, 2));
  EXPECT_EQ(memory[0], 0);
  image->release();
  // Releasing the image must neither free nor clear the caller's memory.
  EXPECT_EQ(memory[6 + 4], 0x7FFF);
}

}  // namespace
