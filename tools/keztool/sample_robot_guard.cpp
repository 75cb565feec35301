#include "tools/keztool/sample_robot_guard.h"

#include "game/entity/actor/actor.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"
#include "tools/keztool/sample_entities.h"

bool placeSampleRobotGuard(World& world) {
  world.teams[3].name = "Robots";
  world.teams[3].inUse = 1;
  if (world.players.size() < 4) world.players.resize(4);
  world.players[3].name = "Robots";
  world.players[3].team = 3;
  world.baseAlignment[1][3] = -10;
  world.baseAlignment[3][1] = -10;
  world.resetAlignment();

  EntityHandle member = loadEntityFile("entities/sample_tribal.ent");
  auto* guard = dynamic_cast<Actor*>(member.get());
  if (guard == nullptr) return false;
  guard->playerIndex = 3;
  guard->displayName = "Robot Guard";
  guard->position = sampleRobotGuardPosition;
  // It looks north, away from the room.
  guard->orientation.setDirection(Vec3{0.0f, 0.0f, 1.0f});
  guard->setNextEngineThink(0.0f);
  guard->updateMapPosition();

  // A pistol in the first hand, its magazine loaded with ball rounds.
  EntityHandle pistol = loadEntityFile(samplePistol);
  EntityHandle rounds = loadEntityFile(sampleBallRounds);
  auto* weapon = dynamic_cast<Weapon*>(pistol.get());
  if (weapon == nullptr || rounds.isNull()) return false;
  weapon->ammo = rounds;
  guard->handSlots[Actor::hand1Slot].overridden = true;
  guard->handSlots[Actor::hand1Slot].overrideItem = pistol;

  // The brain of a robot guard, as the World gives one to the members of
  // a side it spawns.
  guard->attached.get()->destroy();
  SentryAI* sentry = SentryAI::create(true);
  guard->setAttached(sentry->handle);
  sentry->setAttached(guard->handle);
  sentry->setSentryMode(3);
  // A sentry fires at a target of its own choosing only at this hit chance
  // or better: the guard takes any shot with a fair hope of a hit.
  sentry->setSentryAccuracy(15);
  return true;
}
