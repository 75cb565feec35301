#pragma once
// Fixtures of the container tests: the World of the door tests with a
// container sprite of the four state sequences; a container that records
// the sounds it would play; a stack that records the holders it is told
// of; a trap stand-in.

#include <cstdint>
#include <string>
#include <vector>

#include "game/entity/collectable/collectable.h"
#include "game/entity/usable/container.h"
#include "tests/game/entity/usable/door_fixture.h"
#include "tests/game/entity/usable/sequence_sprite.h"

namespace container_test {

using door_test::DoorUser;
using door_test::DoorWorld;
using door_test::HeardSound;

constexpr const char* containerSprite = "sprites/usable/test_chest.spr";

class RecordingContainer : public Container {
 public:
  void sendObjectSound(std::uint16_t channel, const String& path) override {
    heard.push_back(HeardSound{channel, path.text()});
  }
  std::vector<HeardSound> heard;
};

// What a stack was told: which stack, of which holder, joined or left.
struct HolderNote {
  EntityHandle stack;
  EntityHandle holder;
  bool added;
  bool operator==(const HolderNote&) const = default;
};

// A stack that notes the holders it joined and left; its split-off copies
// are of its class and note theirs too.
class NotedStack : public Collectable {
 public:
  class ClassTypeNotedStack : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new NotedStack, addToWorld); }
    String getName() const override { return "NotedStack"; }
    std::uint32_t getFlags() const override { return 0; }
  };
  static inline ClassTypeNotedStack classType;
  static inline std::vector<HolderNote> notes;

  NotedStack() { className = "NotedStack"; }
  ClassType& getClassType() override { return classType; }
  void onAddedToInventory(EntityHandle holder) override { notes.push_back({handle, holder, true}); }
  void onRemovedFromInventory(EntityHandle holder) override { notes.push_back({handle, holder, false}); }
};

// Stands in for a trap laid on a container.
class TrapStandIn : public Entity {
 public:
  bool isTrap() override { return true; }
};

// The World of the door tests with the container sprite beside the door's.
class ContainerWorld : public DoorWorld {
 public:
  ContainerWorld() {
    NotedStack::notes.clear();
    tree.write(containerSprite,
               sequenceSpriteBytes(containerSprite, {"default", "Closed", "Opening", "Opened", "Closing"}, {2, 2, 2, 16, 16}));
  }

  // A closed container by the user's place, with its sprite and an
  // inventory of its own.
  RecordingContainer& container(const char* tag = "") {
    auto& made = door_test::Maker<RecordingContainer>::make();
    made.tagName = tag;
    made.position = Vec3{11.0f, 0.0f, 10.0f};
    made.setSprite(containerSprite);
    made.updateMapPosition();
    made.setState(Container::stateClosed);
    return made;
  }

  // A stack of count items of the given weight each.
  NotedStack& stack(float weight, std::int32_t count = 1) {
    auto& made = *static_cast<NotedStack*>(NotedStack::classType.create(true));
    made.displayName = "Stack";
    made.weight = weight;
    made.count = count;
    return made;
  }
};

}  // namespace container_test
