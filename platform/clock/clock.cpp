/*
 * Reads both clocks through replaceable function pointers, which start at the real sources.
 */
#include "platform/clock/clock.h"

#include <SDL2/SDL_timer.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <time.h>
#endif

namespace plat {

namespace {

std::uint32_t systemTicks() { return SDL_GetTicks(); }

// The unit depends on the processor: cycles on x86, nanoseconds elsewhere, where 2 s and 5 ns give
// 2000000005.
std::uint64_t systemCycles() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
#endif
}

// Neither pointer is ever null, as the setters replace null, so the readers call unchecked.
TickSource tickSource = systemTicks;
CycleSource cycleSource = systemCycles;

}  // namespace

std::uint32_t tickCount() { return tickSource(); }
std::uint64_t cycleCounter() { return cycleSource(); }

void setTickSource(TickSource source) { tickSource = source ? source : systemTicks; }
void setCycleSource(CycleSource source) { cycleSource = source ? source : systemCycles; }

}  // namespace plat
