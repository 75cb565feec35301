// Reads arbitrary bytes as the two records of the turns and the walk: an
// actor's saved path finder and a turn group's "CT" record. A record that
// reads writes back to bytes that read and write back the same; a path
// finder's current point lies on its path or walking is over.
//
// The first byte chooses the record (bit 0) and whether the stream can tell
// its size (bit 7: it cannot, so a reader must bound its counts by reading).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/actor/path_finder.h"
#include "game/world/turn_group.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr MapPoint walkerBox{2, 8, 2};

using fuzz::check;
using fuzz::quiet;

template <typename Record, typename Make>
void stable(const Record& record, Make&& make) {
  auto again = make();
  fuzz::rereads(record, *again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = quiet;
  const std::uint8_t mode = data[0];
  const bool sized = (mode & 0x80) == 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
  BIStream input(false, fuzz::copyOver(bytes, rest.size(), sized));

  if ((mode & 1) == 0) {
    const auto make = [] { return std::make_unique<PathFinder>(walkerBox, nullptr, false); };
    auto finder = make();
    if (finder->read(input)) {
      if (!finder->isFinished()) {
        bool onPath = false;
        for (const MapPoint& point : finder->path()) onPath = onPath || point == finder->currentPoint();
        check(onPath);
      }
      stable(*finder, make);
    } else {
      check(finder->isFinished() && finder->path().empty());
    }
  } else {
    const auto make = [] { return std::make_unique<TurnGroup>(); };
    auto group = make();
    if (group->read(input))
      stable(*group, make);
    else
      check(group->members.empty());
  }
  return 0;
}
