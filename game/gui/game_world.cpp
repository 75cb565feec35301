#include "game/gui/game_world.h"

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/world/player.h"

void WGameWorld::centreOnEntity(EntityHandle handle) {
  if (handle.index == 0) {
    reportWarning("game/gui/wmap", __LINE__, "Tried to center camera on null entity");
    return;
  }
  Entity* entity = handle.get();
  glideTo(entity->position);
  Player* local = findLocalPlayer();
  if (local != nullptr && local->getMemberIndex(handle) < static_cast<std::int32_t>(local->squad.size()))
    local->currentMember = handle;
}
