#include "game/gui/game_world.h"

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"

WGameWorld::WGameWorld(WWindow* parent) : WWindow(parent) { WMapWindow::current = this; }

WGameWorld::~WGameWorld() {
  if (WMapWindow::current == this) WMapWindow::current = nullptr;
}

void WGameWorld::glideTo(const Vec3& target) {
  glideTarget = target;
  gliding = true;
}

void WGameWorld::onTick() {
  if (!gliding) return;
  camera = glideTarget;
  gliding = false;
}

void WGameWorld::centreOnEntity(EntityHandle handle) {
  if (handle.index == 0) {
    reportWarning("game/gui/wmap", __LINE__, "Tried to center camera on null entity");
    return;
  }
  Entity* entity = handle.get();
  glideTo(entity->position);
  if (localPlayer != nullptr &&
      localPlayer->getMemberIndex(handle) < static_cast<std::int32_t>(localPlayer->squad.size()))
    localPlayer->currentMember = handle;
}
