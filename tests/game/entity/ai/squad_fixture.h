#pragma once
// Fixtures of the Controller's tests: a squad member of settable answers
// that keeps its guard point, waypoint index and activity as an actor
// does; a member brain that logs what its Controller hands it; and a World
// with a 2 x 2 region map, one computer side (player 1) run by a real
// Controller, and helpers to add members and placed, tagged WayPoints.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "game/entity/ai/controller.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/entity.h"
#include "game/entity/unusable/way_point.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"

namespace squad_test {

// The brain of a member: what the Controller sets and sends it.
class MemberBrain : public Entity {
 public:
  MemberBrain() { className = "MemberBrain"; }
  void setController(EntityHandle h) override { controller = h; }
  EntityHandle getController() override { return controller; }
  bool isSleeping() override { return sleeping; }
  void setSleeping(bool on) override { sleeping = on; }
  void setNextDecisionTime(float seconds) override { waitUntil = seconds; }
  String getNature() override { return nature; }
  String getTauntSet() override { return tauntSet; }
  void notifyEvent(const GameEvent& event) override { heard.push_back(event.name.text()); }

  EntityHandle controller;
  bool sleeping = false;
  float waitUntil = -1.0f;
  String nature = "Default";
  String tauntSet = "Tribal";
  std::vector<std::string> heard;
};

// A squad member: an actor as far as its Controller asks.
class SquadMember : public Entity {
 public:
  SquadMember() { className = "SquadMember"; }
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  bool isFallen() override { return fallen; }
  bool isUnconscious() override { return unconscious; }
  bool isTurret() override { return turret; }
  bool isSleeping() override { return attached.get()->isSleeping(); }
  std::int32_t getWaypointIndex() override { return waypointIndex; }
  void setWaypointIndex(std::int32_t index) override { waypointIndex = index; }
  Vec3 getGuardPoint() override { return guardPoint; }
  void setGuardPoint(const Vec3& point) override { guardPoint = point; }
  bool isActive() override { return active; }
  void reactivate() override {
    active = true;
    ++reactivations;
  }
  void deactivate() override { active = false; }
  bool fitsStandingAt(const Vec3&, bool) override { return fitsThere; }
  String getRace() override { return race; }

  bool alive = true;
  bool fallen = false;
  bool unconscious = false;
  bool turret = false;
  bool active = true;
  bool fitsThere = true;
  std::int32_t reactivations = 0;
  std::int32_t waypointIndex = -1;
  Vec3 guardPoint;
  String race = "None";
};

class SquadWorld {
 public:
  SquadWorld() {
    World& w = scope.world;
    w.mapManager().setBounds(MapBox{0, 0, 0, 512, 256, 512});
    w.mapManager().buildGrid();
    w.players.resize(3);
    w.random.setSeed(0);
    w.players[1].setTypeAI();
    controller = static_cast<Controller*>(w.players[1].controller.get());
  }
  // Members that never joined are nobody's: they go by hand.
  ~SquadWorld() {
    for (EntityHandle loose : strays)
      if (loose.isValid()) loose.get()->destroy();
  }
  SquadWorld(const SquadWorld&) = delete;
  SquadWorld& operator=(const SquadWorld&) = delete;

  World& world() { return scope.world; }

  // A member with its brain at the point; joined to the squad (which tells
  // the Controller) unless join is clear.
  SquadMember& member(const Vec3& at, bool join = true) {
    auto* body = new SquadMember;
    world().allocateEntity(body);
    body->initDefaults();
    body->position = at;
    auto* brain = new MemberBrain;
    world().allocateEntity(brain);
    brain->initDefaults();
    body->attached = brain->handle;
    brain->attached = body->handle;
    if (join) {
      world().players[1].addMember(body->handle);
    } else {
      strays.push_back(body->handle);
      strays.push_back(brain->handle);
    }
    return *body;
  }
  static MemberBrain& brainOf(SquadMember& body) { return *static_cast<MemberBrain*>(body.attached.get()); }

  // A placed WayPoint with the tag, index and list.
  WayPoint& waypoint(const char* tag, std::int32_t index, const Vec3& at, const char* next = "") {
    auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
    point->position = at;
    point->waypointIndex = index;
    point->nextWaypointList = next;
    point->tagName = tag;
    point->updateMapPosition();
    world().tags.add(tag, point->handle);
    return *point;
  }

  WorldScope scope;
  Controller* controller = nullptr;
  std::vector<EntityHandle> strays;
};

// A zone of that box, touching, under the name.
inline Zone zoneOf(const Vec3& low, const Vec3& high, const char* name = "Box") {
  Zone zone;
  zone.minimum = low;
  zone.maximum = high;
  zone.name = name;
  return zone;
}

}  // namespace squad_test
