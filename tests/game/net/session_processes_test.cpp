// Whole networked games between processes of their own over 127.0.0.1,
// joined through Client::runJoinGame or launched by the lobby stand-in
// through Client::runLobbyLaunched: each side runs the game_peer program, and what each saved at the same
// tick is compared byte for byte (no checksum travels; this is the
// lockstep check across processes).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder the two peers share, gone at the end.
class SharedFolder {
 public:
  SharedFolder() {
    std::random_device random;
    for (;;) {
      path_ = fs::temp_directory_path() / ("kez_game_peer_" + std::to_string(random()));
      if (fs::create_directory(path_)) break;
    }
  }
  ~SharedFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// How the two processes meet: the join screen's own host and an address,
// or a launch each prepared through the lobby stand-in.
struct Meeting {
  const char* name;
  const char* host;
  const char* guest;
};

class SessionProcesses : public testing::TestWithParam<Meeting> {};

TEST_P(SessionProcesses, BothReachTheMissionAndSaveTheSameGameAtTheSameTick) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "game_peer"))
    GTEST_SKIP() << "KEZ_BIN_DIR has no game_peer";
  const std::string program = process_support::quoted(fs::path(bin) / "game_peer");
  SharedFolder folder;
  const std::string shared = process_support::quoted(folder.path());
  process_support::ChildProcess host("exec " + program + " " + GetParam().host + " " + shared);
  ASSERT_TRUE(host.started());
  process_support::ChildProcess guest("exec " + program + " " + GetParam().guest + " " + shared);
  ASSERT_TRUE(guest.started());
  ASSERT_TRUE(guest.waitFor(90));
  EXPECT_EQ(guest.exitCode(), 0);
  ASSERT_TRUE(host.waitFor(90));
  EXPECT_EQ(host.exitCode(), 0);

  // Both saved the game at the same tick, and what lockstep promises is the
  // same byte for byte: the tick, the seed, the generator and every entity.
  // (The saved games also hold what each peer keeps for itself: the World
  // frames it ran, its view and its own player's current member.)
  const std::string hostState = process_support::readAll(folder.path() / "host.state");
  const std::string guestState = process_support::readAll(folder.path() / "join.state");
  ASSERT_GT(hostState.size(), 12u);
  EXPECT_TRUE(hostState == guestState);
  for (const char* name : {"host.sav", "join.sav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(process_support::readAll(folder.path() / name).substr(0, 8), std::string("<world>\0", 8));
  }
  const int finalTick = std::atoi(process_support::readAll(folder.path() / "final").c_str());
  EXPECT_GE(finalTick, 400);
  std::int32_t savedTick = 0;
  std::memcpy(&savedTick, hostState.data(), 4);
  EXPECT_EQ(savedTick, finalTick);

  // The guest's recording of the game, played back through
  // Client::playRecording by a process of its own, reaches the same state
  // at the same tick.
  ASSERT_FALSE(process_support::readAll(folder.path() / "join.rep").empty());
  process_support::ChildProcess viewer("exec " + program + " replay " + shared);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(viewer.waitFor(90));
  EXPECT_EQ(viewer.exitCode(), 0);
  const std::string replayed = process_support::readAll(folder.path() / "replay.state");
  ASSERT_FALSE(replayed.empty());
  EXPECT_TRUE(replayed == guestState);
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionProcesses,
                         testing::Values(Meeting{"Joined", "host", "join"},
                                         Meeting{"LobbyLaunched", "lobby-host", "lobby-join"}),
                         [](const testing::TestParamInfo<Meeting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
