#include "game/world/player.h"

#include "game/entity/entity.h"

void Player::reset() {
  viewPosition = Vec3();
  type = typeNone;
  name = String();
  // A null or stale handle resolves to the null entity, which is never
  // queued.
  controller.get()->destroy();
  pendingExperience = 0.0f;
}

EntityHandle Player::getMember(std::int32_t position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= squad.size()) return EntityHandle();
  auto at = squad.begin();
  std::advance(at, position);
  return *at;
}

bool Player::hasLivingMember() const {
  for (EntityHandle member : squad)
    if (member.get()->isAlive()) return true;
  return false;
}
