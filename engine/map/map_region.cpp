#include "engine/map/map_region.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include "engine/map/depth_order.h"
#include "engine/map/line_segment.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_search.h"
#include "engine/map/placement_record.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

const char* const regionSource = "map/map_region";

// The bytes of one placement record of a version before 8: the reader
// never allocates for more records than the bytes left can hold.
std::int64_t recordBytes(std::int32_t version) {
  if (version <= 2) return 2 + 3 + 2 + 1 + 3 + 16;
  std::int64_t bytes = 2 + 1 + 24 + 16 + (version >= 7 ? 2 : 1) + 2;
  if (version >= 4) bytes += 2;
  if (version >= 6) bytes += 2;
  if (version >= 5) bytes += 4;
  return bytes;
}

// The nodes of a region's n-th block: blocks double from 256 nodes up to
// 16384, so a region with little in it costs little.
std::size_t nodeBlockSize(std::size_t n) { return std::size_t{256} << std::min<std::size_t>(n, 6); }

// Records read in one block while the file cannot tell how much is left.
constexpr std::uint32_t blockRecords = 1024;
// Records read from the stream at a time.
constexpr std::uint32_t bufferRecords = 64;

}  // namespace

bool MapRegion::widerThanAnyTile(const MapBox& b) {
  return std::int64_t{b.x1} - b.x0 > size || std::int64_t{b.z1} - b.z0 > size;
}

MapRegion::MapRegion(MapManager* owner, const MapPoint& corner) : origin(corner), map(owner) {}

MapRegion::~MapRegion() { clear(); }

std::uint64_t MapRegion::nextListSerial() {
  static std::uint64_t counter = 0;
  return ++counter;
}

void MapRegion::clear() {
  if (map != nullptr && !map->pickList.objects.empty()) {
    // The pick list outlives its frame: it must not go on naming the
    // placements destroyed here.
    std::erase_if(map->pickList.objects, [this](const MapObjectCore* picked) {
      return std::find(placements.begin(), placements.end(), picked) != placements.end();
    });
  }
  for (MapObjectCore* placement : placements) {
    // Out of the sub-cells first (of this region and its neighbours): a
    // region read again must leave no list pointing at what it destroyed.
    if (map != nullptr) map->unfileFromSubcells(placement);
    if (!inPlacementBlock(placement)) delete static_cast<MapObject*>(placement);
  }
  placements.clear();
  // The blocks' placements go with their blocks.
  placementBlocks_.clear();
  // The entities' places in the list lapse with it; the entities are not
  // touched (some may be gone by now).
  listSerial_ = nextListSerial();
  entities.clear();
}

MapRegion::PlacementBlock::PlacementBlock(std::uint32_t capacity)
    : objects_(static_cast<MapObject*>(::operator new (std::size_t{capacity} * sizeof(MapObject)))) {}

MapRegion::PlacementBlock::PlacementBlock(PlacementBlock&& other) noexcept
    : objects_(other.objects_), count_(other.count_) {
  other.objects_ = nullptr;
  other.count_ = 0;
}

MapRegion::PlacementBlock::~PlacementBlock() {
  for (std::uint32_t i = 0; i < count_; ++i) objects_[i].~MapObject();
  ::operator delete(objects_);
}

MapObject* MapRegion::PlacementBlock::add(const std::uint8_t* records, std::uint32_t count) {
  MapObject* first = objects_ + count_;
  MapObject::makePlacements(first, records, count);
  count_ += count;
  return first;
}

bool MapRegion::PlacementBlock::holds(const MapObjectCore* placement) const {
  const std::less<const MapObjectCore*> before;
  const MapObjectCore* first = objects_;
  return !before(placement, first) && before(placement, first + count_);
}

bool MapRegion::inPlacementBlock(const MapObjectCore* placement) const {
  for (const PlacementBlock& block : placementBlocks_)
    if (block.holds(placement)) return true;
  return false;
}

const MapRegion::CellList& MapRegion::cell(std::int32_t index) const {
  static const CellList none;
  if (!cells_ || index < 0 || index >= cellCount) return none;
  return (*cells_)[static_cast<std::size_t>(index)];
}

MapRegion::CellList& MapRegion::writableCell(std::int32_t index) {
  if (!cells_) cells_ = std::make_unique<std::array<CellList, cellCount>>();
  return (*cells_)[static_cast<std::size_t>(index)];
}

MapRegion::CellNode* MapRegion::takeNode() {
  if (freeNodes_ != nullptr) {
    CellNode* node = freeNodes_;
    freeNodes_ = node->next;
    return node;
  }
  if (nodeCursor_ == nodeEnd_) return takeNodeFromNewBlock();
  return nodeCursor_++;
}

MapRegion::CellNode* MapRegion::takeNodeFromNewBlock() {
  const std::size_t n = nodeBlockSize(nodeBlocks_.size());
  nodeBlocks_.push_back(std::unique_ptr<CellNode[]>(new CellNode[n]));
  nodeCursor_ = nodeBlocks_.back().get();
  nodeEnd_ = nodeCursor_ + n;
  return nodeCursor_++;
}

void MapRegion::giveNode(CellNode* node) {
  node->object = nullptr;
  node->next = freeNodes_;
  freeNodes_ = node;
}

// Without nodes given back, and with room in the last block for every
// sub-cell of the range, the nodes are the next ones from the cursor, as
// takeNode would hand them out one by one: they are filed in one run.
// False, with nothing filed, where that does not hold.
inline bool MapRegion::fileFromCursor(CellList* cells, MapObjectCore* object, const CellRange& r) {
  const auto needed = static_cast<std::ptrdiff_t>(r.cx1 - r.cx0) * (r.cz1 - r.cz0);
  if (freeNodes_ != nullptr || nodeEnd_ - nodeCursor_ < needed) return false;
  CellNode* node = nodeCursor_;
  for (std::int32_t cx = r.cx0; cx < r.cx1; ++cx) {
    CellList* row = cells + cx * cellsPerSide;
    for (std::int32_t cz = r.cz0; cz < r.cz1; ++cz) {
      node->object = object;
      node->next = row[cz].head_;
      row[cz].head_ = node;
      ++node;
    }
  }
  nodeCursor_ = node;
  return true;
}

void MapRegion::fileObject(MapObjectCore* object, const MapBox& box) {
  const CellRange r = cellRange(box);
  if (!r.empty()) fileInCells(object, r);
}

void MapRegion::fileInCells(MapObjectCore* object, const CellRange& r) {
  CellList* cells = &writableCell(0);
  if (fileFromCursor(cells, object, r)) return;
  for (std::int32_t cx = r.cx0; cx < r.cx1; ++cx) {
    for (std::int32_t cz = r.cz0; cz < r.cz1; ++cz) {
      CellList& list = cells[cx * cellsPerSide + cz];
      CellNode* node = takeNode();
      node->object = object;
      node->next = list.head_;
      list.head_ = node;
    }
  }
}

void MapRegion::addEntity(MapEntity* entity, const MapBox& box) {
  fileObject(entity, box);
  // Listed once: a second filing replaces the first.
  dropLink(entity);
  entities.push_front(entity);
  entity->regionLinks.push_back(MapEntity::RegionLink{this, listSerial_, entities.begin()});
}

void MapRegion::dropLink(MapEntity* entity) {
  std::vector<MapEntity::RegionLink>& links = entity->regionLinks;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].region != this) continue;
    if (links[i].listSerial == listSerial_) entities.erase(links[i].at);
    links[i] = links.back();
    links.pop_back();
    return;
  }
}

MapRegion::CellNode* MapRegion::unlinkFirst(CellList& list, const MapObjectCore* object) {
  for (CellNode** link = &list.head_; *link != nullptr; link = &(*link)->next) {
    if ((*link)->object == object) {
      CellNode* found = *link;
      *link = found->next;
      return found;
    }
  }
  return nullptr;
}

void MapRegion::unfileObject(MapObjectCore* object, const MapBox& box) {
  if (!cells_) return;
  const CellRange r = cellRange(box);
  for (std::int32_t cx = r.cx0; cx < r.cx1; ++cx) {
    for (std::int32_t cz = r.cz0; cz < r.cz1; ++cz) {
      CellList& list = (*cells_)[static_cast<std::size_t>(cx * cellsPerSide + cz)];
      if (CellNode* found = unlinkFirst(list, object)) giveNode(found);
    }
  }
}

void MapRegion::moveEntity(MapEntity* entity, const MapBox& from, const MapBox& to) {
  const CellRange before = cellRangeInline(from), after = cellRangeInline(to);
  const auto covers = [](const CellRange& r, std::int32_t cx, std::int32_t cz) {
    return !r.empty() && cx >= r.cx0 && cx < r.cx1 && cz >= r.cz0 && cz < r.cz1;
  };
  if (cells_ && !before.empty() && before.cx0 == after.cx0 && before.cx1 == after.cx1 &&
      before.cz0 == after.cz0 && before.cz1 == after.cz1) {
    // Most steps stay in the same sub-cells: nothing leaves or joins, the
    // entity's node only moves to the front.
    for (std::int32_t cx = after.cx0; cx < after.cx1; ++cx)
      for (std::int32_t cz = after.cz0; cz < after.cz1; ++cz) {
        CellList& list = (*cells_)[static_cast<std::size_t>(cx * cellsPerSide + cz)];
        if (list.head_ != nullptr && list.head_->object == entity) continue;
        CellNode* node = unlinkFirst(list, entity);
        if (node == nullptr) node = takeNode();
        node->object = entity;
        node->next = list.head_;
        list.head_ = node;
      }
    frontOfEntities(entity);
    return;
  }
  if (cells_) {
    for (std::int32_t cx = before.cx0; cx < before.cx1; ++cx)
      for (std::int32_t cz = before.cz0; cz < before.cz1; ++cz) {
        if (covers(after, cx, cz)) continue;
        CellList& list = (*cells_)[static_cast<std::size_t>(cx * cellsPerSide + cz)];
        if (CellNode* found = unlinkFirst(list, entity)) giveNode(found);
      }
  }
  for (std::int32_t cx = after.cx0; cx < after.cx1; ++cx)
    for (std::int32_t cz = after.cz0; cz < after.cz1; ++cz) {
      CellList& list = writableCell(cx * cellsPerSide + cz);
      // Already first: taking it out and putting it back changes nothing.
      if (list.head_ != nullptr && list.head_->object == entity && covers(before, cx, cz)) continue;
      CellNode* node = covers(before, cx, cz) ? unlinkFirst(list, entity) : nullptr;
      if (node == nullptr) node = takeNode();
      node->object = entity;
      node->next = list.head_;
      list.head_ = node;
    }
  frontOfEntities(entity);
}

void MapRegion::frontOfEntities(MapEntity* entity) {
  for (MapEntity::RegionLink& link : entity->regionLinks) {
    if (link.region != this) continue;
    if (link.listSerial != listSerial_) break;
    // The list node moves to the front; the link's iterator stays valid.
    entities.splice(entities.begin(), entities, link.at);
    return;
  }
  dropLink(entity);
  entities.push_front(entity);
  entity->regionLinks.push_back(MapEntity::RegionLink{this, listSerial_, entities.begin()});
}

void MapRegion::removeEntity(MapEntity* entity, const MapBox& box) {
  unfileObject(entity, box);
  // The entity keeps its place in the list: no walk of the list, however
  // many entities the region holds.
  dropLink(entity);
}

// --- Reading and writing.

void MapRegion::read(BIStream& stream) { read(stream, stream.fileSize()); }

void MapRegion::read(BIStream& stream, std::int32_t fileSize) {
  clear();
  BinaryHeader header;
  header.read(stream);
  if (header.tag.compare("<region>") != 0 || header.version < 1 || header.version > version) {
    reportWarning(regionSource, __LINE__, "Unknown tile file type");
    stream.setState(Stream::fail);
    return;
  }
  keptOutOfOrder_ = false;
  leftOut_ = 0;
  if (header.version == version) {
    readCurrent(stream, fileSize);
  } else {
    readPlacements(stream, header.version, fileSize);
  }
  if (leftOut_ > 0)
    reportWarning(regionSource, __LINE__, "Region record with %u placements wider than any tile: left out",
                  leftOut_);
  // Stored in this order, as every map written by this reader is: the
  // order was checked as each placement arrived.
  if (keptOutOfOrder_) sortByFarKey(placements);
}

bool MapRegion::ownsSquare() const {
  // The map's cells are the regions' squares; floor division, as the map
  // finds the cell of a coordinate.
  const auto cellOf = [](std::int32_t v) {
    return v >= 0 ? std::int64_t{v} / size : -((-std::int64_t{v} + size - 1) / size);
  };
  return map != nullptr && map->regionAt(cellOf(origin.x), cellOf(origin.z)) == this;
}

bool MapRegion::keepPlacement(MapObject* placement, bool ownsSquare) {
  if (widerThanAnyTile(placement->box)) {
    ++leftOut_;
    return false;
  }
  if (!placements.empty() && furtherByFarKey(*placement, *placements.back())) keptOutOfOrder_ = true;
  placements.push_back(placement);
  if (map == nullptr) return true;
  // A box that starts in this square and ends in it, not empty along
  // either ground axis, covers this region alone: the map's walk over the
  // regions it covers would come here and nowhere else.
  const MapBox& b = placement->box;
  const std::int64_t xEnd = std::int64_t{origin.x} + size;
  const std::int64_t zEnd = std::int64_t{origin.z} + size;
  if (ownsSquare && b.x0 >= origin.x && b.x0 < b.x1 && b.x1 <= xEnd && b.z0 >= origin.z && b.z0 < b.z1 &&
      b.z1 <= zEnd) {
    // Offsets of 0 to 256 from the origin: the sub-cells cellRange finds,
    // without its clamps, never empty.
    const auto first = [](std::int32_t v, std::int32_t o) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v - o) / cellSize);
    };
    const auto end = [](std::int32_t v, std::int32_t o) {
      return static_cast<std::int32_t>((static_cast<std::uint32_t>(v - o) + cellSize - 1) / cellSize);
    };
    fileInCells(placement, CellRange{first(b.x0, origin.x), end(b.x1, origin.x), first(b.z0, origin.z),
                                     end(b.z1, origin.z)});
    map->notePlacementFiled();
    return true;
  }
  map->fileInSubcells(placement);
  return true;
}

void MapRegion::keepPlacements(MapObject* first, std::uint32_t count, bool ownsSquare) {
  // As keepPlacement for each in turn, with what it looks up for every
  // placement looked up once: a map read keeps tens of thousands.
  if (map == nullptr || !ownsSquare) {
    for (std::uint32_t i = 0; i < count; ++i) keepPlacement(first + i, ownsSquare);
    return;
  }
  CellList* cells = &writableCell(0);
  const std::int32_t ox = origin.x;
  const std::int32_t oz = origin.z;
  const std::int64_t xEnd = std::int64_t{ox} + size;
  const std::int64_t zEnd = std::int64_t{oz} + size;
  const MapObjectCore* last = placements.empty() ? nullptr : placements.back();
  for (std::uint32_t i = 0; i < count; ++i) {
    MapObject* placement = first + i;
    // Left in its block, which destroys it with the others.
    if (widerThanAnyTile(placement->box)) {
      ++leftOut_;
      continue;
    }
    if (last != nullptr && furtherByFarKey(*placement, *last)) keptOutOfOrder_ = true;
    last = placement;
    placements.push_back(placement);
    const MapBox& b = placement->box;
    if (!(b.x0 >= ox && b.x0 < b.x1 && b.x1 <= xEnd && b.z0 >= oz && b.z0 < b.z1 && b.z1 <= zEnd)) {
      map->fileInSubcells(placement);
      continue;
    }
    const auto u = [](std::int32_t v, std::int32_t o) { return static_cast<std::uint32_t>(v - o); };
    const CellRange r{static_cast<std::int32_t>(u(b.x0, ox) / cellSize),
                      static_cast<std::int32_t>((u(b.x1, ox) + cellSize - 1) / cellSize),
                      static_cast<std::int32_t>(u(b.z0, oz) / cellSize),
                      static_cast<std::int32_t>((u(b.z1, oz) + cellSize - 1) / cellSize)};
    if (!fileFromCursor(cells, placement, r)) fileInCells(placement, r);
  }
  if (count > 0) map->notePlacementFiled();
}

void MapRegion::readCurrent(BIStream& stream, std::int32_t fileSize) {
  std::uint32_t count = 0;
  stream >> count;
  if (stream.failed()) return;
  std::uint32_t readable = count;
  const std::int64_t left = stream.bytesLeft(fileSize);
  if (left >= 0 && std::int64_t{count} * std::int64_t{PlacementRecord::size} > left) {
    readable = static_cast<std::uint32_t>(left / static_cast<std::int64_t>(PlacementRecord::size));
    reportWarning(regionSource, __LINE__, "Region record of %u placements holds only %u", count, readable);
  }
  // In blocks when the file cannot tell its size, so that a count from a
  // damaged record never sizes an allocation on its own. The placements of
  // a block are made together: a map holds tens of thousands of them, read
  // and dropped together. The bytes come in through a buffer small enough
  // to stay in the cache while its records are made.
  const std::uint32_t step = left >= 0 ? std::max(readable, 1u) : blockRecords;
  const bool own = ownsSquare();
  std::uint8_t buffer[bufferRecords * PlacementRecord::size];
  for (std::uint32_t done = 0; done < readable;) {
    const std::uint32_t n = std::min(step, readable - done);
    placementBlocks_.emplace_back(n);
    PlacementBlock& block = placementBlocks_.back();
    placements.reserve(placements.size() + n);
    for (std::uint32_t i = 0; i < n;) {
      const std::uint32_t m = std::min(bufferRecords, n - i);
      stream.read(buffer, static_cast<std::int32_t>(m * PlacementRecord::size));
      // A short read keeps the records that arrived whole.
      const std::uint32_t whole =
          stream.failed() ? static_cast<std::uint32_t>(std::max(stream.count(), 0)) / PlacementRecord::size
                          : m;
      keepPlacements(block.add(buffer, whole), whole, own);
      if (stream.failed()) return;
      i += m;
    }
    done += n;
  }
  // The records the bytes could not hold: the record ends early.
  if (readable < count) stream.setState(Stream::end | Stream::fail);
}

void MapRegion::readPlacements(BIStream& stream, std::int32_t recordVersion, std::int32_t fileSize) {
  std::uint32_t count = 0;
  stream >> count;
  if (stream.failed()) return;
  std::uint32_t readable = count;
  const std::int64_t left = stream.bytesLeft(fileSize);
  const std::int64_t each = recordBytes(recordVersion);
  if (left >= 0 && std::int64_t{count} * each > left) {
    readable = static_cast<std::uint32_t>(left / each);
    reportWarning(regionSource, __LINE__, "Region record of %u placements holds only %u", count, readable);
  }
  const bool own = ownsSquare();
  for (std::uint32_t i = 0; i < readable; ++i) {
    auto* placement = new MapObject;
    placement->readRecord(stream, recordVersion, origin);
    // The record that failed is not used, nor anything after it.
    if (stream.failed()) {
      delete placement;
      return;
    }
    if (map != nullptr && map->tileHasNoVolume(placement->tileIndex)) {
      delete placement;
      continue;
    }
    if (!keepPlacement(placement, own)) delete placement;
  }
  if (readable < count) stream.setState(Stream::end | Stream::fail);
}

void MapRegion::write(BOStream& stream) const {
  BinaryHeader("<region>", version).write(stream);
  stream << static_cast<std::uint32_t>(placements.size());
  std::uint8_t bytes[PlacementRecord::size];
  for (const MapObjectCore* placement : placements) {
    PlacementRecord::fromObject(*placement).toBytes(bytes);
    stream.write(bytes, static_cast<std::int32_t>(sizeof bytes));
  }
}

// --- Searching.

bool MapRegion::visitCell(MapSearch& search, std::int32_t index) {
  for (MapObjectCore* object : cell(index)) search.visit(object);
  return search.done != 0;
}

void MapRegion::forgetStamps(std::uint32_t half, bool every) {
  if (cells_)
    for (const CellList& list : *cells_)
      for (MapObjectCore* object : list)
        if (object != nullptr) forgetOldStamp(*object, half, every);
  for (MapObjectCore* placement : placements) forgetOldStamp(*placement, half, every);
  for (MapEntity* entity : entities) forgetOldStamp(*entity, half, every);
}

void MapRegion::search(MapSearch& search) {
  // Heights count from 0 to 256 in every region.
  const MapBox& b = search.box;
  const std::int64_t ox = origin.x;
  const std::int64_t oy = origin.y;
  const std::int64_t oz = origin.z;
  if (!(b.x0 < ox + size && ox < b.x1 && b.y0 < oy + size && oy < b.y1 && b.z0 < oz + size && oz < b.z1))
    return;
  // Nothing was ever filed here.
  if (!cells_) return;
  if (search.useBox != 0) {
    walkBox(search);
  } else {
    walkSegment(search);
  }
}

void MapRegion::walkBox(MapSearch& search) {
  const CellRange r = cellRange(search.box);
  for (std::int32_t cx = r.cx0; cx < r.cx1; ++cx)
    for (std::int32_t cz = r.cz0; cz < r.cz1; ++cz)
      if (visitCell(search, cx * cellsPerSide + cz)) return;
}

void MapRegion::walkSegment(MapSearch& search) {
  const LineSegment whole{search.segment.start.x, search.segment.start.z, search.segment.end.x,
                          search.segment.end.z};
  // The cut to the region puts an end past its far edges on its last unit's
  // near side, at origin + 255; a steep line crossing that unit would lose
  // the stretch between 255 and 256. The line is walked as cut one unit
  // further, its points on the next region's first unit skipped; the plain
  // cut still decides whether the region is met and whether the line runs
  // along an axis here.
  LineSegment inside = whole;
  if (!inside.clipMeets(origin.x, origin.z, origin.x + size, origin.z + size)) return;
  LineSegment s = whole;
  s.clipMeets(origin.x, origin.z, origin.x + size + 1, origin.z + size + 1);
  // Straight along an axis: the walk covers the search's box instead.
  if (inside.x0 == inside.x1 || inside.y0 == inside.y1 || s.x0 == s.x1 || s.y0 == s.y1) {
    walkBox(search);
    return;
  }
  // The midpoint line walk along the major axis (z when it is longer).
  const bool majorZ = std::abs(std::int64_t{s.y1} - s.y0) > std::abs(std::int64_t{s.x1} - s.x0);
  std::int32_t major0 = majorZ ? s.y0 : s.x0;
  std::int32_t minor0 = majorZ ? s.x0 : s.y0;
  std::int32_t major1 = majorZ ? s.y1 : s.x1;
  std::int32_t minor1 = majorZ ? s.x1 : s.y1;
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  const std::int64_t dMajor = std::int64_t{major1} - major0;
  const std::int64_t dMinor = std::abs(std::int64_t{minor1} - minor0);
  const std::int32_t minorStep = minor1 > minor0 ? 1 : -1;
  const auto cellOf = [&](std::int32_t major, std::int32_t minor) {
    const std::int64_t x = majorZ ? minor : major;
    const std::int64_t z = majorZ ? major : minor;
    const std::int32_t cx = cellIndex(x, origin.x, 0);
    const std::int32_t cz = cellIndex(z, origin.z, 0);
    // Points on the next region's first unit (and a cut that rounded past
    // an edge) fall outside the table and are skipped.
    if (cx < 0 || cx >= cellsPerSide || cz < 0 || cz >= cellsPerSide) return -1;
    return cx * cellsPerSide + cz;
  };
  std::int32_t last = cellOf(major0, minor0);
  if (last >= 0 && visitCell(search, last)) return;
  std::int64_t decision = 2 * dMinor - dMajor;
  std::int32_t minor = minor0;
  for (std::int32_t major = major0 + 1; major <= major1; ++major) {
    if (decision < 0) {
      decision += 2 * dMinor;
    } else {
      decision += 2 * (dMinor - dMajor);
      minor += minorStep;
    }
    const std::int32_t index = cellOf(major, minor);
    if (index == last) continue;
    last = index;
    if (index >= 0 && visitCell(search, index)) return;
  }
}
