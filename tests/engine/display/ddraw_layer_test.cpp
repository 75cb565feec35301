// The DirectDraw layer the displays stand on, where a caller's mistakes
// must end in an error rather than a leak or a crash: attached surfaces
// asked for without a place to put them, blits whose rectangles reach the
// ends of the 32-bit range, surfaces whose pixels share bytes, and a
// second lock of the screen.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_faults.h"
#include "tests/engine/display/display_test_support.h"

using namespace plat;

namespace {

class DirectDrawLayerTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)));
  }
  void TearDown() override {
    if (directDraw) directDraw->Release();
    EXPECT_EQ(liveSurfaces(), 0);
    EXPECT_EQ(liveDirectDrawObjects(), 0);
    DisplayTest::TearDown();
  }

  IDirectDrawSurface7* create(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = caps;
    IDirectDrawSurface7* made = nullptr;
    EXPECT_TRUE(SUCCEEDED(directDraw->CreateSurface(&desc, &made, nullptr)));
    return made;
  }
  IDirectDrawSurface7* plain(DWORD width, DWORD height) {
    return create(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_SYSTEMMEMORY, width, height);
  }

  IDirectDraw7* directDraw = nullptr;
};

TEST_F(DirectDrawLayerTest, AnAttachedSurfaceAskedForWithoutAPlaceIsNotHeld) {
  IDirectDrawSurface7* primary =
      create(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
  ASSERT_NE(primary, nullptr);
  IDirectDrawSurface7* depth = plain(16, 16);
  ASSERT_NE(depth, nullptr);
  ASSERT_TRUE(SUCCEEDED(primary->AddAttachedSurface(depth)));
  depth->Release();
  for (DWORD wanted : {DWORD{DDSCAPS_BACKBUFFER}, DWORD{DDSCAPS_ZBUFFER}}) {
    SCOPED_TRACE(wanted);
    DDSCAPS2 caps;
    caps.dwCaps = wanted;
    EXPECT_EQ(primary->GetAttachedSurface(&caps, nullptr), DDERR_INVALIDPARAMS);
    IDirectDrawSurface7* found = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &found), DD_OK);
    found->Release();
  }
  // The chain's last reference goes with the primary: nothing is left over.
  primary->Release();
  EXPECT_EQ(liveSurfaces(), 0);
}

TEST_F(DirectDrawLayerTest, BlitsReachingTheRangesEndsAreRefused) {
  IDirectDrawSurface7* target = plain(64, 64);
  IDirectDrawSurface7* source = plain(64, 64);
  IDirectDrawSurface7* primary = create(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(primary, nullptr);
  RECT small{0, 0, 10, 10};
  RECT spanning{INT_MIN, 0, INT_MAX, 1};
  // A corner near the end of the range puts the far edge beyond it.
  EXPECT_EQ(target->BltFast(0x7FFFFFF8u, 0, source, &small, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(target->BltFast(0, 0xFFFFFFFFu, source, &small, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(target->BltFast(0, 0, source, &spanning, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(target->Blt(&spanning, source, &small, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(target->Blt(&small, source, &spanning, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(primary->Blt(&spanning, source, &small, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  DDBLTFX fx;
  fx.dwSize = sizeof fx;
  EXPECT_EQ(target->Blt(&spanning, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_INVALIDRECT);
  EXPECT_EQ(primary->Blt(&spanning, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_INVALIDRECT);
  // A blit that fits still works.
  EXPECT_EQ(target->BltFast(54, 54, source, &small, DDBLTFAST_WAIT), DD_OK);
  primary->Release();
  source->Release();
  target->Release();
}

// Surfaces whose pixels share bytes (1 or 4 bits a pixel) are refused: a
// lock hands out the address of its rectangle's first byte, which such a
// surface does not have for every pixel.
TEST_F(DirectDrawLayerTest, SurfacesOfLessThanAByteAPixelAreNotMade) {
  const struct {
    DWORD bits;
    DWORD flags;
  } formats[] = {
      {1, DDPF_RGB | DDPF_PALETTEINDEXED1},
      {4, DDPF_RGB | DDPF_PALETTEINDEXED4},
      {1, DDPF_RGB},
      {4, DDPF_RGB},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.bits);
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 13;
    desc.dwHeight = 7;
    desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    desc.ddpfPixelFormat.dwFlags = f.flags;
    desc.ddpfPixelFormat.dwRGBBitCount = f.bits;
    IDirectDrawSurface7* made = nullptr;
    EXPECT_TRUE(FAILED(directDraw->CreateSurface(&desc, &made, nullptr)));
    EXPECT_EQ(made, nullptr);
    if (made) made->Release();
  }
}

// The screen's pixels are not the caller's: a lock of the primary hands out
// scratch memory, which stays the lock's own until it ends.
TEST_F(DirectDrawLayerTest, ThePrimaryIsBusyWhileLocked) {
  IDirectDrawSurface7* primary = create(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
  ASSERT_NE(primary, nullptr);
  RECT corner{0, 0, 1, 1};
  DDSURFACEDESC2 first;
  first.dwSize = sizeof first;
  ASSERT_EQ(primary->Lock(&corner, &first, DDLOCK_NOSYSLOCK, nullptr), DD_OK);
  for (RECT* second : {static_cast<RECT*>(nullptr), &corner}) {
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    EXPECT_EQ(primary->Lock(second, &desc, DDLOCK_NOSYSLOCK, nullptr), DDERR_SURFACEBUSY);
  }
  // The first lock's memory is still there to write.
  std::memset(first.lpSurface, 0xFF, 4);
  EXPECT_EQ(primary->Unlock(&corner), DD_OK);
  EXPECT_EQ(primary->Unlock(&corner), DDERR_NOTLOCKED);
  DDSURFACEDESC2 again;
  again.dwSize = sizeof again;
  EXPECT_EQ(primary->Lock(nullptr, &again, DDLOCK_NOSYSLOCK, nullptr), DD_OK);
  EXPECT_EQ(primary->Unlock(nullptr), DD_OK);
  primary->Release();
}

}  // namespace
