// The game's report handlers and its log stream: warnings are kept and
// logged, a fatal error is logged, shown and ends the process with code 3,
// and the debugger stream puts its text on standard error.

#include "main/report_handlers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gui/log_lines.h"
#include "engine/report/debug_file.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "main/win32_debug_stream.h"
#include "platform/base/process.h"
#include "tests/support/capture_file.h"
#include "tests/support/environment_scope.h"
#include "tests/support/process_support.h"

namespace {

TEST(Win32DebugStream, WritesToStandardError) {
  const struct {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"short text", "Done: fileManager.create()\n", "Done: fileManager.create()\n"},
      {"one piece stops at a zero byte", std::string("ab\0cd", 5), "ab"},
      {"1023 bytes in one piece", std::string(1023, 'a'), std::string(1023, 'a')},
      {"1024 bytes one by one", std::string(1024, 'b'), std::string(1024, 'b')},
      {"long text keeps every non-zero byte", std::string(600, 'c') + std::string(1, '\0') + std::string(600, 'd'),
       std::string(600, 'c') + std::string(600, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* stream = new Win32DebugStream;
    testing::internal::CaptureStderr();
    std::int32_t written = stream->write(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(shown, c.shown);
    stream->release();
  }
  Win32DebugStream stream;
  char buffer[4];
  EXPECT_EQ(stream.read(buffer, 4), 0);
  EXPECT_EQ(stream.seek(0), -1);
  EXPECT_EQ(stream.size(), -1);
  EXPECT_EQ(stream.tell(), -1);
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(stream.referenceCount(), 1);
}

class ReportHandlers : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = DebugLog::stream();
    if (saved_) saved_->retain();
    log_ = new CaptureFile;
    DebugLog::setStream(log_);
    logLines.clear();
  }
  void TearDown() override {
    DebugLog::setStream(saved_);
    if (saved_) saved_->release();
    log_->release();
    logLines.clear();
  }
  File* saved_ = nullptr;
  CaptureFile* log_ = nullptr;
};

TEST_F(ReportHandlers, WarningIsKeptAndLogged) {
  EXPECT_EQ(warningReportHandler("file(1): warning: one\n"), 0);
  EXPECT_EQ(warningReportHandler("100%s sure\n"), 0);
  ASSERT_EQ(logLines.size(), 2u);
  EXPECT_EQ(logLines[0], "file(1): warning: one\n");
  EXPECT_EQ(logLines[1], "100%s sure\n");
  EXPECT_EQ(log_->text, "file(1): warning: one\n100%s sure\n");
}

TEST_F(ReportHandlers, InstallMakesTheDebuggerStreamTheLog) {
  ErrorRecord::Handler fatal = fatalErrorRecord.handler;
  ErrorRecord::Handler warning = warningRecord.handler;
  installReportHandlers();
  EXPECT_EQ(fatalErrorRecord.handler, &fatalReportHandler);
  EXPECT_EQ(warningRecord.handler, &warningReportHandler);
  ASSERT_NE(DebugLog::stream(), nullptr);
  EXPECT_EQ(DebugLog::stream()->className(), "Win32DebugStream");
  // The log holds the only reference.
  EXPECT_EQ(DebugLog::stream()->referenceCount(), 1);

  testing::internal::CaptureStderr();
  reportWarning("main", 486, "%s", "kept");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "main(486): warning: kept\n");
  ASSERT_EQ(logLines.size(), 1u);
  fatalErrorRecord.handler = fatal;
  warningRecord.handler = warning;
}

TEST(ReportHandlersDeathTest, FatalShowsTheTextOnceAndEndsWithCode3) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Never a box in a test run; later tests see the driver they had.
  EnvironmentScope environment;
  environment.set("SDL_VIDEODRIVER", "dummy");
  // Nor a crash log in the user's folders.
  environment.set("KEZ_LOG_DIR", nullptr);
  environment.set("XDG_STATE_HOME", nullptr);
  environment.set("HOME", nullptr);
  const std::string text = "main(488): **fatal error**: gone\n";
  // Without a box the player reads the text once on standard error, then
  // the closing line, whether the log stream went there (the game's own)
  // or elsewhere (none, or the default one on standard output).
  const std::string shown = text + "The game has stopped after a fatal error.\n";
  EXPECT_EXIT(
      {
        installReportHandlers();
        fatalReportHandler(text.c_str());
      },
      testing::ExitedWithCode(plat::exitFatal), testing::Eq(shown));
  EXPECT_EXIT(
      {
        DebugLog::setStream(nullptr);
        fatalReportHandler(text.c_str());
      },
      testing::ExitedWithCode(plat::exitFatal), testing::Eq(shown));
  EXPECT_EXIT(
      {
        DebugLog::setStream(&DebugFile::instance());
        fatalReportHandler(text.c_str());
      },
      testing::ExitedWithCode(plat::exitFatal), testing::Eq(shown));
}

// A run ended by a fatal error leaves the crash log of that run: the
// warnings kept, then the fatal text, in place of an earlier run's lines.
TEST(ReportHandlersDeathTest, FatalWritesTheCrashLogOfThisRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dying child runs this body again from its start: it takes the
  // folder its parent made, which it finds in its environment.
  const char* made = std::getenv("KEZ_LOG_DIR");
  const std::filesystem::path folder =
      made != nullptr && std::string(made).find("kez_fatal_log_") != std::string::npos
          ? std::filesystem::path(made)
          : process_support::freshTempPath("kez_fatal_log_");
  std::filesystem::create_directories(folder);
  const std::filesystem::path log = folder / "kez_log.txt";
  std::ofstream(log, std::ios::binary) << "\"an earlier run's warning\"\r\n";
  EnvironmentScope environment;
  environment.set("SDL_VIDEODRIVER", "dummy");
  environment.set("KEZ_LOG_DIR", folder.c_str());
  EXPECT_EXIT(
      {
        DebugLog::setStream(nullptr);
        logLines = {"options_seam(32): warning: kept\n"};
        fatalReportHandler("language(119): **fatal error**: Failed to parse: gui/gui_text.txt\n");
      },
      testing::ExitedWithCode(plat::exitFatal), "");
  EXPECT_EQ(process_support::readAll(log),
            "\"options_seam(32): warning: kept\"\r\n"
            "\"language(119): **fatal error**: Failed to parse: gui/gui_text.txt\"\r\n");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST(ReportHandlersDeathTest, SecondFatalReturnsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        beginFatalReport();
        int result = fatalReportHandler("again\n");
        std::_Exit(result == 1 ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
