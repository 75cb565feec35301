#pragma once
// A tick source the tests drive by hand; each read can also advance it.

#include <cstdint>

#include "engine/time/clock.h"
#include "platform/clock/clock.h"

namespace time_test {

inline std::uint32_t fakeTick = 0;
inline std::uint32_t fakeStepPerRead = 0;
inline std::uint32_t fakeReads = 0;

inline std::uint32_t readFakeTick() {
  ++fakeReads;
  std::uint32_t value = fakeTick;
  fakeTick += fakeStepPerRead;
  return value;
}

// Installs the fake source starting at the given tick and restarts the clock
// at 0 there; the real source comes back at the end of the scope.
class FakeTicks {
 public:
  explicit FakeTicks(std::uint32_t start) {
    fakeTick = start;
    fakeStepPerRead = 0;
    fakeReads = 0;
    plat::setTickSource(readFakeTick);
    restartMillisecondClock();
  }
  ~FakeTicks() {
    plat::setTickSource(nullptr);
    restartMillisecondClock();
  }
  FakeTicks(const FakeTicks&) = delete;
  FakeTicks& operator=(const FakeTicks&) = delete;
};

}  // namespace time_test
