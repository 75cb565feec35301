#include "game/gui/game_world.h"

#include <algorithm>

#include "common/options.h"
#include "engine/display/display.h"
#include "engine/image/image.h"
#include "engine/map/map_manager.h"
#include "engine/render/render.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound_manager.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

// The view's centre is held over the map: a place beyond the map's extent
// in x or z is taken at the extent's edge, so that the view never shows
// only what lies past the map. The height is the place's own.
Vec3 heldOverMap(Vec3 place) {
  if (theWorld == nullptr) return place;
  const MapManager::Limits& extent = theWorld->mapManager().extent;
  if (extent.x0 <= extent.x1) place.x = std::clamp(place.x, extent.x0, extent.x1);
  if (extent.z0 <= extent.z1) place.z = std::clamp(place.z, extent.z0, extent.z1);
  return place;
}

// The sound listener stands back from the view's centre along the view's
// line of sight, (1, -1, 1) normalised, five units: what lies at the centre
// of the screen is heard in front of the listener, neither left nor right.
constexpr float listenerBack = 2.8867513f;  // 5 / sqrt(3)

// Shift in the modifier word of a mouse event.
constexpr std::uint16_t shiftModifier = 0x1;
// The run mode option's values past "walk" (0): "smart" runs the members
// that can run unnoticed, "run" makes a plain click run and Shift walk.
constexpr std::int32_t runModeSmart = 1;
constexpr std::int32_t runModeRun = 2;

}  // namespace

bool WGameWorld::clickRuns(std::uint16_t modifiers) {
  const bool shift = (modifiers & shiftModifier) != 0;
  return options.runMode == runModeRun ? !shift : shift;
}

bool WGameWorld::runFlag(Entity& member, bool run) {
  if (run || options.runMode != runModeSmart) return run;
  // Crouching and lying down are for staying unseen: a member that does
  // either walks. Running would give a sneaking member away, unless it has
  // the perk for it.
  if (!member.isStanding()) return false;
  return !member.isHidden() || member.getAttributes().perks[Perks::silentRunning] != 0;
}

WGameWorld::WGameWorld(WWindow* parent) : WWindow(parent) { WMapWindow::current = this; }

WGameWorld::~WGameWorld() {
  if (WMapWindow::current == this) WMapWindow::current = nullptr;
}

void WGameWorld::centerOn(const Vec3& position) {
  if (isFinite(position)) moveViewTo(heldOverMap(position));
}

void WGameWorld::glideTo(const Vec3& target) {
  if (!isFinite(target)) return;
  glideTarget = heldOverMap(target);
  gliding = true;
}

void WGameWorld::onTick() {
  if (!gliding) return;
  gliding = false;
  moveViewTo(glideTarget);
}

void WGameWorld::moveViewTo(const Vec3& place) {
  camera = place;
  // The player hears the mission from where the view looks: sounds far from
  // the listener are faint or silent.
  soundManager.setListenerPosition(place.x - listenerBack, place.y + listenerBack, place.z - listenerBack);
}

void WGameWorld::centreOnEntity(EntityHandle handle) {
  if (handle.index == 0) {
    reportWarning("game/gui/wmap", __LINE__, "Tried to center camera on null entity");
    return;
  }
  // An entity gone since the handle was taken (killed, or removed by a
  // script in the same tick) resolves to the null entity, whose position is
  // no place on the map: the view stays where it is.
  if (!handle.isValid()) return;
  Entity* entity = handle.get();
  glideTo(entity->position);
  Player* local = localPlayer();
  if (local != nullptr && local->getMemberIndex(handle) < static_cast<std::int32_t>(local->squad.size()))
    local->currentMember = handle;
}

bool WGameWorld::drawView(Display& display) {
  World* world = theWorld;
  Image* back = display.getBackBuffer();
  if (render == nullptr || world == nullptr || back == nullptr) return false;
  MapManager& map = world->mapManager();
  display.lockBackBuffer();
  // A moved view is drawn anew.
  if (!(drawnCamera_ == camera)) pass.invalidate();
  drawnCamera_ = camera;
  // The roofs above the camera pop away.
  map.focus = camera;
  MapViewPass::centre(*render, map, Rect(0, 0, back->width(), back->height()), camera, 0);
  const bool drawn = pass.draw(*render, *back, map, map.mapReady != 0, world);
  display.unlockBackBuffer();
  return drawn;
}

Vec3 WGameWorld::viewToWorld(Point point, float height) const {
  if (theWorld == nullptr) return camera;
  // The renderer draws the projection's origin (the camera's spot) at its
  // view origin, the middle of the view: the point is taken from there.
  const Point origin = render != nullptr ? render->viewOrigin : Point();
  return theWorld->mapManager().projection.screenToWorldFloat(point - origin, height);
}
