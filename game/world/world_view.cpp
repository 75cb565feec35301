// What the map's view asks the World about the entities it draws: the fog
// of war's sight test, whose they are, and whether they changed in the last
// frame step.

#include "game/entity/entity.h"
#include "game/world/world.h"

std::int32_t World::canAnySee(const Player* player, const std::vector<MapEntity*>& viewers,
                              MapEntity* target) {
  const auto* seen = dynamic_cast<Entity*>(target);
  if (seen == nullptr) return player == nullptr ? 1 : 0;
  EntityHandleList handles;
  for (MapEntity* viewer : viewers)
    if (const auto* entity = dynamic_cast<Entity*>(viewer)) handles.push_back(entity->handle);
  return canAnySee(player, handles, seen->handle, false);
}

bool World::isOwnedBy(const MapEntity* entity, const Player* player) {
  const auto* owned = dynamic_cast<const Entity*>(entity);
  return owned != nullptr && player != nullptr && getPlayer(owned->playerIndex) == player;
}

bool World::changedLastFrame(const MapEntity* entity) {
  const auto* changed = dynamic_cast<const BaseEntity*>(entity);
  return changed != nullptr && changed->changeStamp == frameCount;
}
