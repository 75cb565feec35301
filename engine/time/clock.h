#pragma once
// The engine's real-time clock: 64-bit milliseconds since program start over
// the system's 32-bit tick, which wraps after 2^32 milliseconds; and the
// processor's cycle counter, with which the profiler measures.

#include <cstdint>

// Milliseconds since program start. A tick reading smaller than the previous
// one means the tick wrapped, so the clock stays monotonic across the wrap.
std::uint64_t millisecondClock();

// Widens a 32-bit tick value taken elsewhere (an input event's time) to the
// clock, without changing the clock's state. The value is placed within 2^31
// milliseconds of the last reading: a value a little above it is newer than
// that reading, one far above it comes from before the last counted wrap.
// Values that would fall before the clock's start give 0.
std::uint64_t extendTickCount(std::uint32_t tick);

// The processor's cycle counter.
std::uint64_t readCycleCounter();

// Starts the clock again at 0 from the current tick, as at program start.
// For tests that replace the tick source.
void restartMillisecondClock();
