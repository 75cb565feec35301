/*
 * Checks that starting a thread runs nothing and reports one fatal error instead, and that the
 * current and main thread ids are both zero.
 */
#include "engine/thread/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "tests/support/report_capture.h"

namespace {

// markRan ignores its argument, so this flag is the only trace of a call.
bool threadRan = false;

void markRan(void*) { threadRan = true; }

TEST(Thread, StartReportsThatThreadsAreNotSupported) {
  ReportCapture capture(fatalErrorRecord);
  Thread::start(markRan, nullptr);
  const std::vector<std::string>& fatals = capture.texts();

  ASSERT_EQ(fatals.size(), 1u);
  EXPECT_EQ(fatals[0], "process(18): **fatal error**: Threads not supported\n");
  EXPECT_FALSE(threadRan);
}

TEST(Thread, CurrentAndMainThreadAreBothZero) {
  EXPECT_EQ(Thread::currentId(), 0u);
  EXPECT_EQ(Thread::mainId(), 0u);
  EXPECT_EQ(Thread::currentId(), Thread::mainId());
}

}  // namespace
