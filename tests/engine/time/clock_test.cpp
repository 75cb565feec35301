/*
 * Drives the millisecond clock with a hand-set 32-bit tick and checks the 64-bit count built from
 * it. FakeTicks restarts the clock at 0 on a chosen tick; a test then sets fakeTick, and the next
 * millisecondClock call turns it into elapsed time. The last two tests leave the tick alone: one
 * reads the real sources, the other swaps the cycle source.
 */
#include "engine/time/clock.h"

#include <gtest/gtest.h>

#include "tests/engine/time/fake_tick.h"

namespace time_test {
namespace {

constexpr std::uint64_t span = std::uint64_t{1} << 32;

TEST(Clock, StartsAtZeroAndGrowsWithTheTick) {
  FakeTicks ticks(123456);
  EXPECT_EQ(millisecondClock(), 0u);
  fakeTick += 250;
  EXPECT_EQ(millisecondClock(), 250u);
  fakeTick += 1;
  EXPECT_EQ(millisecondClock(), 251u);
  EXPECT_EQ(millisecondClock(), 251u);
}

TEST(Clock, CountsTheWrapOfTheTick) {
  struct Case {
    std::uint32_t start;
    std::uint32_t readings[3];
    std::uint64_t clocks[3];
  };
  // Start 4294967280 lies 16 below 2^32, so tick 16 gives 16 + 16 = 32. In the second row the tick
  // ends where it started, one full turn later, which must give 2^32 rather than 0.
  const Case cases[] = {
      {4294967280u, {4294967290u, 16u, 20u}, {10u, 32u, 36u}},
      {4294967295u, {0u, 1u, 4294967295u}, {1u, 2u, span}},
      {0u, {4294967295u, 0u, 5u}, {4294967295u, span, span + 5u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    FakeTicks ticks(c.start);
    for (int i = 0; i < 3; ++i) {
      fakeTick = c.readings[i];
      EXPECT_EQ(millisecondClock(), c.clocks[i]) << "reading " << c.readings[i];
    }
  }
}

TEST(Clock, ExtendTickCountPlacesAValueNearTheLastReading) {
  struct Case {
    const char* what;
    std::uint32_t start;
    std::uint32_t lastReading;  // read through millisecondClock before extending
    std::uint32_t value;
    std::uint64_t expected;
  };
  // Start 4294967000 is 296 ms before the wrap, so tick 100 means 396 and tick 150 means 446. Tick
  // 4000 precedes start 5000 and gives 0, not a negative or wrapped count.
  const Case cases[] = {
      {"equal to the last reading: the current clock", 5000, 6000, 6000, 1000},
      {"a little earlier", 5000, 6000, 5500, 500},
      {"a little later: newer than the last reading", 5000, 6000, 6010, 1010},
      {"at the clock's start", 5000, 6000, 5000, 0},
      {"before the clock's start", 5000, 6000, 4000, 0},
      {"after a wrap: equal", 4294967000u, 100, 100, 396},
      {"after a wrap: later", 4294967000u, 100, 150, 446},
      // Far above the last reading: from before the counted wrap, 2^32
      // earlier than value + offset.
      {"after a wrap: from before it", 4294967000u, 100, 4294967100u, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTicks ticks(c.start);
    fakeTick = c.lastReading;
    std::uint64_t now = millisecondClock();
    EXPECT_EQ(extendTickCount(c.value), c.expected);
    // The clock's state is unchanged.
    EXPECT_EQ(millisecondClock(), now);
  }
}

TEST(Clock, RealSourcesAdvance) {
  std::uint64_t a = millisecondClock();
  std::uint64_t b = millisecondClock();
  EXPECT_LE(a, b);
  // The clock started with the program: far from 49 days in.
  EXPECT_LT(b, std::uint64_t{1000} * 60 * 60);
  std::uint64_t c1 = readCycleCounter();
  std::uint64_t c2 = readCycleCounter();
  EXPECT_LE(c1, c2);
}

std::uint64_t fakeCycles() { return 77; }

TEST(Clock, CycleSourceCanBeReplaced) {
  plat::setCycleSource(fakeCycles);
  EXPECT_EQ(readCycleCounter(), 77u);
  // Null drops the replacement; left installed, it would keep answering 77 after this test.
  plat::setCycleSource(nullptr);
  EXPECT_NE(readCycleCounter(), 77u);
}

}  // namespace
}  // namespace time_test
