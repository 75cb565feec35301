#pragma once
// What the map's scene render keeps from frame to frame: one MapRenderState
// per map with the frame's clock, focus, lights and draw list, and one
// ObjectDrawRecord per object that was visible in the last frame, with the
// object's screen rectangle, its four lit corners, its tint and fade. A
// record and its object point at each other (the object's backLink), so
// that an object that dies leaves its record without an object, and a
// record that goes clears the object's link.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/image/rect.h"
#include "engine/map/map_box.h"
#include "engine/map/map_light_points.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/math/vec3.h"

class MapEntity;
class MapLightManager;
class Player;
class Render;
class Tile;

// The fields a steady frame reads come first, so that a frame that only
// looks touches little of each record.
// What a frame without changes reads and writes of every record (the
// link, the frame, the flags, the height, the tile, the screen rectangle
// and the tint) fills the first cache line; the records of a block each
// start one.
struct alignas(64) ObjectDrawRecord : MapObjectLink {
  // The frame that last used the record.
  std::int32_t lastFrame = 0;
  // The object must be redrawn: its screen rectangle is made dirty.
  std::uint8_t changed = 1;
  // Not drawn this frame.
  std::uint8_t culled = 0;
  std::uint8_t needCorners = 1;
  // An entity drawn unlit: white corners.
  std::uint8_t selfLit = 0;
  // Shown see-through by the editor's reveal.
  std::uint8_t revealed = 0;
  std::uint8_t shadowsSampled = 0;
  // The corners lie on the top face of the box.
  std::uint8_t topFace = 0;
  // Left unlit by a frame that relit everything in view (culled then): its
  // colours are of an older light, to be made anew when it is next lit.
  std::uint8_t missedRelight = 0;
  // Placements: y0; entities: the position's height in map units.
  std::int32_t heightCell = 0;
  // A placement's tile (the map's table holds it).
  Tile* tile = nullptr;
  // In view coordinates (the projection's offset included).
  Rect screenRect;
  // The weighted mean colour of the tint lights and their combined weight.
  ColorVector tintColour;
  float tintStrength = 0.0f;
  // The tile's shape class.
  std::int32_t shapeClass = 0;
  // An entity's fog-of-war fade, 0 to 1; -1 until first set.
  float fade = -1.0f;
  // The four lighting sample points (world units).
  Vec3 corners[4];
  // Placements: the box in world units; entities: the world position twice.
  Vec3 worldMin;
  Vec3 worldMax;
  // 0xFFRRGGBB, as last made dirty and as computed now.
  std::uint32_t previousColours[4] = {0, 0, 0, 0};
  std::uint32_t colours[4] = {0, 0, 0, 0};
  // The colours as floats, quantised to 1/255.
  ColorVector cornerColours[4];
  // An entity's rectangle last made dirty, without the projection's offset.
  Rect lastDirtyRect;
  std::uint8_t shadowed[4] = {0, 0, 0, 0};
  // Where the record's corners start among the frame's batch of corners
  // (MapRenderState::cornerPoints); -1: not in it.
  std::int32_t cornerBatchSlot = -1;
};

// What the first pass of a frame decided for the leading placements of
// the draw list, up to the first one a roof may hide, and everything those
// decisions read besides the placements and their records: the next frame
// that reads the same takes the decisions instead of making them again.
// It holds only from one frame to the next (a frame that neither makes
// nor takes it drops it), so its records are still the objects' own.
struct KeptPlacementPass {
  bool valid = false;
  // How many objects of the draw list it covers, their records in order,
  // the groups their classification popped in order, those the pick may
  // take and those drawn animated, in order.
  std::size_t drawn = 0;
  std::vector<ObjectDrawRecord*> records;
  std::vector<std::uint16_t> pops;
  std::vector<MapObjectCore*> pickable;
  std::vector<MapObjectCore*> animated;
  // What the decisions read: the placements' filing and the placements in
  // view, the flags and groups of each placement covered, the projection's
  // offset, the focus, the pick rectangle and the states of the groups and
  // group slots as the pass began. A placement's box changes only with a
  // new filing.
  std::uint64_t placementRevision = 0;
  std::uint64_t visibleSerial = 0;
  std::vector<std::uint64_t> objectKeys;
  Point offset;
  MapPoint focusCell;
  Rect pickRect;
  std::vector<std::int32_t> groupStates;
};

class MapRenderState {
 public:
  MapRenderState() = default;
  MapRenderState(const MapRenderState&) = delete;
  MapRenderState& operator=(const MapRenderState&) = delete;
  // Every record is detached from its object and freed.
  ~MapRenderState();

  // A new record for an object (not yet linked).
  ObjectDrawRecord* newRecord();
  // Clears the object's link, if any, and gives the record back.
  void deleteRecord(ObjectDrawRecord* record);

  // The player whose view is drawn; null: everything is visible.
  const Player* localPlayer = nullptr;
  // Clock seconds, and seconds since the previous frame.
  float time = 0.0f;
  float frameTime = 0.0f;
  std::int32_t frameCounter = 0;
  std::uint64_t clock = 0;
  // The clock value after which the animation counter steps next.
  std::uint64_t nextAnimationTick = 0;
  // Whether the animation counter steps at this frame's clock: once the
  // clock has passed the next step, or when that step lies further ahead
  // than one step can (the clock was set back), lest the tiles stand still
  // until the clock comes round again.
  bool animationStepDue() const {
    return clock > nextAnimationTick || nextAnimationTick - clock > MapManager::animationStep;
  }
  // The World's tick count at the last frame and now.
  std::int32_t lastTick = 0;
  std::int32_t currentTick = 0;
  // The tick changed since the last frame: every object is relit.
  std::uint8_t tickChanged = 0;
  std::uint8_t animationDue = 0;
  // A lighting parameter changed: every object is relit.
  std::uint8_t relightAll = 0;
  // This frame relights every object in view (the tick or a lighting
  // parameter changed).
  bool relightsEverything() const { return tickChanged != 0 || relightAll != 0; }
  std::uint8_t tint = 0;
  // The entities whose sight the local player uses.
  std::vector<MapEntity*> viewers;
  Vec3 lastFocus{-900.0f, -900.0f, -900.0f};
  // The placements in view, kept until the filing changes, the focus
  // moves or the view they were taken for changes; the serial counts the
  // lists made.
  std::vector<MapObjectCore*> visiblePlacements;
  std::uint64_t visibleSerial = 0;
  // What decides which placements are in view besides the filing: the
  // projection's offset and the renderer's viewport, view offset and
  // origin. A window resized, or a view moved on the screen, with the
  // focus where it was, takes the placements anew.
  struct VisibleView {
    Point projectionOffset;
    Rect viewRect;
    Point viewOffset;
    Point viewOrigin;
    bool operator==(const VisibleView& other) const = default;
  };
  VisibleView visibleView;
  // The objects of the frame: placements and entities in view; in the draw
  // pass the objects to draw.
  std::vector<MapObjectCore*> drawList;
  // The screen rectangles of the entities of the draw list, which follow
  // its visible placements, in their order.
  std::vector<Rect> entityRects;
  // The focus point in map units, and the copy the roof probe works round.
  MapPoint focusCell;
  MapPoint roofFocus;
  // The focus point on the screen (view coordinates).
  Point focusScreen;
  MapManager::Limits limits;
  // light0 while dynamic light is on, else white; and light1.
  ColorVector ambient{1.0f, 1.0f, 1.0f};
  ColorVector sunColour{1.0f, 1.0f, 1.0f};
  MapLightManager* lightManager = nullptr;
  std::vector<MapEntity*> colourLights;
  std::vector<MapEntity*> tintLights;
  // The corners of the records to relight this frame and the colour
  // lights' sums there (ambient included), summed in one batch through
  // the point grid before pass 2; ready only while pass 2 runs.
  LightPointGrid cornerGrid;
  std::vector<Vec3> cornerPoints;
  std::vector<ColorVector> cornerLight;
  bool cornerBatchReady = false;
  // How many corners of the last batch took their sum from it.
  std::size_t cornersFromBatch = 0;
  // How many of this frame's first records the first pass lit already.
  std::size_t recordsLit = 0;
  // The first pass's decisions for the leading placements, the groups the
  // frame's classification popped by distance, and the group states as
  // this frame's first pass began.
  KeptPlacementPass keptPlacements;
  // How many frames took them.
  std::size_t keptPlacementFrames = 0;
  std::vector<std::uint16_t> distancePops;
  std::vector<std::int32_t> groupStates;
  // The local player's visible entities, those marked apart.
  std::vector<MapEntity*> ownEntities;
  std::vector<MapEntity*> ownMarkedEntities;
  // The records of this frame, in draw-list order, and of the last frame.
  std::vector<ObjectDrawRecord*> records;
  std::vector<ObjectDrawRecord*> previousRecords;
  Render* renderer = nullptr;

 private:
  // Records come from blocks and go back to a free list: thousands are
  // made when a view first fills and as it scrolls.
  std::vector<std::unique_ptr<ObjectDrawRecord[]>> blocks_;
  std::vector<ObjectDrawRecord*> free_;
};

// The four lighting sample points of a record from its world box and its
// tile's shape class (the top face for entities and most tiles).
void computeLightCorners(ObjectDrawRecord& record);
// Clamps the colour to 0..1, packs it as 0xFFRRGGBB with each byte the
// component × 255 truncated, and leaves the colour as the bytes / 255.
std::uint32_t packColour(ColorVector& colour);

// The draw record of a map object, or null.
inline ObjectDrawRecord* drawRecordOf(const MapObjectCore& object) {
  return static_cast<ObjectDrawRecord*>(object.backLink);
}

// The focus point's screen position of the last frame prepared, for a
// renderer that centres its view on it.
extern Point mapFocusScreen;
