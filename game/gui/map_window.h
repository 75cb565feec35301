#pragma once
// The window through which the player looks at the mission map: it is the
// camera of the World's map. So far its camera position with the glide
// toward a target, and the question the entities ask of it: whose squad
// the local player commands. Drawing, scrolling and selecting come with
// the map window itself.

#include "engine/math/vec3.h"
#include "engine/window/window.h"

class Player;

class WMapWindow : public WWindow {
 public:
  using WWindow::WWindow;

  // The local player's record, or none while no game window shows the
  // map (the entities then draw no ground markers).
  static Player* findLocalPlayer();

  // The view jumps there; a glide under way goes on.
  void centerOn(const Vec3& position) { camera = position; }
  // The view moves toward the target; until it gets there it glides.
  void glideTo(const Vec3& target);
  // Advances a glide: the view reaches its target on the next tick.
  void onTick() override;
  // Where the view is going: the glide's target while it glides, else
  // where it is.
  Vec3 cameraTarget() const { return gliding ? glideTarget : camera; }
  // The view has come to rest: its target is where it is.
  bool atRest() const { return cameraTarget() == camera; }

  // The camera position over the map.
  Vec3 camera;
  Vec3 glideTarget;
  bool gliding = false;
};
