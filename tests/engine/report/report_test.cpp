#include "engine/report/error_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/report/debug_file.h"
#include "engine/report/debug_log.h"
#include "tests/support/capture_file.h"
#include "tests/support/report_capture.h"

namespace {

TEST(Report, ChannelFormatsSourceLineAndMessage) {
  struct Case {
    ErrorRecord* channel;
    const char* expected;
  };
  const Case cases[] = {
      {&warningRecord, "a(7): warning: x\n"},
      {&fatalErrorRecord, "a(7): **fatal error**: x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ReportCapture capture(*c.channel, 42);
    int result = c.channel == &warningRecord ? reportWarning("a", 7, "%s", "x") : reportFatal("a", 7, "%s", "x");
    EXPECT_EQ(result, 42);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_EQ(capture.last(), c.expected);
    EXPECT_EQ(activeErrorRecord, c.channel);
    EXPECT_STREQ(c.channel->sourceFile, "a");
    EXPECT_EQ(c.channel->line, 7);
  }
}

TEST(Report, ReportUsesTheActiveChannelAndReportAtLeavesItAlone) {
  ReportCapture capture(warningRecord, 42);
  activeErrorRecord = &warningRecord;
  warningRecord.sourceFile = "event_manager";
  warningRecord.line = 12;
  EXPECT_EQ(report("count %d", 3), 42);
  EXPECT_EQ(capture.last(), "event_manager(12): warning: count 3\n");

  // Another channel with the warning channel's handler: the text lands in the
  // same capture, formatted by the other channel's format.
  ErrorRecord other;
  other.format = "%s:%ld:%s";
  other.handler = warningRecord.handler;
  EXPECT_EQ(reportAt(other, "b", 9, "y"), 42);
  EXPECT_EQ(capture.last(), "b:9:y");
  EXPECT_EQ(activeErrorRecord, &warningRecord);
}

TEST(Report, NullHandlerDropsTheReport) {
  ReportCapture capture;
  warningRecord.handler = nullptr;  // the capture puts the saved handler back
  EXPECT_EQ(reportWarning("a", 1, "dropped"), 0);
  EXPECT_TRUE(capture.empty());
}

TEST(Report, LongMessagesAndLinesAreCutAt999) {
  ReportCapture capture;
  std::string message(1500, 'm');
  reportWarning("a", 7, "%s", message.c_str());
  const std::string& line = capture.last();
  EXPECT_EQ(line.size(), 999u);
  EXPECT_EQ(line.substr(0, 15), "a(7): warning: ");
  // Cut, the line still ends in the newline of its format, so that the
  // next report starts a line of its own.
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.substr(15, 983), std::string(983, 'm'));

  // The message alone is cut at 999 before the line is built around it.
  ErrorRecord bare;
  bare.format = "%s%ld%s";
  bare.handler = warningRecord.handler;
  reportAt(bare, "", 0, "%s", message.c_str());
  const std::string& bareLine = capture.last();
  EXPECT_EQ(bareLine.size(), 1000u - 1u);
  EXPECT_EQ(bareLine.substr(0, 1), "0");
  EXPECT_EQ(bareLine.substr(1), std::string(998, 'm'));
}

TEST(Report, DefaultWarningWritesToTheLogStream) {
  auto* log = new CaptureFile;
  File* previous = DebugLog::stream();
  previous->retain();
  DebugLog::setStream(log);
  EXPECT_EQ(log->referenceCount(), 2);
  EXPECT_EQ(reportWarning("uniform_heap", 71, "%s", "UniformHeap out of items\n"), 0);
  EXPECT_EQ(log->text, "uniform_heap(71): warning: UniformHeap out of items\n\n");
  // The message is an argument of "%s", never a format of its own.
  log->text.clear();
  reportWarning("a", 1, "%s", "100%d");
  EXPECT_EQ(log->text, "a(1): warning: 100%d\n");
  DebugLog::setStream(previous);
  previous->release();
  EXPECT_EQ(log->referenceCount(), 1);
  log->release();
}

TEST(DebugLog, SetStreamNullAndCurrent) {
  File* previous = DebugLog::stream();
  previous->retain();

  auto* log = new CaptureFile;
  DebugLog::setStream(log);
  DebugLog::setStream(log);  // the current stream stays current and alive
  EXPECT_EQ(DebugLog::stream(), log);
  EXPECT_EQ(log->referenceCount(), 2);

  DebugLog::setStream(nullptr);
  EXPECT_EQ(DebugLog::stream(), nullptr);
  EXPECT_EQ(log->referenceCount(), 1);
  // A warning with no log stream is still handled.
  EXPECT_EQ(reportWarning("a", 1, "nowhere"), 0);

  DebugLog::setStream(previous);
  previous->release();
  log->release();
}

TEST(DebugLog, DebugFileIsNeverDeletedByRelease) {
  DebugFile& file = DebugFile::instance();
  EXPECT_GE(file.referenceCount(), 2);
  EXPECT_EQ(file.className(), "DebugFile");
  EXPECT_EQ(file.size(), 0);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.seek(0), -1);
}

using ReportDeathTest = ::testing::Test;

// Standard output on a full disk: the bytes written are still buffered, and
// the flush that cannot write them says so. Run in a child, whose standard
// output can be spoilt.
TEST(ReportDeathTest, DebugFileFlushOnAFullDiskFails) {
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/full", "w", stdout)) std::_Exit(2);
        DebugFile& file = DebugFile::instance();
        file.write("lost\n", 5);
        std::_Exit(file.flush() == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A fatal error must end the process with a failure code, never with 0.
TEST(ReportDeathTest, DefaultFatalEndsTheProcessWithCode3) {
  EXPECT_EXIT(reportFatal("a", 7, "boom"), ::testing::ExitedWithCode(3), "");
}

// A log stream that reports another fatal error while the first one is being
// handled: the nested report returns 1 at once.
struct ReentrantLog : CaptureFile {
  std::int32_t write(const void* buffer, std::int32_t count) override {
    int nested = reportFatal("b", 2, "again");
    std::fprintf(stderr, "nested=%d\n", nested);
    return CaptureFile::write(buffer, count);
  }
};

TEST(ReportDeathTest, FatalInsideFatalReturnsOne) {
  EXPECT_EXIT(
      {
        DebugLog::setStream(new ReentrantLog);
        reportFatal("a", 7, "boom");
      },
      ::testing::ExitedWithCode(3), "nested=1");
}

}  // namespace
