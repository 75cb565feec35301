// The crash log: its line format, where it is written, its rights, and
// standard error when it cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/log_lines.h"
#include "main/crash_log.h"
#include "platform/entry/crash_log_file.h"
#include "platform/file/file_faults.h"
#include "tests/support/environment_scope.h"
#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;

using process_support::readAll;

// Checks the crash log in two stages: first the line format that writeLogLines produces in a
// StringFile in memory, then crashLogPath and dumpLog against real files in a temporary folder.
// The later tests take their input from process-wide state, the global logLines that the fixture
// fills and three environment variables, so each sets that state up before its call. What dumpLog
// did is then read back from the file, its mode bits or the captured standard error.
TEST(CrashLog, LineFormat) {
  const struct {
    const char* name;
    std::vector<String> lines;
    std::string written;
  } cases[] = {
      {"no lines", {}, ""},
      {"one trailing line feed dropped", {"main(486): warning: gone\n"}, "\"main(486): warning: gone\"\r\n"},
      {"no line feed", {"plain"}, "\"plain\"\r\n"},
      {"empty lines skipped", {"", "a\n", ""}, "\"a\"\r\n"},
      {"only one line feed dropped", {"two\n\n"}, "\"two\n\"\r\n"},
      {"a lone line feed leaves an empty quote", {"\n"}, "\"\"\r\n"},
      {"percent signs and quotes are written as they are", {"100%s \"x\"\n"}, "\"100%s \"x\"\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* file = new StringFile;
    writeLogLines(*file, c.lines);
    String got = file->string();
    // The length is passed along, so a zero byte in the output would show up as a difference
    // instead of ending the comparison early.
    EXPECT_EQ(std::string(got.text(), got.length()), c.written);
    file->release();
  }
}

class CrashLogFile : public testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps the folders of test runs going on at the same time apart.
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("kez_crash_log_" + std::to_string(random()));
    fs::create_directories(folder_);
    // The empty entry in the middle must leave no trace: the dumps below expect two quoted lines
    // from these three.
    logLines = {"main(486): warning: gone\n", "", "second"};
  }
  void TearDown() override {
    logLines.clear();
    // With an error code, remove_all reports a failed removal there instead of throwing out of
    // TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
  EnvironmentScope environment_;
};

TEST_F(CrashLogFile, PathFromTheEnvironment) {
  // The table keeps only the c_str() pointer, so this string has to outlive the loop.
  const std::string home = (folder_ / "home").string();
  const struct {
    const char* name;
    const char* logDir;
    const char* stateHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"KEZ_LOG_DIR first", "/var/tmp/x", "/state", home.c_str(), "/var/tmp/x/kez_log.txt"},
      {"KEZ_LOG_DIR with a slash", "/var/tmp/x/", nullptr, nullptr, "/var/tmp/x/kez_log.txt"},
      {"XDG_STATE_HOME", nullptr, "/state", home.c_str(), "/state/kez/kez_log.txt"},
      {"relative XDG_STATE_HOME is ignored", nullptr, "state", home.c_str(), home + "/.local/state/kez/kez_log.txt"},
      {"HOME", nullptr, nullptr, home.c_str(), home + "/.local/state/kez/kez_log.txt"},
      {"nothing", nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three variables are set in every pass, since a value left from the previous case or from
    // the user's shell could win over the one under test.
    environment_.set("KEZ_LOG_DIR", c.logDir);
    environment_.set("XDG_STATE_HOME", c.stateHome);
    environment_.set("HOME", c.home);
    EXPECT_EQ(plat::crashLogPath(), c.expected);
  }
}

TEST_F(CrashLogFile, WrittenPrivateInAFolderItMakes) {
  // KEZ_LOG_DIR comes first in the lookup and would hide XDG_STATE_HOME.
  environment_.set("KEZ_LOG_DIR", nullptr);
  environment_.set("XDG_STATE_HOME", (folder_ / "state").c_str());
  dumpLog();
  fs::path log = folder_ / "state" / "kez" / "kez_log.txt";
  EXPECT_EQ(readAll(log), "\"main(486): warning: gone\"\r\n\"second\"\r\n");
  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  // The mask strips the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((folder_ / "state" / "kez").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An older, wider log is emptied and made private.
  chmod(log.c_str(), 0644);
  // The new text is shorter on purpose: 9 bytes over the earlier 38, so a log that was overwritten
  // but not emptied would still end in old text.
  logLines = {"third\n"};
  dumpLog();
  EXPECT_EQ(readAll(log), "\"third\"\r\n");
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Where the crash log cannot be written, its lines go to standard error
// after one line that names the log and what stood in the way: the player
// would otherwise look for them in a log that is not there, or is old.
TEST_F(CrashLogFile, StandardErrorWhenTheLogCannotBeWritten) {
  fs::path target = folder_ / "elsewhere.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before any
  // dump runs.
  std::ofstream(target) << "untouched";
  fs::create_directories(folder_ / "linked");
  fs::create_symlink(target, folder_ / "linked" / "kez_log.txt");
  fs::create_directories(folder_ / "fifo");
  // Opening a FIFO for writing normally blocks until a reader comes, and none does here: a dump
  // that waited would hang the test.
  ASSERT_EQ(mkfifo((folder_ / "fifo" / "kez_log.txt").c_str(), 0600), 0);
  std::ofstream(folder_ / "notafolder") << "file";

  const std::string linked = (folder_ / "linked").string();
  const std::string fifo = (folder_ / "fifo").string();
  const std::string notAFolder = (folder_ / "notafolder").string();
  // Unlike the other three, this folder is not made beforehand, so the dump gets as far as writing
  // before it fails.
  const std::string full = (folder_ / "full").string();
  const std::string lines = "\"main(486): warning: gone\"\r\n\"second\"\r\n";
  const struct {
    const char* name;
    const char* logDir;
    bool failWrites;
    std::string heading;
  } cases[] = {
      {"a symbolic link is not followed", linked.c_str(), false,
       "The crash log " + linked + "/kez_log.txt could not be written: a symbolic link stands in its place"},
      {"a FIFO is refused without waiting", fifo.c_str(), false,
       "The crash log " + fifo + "/kez_log.txt could not be written: it is not a regular file"},
      {"the folder is a file", notAFolder.c_str(), false,
       "The crash log " + notAFolder + "/kez_log.txt could not be written: " + notAFolder +
           " is not a folder"},
      {"a log the disk cannot take", full.c_str(), true,
       "The crash log " + full + "/kez_log.txt could not be written: the disk did not take it all"},
      {"no folder named", nullptr, false,
       "The crash log could not be written: neither KEZ_LOG_DIR, XDG_STATE_HOME nor HOME names a folder for "
       "it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    environment_.set("KEZ_LOG_DIR", c.logDir);
    environment_.set("XDG_STATE_HOME", nullptr);
    environment_.set("HOME", nullptr);
    plat::fileFaults().failWrites = c.failWrites ? 1 : 0;
    testing::internal::CaptureStderr();
    dumpLog();
    // Reset right after the dump, so that the fault cannot reach the next case.
    plat::fileFaults().failWrites = 0;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.heading + "; its lines follow.\n" + lines);
    // A log the disk cut short is not left to be read as whole.
    if (c.failWrites) {
      EXPECT_FALSE(fs::exists(fs::path(c.logDir) / "kez_log.txt"));
    }
  }
  // A dump that had followed the link would have replaced this text.
  EXPECT_EQ(readAll(target), "untouched");

  // With no line to keep, nothing is lost and nothing is said.
  logLines = {""};
  // This folder made the dump complain in the loop, so silence now can only come from having no
  // lines.
  environment_.set("KEZ_LOG_DIR", notAFolder.c_str());
  testing::internal::CaptureStderr();
  dumpLog();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
