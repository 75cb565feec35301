#include "game/gui/map_window.h"

#include "game/gui/game_main.h"

Player* WMapWindow::findLocalPlayer() {
  WGameMain* main = WGameMain::singleton;
  return main != nullptr ? main->localPlayer() : nullptr;
}

void WMapWindow::glideTo(const Vec3& target) {
  glideTarget = target;
  gliding = true;
}

void WMapWindow::onTick() {
  if (!gliding) return;
  camera = glideTarget;
  gliding = false;
}
