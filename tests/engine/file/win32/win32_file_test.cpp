/*
 * Runs the descriptor-backed file and the memory-mapped one against files in a temporary tree,
 * checking the answers of the calls and what the tree holds afterwards. Descriptors come from
 * plat::openFile; Win32File takes one in its constructor, Win32MmapFile through open, which can
 * fail. The file objects are made with new and given up with release, and contents are read back
 * from the tree only after that. Mapping failures are brought about by the mode, an empty file, a
 * bad descriptor or the settings in plat::fileFaults().
 */
#include "engine/file/win32/win32_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/file/win32/win32_mmap_file.h"
#include "platform/file/disk_file.h"
#include "platform/file/file_faults.h"
#include "platform/file/memory_map.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

using disk_test::readAll;
using disk_test::TempTree;
using disk_test::WarningCapture;

TEST(Win32File, WrapsTheDescriptor) {
  TempTree tree;
  int fd = plat::openFile(tree.path("f.bin").c_str(), 3);
  ASSERT_GE(fd, 0);
  auto* file = new Win32File(fd);
  EXPECT_EQ(file->className(), "Win32File");
  EXPECT_EQ(file->write("hello world", 11), 11);
  EXPECT_EQ(file->tell(), 11);
  EXPECT_EQ(file->size(), 11);
  EXPECT_EQ(file->seek(6), 6);
  EXPECT_EQ(file->seekRelative(-2), 4);
  // From place 4 only 7 of the 11 bytes are left, so a request for 16 answers 7. The zeroed array
  // supplies the terminator that EXPECT_STREQ needs.
  char buffer[16] = {};
  EXPECT_EQ(file->read(buffer, 16), 7);
  EXPECT_STREQ(buffer, "o world");
  EXPECT_EQ(file->seekFromEnd(-5), 6);
  EXPECT_EQ(file->seek(-1), -1);
  EXPECT_EQ(file->flush(), 0);
  file->release();
  EXPECT_EQ(tree.read("f.bin"), "hello world");
}

TEST(Win32File, ASeekBeyondTheIntRangeLeavesTheFileWhereItWas) {
  constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
  enum From { current, end };
  struct Case {
    const char* what;
    std::int32_t place;
    From from;
    std::int32_t offset;
  };
  // All three sums pass the 32-bit maximum: 5 + intMax, 11 + intMax and intMax + 1.
  const Case cases[] = {
      {"on from the place", 5, current, intMax},
      {"on from the end", 5, end, intMax},
      {"one past the last place", intMax, current, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    int fd = plat::openFile(tree.path("f.bin").c_str(), 3);
    ASSERT_GE(fd, 0);
    auto* file = new Win32File(fd);
    ASSERT_EQ(file->write("hello world", 11), 11);
    // A place past the end is accepted, so the third case can start at intMax in a file of 11
    // bytes.
    ASSERT_EQ(file->seek(c.place), c.place);
    EXPECT_EQ(c.from == current ? file->seekRelative(c.offset) : file->seekFromEnd(c.offset), -1);
    EXPECT_EQ(file->tell(), c.place);
    // The next write lands where the file stood (only tried there: a write
    // beyond the range would make a file of 2 GiB).
    const bool inside = file->tell() == 5 && c.place == 5;
    if (inside) {
      EXPECT_EQ(file->write("_", 1), 1);
    }
    file->release();
    // Place 5 holds the space between the words, so an unmoved file turns exactly that byte into
    // the underscore.
    if (inside) {
      EXPECT_EQ(tree.read("f.bin"), "hello_world");
    }
  }
}

TEST(Win32File, WithoutADescriptorEverythingFails) {
  auto* file = new Win32File(-1);
  char buffer[4];
  EXPECT_EQ(file->read(buffer, 4), -1);
  EXPECT_EQ(file->write(buffer, 4), -1);
  EXPECT_EQ(file->seek(0), -1);
  EXPECT_EQ(file->size(), -1);
  EXPECT_EQ(file->tell(), -1);
  EXPECT_EQ(file->flush(), -1);
  file->release();
}

TEST(Win32MmapFile, ServesTheWholeFileFromTheMapping) {
  TempTree tree;
  tree.write("data.bin", "mapped bytes");
  int fd = plat::openFile(tree.path("data.bin").c_str(), 1);
  ASSERT_GE(fd, 0);
  auto* file = new Win32MmapFile;
  ASSERT_TRUE(file->open(fd, 9));
  EXPECT_EQ(file->className(), "Win32MmapFile");
  EXPECT_EQ(file->descriptor(), fd);
  EXPECT_EQ(file->size(), 12);
  EXPECT_EQ(readAll(file), "mapped bytes");
  EXPECT_EQ(file->seek(7), 7);
  // readAll starts at the current place: 12 - 7 leaves the 5 bytes of the last word.
  EXPECT_EQ(readAll(file), "bytes");
  // The view is read-only.
  EXPECT_EQ(file->seek(0), 0);
  EXPECT_EQ(file->write("X", 1), -1);
  // No fileClose(fd) follows a successful open, unlike the failing cases in the next test, where
  // the caller still holds the descriptor and closes it.
  file->release();
  EXPECT_EQ(tree.read("data.bin"), "mapped bytes");
}

TEST(Win32MmapFile, FailuresWarnAndLeaveTheDescriptorToTheCaller) {
  TempTree tree;
  tree.write("data.bin", "some bytes");
  tree.write("empty.bin", "");
  struct Case {
    const char* name;
    const char* file;
    std::uint32_t mode;
    int injectedStep;  // 0: no injected failure
    const char* warning;
  };
  const Case cases[] = {
      {"write", "data.bin", 10, 0,
       "win32_mmap_file(32): warning: Memory mapped write currently unsupported\n"},
      {"read and write", "data.bin", 11, 0,
       "win32_mmap_file(32): warning: Memory mapped write currently unsupported\n"},
      {"empty file", "empty.bin", 9, 0, "win32_mmap_file(49): warning: Failed CreateFileMapping()\n"},
      {"mapping object", "data.bin", 9, plat::mapStepObject,
       "win32_mmap_file(49): warning: Failed CreateFileMapping()\n"},
      {"view", "data.bin", 9, plat::mapStepView, "win32_mmap_file(64): warning: Failed MapViewOfFile()\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = plat::openFile(tree.path(c.file).c_str(), 1);
    ASSERT_GE(fd, 0);
    // The faults are global state, set just before the open they are meant for; cases with step 0
    // fail by their mode or their file alone.
    if (c.injectedStep) {
      plat::fileFaults().failMaps = 1;
      plat::fileFaults().failMapStep = c.injectedStep;
    }
    WarningCapture warnings;
    auto* file = new Win32MmapFile;
    EXPECT_FALSE(file->open(fd, c.mode));
    file->release();
    // Back at 0, the injected failure has been used up and cannot spill into the next case.
    EXPECT_EQ(plat::fileFaults().failMaps, 0);
    EXPECT_EQ(warnings.texts(), std::vector<std::string>({c.warning}));
    // Releasing the failed file did not close the caller's descriptor.
    char buffer[4];
    EXPECT_EQ(plat::fileSeek(fd, 0, plat::seekStart), 0);
    // The empty file has nothing to read, so 0 is its good answer; the other gives the 4 bytes
    // asked for.
    EXPECT_EQ(plat::fileRead(fd, buffer, 4), std::string(c.file) == "empty.bin" ? 0 : 4);
    plat::fileClose(fd);
  }
}

TEST(Win32MmapFile, ABadDescriptorHasNoHandle) {
  WarningCapture warnings;
  auto* file = new Win32MmapFile;
  EXPECT_FALSE(file->open(-1, 9));
  file->release();
  // The handle warning stands alone: open gives up before it tries to map anything.
  EXPECT_EQ(warnings.texts(),
            std::vector<std::string>({"win32_mmap_file(25): warning: _getOsfhandle() failed\n"}));
}

}  // namespace
