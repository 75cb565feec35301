#include "engine/profile/profile_report_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/profile/profile.h"
#include "platform/clock/clock.h"
#include "platform/file/file_faults.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

std::uint64_t fixedCycles() { return 5; }

TEST(ProfileReportFile, WritesTheReportOrAnswersFalse) {
  // A folder of this run's own: runs of both builds, or of one build twice,
  // may go side by side.
  const disk_test::TempTree dir;
  plat::setCycleSource(fixedCycles);
  fileManager.setSearchPath(dir.deviceRoot());
  {
    Profile section("written");
    EXPECT_TRUE(printProfileReportTo("report.txt"));
    const std::string text = dir.read("report.txt");
    EXPECT_NE(text.find("   0.00%  |              0   |  written\n"), std::string::npos);
    EXPECT_EQ(text.rfind("-----------------------------------------------------------------\n\n"),
              text.size() - 67);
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
}

}  // namespace
