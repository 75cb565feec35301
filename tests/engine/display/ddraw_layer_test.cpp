// The DirectDraw layer the displays stand on, where a caller's mistakes
// must end in an error rather than a leak or a crash: attached surfaces
// asked for without a place to put them.

#include <gtest/gtest.h>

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

}  // namespace
