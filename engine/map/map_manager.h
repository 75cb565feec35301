#pragma once
// The map of the current mission, a member of the World. It covers the
// ground with a grid of regions of 256 × 256 map units, files every map
// object into the regions it overlaps, keeps the entities that are not
// filed by area in an unbounded list, drives the map searches over the
// regions a search's box touches, and holds the attached renderer and the
// state the scene render uses.
//
// Every entity that moves, is placed or taken away goes through
// updateObject and removeObject; every question about what lies in a box
// goes through search. The tile and sprite tables, the groups and the
// render state join it with the parts of the map that use them.

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/display/rect_list.h"
#include "engine/image/color_vector.h"
#include "engine/image/iso_projection.h"
#include "engine/image/rect.h"
#include "engine/map/map_box.h"
#include "engine/map/map_object_list.h"
#include "engine/math/vec3.h"

class MapEntity;
class MapObject;
class MapRegion;
class MapRenderState;
class MapSearch;
class Render;

class MapManager {
 public:
  // A cell's side in map units.
  static constexpr std::int32_t cellSize = 256;
  // The most regions a map holds (a 16-bit count).
  static constexpr std::int64_t maxRegions = 32767;

  // The cell range of the grid: six cell numbers, the max ends exclusive.
  struct CellRange {
    std::int16_t minX = 0;
    std::int16_t minY = 0;
    std::int16_t minZ = 0;
    std::int16_t maxX = 0;
    std::int16_t maxY = 0;
    std::int16_t maxZ = 0;
    constexpr bool operator==(const CellRange& other) const = default;
  };
  // The limits rectangle in world units.
  struct Limits {
    float x0 = 0;
    float z0 = 0;
    float x1 = 0;
    float z1 = 0;
  };

  // The members with their starting values; an empty grid until a map is
  // read.
  MapManager();
  MapManager(const MapManager&) = delete;
  MapManager& operator=(const MapManager&) = delete;
  // Deletes what clear has not (the regions), then releases the renderer.
  ~MapManager();

  // Deletes every region and empties the grid and the unbounded list; with
  // a renderer attached, has it purge its caches.
  void clear();
  // clear, then the map is ready for a new mission. True.
  bool reset();

  // Releases the renderer held, retains the new one (null allowed), makes
  // this map the renderer's map and has it purge its caches so that they are
  // rebuilt for this map.
  void setRender(Render* render);
  Render* render() const { return render_; }

  // Copies the box into the bounds with y from 0 to 256 and computes the
  // cell range (arithmetic shifts: a negative coordinate goes to the next
  // lower cell). A range whose cell numbers do not fit 16 bits is refused:
  // the cell range becomes empty and the answer is false. The grid is not
  // touched.
  bool setBounds(const MapBox& box);
  // The number of cells of the cell range (x fastest, one layer in y).
  std::int64_t cellCount() const;
  // Replaces the grid with one empty region per cell of the cell range, the
  // region of cell (cx, cz) at (maxX - minX) × (cz - minZ) + (cx - minX).
  // More than maxRegions cells: no grid, false.
  bool buildGrid();
  // The region of a cell, or null outside the grid or without a region.
  MapRegion* regionAt(std::int64_t cx, std::int64_t cz) const;

  // Runs a search over the regions its box touches, x outer and z inner,
  // stopping after a cell once the search is done. The unbounded list is
  // not visited.
  void search(MapSearch& search);
  // (Re)files an entity under a new box. Nothing when the ground rectangle
  // is the one it is filed under (moves in height cost nothing).
  void updateObject(MapEntity* entity, const MapBox& box);
  // Takes an entity off the map; nothing when it is not filed.
  void removeObject(MapEntity* entity);
  // Files a placement into the sub-cells of every region its box covers.
  void fileInSubcells(MapObject* object);
  // Takes a placement out of those sub-cells again (before it is
  // destroyed).
  void unfileFromSubcells(MapObjectCore* object);
  // The limits rectangle from a box in map units.
  void setLimits(const MapBox& box);
  // Whether a tile index gives a placement without volume, which the
  // oldest region formats drop: index 0 (no tile) so far.
  bool tileHasNoVolume(std::uint16_t tileIndex) const;

  // --- Render state.
  Vec3 focus{-9999.0f, -9999.0f, -9999.0f};
  // 1: the normal view.
  std::int32_t viewMode = 1;
  MapObjectList pickList;
  RectList dirtyRects;
  // The map's view projection.
  IsoProjection projection;
  // Cleared while a map is being loaded or cleared; frames run only while
  // it is set.
  std::uint8_t mapReady = 1;
  ColorVector ambient{0.5f, 0.5f, 0.5f};
  ColorVector sunColour{1.0f, 1.0f, 1.0f};
  // (750, -4000, 750) scaled to unit length.
  Vec3 sunDirection{0.1812366f, -0.9665954f, 0.1812366f};
  // One byte per height modulo 256; non-zero: shown in the editor.
  std::array<std::uint8_t, 256> levelTable;
  MapRenderState* renderState = nullptr;
  Rect pickRect{-1000, -1000, -1000, -1000};
  std::uint8_t tint = 0;

  // --- Grid and filing.
  Limits limits;
  // Set whenever a placement is filed into sub-cells; the render reads it.
  std::uint8_t filingChanged = 1;
  MapBox bounds{0, 0, 0, 2560, 0, 2560};
  CellRange cellRange;
  std::vector<MapRegion*> grid;
  std::list<MapEntity*> unbounded;

 private:
  // The cells [x0, x1) × [z0, z1) a box covers, cut to the grid: the cells
  // outside are skipped by every walk anyway, and a box from a damaged file
  // may span millions of them.
  struct Cells {
    std::int64_t x0 = 0;
    std::int64_t x1 = 0;
    std::int64_t z0 = 0;
    std::int64_t z1 = 0;
  };
  Cells coveredCells(std::int64_t x0, std::int64_t z0, std::int64_t x1, std::int64_t z1) const;
  void deleteRegions();

  Render* render_ = nullptr;
};
