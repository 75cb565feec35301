#pragma once
// One cell of the map's grid: 256 × 256 map units of ground, every height.
// A region owns the tile placements stored in it, keeps a finer index of
// 32 × 32 sub-cells (8 × 8 units each) holding every map object that
// touches each square, placements and entities alike, and the list of the
// entities filed in it. It reads and writes its "<region>" record and runs
// its half of a map search over its sub-cells.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "engine/image/rect.h"
#include "engine/map/map_box.h"

class BIStream;
class BOStream;
class IsoProjection;
class MapEntity;
class MapManager;
class MapObject;
class MapObjectCore;
class MapSearch;
class Render;
struct PlacementRecord;

class MapRegion {
 public:
  static constexpr std::int32_t size = 256;
  // Sub-cells per side, and their side in map units.
  static constexpr std::int32_t cellsPerSide = 32;
  static constexpr std::int32_t cellSize = 8;
  static constexpr std::int32_t cellCount = cellsPerSide * cellsPerSide;
  // The region format written, and the range read.
  static constexpr std::int32_t version = 8;

  // One node of a sub-cell list. The region keeps its nodes in blocks of
  // its own: a map holds hundreds of thousands of them, made and dropped
  // together when a map is read or cleared.
  // Left unset when made: a block's nodes are written as they are taken.
  struct CellNode {
    MapObjectCore* object;
    CellNode* next;
  };

  // A sub-cell list, the newest object first; read with its iterators.
  class CellList {
   public:
    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = MapObjectCore*;
      using difference_type = std::ptrdiff_t;
      using pointer = MapObjectCore* const*;
      using reference = MapObjectCore* const&;

      const_iterator() = default;
      explicit const_iterator(const CellNode* node) : node_(node) {}
      reference operator*() const { return node_->object; }
      const_iterator& operator++() {
        node_ = node_->next;
        return *this;
      }
      const_iterator operator++(int) {
        const_iterator before = *this;
        node_ = node_->next;
        return before;
      }
      bool operator==(const const_iterator& other) const = default;

     private:
      const CellNode* node_ = nullptr;
    };

    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(); }
    bool empty() const { return head_ == nullptr; }

   private:
    friend class MapRegion;
    CellNode* head_ = nullptr;
  };

  // A placement's box is its tile's size, and no tile is wider or deeper
  // than a region. A record that claims more is damaged: filed, it would
  // take a node in every sub-cell of every region its box covers, and one
  // over the whole range takes hundreds of megabytes in a large map. The
  // reader leaves such a placement out.
  static bool widerThanAnyTile(const MapBox& box);

  // An empty region of the map with its min corner at the origin.
  MapRegion(MapManager* map, const MapPoint& origin);
  MapRegion(const MapRegion&) = delete;
  MapRegion& operator=(const MapRegion&) = delete;
  // Clears the region, then drops its sub-cell lists.
  ~MapRegion();

  // Destroys every placement (its draw record learns it is gone), first
  // taking it out of the sub-cells of the map's regions that still stand
  // and out of the map's pick list, and empties the entity list.
  void clear();
  // Replaces the placements from a "<region>" record of versions 1 to 8,
  // each filed into the sub-cells of the map, sorted by far depth. Another
  // tag or version: the warning "Unknown tile file type", the stream's fail
  // bit, no placements. A record cut short keeps the placements read whole.
  void read(BIStream& stream);
  // The same, with the file's size measured before (BIStream::fileSize):
  // a map reads a hundred regions from one file, and on a file on disk
  // each measure asks the system.
  void read(BIStream& stream, std::int32_t fileSize);
  // The per-record placements of versions 1 to 7: a count, then records in
  // the version's layout; placements whose tile has no volume are dropped.
  // fileSize as read takes it.
  void readPlacements(BIStream& stream, std::int32_t recordVersion, std::int32_t fileSize);
  // A "<region>" record of the current version: the count, then each
  // placement's 56 stored bytes in list order.
  void write(BOStream& stream) const;
  // Visits the objects of the sub-cells that the search's box (box mode) or
  // clipped segment (segment mode) covers, stopping after a sub-cell once
  // the search is done.
  void search(MapSearch& search);
  // The map's forgetStamps for the objects filed or kept here.
  void forgetStamps(std::uint32_t half, bool every);
  // Files an entity: its map object at the front of every sub-cell list the
  // box covers, the entity at the front of the entity list.
  void addEntity(MapEntity* entity, const MapBox& box);
  // Takes an entity out: the first node holding its map object in every
  // sub-cell list the box covers, and its node in the entity list (the map
  // files an entity in a region once until it takes it out again).
  void removeEntity(MapEntity* entity, const MapBox& box);
  // Moves a filed entity from one box to another, leaving every list as
  // removeEntity(from) then addEntity(to) would: gone from the sub-cells
  // only the old box covers, at the front of every sub-cell the new box
  // covers and of the entity list. The sub-cells both boxes cover keep
  // their node, moved to the front, so a walker's step costs no node and
  // no list entry.
  void moveEntity(MapEntity* entity, const MapBox& from, const MapBox& to);
  // Inserts an object at the front of every sub-cell list its box covers.
  void fileObject(MapObjectCore* object, const MapBox& box);
  // Erases the first node holding the object in every sub-cell list the
  // box covers.
  void unfileObject(MapObjectCore* object, const MapBox& box);

  // --- Visible sets (map_visibility).
  // Appends every placement whose screen rectangle, moved by the
  // projection's offset and the renderer's view offset, overlaps the
  // viewport strictly.
  void getVisibleTiles(const Render& render, std::vector<MapObjectCore*>& out,
                       std::int32_t frameCounter) const;
  // Appends the map objects of the entities on screen, each once a frame
  // (an entity filed in several regions is met in each); an entity above
  // a floor takes the floor's group. With rects, the screen rectangle of
  // each entity appended (screenRectIn the map's projection) is appended
  // there too, so that a frame works it out once.
  void getVisibleEntities(const Render& render, std::vector<MapObjectCore*>& out, std::int32_t frameCounter,
                          std::vector<Rect>* rects = nullptr);
  static bool isTileOnScreen(const MapObjectCore& placement, const Render& render,
                             const IsoProjection& projection);
  static bool isEntityOnScreen(const MapEntity& entity, const Render& render,
                               const IsoProjection& projection);
  // The same test on an entity's screen rectangle already worked out
  // (screenRectIn the map's projection).
  static bool isEntityRectOnScreen(const Rect& rect, const Render& render);

  // The sub-cell list at cx × 32 + cz (0 to 1023).
  const CellList& cell(std::int32_t index) const;

  // The static placements, owned by the region, in far-depth order: those
  // read from a record live in the region's blocks, others (added by hand)
  // were made with new, one by one.
  std::vector<MapObjectCore*> placements;
  // The min corner: x = column × 256, y = 0, z = row × 256.
  MapPoint origin;
  // The entities filed here, the newest first.
  std::list<MapEntity*> entities;
  MapManager* map;

 private:
  // Takes the entity out of this region's list from the place it keeps;
  // nothing when it has none here.
  void dropLink(MapEntity* entity);
  // Puts a filed entity first in the entity list (listing it when the list
  // does not hold it).
  void frontOfEntities(MapEntity* entity);
  // A new serial for each list the region holds, never reused.
  static std::uint64_t nextListSerial();
  // The serial of the entity list the region holds now.
  std::uint64_t listSerial_ = nextListSerial();
  // The sub-cells [cx0, cx1) × [cz0, cz1) a box covers, or none.
  struct CellRange {
    std::int32_t cx0 = 0;
    std::int32_t cx1 = 0;
    std::int32_t cz0 = 0;
    std::int32_t cz1 = 0;
    bool empty() const { return cx0 >= cx1 || cz0 >= cz1; }
  };
  CellRange cellRange(const MapBox& box) const { return cellRangeInline(box); }
  // The same, always inline: filing a moved entity takes two every step.
  __attribute__((always_inline)) CellRange cellRangeInline(const MapBox& box) const {
    CellRange r;
    r.cx0 = cellIndex(box.x0, origin.x, 0);
    r.cx1 = cellIndex(box.x1, origin.x, cellSize - 1);
    r.cz0 = cellIndex(box.z0, origin.z, 0);
    r.cz1 = cellIndex(box.z1, origin.z, cellSize - 1);
    if (r.cx0 >= cellsPerSide || r.cx1 < 0 || r.cz0 >= cellsPerSide || r.cz1 < 0) return CellRange{};
    r.cx0 = std::max(r.cx0, 0);
    r.cz0 = std::max(r.cz0, 0);
    r.cx1 = std::min(r.cx1, cellsPerSide);
    r.cz1 = std::min(r.cz1, cellsPerSide);
    return r;
  }
  // (value - origin) / 8 in 64 bits, truncating toward zero, then held to a
  // range the sub-cell tests can take: a box from a damaged file may lie
  // anywhere in 32 bits.
  static std::int32_t cellIndex(std::int64_t value, std::int32_t origin, std::int32_t round) {
    const std::int64_t cell = (value - origin + round) / cellSize;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cell, -1, cellsPerSide + 1));
  }
  // Unlinks the first node holding the object from the sub-cell list, or
  // nullptr when the list holds none.
  CellNode* unlinkFirst(CellList& list, const MapObjectCore* object);
  // Adds a node for the object to the front of every sub-cell of a range.
  void fileInCells(MapObjectCore* object, const CellRange& r);
  // The same in one run from the block cursor (cells: the writable first
  // sub-cell); false, with nothing filed, where it cannot.
  bool fileFromCursor(CellList* cells, MapObjectCore* object, const CellRange& r);
  CellList& writableCell(std::int32_t index);
  // A node from the region's blocks, and one given back.
  CellNode* takeNode();
  CellNode* takeNodeFromNewBlock();
  void giveNode(CellNode* node);
  // Visits one sub-cell; true when the search is done.
  bool visitCell(MapSearch& search, std::int32_t index);
  void walkBox(MapSearch& search);
  void walkSegment(MapSearch& search);
  // Keeps a placement read and files it in the sub-cells it covers.
  // ownsSquare: the map's grid holds this region for its own square, so a
  // placement inside the square is filed here without the map's walk.
  // False, with nothing kept, for a placement wider or deeper than any
  // tile (a damaged record): the caller disposes of it.
  bool keepPlacement(MapObject* placement, bool ownsSquare);
  // Keeps count placements made one after another, in order, but those
  // wider or deeper than any tile.
  void keepPlacements(MapObject* first, std::uint32_t count, bool ownsSquare);
  bool ownsSquare() const;
  bool inPlacementBlock(const MapObjectCore* placement) const;
  void readCurrent(BIStream& stream, std::int32_t fileSize);

  // Set while a read keeps a placement that goes before the one kept
  // before it in far-depth order.
  bool keptOutOfOrder_ = false;
  // The placements of the record being read that were left out as wider
  // or deeper than any tile.
  std::uint32_t leftOut_ = 0;
  // Made on the first object filed, so a region nothing stands in costs
  // little.
  std::unique_ptr<std::array<CellList, cellCount>> cells_;
  // The nodes of the sub-cell lists: blocks that grow with the region (the
  // last one taken from cursor to end), and the nodes given back, chained
  // for reuse.
  std::vector<std::unique_ptr<CellNode[]>> nodeBlocks_;
  CellNode* nodeCursor_ = nullptr;
  CellNode* nodeEnd_ = nullptr;
  CellNode* freeNodes_ = nullptr;
  // The placements read, made together a block of records at a time: room
  // for the records, each placement built in it from its record.
  class PlacementBlock {
   public:
    explicit PlacementBlock(std::uint32_t capacity);
    PlacementBlock(PlacementBlock&& other) noexcept;
    PlacementBlock(const PlacementBlock&) = delete;
    PlacementBlock& operator=(const PlacementBlock&) = delete;
    PlacementBlock& operator=(PlacementBlock&&) = delete;
    // Destroys the placements built, in order, and frees the room.
    ~PlacementBlock();
    // Builds the next placements from consecutive stored records and
    // answers the first; the room must have space for them.
    MapObject* add(const std::uint8_t* records, std::uint32_t count);
    bool holds(const MapObjectCore* placement) const;

   private:
    MapObject* objects_ = nullptr;
    std::uint32_t count_ = 0;
  };
  std::vector<PlacementBlock> placementBlocks_;
};
