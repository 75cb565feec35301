// A software-rendered 800 × 600 frame of a synthetic view: a full screen of
// diamond tiles, 50 sprites of 4 layers, with smooth shade on (differing
// corner lights, half the tiles in quarters) and off. The reference, timed
// in the same iterations, is one memcpy of the frame; the ratio is reported
// against it and per unit of overdraw, the pixels actually drawn (on the
// screen, alpha above 0) over the screen's. Goals: the plain frame within
// 10 × memcpy × overdraw, the smooth-shaded one within 6; "goal_per_overdraw"
// and "meets_goal" print them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/synthetic_view.h"
#include "engine/render/software/software_render.h"

namespace {

using namespace synthetic_view;

void renderFrame(benchmark::State& state) {
  const bool smooth = state.range(0) != 0;
  auto* display = new FrameDisplay;
  SyntheticMap map;
  {
    SoftwareRender render(display, nullptr);
    map.attach(render);
    render.setOptions({true, true, smooth});
    render.setViewTopLeft(Rect(0, 0, kWidth, kHeight));
    View view;
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(kWidth) * kHeight * 4);
    Image* back = display->getBackBuffer();
    double renderSeconds = 0;
    double copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      auto t0 = Clock::now();
      view.draw(render);
      auto t1 = Clock::now();
      std::memcpy(copy.data(), back->pixels(), copy.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
      auto t2 = Clock::now();
      renderSeconds += std::chrono::duration<double>(t1 - t0).count();
      copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    const double overdraw = view.overdraw();
    state.counters["frame_ms"] = renderSeconds / n * 1e3;
    state.counters["memcpy_ms"] = copySeconds / n * 1e3;
    state.counters["overdraw"] = overdraw;
    state.counters["ratio_vs_memcpy"] = renderSeconds / copySeconds;
    const double perOverdraw = renderSeconds / copySeconds / overdraw;
    const double goal = smooth ? 6.0 : 10.0;
    state.counters["ratio_per_overdraw"] = perOverdraw;
    state.counters["goal_per_overdraw"] = goal;
    state.counters["meets_goal"] = perOverdraw <= goal ? 1 : 0;
  }
  display->release();
}

}  // namespace

BENCHMARK(renderFrame)->Arg(0)->Arg(1)->ArgName("smoothShade")->Unit(benchmark::kMillisecond);
