// keztool's whole-file write: a file it replaces keeps its rights, and a
// name as long as the file system allows is written although the name of
// the aside file would be longer still.

#include "tools/keztool/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;

class WriteWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = process_support::freshTempPath("kez_whole_file_");
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The names in the folder, the one given excepted.
  std::size_t othersThan(const std::string& name) const {
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
      count += entry.path().filename() != name;
    return count;
  }

  fs::path folder_;
};

TEST_F(WriteWholeFile, AReplacedFileKeepsItsRights) {
  for (const mode_t mode : {0600u, 0700u, 0604u}) {
    SCOPED_TRACE(mode);
    const fs::path path = folder_ / "kept.txt";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(writeWholeFile(path.string(), "new", 3));
    EXPECT_EQ(process_support::readAll(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// Names of the longest length the file system takes, and a little shorter:
// the aside name made by adding ".tmp" would pass the limit, so it is made
// as long as the name itself. No aside file is left behind, and a file of
// the user's that bears the shortened aside name stays as it was.
TEST_F(WriteWholeFile, TakesNamesUpToTheFileSystemsLimit) {
  const long limit = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
  if (limit <= 8 || limit > 4096) GTEST_SKIP() << "no usable name limit: " << limit;
  const auto longest = static_cast<std::size_t>(limit);
  for (const std::size_t length : {longest, longest - 2, longest - 4}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const fs::path path = folder_ / name;
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(existed);
      if (existed) std::ofstream(path) << "old";
      bool opened = false;
      ASSERT_TRUE(writeWholeFile(path.string(), "written", 7, &opened));
      EXPECT_TRUE(opened);
      EXPECT_EQ(process_support::readAll(path), "written");
      EXPECT_EQ(othersThan(name), 0u);
    }
    fs::remove(path);
  }
  // The shortened aside name is taken: the next one is used.
  const std::string name(longest, 'm');
  const std::string taken = std::string(longest - 4, 'm') + ".tmp";
  std::ofstream(folder_ / taken) << "the user's";
  ASSERT_TRUE(writeWholeFile((folder_ / name).string(), "written", 7));
  EXPECT_EQ(process_support::readAll(folder_ / name), "written");
  EXPECT_EQ(process_support::readAll(folder_ / taken), "the user's");
  EXPECT_EQ(othersThan(name), 1u);
}

}  // namespace
