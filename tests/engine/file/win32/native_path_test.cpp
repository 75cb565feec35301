/*
 * Checks how engine paths turn into native ones, which names count as drives or network shares,
 * and how a path is found on disk whatever its letter case. The first tests compare plain strings
 * in tables; the lookup tests write real files into a TempTree, and the ones that keep both
 * "b.txt" and "B.TXT" need a file system that tells the two apart. The directory cache is watched
 * through the counter and the settle time in plat::fileFaults(), which the whole process shares.
 */
#include "platform/file/native_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/file/file_faults.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

using disk_test::TempTree;

TEST(NativePath, EnginePathsBecomeNativePaths) {
  struct Case {
    const char* root;
    std::string path;
    bool accepted;
    const char* native;
  };
  const Case cases[] = {
      {"/r/", "a/b.txt", true, "/r/a/b.txt"},
      {"/r/", "a\\b.txt", true, "/r/a/b.txt"},
      {"/r\\data\\", "x", true, "/r/data/x"},
      {"/r/", "", true, "/r/"},
      {"", "", true, "."},
      {"", "rel/x", true, "rel/x"},
      // Absolute paths are the system's own; the root does not apply.
      {"/r/", "/abs/x", true, "/abs/x"},
      {"/r/", "\\abs\\x", true, "/abs/x"},
      {"c:/games/", "/abs/x", true, "/abs/x"},
      // Drives and network shares do not exist here.
      {"/r/", "c:/x", false, ""},
      {"/r/", "C:x", false, ""},
      {"/r/", "/c:/kez_log.txt", false, ""},
      {"/r/", "\\D:\\x", false, ""},
      {"/r/", "\\\\server\\share\\x", false, ""},
      {"/r/", "//server/share/x", false, ""},
      {"c:/games/", "x", false, ""},
      {"\\\\server\\share\\", "x", false, ""},
      {"/r/", std::string("a\0b", 3), false, ""},
      // Names that only look like drives are ordinary.
      {"/r/", "ab:/x", true, "/r/ab:/x"},
      {"/r/", "1:/x", true, "/r/1:/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " + " + c.path);
    // A marker, so that a refusal is also seen to leave out alone: for "c:/x" the answer is false
    // and out still reads "untouched".
    std::string out = "untouched";
    EXPECT_EQ(plat::toNativePath(c.root, c.path, out), c.accepted);
    EXPECT_EQ(out, c.accepted ? std::string(c.native) : std::string("untouched"));
  }
}

TEST(NativePath, LongPathsPassUntilTheSystemLimit) {
  // Each turn adds 10 characters, so the loop ends at exactly 600, with a trailing '/' that must
  // survive as well.
  std::string longPath;
  while (longPath.size() < 600) longPath += "component/";
  std::string out;
  EXPECT_TRUE(plat::toNativePath("/r/", longPath, out));
  EXPECT_EQ(out, "/r/" + longPath);
  // 5000 characters exceed Linux's PATH_MAX of 4096.
  std::string tooLong(5000, 'x');
  EXPECT_FALSE(plat::toNativePath("/r/", tooLong, out));
}

TEST(NativePath, DriveAndNetworkTests) {
  EXPECT_TRUE(plat::isDrivePath("c:"));
  EXPECT_TRUE(plat::isDrivePath("Z:\\x"));
  // A separator ahead of the letter does not hide the drive, while two letters before the colon,
  // as in "cc:", make an ordinary name.
  EXPECT_TRUE(plat::isDrivePath("/c:/x"));
  EXPECT_FALSE(plat::isDrivePath("/c"));
  EXPECT_FALSE(plat::isDrivePath("cc:"));
  EXPECT_FALSE(plat::isDrivePath(""));
  EXPECT_TRUE(plat::isNetworkPath("\\\\a"));
  EXPECT_TRUE(plat::isNetworkPath("/\\a"));
  EXPECT_FALSE(plat::isNetworkPath("/a"));
}

TEST(NativePath, LookupIgnoresLetterCaseComponentByComponent) {
  TempTree tree;
  tree.write("Data/Gui/Back.ZAR", "zar");
  tree.write("Data/readme", "r");
  const std::string root = tree.path();
  struct Case {
    std::string path;
    // Excuses the last component alone: "/data/nowhere/new.txt" still fails, because "nowhere" is
    // in the middle.
    bool allowMissingLast;
    bool found;
    std::string result;
  };
  // Components that exist take the spelling on disk, a missing last one keeps the caller's:
  // "/data/gui/new.txt" becomes "/Data/Gui/new.txt". With a separator after it, "back.zar" exists
  // but is no folder, so even allowMissingLast does not let it pass.
  const Case cases[] = {
      {"/data/gui/back.zar", false, true, "/Data/Gui/Back.ZAR"},
      {"/DATA/GUI/BACK.zar", false, true, "/Data/Gui/Back.ZAR"},
      {"/Data/Gui/Back.ZAR", false, true, "/Data/Gui/Back.ZAR"},
      {"/data/README", false, true, "/Data/readme"},
      {"/data/gui/new.txt", true, true, "/Data/Gui/new.txt"},
      {"/data/gui/new.txt", false, false, ""},
      {"/data/nowhere/new.txt", true, false, ""},
      {"/data/gui/./back.zar", false, true, "/Data/Gui/./Back.ZAR"},
      // A trailing separator asks for a folder, and is kept.
      {"/data/gui/", false, true, "/Data/Gui/"},
      {"/DATA//", false, true, "/Data//"},
      {"/data/gui/new/", true, true, "/Data/Gui/new/"},
      {"/data/gui/back.zar/", false, false, ""},
      {"/data/gui/back.zar/", true, false, ""},
      {"/data/readme//", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    EXPECT_EQ(plat::findIgnoringCase(root + c.path, c.allowMissingLast, out), c.found);
    if (c.found) {
      EXPECT_EQ(out, root + c.result);
    }
  }
}

TEST(NativePath, AmongSeveralCaseMatchesTheSmallestNameWins) {
  TempTree tree;
  tree.write("b.txt", "lower");
  tree.write("B.TXT", "upper");
  std::string out;
  ASSERT_TRUE(plat::findIgnoringCase(tree.path("b.Txt"), false, out));
  // The query "b.Txt" equals neither name, so byte order decides: 'B' (0x42) sorts before 'b'
  // (0x62). The result thus does not hang on the order in which the system lists the folder.
  EXPECT_EQ(out, tree.path("B.TXT"));
}

TEST(NativePath, SettledDirectoriesAreReadOnceUntilTheyChange) {
  TempTree tree;
  tree.write("Dir/File.txt", "x");
  plat::FileFaults& hooks = plat::fileFaults();
  const int savedSettle = hooks.directorySettleSeconds;
  // A failing ASSERT returns from the test at once; the destructor still puts the settle time back
  // for the tests that follow.
  struct Restore {
    int settle;
    ~Restore() { plat::fileFaults().directorySettleSeconds = settle; }
  } restore{savedSettle};

  // A recently changed directory is read at every lookup.
  std::string out;
  // The counter runs on through the process, so the test compares differences.
  int reads = hooks.directoryReads;
  ASSERT_TRUE(plat::findIgnoringCase(tree.path("Dir/file.TXT"), false, out));
  ASSERT_TRUE(plat::findIgnoringCase(tree.path("Dir/file.TXT"), false, out));
  EXPECT_EQ(hooks.directoryReads - reads, 2);

  // Once settled, it is read once.
  hooks.directorySettleSeconds = 0;
  reads = hooks.directoryReads;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(plat::findIgnoringCase(tree.path("Dir/file.TXT"), false, out));
    EXPECT_EQ(out, tree.path("Dir/File.txt"));
  }
  // A miss is answered from the remembered listing too: four lookups, one read.
  EXPECT_FALSE(plat::findIgnoringCase(tree.path("Dir/new.txt"), false, out));
  EXPECT_EQ(hooks.directoryReads - reads, 1);

  // A change to the directory is seen at the next lookup.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  tree.write("Dir/NEW.txt", "n");
  ASSERT_TRUE(plat::findIgnoringCase(tree.path("Dir/new.txt"), false, out));
  EXPECT_EQ(out, tree.path("Dir/NEW.txt"));
  // File times advance in coarse ticks; the pause puts the removal in a later tick than the last
  // read.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::filesystem::remove(tree.path("Dir/File.txt"));
  EXPECT_FALSE(plat::findIgnoringCase(tree.path("Dir/file.txt"), false, out));
  // One read once settled, one after NEW.txt appeared, one after File.txt went.
  EXPECT_EQ(hooks.directoryReads - reads, 3);
}

TEST(NativePath, TheNameAsWrittenWinsWhenItExists) {
  TempTree tree;
  tree.write("b.txt", "lower");
  tree.write("B.TXT", "upper");
  std::string out;
  // By byte order "B.TXT" would win here, but an exact match comes first.
  ASSERT_TRUE(plat::findIgnoringCase(tree.path("b.txt"), false, out));
  EXPECT_EQ(out, tree.path("b.txt"));
}

}  // namespace
