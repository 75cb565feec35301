// Termination signals become a close request that the main thread takes.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/base/close_request.h"

namespace {

// Puts back the process's own handling of the close signals after a test
// that installed the game's.
class CloseSignalsScope {
 public:
  CloseSignalsScope() {
    for (int i = 0; i < 3; ++i) sigaction(numbers[i], nullptr, &saved[i]);
  }
  ~CloseSignalsScope() {
    for (int i = 0; i < 3; ++i) sigaction(numbers[i], &saved[i], nullptr);
  }
  CloseSignalsScope(const CloseSignalsScope&) = delete;
  CloseSignalsScope& operator=(const CloseSignalsScope&) = delete;

 private:
  const int numbers[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved[3] {};
};

TEST(CloseRequest, IsTakenOnce) {
  EXPECT_FALSE(plat::takeCloseRequest());
  plat::requestClose();
  plat::requestClose();
  EXPECT_TRUE(plat::takeCloseRequest());
  EXPECT_FALSE(plat::takeCloseRequest());
}

// The signal is handled on a thread of the process other than the one that
// polls (a movie's decoder threads block no signal): the request reaches
// the polling thread while that thread runs on, with no other hand-over.
TEST(CloseRequest, ASignalHandledOnAnotherThreadReachesThePollingThread) {
  CloseSignalsScope scope;
  ASSERT_FALSE(plat::takeCloseRequest());
  plat::installCloseRequestSignals();
  std::thread other([] { raise(SIGTERM); });
  bool taken = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!taken && std::chrono::steady_clock::now() < deadline) taken = plat::takeCloseRequest();
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(plat::takeCloseRequest());
}

}  // namespace
