// The Direct3D 7 path's software rasteriser filling an 800 × 600 frame with
// 64 × 64 textured tiles the way the renderer draws them (texture modulated
// by Gouraud colour, alpha blended, bilinear magnification, depth test), on
// a 32-bit and a 16-bit target. The reference, timed in the same
// iterations, is one memcpy of the frame; the ratio is reported against it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d7/d3d7.h"
#include "platform/d3d7/rasteriser.h"
#include "tests/platform/d3d7/memory_surface.h"

using namespace d3d7;
using raster_test::MemorySurface;

namespace {

// Measures how long the software rasteriser takes to clear and fill one frame, per target pixel
// format. One shared routine builds the surfaces, the device state and the vertex list once, then
// each iteration times the clear plus one draw call per tile, followed by a copy of the finished
// frame. Both times are summed over the run and become counters only after the loop. The
// registered benchmarks differ only in the target format they pass in.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTile = 64;

void rasterFrame(benchmark::State& state, const DDPIXELFORMAT& targetFormat,
                 const DDPIXELFORMAT& depthFormat) {
  MemorySurface target(kWidth, kHeight, targetFormat);
  MemorySurface depth(kWidth, kHeight, depthFormat);
  MemorySurface texture(kTile, kTile, formatARGB8888());
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      // The factor 4 spreads 0..63 over the byte range: the largest value, also for x ^ y, is 63 *
      // 4 = 252.
      std::uint32_t texel = D3DRGBA_BYTES(x * 4, y * 4, (x ^ y) * 4, 255);
      texture.set(x, y, texel);
    }
  }
  DeviceState device;
  device.reset(kWidth, kHeight, true);
  // The device holds plain pointers to these local surfaces, so they must outlive every draw call.
  device.renderTarget = &target;
  device.depthBuffer = &depth;
  DWORD* rs = device.renderStates;
  rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
  rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = FALSE;
  rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESS;
  // With depth writes off, the buffer keeps the cleared 0.999, so each tile at depth 0.01 passes
  // the LESS test.
  rs[D3DRENDERSTATE_ZWRITEENABLE] = FALSE;
  rs[D3DRENDERSTATE_ALPHABLENDENABLE] = TRUE;
  rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
  rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  DWORD* ts = device.stageStates[0];
  ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
  ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  ts[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  ts[D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
  ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  ts[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
  ts[D3DTSS_MAGFILTER] = D3DTFG_LINEAR;
  device.textures[0] = &texture;

  std::vector<D3DTLVERTEX_TEX1> quads;
  // Tiles that start inside the frame are kept whole: 13 columns by 10 rows, 130 quads, the last
  // ones reaching past the right and bottom edges.
  for (int ty = 0; ty * kTile < kHeight; ++ty) {
    for (int tx = 0; tx * kTile < kWidth; ++tx) {
      float x0 = tx * kTile + 0.5f, y0 = ty * kTile + 0.5f;
      for (int corner = 0; corner < 4; ++corner) {
        D3DTLVERTEX_TEX1 v;
        // Bit 0 of the corner picks right, bit 1 bottom, giving the zigzag order a four-vertex
        // strip needs.
        v.sx = x0 + (corner & 1) * kTile;
        v.sy = y0 + (corner >> 1) * kTile;
        v.sz = 0.01f;
        v.rhw = 100;
        v.color = D3DRGBA_BYTES(255 - corner * 40, 200, 160 + corner * 20, 255);
        v.tu = static_cast<float>(corner & 1);
        v.tv = static_cast<float>(corner >> 1);
        quads.push_back(v);
      }
    }
  }
  // Counts whole tiles, overhang included: 130 * 4096 = 532,480, against 480,000 pixels in the
  // frame.
  const double pixels = static_cast<double>(quads.size() / 4) * kTile * kTile;

  Rasteriser raster;
  std::vector<std::uint8_t> copy(target.frameBytes());
  double rasterSeconds = 0, copySeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    raster.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.999f, device);
    for (std::size_t q = 0; q < quads.size(); q += 4) {
      // The format flags must match the layout of D3DTLVERTEX_TEX1.
      raster.draw(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, &quads[q], 4, nullptr, 0,
                  device);
    }
    auto t1 = Clock::now();
    std::memcpy(copy.data(), target.firstRow(), copy.size());
    auto t2 = Clock::now();
    // Keeps the compiler from dropping the copy, whose result is never read; it sits after t2 and
    // is not timed.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    rasterSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = rasterSeconds / n * 1e3;
  state.counters["memcpy_ms"] = copySeconds / n * 1e3;
  state.counters["ns_per_pixel"] = rasterSeconds / n / pixels * 1e9;
  state.counters["ratio_vs_memcpy"] = rasterSeconds / copySeconds;
}

void BM_RasterFrame32(benchmark::State& state) { rasterFrame(state, formatXRGB8888(), formatDepth16()); }
BENCHMARK(BM_RasterFrame32)->Unit(benchmark::kMillisecond);

void BM_RasterFrame565(benchmark::State& state) { rasterFrame(state, formatRGB565(), formatDepth16()); }
BENCHMARK(BM_RasterFrame565)->Unit(benchmark::kMillisecond);

}  // namespace
