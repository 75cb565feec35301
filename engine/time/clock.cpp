#include "engine/time/clock.h"

#include "platform/clock/clock.h"

namespace {

constexpr std::int64_t wrapSpan = std::int64_t{1} << 32;

struct ClockState {
  std::uint32_t lastReading = 0;
  std::int64_t offset = 0;  // added to a tick value to form the clock
  bool started = false;
};

// Built on first use, so code that reads the clock during static
// initialisation finds it started.
ClockState& clockState() {
  static ClockState state;
  if (!state.started) {
    state.started = true;
    state.lastReading = plat::tickCount();
    state.offset = -static_cast<std::int64_t>(state.lastReading);
  }
  return state;
}

// The clock reads 0 at program start.
struct ClockStarter {
  ClockStarter() { clockState(); }
} clockStarter;

}  // namespace

std::uint64_t millisecondClock() {
  ClockState& state = clockState();
  std::uint32_t reading = plat::tickCount();
  if (reading < state.lastReading) state.offset += wrapSpan;
  state.lastReading = reading;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(reading) + state.offset);
}

std::uint64_t extendTickCount(std::uint32_t tick) {
  const ClockState& state = clockState();
  // The signed distance from the last reading, which is where the value lies
  // relative to it whether or not the tick wrapped in between.
  auto distance = static_cast<std::int32_t>(tick - state.lastReading);
  std::int64_t value = static_cast<std::int64_t>(state.lastReading) + state.offset + distance;
  return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

std::uint64_t readCycleCounter() { return plat::cycleCounter(); }

void restartMillisecondClock() {
  ClockState& state = clockState();
  state.lastReading = plat::tickCount();
  state.offset = -static_cast<std::int64_t>(state.lastReading);
}
