#pragma once
// The game's world view: the map window with the game's own requests. So
// far it centres on entities.

#include "game/gui/map_window.h"
#include "game/world/entity_handle.h"

class WGameWorld : public WMapWindow {
 public:
  using WMapWindow::WMapWindow;

  // Glides to the entity; one of the local player's becomes its current
  // member. The null handle only warns.
  void centreOnEntity(EntityHandle handle);
};
