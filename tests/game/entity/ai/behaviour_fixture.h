#pragma once
// Fixtures of the demeanour behaviour tests: the perception fixtures'
// actor and Controller stand-in grown by what the behaviours ask and order
// (wounds, burrowing, reloads, hands, loot, healing, the flee and move
// answers, corpses, taunts and every point the Controller is asked about),
// and a World with two hostile sides, the brain's actor of side 2 at
// (10, 0, 10) and an enemy of side 1 that its Controller names as the
// threat.

#include <cstdint>
#include <string>
#include <vector>

#include "game/entity/collectable/weapon.h"
#include "tests/game/entity/ai/perception_fixture.h"

namespace behaviour_test {

using perception_test::SeenActor;

class BehaviourActor : public SeenActor {
 public:
  static BehaviourActor& make(std::int32_t player, const Vec3& at) { return makeAs<BehaviourActor>(player, at); }

  float getWoundLevel() override { return wound; }
  bool isBurrowed() override { return burrowed; }
  void setBurrowed(bool on) override {
    calls.push_back(on ? "setBurrowed(1)" : "setBurrowed(0)");
    burrowed = on;
  }
  bool isClimbing() override { return climbing; }
  bool hasUsableWeapon() override { return usableWeapon; }
  ActionResult reloadActiveWeapon() override {
    calls.push_back("reloadActiveWeapon");
    return reloadAnswer;
  }
  ActionResult unequipHand(std::int32_t slot, EntityHandle&) override {
    calls.push_back("unequipHand(" + std::to_string(slot) + ")");
    return stowAnswer;
  }
  void resetActionPoints(bool refill) override { calls.push_back(refill ? "refillAP" : "emptyAP"); }
  ActionResult takeAll(EntityHandle container) override {
    calls.push_back("takeAll");
    lootedFrom = container;
    return ActionResult::success();
  }
  float useBestHealingItem() override {
    calls.push_back("useBestHealingItem");
    return healValue;
  }
  float getCureScore() override { return 0.0f; }
  Vec3 getAttackDirection() override { return attackDirection; }
  // Logs the order with its tolerance; a walker starts walking at once, a
  // searcher starts its path search.
  void moveTo(const Vec3& to, bool run, float stop, float tolerance, std::int32_t extra) override {
    SeenActor::moveTo(to, run, stop, tolerance, extra);
    moveTolerance = tolerance;
    if (walksOnOrder) walking = true;
    if (searchesOnOrder) pathing = true;
  }
  LineOfFireResult attack(EntityHandle target, const String& location, bool calledShot) override {
    BrainActor::attack(target, location, calledShot);
    return attackAnswer;
  }
  // The standing answer follows the posture the brain orders.
  void setStandPosture(bool on) override {
    SeenActor::setStandPosture(on);
    posture = 0;
  }
  void setPronePosture(bool on) override {
    SeenActor::setPronePosture(on);
    posture = 2;
  }

  float wound = 0.0f;
  bool burrowed = false;
  bool climbing = false;
  bool usableWeapon = true;
  ActionResult reloadAnswer = ActionResult::success();
  ActionResult stowAnswer = ActionResult::success();
  EntityHandle lootedFrom;
  float healValue = 0.0f;
  Vec3 attackDirection;
  float moveTolerance = -1.0f;
  bool walksOnOrder = false;
  bool searchesOnOrder = false;
  LineOfFireResult attackAnswer{0, 0, 0};
};

// A single-shot weapon of that range, put in the actor's active hand.
inline Weapon& handRangedWeapon(BehaviourActor& actor, float range) {
  Weapon& weapon = brain_test::rangedWeapon(range);
  actor.activeItem = weapon.handle;
  return weapon;
}

// A point the Controller was asked about.
struct AskedPoint {
  Vec3 point;
  bool ignoreZone;
};

class BehaviourGroup : public perception_test::SeeingGroup {
 public:
  static BehaviourGroup& make() {
    auto* group = new BehaviourGroup;
    theWorld->allocateEntity(group);
    group->initDefaults();
    return *group;
  }
  String getControllerType() override { return type; }
  std::int32_t getAggression() override { return aggression; }
  float getFleeDirection(EntityHandle, Vec3& destination) override {
    destination = fleeTo;
    return fleeDesire;
  }
  std::int64_t getThreatMask(EntityHandle) override { return sinceDamaged; }
  float getMoveScore(EntityHandle, Vec3& destination) override {
    if (moveGiven) destination = moveTo;
    return moveScore;
  }
  float getMemberWaitTime(EntityHandle) override { return waitTime; }
  EntityHandle pickCorpse(EntityHandle, const String& tag) override {
    corpseTags.push_back(tag.text());
    return corpse;
  }
  void sayTaunt(EntityHandle, std::int32_t kind) override { taunts.push_back(kind); }
  void planMemberMove(EntityHandle, Vec3& destination) override { destination.y = floorHeight; }
  bool isPointAllowed(EntityHandle, const Vec3& point, bool ignoreZone) override {
    asked.push_back({point, ignoreZone});
    return allowed;
  }

  String type = "Waypoints";
  std::int32_t aggression = 5;
  Vec3 fleeTo{40.0f, 0.0f, 10.0f};
  float fleeDesire = 0.8f;
  std::int64_t sinceDamaged = -1;
  bool moveGiven = true;
  Vec3 moveTo{30.0f, 0.0f, 10.0f};
  float moveScore = 5.0f;
  float waitTime = 4.0f;
  EntityHandle corpse;
  std::vector<std::string> corpseTags;
  std::vector<std::int32_t> taunts;
  float floorHeight = 0.0f;
  std::vector<AskedPoint> asked;
};

// Sides 1 and 2 hostile; the brain drives a member of side 2 at
// (10, 0, 10) with the behaviour Controller; an enemy of side 1 stands at
// the given point and is the Controller's threat.
class BehaviourWorld {
 public:
  explicit BehaviourWorld(const Vec3& enemyAt = {24.0f, 0.0f, 10.0f}) : world(bw.world()) {
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    bw.actor->attached = EntityHandle();
    actor = &BehaviourActor::make(2, {10.0f, 0.0f, 10.0f});
    actor->attached = bw.brain->handle;
    bw.brain->attached = actor->handle;
    world.players[2].addMember(actor->handle);
    group = &BehaviourGroup::make();
    bw.brain->setController(group->handle);
    brain = bw.brain;
    enemy = &BehaviourActor::make(1, enemyAt);
    world.players[1].addMember(enemy->handle);
    group->nearestThreat = enemy->handle;
    // The Current Target is kept, never dropped by the settled brain's draw.
    brain->attackSettled = false;
    world.tickTime = 10.0f;
  }
  ~BehaviourWorld() { group->destroy(); }
  BehaviourWorld(const BehaviourWorld&) = delete;
  BehaviourWorld& operator=(const BehaviourWorld&) = delete;

  // A placed block of the map (cells) that hides and covers.
  void block(const MapBox& box) {
    MapObject& wall = bw.walls.emplace_back();
    wall.box = box;
    wall.mapFlags = MapObjectCore::placedBit;
    world.mapManager().fileInSubcells(&wall);
  }
  std::uint32_t seed() const { return world.random.seed(); }

  brain_test::BrainWorld bw;
  World& world;
  BehaviourActor* actor = nullptr;
  BehaviourGroup* group = nullptr;
  BaseAI* brain = nullptr;
  BehaviourActor* enemy = nullptr;
};

}  // namespace behaviour_test
