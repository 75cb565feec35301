#pragma once
// Fixtures of the blast and hazard tests: a World with a map (ActorWorld),
// an entity that takes what it is given and records it, and blocks of a
// given size standing on the map.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/attributes.h"
#include "game/core/combat_message.h"
#include "tests/game/entity/actor_fixture.h"

namespace blast_test {

using namespace actor_test;

// Gives the entity a box of the extents (map units) with its anchor at the
// box's ground centre, and files it on the map at the point.
inline void standAt(Entity& entity, const Vec3& at, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  entity.position = at;
  entity.box = MapBox{0, 0, 0, dx, dy, dz};
  entity.anchor = Vec3{-0.125f * static_cast<float>(dx), 0.0f, -0.125f * static_cast<float>(dz)};
  entity.updateMapPosition();
}

// Sets a Derived stat by its name ("normalThresh", "maxHitPoints" ...).
inline void setDerivedStat(Attributes& attributes, const String& name, std::int32_t value) {
  const std::int32_t i = Derived::indexOf(name);
  ASSERT_GE(i, 0) << name.text();
  attributes.derived[static_cast<std::size_t>(i)] = value;
}

// An entity that records every message it takes; its attributes, whether
// it is alive, an actor or lying prone are the test's.
class BlastDummy : public Entity {
 public:
  static BlastDummy& make(const Vec3& at, bool actor = false) {
    auto& dummy = *static_cast<BlastDummy*>(finishCreate(new BlastDummy, true));
    dummy.actor = actor;
    standAt(dummy, at, 2, 8, 2);
    return dummy;
  }
  bool isAlive() override { return alive; }
  bool isActor() override { return actor; }
  bool isProne() override { return prone; }
  const Attributes& getAttributes() override { return attributes; }
  void takeDamage(CombatMessage& message) override { taken.push_back(message); }

  bool alive = true;
  bool actor = false;
  bool prone = false;
  Attributes attributes;
  std::vector<CombatMessage> taken;
};

// A solid block (not an actor, not soft): it stops a line of fire.
class BlastWall : public Entity {
 public:
  static BlastWall& make(const Vec3& at, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    auto& wall = *static_cast<BlastWall*>(finishCreate(new BlastWall, true));
    standAt(wall, at, dx, dy, dz);
    return wall;
  }
};

// A switch as far as the objects it works can tell.
class SwitchStandIn : public Entity {
 public:
  static SwitchStandIn& make() { return *static_cast<SwitchStandIn*>(finishCreate(new SwitchStandIn, true)); }
  bool isSwitch() override { return true; }
};

}  // namespace blast_test
