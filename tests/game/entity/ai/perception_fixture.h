#pragma once
// Fixtures of the perception and order tests: an actor of settable answers
// (stats, posture, hiding, tagged items) that logs what the brain orders; a
// Controller stand-in that logs the events it is told and answers the
// threat weight, kill-target tag, nearest threat, waypoint action and
// allowed points the test sets; and a World with two hostile sides whose
// members stand on the map.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/random.h"
#include "game/core/attributes.h"
#include "game/entity/ai/game_event.h"
#include "game/net/command.h"
#include "tests/game/entity/ai/brain_fixture.h"

namespace perception_test {

using brain_test::BrainActor;

// A member of either side: the brain's actor or its candidates.
class SeenActor : public BrainActor {
 public:
  static SeenActor& make(std::int32_t player, const Vec3& at) { return makeAs<SeenActor>(player, at); }
  // A new actor of the kind (this class or one grown from it) in the
  // World, of the player, standing at the point.
  template <typename Kind>
  static Kind& makeAs(std::int32_t player, const Vec3& at) {
    auto* actor = new Kind;
    theWorld->allocateEntity(actor);
    actor->initDefaults();
    actor->playerIndex = player;
    actor->standAt(at);
    return *actor;
  }
  // Places it on the map with a footprint radius of 0.5.
  void standAt(const Vec3& at) { brain_test::standAt(*theWorld, *this, at); }

  const Attributes& getAttributes() override { return attributes; }
  bool isHidden() override { return hidden; }
  bool isStanding() override { return posture == 0; }
  bool isCrouching() override { return posture == 1; }
  bool isProne() override { return posture == 2; }
  bool fitsStandingAt(const Vec3&, bool) override { return fitsStand; }
  bool fitsCrouchingAt(const Vec3&, bool) override { return fitsCrouch; }
  bool fitsProneAt(const Vec3&, bool) override { return fitsProne; }
  bool hasItemTagged(const String& tag) override { return !tag.isEmpty() && tag == carriedTag; }
  std::int32_t getHitPoints() override { return hitPoints; }
  bool isHand2Active() override { return secondHand; }
  // The actor's rule: the stat at least the minimum and a draw in [0, 10)
  // at most the stat.
  bool skillCheck(const String& stat, std::int32_t minimum) override {
    calls.push_back("skillCheck(" + std::string(stat.text()) + ")");
    const std::int32_t value = attributes.stats[Stats::intelligence];
    return value >= minimum && theWorld->random.range(0.0f, 10.0f) <= static_cast<float>(value);
  }
  void setStandPosture(bool) override { calls.push_back("setStandPosture"); }
  void setPronePosture(bool) override { calls.push_back("setPronePosture"); }
  void moveTo(const Vec3& to, bool run, float stop, float, std::int32_t) override {
    calls.push_back("moveTo");
    movedTo = to;
    ran = run;
    stopDistance = stop;
  }
  void setSequence(const String& action, const String& second) override {
    calls.push_back("setSequence(" + std::string(action.text()) + "," + second.text() + ")");
  }
  void resetCombatMessages() override { calls.push_back("resetCombatMessages"); }
  bool startDefaultSequence(const String& name) override {
    calls.push_back("startSequence(" + std::string(name.text()) + ")");
    return true;
  }
  ActionResult useItemOn(EntityHandle target, EntityHandle, bool) override {
    calls.push_back("useItemOn");
    usedOn = target;
    return useAnswer;
  }
  ActionResult checkReach(EntityHandle) override { return reachAnswer; }
  EntityHandle getOffHandItem() override { return offHand; }
  EntityHandleList getItems() override { return items; }
  void swapActiveHand() override {
    calls.push_back("swapActiveHand");
    std::swap(activeItem, offHand);
  }
  ActionResult equipItem(EntityHandle item, EntityHandle&, std::int32_t hand) override {
    calls.push_back("equipItem(" + std::to_string(hand) + ")");
    if (equipFails) return ActionResult::failure(0x001, "x");
    activeItem = item;
    return ActionResult::success();
  }
  ActionResult equipFromSlot(EntityHandle item, EntityHandle&, std::int32_t hand, bool) override {
    calls.push_back("equipFromSlot(" + std::to_string(hand) + ")");
    activeItem = item;
    return ActionResult::success();
  }
  bool canPickUpFromHere(EntityHandle) override { return withinPickUpReach; }
  bool hasSpottedTrapOn(EntityHandle item) override { return item.isValid() && item == spottedTrap; }
  ActionResult pickUp(EntityHandle item, std::int32_t count) override {
    calls.push_back("pickUp(" + std::to_string(count) + ")");
    pickedUp = item;
    return ActionResult::success();
  }
  void doAction(const Command& command) override {
    calls.push_back("doAction");
    commands.push_back(command);
    if (sneakWorks) hidden = true;
  }

  Attributes attributes;
  bool hidden = false;
  std::int32_t posture = 0;  // 0 standing, 1 crouching, 2 prone
  bool fitsStand = true;
  bool fitsCrouch = true;
  bool fitsProne = true;
  String carriedTag;
  std::int32_t hitPoints = 30;
  bool secondHand = false;
  bool sneakWorks = false;
  Vec3 movedTo;
  bool ran = false;
  float stopDistance = 0.0f;
  EntityHandle usedOn;
  ActionResult useAnswer = ActionResult::success();
  ActionResult reachAnswer = ActionResult::success();
  std::vector<Command> commands;
  EntityHandle offHand;
  EntityHandleList items;
  bool equipFails = false;
  EntityHandle pickedUp;
  bool withinPickUpReach = true;
  // The lying item on which it has spotted a trap, if any.
  EntityHandle spottedTrap;
};

// The squad's Controller as the brain asks it.
class SeeingGroup : public brain_test::GroupStandIn {
 public:
  static SeeingGroup& make() {
    auto* group = new SeeingGroup;
    theWorld->allocateEntity(group);
    group->initDefaults();
    return *group;
  }
  void notifyEvent(const GameEvent& event) override {
    heard.push_back(std::string(event.name.text()) + ":" + std::to_string(event.subject.index));
  }
  float getMemberPriority(EntityHandle) override { return threatWeight; }
  String getKillTargetTag() override { return killTag; }
  EntityHandle pickTarget(EntityHandle, bool) override { return nearestThreat; }
  Vec3 getFacingOf(EntityHandle) override { return facing; }
  String getMemberWaypointAction(EntityHandle) override { return waypointAction; }
  bool isMemberWaypointRepeat(EntityHandle) override { return repeat; }
  bool isPointAllowed(EntityHandle, const Vec3&, bool) override { return allowed; }

  std::vector<std::string> heard;
  float threatWeight = 0.0f;
  String killTag;
  EntityHandle nearestThreat;
  Vec3 facing{0.0f, 0.0f, 1.0f};
  String waypointAction;
  bool repeat = false;
  bool allowed = true;
};

// A World with sides 1 and 2 at relation -10, a brain driving a member of
// side 2 at (10, 0, 10) and its Controller stand-in.
class SidesWorld {
 public:
  SidesWorld() : world(bw.world()) {
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    // The fixture's own actor steps aside for one of ours.
    bw.actor->attached = EntityHandle();
    actor = &SeenActor::make(2, {10.0f, 0.0f, 10.0f});
    actor->attached = bw.brain->handle;
    bw.brain->attached = actor->handle;
    world.players[2].addMember(actor->handle);
    group = &SeeingGroup::make();
    bw.brain->setController(group->handle);
    brain = bw.brain;
  }
  ~SidesWorld() { group->destroy(); }
  SidesWorld(const SidesWorld&) = delete;
  SidesWorld& operator=(const SidesWorld&) = delete;

  // An enemy (side 1) or friend (side 2) on the map and in its squad.
  SeenActor& member(std::int32_t player, const Vec3& at) {
    SeenActor& other = SeenActor::make(player, at);
    world.players[player].addMember(other.handle);
    return other;
  }
  // A wall across x = 17..18 that hides what stands beyond it.
  void wallBetween() {
    MapObject& wall = bw.walls.emplace_back();
    wall.box = MapBox{68, 0, 0, 72, 60, 200};
    wall.mapFlags = MapObjectCore::placedBit;
    world.mapManager().fileInSubcells(&wall);
  }

  brain_test::BrainWorld bw;
  World& world;
  SeenActor* actor = nullptr;
  SeeingGroup* group = nullptr;
  BaseAI* brain = nullptr;
};

// Seed 0's generator after n draws.
inline std::uint32_t seedAfterDraws(std::uint32_t seed, int n) {
  Random r(seed);
  for (int i = 0; i < n; ++i) r.draw();
  return r.seed();
}

}  // namespace perception_test
