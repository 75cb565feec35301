/*
 * Times profile sections against a counter the tests set by hand, so each charge is an exact
 * number. Starting a section puts it on a stack shared by the whole process and stopping takes the
 * top entry off; only the section on top is charged, and the one below resumes afterwards. Reports
 * and shares are worked out from all sections alive at that moment, so each test makes its own and
 * lets them go. Fatal errors are captured, and the code then runs on, which lets tests check the
 * state after a wrong stop.
 */
#include "engine/profile/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "platform/clock/clock.h"
#include "tests/support/capture_file.h"
#include "tests/support/report_capture.h"

namespace {

std::uint64_t fakeCycles = 0;
std::uint64_t readFakeCycles() { return fakeCycles; }

const char* const reportHead =
    "\n--------------------Vantrel Profiling Report:--------------------\n"
    "    %     |   clocks         |  name\n"
    "         -|-                -|- \n";
const char* const reportRule = "         -|-                -|- \n";
const char* const reportTail = "-----------------------------------------------------------------\n\n";

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::setCycleSource(readFakeCycles);
    fakeCycles = 1000;
    // The stack outlives a single test, so an entry left by an earlier one would be charged here
    // and spoil the numbers.
    ASSERT_EQ(profileDepth(), 0);
  }
  void TearDown() override {
    plat::setCycleSource(nullptr);
  }
  std::string report() {
    CaptureFile file;
    EXPECT_TRUE(printProfileReport(file));
    return file.text;
  }
  ReportCapture fatalCapture{fatalErrorRecord};
  // Refers into fatalCapture and must be declared after it, since members are initialised in that
  // order.
  const std::vector<std::string>& fatals = fatalCapture.texts();
};

TEST_F(ProfileTest, NestedSectionsAreChargedExclusively) {
  Profile a("A"), b("B");
  a.start();  // 1000
  fakeCycles = 1100;
  b.start();  // A has 100
  fakeCycles = 1400;
  b.stop();  // B has 300; A resumes at 1400
  fakeCycles = 1500;
  a.stop();  // A has 200
  EXPECT_EQ(a.accumulated, 200u);
  EXPECT_EQ(b.accumulated, 300u);
  EXPECT_EQ(profileDepth(), 0);
  EXPECT_TRUE(fatals.empty());

  // The report lists the largest share first, not the section made first: B has 300 of 500, which
  // is 60 percent.
  EXPECT_EQ(report(), std::string(reportHead) +
                          "  60.00%  |            300   |  B\n"
                          "  40.00%  |            200   |  A\n" +
                          reportRule + " 100.00%  |            500   |  Total\n" + reportTail);
  EXPECT_FLOAT_EQ(a.share + b.share, 1.0f);
  EXPECT_DOUBLE_EQ(profileTotal(), 500.0);
}

// With a total of 0 there is nothing to divide by, so the share is set to 0. The Total line prints
// 100 percent all the same.
TEST_F(ProfileTest, ReportWithNothingChargedShowsZeroShares) {
  Profile a("A");
  EXPECT_EQ(report(), std::string(reportHead) + "   0.00%  |              0   |  A\n" + reportRule +
                          " 100.00%  |              0   |  Total\n" + reportTail);
  EXPECT_EQ(a.share, 0.0f);
}

TEST_F(ProfileTest, HiddenSectionsStayOutOfTotalsAndReport) {
  Profile shown("x"), hidden("secret", true), also("y");
  struct Charge {
    Profile* section;
    std::uint64_t cycles;
  };
  const Charge charges[] = {{&shown, 100}, {&hidden, 1000}, {&also, 200}};
  for (const Charge& c : charges) {
    c.section->start();
    fakeCycles += c.cycles;
    c.section->stop();
  }
  // The hidden 1000 cycles are left out of the total as well as the list, so y has 200 of 300, not
  // 200 of 1300.
  EXPECT_EQ(report(), std::string(reportHead) + "  66.67%  |            200   |  y\n" +
                          "  33.33%  |            100   |  x\n" + reportRule +
                          " 100.00%  |            300   |  Total\n" + reportTail);
  EXPECT_EQ(hidden.accumulated, 1000u);
}

TEST_F(ProfileTest, ComputeSharesChargesTheRunningSection) {
  Profile a("A");
  a.start();
  fakeCycles += 40;
  // The section is still running, so its 40 cycles must be charged here or the share would be
  // worked out from nothing. The interval then starts again from this reading.
  computeShares();
  EXPECT_EQ(a.accumulated, 40u);
  EXPECT_FLOAT_EQ(a.share, 1.0f);
  fakeCycles += 10;
  a.stop();  // counted from the computeShares on, not twice
  EXPECT_EQ(a.accumulated, 50u);
}

TEST_F(ProfileTest, StopInTheWrongOrderIsFatal) {
  Profile a("A"), b("B");
  a.start();
  b.start();
  fakeCycles += 5;
  // B is on top, so this is the wrong section to stop. The top entry goes all the same, and its 5
  // cycles are charged to A, the section named in the call.
  a.stop();
  ASSERT_EQ(fatals.size(), 1u);
  EXPECT_EQ(fatals[0],
            "profile(137): **fatal error**: Profile::stop() called in incorrect order for A (B was on stack "
            "instead)\n");
  // Once the handler returns, the top entry was taken off for A.
  EXPECT_EQ(a.accumulated, 5u);
  EXPECT_EQ(profileDepth(), 1);
  // The entry left on the stack is A's own, so this stop matches and adds no second error.
  a.stop();
  EXPECT_EQ(profileDepth(), 0);
  EXPECT_EQ(fatals.size(), 1u);
}

// With an empty stack there is nothing to take off, so after the report the depth stays at 0
// instead of going negative.
TEST_F(ProfileTest, UnmatchedStopIsFatal) {
  Profile a("A");
  a.stop();
  ASSERT_EQ(fatals.size(), 1u);
  EXPECT_EQ(fatals[0], "profile(39): **fatal error**: unmatched Profile::stop() after Profile::start()\n");
  EXPECT_EQ(a.accumulated, 0u);
  EXPECT_EQ(profileDepth(), 0);
}

TEST_F(ProfileTest, ScopeTimesOnlyWhileProfilingIsOnAndTheSectionEnabled) {
  struct Case {
    bool on;
    bool enabled;
    std::uint64_t charged;
  };
  // Both switches must be on for the 25 cycles to count; either one alone leaves the section at 0.
  const Case cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << c.enabled);
    Profile section("scoped");
    section.enabled = c.enabled;
    if (c.on) enableProfiling();
    {
      ProfileScope scope(section);
      fakeCycles += 25;
    }
    if (c.on) disableProfiling();
    EXPECT_FALSE(profilingOn);
    EXPECT_EQ(section.accumulated, c.charged);
    EXPECT_EQ(profileDepth(), 0);
  }
  // A scope entered before profiling was switched on stops nothing.
  Profile late("late");
  {
    ProfileScope scope(late);
    enableProfiling();
  }
  disableProfiling();
  // Had the scope stopped a section it never started, the stack would have been empty and the stop
  // fatal.
  EXPECT_TRUE(fatals.empty());
}

TEST_F(ProfileTest, EnableCountsAndResets) {
  Profile a("A");
  a.accumulated = 99;
  enableProfiling();
  EXPECT_TRUE(profilingOn);
  EXPECT_EQ(a.accumulated, 0u);
  enableProfiling();
  // Calls to enable are counted, so after two of them the first disable leaves profiling on.
  disableProfiling();
  EXPECT_TRUE(profilingOn);
  disableProfiling();
  EXPECT_FALSE(profilingOn);
}

TEST_F(ProfileTest, AverageHalvesTheSumAndClears) {
  Profile a("A");
  struct Step {
    std::uint64_t accumulated;
    std::uint64_t averagedAfter;
  };
  // Each new average is the old one plus the sum, halved and rounded down: 0 and 100 give 50, 50
  // and 51 give 50, 50 and 0 give 25. In the last step 25 plus the largest 64-bit value no longer
  // fits in 64 bits, yet the half, 2^63 + 12, must come out right, so the carry may not be lost.
  const Step steps[] = {{100, 50}, {51, 50}, {0, 25}, {~std::uint64_t{0}, (std::uint64_t{1} << 63) + 12}};
  for (const Step& s : steps) {
    a.accumulated = s.accumulated;
    averageProfiles();
    EXPECT_EQ(a.averaged, s.averagedAfter);
    EXPECT_EQ(a.accumulated, 0u);
  }
}

TEST_F(ProfileTest, SectionsListInConstructionOrder) {
  // Sections that live outside this test may be in the list too, so the check looks at the last
  // two names and at what remains afterwards.
  std::vector<std::string> before;
  for (Profile* p = Profile::first(); p; p = p->next()) before.push_back(p->name().text());
  {
    Profile one("one"), two("two");
    std::vector<std::string> names;
    for (Profile* p = Profile::first(); p; p = p->next()) names.push_back(p->name().text());
    ASSERT_EQ(names.size(), before.size() + 2);
    EXPECT_EQ(names[names.size() - 2], "one");
    EXPECT_EQ(names.back(), "two");
  }
  std::vector<std::string> after;
  for (Profile* p = Profile::first(); p; p = p->next()) after.push_back(p->name().text());
  EXPECT_EQ(after, before);
}

// The counter may read lower than at the start (another core's counter,
// a virtual machine moved): that interval counts nothing, and the counts
// go on from the lower reading.
TEST_F(ProfileTest, ACounterThatGoesBackChargesNothingForThatInterval) {
  Profile a("A"), b("B");
  fakeCycles = 5000;
  a.start();
  fakeCycles = 4000;  // back by 1000
  b.start();          // A: nothing
  fakeCycles = 4300;
  b.stop();  // B: 300
  fakeCycles = 4200;
  computeShares();  // A: nothing
  fakeCycles = 4250;
  a.stop();  // A: 50
  EXPECT_EQ(a.accumulated, 50u);
  EXPECT_EQ(b.accumulated, 300u);
  // The stack is empty here, so the drop from 4250 falls in no interval. Only the step from 100
  // down to 50 does, and it adds nothing to B.
  fakeCycles = 100;
  b.start();
  fakeCycles = 50;
  b.stop();
  EXPECT_EQ(b.accumulated, 300u);
  EXPECT_TRUE(fatals.empty());
}

}  // namespace
