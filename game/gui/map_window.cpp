#include "game/gui/map_window.h"

Player* WMapWindow::findLocalPlayer() {
  // No map window is built yet, so there is no local player to find.
  return nullptr;
}
