#include "engine/report/error_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/report/debug_file.h"
#include "engine/report/debug_log.h"

namespace {

// A log file that keeps what is written to it.
struct CaptureFile : File {
  std::int32_t read(void*, std::int32_t) override { return 0; }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    text.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return count;
  }
  std::int32_t size() override { return static_cast<std::int32_t>(text.size()); }
  std::int32_t tell() override { return size(); }
  std::string text;
};

std::string captured;
int captureHandler(const char* text) {
  captured = text;
  return 42;
}

// Swaps a channel's handler for the duration of a test.
class HandlerSwap {
 public:
  HandlerSwap(ErrorRecord& channel, ErrorRecord::Handler handler) : channel_(channel), saved_(channel.handler) {
    channel.handler = handler;
    captured.clear();
  }
  ~HandlerSwap() { channel_.handler = saved_; }

 private:
  ErrorRecord& channel_;
  ErrorRecord::Handler saved_;
};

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
    HandlerSwap swap(*c.channel, captureHandler);
    int result = c.channel == &warningRecord ? reportWarning("a", 7, "%s", "x") : reportFatal("a", 7, "%s", "x");
    EXPECT_EQ(result, 42);
    EXPECT_EQ(captured, c.expected);
    EXPECT_EQ(activeErrorRecord, c.channel);
    EXPECT_STREQ(c.channel->sourceFile, "a");
    EXPECT_EQ(c.channel->line, 7);
  }
}

TEST(Report, ReportUsesTheActiveChannelAndReportAtLeavesItAlone) {
  HandlerSwap swapWarning(warningRecord, captureHandler);
  activeErrorRecord = &warningRecord;
  warningRecord.sourceFile = "event_manager";
  warningRecord.line = 12;
  EXPECT_EQ(report("count %d", 3), 42);
  EXPECT_EQ(captured, "event_manager(12): warning: count 3\n");

  ErrorRecord other;
  other.format = "%s:%ld:%s";
  other.handler = captureHandler;
  EXPECT_EQ(reportAt(other, "b", 9, "y"), 42);
  EXPECT_EQ(captured, "b:9:y");
  EXPECT_EQ(activeErrorRecord, &warningRecord);
}

TEST(Report, NullHandlerDropsTheReport) {
  HandlerSwap swap(warningRecord, nullptr);
  EXPECT_EQ(reportWarning("a", 1, "dropped"), 0);
  EXPECT_TRUE(captured.empty());
}

TEST(Report, LongMessagesAndLinesAreCutAt999) {
  HandlerSwap swap(warningRecord, captureHandler);
  std::string message(1500, 'm');
  reportWarning("a", 7, "%s", message.c_str());
  EXPECT_EQ(captured.size(), 999u);
  EXPECT_EQ(captured.substr(0, 15), "a(7): warning: ");

  // The message alone is cut at 999 before the line is built around it.
  ErrorRecord bare;
  bare.format = "%s%ld%s";
  bare.handler = captureHandler;
  reportAt(bare, "", 0, "%s", message.c_str());
  EXPECT_EQ(captured.size(), 1000u - 1u);
  EXPECT_EQ(captured.substr(0, 1), "0");
  EXPECT_EQ(captured.substr(1), std::string(998, 'm'));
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
