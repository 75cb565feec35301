// Reads a map section "<mapManager>" from arbitrary bytes as a mission load
// does, then uses it as the scene does: group states and values asked and
// set with the indices the placements carry, the groups aged, a search over
// the whole map. A section that reads whole is written back, reads the same
// and writes the same bytes again.
//
// The first byte chooses whether the stream can tell its size (bit 7).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/map_search.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "tests/fuzz/map_fuzz.h"

using map_fuzz::check;

namespace {

class Progress : public Status {
 public:
  using Status::setProgress;
  // Scaled against 1000 (version 50), or plain counts (older versions):
  // never going back either way.
  void setProgress(std::int32_t done, std::int32_t total) override {
    check(done >= last);
    if (total == 1000) check(done <= 200);
    last = done;
  }
  std::int32_t last = 0;
};

class CountingSearch : public MapSearch {
 public:
  using MapSearch::MapSearch;
  void visit(MapObjectCore* object) override {
    check(object != nullptr);
    ++visits;
  }
  std::size_t visits = 0;
};

std::size_t placementCount(const MapManager& map) {
  std::size_t n = 0;
  for (const MapRegion* region : map.grid) n += region ? region->placements.size() : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  std::vector<std::uint8_t> bytes(size > 0 ? data + 1 : data, data + size);

  MapManager map;
  bool read = false;
  {
    BIStream in(false, map_fuzz::fileOver(bytes.data(), bytes.size(), (choice & 0x80) != 0));
    Progress progress;
    read = map.read(in, &progress, 0, 200, 1000);
    check(!read || !in.failed());
  }
  check(map.grid.size() <= MapManager::maxRegions);
  check(map.tileNames.size() == map.tiles.size() || !read);
  check(map.groupValues.size() == map.groups.size() || !read);
  // A section that fails leaves nothing of itself: no regions, no groups,
  // the none entries alone.
  if (!read)
    check(map.grid.empty() && map.groups.empty() && map.tileNames.size() == 1 && map.tiles.size() == 1);

  // The scene's use of the groups, with the indices of the file.
  for (const MapRegion* region : map.grid) {
    if (!region) continue;
    for (const MapObjectCore* p : region->placements) {
      map.getGroupState(p->groupA, true);
      map.getGroupState(p->groupC, false);
      map.getGroupValue(p->auxValue);
      if (p->groupA != 0) map.setGroupState(p->groupA, 1, true, true);
      map.setGroupState(p->groupC, 2, false, false);
      map.setGroupValue(p->auxValue, 0);
      map.tileHasNoVolume(p->tileIndex);
    }
  }
  for (std::size_t g = 0; g < map.groups.size() && g < 64; ++g)
    map.setGroupState(static_cast<std::uint16_t>(g), 6, true, true);
  map.tickGroups();
  map.resetGroupValues();
  CountingSearch all(MapBox{-100, -10, -100, 100000, 300, 100000});
  map.search(all);

  if (read) {
    const std::size_t placements = placementCount(map);
    auto* out = new StringFile;
    {
      BOStream writer(true, out);
      check(map.write(writer, nullptr, 0, 200, 1000));
    }
    auto* again = new StringFile(out->string());
    BIStream in(false, again);
    MapManager copy;
    check(copy.read(in, nullptr, 0, 200, 1000));
    check(copy.grid.size() == map.grid.size());
    check(placementCount(copy) == placements);
    check(copy.tileNames.size() == map.tileNames.size());
    check(copy.groups.size() == map.groups.size());
    check(copy.groupSlots.size() == map.groupSlots.size());
    // Nothing is lost or moved on the way: the copy writes the same bytes.
    auto* outAgain = new StringFile;
    {
      BOStream writer(true, outAgain);
      check(copy.write(writer, nullptr, 0, 200, 1000));
    }
    check(outAgain->string() == out->string());
    outAgain->release();
    out->release();
  }
  return 0;
}
