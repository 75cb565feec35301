// Small-block allocation: FastHeap against the C library's malloc/free on the
// same pattern in the same run. The pattern is a batch of 64 blocks of sizes
// 8..62 (what strings, events and small records ask for), each touched once,
// freed in a scattered order.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "engine/memory/fast_heap.h"

namespace {

constexpr int batch = 64;

struct Pattern {
  std::array<std::uint32_t, batch> sizes;
  std::array<int, batch> freeOrder;
};

const Pattern& pattern() {
  static const Pattern p = [] {
    Pattern made{};
    for (int i = 0; i < batch; ++i) {
      made.sizes[i] = 8 + static_cast<std::uint32_t>((i * 23) % 55);  // 8..62
      made.freeOrder[i] = (i * 37) % batch;                              // 37 is odd: a permutation
    }
    return made;
  }();
  return p;
}

inline void fastHeapBatch(FastHeap& heap, const Pattern& p) {
  std::array<void*, batch> blocks;
  for (int i = 0; i < batch; ++i) {
    blocks[i] = heap.allocate(p.sizes[i]);
    static_cast<unsigned char*>(blocks[i])[0] = static_cast<unsigned char>(i);
  }
  benchmark::DoNotOptimize(blocks.data());
  benchmark::ClobberMemory();
  for (int i = 0; i < batch; ++i) heap.free(blocks[p.freeOrder[i]]);
}

inline void mallocBatch(const Pattern& p) {
  std::array<void*, batch> blocks;
  for (int i = 0; i < batch; ++i) {
    blocks[i] = std::malloc(p.sizes[i]);
    static_cast<unsigned char*>(blocks[i])[0] = static_cast<unsigned char>(i);
  }
  benchmark::DoNotOptimize(blocks.data());
  benchmark::ClobberMemory();
  for (int i = 0; i < batch; ++i) std::free(blocks[p.freeOrder[i]]);
}

void BM_FastHeapBatch(benchmark::State& state) {
  FastHeap heap;
  const Pattern& p = pattern();
  for (auto _ : state) fastHeapBatch(heap, p);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_FastHeapBatch);

void BM_MallocBatch(benchmark::State& state) {
  const Pattern& p = pattern();
  for (auto _ : state) mallocBatch(p);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MallocBatch);

// Both allocators alternately in one loop, so machine noise hits them alike.
// ratio = FastHeap time / malloc time per allocate/free pair; the target is
// ratio <= 1.
void BM_FastHeapVsMalloc(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int rounds = 16;  // batches per timed stretch, to keep clock reads rare
  FastHeap heap;
  const Pattern& p = pattern();
  Clock::duration fastTime{}, mallocTime{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) fastHeapBatch(heap, p);
    Clock::time_point t1 = Clock::now();
    for (int r = 0; r < rounds; ++r) mallocBatch(p);
    Clock::time_point t2 = Clock::now();
    fastTime += t1 - t0;
    mallocTime += t2 - t1;
  }
  double pairs = static_cast<double>(state.iterations()) * rounds * batch;
  double fastNs = std::chrono::duration<double, std::nano>(fastTime).count() / pairs;
  double mallocNs = std::chrono::duration<double, std::nano>(mallocTime).count() / pairs;
  state.counters["fastheap_ns"] = fastNs;
  state.counters["malloc_ns"] = mallocNs;
  state.counters["ratio"] = mallocNs > 0 ? fastNs / mallocNs : 0;
}
BENCHMARK(BM_FastHeapVsMalloc);

}  // namespace
