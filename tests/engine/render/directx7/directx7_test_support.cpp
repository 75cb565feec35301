/*
 * Puts the recording Direct3D device under each test, opens a display on it, and reads back either
 * the calls made or the pixels drawn. The device settings and trace are shared by the whole
 * process, so set-up and tear-down both reset them. Set-up goes from base fixture to display to
 * renderer, and tear-down runs the other way.
 */
#include "tests/engine/render/directx7/directx7_test_support.h"

#include <memory>

#include "engine/display/dd7_image.h"
#include "engine/display/draw_context.h"
#include "engine/render/directx7/render_state_cache.h"
#include "platform/ddraw/ddraw_faults.h"
#include "tests/engine/render/render_test_support.h"

using namespace plat;

void Direct3DTest::SetUp() {
  DisplayTest::SetUp();
  d3d7::deviceSettings().reset();
  d3d7::deviceSettings().record = true;
  d3d7::deviceTrace().clear();
  installDirectX7Render();
  hardware3D = true;
  lastDrawnKind = 0;
}

void Direct3DTest::TearDown() {
  if (display) display->release();
  display = nullptr;
  // Counted after the display's release, so its own reference no longer holds anything alive.
  // EXPECT lets the resets below run even when a count is off.
  EXPECT_EQ(liveSurfaces(), 0);
  EXPECT_EQ(d3d7::liveDevices(), 0);
  d3d7::deviceSettings().reset();
  d3d7::deviceTrace().clear();
  makeDD7Direct3DSide = nullptr;
  DisplayTest::TearDown();
}

void Direct3DTest::openDisplay() {
  directDrawFaults().adapters = {adapterWithDirect3D()};
  ASSERT_TRUE(initDirectDraw7());
  std::vector<DisplayDevice*> devices;
  displayManager.getDisplayDevices(devices);
  // Guards the index 1 used next.
  ASSERT_EQ(devices.size(), 2u);
  display = static_cast<DD7Display*>(devices[1]->createDisplay());
  ASSERT_NE(DD7Direct3D::of(display), nullptr);
  ASSERT_TRUE(display->setMode(800, 600, 0));
  ASSERT_NE(display->d3dDevice, nullptr);
  d3d7::deviceTrace().clear();
}

render_test::Picture Direct3DTest::drawnFrame(DirectX7Render& renderer,
                                              const std::function<void(DrawContext*)>& draw) {
  RectList whole;
  whole.addRect(Rect(0, 0, display->backImage->width(), display->backImage->height()));
  std::unique_ptr<DrawContext> context(renderer.createDrawContext(display->backImage, whole, Point()));
  renderer.drawContext = context.get();
  renderer.beginDraw();
  draw(context.get());
  // Draws may still wait in the render list, so it is flushed before the surface is read.
  side().flushRenderList();
  // The context dies with this function, so the renderer must not keep its pointer.
  renderer.drawContext = nullptr;
  Image* rendered = createDD7SurfaceImage(display->backSurface);
  render_test::Picture out = render_test::pictureOf(rendered);
  rendered->release();
  return out;
}

void RendererTest::SetUp() {
  Direct3DTest::SetUp();
  openDisplay();
  side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
  ASSERT_NE(renderer, nullptr);
  renderer->viewRect = Rect(0, 0, 800, 600);
}

void RendererTest::TearDown() {
  // Released before the base tear-down counts live surfaces. A test that releases the renderer
  // itself must null the pointer, or it is released twice here.
  if (renderer) renderer->release();
  renderer = nullptr;
  Direct3DTest::TearDown();
}

// Failed draws are included, as the result is not checked. The pointers refer to the trace's own
// entries, so use them before clearing it.
std::vector<const d3d7::TraceEntry*> draws() {
  std::vector<const d3d7::TraceEntry*> found;
  for (const d3d7::TraceEntry& entry : d3d7::deviceTrace().entries) {
    if (entry.call == d3d7::Call::DrawPrimitive || entry.call == d3d7::Call::DrawIndexedPrimitive) {
      found.push_back(&entry);
    }
  }
  return found;
}
