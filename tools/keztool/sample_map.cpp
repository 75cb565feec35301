#include "tools/keztool/sample_map.h"

#include <algorithm>
#include <string>

#include "engine/map/depth_order.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/sample_art.h"
#include "tools/keztool/sample_mission.h"

namespace {

constexpr const char* sampleMapPath = "maps/sample.map";

// Group numbers of the section.
constexpr std::uint16_t roofWest = 1;
constexpr std::uint16_t roofEast = 2;
// The slot the room's floor pieces name.
constexpr std::uint16_t floorSlot = 1;

class MapBuilder {
 public:
  explicit MapBuilder(const std::vector<SampleTile>& tiles) : tiles_(tiles) {
    map_.reset();
    map_.setBounds(MapBox{0, 0, 0, 512, 0, 512});
    map_.buildGrid();
  }

  // Places a tile with its min corner at (x, y, z).
  MapObject* place(const std::string& path, std::int32_t x, std::int32_t y, std::int32_t z) {
    const Tile* tile = findSampleTile(tiles_, path);
    if (!tile) return nullptr;
    PlacementRecord r;
    r.tileIndex = indexOf(path, *tile);
    r.flags = tile->flags;
    r.box = MapBox{x, y, z, x + tile->sizeX, y + tile->sizeY, z + tile->sizeZ};
    r.screenExtents =
        Rect(-tile->anchorX, -tile->anchorY, tile->width - tile->anchorX, tile->height - tile->anchorY);
    auto* placement = new MapObject;
    placement->initFromRecord(r);
    MapRegion* region = map_.regionAt(x >> 8, z >> 8);
    region->placements.push_back(placement);
    map_.fileInSubcells(placement);
    return placement;
  }

  MapManager& map() { return map_; }

 private:
  std::uint16_t indexOf(const std::string& path, const Tile& tile) {
    for (std::size_t i = 1; i < map_.tileNames.size(); ++i)
      if (map_.tileNames[i] == path.c_str()) return static_cast<std::uint16_t>(i);
    map_.tileNames.push_back(path.c_str());
    // The table holds its own copy of the record.
    auto* copy = new Tile;
    copy->setSize(tile.sizeX, tile.sizeY, tile.sizeZ);
    copy->flags = tile.flags;
    copy->anchorX = tile.anchorX;
    copy->anchorY = tile.anchorY;
    copy->width = tile.width;
    copy->height = tile.height;
    copy->kind = tile.kind;
    copy->surface = tile.surface;
    map_.tiles.push_back(copy);
    return static_cast<std::uint16_t>(map_.tileNames.size() - 1);
  }

  const std::vector<SampleTile>& tiles_;
  MapManager map_;
};

}  // namespace

namespace {

// The sample map; the mission's map has a door in the far wall, a step up
// onto the grass and an exit grid by the water besides. A refused section
// names the file that would hold it: the map file, or the mission.
std::string sampleMapBytes(const std::vector<SampleTile>& tiles, bool missionPieces) {
  MapBuilder b(tiles);
  MapManager& map = b.map();
  map.ambient = ColorVector{0.45f, 0.45f, 0.52f};
  map.sunColour = ColorVector{1.0f, 0.94f, 0.8f};
  // The limits lie inside the bounds: the edge of the map fades out there.
  map.setLimits(MapBox{32, 0, 32, 480, 0, 480});

  // The room: 4 × 4 stone floor tiles from (240, 240), walls along its far
  // sides, posts at the corners.
  for (std::int32_t x = 240; x < 272; x += 8)
    for (std::int32_t z = 240; z < 272; z += 8)
      if (MapObject* floor = b.place("tiles/floor_stone.til", x, 0, z)) floor->groupC = floorSlot;
  for (std::int32_t v = 240; v < 272; v += 8) {
    b.place(missionPieces && v == 248 ? "tiles/door.til" : "tiles/wall_x.til", v, 1, 272);
    b.place("tiles/wall_z.til", 272, 1, v);
  }
  if (missionPieces) {
    // One cell up from the grass it stands on.
    b.place("tiles/floor_stone.til", 232, 1, 256);
    b.place("tiles/exit_grid.til", 216, 0, 240);
    // The yard the Raiders patrol, grass from (320, 320) to (400, 400).
    for (std::int32_t x = 320; x < 400; x += 8)
      for (std::int32_t z = 320; z < 400; z += 8) b.place("tiles/floor_grass.til", x, 0, z);
    // The way between the room and the yard, round the room's walls: out
    // onto the grass in front, along it past the switch's door (a strip
    // below the door's line, where the walkway is one tile deep), east past
    // the room's corner and north into the yard by the Raiders' route door.
    for (std::int32_t x = 240; x < 336; x += 8)
      for (std::int32_t z = 224; z < 240; z += 8)
        if (x >= 272 || z < 232) b.place("tiles/floor_grass.til", x, 0, z);
    for (std::int32_t x = 320; x < 336; x += 8)
      for (std::int32_t z = 240; z < 320; z += 8) b.place("tiles/floor_grass.til", x, 0, z);
  }
  b.place("tiles/post.til", 272, 0, 272);
  b.place("tiles/post.til", 238, 0, 272);
  b.place("tiles/post.til", 272, 0, 238);
  // Inside, hidden while the roof stands: a ladder against the wall and a
  // crate.
  if (MapObject* ladder = b.place("tiles/ladder.til", 270, 1, 256)) ladder->auxValue = roofEast;
  if (MapObject* crate = b.place("tiles/crate.til", 242, 1, 262)) crate->auxValue = roofWest;
  // Grass and water in front of the room.
  for (std::int32_t v = 224; v < 272; v += 8) {
    b.place("tiles/floor_grass.til", v, 0, 232);
    b.place("tiles/floor_grass.til", 232, 0, v + 8);
  }
  b.place("tiles/water.til", 224, 0, 224);
  b.place("tiles/water.til", 216, 0, 232);
  // The roof: the west half (x below 256) is one group, the east half the
  // other; popping the west pops the east as its child.
  for (std::int32_t x = 240; x < 272; x += 8)
    for (std::int32_t z = 240; z < 272; z += 8)
      if (MapObject* roof = b.place("tiles/roof.til", x, 17, z)) roof->groupA = x < 256 ? roofWest : roofEast;

  map.groups.resize(3);
  map.groups[roofWest].name = "roof_west";
  map.groups[roofWest].children = {roofEast};
  map.groups[roofEast].name = "roof_east";
  map.groups[roofEast].auxList = {roofWest};
  map.groupValues.assign(map.groups.size(), 0);
  map.groupSlots.resize(2);
  map.groupSlots[floorSlot].name = "room_floor";

  // drawOrder: each placement's place in the map's far-depth order, from 1.
  std::vector<MapObjectCore*> all;
  for (MapRegion* region : map.grid)
    for (MapObjectCore* p : region->placements) all.push_back(p);
  std::stable_sort(all.begin(), all.end(), [](const MapObjectCore* a, const MapObjectCore* c) {
    return a->screenBox.farDepth > c->screenBox.farDepth;
  });
  for (std::size_t i = 0; i < all.size(); ++i) all[i]->drawOrder = static_cast<std::int32_t>(i + 1);
  for (MapRegion* region : map.grid) sortByFarKey(region->placements);

  return writtenBytes(missionPieces ? sampleMissionPath : sampleMapPath,
                      [&](BOStream& out) { return map.write(out, nullptr, 0, 200, 1000); });
}

}  // namespace

SampleFile sampleMapSection(const std::vector<SampleTile>& tiles) {
  return {sampleMapPath, sampleMapBytes(tiles, false)};
}

std::string sampleMissionMapSection(const std::vector<SampleTile>& tiles) {
  return sampleMapBytes(tiles, true);
}
