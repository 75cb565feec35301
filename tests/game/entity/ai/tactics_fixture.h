#pragma once
// Fixtures of the tactics and cover tests: an actor of settable answers
// (wounds, boosters, posture, race, walking after a move order) that logs
// what the brain orders with its arguments; a Controller stand-in that logs
// the points it is asked about and answers the time since damage, the
// aggression and the move type; and a World with two hostile sides on an
// open 128 x 128 map where a test places static blocks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "game/entity/ai/controller.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/collectable/weapon_mode.h"
#include "tests/game/entity/ai/perception_fixture.h"

namespace tactics_test {

using perception_test::SeenActor;

class TacticActor : public SeenActor {
 public:
  static TacticActor& make(std::int32_t player, const Vec3& at) { return makeAs<TacticActor>(player, at); }

  float getWoundLevel() override { return wound; }
  float getCureScore() override { return cure; }
  float useBestBooster() override {
    calls.push_back("useBestBooster");
    return 1.0f;
  }
  String getPosture() override { return postureName; }
  String getRace() override { return race; }
  void stopActions(bool animation) override {
    calls.push_back(animation ? "stopActions(1)" : "stopActions(0)");
  }
  void resetActionPoints(bool fill) override {
    calls.push_back(fill ? "resetActionPoints(1)" : "resetActionPoints(0)");
  }
  void setBurrowed(bool in) override { calls.push_back(in ? "setBurrowed(1)" : "setBurrowed(0)"); }
  void moveTo(const Vec3& to, bool run, float stop, float tolerance, std::int32_t) override {
    calls.push_back("moveTo");
    moves.push_back({to, run, stop, tolerance});
    if (static_cast<std::int32_t>(moves.size()) >= walksAfterMove) walking = true;
  }

  struct Move {
    Vec3 to;
    bool run;
    float stop;
    float tolerance;
  };
  float wound = 0.0f;
  float cure = 0.0f;
  String postureName = "Stand";
  String race = "KEZ";
  // The move order after which the actor walks (1 the first; 0 never).
  std::int32_t walksAfterMove = 1000;
  std::vector<Move> moves;
};

class TacticGroup : public perception_test::SeeingGroup {
 public:
  static TacticGroup& make() {
    auto* group = new TacticGroup;
    theWorld->allocateEntity(group);
    group->initDefaults();
    return *group;
  }
  bool isPointAllowed(EntityHandle, const Vec3& point, bool ignoreZone) override {
    asked.push_back({point, ignoreZone});
    return allowed;
  }
  std::int64_t getThreatMask(EntityHandle member) override {
    askedThreatOf = member;
    return sinceDamage;
  }
  std::int32_t getAggression() override { return aggression; }
  String getControllerType() override { return moveType; }

  struct Asked {
    Vec3 point;
    bool ignoreZone;
  };
  std::vector<Asked> asked;
  EntityHandle askedThreatOf;
  std::int64_t sinceDamage = -1;
  std::int32_t aggression = 5;
  String moveType = "Waypoints";
};

// Sides 1 and 2 hostile; the brain (reaction table bound) drives a member
// of side 2 at `at`, standing, facing +z, with a weapon of range 30 in its
// hand.
class TacticWorld {
 public:
  explicit TacticWorld(const Vec3& at = {40.0f, 0.0f, 40.0f}) : world(bw.world()) {
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    bw.actor->attached = EntityHandle();
    actor = &TacticActor::make(2, at);
    actor->attached = bw.brain->handle;
    bw.brain->attached = actor->handle;
    world.players[2].addMember(actor->handle);
    group = &TacticGroup::make();
    brain = bw.brain;
    brain->bindReactionTable();
    brain->setController(group->handle);
    arm(30.0f);
  }
  ~TacticWorld() { group->destroy(); }
  TacticWorld(const TacticWorld&) = delete;
  TacticWorld& operator=(const TacticWorld&) = delete;

  // The actor's weapon now reaches that far.
  void arm(float range) {
    if (actor->activeItem.isValid()) actor->activeItem.get()->destroy();
    auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
    WeaponMode& mode = weapon->modes[0];
    mode.enabled = true;
    mode.rangeClass = "Short";
    mode.maximumRange = range;
    actor->activeItem = weapon->handle;
  }
  // An enemy (side 1) or friend (side 2) on the map and in its squad.
  TacticActor& member(std::int32_t player, const Vec3& at) {
    TacticActor& other = TacticActor::make(player, at);
    world.players[player].addMember(other.handle);
    return other;
  }
  // The enemy the brain fights.
  TacticActor& target(const Vec3& at) {
    TacticActor& enemy = member(1, at);
    brain->currentTarget = enemy.handle;
    return enemy;
  }
  // A static placement over that box of cells.
  MapObject& block(const MapBox& cells) {
    MapObject& wall = bw.walls.emplace_back();
    wall.box = cells;
    wall.mapFlags = MapObjectCore::placedBit;
    world.mapManager().fileInSubcells(&wall);
    return wall;
  }
  // A static block of 4 x 4 cells (one unit square) centred on (x, z), from
  // the ground to that height in cells.
  MapObject& pillar(float x, float z, std::int32_t height) {
    const auto cx = static_cast<std::int32_t>(x * 4.0f);
    const auto cz = static_cast<std::int32_t>(z * 4.0f);
    return block(MapBox{cx - 2, 0, cz - 2, cx + 2, height, cz + 2});
  }
  float desire(const char* name) {
    for (const auto& line : brain->demeanours)
      if (line->name == name) return line->desire;
    return -1.0f;
  }

  brain_test::BrainWorld bw;
  World& world;
  TacticActor* actor = nullptr;
  TacticGroup* group = nullptr;
  BaseAI* brain = nullptr;
};

}  // namespace tactics_test
