// Standard streams the process was started without: each closed one is
// reopened on the null device, so the next file the program opens does not
// take its place. Run in a child process, which may close its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

#include "platform/entry/entry.h"

namespace {

bool onNullDevice(int descriptor) {
  struct stat null {
  }, open{};
  return ::stat("/dev/null", &null) == 0 && ::fstat(descriptor, &open) == 0 && S_ISCHR(open.st_mode) &&
         open.st_rdev == null.st_rdev;
}

// Closes the given streams in a child, calls openStandardStreams, opens a
// file, and exits 0 when every closed stream is on the null device, was
// told as closed (and no other was), and the file took a descriptor above
// them.
int closedStreamsInChild(const std::vector<int>& closed) {
  pid_t child = ::fork();
  if (child == 0) {
    for (int descriptor : closed) ::close(descriptor);
    plat::ClosedStandardStreams told;
    if (!plat::openStandardStreams(&told)) ::_exit(1);
    bool expected[3] = {false, false, false};
    for (int descriptor : closed) {
      if (!onNullDevice(descriptor)) ::_exit(2);
      expected[descriptor] = true;
    }
    if (told.input != expected[0] || told.output != expected[1] || told.error != expected[2]) ::_exit(4);
    int file = ::open("/dev/null", O_RDONLY);
    ::_exit(file > 2 ? 0 : 3);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(OpenStandardStreams, ReopensEachClosedStreamOnTheNullDevice) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    EXPECT_EQ(closedStreamsInChild(closed), 0);
  }
}

TEST(OpenStandardStreams, LeavesOpenStreamsAsTheyAre) {
  struct stat before {
  }, after{};
  ASSERT_EQ(::fstat(2, &before), 0);
  EXPECT_TRUE(plat::openStandardStreams());
  plat::ClosedStandardStreams told;
  EXPECT_TRUE(plat::openStandardStreams(&told));
  EXPECT_FALSE(told.input || told.output || told.error);
  ASSERT_EQ(::fstat(2, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
