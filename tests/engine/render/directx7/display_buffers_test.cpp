// What the DirectDraw 7 display hands the hardware renderer's side around
// its buffers: textures kept as font render data give up their surfaces
// and are rebuilt with the buffers, and moves of the back buffer wait for
// the renderer's frame instead of being copied.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/font/font.h"
#include "engine/font/font_list.h"
#include "engine/font/font_render_data.h"
#include "engine/image/image32.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/support/report_capture.h"

namespace {

// A texture per font, as a renderer would attach it.
class FontTexture : public FontRenderData {
 public:
  void releaseSurface() override {
    ++releases;
    if (texture) texture->releaseSurface();
  }
  void restoreTexture(void* device) override {
    ++restores;
    given = device;
    texture = static_cast<DD7Direct3D*>(device)->restoreTexture(texture);
  }

  DD7Texture* texture = nullptr;
  void* given = nullptr;
  int releases = 0;
  int restores = 0;
};

// A font picture of two glyphs (magenta markers in the top row).
Image32* twoGlyphs() {
  Image32* picture = Image32::create(Point(8, 5));
  picture->rect(Rect(0, 1, 8, 5), Color32::rgb(255, 255, 255, 200), true);
  picture->setPixel(Point(3, 0), Color32::magenta);
  picture->setPixel(Point(7, 0), Color32::magenta);
  return picture;
}

class DisplayBuffersTest : public RendererTest {
 protected:
  void TearDown() override {
    removeFont("with texture");
    removeFont("without");
    RendererTest::TearDown();
  }
};

TEST_F(DisplayBuffersTest, FontTexturesFollowTheBuffers) {
  Image32* picture = twoGlyphs();
  Font* font = createFontFromPicture("with texture", "two.png", picture);
  Font* plain = createFontFromPicture("without", "two.png", picture);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(plain, nullptr);
  FontTexture data;
  std::vector<float> boxes;
  data.texture = side().createFontTexture(picture, boxes);
  picture->release();
  ASSERT_NE(data.texture, nullptr);
  ASSERT_NE(data.texture->surface, nullptr);
  const std::int32_t width = data.texture->width;
  font->setRenderData(&data);

  // Straight through the font list: only the font with render data hears.
  releaseFontSurfaces();
  EXPECT_EQ(data.releases, 1);
  EXPECT_EQ(data.texture->surface, nullptr);
  restoreFontTextures(&side());
  EXPECT_EQ(data.given, &side());
  ASSERT_NE(data.texture, nullptr);
  EXPECT_NE(data.texture->surface, nullptr);
  EXPECT_EQ(data.texture->width, width);

  // And as the display rebuilds its buffers: given up, then rebuilt from
  // the atlas picture on the new device.
  ASSERT_TRUE(display->recreateBuffers());
  EXPECT_EQ(data.releases, 2);
  EXPECT_EQ(data.restores, 2);
  ASSERT_NE(data.texture, nullptr);
  EXPECT_NE(data.texture->surface, nullptr);
  EXPECT_NE(data.texture->sourceImage, nullptr);

  font->setRenderData(nullptr);
  data.texture->release();
}

TEST_F(DisplayBuffersTest, MovesWaitForTheRendererAndEndWithTheFrame) {
  ASSERT_EQ(display->render, renderer);
  struct Case {
    Point to;
    Rect from;
    bool clipped;
    Rect source, destination;
  } cases[] = {
      {Point(10, 10), Rect(0, 0, 20, 20), false, Rect(0, 0, 20, 20), Rect(10, 10, 30, 30)},
      // Cut to the clip: the source gives up what the destination lost.
      {Point(10, 10), Rect(0, 0, 20, 20), true, Rect(5, 5, 20, 20), Rect(15, 15, 30, 30)},
  };
  const Rect clip(15, 15, 800, 600);
  for (const Case& c : cases) {
    display->moveRect(c.to, c.from, c.clipped ? &clip : nullptr);
    ASSERT_FALSE(display->queuedMoves.empty());
    EXPECT_EQ(display->queuedMoves.back().first, c.source);
    EXPECT_EQ(display->queuedMoves.back().second, c.destination);
  }
  // Nothing left after clipping: nothing queued.
  const Rect away(900, 900, 950, 950);
  display->moveRect(Point(0, 0), Rect(0, 0, 20, 20), &away);
  EXPECT_EQ(display->queuedMoves.size(), 2u);
  // The frame's flush ends them, as does giving up the buffers.
  display->flush(RectList(), nullptr);
  EXPECT_TRUE(display->queuedMoves.empty());
  display->moveRect(Point(1, 1), Rect(0, 0, 4, 4), nullptr);
  ASSERT_TRUE(display->recreateBuffers());
  EXPECT_TRUE(display->queuedMoves.empty());
  // Without the hardware renderer the back buffer is moved at once.
  renderer->release();
  renderer = nullptr;
  EXPECT_EQ(display->render, nullptr);
  display->moveRect(Point(1, 1), Rect(0, 0, 4, 4), nullptr);
  EXPECT_TRUE(display->queuedMoves.empty());
}

// The display with its buffers and no renderer yet.
class DisplaySceneTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    openDisplay();
  }
};

TEST_F(DisplaySceneTest, AnArrivingRendererDrawsAtOnceAndALeavingOneClosesItsScene) {
  DirectX7RenderDevice hardware;
  auto* renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
  ASSERT_NE(renderer, nullptr);
  renderer->viewRect = Rect(0, 0, 800, 600);
  EXPECT_EQ(d3d7::deviceTrace().count(d3d7::Call::BeginScene), 1u);
  renderer->drawRect(Rect(10, 10, 20, 20), Color32::white, false, nullptr, 0);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->result, plat::D3D_OK);
  renderer->release();
  std::vector<const d3d7::TraceEntry*> ends = d3d7::deviceTrace().all(d3d7::Call::EndScene);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->result, plat::D3D_OK);
}

// A scene the device would not begin (its target lost for a moment) is not
// open: nothing ends it, and the next renderer gets a scene of its own.
TEST_F(DisplaySceneTest, ASceneThatDidNotBeginIsNotOpen) {
  DirectX7RenderDevice hardware;
  d3d7::deviceSettings().failBeginScene = true;
  DirectX7Render* first = nullptr;
  {
    ReportCapture capture;
    first = static_cast<DirectX7Render*>(hardware.createRender(display));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"dd7_display(1141): warning: beginScene failed\n"});
  }
  EXPECT_FALSE(display->inScene);
  d3d7::deviceSettings().failBeginScene = false;
  DirectX7Render* second = nullptr;
  {
    ReportCapture capture;
    first->release();
    second = static_cast<DirectX7Render*>(hardware.createRender(display));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{});
  }
  EXPECT_TRUE(display->inScene);
  second->viewRect = Rect(0, 0, 800, 600);
  second->drawRect(Rect(10, 10, 20, 20), Color32::white, false, nullptr, 0);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->result, plat::D3D_OK);
  for (const d3d7::TraceEntry* end : d3d7::deviceTrace().all(d3d7::Call::EndScene)) {
    EXPECT_EQ(end->result, plat::D3D_OK);
  }
  second->release();
}

// A device already in a scene when the display begins one: that scene is
// the one open, and the next flush ends it and begins the next.
TEST_F(DisplaySceneTest, ASceneTheDeviceWasAlreadyInIsEndedByTheNextFlush) {
  ASSERT_EQ(device()->BeginScene(), plat::D3D_OK);
  DirectX7RenderDevice hardware;
  auto* renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(display->inScene);
  d3d7::deviceTrace().clear();
  {
    ReportCapture capture;
    display->flush(RectList(), nullptr);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{});
  }
  std::vector<const d3d7::TraceEntry*> begins = d3d7::deviceTrace().all(d3d7::Call::BeginScene);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0]->result, plat::D3D_OK);
  renderer->release();
}

TEST_F(DisplaySceneTest, AModeChangeWithARendererAttachedEndsItsSceneOnceAndWarnsNothing) {
  DirectX7RenderDevice hardware;
  auto* renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
  ASSERT_NE(renderer, nullptr);
  d3d7::deviceTrace().clear();
  {
    ReportCapture capture;
    ASSERT_TRUE(display->setMode(800, 600, 0));
    EXPECT_EQ(capture.texts(), std::vector<std::string>{});
  }
  // Every scene that was ended had been begun, and the new device's scene
  // is open for the next frame.
  std::vector<const d3d7::TraceEntry*> ends = d3d7::deviceTrace().all(d3d7::Call::EndScene);
  EXPECT_FALSE(ends.empty());
  for (const d3d7::TraceEntry* end : ends) EXPECT_EQ(end->result, plat::D3D_OK);
  EXPECT_EQ(d3d7::deviceTrace().count(d3d7::Call::BeginScene), ends.size());
  EXPECT_TRUE(display->inScene);
  renderer->release();
}

}  // namespace
