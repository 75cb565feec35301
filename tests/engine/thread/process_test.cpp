#include "engine/thread/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/report/error_record.h"

namespace {

std::vector<std::string> fatals;

int captureFatal(const char* text) {
  fatals.emplace_back(text);
  return 0;
}

bool threadRan = false;

void markRan(void*) { threadRan = true; }

TEST(Thread, StartReportsThatThreadsAreNotSupported) {
  ErrorRecord::Handler saved = fatalErrorRecord.handler;
  fatalErrorRecord.handler = captureFatal;
  fatals.clear();
  Thread::start(markRan, nullptr);
  fatalErrorRecord.handler = saved;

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
