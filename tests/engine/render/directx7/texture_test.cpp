// The texture factory: format choice, surface sizes and halving, the
// reduced copy, dithering and pre-multiplication decisions, the glyph
// atlas, restoring a texture whose surface was given up, and HashPool.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display/dd7_image.h"
#include "engine/image/image32.h"
#include "platform/ddraw/ddraw_faults.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

class TextureTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    openDisplay();
    side().textureHalvings = 0;
    side().texture16 = 0;
  }
  // The surface's pixels as 32-bit words (for 32-bit formats).
  std::vector<std::uint32_t> read(DD7Texture* texture, int& width, int& height) {
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    EXPECT_EQ(texture->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      std::memcpy(&out[static_cast<std::size_t>(y) * width], static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                  static_cast<std::size_t>(width) * 4);
    }
    texture->surface->Unlock(nullptr);
    return out;
  }
  DD7Texture* make(int width, int height, std::uint32_t flags, Color32 fill = Color32::white) {
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * height, fill);
    return side().createTexture(pixels.data(), width, width, height, flags);
  }
};

// A lock whose pitch is shorter than a row of the surface would have the
// rows written over one another and the last past the surface's memory: no
// texture is made of it.
TEST_F(TextureTest, ALockWithAPitchShorterThanARowMakesNoTexture) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  struct Case {
    int shortBy;
    bool made;
  } cases[] = {{0, true}, {4, false}, {8 * 4, false}, {8 * 4 + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortBy);
    directDrawFaults().lockPitchShortBy = c.shortBy;
    ReportCapture warnings;
    DD7Texture* texture = make(8, 8, noDither | noPremultiply);
    directDrawFaults().lockPitchShortBy = 0;
    EXPECT_EQ(texture != nullptr, c.made);
    if (texture) {
      int width = 0, height = 0;
      EXPECT_EQ(read(texture, width, height), std::vector<std::uint32_t>(64, 0xFFFFFFFFu));
      texture->release();
    } else {
      EXPECT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.countContaining("warning: Could not lock surface for write"), 1u);
    }
  }
}

TEST_F(TextureTest, ChoosesTheFormatNearestTheWantedDepth) {
  std::vector<TextureFormat>& formats = side().rgbTextureFormats;
  formats = {TextureFormat::from(d3d7::formatRGB565()), TextureFormat::from(d3d7::formatARGB4444()),
             TextureFormat::from(d3d7::formatARGB8888())};
  struct Case {
    const char* name;
    std::uint32_t flags;
    int texture16;
    int expectedRedBits;
  } cases[] = {
      {"depth 8 with alpha", 0, 0, 8},
      {"low depth", lowDepth, 0, 4},
      {"display asks for 16-bit textures", 0, 1, 4},
      // 5-6-5 is 3 + 2 + 3 = 8 away from 8 bits, 8-8-8-8 is 0 away.
      {"no alpha needed, depth 8", noAlpha, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    side().texture16 = c.texture16;
    DD7Texture* texture = make(8, 8, c.flags | noDither);
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    texture->surface->GetSurfaceDesc(&desc);
    EXPECT_EQ(TextureFormat::from(desc.ddpfPixelFormat).redBits, c.expectedRedBits);
    texture->release();
  }
  formats = {TextureFormat::from(d3d7::formatRGB565())};
  ReportCapture warnings;
  EXPECT_EQ(make(8, 8, 0), nullptr);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "dd7_display_tex");
  EXPECT_EQ(warnings.last(), "dd7_display_tex(" + std::to_string(warnings.reports()[0].line) +
                                 "): warning: Could not find format to create surface for ImageZAR\n");
}

TEST_F(TextureTest, FitsTheSurfaceToTheDeviceLimits) {
  struct Case {
    const char* name;
    int width, height, maximum, halvings;
    std::uint32_t flags;
    bool made;
    int surfaceWidth, surfaceHeight, level, pictureWidth, pictureHeight;
  } cases[] = {
      {"powers of two", 100, 60, 2048, 0, 0, true, 128, 64, 0, 100, 60},
      {"halved to the maximum", 512, 512, 256, 0, 0, true, 256, 256, 1, 256, 256},
      {"too large without reduction", 512, 512, 256, 0, noReduce, false, 0, 0, 0, 0, 0},
      {"two halvings asked for", 64, 64, 2048, 2, 0, true, 16, 16, 2, 16, 16},
      // The width is not halved again for the height's levels.
      {"only the height too tall", 64, 1024, 256, 0, 0, true, 64, 256, 2, 16, 256},
      // The halvings asked for to save texture memory stop before a side
      // of the picture would be halved away: 3 rows take one halving.
      {"a thin picture keeps a row", 64, 3, 2048, 2, 0, true, 32, 2, 1, 32, 1},
      {"a small picture keeps a pixel", 3, 3, 2048, 2, 0, true, 2, 2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    side().renderState.maxTextureWidth = side().renderState.maxTextureHeight = c.maximum;
    side().textureHalvings = c.halvings;
    DD7Texture* texture = make(c.width, c.height, c.flags | noDither);
    ASSERT_EQ(texture != nullptr, c.made);
    if (!texture) continue;
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    texture->surface->GetSurfaceDesc(&desc);
    EXPECT_EQ(static_cast<int>(desc.dwWidth), c.surfaceWidth);
    EXPECT_EQ(static_cast<int>(desc.dwHeight), c.surfaceHeight);
    EXPECT_EQ(texture->level, c.level);
    EXPECT_EQ(texture->width, c.pictureWidth);
    EXPECT_EQ(texture->height, c.pictureHeight);
    EXPECT_FLOAT_EQ(texture->uScale, static_cast<float>(c.pictureWidth) / c.surfaceWidth);
    EXPECT_FLOAT_EQ(texture->vScale, static_cast<float>(c.pictureHeight) / c.surfaceHeight);
    EXPECT_FLOAT_EQ(texture->texelU, 1.0f / c.surfaceWidth);
    EXPECT_FLOAT_EQ(texture->sourceTexelU, 1.0f / c.surfaceWidth / static_cast<float>(1 << c.level));
    EXPECT_EQ(texture->sourceWidth, c.pictureWidth << c.level);
    EXPECT_FLOAT_EQ(texture->sourceHalfTexel, c.level > 0 ? static_cast<float>(1 << c.level) * 0.5f : 0.0f);
    EXPECT_EQ(desc.ddsCaps.dwCaps & 0x411008u, 0x411008u);
    texture->release();
  }
}

TEST_F(TextureTest, ReducedCopyIsAlphaWeighted) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  side().textureHalvings = 1;
  // 4 x 2 source: block one has a single opaque red pixel, block two is
  // transparent.
  std::vector<Color32> pixels(8, Color32{});
  pixels[0] = Color32::rgb(255, 0, 0, 255);
  DD7Texture* texture = side().createTexture(pixels.data(), 4, 4, 2, noDither | noPremultiply);
  ASSERT_NE(texture, nullptr);
  int w, h;
  std::vector<std::uint32_t> words = read(texture, w, h);
  EXPECT_EQ(words[0], 0x3FFF0000u);  // red, alpha 255 >> 2 = 63
  EXPECT_EQ(words[1], 0u);
  texture->release();
}

TEST_F(TextureTest, PremultipliesOnlyWhenEnoughPixelsAreTranslucent) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  side().renderState.stateValid[stateGTexAddAlpha] = false;
  for (int translucent : {10, 11}) {
    SCOPED_TRACE(translucent);
    std::vector<Color32> pixels(100, Color32::rgb(200, 100, 50, 255));
    for (int i = 0; i < translucent; ++i) pixels[i] = Color32::rgb(200, 100, 50, 128);
    DD7Texture* texture = side().createTexture(pixels.data(), 10, 10, 10, noDither);
    ASSERT_NE(texture, nullptr);
    int w, h;
    std::vector<std::uint32_t> words = read(texture, w, h);
    if (translucent == 10) {
      EXPECT_EQ(words[0], 0x80C86432u);
    } else {
      EXPECT_EQ(words[0], 0xFF643219u);  // 200*128>>8, 100*128>>8, 50*128>>8
      EXPECT_EQ(words[99], 0xFFC76331u);  // 200*255>>8 = 199, 99, 49
    }
    texture->release();
  }
  // A device that blends additively by source alpha never needs it.
  side().renderState.stateValid[stateGTexAddAlpha] = true;
  std::vector<Color32> pixels(4, Color32::rgb(200, 100, 50, 0));
  DD7Texture* texture = side().createTexture(pixels.data(), 2, 2, 2, noDither);
  int w, h;
  EXPECT_EQ(read(texture, w, h)[0], 0x00C86432u);
  texture->release();
}

TEST_F(TextureTest, DithersOnlyFormatsWithFewerThanEightBits) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB4444())};
  side().renderState.stateValid[stateGTexAddAlpha] = true;
  // A mid grey that 4 bits cannot hold: error diffusion makes neighbours
  // differ, no diffusion keeps them equal.
  std::vector<Color32> pixels(16, Color32::rgb(0x88, 0x88, 0x88, 255));
  std::vector<Color32> plain = pixels;
  DD7Texture* dithered = side().createTexture(pixels.data(), 4, 4, 4, 0);
  DD7Texture* undithered = side().createTexture(plain.data(), 4, 4, 4, noDither);
  ASSERT_NE(dithered, nullptr);
  ASSERT_NE(undithered, nullptr);
  // The first pixel gets no error; 0x88 carries 8 into its neighbour:
  // 8 * 7 / 16 rounds to 4 (limited below 16), 0x88 + 4 = 0x8C.
  EXPECT_EQ(pixels[0].r, 0x88);
  EXPECT_EQ(pixels[1].r, 0x8C);
  EXPECT_EQ(plain[1].r, 0x88);
  dithered->release();
  undithered->release();
}

TEST_F(TextureTest, FontAtlasCutsGlyphsAtMagentaMarks) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  // 11 x 5 picture: marks at columns 3 and 7 give glyphs 0-3, 4-7, 8-10.
  Image32* picture = Image32::create(Point(11, 5));
  picture->rect(picture->bounds(), Color32::white, true);
  picture->setPixel(Point(3, 0), Color32::magenta);
  picture->setPixel(Point(7, 0), Color32::magenta);
  std::vector<float> rects;
  DD7Texture* texture = side().createFontTexture(picture, rects);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(rects.size(), 12u);
  // Widths 4, 4, 3, each 4 rows high (the marker row is not copied),
  // placed from (1, 1) with one-pixel gaps; the atlas is 12 wide, so the
  // third starts a new line 5 rows lower.
  const float expected[12] = {1, 1, 5, 5, 6, 1, 10, 5, 1, 6, 4, 10};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(rects[i], expected[i]) << i;
  EXPECT_NE(texture->sourceImage, nullptr);
  texture->release();
  // Without marks: one glyph as wide as the picture.
  Image32* plain = Image32::create(Point(9, 5));
  rects.clear();
  texture = side().createFontTexture(plain, rects);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_FLOAT_EQ(rects[2] - rects[0], 9.0f);
  texture->release();
  picture->release();
  plain->release();
}

TEST_F(TextureTest, RestoreRebuildsFromTheSourceImage) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  Image32* picture = Image32::create(Point(6, 3));
  std::vector<float> rects;
  DD7Texture* texture = side().createFontTexture(picture, rects);
  ASSERT_NE(texture, nullptr);
  texture->tag = 7;
  // Still has its surface: unchanged.
  EXPECT_EQ(side().restoreTexture(texture), texture);
  texture->releaseSurface();
  DD7Texture* restored = side().restoreTexture(texture);
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored->surface, nullptr);
  EXPECT_EQ(restored->tag, 7);
  EXPECT_NE(restored->sourceImage, nullptr);
  restored->release();
  // Nothing to rebuild from.
  DD7Texture* plain = make(4, 4, 0);
  plain->releaseSurface();
  EXPECT_EQ(side().restoreTexture(plain), nullptr);
  EXPECT_EQ(side().restoreTexture(nullptr), nullptr);
  picture->release();
}

TEST_F(TextureTest, ARestoredFontTextureMatchesTheOneFirstMade) {
  // A device that neither blends additively by source alpha nor keeps 8
  // bits a channel: a texture made for a picture is pre-multiplied and
  // dithered, a font's never is, and its rebuild must not be either.
  side().renderState.stateValid[stateGTexAddAlpha] = false;
  struct Case {
    const char* name;
    DDPIXELFORMAT format;
  } cases[] = {
      {"8-8-8-8", d3d7::formatARGB8888()},
      {"4-4-4-4", d3d7::formatARGB4444()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    side().rgbTextureFormats = {TextureFormat::from(c.format)};
    // Two glyphs of light ink on clear ground: far more than a tenth of
    // the atlas is translucent.
    Image32* picture = Image32::create(Point(9, 6));
    for (std::int32_t y = 1; y < 6; ++y)
      for (std::int32_t x = 0; x < 9; ++x)
        picture->setPixel(Point(x, y),
                          (x + y) % 3 ? Color32::rgb(0, 0, 0, 0) : Color32::rgb(250, 130, 70, 255));
    picture->setPixel(Point(4, 0), Color32::magenta);
    std::vector<float> rects;
    DD7Texture* texture = side().createFontTexture(picture, rects);
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    texture->surface->GetSurfaceDesc(&desc);
    const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    auto pixels = [bytes](DD7Texture* t) {
      DDSURFACEDESC2 locked;
      locked.dwSize = sizeof locked;
      EXPECT_EQ(t->surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
      std::vector<std::uint8_t> out;
      for (DWORD y = 0; y < locked.dwHeight; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
        out.insert(out.end(), row, row + locked.dwWidth * bytes);
      }
      t->surface->Unlock(nullptr);
      return out;
    };
    const std::vector<std::uint8_t> first = pixels(texture);
    const DWORD width = desc.dwWidth, height = desc.dwHeight;
    texture->releaseSurface();
    DD7Texture* restored = side().restoreTexture(texture);
    ASSERT_NE(restored, nullptr);
    restored->surface->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, width);
    EXPECT_EQ(desc.dwHeight, height);
    EXPECT_EQ(pixels(restored), first);
    restored->release();
    picture->release();
  }
}

// A picture held by a DirectDraw surface (a back buffer) has pixels only
// while it is locked: the factory reads it under the lock, and a lock that
// fails makes no texture.
TEST_F(TextureTest, ReadsSurfaceImagesUnderTheirLock) {
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  side().renderState.stateValid[stateGTexAddAlpha] = true;
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = 8;
  desc.dwHeight = 5;
  desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
  desc.ddpfPixelFormat = d3d7::formatXRGB8888();
  IDirectDrawSurface7* surface = nullptr;
  ASSERT_EQ(side().directDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
  Image* picture = createDD7SurfaceImage(surface);
  surface->Release();
  ASSERT_NE(picture, nullptr);
  // Two glyphs of ink (a mark at column 3) over a colour the texture shows.
  picture->rect(picture->bounds(), Color32::rgb(10, 200, 30, 255), true);
  picture->putPixelClipped(Point(3, 0), Color32::magenta);

  DD7Texture* texture = side().createTextureFromImage(picture);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 8);
  int w, h;
  EXPECT_EQ(read(texture, w, h)[8 + 1] & 0xFFFFFFu, 0x0AC81Eu);
  texture->release();
  std::vector<float> rects;
  texture = side().createFontTexture(picture, rects);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(rects.size(), 8u);
  texture->release();
  // The surface is left unlocked.
  EXPECT_EQ(picture->lockCount(), 0);
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  surface->Unlock(nullptr);

  directDrawFaults().lockFails = true;
  {
    ReportCapture warnings;
    EXPECT_EQ(side().createTextureFromImage(picture), nullptr);
    rects.clear();
    EXPECT_EQ(side().createFontTexture(picture, rects), nullptr);
    EXPECT_TRUE(rects.empty());
  }
  directDrawFaults().lockFails = false;
  EXPECT_EQ(picture->lockCount(), 0);
  picture->release();
}

TEST(HashPoolTest, AddsOnceAndWarnsWithoutBuckets) {
  HashPool pool;
  {
    ReportCapture warnings;
    EXPECT_EQ(pool.add(5, nullptr), -1);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.reports()[0].source, "dd7_texture");
    EXPECT_EQ(warnings.last(), "dd7_texture(" + std::to_string(warnings.reports()[0].line) +
                                   "): warning: Attempt to put into uninitialised HashPool\n");
  }
  pool.init(2087);
  int value = 0;
  EXPECT_EQ(pool.add(5, &value), 1);
  {
    ReportCapture warnings;
    EXPECT_EQ(pool.add(5, &value), 0);
    EXPECT_EQ(warnings.count(), 1u);
  }
  EXPECT_EQ(pool.add(5 + 2087, &value), 1);
  ASSERT_NE(pool.find(5 + 2087), nullptr);
  // New nodes go to the head of their chain.
  EXPECT_EQ(pool.buckets[5]->key, 5u + 2087u);
  pool.flush();
  EXPECT_EQ(pool.find(5), nullptr);
}

}  // namespace
