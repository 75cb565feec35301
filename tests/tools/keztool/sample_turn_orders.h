#pragma once
// The player of the sample's turn fights: the living members of a squad,
// the Wardens set down by the Raiders, and the orders of a Warden's turn
// step by step.

#include <cstdint>
#include <map>
#include <vector>

#include "game/entity/actor/actor.h"
#include "game/net/client.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "tests/tools/keztool/sample_run.h"

namespace sample_run {

// The living characters of the player's squad, in squad order.
inline std::vector<Actor*> livingActors(const Player& player) {
  std::vector<Actor*> living;
  for (EntityHandle member : player.squad)
    if (auto* actor = dynamic_cast<Actor*>(member.get()); actor != nullptr && actor->isAlive())
      living.push_back(actor);
  return living;
}

// The player's next order for the Warden whose turn it is, by the step of
// its turn; true when the turn was ended.
inline bool orderWarden(Client& client, Actor& warden, Actor* target, std::int32_t step, std::int32_t turns) {
  if (step == 0) {
    client.queueSimpleCommand(warden.handle, CommandType::Crouch);
  } else if (step <= 3) {
    if (target != nullptr) attackOrChase(client, warden, *target);
  } else if (step == 4) {
    if (warden.getActiveItem().isValid()) client.queueReload(warden.handle, warden.getActiveItem());
  } else if (step == 5) {
    if (turns % 3 == 0) client.queueOverwatch(warden.handle);
  } else {
    client.queueSimpleCommand(warden.handle, CommandType::EndActorTurn);
    return true;
  }
  return false;
}

// The Wardens set down in the yard beside the Raiders, two units apart, so
// that the fight starts at once.
inline void setDownByTheRaiders(const Player& local) {
  float x = 84.0f;
  for (Actor* warden : livingActors(local)) {
    warden->position = Vec3{x, 0.25f, 88.0f};
    warden->updateMapPosition();
    x += 2.0f;
  }
}

// The player of the Wardens' turns: the step of each Warden's turn, the
// tick of the last order and the turns ended.
struct WardenTurns {
  std::map<std::uint32_t, std::int32_t> steps;
  std::int32_t lastOrder = -1;
  std::int32_t turnsEnded = 0;

  // Orders the Warden whose turn it is, once it stands idle, at the nearest
  // of the foes.
  void order(World& world, Client& client, const Player& local, const std::vector<Actor*>& foes) {
    auto* warden = dynamic_cast<Actor*>(world.getTurnEntity().get());
    if (warden == nullptr || world.getPlayer(warden->playerIndex) != &local ||
        !world.isEntityTurn(warden->handle))
      return;
    if (!warden->isIdleAction() || warden->isMoving() || world.tickCount - lastOrder < 10) return;
    lastOrder = world.tickCount;
    Actor* nearest = nullptr;
    for (Actor* foe : foes)
      if (nearest == nullptr || groundDistance(foe->position, warden->position) <
                                    groundDistance(nearest->position, warden->position))
        nearest = foe;
    std::int32_t& step = steps[warden->handle.index];
    if (orderWarden(client, *warden, nearest, step++, turnsEnded)) {
      step = 0;
      ++turnsEnded;
    }
  }
};

}  // namespace sample_run
