// Reads arbitrary bytes as each of the stored records of players and teams
// and the host's clock: "<Player>" with its "<Group Header>" and "<PInfoH>"
// records, "<Group Header>" alone, "<Team>" and "<SSG>". A record that
// reads writes back to bytes that read and write back the same, a read of a
// player never leaves it marked present, and a clock that reads ticks no
// more than a frame's worth at a time.
//
// The first byte chooses the record and whether the stream can tell its
// size (a reader must then bound its counts by reading, not by the size).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/team.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;
using fuzz::quiet;

// A record that read writes back to bytes that read into the same writing.
template <typename Record>
void stable(const Record& record) {
  Record again;
  fuzz::rereads(record, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = quiet;
  const std::uint8_t mode = data[0];
  const bool sized = (mode & 0x80) == 0;
  // The bytes after the mode, in a copy of their own size.
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
  BIStream input(false, fuzz::copyOver(bytes, rest.size(), sized));

  switch (mode & 3) {
    case 0: {
      Player player;
      if (player.read(input)) {
        check(player.setup.present == 0);
        check(player.setup.name[PlayerSetup::nameSize - 1] == 0);
        stable(player);
      }
      break;
    }
    case 1: {
      SelectionGroup group;
      if (group.read(input)) stable(group);
      break;
    }
    case 2: {
      Team team;
      if (team.read(input)) stable(team);
      break;
    }
    default: {
      Server server;
      const std::int32_t next = server.readClock(input);
      check(next == 0 || next == server.nextFrameTick);
      if (next != 0) {
        // A loaded clock never makes up ages of ticks in one frame.
        server.inGame = 1;
        const std::int32_t before = server.tickCount;
        server.advanceTicks(0.1f);
        check(server.tickCount - before <= 32);
      }
      break;
    }
  }
  return 0;
}
