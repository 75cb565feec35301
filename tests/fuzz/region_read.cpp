// Reads a "<region>" record from arbitrary bytes into a region of a small
// map, then uses it as the game does: searches by box and by segment over
// the whole map, writes it back and reads that again, and reads a region
// once more over the first to leave no sub-cell pointing at what it held.
//
// The first byte chooses the region of a 3 × 3 grid (with a negative
// origin among them) and whether the stream can tell its size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/map_search.h"
#include "engine/map/placement_record.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "tests/fuzz/map_fuzz.h"

namespace {

using map_fuzz::check;

// Counts what the walk hands over; checks each object is a live one.
class CountingSearch : public MapSearch {
 public:
  using MapSearch::MapSearch;
  void visit(MapObjectCore* object) override {
    check(object != nullptr);
    check(object->isPlaced());
    ++visits;
    if (admits(object)) ++admitted;
  }
  std::size_t visits = 0;
  std::size_t admitted = 0;
};

// The stored bytes of the placements, sorted: the far-depth sort leaves
// equal depths in any order.
std::vector<std::string> recordsOf(const MapRegion& region) {
  std::vector<std::string> records;
  for (const MapObjectCore* p : region.placements) {
    std::uint8_t bytes[PlacementRecord::size];
    PlacementRecord::fromObject(*p).toBytes(bytes);
    records.emplace_back(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::uint8_t* record = size > 0 ? data + 1 : data;
  const std::size_t recordSize = size > 0 ? size - 1 : 0;

  MapManager map;
  // The oldest formats drop placements of tiles without volume: tiles 1 to
  // 63 have some.
  map_fuzz::enterTiles(map, 63);
  map.setBounds(MapBox{-256, 0, -256, 512, 0, 512});
  check(map.buildGrid());
  MapRegion* region = map.grid[choice % map.grid.size()];

  std::vector<std::uint8_t> block(record, record + recordSize);
  File* file = map_fuzz::fileOver(block.data(), block.size(), (choice & 0x80) != 0);
  {
    // The stream takes over the file's first reference.
    BIStream in(false, file);
    region->read(in);
    // Never more placements than whole records could have come in.
    check(region->placements.size() <= recordSize / 27 + 1);
  }
  for (std::size_t i = 1; i < region->placements.size(); ++i)
    check(region->placements[i - 1]->screenBox.farDepth >= region->placements[i]->screenBox.farDepth);

  CountingSearch box(MapBox{-300, -10, -300, 600, 300, 600});
  map.search(box);
  const MapPoint o = region->origin;
  CountingSearch line(MapPoint{o.x - 20, 4, o.z + 3}, MapPoint{o.x + 270, 4, o.z + 200},
                      MapBox{o.x - 20, 0, o.z + 3, o.x + 271, 256, o.z + 201});
  map.search(line);
  CountingSearch straight(MapPoint{o.x, 4, o.z + 9}, MapPoint{o.x + 255, 4, o.z + 9},
                          MapBox{o.x, 0, o.z, o.x + 256, 256, o.z + 16});
  map.search(straight);

  // What was read writes back to a record that reads the same.
  auto* out = new StringFile;
  {
    BOStream writer(true, out);
    region->write(writer);
    check(!writer.failed());
  }
  const String written = out->string();
  out->release();
  const std::vector<std::string> before = recordsOf(*region);
  auto* again = new StringFile(written);
  {
    BIStream in(false, again);
    region->read(in);
    check(!in.failed());
  }
  check(recordsOf(*region) == before);

  // Read over once more: nothing may point at the placements it dropped.
  static const char emptyRegion[] =
      "<region>\0"
      "8\0\0\0\0\0";
  auto* empty = new StringFile(String::fromBytes(emptyRegion, 15));
  {
    BIStream in(false, empty);
    region->read(in);
  }
  CountingSearch after(MapBox{-300, -10, -300, 600, 300, 600});
  map.search(after);
  check(after.visits == 0);
  return 0;
}
