// Whole networked games between processes of their own over 127.0.0.1,
// joined through Client::runJoinGame or launched by the lobby stand-in
// through Client::runLobbyLaunched: each side runs the game_peer program, and what each saved at the same
// tick is compared byte for byte (no checksum travels; this is the
// lockstep check across processes).

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/first_difference.h"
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

// A saved game inflated: its header and length word, and its body with the
// current member of every player zeroed.
struct PeerSavedGame {
  std::string head;
  std::string body;
  int currentMembers = 0;
};

bool readPeerSavedGame(const std::string& file, PeerSavedGame& out) {
  // "<world>" 0 "59" 0, the body's length, the zlib stream.
  const std::string header(
      "<world>\0"
      "59\0",
      11);
  const std::size_t headLength = header.size() + 4;
  if (file.size() < headLength || file.compare(0, header.size(), header) != 0) return false;
  out.head = file.substr(0, headLength);
  std::uint32_t length = 0;
  std::memcpy(&length, file.data() + header.size(), 4);
  out.body.assign(length, '\0');
  uLongf size = length;
  if (uncompress(reinterpret_cast<Bytef*>(out.body.data()), &size,
                 reinterpret_cast<const Bytef*>(file.data() + headLength),
                 static_cast<uLong>(file.size() - headLength)) != Z_OK ||
      size != length)
    return false;
  // A "<Player>" record ends with its setup record "<PInfoH>" (version 1,
  // 47 bytes after its header), the current member (u16 index, i16
  // serial), the second member and the trap frequency.
  const std::string setupHeader(
      "<PInfoH>\0"
      "1\0",
      11);
  const std::size_t setupLength = setupHeader.size() + 47;
  for (std::size_t at = out.body.find(setupHeader); at != std::string::npos;
       at = out.body.find(setupHeader, at + 1)) {
    const std::size_t member = at + setupLength;
    if (member + 4 > out.body.size()) return false;
    out.body.replace(member, 4, 4, '\0');
    ++out.currentMembers;
  }
  return true;
}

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
  const std::string hostState = process_support::readAll(folder.path() / "host.state");
  const std::string guestState = process_support::readAll(folder.path() / "join.state");
  ASSERT_GT(hostState.size(), 12u);
  EXPECT_TRUE(hostState == guestState);
  // And so are the whole saved games, but for one field: the current member
  // of each player, which the main game window sets for its own player
  // alone (the host's file names the host's member and none for the guest,
  // the guest's the other way round); it is the view of that peer, not
  // game state.
  PeerSavedGame saves[2];
  const char* names[2] = {"host.sav", "join.sav"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(readPeerSavedGame(process_support::readAll(folder.path() / names[i]), saves[i]));
  }
  EXPECT_TRUE(saves[0].head == saves[1].head);
  EXPECT_GE(saves[0].currentMembers, 3);
  EXPECT_EQ(saves[0].currentMembers, saves[1].currentMembers);
  EXPECT_EQ(firstDifferenceAt(saves[0].body, saves[1].body), std::string::npos);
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
