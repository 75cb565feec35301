#pragma once
// What the keztool command tests share: the built program found through
// KEZ_BIN_DIR (the test skips without it), a fresh top folder in the
// temporary folder removed after the test, files written into it and read
// back, and a run of the program in that folder with its output, errors and
// exit status captured.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "tests/support/process_support.h"

namespace keztool_test {

struct ToolRun {
  int status = -1;  // the exit code; -1 when the program did not exit
  std::string out;
  std::string err;
};

class KeztoolTest : public testing::Test {
 protected:
  // The top folder's name starts with the prefix.
  explicit KeztoolTest(std::string prefix) : prefix_(std::move(prefix)) {}

  // A fixture's own SetUp calls this first and returns when IsSkipped().
  void SetUp() override {
    namespace fs = std::filesystem;
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool"))
      GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    tool_ = fs::path(bin) / "keztool";
    static std::atomic<int> counter{0};
    root_ = process_support::freshTempPath(prefix_ + std::to_string(counter++) + "_");
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  // keztool with the arguments (words for the shell, quoted as they need),
  // run in the top folder; its output and errors pass through the files
  // "out" and "err" there.
  ToolRun run(const std::string& arguments) const { return runInto(arguments, "out"); }
  // The same with standard output sent to /dev/full, where every write
  // fails as on a full disk; out stays empty.
  ToolRun runIntoFullDevice(const std::string& arguments) const { return runInto(arguments, "/dev/full"); }
  // The same started with standard output closed (the shell's ">&-"); out
  // stays empty.
  ToolRun runWithOutputClosed(const std::string& arguments) const { return runInto(arguments, "&-"); }

  // Writes the bytes as the file at the path below the top folder, making
  // the folders on the way.
  void put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The bytes of the file at the path below the top folder (none when it
  // cannot be read).
  std::string get(const std::string& relative) const { return process_support::readAll(root_ / relative); }

  std::filesystem::path tool_;
  std::filesystem::path root_;

 private:
  ToolRun runInto(const std::string& arguments, const std::string& output) const {
    using process_support::quoted;
    std::error_code ignored;
    std::filesystem::remove(root_ / "out", ignored);
    const std::string command =
        "cd " + quoted(root_) + " && " + quoted(tool_) + " " + arguments + " >" + output + " 2> err";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, process_support::readAll(root_ / "out"),
                   process_support::readAll(root_ / "err")};
  }

  std::string prefix_;
};

}  // namespace keztool_test
