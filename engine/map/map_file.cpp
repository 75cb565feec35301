// The map section of mission files: MapManager::read, readOld and write,
// and the group record.

#include "engine/map/map_file.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/status.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const source = "map/map_file";

constexpr std::int32_t stringBytes = 4;

// Reads every region of the grid; told(done) hears the placements read so
// far after each. False when the stream fails.
template <typename Told>
bool readRegions(BIStream& stream, const std::vector<MapRegion*>& grid, Told told) {
  // Measured once for every region's count (on a file on disk each
  // measure asks the system); the file does not change while it is read.
  const std::int32_t fileSize = stream.fileSize();
  std::uint64_t done = 0;
  for (MapRegion* region : grid) {
    region->read(stream, fileSize);
    if (stream.failed()) return false;
    done += region->placements.size();
    told(done);
  }
  return true;
}

// A count list of int32 values: the count the bytes left can hold, then
// each value until the first failed read.
void readList(BIStream& stream, std::vector<std::int32_t>& list) {
  std::uint32_t count = 0;
  stream >> count;
  if (stream.failed()) return;
  const std::int64_t left = stream.bytesLeft();
  if (left >= 0 && std::int64_t{count} * 4 > left) {
    reportWarning(source, __LINE__, "Map group list of %u entries holds only %lld bytes", count,
                  static_cast<long long>(left));
    stream.setState(Stream::fail);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t value = 0;
    stream >> value;
    if (stream.failed()) return;
    list.push_back(value);
  }
}

void writeList(BOStream& stream, const std::vector<std::int32_t>& list) {
  stream << static_cast<std::uint32_t>(list.size());
  for (std::int32_t value : list) stream << value;
}

// A colour of the section; one with a channel that is not a finite number
// takes the map's default instead: the lighting sums these colours into
// every corner and the light level at every entity, and one such channel
// makes all of them that.
void readColour(BIStream& stream, ColorVector& colour, const ColorVector& fallback) {
  stream >> colour.r >> colour.g >> colour.b;
  if (stream.failed() || (std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b)))
    return;
  reportWarning(source, __LINE__, "Map colour (%g, %g, %g) is not a finite colour: (%g, %g, %g) taken",
                static_cast<double>(colour.r), static_cast<double>(colour.g), static_cast<double>(colour.b),
                static_cast<double>(fallback.r), static_cast<double>(fallback.g),
                static_cast<double>(fallback.b));
  colour = fallback;
}

void writeColour(BOStream& stream, const ColorVector& colour) { stream << colour.r << colour.g << colour.b; }

MapBox readBox(BIStream& stream) {
  MapBox box;
  stream >> box.x0 >> box.y0 >> box.z0 >> box.x1 >> box.y1 >> box.z1;
  return box;
}

void writeBox(BOStream& stream, const MapBox& box) {
  stream << box.x0 << box.y0 << box.z0 << box.x1 << box.y1 << box.z1;
}

// A limits coordinate in map units, truncated toward zero.
std::int32_t mapUnits(float worldUnits) { return truncateSaturated(worldUnits * 4.0f); }

// base + truncate(done / total × range); a total of 0 has nothing left to
// do: the whole range, as has a stored total that fell short of the
// placements read.
std::int32_t scaledProgress(std::int32_t base, std::int32_t range, std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done >= total) return clampToInt32(__int128{base} + range);
  const double part = static_cast<double>(done) / static_cast<double>(total) * static_cast<double>(range);
  return clampToInt32(__int128{base} + static_cast<__int128>(std::trunc(part)));
}

// A section's stored bounds moved to the origin, as the reader takes them:
// in 64 bits, since the extents of a damaged box need not fit 32. False
// when they do not.
bool originBounds(const MapBox& stored, MapBox& origin) {
  const std::int64_t width = std::int64_t{stored.x1} - stored.x0;
  const std::int64_t height = std::int64_t{stored.y1} - stored.y0;
  const std::int64_t depth = std::int64_t{stored.z1} - stored.z0;
  const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fits(width) || !fits(height) || !fits(depth)) return false;
  origin = MapBox{0,
                  0,
                  0,
                  static_cast<std::int32_t>(width),
                  static_cast<std::int32_t>(height),
                  static_cast<std::int32_t>(depth)};
  return true;
}

// The number of regions the reader builds for a section's bounds, or -1
// when it refuses them; range gets the cells of its grid.
std::int64_t regionsReadFor(const MapBox& bounds, MapManager::CellRange& range) {
  MapBox origin;
  if (!originBounds(bounds, origin) || !MapManager::cellRangeOf(origin, range)) return -1;
  const std::int64_t regions = MapManager::cellCountOf(range);
  return regions <= MapManager::maxRegions ? regions : -1;
}

}  // namespace

// --- MapGroup

bool MapGroup::read(BIStream& stream, std::int32_t version) {
  children.clear();
  auxList.clear();
  stream >> name;
  if (version > 7) {
    readList(stream, children);
    readList(stream, auxList);
  }
  state = 0;
  previousState = 1;
  holdTimer = 0;
  return !stream.failed();
}

bool MapGroup::write(BOStream& stream) const {
  stream << name;
  writeList(stream, children);
  writeList(stream, auxList);
  return !stream.failed();
}

// --- The section.

bool MapManager::readTileNames(BIStream& stream) {
  tileNames.clear();
  std::uint32_t count = 0;
  stream >> count;
  if (stream.failed()) return false;
  if (count == 0 || count > maxTileNames) {
    reportWarning(source, __LINE__, "Map section with %u tile names refused (1 to %u)", count, maxTileNames);
    stream.setState(Stream::fail);
    return false;
  }
  const std::int64_t left = stream.bytesLeft();
  if (left >= 0 && std::int64_t{count} * stringBytes > left) {
    reportWarning(source, __LINE__, "Map section with %u tile names holds only %lld bytes", count,
                  static_cast<long long>(left));
    stream.setState(Stream::fail);
    return false;
  }
  tileNames.resize(count);
  for (String& name : tileNames) {
    stream >> name;
    if (stream.failed()) break;
  }
  releaseTiles();
  tiles.resize(count, nullptr);
  tiles[0] = new Tile;
  return !stream.failed();
}

void MapManager::readTileRecords(BIStream& stream) {
  notePlacementChange();
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    tiles[i] = new Tile;
    tiles[i]->read(stream);
    if (stream.failed()) return;
  }
}

void MapManager::readTileFiles() {
  notePlacementChange();
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    tiles[i] = new Tile;
    BIStream file = openTileFile(static_cast<std::uint32_t>(i));
    // A tile whose file does not open stays empty.
    if (!file.failed()) tiles[i]->read(file);
  }
}

bool MapManager::readGrid(BIStream& stream) {
  deleteRegions();
  const MapBox stored = readBox(stream);
  std::uint32_t regionCount = 0;
  stream >> regionCount;
  if (stream.failed()) return false;
  MapBox origin;
  const bool built = originBounds(stored, origin) && setBounds(origin) && cellCount() <= maxRegions;
  if (!built) {
    reportWarning(source, __LINE__, "Map bounds (%d, %d, %d, %d, %d, %d) give no region grid", stored.x0,
                  stored.y0, stored.z0, stored.x1, stored.y1, stored.z1);
    stream.setState(Stream::fail);
    return false;
  }
  if (std::int64_t{regionCount} != cellCount()) return false;
  return buildGrid();
}

bool MapManager::read(BIStream& stream, Status* progress, std::int32_t base, std::int32_t range,
                      std::int32_t maximum) {
  BinaryHeader header;
  header.read(stream);
  if (header.tag != "<mapManager>" || header.version < 1 || header.version > sectionVersion) {
    reportWarning(source, __LINE__, "Unknown tile file type");
    stream.setState(Stream::fail);
    return false;
  }
  if (header.version < sectionVersion) return readOld(header, stream, progress, sectionVersion);
  const KeptByFailedRead kept = keptByFailedRead();
  if (readCurrentSection(stream, header.version, progress, base, range, maximum)) return true;
  return emptyAfterFailedRead(kept);
}

MapManager::KeptByFailedRead MapManager::keptByFailedRead() const {
  return KeptByFailedRead{ambient, sunColour, limits, bounds, extent, cellRange};
}

bool MapManager::emptyAfterFailedRead(const KeptByFailedRead& kept) {
  deleteRegions();
  releaseTiles();
  releaseSprites();
  enterNoneEntries();
  groups.clear();
  groupValues.clear();
  groupSlots.clear();
  ambient = kept.ambient;
  sunColour = kept.sunColour;
  limits = kept.limits;
  bounds = kept.bounds;
  extent = kept.extent;
  cellRange = kept.cellRange;
  // The renderer's caches hold pictures of the tile numbers that went.
  if (render_ != nullptr) render_->purge();
  return false;
}

bool MapManager::readCurrentSection(BIStream& stream, std::int32_t version, Status* progress,
                                    std::int32_t base, std::int32_t range, std::int32_t maximum) {
  readColour(stream, ambient, defaultAmbient);
  readColour(stream, sunColour, defaultSunColour);
  Vec3 skipped;
  stream >> skipped.x >> skipped.y >> skipped.z;
  const MapBox limitsBox = readBox(stream);
  if (stream.failed()) return false;
  setLimits(limitsBox);
  groupIndexWarned_ = false;

  if (!readTileNames(stream)) return false;
  readTileRecords(stream);
  releaseSprites();
  enterNoneSprite();
  std::uint32_t total = 0;
  stream >> total;
  if (stream.failed() || !readGrid(stream)) return false;
  const bool read = readRegions(stream, grid, [&](std::uint64_t done) {
    if (progress) progress->setProgress(scaledProgress(base, range, done, total), maximum);
  });
  if (!read) return false;
  clearGroups();
  readGroups(stream, version);
  return !stream.failed();
}

bool MapManager::readOld(const BinaryHeader& header, BIStream& stream, Status* progress, std::int32_t) {
  const KeptByFailedRead kept = keptByFailedRead();
  if (readOldSection(header.version, stream, progress)) return true;
  return emptyAfterFailedRead(kept);
}

bool MapManager::readOldSection(std::int32_t version, BIStream& stream, Status* progress) {
  if (version >= 12) {
    readColour(stream, ambient, defaultAmbient);
    readColour(stream, sunColour, defaultSunColour);
    Vec3 skipped;
    stream >> skipped.x >> skipped.y >> skipped.z;
    if (version >= 18) {
      const MapBox limitsBox = readBox(stream);
      if (stream.failed()) return false;
      setLimits(limitsBox);
    }
  } else {
    // These sections store no colours. The map keeps its members from one
    // mission to the next (the daylight fades them during play), and every
    // entity's light level sums them: such a map starts from the colours a
    // new map has, not from whatever the game before left.
    ambient = defaultAmbient;
    sunColour = defaultSunColour;
  }
  groupIndexWarned_ = false;
  if (!readTileNames(stream)) return false;
  if (version >= 12) {
    readTileRecords(stream);
  } else {
    readTileFiles();
  }
  releaseSprites();
  enterNoneSprite();
  std::uint32_t total = 1;
  if (version >= 16) stream >> total;
  if (stream.failed() || !readGrid(stream)) return false;
  const bool read = readRegions(stream, grid, [&](std::uint64_t done) {
    if (progress)
      progress->setProgress(clampToInt32(static_cast<__int128>(done)), clampToInt32(__int128{total}));
  });
  if (!read) return false;
  clearGroups();
  if (version >= 7) {
    readGroups(stream, version);
  } else {
    // These sections store no groups and no slots: the map has none, not
    // the values and slots of the map read before, which a write would put
    // into this map's file.
    groupValues.clear();
    groupSlots.clear();
  }
  return !stream.failed();
}

bool MapManager::write(BOStream& stream, Status* progress, std::int32_t base, std::int32_t range,
                       std::int32_t maximum) {
  // The reader builds one region per cell of the bounds moved to the
  // origin and refuses any other count of regions. A grid of another size
  // (a map never read, or cleared) or away from the origin is written as
  // the reader's count of empty regions when it holds no placements; with
  // placements it cannot be written so that it reads back (away from the
  // origin, they would come back in the regions of other squares).
  CellRange rangeRead;
  const std::int64_t regions = regionsReadFor(bounds, rangeRead);
  const bool gridAsRead = regions == static_cast<std::int64_t>(grid.size()) && rangeRead == cellRange;
  if (!gridAsRead) {
    const bool empty = std::all_of(grid.begin(), grid.end(), [](const MapRegion* region) {
      return region == nullptr || region->placements.empty();
    });
    if (regions < 0 || !empty) {
      reportWarning(source, __LINE__, "Map of %zu regions cannot be written with bounds (%d, %d, %d, %d)",
                    grid.size(), bounds.x0, bounds.z0, bounds.x1, bounds.z1);
      return false;
    }
  }
  // A placement the reader would leave out is not written as if it were
  // kept.
  for (const MapRegion* region : grid) {
    if (!region) continue;
    for (const MapObjectCore* placement : region->placements) {
      if (!MapRegion::widerThanAnyTile(placement->box)) continue;
      const MapBox& b = placement->box;
      reportWarning(source, __LINE__,
                    "Map with a placement (%d, %d, %d, %d) wider than any tile cannot be written", b.x0, b.z0,
                    b.x1, b.z1);
      return false;
    }
  }
  // Tile indices are 16 bits: the reader refuses a table of more names.
  if (tileNames.size() > maxTileNames) {
    reportWarning(source, __LINE__, "Map of %zu tile names cannot be written (at most %u)", tileNames.size(),
                  maxTileNames);
    return false;
  }
  BinaryHeader("<mapManager>", sectionVersion).write(stream);
  writeColour(stream, ambient);
  writeColour(stream, sunColour);
  stream << sunDirection.x << sunDirection.y << sunDirection.z;
  writeBox(stream, MapBox{mapUnits(limits.x0), 128, mapUnits(limits.z0), mapUnits(limits.x1), 128,
                          mapUnits(limits.z1)});

  // A cleared map has lost even the none entry, and the reader refuses a
  // table without names: the none entry is written in its place.
  if (tileNames.empty()) {
    stream << std::uint32_t{1} << String();
  } else {
    stream << static_cast<std::uint32_t>(tileNames.size());
    for (const String& name : tileNames) stream << name;
  }
  for (std::size_t i = 1; i < tileNames.size(); ++i) {
    // A tile that failed to load is written as an all-zero record: a tile
    // without volume, which keeps the section readable.
    if (i < tiles.size() && tiles[i]) {
      tiles[i]->write(stream);
    } else {
      Tile().write(stream);
    }
  }

  std::uint64_t total = 0;
  for (const MapRegion* region : grid)
    if (region) total += region->placements.size();
  stream << static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
  if (progress) progress->setMessage("Writing...");

  writeBox(stream, bounds);
  stream << static_cast<std::uint32_t>(regions);
  std::uint64_t done = 0;
  for (std::int64_t i = 0; i < regions; ++i) {
    const MapRegion* region = gridAsRead ? grid[static_cast<std::size_t>(i)] : nullptr;
    if (region) {
      region->write(stream);
      done += region->placements.size();
    } else {
      // A cell without a region reads back as an empty one.
      MapRegion(nullptr, MapPoint{}).write(stream);
    }
    if (progress) progress->setProgress(scaledProgress(base, range, done, total), maximum);
  }
  writeGroups(stream);
  return !stream.failed();
}
