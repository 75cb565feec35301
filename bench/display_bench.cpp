// Putting a whole back buffer on the window: the DirectDraw 7 display's
// flush (one blit of the back surface onto the screen, then the window
// shown) at 800 × 600 and 1024 × 768, on a 32-bit desktop and on a
// pretended 16-bit one (a 5-6-5 back buffer, converted on the way).
// The "ratio" counter is the reference's time over ours: the reference is
// one memcpy of the frame's bytes, run in the same loop.
//
// Runs on SDL's window-less video driver, so it measures the layer's own
// work, not a desktop's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/display/display_manager.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "engine/report/error_record.h"
#include "platform/window/window_system.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int dropReport(const char*) { return 0; }

Display* openDisplay(std::int32_t width, std::int32_t height) {
  static bool started = false;
  if (!started) {
    plat::selectVideoDriver("dummy");
    warningRecord.handler = dropReport;
    eventManager.created = true;
    if (!displayManager.create()) return nullptr;
    started = true;
  }
  Display* display = displayManager.createDisplay(String());
  if (display && !display->setMode(width, height, 0)) {
    display->release();
    display = nullptr;
  }
  return display;
}

void BM_Present(benchmark::State& state) {
  auto width = static_cast<std::int32_t>(state.range(0));
  auto height = static_cast<std::int32_t>(state.range(1));
  auto bits = static_cast<int>(state.range(2));
  plat::windowFaults().desktopBits = bits;
  plat::windowFaults().desktopWidth = 2048;
  plat::windowFaults().desktopHeight = 1536;
  Display* display = openDisplay(width, height);
  if (!display || !display->getBackBuffer()) {
    state.SkipWithError("no display");
    plat::windowFaults().reset();
    return;
  }
  Image* back = display->getBackBuffer();
  display->lockBackBuffer();
  std::size_t frameBytes = static_cast<std::size_t>(back->pitch()) * static_cast<std::size_t>(back->height());
  std::vector<std::uint8_t> source(back->pixels(), back->pixels() + frameBytes);
  display->unlockBackBuffer();
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  std::vector<std::uint8_t> target(frameBytes);
  RectList nothing;
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(target.data(), source.data(), frameBytes);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    display->flush(nothing, nullptr);
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  state.counters["ms/present"] = ours * 1e3 / static_cast<double>(state.iterations());
  state.counters["ms/memcpy"] = reference * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = reference / ours;
  display->release();
  plat::windowFaults().reset();
}
BENCHMARK(BM_Present)
    ->Args({800, 600, 32})
    ->Args({1024, 768, 32})
    ->Args({800, 600, 16})
    ->Args({1024, 768, 16})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
