/*
 * Gives the two Raiders their tactics and natures, sets their side's aggression and places the
 * route's door. The steps run in that order and stop at the first failure, so a false result can
 * leave earlier settings in place but never a door.
 */
#include "tools/keztool/sample_raiders.h"

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/entity/usable/door.h"
#include "game/world/world.h"
#include "tools/keztool/sample_sprites.h"

bool prepareSampleRaiders(World& world, const std::vector<Entity*>& raiders) {
  struct Temper {
    const char* tactic;
    const char* nature;
  };
  // Matched by position: the first Raider holds, the second advances as a coward, so the caller's
  // order matters.
  const Temper tempers[] = {{"Hold", "Default"}, {"Advance", "Coward"}};
  if (raiders.size() != 2) return false;
  for (std::size_t i = 0; i < raiders.size(); ++i) {
    auto* brain = dynamic_cast<BaseAI*>(raiders[i]->attached.get());
    if (brain == nullptr) return false;
    brain->tactic = tempers[i].tactic;
    brain->nature = tempers[i].nature;
  }

  // Bold enough to fight on until hurt beyond 30 %: then the coward runs.
  auto* group = dynamic_cast<Controller*>(world.players[2].controller.get());
  if (group == nullptr) return false;
  group->setAggression(3);

  auto* door = static_cast<Door*>(Door::classType.create(true));
  door->displayName = "Door";
  door->typeOfSounds = "woodenDoor";
  // Position and sprite are set before the map position and geometry are updated.
  door->position = sampleRouteDoorPosition;
  door->setSprite(sampleDoorSpritePath);
  door->updateMapPosition();
  door->updateGeometry();
  return true;
}
