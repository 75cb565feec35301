#pragma once
// The usable objects' tests: a World with a map and the sprites of a
// switch and a science switch in a mounted data tree, a character that
// uses things (an actor whose reach and science skill the test sets), an
// entity that records the uses it receives (standing in for a door or a
// container) and a Controller stand-in that records the alarms it hears.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/usable/alarm.h"
#include "game/entity/usable/science_switch.h"
#include "game/entity/usable/switch.h"
#include "tests/game/entity/usable/sequence_sprite.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_data_tree.h"

namespace usable_test {

// Puts an entity on the map, where the World's teardown finds it.
inline void placeOnMap(Entity& entity) {
  entity.position = Vec3{10.0f, 0.0f, 10.0f};
  entity.updateMapPosition();
}

// A character: an actor as far as the objects ask, within reach unless the
// test says otherwise.
class UsingActor : public Entity {
 public:
  static UsingActor& make(std::int32_t player) {
    auto& made = *static_cast<UsingActor*>(finishCreate(new UsingActor, true));
    made.playerIndex = player;
    placeOnMap(made);
    return made;
  }
  UsingActor() { className = "UsingActor"; }
  bool isActor() override { return true; }
  ActionResult checkReach(EntityHandle) override {
    return inReach ? ActionResult::success() : ActionResult::failure(0x001, "outOfRange");
  }
  const Attributes& getAttributes() override { return attributes; }

  bool inReach = true;
  Attributes attributes;
};

// What a tagged entity received.
struct ReceivedUse {
  EntityHandle user;
  EntityHandle with;
  bool operator==(const ReceivedUse&) const = default;
};

// A tagged entity that records its uses; the door or container of a test.
class UseRecorder : public Entity {
 public:
  static UseRecorder& make(const char* tag) {
    auto& made = *static_cast<UseRecorder*>(finishCreate(new UseRecorder, true));
    made.tagName = tag;
    placeOnMap(made);
    made.postLoad();
    return made;
  }
  UseRecorder() { className = "UseRecorder"; }
  ActionResult use(EntityHandle user, EntityHandle with) override {
    received.push_back({user, with});
    return ActionResult::failure(0x001, "isLocked");
  }
  std::vector<ReceivedUse> received;
};

// Stands in for a computer player's Controller: records the alarms.
class AlarmListener : public Entity {
 public:
  static AlarmListener& make() { return *static_cast<AlarmListener*>(finishCreate(new AlarmListener, true)); }
  AlarmListener() { className = "AlarmListener"; }
  bool isController() override { return true; }
  void onAlarm(EntityHandle alarm) override { alarms.push_back(alarm); }
  std::vector<EntityHandle> alarms;
};

constexpr const char* switchSprite = "sprites/usable/switch.spr";
constexpr const char* scienceSprite = "sprites/usable/science_switch.spr";

// A World current for the test: players 1 and 2 on teams hostile to each
// other, player 3 on a team neutral to both; the switch sprites mounted.
class UsableWorld {
 public:
  UsableWorld() {
    tree.write(switchSprite,
               sequenceSpriteBytes(switchSprite, {"default", "Closed", "Opening", "Opened", "Closing"}));
    tree.write(scienceSprite, sequenceSpriteBytes(scienceSprite, {"default", "off", "DeathLaser"}));
    MapManager& map = world().mapManager();
    map.setBounds(MapBox{0, 0, 0, 256, 64, 256});
    map.buildGrid();
    map.mapReady = 1;
    world().players.resize(4);
    world().players[1].team = 1;
    world().players[2].team = 2;
    world().players[3].team = 3;
    world().alignment[1][2] = -10;
    world().alignment[2][1] = -10;
    world().random.setSeed(1);
  }
  World& world() { return scope.world; }

  // A switch of the class, tagged, with its sprite, in the World's tag map.
  template <typename T>
  T& make(const char* tag, const char* sprite) {
    auto& made = *static_cast<T*>(T::classType.create(true));
    made.tagName = tag;
    made.setSprite(sprite);
    placeOnMap(made);
    made.postLoad();
    return made;
  }
  Switch& makeSwitch(const char* tag = "gate") {
    Switch& made = make<Switch>(tag, switchSprite);
    made.startDefaultSequence("Closed");
    return made;
  }
  ScienceSwitch& makeScienceSwitch(const char* tag = "gate") {
    ScienceSwitch& made = make<ScienceSwitch>(tag, scienceSprite);
    made.startDefaultSequence("default");
    return made;
  }

  map_data::MountedTree tree;
  WorldScope scope;
};

// The classes of the fuzz target usable_stream, by its first byte.
inline const std::vector<Entity::ClassType*>& usableStreamClasses() {
  static const std::vector<Entity::ClassType*> classes{&Switch::classType, &ScienceSwitch::classType,
                                                       &Alarm::classType, &Usable::classType};
  return classes;
}

}  // namespace usable_test
