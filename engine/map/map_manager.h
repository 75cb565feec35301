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

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <vector>

#include "engine/display/rect_list.h"
#include "engine/image/color_vector.h"
#include "engine/image/iso_projection.h"
#include "engine/image/rect.h"
#include "engine/map/map_box.h"
#include "engine/map/map_file.h"
#include "engine/map/map_object_list.h"
#include "engine/math/vec3.h"
#include "engine/report/once_per_index.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"

class BinaryHeader;
class Image;
class MapEntity;
class MapLightManager;
class MapObject;
class MapRegion;
class MapRenderState;
class MapSearch;
class MapWorldView;
class Player;
struct ObjectDrawRecord;
class Render;
class Sprite;
class Status;
class Tile;

class MapManager {
 public:
  // A cell's side in map units.
  static constexpr std::int32_t cellSize = 256;
  // The most regions a map holds (a 16-bit count).
  static constexpr std::int64_t maxRegions = 32767;
  // The most tile names a section may hold: tile indices are 16 bits.
  static constexpr std::uint32_t maxTileNames = 65536;
  // The section version written, and the first that readOld does not read.
  static constexpr std::int32_t sectionVersion = 50;
  // The substitutes for a tile file that does not open and for one that
  // cannot be read; the data tree provides both.
  static constexpr const char* noTilePath = "tiles/SPECIAL_no_tile.til";
  static constexpr const char* corruptTilePath = "tiles/SPECIAL_corrupt_tile.til";
  // The slot indices getGroupState accepts.
  static constexpr std::uint32_t groupSlotLimit = 1024;
  // The timer of a group popped in this pass.
  static constexpr std::uint8_t popHold = 200;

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

  // The members with their starting values, no groups, then reset: an
  // empty grid until a map is read.
  MapManager();
  MapManager(const MapManager&) = delete;
  MapManager& operator=(const MapManager&) = delete;
  // Clears what is left (regions, tiles, sprites), then releases the
  // renderer.
  ~MapManager();

  // Deletes every region and empties the grid and the unbounded list;
  // releases every tile and sprite and empties both tables; with a
  // renderer attached, has it purge its caches.
  void clear();
  // clear, then enters the none entries: the empty tile name with an empty
  // Tile at index 0, an empty Sprite at sprite index 0 under the empty
  // name. True.
  bool reset();

  // Releases the renderer held, retains the new one (null allowed), makes
  // this map the renderer's map and has it purge its caches so that they are
  // rebuilt for this map.
  void setRender(Render* render);
  Render* render() const { return render_; }

  // Copies the box into the bounds with y from 0 to 256, takes its ground
  // rectangle as the extent and computes the cell range (arithmetic shifts: a negative coordinate goes to the
  // next lower cell). A range whose cell numbers do not fit 16 bits is refused: the cell range becomes empty
  // and the answer is false. The grid is not touched.
  bool setBounds(const MapBox& box);
  // The number of cells of the cell range (x fastest, one layer in y).
  std::int64_t cellCount() const;
  // The cell range setBounds computes for a box, without setting it; false
  // when its cell numbers do not fit 16 bits (the range is then untouched).
  static bool cellRangeOf(const MapBox& box, CellRange& range);
  // The number of cells of a cell range, as cellCount counts them.
  static std::int64_t cellCountOf(const CellRange& range);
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
  // Sets back to 0 the search stamps of the map's objects that lie in the
  // half of the counter's range holding half, or every stamp (see
  // addStampedMap).
  void forgetStamps(std::uint32_t half, bool every);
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

  // --- The map section (map_file).
  // Reads a "<mapManager>" section, reporting base + S / T × range
  // against maximum after each region. Versions below 50 go to readOld.
  // Replaces the colours, limits, tile table, sprite table, regions and
  // groups (it does not clear first). Refused with the warning "Unknown
  // tile file type" and the fail bit: another tag or version (the map is
  // left as it was). Refused with a warning and the fail bit: a tile name
  // count of 0 or above 65,536, bounds whose cell range cannot be built.
  // False without a warning: a region count other than the cells of the
  // bounds. True when the stream has not failed. A section that fails
  // after its header leaves the map empty (emptyAfterFailedRead).
  bool read(BIStream& stream, Status* progress, std::int32_t base, std::int32_t range, std::int32_t maximum);
  // Reads a section of versions 1 to 49 whose header was read: colours
  // from 12 (before, the default colours), limits from 18, tile records
  // from 12 (before, from the tile files), the total from 16, the groups
  // from 7 (before, no groups, values or slots). Progress in plain counts.
  // The map is left empty when the section fails, as by read.
  bool readOld(const BinaryHeader& header, BIStream& stream, Status* progress, std::int32_t unused);
  // Writes a version-50 section. An entry without a loaded tile is written
  // as an all-zero tile record, and a table without names (a cleared map)
  // as the none entry alone, so the section stays readable. Refused with a
  // warning, nothing written: a table of more than 65,536 names, a
  // placement wider or deeper than any tile (which the reader leaves out).
  bool write(BOStream& stream, Status* progress, std::int32_t base, std::int32_t range, std::int32_t maximum);

  // --- The tile and sprite tables (map_tables).
  // The entry's name; empty at or past the end.
  String tileName(std::uint32_t index) const;
  // The tile names' count: what the renderers' tile caches bound tile
  // numbers by. Not taken as 16 bits: a table of every tile number (65,536
  // names, as a map may hold) would count none, and draw no tile.
  std::uint32_t tileCount() const { return static_cast<std::uint32_t>(tileNames.size()); }
  // An input stream over the entry's file (the stream holds the file);
  // its state shows whether the file opened. A name that is absolute or
  // climbs out with ".." opens nothing, with a warning the first time for
  // the entry (until the tiles are released).
  BIStream openTileFile(std::uint32_t index) const;
  // (Re)loads the entry's tile from its file, the substitute files standing
  // in for one that does not open or cannot be read (the substitute's name
  // then stays in the table). False for index 0, an index past the end, or
  // when no file opens ("Tile file could not be opened").
  bool loadTile(std::uint16_t index);
  // The entry's tile, loaded first when the entry is empty; null for index
  // 0, past the end, or a tile that does not load.
  Tile* tileAt(std::uint16_t index);
  // True for index 0, an index past the end, an entry that stays empty
  // after loadTile, and a tile with a size byte of 0. The oldest region
  // formats drop placements of such tiles.
  bool tileHasNoVolume(std::uint16_t index);
  // The sprite index of a sprite file, loading it on first use; names
  // compare without regard to letter case. A name whose file does not open
  // or read (or that leaves the data tree, with a warning) gets 0, for the
  // rest of the map's life.
  std::uint16_t loadSprite(const String& name);
  // The sprite of an index, or null for 0, past the end or an empty entry.
  Sprite* spriteAt(std::uint16_t index) const;

  // --- Groups (map_groups).
  // Replaces the group list, its values and the slot table from a groups
  // section of the given section version; the slots it does not store
  // (slot 0, every slot before version 10) are default records.
  bool readGroups(BIStream& stream, std::int32_t version);
  // The current form: the list's size and records, the slots' size and
  // the records of slots 1 to the last.
  bool writeGroups(BOStream& stream);
  // Sets a state in the group list (inGroups) or the slot table. A popped
  // state (1) sets the timer to 200, state 6 leaves the group and pops its
  // children; recursive walks the child lists, stopping at a group popped
  // in this pass. Group 0 of the list is no group: it is never set, nor
  // walked into from a child list. Indices outside a table are ignored (one
  // warning a map).
  void setGroupState(std::uint16_t group, std::int32_t state, bool inGroups, bool recursive);
  // The state of a group or slot; 0 outside the table. Inline, as the
  // following accessors: a frame asks them of every object in view.
  std::int32_t getGroupState(std::uint16_t group, bool inGroups) const {
    if (inGroups) return group < groups.size() ? groups[group].state : 0;
    if (group >= groupSlotLimit || group >= groupSlots.size()) return 0;
    return groupSlots[group].state;
  }
  // Ages every group one pass; true when any state changed since the last
  // tick.
  bool tickGroups();
  void setGroupValue(std::uint16_t group, std::int32_t value);
  std::int32_t getGroupValue(std::uint16_t group) const {
    return group < groups.size() && group < groupValues.size() ? groupValues[group] : 0;
  }
  // Every value becomes 1. True.
  bool resetGroupValues();
  // Empties the group list (the values and slots stay).
  void clearGroups();

  // --- The scene render (map_render_state, map_visibility, map_prerender,
  // map_lighting, map_roofs, map_draw).

  // The regions a view covers: columns, layers and rows, both ends
  // inclusive.
  struct RegionRange {
    std::int16_t x0 = 0;
    std::int16_t y0 = 0;
    std::int16_t z0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t z1 = 0;
    constexpr bool operator==(const RegionRange& other) const = default;
  };
  // The milliseconds the animation steps by.
  static constexpr std::uint64_t animationStep = 166;
  // How far an entity's dirty rectangle reaches past its picture.
  static constexpr std::int32_t entityDirtyMargin = 20;

  // Destroys any render state, then makes a new one: time from the clock,
  // frame 0, no records; the animation counter back to 0.
  void createRenderState();
  // Frees the render state: every record is detached from its object.
  void destroyRenderState();
  // Stores the colour and has every object relit when it differs.
  void setLight0(const ColorVector& colour);
  void setLight1(const ColorVector& colour);

  // The preparation of a frame, from the map view's tick: the frame's
  // clock and focus, roof popping, the objects and lights in view, their
  // draw records, visibility and lighting, and the pick list in depth
  // order. Nothing without a render state.
  void preRender(Render* renderer, const Player* localPlayer, std::int32_t tickCount,
                 MapLightManager* lightManager, const std::vector<MapEntity*>& viewers, Status* progress);
  // The draw pass, from the map view's draw: the records of the frame that
  // meet the frame's clip region (all of them for a renderer that redraws
  // the whole view), in depth order, then the overlays; steps the
  // animation counter at most every 166 ms. Nothing without a render
  // state.
  void render(Render* renderer, Status* progress);
  // Draws the whole map into a new picture of the map's size (the caller
  // releases it): the view is set to the picture, a full preparation and
  // draw pass run with the last frame's player, tick and lights, and the
  // view is restored. Null without a render state, a renderer or anything
  // on the map.
  Image* preRenderMap(Render* renderer, Status* progress);

  // The steps of the preparation, in their order.
  void updateFrameState();
  // The roof probe around the focus and the ageing of the group states;
  // the group values back to 1.
  void popRoofs();
  void gatherVisible();
  void prepareDrawRecords(Status* progress);
  void lightDrawRecords(Status* progress);
  // Whether the object stays drawn: fog of war for an entity, the hidden
  // groups, then the corner colours and the tint when due; offers the
  // object to the pick list and makes changed rectangles dirty.
  bool lightObject(MapObjectCore* object);
  // Whether the object is drawn this frame; fills its record's geometry.
  // An entity's screen rectangle is taken from screenRect when given (the
  // one the frame's visible set worked out), else worked out.
  bool classifyObject(MapObjectCore* object, const Rect* screenRect = nullptr);
  // The entity's sight bits and fade for this frame.
  void updateEntityVisibility(MapEntity* entity);
  // The highest floor placement above height 0 at an entity's min corner
  // (one map unit round it, up to two above its base), or null.
  MapObjectCore* floorUnder(const MapEntity& entity);
  // floorUnder, kept from the entity's last probe while its box's min
  // corner, the map's placement revision and tile count are the same.
  MapObjectCore* keptFloorUnder(MapEntity& entity);
  // The regions the renderer's view covers; all zero without a grid.
  RegionRange visibleRegionRange() const;

  void drawObject(MapObjectCore* object);
  void drawEntityOverlay(MapObjectCore* object);
  // Adds the object to the pick list when its rectangle (view
  // coordinates) lies under the pick point or meets the pick rectangle.
  void addToPickList(Render* renderer, MapObjectCore* object, const Rect& rect);

  // Dirty regions, kept in view-port pixels.
  void invalidateRect(const Rect& rect);
  void invalidateView();
  void scrollDirtyRects(std::int32_t dx, std::int32_t dy);
  // The entity's previous and (when it is filed) current rectangles.
  void invalidateEntity(MapEntity* entity);
  // invalidateEntity when the scene has drawn the entity; every change of
  // an entity's place or picture calls it.
  void invalidateObject(MapEntity* entity);

  // The clock of the frames; tests set a source they step.
  std::uint64_t (*millisecondSource)() = nullptr;
  // What the render asks of the World about entities; none: everything
  // is seen, nothing is the local player's.
  MapWorldView* worldView = nullptr;
  // Steps every 166 ms at most; every tile draw is given it.
  std::int32_t animationCounter = 0;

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
  // Whether the exit grids count: set at a mission's start, switched by the
  // mission's scripts and kept in saved games.
  std::uint8_t exitGrids = 0;
  // The colours a map has until one is read or set.
  static constexpr ColorVector defaultAmbient{0.5f, 0.5f, 0.5f};
  static constexpr ColorVector defaultSunColour{1.0f, 1.0f, 1.0f};
  ColorVector ambient = defaultAmbient;
  ColorVector sunColour = defaultSunColour;
  // (750, -4000, 750) scaled to unit length.
  Vec3 sunDirection{0.1812366f, -0.9665954f, 0.1812366f};
  // One byte per height modulo 256; non-zero: shown in the editor.
  std::array<std::uint8_t, 256> levelTable;
  MapRenderState* renderState = nullptr;
  // The colour lights of the corners relit in a frame are summed in one
  // batch through the point grid, with the same sums as asking each light
  // at each corner; tests turn it off to compare.
  bool batchCornerLights = true;
  // A steady frame takes the last frame's decisions for the placements in
  // view when nothing they read changed; tests turn it off to compare.
  bool keepPlacementPass = true;
  Rect pickRect{-1000, -1000, -1000, -1000};
  std::uint8_t tint = 0;

  // --- Grid and filing.
  Limits limits;
  // Set whenever a placement is filed into sub-cells; the render reads it.
  std::uint8_t filingChanged = 1;
  // Takes a new value whenever a placement is filed or unfiled, the grid
  // goes or the tile table is (re)loaded: what a floor probe's answer
  // depends on besides the entity's box. Never the same for two maps.
  std::uint64_t placementRevision = 0;
  void notePlacementChange();
  // A placement filed: the render's visible placements are made anew and
  // the placement revision moves on.
  void notePlacementFiled();
  MapBox bounds{0, 0, 0, 2560, 0, 2560};
  // The map's horizontal extent in world units: the bounds' ground
  // rectangle, unless an old mission's bounding box gave another (its grid
  // stays the one its map section built).
  Limits extent{0.0f, 0.0f, 640.0f, 640.0f};
  CellRange cellRange;
  std::vector<MapRegion*> grid;
  std::list<MapEntity*> unbounded;

  // --- Tile and sprite tables: index 0 means none in both.
  // Compares sprite names byte by byte with ASCII letters folded, whatever
  // the String comparison's global case switch says.
  struct SpriteNameOrder {
    bool operator()(const String& a, const String& b) const;
  };
  // Parallel: the file of each tile, and the loaded tile (one reference)
  // or null.
  std::vector<String> tileNames;
  std::vector<Tile*> tiles;
  // A name that failed stays with index 0, so it is not tried again.
  std::map<String, std::uint16_t, SpriteNameOrder> spriteIndices;
  // One reference each; a deque, so that sprites stay put as it grows.
  std::deque<Sprite*> sprites;

  // --- Groups: a placement's groupA and auxValue index groups, groupC
  // indexes groupSlots.
  std::vector<MapGroup> groups;
  // One reveal value per group.
  std::vector<std::int32_t> groupValues;
  // Empty until a map is read; slot 0 is never stored.
  std::vector<MapGroup> groupSlots;

 private:
  // The renderer of the frame, else the attached one.
  Render* viewRender() const;
  // False for a rectangle (view coordinates) the pick point or rectangle
  // cannot pick: what addToPickList asks of a point and of a dragged
  // rectangle, at its loosest.
  bool mayPick(const Rect& r) const {
    const std::int64_t right = std::max<std::int64_t>(pickRect.right, std::int64_t{pickRect.left} + 1);
    const std::int64_t bottom = std::max<std::int64_t>(pickRect.bottom, std::int64_t{pickRect.top} + 1);
    return pickRect.left < r.right && pickRect.top < r.bottom && right > r.left && bottom > r.top;
  }
  // The steps of lightObject: the four corner colours, and the tint.
  void lightCorners(ObjectDrawRecord& record, MapObjectCore& object);
  // Before pass 2 of a frame that relights every object: the colour
  // lights' sums at the corners of the records to be lit, through the
  // point grid; lightCorners takes a corner's sum from there.
  void batchLightCorners();
  void tintObject(ObjectDrawRecord& record);
  // Whether a corner of a placement lies in the sun's shadow.
  bool sampleShadow(MapObjectCore& object, const Vec3& corner);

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
  // The cells an entity is filed in: those its ground rectangle covers,
  // a side of no length taken as one unit long. By the covering rule alone
  // an entity without width (a sprite of size 0) standing on a cell's low
  // edge covers no cell, and filed in no region it would never be drawn.
  Cells filingCells(std::int64_t x0, std::int64_t z0, std::int64_t x1, std::int64_t z1) const;
  // updateObject for a bounded entity that stays filed: the regions under
  // both its old and new box move it within their lists.
  void moveFiled(MapEntity* entity, const MapBox& box);
  void deleteRegions();
  void releaseTiles();
  // The warning for a tile entry that stays empty, once an entry until the
  // tiles are released.
  void tileNotOpened(std::uint16_t index, std::int32_t line);
  void releaseSprites();
  // The empty sprite at index 0 under the empty name.
  void enterNoneSprite();
  // The none entries alone in the emptied tile and sprite tables: the empty
  // name and tile at index 0, and the empty sprite.
  void enterNoneEntries();
  // What a map read that fails gives back as it was: the scene's colours,
  // the limits and the bounds (with the grid's cell range).
  struct KeptByFailedRead {
    ColorVector ambient;
    ColorVector sunColour;
    Limits limits;
    MapBox bounds;
    Limits extent;
    CellRange cellRange;
  };
  KeptByFailedRead keptByFailedRead() const;
  // A section read replaces the tables, the regions and the groups one
  // after another: one that fails midway would leave the regions or groups
  // of the map before beside the tile table of the new one. The map is
  // left without regions, with the none entries alone in its tile and
  // sprite tables and no groups or slots, and the values kept back. False.
  bool emptyAfterFailedRead(const KeptByFailedRead& kept);
  // The sections' bodies after their header: read and readOld.
  bool readCurrentSection(BIStream& stream, std::int32_t version, Status* progress, std::int32_t base,
                          std::int32_t range, std::int32_t maximum);
  bool readOldSection(std::int32_t version, BIStream& stream, Status* progress);
  // The steps from the tile names to the region grid that read and readOld
  // share; false when the section is refused.
  bool readTileNames(BIStream& stream);
  void readTileRecords(BIStream& stream);
  void readTileFiles();
  bool readGrid(BIStream& stream);
  // A group index outside its table: warned once a map.
  void badGroupIndex(std::uint32_t index, const char* table);
  void setListState(std::uint16_t group, std::int32_t state, bool recursive);

  bool groupIndexWarned_ = false;
  // The tile numbers whose failure to open was warned.
  OncePerIndex tileWarned_;
  // The tile numbers whose name, outside the data tree, was refused with a
  // warning (opening a file changes nothing of the map).
  mutable OncePerIndex tilePathRefused_;

  Render* render_ = nullptr;
};
