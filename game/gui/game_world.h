#pragma once
// The game's world view: the window through which the player looks at the
// mission map, and the map window the entities ask who the local player
// is. So far its camera position with the glide toward a target, the
// centring on entities, and whether the user's orders run each member;
// drawing, scrolling and selecting come with the map window itself.

#include <cstdint>

#include "engine/math/vec3.h"
#include "engine/window/window.h"
#include "game/gui/map_view_pass.h"
#include "game/gui/map_window.h"
#include "game/world/entity_handle.h"

class Display;
class Entity;
class Render;

class WGameWorld : public WWindow, public WMapWindow {
 public:
  // Becomes the open map window.
  explicit WGameWorld(WWindow* parent);
  // No map window is open any more.
  ~WGameWorld() override;

  // Whether a click with these modifiers (the mouse event's word) asks the
  // members it orders to run: Shift runs, and the run mode option "run" (2)
  // turns that round, so that a plain click runs and Shift walks.
  static bool clickRuns(std::uint16_t modifiers);
  // The run flag of an order for the member: set when the order asks to
  // run (`run`); else, under the run mode option "smart" (1), a member
  // standing runs, one sneaking only when it has the perk for running
  // unseen, and a crouching or prone one walks. Each member is decided on
  // its own: the flag travels in its command, so every peer moves it alike.
  static bool runFlag(Entity& member, bool run);

  // The view jumps there, and the sound listener with it; a glide under way
  // goes on. A position that is not a finite number (an entity's from a
  // damaged file) is ignored, by this and by glideTo: a view that went there
  // would never come to rest. One beyond the map's x or z extent is taken at
  // the extent's edge.
  void centerOn(const Vec3& position);
  // The view moves toward the target; until it gets there it glides.
  void glideTo(const Vec3& target);
  // Advances a glide: the view reaches its target on the next tick.
  void onTick() override;
  // Where the view is going: the glide's target while it glides, else
  // where it is.
  Vec3 cameraTarget() const { return gliding ? glideTarget : camera; }
  // The view has come to rest: its target is where it is.
  bool atRest() const { return cameraTarget() == camera; }
  // Glides to the entity; one of the local player's becomes its current
  // member. The null handle only warns.
  void centreOnEntity(EntityHandle handle);

  // Draws the World's map into the display's back buffer through the map
  // view's draw pass, centred on the camera. Nothing without a renderer,
  // a World or a back buffer; answers whether anything was drawn.
  bool drawView(Display& display);
  // The map position drawn at a point of the view (the last frame's), at
  // the height of `height` (world units).
  Vec3 viewToWorld(Point point, float height) const;

  // The renderer the view draws with; none draws nothing.
  Render* render = nullptr;
  MapViewPass pass;
  // The camera position over the map.
  Vec3 camera;
  Vec3 glideTarget;
  bool gliding = false;

 private:
  // Puts the camera there and the sound listener with it.
  void moveViewTo(const Vec3& place);
  // Where the camera was at the last drawn frame.
  Vec3 drawnCamera_{-9999.0f, -9999.0f, -9999.0f};
};
