// Reads arbitrary bytes as the tagged record of a usable world object, as
// the World reads a mission: the first byte picks the class (a Door, a
// RotatingDoor); then postLoad, and one use by a character within reach.
// A door comes out closed, opened or (broken) dead, and a locked door is
// lockable.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "game/entity/estream.h"
#include "game/entity/usable/door.h"
#include "game/entity/usable/rotating_door.h"
#include "game/world/world.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/world/world_scope.h"

namespace {

// A character within reach of everything.
class FuzzUser : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return true; }
  ActionResult checkReach(EntityHandle) override { return ActionResult::success(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    WorldScope scope;
    World& world = scope.world;
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 256, 128, 256});
    map.buildGrid();
    map.mapReady = 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Entity::ClassType& type = data[0] % 2 == 0 ? static_cast<Entity::ClassType&>(Door::classType)
                                               : static_cast<Entity::ClassType&>(RotatingDoor::classType);
    auto* door = static_cast<Door*>(type.create(true));
    auto* user = new FuzzUser;
    world.allocateEntity(user);
    user->initDefaults();
    if (fuzz::readFields(*door, bytes)) {
      fuzz::check(!door->locked || door->lockable);
      door->postLoad();
      // A broken door comes back broken.
      fuzz::check(door->state == "Closed" || door->state == "Opened" ||
                  (door->broken != 0 && door->state == "Death"));
      door->use(user->handle, EntityHandle());
      door->setActivated(true);
      door->onSequenceEnd();
    }
    door->destroy();
    user->destroy();
    world.drainRemovalQueue();
  }
  return 0;
}
