#pragma once
// Fixtures of the door tests: a World with a map and a door sprite of the
// door's sequences; a door that records the sounds it would play; an actor
// whose reach, keys, falls and death the test sets and records; the
// doubles of a switch, a key and a weapon.

#include <cstdint>
#include <string>
#include <vector>

#include "game/entity/usable/door.h"
#include "game/entity/usable/rotating_door.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/usable/sequence_sprite.h"
#include "tests/support/map_data_tree.h"

namespace door_test {

constexpr const char* doorSprite = "sprites/doors/test_door.spr";

// A door sprite of the given cell sizes with every sequence a door plays.
inline std::string doorSpriteBytes(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz) {
  return sequenceSpriteBytes(doorSprite,
                             {"default", "Closed", "OpeningIn", "OpeningOut", "OpenedIn", "OpenedOut",
                              "ClosingIn", "ClosingOut", "Death"},
                             SequenceSpriteShape{sx, sy, sz, 16, 32});
}

struct HeardSound {
  std::int32_t channel;
  std::string path;
  bool operator==(const HeardSound&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const HeardSound& sound) {
  return out << sound.path << " on " << sound.channel;
}

template <class Base>
class Recording : public Base {
 public:
  void sendObjectSound(std::uint16_t channel, const String& path) override {
    heard.push_back(HeardSound{channel, path.text()});
  }
  std::vector<HeardSound> heard;
};

using RecordingDoor = Recording<Door>;
using RecordingRotatingDoor = Recording<RotatingDoor>;

// Made through the class's own finishing steps (defaults, then a slot).
template <class T>
class Maker : public Entity {
 public:
  static T& make() { return *static_cast<T*>(finishCreate(new T, true)); }
};

// An actor whose reach and keys the test decides, and which records its
// falls and its death instead of acting them.
class DoorUser : public actor_test::TestActor {
 public:
  ActionResult checkReach(EntityHandle) override {
    ActionResult result = ActionResult::success();
    if (!reaches) result.flags = ActionResult::BadReachRange;
    return result;
  }
  bool findItemTagged(const String& tag) override { return !carried.isEmpty() && tag == carried; }
  bool holdsItemTagged(const String& tag) override { return !held.isEmpty() && tag == held; }
  void kill(const String& death) override { deaths.emplace_back(death.text()); }
  void setSequence(const String& action, const String&) override { falls.emplace_back(action.text()); }
  ActionResult knockOut(std::int32_t extra, bool forced, bool permanent) override {
    knockOuts.push_back(extra == 0 && forced && !permanent);
    return ActionResult::success();
  }
  bool reaches = true;
  String carried;
  String held;
  std::vector<std::string> deaths;
  std::vector<std::string> falls;
  std::vector<bool> knockOuts;
};

class SwitchDouble : public Entity {
 public:
  bool isSwitch() override { return true; }
};

class KeyDouble : public Entity {
 public:
  bool isKey() override { return true; }
};

class WeaponDouble : public Entity {
 public:
  String getDamageBaseType() override { return damageType; }
  String damageType;
};

// The World of the actor tests with the door sprite in its data tree.
class DoorWorld : public actor_test::ActorWorld {
 public:
  explicit DoorWorld(std::uint8_t sx = 4, std::uint8_t sy = 8, std::uint8_t sz = 1) {
    tree.write(doorSprite, doorSpriteBytes(sx, sy, sz));
  }

  template <class T = RecordingDoor>
  T& door(const Vec3& at = Vec3{20.0f, 0.0f, 20.0f}, const char* tag = "") {
    T& made = Maker<T>::make();
    made.position = at;
    made.tagName = tag;
    made.setSprite(doorSprite);
    made.updateMapPosition();
    made.updateGeometry();
    made.postLoad();
    return made;
  }

  DoorUser& user(const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}, std::int32_t player = 1) {
    DoorUser& made = Maker<DoorUser>::make();
    made.playerIndex = player;
    made.position = at;
    made.setSprite(String());
    made.updateMapPosition();
    setMaximum(made, Derived::maxHitPoints, 30);
    made.status.hitPoints = 30;
    return made;
  }

  template <class T>
  T& plain() {
    return Maker<T>::make();
  }
};

}  // namespace door_test
