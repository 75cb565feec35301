// The sentry brain with an actor whose answers the test sets and a real
// weapon: the mode tests, its pace, turn-based play, the user target's
// accuracy and the walk toward it, the guard's report, the attacker list,
// the hand swap, the reload, the draw of its defaults and its saved fields.

#include "game/entity/ai/sentry_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/file/string_file.h"
#include "engine/math/random.h"
#include "engine/stream/binary_stream.h"
#include "game/core/hit_chance.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/world_handler.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fuzz_corpus.h"

namespace {

using namespace brain_test;

// The brain fixture's actor with the rest of what a sentry orders logged:
// the hand swap, the reload and the walk.
class GuardedActor : public BrainActor {
 public:
  static GuardedActor& make() {
    auto* actor = new GuardedActor;
    theWorld->allocateEntity(actor);
    actor->initDefaults();
    return *actor;
  }
  bool isHand2Active() override { return secondHand; }
  void swapActiveHand() override {
    secondHand = !secondHand;
    calls.push_back("swapActiveHand");
  }
  // The first hand's weapon may be barred while the second's is not.
  ActionResult canEquip(EntityHandle) override {
    return secondHand || !firstHandBarred ? ActionResult::success() : ActionResult::failure(0x004, "x");
  }
  ActionResult reload(std::int32_t hand, EntityHandle rounds) override {
    calls.push_back("reload(" + std::to_string(hand) + ")");
    reloadedWith = rounds;
    return reloadAnswer;
  }
  EntityHandle getInventoryHandle() override { return inventory; }
  bool getRunMode() override { return running; }
  void moveTo(const Vec3& goal, bool run, float tolerance, float effort, std::int32_t extra) override {
    calls.push_back("moveTo");
    walkGoal = goal;
    walkRun = run;
    walkTolerance = tolerance;
    walkEffort = effort;
    walkExtra = extra;
  }

  bool secondHand = false;
  bool firstHandBarred = false;
  bool running = true;
  ActionResult reloadAnswer = ActionResult::success();
  EntityHandle inventory;
  EntityHandle reloadedWith;
  Vec3 walkGoal;
  bool walkRun = false;
  float walkTolerance = 0.0f;
  float walkEffort = 0.0f;
  std::int32_t walkExtra = -1;
};

// A bag that answers a fixed item list.
class SentryBag : public Entity {
 public:
  EntityHandleList getItems() override { return items; }
  EntityHandleList items;
};

// Rounds of one type, as the weapon's ammunition search sees them.
class SentryRounds : public Entity {
 public:
  bool isAmmo() override { return true; }
  String getAmmoType() override { return "9mm"; }
};

// Records the member notices the World hands the game screens.
class NoticeHandler : public WorldHandler {
 public:
  void onMemberNotice(Player* player, std::int32_t argument, EntityHandle panel) override {
    notices.push_back({player, argument, panel});
  }
  struct Notice {
    Player* player;
    std::int32_t argument;
    EntityHandle panel;
  };
  std::vector<Notice> notices;
};

// A guarded actor of player 2 at (10, 0, 10) with a short-range pistol and
// a sentry; enemies of player 1 stand where the test puts them.
class SentryScene {
 public:
  SentryScene() {
    World& w = bw.world();
    w.players[1].team = 1;
    w.players[2].team = 2;
    w.alignment[1][2] = w.alignment[2][1] = -10;
    w.worldHandler = &handler;
    guard = &GuardedActor::make();
    guard->playerIndex = 2;
    w.players[2].squad.push_back(guard->handle);
    standAt(w, *guard, {10.0f, 0.0f, 10.0f});
    weapon = &rangedWeapon(20.0f);
    guard->activeItem = weapon->handle;
    w.random.setSeed(0);
    sentry = SentryAI::create(true);
    sentry->attached = guard->handle;
    guard->attached = sentry->handle;
    w.tickTime = 10.0f;
  }
  ~SentryScene() { bw.world().worldHandler = nullptr; }
  SentryScene(const SentryScene&) = delete;
  SentryScene& operator=(const SentryScene&) = delete;

  BrainActor& enemy(float x) {
    BrainActor& e = BrainActor::make();
    e.playerIndex = 1;
    bw.world().players[1].squad.push_back(e.handle);
    standAt(bw.world(), e, {x, 0.0f, 10.0f});
    return e;
  }
  // One think at a World clock past the next scan.
  void thinkAt(float clock) {
    bw.world().tickTime = clock;
    sentry->think();
  }

  BrainWorld bw;
  NoticeHandler handler;
  GuardedActor* guard = nullptr;
  Weapon* weapon = nullptr;
  SentryAI* sentry = nullptr;
};

TEST(SentryAI, TheModeTests) {
  struct Case {
    std::int32_t mode;
    bool overwatch;
    bool holding, guarding, engaging;
  };
  const Case cases[] = {
      {0, false, true, false, false},  {0, true, false, false, true},  {1, false, false, true, false},
      {1, true, false, false, true},   {2, false, false, false, true}, {2, true, false, false, true},
      {3, false, false, false, false}, {3, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.overwatch ? " on overwatch" : ""));
    SentryScene s;
    s.sentry->mode = c.mode;
    s.guard->overwatch = c.overwatch;
    EXPECT_EQ(s.sentry->isHoldingFire(), c.holding);
    EXPECT_EQ(s.sentry->isGuarding(), c.guarding);
    EXPECT_EQ(s.sentry->isEngaging(), c.engaging);
  }
}

TEST(SentryAI, DefaultsDrawOnceFromTheWorldsGenerator) {
  SentryScene s;
  s.bw.world().random.setSeed(0);
  s.bw.world().tickTime = 4.0f;
  SentryAI* fresh = SentryAI::create(true);
  // lo + r x 0.000030518 x (hi - lo) with r = 38, the first draw from 0.
  EXPECT_NEAR(fresh->nextEngineThink() - 4.0f, 38 * 0.000030518f, 1e-6f);
  Random replay(0);
  replay.draw();
  EXPECT_EQ(s.bw.world().random.seed(), replay.seed());
  EXPECT_EQ(fresh->mode, 0);
  EXPECT_EQ(fresh->accuracy, 33);
  EXPECT_EQ(fresh->repathTime, 0.0f);
  EXPECT_EQ(fresh->scanTime, 0.0f);
  EXPECT_TRUE(fresh->userTarget.isNull());
  EXPECT_TRUE(fresh->isSentry());
}

TEST(SentryAI, ThinksEveryFifteenHundredthsAndTwiceAsOftenWhileAiming) {
  SentryScene s;
  s.sentry->mode = 3;
  s.sentry->accuracy = 0;
  s.thinkAt(20.0f);
  EXPECT_FLOAT_EQ(s.sentry->nextEngineThink(), 20.0f + 0.15f);
  EXPECT_TRUE(s.guard->calls.empty());
  BrainActor& enemy = s.enemy(20.0f);
  s.thinkAt(21.0f);
  EXPECT_EQ(s.sentry->currentTarget, enemy.handle);
  EXPECT_FLOAT_EQ(s.sentry->nextEngineThink(), 21.0f + 0.075f);
  EXPECT_EQ(s.guard->calls, std::vector<std::string>{"attack"});
  EXPECT_FLOAT_EQ(s.sentry->scanTime, 21.5f);
  // A dead actor thinks no more: its time stays as last set.
  s.guard->alive = false;
  s.thinkAt(22.0f);
  EXPECT_FLOAT_EQ(s.sentry->nextEngineThink(), 21.0f + 0.075f);
}

TEST(SentryAI, InTurnBasedPlayItActsOnlyOutOfTurnOnOverwatch) {
  struct Case {
    std::int32_t turnMode;
    bool hasTurn, overwatch, fires;
  };
  const Case cases[] = {
      {0, true, false, true}, {1, true, true, false},  {1, false, false, false},
      {1, false, true, true}, {2, true, false, false}, {2, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turnMode) + (c.hasTurn ? " its turn" : "") +
                 (c.overwatch ? " overwatch" : ""));
    SentryScene s;
    s.sentry->mode = 3;
    s.sentry->accuracy = 0;
    s.enemy(20.0f);
    s.bw.world().turnMode = c.turnMode;
    s.guard->hasTurn = c.hasTurn;
    s.guard->overwatch = c.overwatch;
    s.thinkAt(20.0f);
    EXPECT_EQ(s.guard->calls == std::vector<std::string>{"attack"}, c.fires);
  }
}

TEST(SentryAI, AUserTargetBelowTheAccuracyIsFiredAtASelfChosenOneIsNot) {
  for (const bool chosenByThePlayer : {true, false}) {
    SCOPED_TRACE(chosenByThePlayer ? "user target" : "self-chosen");
    SentryScene s;
    BrainActor& enemy = s.enemy(24.0f);
    const LineOfFireResult hit = getHitChance(*s.guard, enemy);
    ASSERT_EQ(hit.failFlags, 0);
    ASSERT_LT(hit.chance, 95);
    s.sentry->accuracy = hit.chance + 1;
    if (chosenByThePlayer) {
      s.sentry->mode = 2;
      s.sentry->setSentryUserTarget(enemy.handle, "");
    } else {
      s.sentry->mode = 3;
    }
    s.thinkAt(20.0f);
    EXPECT_EQ(s.sentry->currentTarget, enemy.handle);
    EXPECT_EQ(s.guard->calls == std::vector<std::string>{"attack"}, chosenByThePlayer);
    EXPECT_TRUE(s.guard->calls.size() <= 1);
  }
}

TEST(SentryAI, AMeleeUserTargetOutOfReachIsWalkedToAtMostEveryThreeSeconds) {
  SentryScene s;
  s.weapon->modes[0].maximumRange = 1.5f;
  s.sentry->mode = 2;
  BrainActor& enemy = s.enemy(20.0f);
  s.sentry->setSentryUserTarget(enemy.handle, "");
  s.thinkAt(20.0f);
  ASSERT_EQ(s.guard->calls, std::vector<std::string>{"moveTo"});
  EXPECT_EQ(s.guard->walkGoal, enemy.position);
  EXPECT_TRUE(s.guard->walkRun);
  EXPECT_FLOAT_EQ(s.guard->walkTolerance, 1.5f);
  EXPECT_FLOAT_EQ(s.guard->walkEffort, 1.0f);
  EXPECT_EQ(s.guard->walkExtra, 0);
  EXPECT_FLOAT_EQ(s.sentry->repathTime, 23.0f);
  for (const float clock : {21.0f, 22.0f, 22.9f}) s.thinkAt(clock);
  EXPECT_EQ(s.guard->calls.size(), 1u);
  s.thinkAt(23.5f);
  EXPECT_EQ(s.guard->calls.size(), 2u);
}

TEST(SentryAI, StoredTimesThatAreNoNumberAreTimesPast) {
  // As a damaged saved game may leave "scanTime" and "repathTime": the
  // sentry scans and walks again instead of never.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    SentryScene s;
    s.sentry->mode = 3;
    s.sentry->accuracy = 0;
    s.sentry->scanTime = nan;
    BrainActor& enemy = s.enemy(20.0f);
    s.thinkAt(20.0f);
    EXPECT_EQ(s.sentry->currentTarget, enemy.handle);
    EXPECT_EQ(s.guard->calls, std::vector<std::string>{"attack"});
    EXPECT_FLOAT_EQ(s.sentry->scanTime, 20.5f);
  }
  SentryScene s;
  s.weapon->modes[0].maximumRange = 1.5f;
  s.sentry->mode = 2;
  BrainActor& enemy = s.enemy(20.0f);
  s.sentry->setSentryUserTarget(enemy.handle, "");
  s.sentry->repathTime = nan;
  s.thinkAt(20.0f);
  EXPECT_EQ(s.guard->calls, std::vector<std::string>{"moveTo"});
  EXPECT_FLOAT_EQ(s.sentry->repathTime, 23.0f);
}

TEST(SentryAI, AUserTargetAtAPositionThatIsNoNumberLeavesTheFacingAsItWas) {
  // A damaged saved game may leave the user's target at a position that is
  // no number. The sentry aims but holds the shot and turns its actor
  // toward the target: with no direction to it, the facing stays.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vec3& at : {Vec3{nan, 0.0f, 10.0f}, Vec3{20.0f, 0.0f, nan}}) {
    SCOPED_TRACE(std::isnan(at.x) ? "x" : "z");
    SentryScene s;
    BrainActor& enemy = s.enemy(20.0f);
    enemy.position = at;
    s.sentry->mode = 2;
    // The user's target always counts as a sure hit: only an accuracy
    // above 100 holds the shot.
    s.sentry->accuracy = 101;
    s.sentry->userTarget = enemy.handle;
    s.sentry->currentTarget = enemy.handle;
    // As read back: the next scan not due yet, the target kept.
    s.sentry->scanTime = 1000.0f;
    s.guard->hasTurn = true;
    const Matrix3 before = s.guard->orientation;
    s.thinkAt(20.0f);
    EXPECT_TRUE(s.guard->calls.empty());
    for (int row = 0; row < 3; ++row) EXPECT_EQ(s.guard->orientation.row(row), before.row(row)) << row;
  }
}

TEST(SentryAI, EachModeChoosesItsOwnTarget) {
  // near: an enemy at 14 that nobody chose; far: at 18, the user's target
  // or an attacker.
  struct Case {
    std::int32_t mode;
    bool userTarget, attacker;
    const char* fireAt;  // "near", "far" or "" (holds fire)
    std::size_t notices;
  };
  const Case cases[] = {
      {0, true, true, "", 0},     {1, false, true, "far", 0}, {1, false, false, "", 1},
      {1, true, false, "", 1},    {2, true, false, "far", 0}, {2, false, true, "near", 0},
      {3, true, true, "near", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.userTarget ? " user" : "") + (c.attacker ? " attacker" : ""));
    SentryScene s;
    s.sentry->accuracy = 0;
    BrainActor& near = s.enemy(24.0f);
    BrainActor& far = s.enemy(28.0f);
    s.sentry->mode = c.mode;
    if (c.attacker) s.sentry->onSentryHit(far.handle);
    if (c.userTarget) s.sentry->setSentryUserTarget(far.handle, "");
    s.thinkAt(20.0f);
    const std::string fireAt = c.fireAt;
    if (fireAt.empty()) {
      EXPECT_TRUE(s.guard->calls.empty());
    } else {
      ASSERT_EQ(s.guard->calls, std::vector<std::string>{"attack"});
      EXPECT_EQ(s.guard->attackedAt, fireAt == "near" ? near.handle : far.handle);
    }
    ASSERT_EQ(s.handler.notices.size(), c.notices);
    if (c.notices != 0) {
      EXPECT_EQ(s.handler.notices[0].player, &s.bw.world().players[2]);
      EXPECT_EQ(s.handler.notices[0].panel, s.guard->handle);
      EXPECT_TRUE(s.sentry->currentTarget.isNull());
    }
  }
}

TEST(SentryAI, ASceneryGuardFiresNeitherAtItselfNorAtItsOwnSide) {
  // The scenery's characters pass every relation search, so a guard of the
  // scenery (a guard spawned for player 0, or a character whose owner was
  // never set) found itself, nearest of all, and its fellows among its
  // enemies. A side's sentry still takes the scenery's characters.
  for (const std::int32_t mode : {2, 3}) {
    for (const bool listed : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (listed ? " in the scenery's squad" : " owner never set"));
      SentryScene s;
      World& w = s.bw.world();
      s.sentry->accuracy = 0;
      s.sentry->mode = mode;
      w.players[2].squad.clear();
      s.guard->playerIndex = 0;
      if (listed) w.players[0].squad.push_back(s.guard->handle);
      BrainActor& fellow = BrainActor::make();
      fellow.playerIndex = 0;
      w.players[0].squad.push_back(fellow.handle);
      standAt(w, fellow, {14.0f, 0.0f, 10.0f});
      s.thinkAt(20.0f);
      EXPECT_TRUE(s.guard->calls.empty());
      EXPECT_TRUE(s.sentry->currentTarget.isNull());
      // Of a side, the same guard takes the nearest of the scenery.
      w.players[0].squad.remove(s.guard->handle);
      s.guard->playerIndex = 2;
      w.players[2].squad.push_back(s.guard->handle);
      s.thinkAt(21.0f);
      ASSERT_EQ(s.guard->calls, std::vector<std::string>{"attack"});
      EXPECT_EQ(s.guard->attackedAt, fellow.handle);
    }
  }
}

TEST(SentryAI, TheAttackerListKeepsEachOnceAndDropsTheDeadAndTheDistant) {
  // A range that is no number (damaged item data) keeps the least limit.
  for (const float range : {20.0f, 50.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(range);
    const bool leastLimit = !(range > 40.0f);
    SentryScene s;
    s.weapon->modes[0].maximumRange = range;
    BrainActor& first = s.enemy(20.0f);
    BrainActor& second = s.enemy(22.0f);
    BrainActor& dead = s.enemy(23.0f);
    dead.alive = false;
    s.sentry->setSentryUserTarget(first.handle, "");
    s.sentry->onSentryHit(first.handle);
    s.sentry->onSentryHit(first.handle);
    s.sentry->onSentryHit(dead.handle);
    EXPECT_EQ(s.sentry->attackers, std::vector<EntityHandle>{first.handle});
    EXPECT_TRUE(s.sentry->userTarget.isNull());
    EXPECT_FLOAT_EQ(s.sentry->nextEngineThink(), 10.0f);
    // The first walks off to a gap of 45: beyond 40 (the least limit), not
    // beyond a range of 50.
    standAt(s.bw.world(), first, {10.0f + 45.0f + 0.25f, 0.0f, 10.0f});
    s.sentry->onSentryHit(second.handle);
    if (leastLimit) {
      EXPECT_EQ(s.sentry->attackers, std::vector<EntityHandle>{second.handle});
    } else {
      EXPECT_EQ(s.sentry->attackers, (std::vector<EntityHandle>{first.handle, second.handle}));
    }
    // A dead entry goes; a listed attacker ends the walk before the rest.
    second.alive = false;
    s.sentry->onSentryHit(first.handle);
    if (leastLimit) {
      EXPECT_EQ(s.sentry->attackers, std::vector<EntityHandle>{first.handle});
    } else {
      EXPECT_EQ(s.sentry->attackers, (std::vector<EntityHandle>{first.handle, second.handle}));
    }
  }
}

TEST(SentryAI, ASecondHandIsTriedAndGivenBackWhenItCannotFireEither) {
  for (const bool secondWorks : {true, false}) {
    SCOPED_TRACE(secondWorks ? "second hand fires" : "neither fires");
    SentryScene s;
    s.sentry->mode = 3;
    s.sentry->accuracy = 0;
    s.enemy(20.0f);
    s.guard->firstHandBarred = true;
    if (!secondWorks) s.weapon->modes[0].enabled = false;
    s.thinkAt(20.0f);
    if (secondWorks) {
      EXPECT_EQ(s.guard->calls, (std::vector<std::string>{"swapActiveHand", "attack"}));
    } else {
      EXPECT_EQ(s.guard->calls, (std::vector<std::string>{"swapActiveHand", "swapActiveHand"}));
      EXPECT_FALSE(s.guard->secondHand);
    }
  }
}

TEST(SentryAI, AWeaponWithoutAmmunitionIsReloadedFromTheInventory) {
  struct Case {
    const char* name;
    bool rounds;
    std::int32_t answer;
    bool ready;
  };
  const Case cases[] = {
      {"no rounds carried", false, 0, false},
      {"reloaded", true, 0, true},
      {"reload short of points", true, 0x008, true},
      {"reload refused", true, 0x004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentryScene s;
    s.sentry->mode = 3;
    BrainActor& enemy = s.enemy(20.0f);
    s.weapon->ammoType = "9mm";
    s.weapon->modes[0].ammoUsage = 1;
    s.sentry->currentTarget = enemy.handle;
    ASSERT_EQ(getHitChance(*s.guard, enemy).failFlags, 0x008);
    auto* bag = new SentryBag;
    s.bw.world().allocateEntity(bag);
    bag->initDefaults();
    auto* rounds = new SentryRounds;
    s.bw.world().allocateEntity(rounds);
    rounds->initDefaults();
    if (c.rounds) bag->items.push_back(rounds->handle);
    s.guard->inventory = bag->handle;
    s.guard->reloadAnswer = ActionResult::failure(c.answer);
    if (c.answer == 0) s.guard->reloadAnswer = ActionResult::success();
    EXPECT_EQ(s.sentry->canFire(), c.ready);
    if (c.rounds) {
      EXPECT_EQ(s.guard->calls, std::vector<std::string>{"reload(0)"});
      EXPECT_EQ(s.guard->reloadedWith, rounds->handle);
    } else {
      EXPECT_TRUE(s.guard->calls.empty());
    }
  }
}

// Scans, choices and orders over a few seconds of thinks, with enemies
// walking in and hurting the guard: the log, the generator and the saved
// fields.
struct SentryRun {
  std::vector<std::string> calls;
  std::uint32_t seed = 0;
  std::string fields;
};

SentryRun runSentryScenario() {
  SentryScene s;
  s.bw.world().random.setSeed(5);
  SentryAI* sentry = SentryAI::create(true);
  sentry->attached = s.guard->handle;
  s.guard->attached = sentry->handle;
  sentry->mode = 1;
  sentry->accuracy = 0;
  BrainActor& near = s.enemy(24.0f);
  BrainActor& far = s.enemy(28.0f);
  float clock = 20.0f;
  for (int step = 0; step < 40; ++step, clock += 0.07f) {
    if (step == 10) sentry->onSentryHit(far.handle);
    if (step == 20) sentry->mode = 3;
    if (step == 30) near.alive = false;
    s.bw.world().tickTime = clock;
    if (!(sentry->nextEngineThink() > clock)) sentry->think();
  }
  SentryRun run;
  run.calls = s.guard->calls;
  run.seed = s.bw.world().random.seed();
  run.fields = entity_test::written([&](BOStream& out) { writeEntityFields(*sentry, out, false); });
  return run;
}

TEST(SentryAI, TwoRunsFromOneSeedAgree) {
  const SentryRun first = runSentryScenario();
  const SentryRun second = runSentryScenario();
  EXPECT_FALSE(first.calls.empty());
  EXPECT_EQ(first.calls, second.calls);
  EXPECT_EQ(first.seed, second.seed);
  EXPECT_EQ(first.fields, second.fields);
}

}  // namespace

namespace sentry_stream_test {

using namespace brain_test;

std::string sentryFieldsOf(SentryAI& sentry) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(sentry, out, false); });
}

TEST(SentryAIStream, FieldsRoundTripAndTheActorIsLinkedBack) {
  BrainWorld bw;
  BrainActor& guard = BrainActor::make();
  BrainActor& target = BrainActor::make();
  SentryAI& a = *SentryAI::create(true);
  a.attached = guard.handle;
  guard.attached = a.handle;
  a.repathTime = 12.5f;
  a.scanTime = 7.25f;
  a.mode = 3;
  a.accuracy = 71;
  a.location = "Head";
  a.currentTarget = target.handle;
  a.userTarget = bw.actor->handle;
  a.attackers = {target.handle};
  a.setNextGameThink(4242);
  const std::string bytes = sentryFieldsOf(a);

  // The reader's old partner pointed back at it: the one the record names
  // points back after the read, and the old one is let go by the record.
  BrainActor& old = BrainActor::make();
  SentryAI& b = *SentryAI::create(true);
  b.attached = old.handle;
  old.attached = b.handle;
  bw.world().tickTime = 30.0f;
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  ASSERT_TRUE(readEntityFields(b, in, false));
  EXPECT_EQ(b.attached, guard.handle);
  EXPECT_EQ(guard.attached, b.handle);
  EXPECT_EQ(b.repathTime, 12.5f);
  EXPECT_EQ(b.scanTime, 7.25f);
  EXPECT_EQ(b.mode, 3);
  EXPECT_EQ(b.accuracy, 71);
  EXPECT_EQ(b.location, String("Head"));
  EXPECT_EQ(b.currentTarget, target.handle);
  EXPECT_EQ(b.userTarget, bw.actor->handle);
  EXPECT_EQ(b.nextGameThink(), 4242);
  // Not stored: the attackers, and the World clock think, which comes at
  // once after a read.
  EXPECT_TRUE(b.attackers.empty());
  EXPECT_EQ(b.nextEngineThink(), 30.0f);
  EXPECT_EQ(sentryFieldsOf(b), bytes);
}

// The seeds of the fuzz target sentry_stream are what the writers make of
// a few sentries and sneak markers: kept in step with them here, and
// written anew with KEZ_WRITE_CORPUS=1.
TEST(SentryAIStream, FuzzSeedsAreTheWritersBytes) {
  BrainWorld bw;
  std::vector<std::pair<std::string, std::string>> seeds;
  SentryAI& plain = *SentryAI::create(true);
  seeds.emplace_back("default_sentry", "S" + sentryFieldsOf(plain));
  SentryAI& robot = *SentryAI::create(true);
  robot.mode = 3;
  robot.accuracy = 10;
  robot.location = "Torso";
  robot.attached = bw.actor->handle;
  robot.currentTarget = bw.actor->handle;
  robot.userTarget = bw.group->handle;
  seeds.emplace_back("robot_guard", "S" + sentryFieldsOf(robot));
  Sneak& marker = *Sneak::create();
  marker.attached = bw.actor->handle;
  seeds.emplace_back("sneak_marker", "M" + entity_test::written([&](BOStream& out) {
                                       writeEntityFields(marker, out, false);
                                     }));
  // The other modes, a sentry whose actor points back at it, and every
  // name field and time off its default.
  BrainActor& guard = BrainActor::make();
  SentryAI& linked = *SentryAI::create(true);
  linked.attached = guard.handle;
  guard.attached = linked.handle;
  linked.displayName = "Gate Guard";
  linked.internalName = "gate_sentry";
  linked.itemType = "Sentry";
  linked.entPath = "entities/ai/sentry.ent";
  linked.setNextGameThink(4242);
  linked.repathTime = 12.5f;
  linked.scanTime = 0.125f;
  linked.accuracy = 100;
  linked.location = "Head";
  for (std::int32_t mode : {1, 2}) {
    linked.mode = mode;
    seeds.emplace_back("linked_mode_" + std::to_string(mode), "S" + sentryFieldsOf(linked));
  }
  SentryAI& odd = *SentryAI::create(true);
  odd.mode = -1;
  odd.accuracy = -2147483647 - 1;
  odd.setNextGameThink(-1);
  odd.location = "Left Leg";
  odd.userTarget = odd.handle;
  seeds.emplace_back("odd_values", "S" + sentryFieldsOf(odd));
  fuzz_corpus::expectStoredSeeds("sentry_stream", seeds);
}

}  // namespace sentry_stream_test
