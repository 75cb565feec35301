#pragma once
// The player of the sample's turn fights: the living members of a squad,
// and the orders of a Warden's turn step by step.

#include <cstdint>
#include <vector>

#include "game/entity/actor/actor.h"
#include "game/net/client.h"
#include "game/world/player.h"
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

}  // namespace sample_run
