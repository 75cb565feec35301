#pragma once
// For tests that run the built programs (found in KEZ_BIN_DIR) as
// processes: a fresh folder holding "game", the folder the programs run in,
// and "logs", where the crash log goes. Skipped where KEZ_BIN_DIR has no
// game.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/process_support.h"

class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !std::filesystem::exists(std::filesystem::path(bin) / "kez"))
      GTEST_SKIP() << "KEZ_BIN_DIR has no kez";
    bin_ = bin;
    folder_ = process_support::freshTempPath("kez_process_");
    std::filesystem::create_directories(folder_ / "game");
    std::filesystem::create_directories(folder_ / "logs");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  // Writes the sample data tree into the game folder.
  void makeSampleData() {
    std::string command = process_support::quoted(bin_ / "keztool") + " sample-data " +
                          process_support::quoted(folder_ / "game") + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string crashLog() const { return process_support::readAll(folder_ / "logs" / "kez_log.txt"); }

  std::filesystem::path bin_;
  std::filesystem::path folder_;
};
