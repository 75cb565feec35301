#pragma once
// A DirectDraw 7 display with the hardware switch on, over the recording
// Direct3D device: the fixture the Direct3D renderer's tests share.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/display/dd7_display.h"
#include "engine/render/directx7/dd7_direct3d.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/render_device.h"
#include "platform/d3d7/d3d7.h"
#include "tests/engine/display/display_test_support.h"

class DrawContext;
namespace render_test {
struct Picture;
}

class Direct3DTest : public DisplayTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens an 800 x 600 window on an adapter with one hardware device;
  // the recorder's trace is emptied afterwards.
  void openDisplay();
  DD7Direct3D& side() { return *DD7Direct3D::of(display); }
  plat::IDirect3DDevice7* device() { return display->d3dDevice; }
  d3d7::Trace& trace() { return d3d7::deviceTrace(); }
  // The renderer's frame over the whole window: a draw context on the back
  // image, beginDraw, draw's calls given that context, the render list
  // flushed, and the back surface the device drew into read back as RGB.
  render_test::Picture drawnFrame(DirectX7Render& renderer, const std::function<void(DrawContext*)>& draw);

  DD7Display* display = nullptr;
};

// The same with the hardware renderer made on it by its render device:
// textures in full depth (8-8-8-8 only), the view the whole window.
class RendererTest : public Direct3DTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  DirectX7RenderDevice hardware;
  DirectX7Render* renderer = nullptr;
};

// The draws of the trace, in order.
std::vector<const d3d7::TraceEntry*> draws();
