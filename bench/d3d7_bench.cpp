// The Direct3D 7 renderer over the software rasteriser, on a DirectDraw 7
// display of the layer's own making (hardware switch on, SDL's window-less
// video driver):
//  - texture creation for a 256 × 256 picture, in full depth and in a
//    4-bit format (which adds the error diffusion), against one memcpy of
//    the picture timed in the same iterations;
//  - a frame of the software renderer's synthetic view (bench/
//    synthetic_view.h) drawn by the rasteriser, against the software
//    renderer's frame of the same records timed in the same iterations
//    (smooth shade off and on).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/synthetic_view.h"
#include "engine/display/dd7_display.h"
#include "engine/display/display_manager.h"
#include "engine/render/directx7/dd7_direct3d.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/render_device.h"
#include "engine/render/software/software_render.h"
#include "platform/d3d7/d3d7.h"
#include "platform/d3d7/rasteriser.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window_system.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace synthetic_view;

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A DirectDraw 7 display with the hardware renderer drawing through the
// rasteriser; nothing is recorded.
class HardwareView {
 public:
  HardwareView() {
    plat::selectVideoDriver("dummy");
    plat::directDrawFaults().adapters = {plat::adapterWithDirect3D()};
    d3d7::deviceSettings().record = false;
    d3d7::deviceSettings().makeBackend = [] { return std::make_unique<d3d7::Rasteriser>(); };
    installDirectX7Render();
    hardware3D = true;
    if (!initDirectDraw7()) return;
    std::vector<DisplayDevice*> devices;
    displayManager.getDisplayDevices(devices);
    for (DisplayDevice* device : devices) {
      if (!device->isPreferred()) continue;
      display = static_cast<DD7Display*>(device->createDisplay());
      break;
    }
    if (!display || !display->setMode(kWidth, kHeight, 0) || !DD7Direct3D::of(display)) return;
    renderer = static_cast<DirectX7Render*>(renderDevice.createRender(display));
    if (!renderer) return;
    DD7Direct3D::of(display)->rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
    renderer->viewRect = Rect(0, 0, kWidth, kHeight);
  }
  ~HardwareView() {
    if (renderer) renderer->release();
    if (display) display->release();
    hardware3D = false;
  }
  bool usable() const { return renderer != nullptr; }
  DD7Direct3D& side() const { return *DD7Direct3D::of(display); }

  DirectX7RenderDevice renderDevice;
  DD7Display* display = nullptr;
  DirectX7Render* renderer = nullptr;
};

HardwareView& hardwareView() {
  static HardwareView view;
  return view;
}

// A 256 × 256 picture with soft alpha and varied colour.
std::vector<Color32> picture256() {
  std::vector<Color32> pixels(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      int dx = x - 128, dy = y - 128;
      int r = dx * dx + dy * dy;
      std::uint8_t alpha = r < 100 * 100 ? 255 : r < 120 * 120 ? 120 : 0;
      pixels[y * 256 + x] = Color32::rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                         static_cast<std::uint8_t>((x * 7 + y * 3) & 255), alpha);
    }
  return pixels;
}

void textureCreation(benchmark::State& state) {
  HardwareView& view = hardwareView();
  if (!view.usable()) {
    state.SkipWithError("no hardware display");
    return;
  }
  const bool lowDepth = state.range(0) != 0;
  view.side().rgbTextureFormats = {
      TextureFormat::from(lowDepth ? d3d7::formatARGB4444() : d3d7::formatARGB8888())};
  const std::vector<Color32> source = picture256();
  std::vector<Color32> work(source.size());
  std::vector<Color32> copy(source.size());
  double createSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    // Creation may dither and pre-multiply the buffer it is given.
    std::memcpy(work.data(), source.data(), source.size() * sizeof(Color32));
    auto t0 = Clock::now();
    DD7Texture* texture = view.side().createTexture(work.data(), 256, 256, 256, 0);
    auto t1 = Clock::now();
    std::memcpy(copy.data(), source.data(), source.size() * sizeof(Color32));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    if (!texture) {
      state.SkipWithError("texture creation failed");
      break;
    }
    texture->release();
    createSeconds += seconds(t0, t1);
    copySeconds += seconds(t1, t2);
  }
  view.side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["texture_ms"] = createSeconds / n * 1e3;
  state.counters["memcpy_ms"] = copySeconds / n * 1e3;
  state.counters["ratio_vs_memcpy"] = createSeconds / copySeconds;
}

void rasterisedFrame(benchmark::State& state) {
  HardwareView& view = hardwareView();
  if (!view.usable()) {
    state.SkipWithError("no hardware display");
    return;
  }
  const bool smooth = state.range(0) != 0;
  SyntheticMap map;
  DirectX7Render& hardware = *view.renderer;
  map.attach(hardware);
  // The records are in screen pixels: a context origin of minus the view
  // centre puts them there, over a clip list that covers the screen.
  RectList screen;
  screen.addRect(Rect(kWidth / 2, kHeight / 2, kWidth / 2 + kWidth, kHeight / 2 + kHeight));
  std::unique_ptr<DrawContext> context(
      hardware.createDrawContext(view.display->backImage, screen, Point(-kWidth / 2, -kHeight / 2)));
  hardware.drawContext = context.get();

  auto* softwareDisplay = new FrameDisplay;
  {
    SoftwareRender software(softwareDisplay, nullptr);
    map.attach(software);
    software.setOptions({true, true, smooth});
    software.setViewTopLeft(Rect(0, 0, kWidth, kHeight));
    View records;
    double hardwareSeconds = 0, softwareSeconds = 0;
    for (auto _ : state) {
      auto t0 = Clock::now();
      hardware.beginDraw();
      records.draw(hardware);
      view.side().flushRenderList();
      auto t1 = Clock::now();
      records.draw(software);
      auto t2 = Clock::now();
      hardwareSeconds += seconds(t0, t1);
      softwareSeconds += seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rasterised_ms"] = hardwareSeconds / n * 1e3;
    state.counters["software_ms"] = softwareSeconds / n * 1e3;
    state.counters["ratio_vs_software"] = hardwareSeconds / softwareSeconds;
    state.counters["overdraw"] = records.overdraw();
  }
  softwareDisplay->release();
  hardware.drawContext = nullptr;
  map.detach(hardware);
}

}  // namespace

BENCHMARK(textureCreation)->Arg(0)->Arg(1)->ArgName("lowDepth")->Unit(benchmark::kMillisecond);
BENCHMARK(rasterisedFrame)->Arg(0)->Arg(1)->ArgName("smoothShade")->Unit(benchmark::kMillisecond);
