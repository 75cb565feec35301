#pragma once
// The system's time sources: a 32-bit millisecond tick that wraps after 2^32
// milliseconds, and the processor's 64-bit cycle counter.

#include <cstdint>

namespace plat {

// Milliseconds on the same base as the timestamps of the window layer's input
// events, so an event time can be widened to the engine clock directly. The
// base is SDL's first timer use; it may be read before SDL is initialised.
// SDL_Quit restarts SDL's base: the window layer must shut down its
// subsystems with SDL_QuitSubSystem and leave SDL_Quit to the very end.
std::uint32_t tickCount();

// The processor's time-stamp counter on x86-64; elsewhere nanoseconds of the
// monotonic clock, which serve the same purpose of counting fine-grained time.
std::uint64_t cycleCounter();

// Test hooks: replace the source of tickCount / cycleCounter. Null restores
// the real source.
using TickSource = std::uint32_t (*)();
using CycleSource = std::uint64_t (*)();
void setTickSource(TickSource source);
void setCycleSource(CycleSource source);

}  // namespace plat
