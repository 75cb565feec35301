#include "engine/profile/profile_report_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/profile/profile.h"
#include "platform/clock/clock.h"
#include "platform/file/file_faults.h"

namespace {

std::uint64_t fixedCycles() { return 5; }

TEST(ProfileReportFile, WritesTheReportOrAnswersFalse) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() /
                 ("kez_profile_report_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  plat::setCycleSource(fixedCycles);
  fileManager.setSearchPath((dir.string() + "/").c_str());
  {
    Profile section("written");
    EXPECT_TRUE(printProfileReportTo("report.txt"));
    std::ifstream in(dir / "report.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("   0.00%  |              0   |  written\n"), std::string::npos);
    EXPECT_EQ(text.str().rfind("-----------------------------------------------------------------\n\n"),
              text.str().size() - 67);
    EXPECT_FALSE(printProfileReportTo("no_such_folder/report.txt"));
    // A disk that takes none of it is no report written.
    plat::fileFaults().failWrites = 1;
    EXPECT_FALSE(printProfileReportTo("full.txt"));
    plat::fileFaults().failWrites = 0;
  }
  {
    // A report longer than the file's buffer: the disk refuses the first
    // write-out, in the middle of a line, and takes the rest. The line cut
    // there makes the report incomplete.
    std::vector<std::unique_ptr<Profile>> sections;
    for (int i = 0; i < 100; ++i) {
      sections.push_back(
          std::make_unique<Profile>(String::fromBytes(std::string(40, 'a' + i % 26).c_str(), 40)));
    }
    plat::fileFaults().failWrites = 1;
    EXPECT_FALSE(printProfileReportTo("cut.txt"));
    EXPECT_EQ(plat::fileFaults().failWrites, 0);
    plat::fileFaults().failWrites = 0;
  }
  plat::setCycleSource(nullptr);
  fs::remove_all(dir);
}

}  // namespace
