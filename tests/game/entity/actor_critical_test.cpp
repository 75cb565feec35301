// Critical effects on an actor: the time out cold after a knock-down or a
// knock-out with the perks that resist or shorten it (each resisting draw
// checked against a reference generator), crippled locations with their
// taunts, penalties and queries, immobility, the stun, dropping and
// breaking a hand item, and hurting oneself with its draws in order. Then
// a scripted sequence of skill rolls, sneak tests, knock-downs and
// knock-outs run twice gives the same outcomes and saved entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "engine/math/random.h"
#include "game/core/damage.h"
#include "game/core/skill_roll.h"
#include "game/core/tables.h"
#include "game/entity/unusable/combat_fx.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/weapon_rounds.h"

namespace critical_test {

using namespace actor_test;
using C = CommandType;

// The brain's controller, which says the taunts.
class TauntController : public Entity {
 public:
  static TauntController& make() {
    return *static_cast<TauntController*>(finishCreate(new TauntController, true));
  }
  void sayTaunt(EntityHandle speaker, std::int32_t kind) override {
    speakers.push_back(speaker);
    taunts.push_back(kind);
  }
  std::vector<EntityHandle> speakers;
  std::vector<std::int32_t> taunts;
};

class TauntBrain : public Entity {
 public:
  static TauntBrain& make() { return *static_cast<TauntBrain*>(finishCreate(new TauntBrain, true)); }
  bool isAI() override { return true; }
  EntityHandle getController() override { return controller; }
  EntityHandle controller;
};

// A gun that always has the rounds for a shot.
class LoadedGun : public Weapon {
 public:
  static LoadedGun& make() { return *static_cast<LoadedGun*>(finishCreate(new LoadedGun, true)); }
  bool useAmmo() override {
    ++spent;
    return true;
  }
  int spent = 0;
};

// An actor that keeps the combat messages it takes, and whose carried
// weight the test sets.
class Victim : public TestActor {
 public:
  // Made as ActorWorld::actor makes its actors.
  static Victim& make() {
    auto& made = *static_cast<Victim*>(finishCreate(new Victim, true));
    made.playerIndex = 1;
    made.position = Vec3{10.0f, 0.0f, 10.0f};
    made.setSprite(String());
    made.updateMapPosition();
    ActorWorld::setMaximum(made, Derived::maxActionPoints, 10);
    ActorWorld::setMaximum(made, Derived::maxHitPoints, 30);
    made.status.hitPoints = 30;
    return made;
  }
  void takeDamage(CombatMessage& message) override { messages.push_back(message); }
  float getWeight() override { return carried; }
  std::vector<CombatMessage> messages;
  float carried = 0.0f;
};

// A seed whose first draw of range(0, 1) is above one half (or not).
std::uint32_t seedWithFirstUnit(bool above, float threshold = 0.5f) {
  for (std::uint32_t seed = 1;; ++seed) {
    Random r(seed);
    if ((r.range(0.0f, 1.0f) > threshold) == above) return seed;
  }
}

float firstUnit(std::uint32_t seed) {
  Random r(seed);
  return r.range(0.0f, 1.0f);
}

TEST(KnockDown, TheTimeOutColdIsHeldTo7SecondsAndHalvedByQuickRecovery) {
  const struct {
    const char* what;
    bool quickRecovery;
    bool knockedOut;
    bool forced;
    std::uint8_t unconscious;
    float before;
    std::int32_t duration;
    std::uint8_t unconsciousAfter;
    float after;
  } cases[] = {
      {"a knock-out of 12", false, true, false, 0, 0.0f, 12, 1, 7.0f},
      {"a knock-out of 12, quick recovery", true, true, false, 0, 0.0f, 12, 1, 3.5f},
      {"a forced knock-out of 12, quick recovery", true, true, true, 0, 0.0f, 12, 1, 7.0f},
      {"a knock-out of 3", false, true, false, 0, 0.0f, 3, 1, 3.0f},
      {"a knock-out of 3, quick recovery", true, true, false, 0, 0.0f, 3, 1, 1.5f},
      {"a knock-out adds to the time left", false, true, false, 1, 2.5f, 3, 1, 5.5f},
      {"a plain knock-down", false, false, false, 0, 0.0f, 12, 0, 0.0f},
      {"a plain knock-down of an unconscious actor", false, false, false, 1, 5.0f, 12, 1, 5.0f},
      {"a plain knock-down, out until woken", true, false, false, 1, -1.0f, 0, 1, -1.0f},
      // Below zero the time would never run out: the actor would not wake.
      {"a knock-out of a time below zero adds none", false, true, false, 1, 2.5f, -10, 1, 2.5f},
      {"a first knock-out of a time below zero", false, true, false, 0, 0.0f, -3, 1, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.attributes.effective.perks[Perks::quickRecovery] = c.quickRecovery ? 1 : 0;
    actor.unconscious = c.unconscious;
    actor.unconsciousTime = c.before;
    const std::uint32_t seed = w.world().random.seed();
    const ActionResult result = actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, c.duration, c.knockedOut, c.forced);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(actor.unconscious, c.unconsciousAfter);
    EXPECT_FLOAT_EQ(actor.unconsciousTime, c.after);
    EXPECT_TRUE(actor.isFallen());
    EXPECT_TRUE(actor.isImmobile(false));
    // Nothing resists without the perk: nothing is drawn.
    EXPECT_EQ(w.world().random.seed(), seed);
  }
}

TEST(KnockDown, FallsAwayFromTheBlow) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.orientation.setDirection(Vec3{1.0f, 0.0f, 0.0f});
  // Pushed from behind (along the facing): forward; from the front: back,
  // turned to face the blow.
  actor.knockDown(Vec3{2.0f, 0.0f, 0.5f}, 0, false, true);
  EXPECT_EQ(actor.currentAction, "Fallforward");
  TestActor& other = w.actor(Vec3{20.0f, 0.0f, 20.0f});
  other.orientation.setDirection(Vec3{1.0f, 0.0f, 0.0f});
  other.knockDown(Vec3{-1.0f, 0.0f, 0.2f}, 0, false, true);
  EXPECT_EQ(other.currentAction, "Fallback");
  const Vec3 facing = other.orientation.row(2);
  EXPECT_GT(facing.x, 0.9f);
  // Straight from the front, where the cosine of the facing and the blow
  // rounds a hair below -1: still a half turn, so back.
  TestActor& third = w.actor(Vec3{-20.0f, 0.0f, 20.0f});
  third.orientation.setDirection(Vec3{-20.0f, 0.0f, -10.0f});
  third.knockDown(Vec3{10.0f, 0.0f, 5.0f}, 0, false, true);
  EXPECT_EQ(third.currentAction, "Fallback");
}

TEST(KnockDown, StonewallResistsHalfTheTimeButNotOutCold) {
  const struct {
    const char* what;
    bool above;
    bool forced;
    std::uint8_t unconscious;
    bool resisted;
    int draws;
  } cases[] = {
      {"a draw above one half", true, false, 0, true, 1},
      {"a draw of at most one half", false, false, 0, false, 1},
      {"out cold: drawn, not resisted", true, false, 1, false, 1},
      {"forced: not drawn", true, true, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.attributes.effective.perks[Perks::stonewall] = 1;
    actor.unconscious = c.unconscious;
    actor.unconsciousTime = c.unconscious != 0 ? 4.0f : 0.0f;
    const std::uint32_t seed = seedWithFirstUnit(c.above);
    w.world().random.setSeed(seed);
    const String before = actor.currentAction;
    const ActionResult result = actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 5, true, c.forced);
    Random reference(seed);
    for (int i = 0; i < c.draws; ++i) reference.draw();
    EXPECT_EQ(w.world().random.seed(), reference.seed());
    if (c.resisted) {
      EXPECT_EQ(result.flags, ActionResult::DoesNothing);
      EXPECT_EQ(actor.currentAction, before);
      EXPECT_EQ(actor.unconscious, 0);
    } else {
      EXPECT_EQ(result.flags, 0);
      EXPECT_TRUE(actor.isFallen());
      EXPECT_EQ(actor.unconscious, 1);
    }
  }
}

TEST(KnockOut, TwentyFiveSecondsOrUntilWokenAndBoneHeadResists) {
  // The game's race table (and, where the actor is loaded, the punch and
  // kick files it names), as the game always has them: without them each
  // read of the race and each load warned of the race, its punch and kick.
  rules_test::GameDataScope tables;
  {
    ActorWorld w;
    TestActor& actor = w.actor();
    const std::uint32_t seed = w.world().random.seed();
    EXPECT_EQ(actor.knockOut(0, false, false).flags, 0);
    EXPECT_EQ(actor.unconscious, 1);
    EXPECT_FLOAT_EQ(actor.unconsciousTime, 25.0f);
    // Real time: the points are emptied.
    EXPECT_FLOAT_EQ(actor.status.actionPoints, 0.0f);
    EXPECT_TRUE(actor.isIncapacitated());
    EXPECT_EQ(actor.knockOut(0, false, true).flags, 0);
    EXPECT_FLOAT_EQ(actor.unconsciousTime, -1.0f);
    EXPECT_EQ(w.world().random.seed(), seed);
  }
  // Rank r resists when the draw is above 0.5 / r.
  const struct {
    std::int32_t rank;
    float threshold;
    bool above;
    bool forced;
    bool resisted;
  } cases[] = {
      {1, 0.5f, true, false, true},    {1, 0.5f, false, false, false}, {2, 0.25f, true, false, true},
      {2, 0.25f, false, false, false}, {2, 0.25f, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank << (c.above ? " above " : " at most ") << c.threshold
                                    << (c.forced ? " forced" : ""));
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.attributes.effective.perks[Perks::boneHead] = c.rank;
    const std::uint32_t seed = seedWithFirstUnit(c.above, c.threshold);
    // Between the two thresholds for rank 2, so that the rank counts.
    if (c.rank == 2 && c.above) {
      std::uint32_t between = seed;
      while (!(firstUnit(between) > 0.25f && firstUnit(between) <= 0.5f)) ++between;
      w.world().random.setSeed(between);
    } else {
      w.world().random.setSeed(seed);
    }
    const ActionResult result = actor.knockOut(0, c.forced, false);
    EXPECT_EQ(result.flags, c.resisted ? ActionResult::DoesNothing : 0);
    EXPECT_EQ(actor.unconscious, c.resisted ? 0 : 1);
  }
}

// Death ends being out cold: an actor knocked out and then killed (shot
// where it lay, or by a script), or killed by the blow whose knock-out
// critical put it out first, is a corpse and no more unconscious, to a
// trigger's count of its squad as to itself.
// A fall ends the work of a skill used over time: the action that alone
// completes it does not run again. Left pending, the refill went on paying
// its price while the actor lay (30 points at 10 a full refill kept it
// down about fourteen times as long), and the use stayed behind to
// complete at the next action of the hands. The actor gets up as one with
// no work under way does.
TEST(KnockDown, EndsTheSkillUseUnderWay) {
  const auto ticksDown = [](bool working, bool& leftPending) {
    ActorWorld w;
    TestActor& actor = w.actor();
    Crate& lock = Crate::make();
    if (working) {
      actor.pendingTarget = lock.handle;
      actor.pendingIndex = 0;
      actor.skillBank = 30.0f;
    }
    actor.status.actionPoints = 0.0f;
    actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true);
    int ticks = 0;
    for (; ticks < 3000 && actor.isFallen(); ++ticks) w.ticks(1);
    leftPending = actor.pendingTarget.isValid() || actor.skillBank != 0.0f;
    lock.destroy();
    return ticks;
  };
  bool idlePending = false;
  bool workingPending = true;
  const int idle = ticksDown(false, idlePending);
  const int working = ticksDown(true, workingPending);
  EXPECT_LT(idle, 3000);
  EXPECT_EQ(working, idle);
  EXPECT_FALSE(workingPending);
}

TEST(KnockOut, ACorpseIsNotUnconscious) {
  rules_test::GameDataScope tables;
  // The killing blow is told of in the combat texts, and the sprite shows
  // the death it brings.
  combat_test::TableScope texts(language.combatTable,
                                combat_test::combatTexts + "ExtraHumanoidDeathBighole = \"<person> dies.\"\n");
  std::vector<SequenceLayout> layouts = standardSequences();
  layouts.push_back({"DeathBighole"});
  const struct {
    const char* what;
    void (*knockOutAndKill)(TestActor&);
  } cases[] = {
      {"out cold, then shot",
       [](TestActor& a) {
         a.knockOut(0, true, false);
         a.onAttacked(EntityHandle(), 1, 100, 0, "normal", nullptr);
       }},
      {"out until woken, then killed by a script",
       [](TestActor& a) {
         a.knockOut(0, true, true);
         a.kill(String());
       }},
      {"killed by the blow that knocked it out",
       [](TestActor& a) {
         CombatMessage blow;
         blow.target = a.handle;
         blow.damage = 100;
         blow.shots = 1;
         blow.critical.hitFlags = CriticalResult::Knockout;
         a.takeDamage(blow);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w(layouts);
    TestActor& actor = w.actor();
    Player& side = *w.world().getPlayer(actor.playerIndex);
    side.squad = {actor.handle};
    c.knockOutAndKill(actor);
    ASSERT_FALSE(actor.isAlive());
    EXPECT_FALSE(actor.isUnconscious());
    EXPECT_EQ(actor.quantity(QuantityType("Unconcious", ""), anywhereZone()), 0);
    EXPECT_EQ(side.quantity("Unconcious", "", anywhereZone()), 0);
  }
}

TEST(CrippleLocation, LocationsTauntsAndPenalties) {
  const std::int32_t taunts[] = {0, 5, 6, 7, 8, 8, 9, 10, 10};
  for (std::int32_t location = 0; location < 9; ++location) {
    SCOPED_TRACE(location);
    ActorWorld w;
    TestActor& actor = w.actor();
    TauntController& controller = TauntController::make();
    TauntBrain& brain = TauntBrain::make();
    brain.controller = controller.handle;
    replaceBrain(actor, brain);
    const Attributes modifiers = actor.attributes.modifiers;
    EXPECT_EQ(actor.crippleLocation(location, 0).flags, 0);
    EXPECT_EQ(actor.crippledLocations, 1u << location);
    if (taunts[location] == 0) {
      EXPECT_TRUE(controller.taunts.empty());
    } else {
      EXPECT_EQ(controller.taunts, std::vector<std::int32_t>{taunts[location]});
      EXPECT_EQ(controller.speakers, std::vector<EntityHandle>{actor.handle});
    }
    controller.destroy();
    const Stats& delta = actor.attributes.modifiers.stats;
    const std::int32_t perception = delta[Stats::perception] - modifiers.stats[Stats::perception];
    const std::int32_t intelligence = delta[Stats::intelligence] - modifiers.stats[Stats::intelligence];
    const std::int32_t agility = delta[Stats::agility] - modifiers.stats[Stats::agility];
    EXPECT_EQ(perception, location == 2 ? -2 : location == 3 ? -5 : 0);
    EXPECT_EQ(intelligence, location == 2 ? -4 : 0);
    EXPECT_EQ(agility, location == 2 ? -2 : 0);
    // Twice: "alreadyDone", no second taunt or penalty.
    const ActionResult again = actor.crippleLocation(location, 0);
    EXPECT_EQ(again.flags, 0x001);
    EXPECT_EQ(again.key, "alreadyDone");
    EXPECT_EQ(actor.attributes.modifiers.stats[Stats::perception], delta[Stats::perception]);
    EXPECT_LE(controller.taunts.size(), 1u);
  }
  ActorWorld w;
  TestActor& actor = w.actor();
  for (const std::int32_t bad : {-1, 9, 10}) {
    const ActionResult refused = actor.crippleLocation(bad, 0);
    EXPECT_EQ(refused.flags, 0x001) << bad;
    EXPECT_EQ(refused.key, "badLocation") << bad;
  }
  EXPECT_EQ(actor.crippledLocations, 0);
}

TEST(CrippledQueries, EachLocationAndTheRabidTrait) {
  using Query = bool (Actor::*)(bool);
  const struct {
    const char* what;
    Query query;
    std::vector<std::int32_t> locations;
  } queries[] = {
      {"right leg", &Actor::isRightLegCrippled, {8}},
      {"left leg", &Actor::isLeftLegCrippled, {7}},
      {"right arm", &Actor::isRightArmCrippled, {4}},
      {"left arm", &Actor::isLeftArmCrippled, {5}},
      {"blinded", &Actor::isBlinded, {3}},
      {"concussed", &Actor::isConcussed, {2}},
      {"winded", &Actor::isWinded, {1, 6}},
  };
  for (const auto& q : queries) {
    for (std::int32_t location = 0; location < 9; ++location) {
      SCOPED_TRACE(testing::Message() << q.what << " at " << location);
      ActorWorld w;
      TestActor& actor = w.actor();
      actor.crippledLocations = static_cast<std::uint16_t>(1u << location);
      const bool expected = std::find(q.locations.begin(), q.locations.end(), location) != q.locations.end();
      EXPECT_EQ((actor.*q.query)(false), expected);
      EXPECT_EQ((actor.*q.query)(true), expected);
      // A rabid creature shows nothing unless the caller ignores the trait.
      actor.attributes.effective.oTraits.flags[OTraits::rabid] = true;
      EXPECT_FALSE((actor.*q.query)(false));
      EXPECT_EQ((actor.*q.query)(true), expected);
    }
  }
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.stunned = true;
  EXPECT_TRUE(actor.isStunned(false));
  actor.attributes.effective.oTraits.flags[OTraits::rabid] = true;
  EXPECT_FALSE(actor.isStunned(false));
  EXPECT_TRUE(actor.isStunned(true));
}

TEST(Immobile, WhatKeepsAnActorFromMoving) {
  const struct {
    const char* what;
    void (*set)(Victim&);
    bool ignoringTrait;
    bool rabid;
  } cases[] = {
      {"standing", [](Victim&) {}, false, false},
      {"dead", [](Victim& a) { a.makeDead = 1; }, true, true},
      {"unconscious", [](Victim& a) { a.unconscious = 1; }, true, true},
      {"fallen", [](Victim& a) { a.currentAction = "Fallenback"; }, true, true},
      {"one leg", [](Victim& a) { a.crippledLocations = 1u << 8; }, false, false},
      {"both legs", [](Victim& a) { a.crippledLocations = 1u << 7 | 1u << 8; }, true, false},
      {"torso", [](Victim& a) { a.crippledLocations = 1u << 1; }, false, false},
      {"torso and groin", [](Victim& a) { a.crippledLocations = 1u << 1 | 1u << 6; }, true, false},
      // Carrying limit 10: more than 12.5 is too much.
      {"12.5 of 10 carried", [](Victim& a) { a.carried = 12.5f; }, false, false},
      {"12.6 of 10 carried", [](Victim& a) { a.carried = 12.6f; }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    Victim& actor = Victim::make();
    ActorWorld::setMaximum(actor, Derived::maxCarryWeight, 10);
    c.set(actor);
    EXPECT_EQ(actor.isImmobile(true), c.ignoringTrait);
    actor.attributes.effective.oTraits.flags[OTraits::rabid] = true;
    EXPECT_EQ(actor.isImmobile(false), c.rabid);
    EXPECT_EQ(actor.isImmobile(true), c.ignoringTrait);
  }
}

TEST(Stun, TwoStunsOfFiveSecondsEndTenSecondsAfterTheFirst) {
  ActorWorld w;
  TestActor& actor = w.actor();
  const std::int32_t perception = actor.attributes.modifiers.stats[Stats::perception];
  const std::int32_t agility = actor.attributes.modifiers.stats[Stats::agility];
  const std::int64_t first = w.world().gameTime;
  actor.stun(5.0f);
  actor.stun(5.0f);
  EXPECT_EQ(actor.stunEnd, first + 10000);
  EXPECT_TRUE(actor.isStunned(false));
  // The penalty once, in the modifier layer: perception and agility -2.
  EXPECT_EQ(actor.attributes.modifiers.stats[Stats::perception], perception - 2);
  EXPECT_EQ(actor.attributes.modifiers.stats[Stats::agility], agility - 2);
  // The think ends it once the game time passes the end.
  while (w.world().gameTime <= first + 9900) w.ticks(1);
  EXPECT_TRUE(actor.stunned);
  while (w.world().gameTime <= first + 10000 + 4000) w.ticks(1);
  EXPECT_FALSE(actor.stunned);
  EXPECT_EQ(actor.attributes.modifiers.stats[Stats::perception], perception);
  EXPECT_EQ(actor.attributes.modifiers.stats[Stats::agility], agility);
}

// A stun's end read from a saved game may lie at the end of the clock; a
// further stun keeps it there rather than wrapping it round to the past,
// which would end the stun at once.
TEST(Stun, AnEndAtTheEndOfTheClockStaysThere) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.stunEnd = last - 1000;
  actor.stun(5.0f);
  EXPECT_EQ(actor.stunEnd, last);
  actor.stun(3.0e9f);
  EXPECT_EQ(actor.stunEnd, last);
  EXPECT_TRUE(actor.isStunned(false));
}

TEST(HandItems, DroppedToTheGround) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Weapon& gun = w.weapon("Pistol", 10.0f);
  gun.count = 1;
  ASSERT_FALSE(gun.isOnMap());
  actor.handSlots[Actor::hand2Slot].item = gun.handle;
  EXPECT_EQ(actor.dropHandWeapon(Actor::hand2Slot, 0).flags, 0);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  // The gun (a stack of one, put down as such) lies at the actor's feet.
  int lying = 0;
  for (const World::EntityEntry& entry : w.world().entities) {
    Entity* e = entry.entity;
    if (e == nullptr || e->pendingRemoval != 0 || !e->isWeapon() || e->itemType != "Pistol") continue;
    ++lying;
    EXPECT_TRUE(e->isOnMap());
    EXPECT_FLOAT_EQ(e->position.x, actor.position.x);
    EXPECT_FLOAT_EQ(e->position.z, actor.position.z);
  }
  EXPECT_EQ(lying, 1);
  // An empty hand drops nothing and still answers done.
  EXPECT_EQ(actor.dropHandWeapon(Actor::hand1Slot, 0).flags, 0);
}

TEST(HandItems, BrokenAndWhatGoesOffWithThem) {
  const struct {
    const char* what;
    std::int32_t magazine;
    const char* damageType;
    bool leavesTheHand;
    std::int32_t amount;
    bool effect;
  } cases[] = {
      {"a gun", 6, "normal", false, 5, false},
      {"a gun of fire", 6, "fire", false, 5, false},
      // (radius 2 x 0.5 + 1) x 10 = 20 more.
      {"a charge of fire", 0, "fire", true, 25, true},
      {"a cell of energy", 0, "energy", true, 25, false},
      {"a club", 0, "normal", false, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    const ActionResult empty = actor.damageHandWeapon(Actor::hand1Slot, 5);
    EXPECT_EQ(empty.flags, ActionResult::BadItem);
    Weapon& weapon = w.weapon("Pistol", 10.0f);
    weapon.magazineCapacity = c.magazine;
    weapon.damageBaseType = c.damageType;
    weapon.maxDamage = 10;
    weapon.damageRadius = 2.0f;
    actor.handSlots[Actor::hand1Slot].item = weapon.handle;
    std::int32_t effects = 0;
    const ActionResult result = actor.damageHandWeapon(Actor::hand1Slot, 5);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.amount, c.amount);
    EXPECT_TRUE(weapon.isBroken());
    EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item.isNull(), c.leavesTheHand);
    // A charge that went off is gone.
    EXPECT_EQ(weapon.pendingRemoval, c.leavesTheHand ? 1 : 0);
    for (const World::EntityEntry& entry : w.world().entities) {
      if (entry.entity == nullptr || entry.entity->className != "CombatFX") continue;
      ++effects;
      // Nothing ticks here to land the effect, which would end it.
      entry.entity->destroy();
    }
    EXPECT_EQ(effects, c.effect ? 1 : 0);
    EXPECT_EQ(actor.lastHitMessage.weapon == weapon.handle, c.effect);
    if (!c.leavesTheHand) {
      const ActionResult again = actor.damageHandWeapon(Actor::hand1Slot, 5);
      EXPECT_EQ(again.flags, 0x001);
      EXPECT_EQ(again.key, "alreadyDone");
    }
  }
}

// However a hit's critical effects and its damage fall, each hand item ends
// in one place only: still in its hand, in the pack (a corpse packs its
// hands), or lying on the map (dropped). None is lost, none is doubled.
TEST(HandItems, EveryCriticalOnAHitThatKillsOrNotLeavesEachHandItemInOnePlace) {
  using R = CriticalResult;
  // The game's tables and the combat texts: the hits are told of.
  rules_test::GameDataScope tables;
  combat_test::TableScope texts(language.combatTable,
                                combat_test::combatTexts +
                                    "CombatLocationHumanoid04 = \"in <sex1_his> right arm\"\n"
                                    "ExtraHumanoidDeathBighole = \"<person> dies.\"\n");
  // The sprite shows the recoil and the death such a hit brings.
  std::vector<SequenceLayout> layouts = standardSequences();
  layouts.push_back({"StandRecoil"});
  layouts.push_back({"DeathBighole"});
  const std::uint8_t effects[] = {R::KnockOver,      R::CrippleLocation, R::DropRightWeapon, R::DropLeftWeapon,
                                  R::Knockout,       R::WeaponDamage,    0xFC};
  for (const std::uint8_t flags : effects) {
    for (const bool kills : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "effects " << int(flags) << (kills ? ", killing" : ""));
      ActorWorld w(layouts);
      TestActor& shooter = w.actor(Vec3{20.0f, 0.0f, 10.0f}, 2);
      TestActor& actor = w.actor();
      Weapon& gun = w.weapon("Pistol", 10.0f);
      Weapon& knife = w.weapon("Knife", 1.0f);
      gun.count = knife.count = 1;
      actor.handSlots[Actor::hand2Slot].item = gun.handle;
      actor.handSlots[Actor::hand1Slot].item = knife.handle;
      CombatMessage hit;
      hit.attacker = shooter.handle;
      hit.target = actor.handle;
      hit.weapon = w.weapon("Rifle", 20.0f).handle;
      hit.launchPoint = shooter.position;
      hit.aimPoint = actor.position;
      hit.shots = 1;
      hit.damage = kills ? 40 : 5;
      hit.location = 4;
      hit.critical.hitFlags = flags;
      actor.takeDamage(hit);
      w.ticks(3);
      ASSERT_EQ(actor.isAlive(), !kills);
      for (const char* type : {"Pistol", "Knife"}) {
        SCOPED_TRACE(type);
        int found = 0;
        for (const World::EntityEntry& entry : w.world().entities) {
          Entity* e = entry.entity;
          if (e == nullptr || e->pendingRemoval != 0 || e->itemType != type) continue;
          ++found;
          int places = e->isOnMap() ? 1 : 0;
          for (const auto& slot : actor.handSlots) places += slot.item == e->handle ? 1 : 0;
          for (const EntityHandle& packed : actor.getItems()) places += packed == e->handle ? 1 : 0;
          EXPECT_EQ(places, 1);
        }
        EXPECT_EQ(found, 1);
      }
      if (kills) {
        EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
        EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
      }
    }
  }
}

// Explosive rounds in a weapon that breaks go off with it: their blast is
// the rounds' count x the type's factor x the variant's multiplier, and only
// the rounds that were loaded count, whether they join a like stack in the
// pack or are listed there on their own.
TEST(DamagedHandWeapon, ItsExplosiveRoundsAddTheirBlast) {
  const struct {
    const char* what;
    std::int32_t carried;
  } cases[] = {{"listed on their own", 0}, {"merged into a carried stack", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    const auto makeRounds = [](std::int32_t count) -> Ammo& {
      auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
      rounds.ammoType = "Rocket";
      rounds.ammoVariant = "None";
      rounds.baseDamageType = "explode";
      rounds.count = count;
      return rounds;
    };
    if (c.carried > 0) {
      EntityHandle listed;
      ASSERT_EQ(actor.addItem(makeRounds(c.carried).handle, listed, c.carried, false).flags, 0);
    }
    Weapon& launcher = w.weapon("Pistol", 10.0f);
    launcher.ammoType = "Rocket";
    launcher.magazineCapacity = 6;
    launcher.ammo = makeRounds(6).handle;
    actor.handSlots[Actor::hand1Slot].item = launcher.handle;
    const auto blast = static_cast<std::int32_t>(6.0f * 5.5f * Tables::ammoDamageMultiplier("None"));
    ASSERT_GT(blast, 0);
    const ActionResult result = actor.damageHandWeapon(Actor::hand1Slot, 5);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.amount, 5 + blast);
    std::int32_t rounds = 0;
    for (EntityHandle item : actor.getItems()) rounds += item.get()->getCount();
    EXPECT_EQ(rounds, c.carried + 6);
    EXPECT_EQ(launcher.getAmmoCount(), 0);
  }
}

// A charge and its rounds from an edited weapon file may each be rated at
// the top of the int range: the damage they add stops there.
TEST(DamagedHandWeapon, TheBlastOfAChargeAndItsRoundsIsHeldToTheIntRange) {
  const struct {
    const char* what;
    std::int32_t rounds;
    std::int32_t maxDamage;
    std::int32_t amount;
  } cases[] = {
      // (radius 2 x 0.5 + 1) x 10 = 20, and 2 rounds x 5.5.
      {"a charge of fire with two rockets", 2, 10,
       5 + 20 + static_cast<std::int32_t>(2.0f * 5.5f * Tables::ammoDamageMultiplier("None"))},
      {"a charge at the top", 0, INT32_MAX, INT32_MAX},
      {"a charge and rockets at the top", INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    Weapon& charge = w.weapon("Pistol", 10.0f);
    charge.magazineCapacity = 0;
    charge.damageBaseType = "fire";
    charge.maxDamage = c.maxDamage;
    charge.damageRadius = 2.0f;
    if (c.rounds > 0) {
      auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
      rounds.ammoType = "Rocket";
      rounds.ammoVariant = "None";
      rounds.baseDamageType = "explode";
      rounds.count = c.rounds;
      charge.ammoType = "Rocket";
      charge.ammo = rounds.handle;
    }
    actor.handSlots[Actor::hand1Slot].item = charge.handle;
    const ActionResult result = actor.damageHandWeapon(Actor::hand1Slot, 5);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.amount, c.amount);
    for (const World::EntityEntry& entry : w.world().entities)
      if (entry.entity != nullptr && entry.entity->className == "CombatFX") entry.entity->destroy();
  }
}

TEST(HurtingOneself, WithoutRoundsToSpendOnlyTheExtraDamageGrows) {
  for (const bool critical : {false, true}) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << (critical ? "criticalSelf " : "hitSelf ") << seed);
      ActorWorld w;
      Victim& actor = Victim::make();
      // An empty gun: damage, but nothing to spend (its mode takes a round
      // and none is loaded).
      Weapon& gun = w.weapon("Pistol", 10.0f);
      gun.minDamage = 10;
      gun.maxDamage = 20;
      gun.modes[0].ammoUsage = 1;
      setLoadedRounds(gun, 0);
      actor.handSlots[Actor::hand1Slot].item = gun.handle;
      w.world().random.setSeed(seed);
      Random reference(seed);
      reference.range(1.0f, 1.0f);
      const auto extra =
          static_cast<std::int32_t>(critical ? reference.range(6.0f, 15.0f) : reference.range(3.0f, 10.0f));
      std::int32_t extraDamage = 4;
      const ActionResult result = critical ? actor.criticalSelf(extraDamage) : actor.hitSelf(extraDamage);
      EXPECT_EQ(result.flags, 0);
      EXPECT_EQ(extraDamage, 4 + extra);
      EXPECT_GE(extra, critical ? 6 : 3);
      EXPECT_LE(extra, critical ? 14 : 9);
      EXPECT_TRUE(actor.messages.empty());
      EXPECT_EQ(w.world().random.seed(), reference.seed());
    }
  }
}

TEST(HurtingOneself, TheCriticalSelfShotDrawsKThenAThenB) {
  int orderMatters = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    ActorWorld w;
    Victim& actor = Victim::make();
    actor.orientation.setDirection(Vec3{0.0f, 0.0f, 1.0f});
    LoadedGun& gun = LoadedGun::make();
    gun.minDamage = 10;
    gun.maxDamage = 20;
    setLoadedRounds(gun, 5);
    actor.handSlots[Actor::hand1Slot].item = gun.handle;

    // The reference: n, the damage, then k, a and b.
    Random reference(seed);
    const auto n = static_cast<std::int32_t>(reference.range(1.0f, 5.0f));
    const auto damage = static_cast<std::int32_t>(reference.range(10.0f, 20.0f) * static_cast<float>(n));
    const std::uint32_t afterDamage = reference.seed();
    const std::int32_t k = static_cast<std::int32_t>(reference.range(1.0f, 100.0f)) + 1;
    const float a = reference.range(1.0f, static_cast<float>(k));
    const float b = reference.range(0.0f, 100.0f);
    const std::int32_t roll = std::clamp(static_cast<std::int32_t>(a + b), 1, 100);
    // Drawn in another order the roll would differ for some seeds.
    Random swapped(afterDamage);
    const float b2 = swapped.range(0.0f, 100.0f);
    const std::int32_t k2 = static_cast<std::int32_t>(swapped.range(1.0f, 100.0f)) + 1;
    const float a2 = swapped.range(1.0f, static_cast<float>(k2));
    if (std::clamp(static_cast<std::int32_t>(a2 + b2), 1, 100) != roll) ++orderMatters;
    // The rules' table and multiplier from there.
    w.world().random.setSeed(reference.seed());
    CriticalResult expected;
    rollCritical(expected, 0, roll);
    const std::int32_t multiplier = criticalDamageMultiplier(expected);
    const std::uint32_t end = w.world().random.seed();

    w.world().random.setSeed(seed);
    std::int32_t extraDamage = 4;
    EXPECT_EQ(actor.criticalSelf(extraDamage).flags, 0);
    EXPECT_EQ(extraDamage, 4);
    EXPECT_EQ(gun.spent, 1);
    ASSERT_EQ(actor.messages.size(), 1u);
    const CombatMessage& m = actor.messages[0];
    EXPECT_EQ(m.attacker, actor.handle);
    EXPECT_EQ(m.target, actor.handle);
    EXPECT_EQ(m.weapon, gun.handle);
    EXPECT_EQ(m.shots, n);
    EXPECT_EQ(m.location, 0);
    EXPECT_FLOAT_EQ(m.launchPoint.z, actor.position.z + 2.0f);
    EXPECT_FLOAT_EQ(m.aimPoint.z, actor.position.z + 1.0f);
    EXPECT_EQ(m.critical.hitFlags, expected.hitFlags);
    EXPECT_EQ(m.critical.megaFlags, expected.megaFlags);
    EXPECT_EQ(m.damage, damage * multiplier);
    EXPECT_EQ(w.world().random.seed(), end);

    // hitSelf: the same shot without the critical.
    w.world().random.setSeed(seed);
    actor.messages.clear();
    EXPECT_EQ(actor.hitSelf(extraDamage).flags, 0);
    ASSERT_EQ(actor.messages.size(), 1u);
    EXPECT_EQ(actor.messages[0].damage, damage);
    EXPECT_EQ(actor.messages[0].critical.hitFlags, 0);
    EXPECT_EQ(w.world().random.seed(), afterDamage);
  }
  EXPECT_GT(orderMatters, 0);
}

// A self-shot of a weapon whose damage reaches the top of the int range
// (an edited entity) stays there when the critical multiplies it; it does
// not wrap round to a heal.
TEST(HurtingOneself, ACriticalSelfShotAtTheTopOfTheRangeStaysThere) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  int multiplied = 0;
  for (std::uint32_t seed = 1; seed <= 400 && multiplied < 3; ++seed) {
    ActorWorld w;
    // The reference: one round, the damage, then k, a, b and the rules'
    // multiplier, which may draw from the World's generator.
    Random reference(seed);
    reference.range(1.0f, 1.0f);
    reference.range(static_cast<float>(most), static_cast<float>(most));
    const std::int32_t k = static_cast<std::int32_t>(reference.range(1.0f, 100.0f)) + 1;
    const float a = reference.range(1.0f, static_cast<float>(k));
    const float b = reference.range(0.0f, 100.0f);
    const std::int32_t roll = std::clamp(static_cast<std::int32_t>(a + b), 1, 100);
    w.world().random.setSeed(reference.seed());
    CriticalResult expected;
    rollCritical(expected, 0, roll);
    if (criticalDamageMultiplier(expected) < 2) continue;
    ++multiplied;
    SCOPED_TRACE(seed);

    Victim& actor = Victim::make();
    LoadedGun& gun = LoadedGun::make();
    gun.minDamage = most;
    gun.maxDamage = most;
    setLoadedRounds(gun, 1);
    actor.handSlots[Actor::hand1Slot].item = gun.handle;
    w.world().random.setSeed(seed);
    std::int32_t extraDamage = 0;
    EXPECT_EQ(actor.criticalSelf(extraDamage).flags, 0);
    ASSERT_EQ(actor.messages.size(), 1u);
    EXPECT_EQ(actor.messages[0].damage, most);
  }
  EXPECT_EQ(multiplied, 3);
}

// A weapon whose damage lies below zero (an edited entity file) hurts no
// one when its wielder shoots himself: the shot's damage is held at 0,
// with the same draws; a range reaching above zero keeps its positive
// draws as they are.
TEST(HurtingOneself, ASelfShotOfNegativeDamageDoesNotHeal) {
  const struct {
    std::int32_t minimum;
    std::int32_t maximum;
  } weapons[] = {{-20, -10}, {-5, 10}, {-1000, -1}};
  int positive = 0;
  for (const auto& c : weapons) {
    for (const bool critical : {false, true}) {
      for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(testing::Message()
                     << c.minimum << ".." << c.maximum << (critical ? " critical " : " ") << seed);
        ActorWorld w;
        Victim& actor = Victim::make();
        LoadedGun& gun = LoadedGun::make();
        gun.minDamage = c.minimum;
        gun.maxDamage = c.maximum;
        setLoadedRounds(gun, 3);
        actor.handSlots[Actor::hand1Slot].item = gun.handle;
        Random reference(seed);
        const auto n = static_cast<std::int32_t>(reference.range(1.0f, 3.0f));
        const auto drawn = static_cast<std::int32_t>(
            reference.range(static_cast<float>(c.minimum), static_cast<float>(c.maximum)) *
            static_cast<float>(n));
        std::int32_t expected = std::max(drawn, 0);
        if (expected > 0) ++positive;
        if (critical) {
          const std::int32_t k = static_cast<std::int32_t>(reference.range(1.0f, 100.0f)) + 1;
          const float a = reference.range(1.0f, static_cast<float>(k));
          const float b = reference.range(0.0f, 100.0f);
          w.world().random.setSeed(reference.seed());
          CriticalResult rolled;
          rollCritical(rolled, 0, std::clamp(static_cast<std::int32_t>(a + b), 1, 100));
          expected *= criticalDamageMultiplier(rolled);
          reference.setSeed(w.world().random.seed());
        }
        w.world().random.setSeed(seed);
        std::int32_t extraDamage = 0;
        EXPECT_EQ((critical ? actor.criticalSelf(extraDamage) : actor.hitSelf(extraDamage)).flags, 0);
        ASSERT_EQ(actor.messages.size(), 1u);
        EXPECT_EQ(actor.messages[0].damage, expected);
        EXPECT_EQ(w.world().random.seed(), reference.seed());
      }
    }
  }
  EXPECT_GT(positive, 0);

  // Taken by an actor: its hit points do not rise. The game's tables and
  // combat texts tell of the shot, and the sprite shows its recoil.
  rules_test::GameDataScope tables;
  combat_test::TableScope texts(
      language.combatTable,
      combat_test::combatTexts + "CombatHitSelf = \"<attacker> hurts <sex1_himself> for <amount_string>.\"\n");
  std::vector<SequenceLayout> layouts = standardSequences();
  layouts.push_back({"StandRecoil"});
  ActorWorld w(layouts);
  TestActor& actor = w.actor();
  actor.status.hitPoints = 20;
  LoadedGun& gun = LoadedGun::make();
  gun.minDamage = -20;
  gun.maxDamage = -10;
  setLoadedRounds(gun, 3);
  actor.handSlots[Actor::hand1Slot].item = gun.handle;
  std::int32_t extraDamage = 0;
  actor.hitSelf(extraDamage);
  EXPECT_EQ(actor.status.hitPoints, 20);
}

// ---- Lockstep ----

struct CriticalOutcome {
  std::string entities;
  std::string outcomes;
  std::uint32_t generator = 0;
  bool operator==(const CriticalOutcome&) const = default;
};

CriticalOutcome runCriticalScript(std::int32_t frameSeed) {
  ReasonTexts texts;
  ActorWorld w;
  World& world = w.world();
  world.players.resize(3);
  world.players[1].setTypeHuman();
  world.players[2].setTypeAI();
  world.players[1].team = 1;
  world.players[2].team = 2;
  world.alignment[1][2] = world.alignment[2][1] = -10;
  TestActor& scout = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1, 10);
  scout.realSneakCheck = true;
  scout.attributes.effective.skills[Skills::sneak] = 70;
  TestActor& guard = w.actor(Vec3{24.0f, 0.0f, 10.0f}, 2, 10);
  guard.attributes.effective.stats[Stats::perception] = 6;
  guard.attributes.effective.perks[Perks::stonewall] = 1;
  guard.attributes.effective.perks[Perks::boneHead] = 2;
  guard.attributes.effective.perks[Perks::quickRecovery] = 1;
  guard.faceEntity(scout.handle);
  world.players[1].squad.push_back(scout.handle);
  world.players[2].squad.push_back(guard.handle);
  scout.setSneaking(true);

  std::ostringstream out;
  const auto note = [&](const char* what, const ActionResult& r) {
    out << what << ':' << r.flags << ':' << r.key.text() << ';';
  };
  w.frames.onFrame = [&](std::int32_t tick) {
    world.baseSeed = frameSeed + tick * 7919;
    if (tick % 5 == 0) {
      const SkillRoll roll = rollSkillCheck(scout.handle, 60, 0);
      out << "roll:" << roll.margin << ':' << int(roll.flags) << ';';
      note("sneak", scout.sneakCheck(command(scout, C::Move)));
    }
    if (tick % 7 == 0) {
      Command walk = command(scout, C::Move);
      walk.x = 10.0f + static_cast<float>(tick % 4);
      walk.z = 12.0f;
      scout.doAction(walk);
      out << "hidden:" << scout.isHidden() << ';';
    }
    // The guard is back on its feet before each blow.
    if (tick % 4 == 1 || tick % 4 == 3) {
      guard.unconscious = 0;
      guard.unconsciousTime = 0.0f;
    }
    if (tick % 4 == 1) {
      note("down", guard.knockDown(Vec3{1.0f, 0.0f, 0.0f}, 4, true, false));
      out << guard.unconsciousTime << ';';
    }
    if (tick % 4 == 3) note("out", guard.knockOut(0, false, false));
    if (tick % 17 == 0) {
      std::int32_t extra = 0;
      note("self", scout.criticalSelf(extra));
      out << extra << ';';
    }
  };
  w.ticks(120);
  CriticalOutcome outcome;
  outcome.entities = entity_test::entitiesSection(world);
  outcome.outcomes = out.str();
  outcome.generator = world.random.seed();
  return outcome;
}

TEST(CriticalDeterminism, TheSameScriptGivesTheSameOutcomesAndEntities) {
  const CriticalOutcome first = runCriticalScript(4321);
  const CriticalOutcome second = runCriticalScript(4321);
  EXPECT_TRUE(first.entities == second.entities);
  EXPECT_EQ(first.outcomes, second.outcomes);
  EXPECT_EQ(first.generator, second.generator);
  // The script did what it names: rolls, sneak tests, resisted and
  // suffered knock-downs and knock-outs.
  EXPECT_NE(first.outcomes.find("roll:"), std::string::npos);
  EXPECT_NE(first.outcomes.find("sneak:"), std::string::npos);
  EXPECT_NE(first.outcomes.find("down:64:"), std::string::npos);
  EXPECT_NE(first.outcomes.find("down:0:"), std::string::npos);
  EXPECT_NE(first.outcomes.find("out:64:"), std::string::npos);
  EXPECT_NE(first.outcomes.find("out:0:"), std::string::npos);
  const CriticalOutcome other = runCriticalScript(17);
  EXPECT_NE(first.outcomes, other.outcomes);
}

}  // namespace critical_test
