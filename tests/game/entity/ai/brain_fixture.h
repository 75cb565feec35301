#pragma once
// Fixtures of the brain's tests: an actor whose every answer the test sets
// and that logs what the brain makes it do; a stand-in Controller with a
// settable move-type priority and group alert; mini AI tables (the ten
// demeanours, and the broken variants); and a World made current with a
// small map, the AI table loaded and a brain driving a test actor.
//
// Kept small and local on purpose: the shared item and actor doubles in
// tests/support may take these over later.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/map/map_object.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity.h"
#include "game/world/world.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/world/world_scope.h"

namespace brain_test {

// Files the entity at the position with a footprint of radius 0.5 whose
// ground centre is the position, 3 units tall.
inline void standAt(World& world, Entity& e, const Vec3& position) {
  e.position = position;
  const auto x = static_cast<std::int32_t>(position.x * 4.0f);
  const auto y = static_cast<std::int32_t>(position.y * 4.0f);
  const auto z = static_cast<std::int32_t>(position.z * 4.0f);
  e.box = MapBox{x - 2, y, z - 2, x + 2, y + 12, z + 2};
  world.mapManager().updateObject(&e, e.box);
}

// A single-shot weapon of that maximum range, "Short" range class.
inline Weapon& rangedWeapon(float range) {
  auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
  WeaponMode& mode = weapon->modes[0];
  mode.enabled = true;
  mode.rangeClass = "Short";
  mode.maximumRange = range;
  mode.spread = "None";
  mode.actionCost = "Ranged Single";
  return *weapon;
}

// An actor of settable answers. Queries return the fields; the operations
// the brain orders are logged by name in `calls`.
class BrainActor : public Entity {
 public:
  BrainActor() { className = "BrainActor"; }
  static BrainActor& make() {
    auto* actor = new BrainActor;
    theWorld->allocateEntity(actor);
    actor->initDefaults();
    return *actor;
  }

  bool isActor() override { return true; }
  // As an actor does, it takes its brain along and owns what it holds.
  void destroy() override {
    if (offMap != 0 || destroying != 0) return;
    Entity* brain = attached.get();
    const bool ownBrain = attached.isValid() && brain->attached == handle;
    Entity::destroy();
    if (ownBrain) brain->destroy();
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (activeItem.isValid()) owned.push_back(activeItem);
  }
  bool isAlive() override { return alive; }
  bool isDead() override { return !alive; }
  bool isUnconscious() override { return unconscious; }
  bool canTakeTurn() override { return hasTurn; }
  bool isTurret() override { return turret; }
  bool isActivated() override { return activated; }
  float getActionPoints() override { return actionPoints; }
  float getActionPointFraction() override { return actionPointFraction; }
  bool canAct() override { return able; }
  bool hasPath() override { return pathing; }
  bool isIdleAction() override { return idle; }
  bool isMoving() override { return walking; }
  bool isOnMap() override { return onMap; }
  bool isOnOverwatch() override { return overwatch; }
  // Asked of the actor, answered by its brain.
  bool isSleeping() override { return attached.get()->isSleeping(); }
  bool hasStrongDesire() override { return attached.get()->hasStrongDesire(); }
  EntityHandle getActiveItem() override { return activeItem; }
  ActionResult canEquip(EntityHandle) override { return equipAnswer; }

  void setOverwatch(bool on) override {
    overwatch = on;
    calls.push_back(on ? "setOverwatch(1)" : "setOverwatch(0)");
  }
  void onTurnEnd() override { calls.push_back("onTurnEnd"); }
  // What the World's endEntityTurn does to a member of the turn group.
  void setHavingTurn(bool on) override {
    if (!on) calls.push_back("turnEnded");
  }
  void onSequenceEnd() override { calls.push_back("onSequenceEnd"); }
  void stopActions(bool) override { calls.push_back("stopActions"); }
  LineOfFireResult attack(EntityHandle target, const String& location, bool) override {
    calls.push_back("attack");
    attackedAt = target;
    attackLocation = location;
    return {};
  }

  bool alive = true;
  bool unconscious = false;
  bool hasTurn = true;
  bool turret = false;
  bool activated = false;
  float actionPoints = 10.0f;
  float actionPointFraction = 1.0f;
  bool able = true;
  bool pathing = false;
  bool idle = true;
  bool walking = false;
  bool onMap = true;
  bool overwatch = false;
  EntityHandle activeItem;
  ActionResult equipAnswer = ActionResult::success();

  std::vector<std::string> calls;
  EntityHandle attackedAt;
  String attackLocation;
};

// A Controller as the brain sees it: a move-type priority and whether its
// group is alert.
class GroupStandIn : public Entity {
 public:
  static GroupStandIn& make() {
    auto* group = new GroupStandIn;
    theWorld->allocateEntity(group);
    group->initDefaults();
    return *group;
  }
  std::int32_t getMoveTypePriority() override { return priority; }
  bool hasAlertedMember() override { return alert; }

  std::int32_t priority = 5;
  bool alert = false;
};

// The ten demeanours of the game, in their order.
inline const char* const demeanourNames[10] = {
    "Attack",        "MoveFlee",    "MoveCover",      "MoveWander",       "MiscAssistHeal",
    "MiscEatCorpse", "MiscLayTrap", "MiscDisarmTrap", "MiscTriggerAlarm", "MiscInvestigate"};

// An AI table with the given demeanour list (the ten by default). Natures
// Default, Coward, Looter, RepairBot, Dummy; events seeTarget, seeCorpse,
// tookDamage, hearCombat, caughtThief, ovverideFlee, seeTrap. Cells are
// tenths, one per demeanour.
inline std::string aiTableText(const std::string& demeanourList =
                                   "Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscEatCorpse "
                                   "MiscLayTrap MiscDisarmTrap MiscTriggerAlarm MiscInvestigate") {
  return "natures = { Default Coward Looter RepairBot Dummy }\n"
         "events = { seeTarget seeCorpse tookDamage hearCombat caughtThief ovverideFlee seeTrap }\n"
         "demeanours = { " +
         demeanourList +
         " }\n"
         "starting_demeanours = { 2 1 1 3 0 0 0 0 0 1 }\n"
         "demeanours_versus_natures = {\n"
         "  { 5 3 4 2 2 1 1 1 2 3 }\n"
         "  { 2 9 6 2 1 0 0 0 3 1 }\n"
         "  { 4 2 2 5 1 8 1 1 1 4 }\n"
         "  { 1 1 1 1 10 0 0 5 0 1 }\n"
         "  { 0 0 0 0 0 0 0 0 0 0 }\n"
         "}\n"
         "demeanours_versus_events = {\n"
         "  { 8 2 4 0 0 0 0 0 3 2 }\n"
         "  { 0 0 0 0 0 6 0 0 0 3 }\n"
         "  { 6 5 7 0 0 0 0 0 0 0 }\n"
         "  { 4 1 3 0 0 0 0 0 2 6 }\n"
         "  { 7 0 0 0 0 0 0 0 0 2 }\n"
         "  { 0 10 0 0 0 0 0 0 0 0 }\n"
         "  { 0 0 0 0 0 0 0 9 0 0 }\n"
         "}\n";
}

// A World made current, a 2 x 2 region map, the AI table in gameData, a
// test actor driven by a brain and a Controller stand-in (not yet given to
// the brain).
class BrainWorld {
 public:
  explicit BrainWorld(const std::string& table = aiTableText()) : aiTable(table), tables(&aiTable) {
    World& w = scope.world;
    w.mapManager().setBounds(MapBox{0, 0, 0, 512, 256, 512});
    w.mapManager().buildGrid();
    w.players.resize(3);
    w.random.setSeed(0);
    actor = &BrainActor::make();
    brain = BaseAI::createInWorld();
    actor->attached = brain->handle;
    brain->attached = actor->handle;
    group = &GroupStandIn::make();
  }

  ~BrainWorld() {
    // The stand-in is nobody's: it goes by hand, the rest with the map.
    group->destroy();
    for (MapObject& wall : walls) scope.world.mapManager().unfileFromSubcells(&wall);
  }
  BrainWorld(const BrainWorld&) = delete;
  BrainWorld& operator=(const BrainWorld&) = delete;

  World& world() { return scope.world; }
  // Binds the brain's table and gives it the Controller stand-in.
  void bindAndCommand() {
    brain->bindReactionTable();
    brain->setController(group->handle);
  }

  std::string aiTable;
  rules_test::GameDataScope tables;
  WorldScope scope;
  BrainActor* actor = nullptr;
  BaseAI* brain = nullptr;
  GroupStandIn* group = nullptr;
  // Tile placements a test files; unfiled before the World goes.
  std::deque<MapObject> walls;
};

}  // namespace brain_test
