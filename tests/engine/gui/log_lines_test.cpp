/*
 * Checks how keepLogLine bounds the list logLines: it grows to keptLogLineLimit, and the next line
 * drops the oldest quarter and puts a count of the dropped warnings in front. The list outlives a
 * single test, so the fixture clears it before and after each one.
 */
#include "engine/gui/log_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

String numbered(std::size_t n) { return String(("warning " + std::to_string(n) + "\n").c_str()); }

class LogLines : public testing::Test {
 protected:
  void SetUp() override { logLines.clear(); }
  void TearDown() override { logLines.clear(); }
};

TEST_F(LogLines, KeepsEveryLineUpToTheLimit) {
  for (std::size_t n = 0; n < keptLogLineLimit; ++n) keepLogLine(numbered(n));
  ASSERT_EQ(logLines.size(), keptLogLineLimit);
  EXPECT_EQ(logLines.front(), numbered(0));
  EXPECT_EQ(logLines.back(), numbered(keptLogLineLimit - 1));
}

TEST_F(LogLines, DropsTheOldestQuarterAndCountsWhatWentAcrossTrims) {
  const std::size_t quarter = keptLogLineLimit / 4;
  // This loop keeps one line more than the limit. With a limit of 400, the 401 lines would leave
  // 400 - 100 + 2 = 302: the count line, 299 older warnings... and the newest.
  for (std::size_t n = 0; n <= keptLogLineLimit; ++n) keepLogLine(numbered(n));
  // One trim: the oldest quarter went, a line says so, the newest is last.
  ASSERT_EQ(logLines.size(), keptLogLineLimit - quarter + 2);
  EXPECT_EQ(logLines[0],
            String(("(" + std::to_string(quarter) + " earlier warnings were not kept)\n").c_str()));
  EXPECT_EQ(logLines[1], numbered(quarter));
  EXPECT_EQ(logLines.back(), numbered(keptLogLineLimit));

  // A second trim drops the next oldest warnings, not the count line, and
  // the count adds up.
  while (logLines.size() < keptLogLineLimit) keepLogLine(String("filler\n"));
  // The list is full again, so this line sets off the second trim.
  keepLogLine(String("newest\n"));
  EXPECT_LE(logLines.size(), keptLogLineLimit);
  EXPECT_EQ(logLines[0],
            String(("(" + std::to_string(2 * quarter) + " earlier warnings were not kept)\n").c_str()));
  EXPECT_EQ(logLines[1], numbered(2 * quarter));
  EXPECT_EQ(logLines.back(), String("newest\n"));
}

TEST_F(LogLines, AClearedListStartsCountingAfresh) {
  for (std::size_t n = 0; n <= keptLogLineLimit; ++n) keepLogLine(numbered(n));
  // Clearing the list itself must restart the count; a total carried over would make the line
  // below say twice as many.
  logLines.clear();
  for (std::size_t n = 0; n <= keptLogLineLimit; ++n) keepLogLine(numbered(n));
  EXPECT_EQ(
      logLines[0],
      String(("(" + std::to_string(keptLogLineLimit / 4) + " earlier warnings were not kept)\n").c_str()));
  EXPECT_EQ(logLines[1], numbered(keptLogLineLimit / 4));
}

}  // namespace
