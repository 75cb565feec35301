// Events posted and flushed to 1 and 3 listeners: deliveries per second, and
// the ratio of a delivery's cost to its natural floor, a direct virtual call
// plus the two small allocations (event copy and queue record) it needs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"

namespace {

struct Sink : EventHandler {
  std::uint64_t sum = 0;
  void onKey(const KeyPressEvent& e) { sum += e.key; }
};

struct Record {
  void* callback[4];
  Event* event;
};

using Clock = std::chrono::steady_clock;

// The floor: for each delivery, a copy of the event and a record on the heap,
// a virtual call through the copy, then both freed.
double referenceNanosPerDelivery(std::int64_t deliveries) {
  KeyPressEvent event(1, 'a', 65, 0);
  std::uint64_t sum = 0;
  auto start = Clock::now();
  for (std::int64_t i = 0; i < deliveries; ++i) {
    auto* record = new Record{};
    record->event = event.clone();
    benchmark::DoNotOptimize(record);
    sum += static_cast<std::uint64_t>(record->event->type());
    delete record->event;
    delete record;
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(deliveries);
}

void postAndFlush(benchmark::State& state) {
  const auto listeners = static_cast<int>(state.range(0));
  const int postsPerFlush = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<Sink>> sinks;
  for (int i = 0; i < listeners; ++i) {
    sinks.push_back(std::make_unique<Sink>());
    eventManager.addListener(EventCallback(sinks.back().get(), &Sink::onKey), KeyPressEvent::staticType());
  }
  KeyPressEvent event(1, 'a', 65, 0);
  std::int64_t deliveries = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < postsPerFlush; ++i) eventManager.postEvent(event);
    eventManager._flushEvents();
    deliveries += static_cast<std::int64_t>(postsPerFlush) * listeners;
  }
  double engineNanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(deliveries);
  state.counters["deliveries/s"] =
      benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kIsRate);
  state.counters["ns/delivery"] = engineNanos;
  state.counters["vs_floor"] =
      engineNanos / referenceNanosPerDelivery(std::min<std::int64_t>(deliveries, 1000000));
  for (auto& sink : sinks) eventManager.removeAllListeners(sink.get());
}

BENCHMARK(postAndFlush)->Args({1, 1})->Args({3, 1})->Args({1, 16})->Args({3, 16});

}  // namespace
