// The brain's Attack behaviour: the tactic's approach rule by rule with
// its draws, the opening move, fleeing and pinned-down brains, burrowed
// attackers, the walk that goes on, the reload, the taunt of an advance,
// and the draws around the shot (healing, holding the position).

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/hit_chance.h"
#include "game/entity/ai/approach_choice.h"
#include "game/entity/collectable/ammo.h"
#include "tests/game/entity/ai/behaviour_fixture.h"

namespace {

using namespace behaviour_test;
using perception_test::seedAfterDraws;

// The first seed from 1 whose first draw, as a fraction of 32768, is below
// the limit (or not).
std::uint32_t seedDrawing(float limit, bool below) {
  // The search has no upper bound, so it ends only when some seed lands on the wanted side. The
  // limits used here, 0.8 and 0.3, leave room on both sides.
  for (std::uint32_t s = 1;; ++s) {
    // A fresh generator for each seed: the value tested is the very first draw, which is also the
    // first one the code under test will make from that seed.
    Random r(s);
    // Comparing the two truth values lets one test serve both sides. With a limit of 0.8, a draw
    // of 26214 gives 0.79999 and counts as below, while 26215 gives 0.80002 and does not.
    if ((static_cast<float>(r.draw()) / 32768.0f < limit) == below) return s;
  }
}

// Sets just the two fields that the rules under test read; the rest keep the defaults of a new
// result. It serves both as a fact for the approach choice and as the answer an actor gives to an
// attack order.
LineOfFireResult shotOf(std::uint16_t flags, std::uint8_t chance) {
  LineOfFireResult shot;
  shot.failFlags = flags;
  shot.chance = chance;
  return shot;
}

TEST(BaseAIAttack, TheTacticPicksTheApproachRuleByRule) {
  using namespace approach;
  // The rows labelled "out of the arc" carry this flag, with a chance of 0, to tell them from a
  // blocked line or a lack of action points.
  constexpr std::uint16_t arc = LineOfFire::BadRange;
  struct Case {
    const char* name;
    std::int32_t tactic;
    bool hold;
    // An item reaching less than 5 is treated as close combat: 4.9 closes in even from cover. At
    // exactly 5, holding at a gap of 4, the actor still attacks, where a range of 20 at a gap of
    // 4.9 would back off.
    float range;
    float gap;
    std::uint16_t flags;
    // 30 is where a shot from cover becomes fair. Under advance, while holding, a chance of 20
    // asks for a draw and 30 attacks with none; under hold, 29 from cover attacks all the same.
    std::uint8_t chance;
    bool actorCovered;
    bool targetCovered;
    bool drawPasses;  // the 80 % draw, when made
    std::int32_t kind;
    // The number of draws the choice may take from the generator. The 80 % draw is expected only
    // for a holding actor without a fair shot from cover, under advance, or under flank against a
    // covered target.
    int draws;
  };
  // Neighbouring rows mostly differ in one or two facts, so a failure points at the rule that
  // changed. Keep such pairs together when adding a rule, one row on each side of its limit.
  const Case cases[] = {
      {"hold: a fair shot from cover", hold, true, 20, 8, 0, 30, true, false, true, attackNow, 0},
      {"hold: short of action points only", hold, true, 20, 8, LineOfFire::BadAP, 40, true, false, true,
       attackNow, 0},
      {"hold: a poor shot from cover still", hold, true, 20, 8, 0, 29, true, false, true, attackNow, 0},
      {"hold: a blocked line from cover", hold, true, 20, 8, LineOfFire::Blocked, 60, true, false, true,
       attackNow, 0},
      {"hold: holding closer than 5", hold, true, 20, 4.9f, 0, 60, true, false, true, backOff, 0},
      {"hold: closer than 5, not holding", hold, false, 20, 4.9f, 0, 60, true, false, true, attackNow, 0},
      {"hold: a short item is never too close", hold, true, 5, 4, 0, 60, true, false, true, attackNow, 0},
      {"hold: close combat from cover", hold, true, 4.9f, 8, 0, 10, true, false, true, closeIn, 0},
      {"hold: no cover", hold, true, 20, 8, 0, 60, false, false, true, closeIn, 0},
      {"hold: no cover, out of the arc", hold, true, 20, 8, arc, 0, false, false, true, advanceIn, 0},
      {"advance: out of the arc in cover", advance, false, 20, 8, arc, 0, true, false, true, advanceIn, 0},
      {"advance: holding, the draw passes", advance, true, 20, 8, 0, 20, true, false, true, advanceIn, 1},
      {"advance: holding, the draw fails", advance, true, 20, 8, 0, 20, true, false, false, attackNow, 1},
      {"advance: holding, no cover, the draw fails", advance, true, 20, 8, 0, 20, false, false, false,
       closeIn, 1},
      {"advance: not holding, no cover", advance, false, 20, 8, 0, 20, false, false, true, closeIn, 0},
      {"advance: a fair shot from cover, no draw", advance, true, 20, 8, 0, 30, true, false, true, attackNow,
       0},
      {"retreat: no cover", retreat, false, 20, 12, 0, 60, false, false, true, retreatToCover, 0},
      {"retreat: holding closer than 10", retreat, true, 20, 9.9f, 0, 60, true, false, true, backOff, 0},
      {"retreat: in cover at 12", retreat, true, 20, 12, 0, 20, true, false, true, attackNow, 0},
      {"flank: an open target", flank, true, 20, 8, 0, 20, false, false, true, closeIn, 0},
      {"flank: a covered target, holding, passes", flank, true, 20, 8, 0, 20, false, true, true, flankHolding,
       1},
      {"flank: a covered target, holding, fails", flank, true, 20, 8, 0, 20, false, true, false, flankTarget,
       1},
      {"flank: a covered target, not holding", flank, false, 20, 8, 0, 20, true, true, true, flankTarget, 0},
      {"flank: a fair shot from cover", flank, true, 20, 8, 0, 30, true, true, true, attackNow, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApproachFacts facts;
    facts.tactic = c.tactic;
    facts.holdPosition = c.hold;
    facts.range = c.range;
    facts.gap = c.gap;
    facts.shot = shotOf(c.flags, c.chance);
    // The seed fixes the outcome of the 80 % draw in advance. Rows that expect no draw get a seed
    // too, which then must come out unchanged.
    const std::uint32_t seed = seedDrawing(0.8f, c.drawPasses);
    Random random(seed);
    int actorAsked = 0;
    // Both covers are passed as callbacks, so the choice looks one up only when a rule needs it.
    // The first callback counts its calls to show that the answer is kept and not asked for again.
    const std::int32_t kind = chooseApproach(
        facts,
        [&] {
          ++actorAsked;
          return c.actorCovered;
        },
        [&] { return c.targetCovered; }, random);
    EXPECT_EQ(kind, c.kind);
    // Comparing the generator's state catches a superfluous or missing draw even where the
    // approach itself comes out right. Such a draw would shift each later random result of the
    // World.
    EXPECT_EQ(random.seed(), seedAfterDraws(seed, c.draws));
    // The actor's cover is looked up once at most.
    EXPECT_LE(actorAsked, 1);
  }
}

// A World where the brain's actor holds a 20-unit weapon as a marksman,
// the reaction table bound, the enemy at the given point.
struct ArmedWorld {
  // The actor stands at x 10, so the default enemy at x 24 is 14 away between centres and 13 by
  // the gap, which leaves out both footprint radii of 0.5. Distances expected in the tests below
  // rest on this.
  explicit ArmedWorld(const Vec3& enemyAt = {24.0f, 0.0f, 10.0f}) : w(enemyAt) {
    handRangedWeapon(*w.actor, 20.0f);
    w.actor->attributes.skills[Skills::smallGuns] = 150;
    w.actor->attributes.stats[Stats::perception] = 10;
    w.brain->bindReactionTable();
    w.brain->setController(w.group->handle);
  }
  // Reads the entry at index 1 of the demeanours, the flee. Tests compare it before and after a
  // call, so they depend on whether it rose and not on its starting value.
  float fleeDesire() const { return w.brain->demeanours[1]->desire; }
  // Filters the actor's log down to the given calls. The result keeps the order and the repeats of
  // the log, not the order of the names, so tests can check sequences with it. A name listed twice
  // would be reported twice for each call.
  std::vector<std::string> callsAmong(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& c : w.actor->calls)
      for (const std::string& n : names)
        if (c == n) out.push_back(c);
    return out;
  }
  BehaviourWorld w;
};

// Calls the start of the behaviour directly, without selecting it. Without a target an unhurt
// brain still sees to its weapon, yields 0 and leans towards fleeing; a wound of 0.1 makes it
// dodge for 0.5 and skip the weapon.
TEST(BaseAIAttack, TheOpeningMoveChoosesAWeaponEvenWithoutATarget) {
  struct Case {
    const char* name;
    bool target;
    float wound;
    bool burrowed;
    float result;  // < 0: the Target Rating
    bool fleeRaised;
    bool weaponChosen;
    bool dodges;
  };
  const Case cases[] = {
      {"no target, unhurt", false, 0.0f, false, 0.0f, true, true, false},
      {"no target, hurt: dodges", false, 0.1f, false, 0.5f, false, false, true},
      {"a target in range", true, 0.0f, false, -1.0f, false, true, false},
      {"burrowed: waits below", true, 0.0f, true, 1.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    BehaviourWorld& w = a.w;
    // The squad's nearest threat is where the brain gets its target from; an empty handle leaves
    // it with none.
    if (!c.target) w.group->nearestThreat = EntityHandle();
    w.actor->wound = c.wound;
    w.actor->burrowed = c.burrowed;
    // Both flags are raised beforehand so that the checks below show the opening move clearing
    // them in each row.
    w.brain->supressed = w.brain->attemptSupressed = true;
    const float before = a.fleeDesire();
    const float result = w.brain->startAttack(1.0f);
    // A negative result in the table stands for a value known only after the call: the rating the
    // brain gave its target. It must be above 0, or a start that found no target could pass.
    if (c.result < 0.0f) {
      EXPECT_GT(w.brain->targetRating, 0.0f);
      EXPECT_EQ(result, w.brain->targetRating);
      // The opening move aims at the target.
      EXPECT_EQ(w.brain->moveGoal, w.enemy->position);
    } else {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(w.actor->calls.front(), "stopActions");
    EXPECT_FALSE(w.brain->supressed);
    EXPECT_FALSE(w.brain->attemptSupressed);
    EXPECT_EQ(a.fleeDesire() > before, c.fleeRaised);
    // The weapon choice leaves the World's time behind as its stamp: 10 when it ran, 0 when it was
    // never reached.
    EXPECT_EQ(w.brain->lastWeaponCheck, c.weaponChosen ? 10.0f : 0.0f);
    // A dodge shows as a move ordered straight after the stop. The size is tested first because a
    // brain that only stopped has no second entry to read.
    EXPECT_EQ(w.actor->calls.size() > 1 && w.actor->calls[1] == "moveTo", c.dodges);
    if (c.burrowed) {
      // A waiting burrowed attacker must not aim a move at the target, so the goal keeps its zero
      // default.
      EXPECT_EQ(w.brain->moveGoal, Vec3{});
    }
  }
}

TEST(BaseAIAttack, FleeingPinnedDownOrTargetlessBrainsYield) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each one changes a
    // newly built world just before the act.
    void (*set)(ArmedWorld&);
    float result;
    bool fleeRaised;
  };
  const Case cases[] = {
      {"a hurt coward",
       [](ArmedWorld& a) {
         // The nature decides here: the same wound of 0.6 makes the coward yield 0 with a raised
         // flee desire, while the next row, with the default nature, fights on with 1.
         a.w.brain->nature = "Coward";
         a.w.actor->wound = 0.6f;
       },
       0.0f, true},
      {"a hurt brave one fights on", [](ArmedWorld& a) { a.w.actor->wound = 0.6f; }, 1.0f, false},
      {"pinned down without cover", [](ArmedWorld& a) { a.w.brain->supressed = true; }, 0.0f, true},
      {"no target, the squad calm", [](ArmedWorld& a) { a.w.group->nearestThreat = EntityHandle(); }, 0.0f,
       false},
      {"no target, the squad alert",
       [](ArmedWorld& a) {
         a.w.group->nearestThreat = EntityHandle();
         // Alertness alone lifts the result from 0 to 0.5 compared with the row before: the
         // behaviour stays alive without a target, and the flee desire does not move.
         a.w.group->alert = true;
       },
       0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    c.set(a);
    const float before = a.fleeDesire();
    EXPECT_EQ(a.w.brain->actAttack(1.0f), c.result);
    // The comparison is strict, so a desire that stays equal or falls counts as not raised.
    EXPECT_EQ(a.fleeDesire() > before, c.fleeRaised);
  }
}

TEST(BaseAIAttack, ABurrowedAttackerComesUpWhenHurtOrWhenTheTargetIsNearAndSeen) {
  struct Case {
    const char* name;
    float enemyX;
    float wound;
    bool wall;
    bool comesUp;
  };
  const Case cases[] = {
      {"seen at a gap of 7", 18.0f, 0.0f, false, true},
      {"seen at a gap of 9.9", 20.9f, 0.0f, false, true},
      {"seen at a gap of 10", 21.0f, 0.0f, false, false},
      {"seen at a gap of 13", 24.0f, 0.0f, false, false},
      {"near but hidden behind a wall", 19.0f, 0.0f, true, false},
      {"hurt", 24.0f, 0.1f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a({c.enemyX, 0.0f, 10.0f});
    // Map boxes count in quarter units, so this wall fills x 17 to 18 and z 0 to 50, right across
    // the line from the actor at x 10 to the enemy at x 19.
    if (c.wall) a.w.block(MapBox{68, 0, 0, 72, 60, 200});
    a.w.actor->burrowed = true;
    a.w.actor->wound = c.wound;
    // The think counts as fully used whether the actor rises or waits, so the desire to attack is
    // not given up below ground.
    EXPECT_EQ(a.w.brain->actAttack(1.0f), 1.0f);
    // Attack and move are in the filter to show their absence: coming up takes the whole think,
    // and a shot or a step has to wait for a later one.
    EXPECT_EQ(a.callsAmong({"setBurrowed(0)", "attack", "moveTo"}),
              c.comesUp ? std::vector<std::string>{"setBurrowed(0)"} : std::vector<std::string>{});
  }
}

TEST(BaseAIAttack, AWalkGoesOnWhileItsGoalStaysByTheTarget) {
  struct Case {
    const char* name;
    // The enemy stands at x 24, so the goals lie 1, 3 and 16 away from it. The first is near
    // enough to keep; 3 is already too far.
    Vec3 goal;
    bool reaimed;
  };
  const Case cases[] = {
      {"goal by the target", {23.0f, 0.0f, 10.0f}, false},
      {"goal 3 off the target", {27.0f, 0.0f, 10.0f}, true},
      {"goal far off", {40.0f, 0.0f, 10.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    a.w.actor->walking = true;
    a.w.brain->moveGoal = c.goal;
    a.w.brain->pathAttempts = 3;
    EXPECT_GT(a.w.brain->actAttack(1.0f), 0.0f);
    // An actor under way has found its path, so the count of attempts, set to 3 above, starts
    // again from 0 whether or not the goal is aimed anew.
    EXPECT_EQ(a.w.brain->pathAttempts, 0);
    // The tactical move aims at the target anew.
    EXPECT_EQ(a.w.brain->moveGoal, c.reaimed ? a.w.enemy->position : c.goal);
    EXPECT_TRUE(a.callsAmong({"attack"}).empty());
  }
}

// The act is driven through scripted answers for the reload and for putting the weapon away, and
// the exact order of the calls is compared. Only a lack of action points is a refusal that leaves
// the weapon in the hand.
TEST(BaseAIAttack, AnEmptyWeaponSpendsTheThinkOnItsReload) {
  struct Case {
    const char* name;
    std::int32_t reloadFlags;
    std::int32_t stowFlags;
    // Tells which hand holds the weapon, and so which slot number must be passed on when it is put
    // away: 0 for the first, 1 for the second.
    bool secondHand;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"reloaded", 0, 0, false, {"reloadActiveWeapon"}},
      {"no action points: tries again later", ActionResult::BadAP, 0, false, {"reloadActiveWeapon"}},
      {"a bad item is put away", ActionResult::BadItem, 0, false, {"reloadActiveWeapon", "unequipHand(0)"}},
      {"no rounds left, put away from the second hand",
       ActionResult::NoAmmoLeft,
       0,
       true,
       {"reloadActiveWeapon", "unequipHand(1)"}},
      {"cannot be put away: the other hand",
       ActionResult::NoAmmoLeft,
       0x001,
       false,
       {"reloadActiveWeapon", "unequipHand(0)", "swapActiveHand"}},
      // Refusals that no later think changes: the weapon goes away too.
      {"rounds it will not take are put away with it",
       ActionResult::CannotDoThat,
       0,
       false,
       {"reloadActiveWeapon", "unequipHand(0)"}},
      {"full, and still it cannot fire", 0x001, 0, true, {"reloadActiveWeapon", "unequipHand(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    // This answer is what sends the brain down the reload path; with a usable weapon it would go
    // on to the approach and the shot.
    a.w.actor->usableWeapon = false;
    a.w.actor->secondHand = c.secondHand;
    a.w.actor->reloadAnswer =
        c.reloadFlags == 0 ? ActionResult::success() : ActionResult::failure(c.reloadFlags);
    a.w.actor->stowAnswer = c.stowFlags == 0 ? ActionResult::success() : ActionResult::failure(c.stowFlags);
    // Cleared first, so that finding it set afterwards proves this think did it. Otherwise a turn
    // could be left waiting for a brain that has nothing more to do.
    a.w.brain->readyForTurn = false;
    EXPECT_EQ(a.w.brain->actAttack(1.0f), 1.0f);
    // The attack is among the names looked for though no row expects it: even a successful reload
    // must not be followed by a shot in the same think.
    EXPECT_EQ(
        a.callsAmong({"reloadActiveWeapon", "unequipHand(0)", "unequipHand(1)", "swapActiveHand", "attack"}),
        c.calls);
    EXPECT_TRUE(a.w.brain->readyForTurn);
  }
}

// A weapon that fires one round a shot, loaded with none.
Weapon& emptyRifle() {
  Weapon& weapon = brain_test::rangedWeapon(20.0f);
  weapon.ammoType = "7.62mm";
  weapon.modes[0].ammoUsage = 1;
  return weapon;
}

TEST(BaseAIAttack, BothHandsEmptyWithNoRoundsAndAFullPackDoNotSwapForEver) {
  // Neither weapon can be loaded nor put away: the brain gives up the
  // attack instead of handing the same empty weapons back and forth.
  ArmedWorld a;
  BehaviourActor& actor = *a.w.actor;
  actor.activeItem = emptyRifle().handle;
  actor.offHand = emptyRifle().handle;
  actor.usableWeapon = false;
  actor.reloadAnswer = ActionResult::failure(ActionResult::NoAmmoLeft);
  // Refusing to put the weapon away is what brings the other hand into question. Here that hand
  // holds an equally empty weapon, so the expected result is 0 and not the 1 of a think spent on a
  // swap.
  actor.stowAnswer = ActionResult::failure(0x001);
  const int thinks = 8;
  for (int think = 0; think < thinks; ++think) {
    SCOPED_TRACE(think);
    // Reset on every pass, so each of the thinks has to report itself ready again.
    a.w.brain->readyForTurn = false;
    EXPECT_EQ(a.w.brain->actAttack(1.0f), 0.0f);
    EXPECT_TRUE(a.w.brain->readyForTurn);
    a.w.world.tickTime += 0.5f;
  }
  EXPECT_TRUE(a.callsAmong({"swapActiveHand"}).empty());
  // Giving up is not remembered: each think tries the reload once more, so rounds picked up in the
  // meantime would be noticed.
  EXPECT_EQ(a.callsAmong({"reloadActiveWeapon"}).size(), static_cast<std::size_t>(thinks));
}

// The counterpart of the test above: the same two refusals, but now the other hand is worth
// changing to, either because its weapon can fire as it is or because the pack can feed it.
TEST(BaseAIAttack, AnEmptyWeaponThatCannotBePutAwayGivesWayToABetterHand) {
  struct Case {
    const char* name;
    bool loaded;
    bool roundsInPack;
  };
  const Case cases[] = {
      {"the other weapon is loaded", true, false},
      {"rounds in the pack for the other weapon", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    BehaviourActor& actor = *a.w.actor;
    actor.activeItem = emptyRifle().handle;
    Weapon& other = emptyRifle();
    // A mode that uses no rounds is ready without any loaded, which makes this weapon stand for a
    // loaded one.
    if (c.loaded) other.modes[0].ammoUsage = 0;
    if (c.roundsInPack) {
      auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
      // The type must match that of the other weapon, set by emptyRifle, or the rounds would be no
      // reason to swap.
      rounds.ammoType = "7.62mm";
      rounds.count = 10;
      actor.items.push_back(rounds.handle);
    }
    actor.offHand = other.handle;
    actor.usableWeapon = false;
    actor.reloadAnswer = ActionResult::failure(ActionResult::NoAmmoLeft);
    actor.stowAnswer = ActionResult::failure(0x001);
    EXPECT_EQ(a.w.brain->actAttack(1.0f), 1.0f);
    EXPECT_EQ(a.callsAmong({"swapActiveHand"}), (std::vector<std::string>{"swapActiveHand"}));
    // Checks the effect as well as the call: the weapon from the other hand is now the active one.
    EXPECT_EQ(actor.activeItem, other.handle);
  }
}

// An actor whose stowed weapon leaves its hand empty.
class StowingActor : public BehaviourActor {
 public:
  ActionResult unequipHand(std::int32_t slot, EntityHandle& stowed) override {
    // The base keeps the log entry and gives the scripted answer; only the emptying of the hand is
    // added here, and only on success, so a refused weapon stays where it was.
    const ActionResult result = BehaviourActor::unequipHand(slot, stowed);
    if (result.flags == 0) activeItem = EntityHandle();
    return result;
  }
};

TEST(BaseAIAttack, AWeaponThatCannotBeReloadedIsNotReloadedThinkAfterThink) {
  // Rounds in the pack that the weapon will not take: every reload is
  // refused alike. The brain puts the weapon away and fights on with its
  // hands, instead of reloading at every think and never firing.
  ArmedWorld a;
  BehaviourActor& first = *a.w.actor;
  StowingActor& actor = BehaviourActor::makeAs<StowingActor>(2, {10.0f, 0.0f, 30.0f});
  // The fixture's own actor is let go before the new one is tied to the brain. Actor and brain
  // name each other, so both links have to be set, or one side would still act for the old body.
  first.attached = EntityHandle();
  actor.attached = a.w.brain->handle;
  a.w.brain->attached = actor.handle;
  actor.attributes = first.attributes;
  actor.activeItem = first.activeItem;
  // From here on the fixture reads the new actor, and with it callsAmong looks through the log
  // that the brain really writes to.
  a.w.actor = &actor;
  actor.usableWeapon = false;
  actor.reloadAnswer = ActionResult::failure(ActionResult::CannotDoThat);
  for (int think = 0; think < 6; ++think) {
    a.w.brain->actAttack(1.0f);
    a.w.world.tickTime += 0.5f;
  }
  // One reload and one stow over all six thinks. A second reload in the log would mean that the
  // refused weapon was taken up or tried again.
  EXPECT_EQ(a.callsAmong({"reloadActiveWeapon", "unequipHand(0)"}),
            (std::vector<std::string>{"reloadActiveWeapon", "unequipHand(0)"}));
  EXPECT_TRUE(actor.activeItem.isNull());
}

// An actor whose reload is the weapon's own answer to the first rounds it
// finds in the pack, whose stowed weapon leaves its hand empty, and which
// counts how often the given weapon is taken up.
class LoadingActor : public BehaviourActor {
 public:
  bool hasUsableWeapon() override { return activeItem.get()->isModeReady(); }
  ActionResult reloadActiveWeapon() override {
    // Called for its log entry alone; its scripted answer is dropped in favour of what the weapon
    // itself says to the rounds.
    BehaviourActor::reloadActiveWeapon();
    Entity* weapon = activeItem.get();
    return weapon->loadAmmo(handle, weapon->getAmmoHandle(items));
  }
  // Here the stow succeeds whatever the base answers, unlike in StowingActor, so the refusing
  // weapon surely leaves the hand and only the weapon choice can bring it back.
  ActionResult unequipHand(std::int32_t slot, EntityHandle& stowed) override {
    BehaviourActor::unequipHand(slot, stowed);
    activeItem = EntityHandle();
    return ActionResult::success();
  }
  ActionResult equipItem(EntityHandle item, EntityHandle& holder, std::int32_t hand) override {
    // Counted before the base is asked, so an attempt that is turned down counts as well. The test
    // has to set the handle before the first think.
    if (item == counted) ++equips;
    return BehaviourActor::equipItem(item, holder, hand);
  }
  EntityHandle counted;
  int equips = 0;
};

TEST(BaseAIAttack, AWeaponThatRefusesThePacksRoundsIsNotTakenUpAgain) {
  // A long weapon of a type whose rounds the pack holds, but with no room
  // for any: its reload is refused and it goes away. The weapon choice
  // must not take it up again at each of its checks; the other weapon,
  // which needs no rounds, is the one fought with.
  struct Case {
    const char* name;
    std::int32_t capacity;
    bool unique;  // a unique stack of 20 rounds
    bool takenUp;
  };
  // The last two rows differ only in whether the 20 rounds are unique. With room for 12, an
  // ordinary stack serves the weapon, while a unique one is refused and must keep the weapon out
  // of the hand.
  const Case cases[] = {
      {"no magazine", 0, false, false},
      {"a unique stack too large for the magazine", 12, true, false},
      {"rounds it takes: rated as ever, the longer weapon is taken up", 12, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    BehaviourActor& first = *a.w.actor;
    LoadingActor& actor = BehaviourActor::makeAs<LoadingActor>(2, {10.0f, 0.0f, 30.0f});
    first.attached = EntityHandle();
    actor.attached = a.w.brain->handle;
    a.w.brain->attached = actor.handle;
    actor.attributes = first.attributes;
    a.w.actor = &actor;
    // Its reach of 40 against the spare's 30 makes this the preferred weapon whenever its rounds
    // count, so leaving it alone can only come from the refusal.
    Weapon& refusing = brain_test::rangedWeapon(40.0f);
    refusing.ammoType = "9mm";
    refusing.magazineCapacity = c.capacity;
    refusing.modes[0].ammoUsage = 1;
    Weapon& spare = brain_test::rangedWeapon(30.0f);
    auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
    rounds.ammoType = "9mm";
    rounds.count = 20;
    rounds.setUnique(c.unique);
    actor.items = {spare.handle, refusing.handle, rounds.handle};
    actor.counted = refusing.handle;
    a.w.world.tickTime = 10.0f;
    // Three weapon checks, one in 2 seconds.
    for (int think = 0; think < 12; ++think) {
      a.w.brain->actAttack(1.0f);
      a.w.world.tickTime += 0.5f;
    }
    EXPECT_EQ(actor.equips > 0, c.takenUp);
    if (!c.takenUp) {
      EXPECT_EQ(actor.equips, 0);
      EXPECT_EQ(actor.activeItem, spare.handle);
    }
    // Pack and hand are emptied before the items are destroyed, so the actor keeps no handles to
    // them, and the next row starts with items of its own.
    actor.items.clear();
    actor.activeItem = EntityHandle();
    refusing.destroy();
    spare.destroy();
    rounds.destroy();
  }
}

TEST(BaseAIAttack, AnAdvanceThatStartsWalkingTaunts) {
  struct Case {
    const char* name;
    bool walks;
    bool idle;
    std::vector<std::int32_t> taunts;
    bool attacks;
  };
  const Case cases[] = {
      {"walks: taunts kind 0", true, true, {0}, false},
      {"comes to nothing, idle: shoots", false, true, {}, true},
      {"comes to nothing, busy: waits", false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    BehaviourWorld& w = a.w;
    w.brain->tacticIndex = approach::advance;
    w.brain->holdPosition = true;
    // Scripts whether the move order really sets the actor walking. The taunt depends on that
    // outcome and not on the order, which is given in each row.
    w.actor->walksOnOrder = c.walks;
    w.actor->idle = c.idle;
    // Holding under the advance tactic calls for the 80 % draw; this seed makes it pass, so the
    // approach is the advance and not a shot from the spot.
    w.world.random.setSeed(seedDrawing(0.8f, true));
    EXPECT_GT(w.brain->actAttack(1.0f), 0.0f);
    EXPECT_EQ(w.group->taunts, c.taunts);
    // The advance: 8 units (the gap less 5) straight at the target.
    ASSERT_TRUE(!a.callsAmong({"moveTo"}).empty());
    EXPECT_EQ(w.actor->movedTo, (Vec3{18.0f, 0.0f, 10.0f}));
    EXPECT_EQ(!a.callsAmong({"attack"}).empty(), c.attacks);
    if (c.walks) {
      // Having set off, the brain no longer holds its position. The rows that go nowhere make no
      // statement about it.
      EXPECT_FALSE(w.brain->holdPosition);
    }
  }
}

// Each rule shows in the number of draws. A wound of 0.6 while holding first draws for healing; a
// successful heal ends the think after 1 draw, while a failed or fruitless one goes on to the shot
// and its hold draw, making 2.
TEST(BaseAIAttack, TheShotDrawsOnlyWhereItsRulesSay) {
  // In the open with Hold, the approach closes in (no draw), finds no
  // better spot and stays, and the idle actor shoots.
  struct Case {
    const char* name;
    bool hold;
    float wound;
    bool healDrawPasses;
    float healValue;
    std::uint16_t attackFlags;
    int draws;
    bool heals;
    bool attacks;
    bool dodges;
  };
  const Case cases[] = {
      {"not holding, hurt: the hold draw", false, 0.6f, true, 5.0f, 0, 1, false, true, false},
      {"holding, hurt 0.4: the hold draw", true, 0.4f, true, 5.0f, 0, 1, false, true, false},
      {"holding, hurt 0.6: heals instead", true, 0.6f, true, 5.0f, 0, 1, true, false, false},
      {"holding, hurt 0.6, nothing to heal with", true, 0.6f, true, 0.0f, 0, 2, true, true, false},
      {"holding, hurt 0.6, the heal draw fails", true, 0.6f, false, 5.0f, 0, 2, false, true, false},
      {"a blocked shot: no hold draw", false, 0.0f, true, 0.0f, LineOfFire::Blocked, 0, false, true, false},
      {"out of range: dodges (its own draw)", false, 0.0f, true, 0.0f, LineOfFire::BadRange, 1, false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedWorld a;
    BehaviourWorld& w = a.w;
    // Makes sure the real line of fire is free of failures, so the approach is chosen on a good
    // shot and the flags in the table come in only through the answer to the attack.
    ASSERT_EQ(getHitChance(*w.actor, *w.enemy).failFlags, 0);
    w.brain->holdPosition = c.hold;
    w.actor->wound = c.wound;
    w.actor->healValue = c.healValue;
    w.actor->attackAnswer = shotOf(c.attackFlags, 0);
    // The healing draw, where made, is the first and passes below 0.3. In the other rows the first
    // draw belongs to the hold or the dodge, and only its being made is checked.
    const std::uint32_t seed = seedDrawing(0.3f, c.healDrawPasses);
    w.world.random.setSeed(seed);
    const float result = w.brain->actAttack(1.0f);
    EXPECT_EQ(w.world.random.seed(), seedAfterDraws(seed, c.draws));
    EXPECT_EQ(!a.callsAmong({"useBestHealingItem"}).empty(), c.heals);
    EXPECT_EQ(!a.callsAmong({"attack"}).empty(), c.attacks);
    // Closing in orders no move on this open map, so a move in the log can only be the dodge after
    // the shot.
    EXPECT_EQ(!a.callsAmong({"moveTo"}).empty(), c.dodges);
    EXPECT_EQ(result, 1.0f);
    if (c.attacks) {
      // Faced the target first.
      EXPECT_EQ(w.actor->orientation.row(2), (Vec3{1.0f, 0.0f, 0.0f}));
      if (c.attackFlags != 0) {
        EXPECT_FALSE(w.brain->holdPosition);
      }
    }
  }
}

TEST(BaseAIAttack, ATargetAtAPointThatIsNoNumberLeavesTheFacing) {
  // A damaged saved game may leave the vehicle the enemy rides at a point
  // that is no number or infinite: the rider's vehicle becomes the target,
  // there is no direction to it, and the orientation stays as it was
  // rather than becoming no number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec3& at : {Vec3{nan, 0.0f, 10.0f}, Vec3{24.0f, nan, 10.0f}, Vec3{24.0f, 0.0f, nan},
                         Vec3{inf, 0.0f, 10.0f}, Vec3{24.0f, 0.0f, -inf}}) {
    SCOPED_TRACE(testing::Message() << at.x << " " << at.y << " " << at.z);
    ArmedWorld a;
    BehaviourWorld& w = a.w;
    // The vehicle is made at a sound point and moved afterwards, so only its stored position is
    // damaged and not its setup.
    BehaviourActor& ride = BehaviourActor::make(1, {24.0f, 0.0f, 10.0f});
    ride.position = at;
    w.enemy->vehicle = ride.handle;
    // The starting direction is square to the line towards the enemy, so any turn towards the
    // target would show.
    w.actor->orientation.setDirection(Vec3{0.0f, 0.0f, -1.0f});
    const Matrix3 before = w.actor->orientation;
    w.brain->actAttack(1.0f);
    // Without this the test would prove nothing: a brain that had found no target would leave the
    // facing alone as well.
    ASSERT_EQ(w.brain->currentTarget, ride.handle);
    // The comparison also fails for a row that has become no number, since such a value is not
    // equal even to itself.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(w.actor->orientation.row(row), before.row(row)) << row;
  }
}

}  // namespace
