/*
 * Checks Status's default behaviour through a subclass that records fractions: done/total pairs
 * and counted steps both end in the overridden setProgress(float).
 */
#include "engine/gui/status.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps what reaches the fraction form.
class FractionStatus : public Status {
 public:
  using Status::setProgress;
  void setProgress(float fraction) override { fractions.push_back(fraction); }
  std::vector<float> fractions;
};

TEST(StatusDefaults, DoneAndTotalForwardAsAFraction) {
  FractionStatus status;
  Status& base = status;
  base.setProgress(1, 4);
  base.setProgress(3, 3);
  base.setProgress(2, 0);  // no total: nothing to divide by
  base.setProgress(5, -1);
  // A total of zero or below still reports, as 0, so four calls leave four entries.
  EXPECT_EQ(status.fractions, std::vector<float>({0.25f, 1.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(base.isCancelled());
  base.setMessage("ignored");
}

TEST(StatusDefaults, StepsCountInStepSizes) {
  FractionStatus status;
  status.beginSteps(10);
  EXPECT_EQ(status.stepSize(), 1);
  EXPECT_EQ(status.count(), 0);
  EXPECT_EQ(status.total(), 10);
  status.step(2);
  status.setStepSize(3);
  // Earlier steps keep their size: 2 * 1 + 1 * 3 = 5 of 10.
  status.step(1);
  EXPECT_EQ(status.count(), 5);
  // Only step() reports; beginSteps and setStepSize add no entry.
  EXPECT_EQ(status.fractions, std::vector<float>({0.2f, 0.5f}));
  status.setStepSize(7);
  status.beginSteps(4);  // starts again with step size 1
  status.step(1);
  EXPECT_EQ(status.fractions.back(), 0.25f);
}

}  // namespace
