// Sneaking: the sneak test's outcomes against observers placed at the
// edges of their detection radius, R = B x m x k x Q x D x G x F, with the
// radii computed by hand from the rules (perception 5 gives B = 27, sneak
// 60 against an observer's 20 gives Q = 80/150); who observes; the sneak
// marker; and burrowing.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/entity/unusable/sneak.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/item_fixtures.h"

namespace sneak_test {

using namespace actor_test;
using C = CommandType;

// A brain whose sleep and target the test sets.
class WatchBrain : public Entity {
 public:
  static WatchBrain& make() { return *static_cast<WatchBrain*>(finishCreate(new WatchBrain, true)); }
  bool isAI() override { return true; }
  bool isSleeping() override { return sleeping; }
  EntityHandle getCurrentTarget() override { return target; }
  bool sleeping = false;
  EntityHandle target;
};

// The sneaking actor runs its own test; what each observer sees comes from
// the table when the test fills it.
class Sneaker : public TestActor {
 public:
  static Sneaker& make() {
    auto& made = *static_cast<Sneaker*>(finishCreate(new Sneaker, true));
    made.realSneakCheck = true;
    return made;
  }
  std::int32_t sneakVisibility(Entity& observer) override {
    const auto found = seen.find(&observer);
    return found != seen.end() ? found->second : Actor::sneakVisibility(observer);
  }
  std::map<Entity*, std::int32_t> seen;
};

// Player 1 (human, team 1) sneaks at (10, 0, 10) with sneak 60, crouching
// in full light; player 2 (a computer side, team 2) watches, neutral to it
// unless the test makes the two enemies.
struct SneakScene {
  ActorWorld w;
  Sneaker& sneaker;

  SneakScene() : sneaker(Sneaker::make()) {
    World& world = w.world();
    world.players.resize(4);
    world.players[1].setTypeHuman();
    world.players[2].setTypeAI();
    world.players[3].setTypeAI();
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.players[3].team = 3;
    setAlignment(2, 0);
    setAlignment(3, 10);
    sneaker.playerIndex = 1;
    sneaker.position = Vec3{10.0f, 0.0f, 10.0f};
    sneaker.setSprite(String());
    sneaker.updateMapPosition();
    ActorWorld::setMaximum(sneaker, Derived::maxActionPoints, 10);
    ActorWorld::setMaximum(sneaker, Derived::maxHitPoints, 30);
    sneaker.status.hitPoints = 30;
    sneaker.status.actionPoints = 10.0f;
    sneaker.attributes.effective.skills[Skills::sneak] = 60;
    sneaker.posture = ActorNames::Crouch;
    world.players[1].squad.push_back(sneaker.handle);
    light(1.0f);
  }

  void setAlignment(std::int32_t team, std::int8_t value) {
    w.world().alignment[1][team] = value;
    w.world().alignment[team][1] = value;
  }
  void light(float level) {
    sneaker.lightCacheTick = w.world().tickCount;
    sneaker.lightCacheValue = level;
  }
  // An observer of perception 5 and sneak 20 of the player, the distance
  // east of the sneaker, facing it.
  TestActor& observer(float distance, std::int32_t player = 2) {
    TestActor& o = w.actor(Vec3{10.0f + distance, 0.0f, 10.0f}, player);
    o.attributes.effective.stats[Stats::perception] = 5;
    o.attributes.effective.skills[Skills::sneak] = 20;
    o.faceEntity(sneaker.handle);
    w.world().players[static_cast<std::size_t>(player)].squad.push_back(o.handle);
    return o;
  }
  std::string check(const Command& order) { return sneaker.sneakCheck(order).key.text(); }
  std::string walk() { return check(command(sneaker, C::Move)); }
};

TEST(SneakCheck, TheWorkedCasesAtTheEdgesOfTheirRadii) {
  // E = distance - (2 + 2) x 0.0625. Full light: D = 1; darkness: D = 1/3.
  // Crouched (F 0.8): R = 27 x 80/150 x 0.8 = 11.52; prone (F 0.6): 8.64;
  // crouched in the dark: 3.84, an enemy counted within 4R = 15.36; in a
  // network game the dark radius doubles to 7.68 after the count.
  const struct {
    const char* what;
    const char* posture;
    float light;
    float edgeDistance;
    bool enemy;
    bool network;
    const char* key;
  } cases[] = {
      {"crouched, 5 units before it", "Crouch", 1.0f, 4.75f, false, false, "failedSneak"},
      {"crouched, just inside R", "Crouch", 1.0f, 11.47f, false, false, "failedSneak"},
      {"crouched, just outside R", "Crouch", 1.0f, 11.57f, false, false, "sneak"},
      {"crouched, an enemy outside R within 4R", "Crouch", 1.0f, 11.57f, true, false, "cannotSneak"},
      {"prone, 5 units before it", "Prone", 1.0f, 4.75f, false, false, "failedSneak"},
      {"prone, just inside R", "Prone", 1.0f, 8.59f, false, false, "failedSneak"},
      {"prone, just outside R", "Prone", 1.0f, 8.69f, false, false, "sneak"},
      {"standing, F 1: R = 14.4", "Stand", 1.0f, 14.35f, false, false, "failedSneak"},
      {"standing, just outside R", "Stand", 1.0f, 14.45f, false, false, "sneak"},
      {"in the dark, neutral", "Crouch", 0.0f, 4.75f, false, false, "sneak"},
      {"in the dark, inside R", "Crouch", 0.0f, 3.79f, false, false, "failedSneak"},
      {"in the dark, an enemy", "Crouch", 0.0f, 4.75f, true, false, "cannotSneak"},
      {"in the dark, an enemy inside 4R", "Crouch", 0.0f, 15.31f, true, false, "cannotSneak"},
      {"in the dark, an enemy outside 4R", "Crouch", 0.0f, 15.41f, true, false, "sneak"},
      {"in the dark, a network game", "Crouch", 0.0f, 4.75f, false, true, "failedSneak"},
      {"in the dark, a network game, inside 2R", "Crouch", 0.0f, 7.63f, false, true, "failedSneak"},
      {"in the dark, a network game, outside 2R", "Crouch", 0.0f, 7.73f, false, true, "sneak"},
      // The enemy counted within 4R of the undoubled radius only.
      {"a network game, an enemy outside 4R", "Crouch", 0.0f, 15.41f, true, true, "sneak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SneakScene scene;
    scene.sneaker.posture = c.posture;
    scene.light(c.light);
    scene.setAlignment(2, c.enemy ? -10 : 0);
    scene.w.world().multiplayer = c.network ? 1 : 0;
    TestActor& o = scene.observer(c.edgeDistance + 0.25f);
    scene.sneaker.seen[&o] = 1;
    EXPECT_EQ(scene.walk(), c.key);
  }
}

TEST(SneakCheck, ViewCoverSleepAndTheObserversSkillScaleTheRadius) {
  // Crouched in full light, R = 11.52 before each factor.
  const struct {
    const char* what;
    float turn;  // degrees the observer looks away
    std::int32_t visibility;
    bool asleep;
    std::int32_t observerSneak;
    float radius;
  } cases[] = {
      {"looking 60 degrees away: m = 1", 60.0f, 1, false, 20, 11.52f},
      {"looking 90 degrees away: m = 0.75", 90.0f, 1, false, 20, 8.64f},
      {"looking 150 degrees away: m = 0.25", 150.0f, 1, false, 20, 2.88f},
      {"seen behind cover: k = 0.75", 0.0f, 2, false, 20, 8.64f},
      {"asleep: B halved", 0.0f, 1, true, 20, 5.76f},
      // Q = 80 / (100 + 60 - 40) = 2/3: R = 27 x 2/3 x 0.8.
      {"an observer of sneak 80", 0.0f, 1, false, 80, 14.4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const float offset : {-0.05f, 0.05f}) {
      SneakScene scene;
      TestActor& o = scene.observer(c.radius + offset + 0.25f);
      o.attributes.effective.skills[Skills::sneak] = c.observerSneak;
      // The observer at +x looks toward -x, turned by the angle.
      const float radians = (180.0f - c.turn) * 0.017453292f;
      o.orientation.setDirection(Vec3{std::cos(radians), 0.0f, std::sin(radians)});
      WatchBrain& brain = WatchBrain::make();
      brain.sleeping = c.asleep;
      replaceBrain(o, brain);
      scene.sneaker.seen[&o] = c.visibility;
      EXPECT_EQ(scene.walk(), offset < 0.0f ? "failedSneak" : "sneak") << offset;
    }
  }
  // Straight behind (m = 0) an observer 5 units away never notices.
  SneakScene behind;
  TestActor& o = behind.observer(5.0f);
  o.orientation.setDirection(Vec3{1.0f, 0.0f, 0.0f});
  behind.sneaker.seen[&o] = 1;
  EXPECT_EQ(behind.walk(), "sneak");
}

TEST(SneakCheck, AKeenerObserverNeverSeesLess) {
  // A sneaker of skill 10 five units before a facing observer, crouched in
  // full light. Q = 80 / (110 - O/2) grows with the observer's skill O; at
  // O = 219 it is 160 and R = 27 x 160 x 0.8 = 3456. Keener observers see
  // at least as far.
  for (const std::int32_t observerSneak : {20, 219, 220, 240, 300}) {
    SCOPED_TRACE(observerSneak);
    SneakScene scene;
    scene.sneaker.attributes.effective.skills[Skills::sneak] = 10;
    TestActor& o = scene.observer(5.0f);
    o.attributes.effective.skills[Skills::sneak] = observerSneak;
    scene.sneaker.seen[&o] = 1;
    EXPECT_EQ(scene.walk(), "failedSneak");
  }
  // Straight behind (m = 0) even the keenest never notices.
  for (const std::int32_t observerSneak : {220, 300}) {
    SCOPED_TRACE(observerSneak);
    SneakScene behind;
    behind.sneaker.attributes.effective.skills[Skills::sneak] = 10;
    TestActor& o = behind.observer(5.0f);
    o.attributes.effective.skills[Skills::sneak] = observerSneak;
    o.orientation.setDirection(Vec3{1.0f, 0.0f, 0.0f});
    behind.sneaker.seen[&o] = 1;
    EXPECT_EQ(behind.walk(), "sneak");
  }
}

TEST(SneakCheck, WhatTheCommandDoesAndTheSkillAndPerks) {
  // Full light, crouched: R = 11.52 x G; the observer stands where only a
  // doubled radius reaches (E = 20), or where G 1.33 reaches (E = 14).
  const auto armed = [&](SneakScene& scene, const char* rangeClass) {
    Weapon& weapon = scene.w.weapon(rangeClass, 1.0f);
    weapon.modes[0].rangeClass = rangeClass;
    scene.sneaker.handSlots[Actor::hand1Slot].item = weapon.handle;
    return &weapon;
  };
  {
    SneakScene scene;
    TestActor& o = scene.observer(20.25f);
    scene.sneaker.seen[&o] = 1;
    EXPECT_EQ(scene.walk(), "sneak");
    Weapon* knife = armed(scene, "Melee");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Attack)), "failedSneak");
    for (const char* quiet : {"Hand2Hand", "Thrown"}) {
      knife->modes[0].rangeClass = quiet;
      EXPECT_EQ(scene.check(command(scene.sneaker, C::AttackLocation)), "failedSneak") << quiet;
    }
  }
  {
    // A shot is seen whoever watches: no observer at all.
    SneakScene scene;
    armed(scene, "Short");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Attack)), "failedSneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::AttackLocation)), "failedSneak");
    EXPECT_EQ(scene.walk(), "sneak");
  }
  {
    SneakScene scene;
    TestActor& o = scene.observer(14.25f);
    scene.sneaker.seen[&o] = 1;
    // Using the skill "sneak" (index 8) keeps G 1.0; any other skill or a
    // use is 1.33 (R = 15.32); picking up 1.2 (13.82), equipping 1.1.
    EXPECT_EQ(Skills::sneak, 8u);
    EXPECT_EQ(scene.check(command(scene.sneaker, C::UseSkill, 8)), "sneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::UseSkill, 9)), "failedSneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::UseOn)), "failedSneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::PickUp)), "sneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Equip)), "sneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Stop)), "sneak");
  }
  {
    SneakScene scene;
    TestActor& o = scene.observer(13.75f);
    scene.sneaker.seen[&o] = 1;
    // E = 13.5: G 1.2 (13.82) reaches, G 1.1 (12.67) does not.
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Drop)), "failedSneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Reload)), "sneak");
    EXPECT_EQ(scene.check(command(scene.sneaker, C::Unequip)), "sneak");
  }
  {
    SneakScene scene;
    Command run = command(scene.sneaker, C::Move);
    run.setFlag(0, true);
    EXPECT_EQ(scene.check(run), "failedSneak");
    scene.sneaker.attributes.effective.perks[Perks::silentRunning] = 1;
    EXPECT_EQ(scene.check(run), "sneak");
    scene.sneaker.attributes.effective.skills[Skills::sneak] = 0;
    const ActionResult never = scene.sneaker.sneakCheck(run);
    EXPECT_EQ(never.flags, 0x001);
    EXPECT_EQ(never.key, "cannotSneak");
  }
  {
    // The darkness perk: S = 72 below light 0.6, so Q = 80/162 and the dark
    // radius 3.556: an enemy at E = 14.8 counts within 4R = 15.36 without
    // it, not within 14.22 with it. From light 0.6 on the perk does nothing.
    SneakScene scene;
    scene.setAlignment(2, -10);
    scene.light(0.0f);
    TestActor& o = scene.observer(15.05f);
    scene.sneaker.seen[&o] = 1;
    EXPECT_EQ(scene.walk(), "cannotSneak");
    scene.sneaker.attributes.effective.perks[Perks::ghost] = 1;
    EXPECT_EQ(scene.walk(), "sneak");
    // Light 0.6: D = 1.1 x 0.6666667 and R = 8.448 without the perk's help
    // (7.822 with it): E = 8.2 is seen.
    scene.light(0.6f);
    scene.setAlignment(2, 0);
    o.position.x = 10.0f + 8.2f + 0.25f;
    o.updateMapPosition();
    EXPECT_EQ(scene.walk(), "failedSneak");
  }
}

TEST(SneakCheck, WhoObserves) {
  // The result of a passing test carries no flag.
  {
    SneakScene scene;
    const ActionResult unseen = scene.sneaker.sneakCheck(command(scene.sneaker, C::Move));
    EXPECT_EQ(unseen.flags, 0);
    EXPECT_EQ(unseen.key, "sneak");
  }
  // An observer already after the actor detects it even unseen; only
  // within 100 units.
  for (const float distance : {99.0f, 101.0f}) {
    SneakScene scene;
    TestActor& o = scene.observer(distance);
    WatchBrain& brain = WatchBrain::make();
    brain.target = scene.sneaker.handle;
    replaceBrain(o, brain);
    scene.sneaker.seen[&o] = 0;
    EXPECT_EQ(scene.walk(), distance < 100.0f ? "failedSneak" : "sneak") << distance;
  }
  // 5 units before it: a friend's member, an unconscious or dead observer,
  // and one off the map do not watch; the scenery's (player 0) always does.
  const struct {
    const char* what;
    std::int32_t player;
    void (*set)(TestActor&);
    const char* key;
  } cases[] = {
      {"neutral", 2, [](TestActor&) {}, "failedSneak"},
      {"friendly", 3, [](TestActor&) {}, "sneak"},
      {"the scenery", 0, [](TestActor&) {}, "failedSneak"},
      {"unconscious", 2, [](TestActor& o) { o.unconscious = 1; }, "sneak"},
      {"dead", 2, [](TestActor& o) { o.makeDead = 1; }, "sneak"},
      {"off the map", 2, [](TestActor& o) { theWorld->mapManager().removeObject(&o); }, "sneak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SneakScene scene;
    TestActor& o = scene.observer(5.0f, c.player);
    ASSERT_TRUE(o.isOnMap());
    ASSERT_TRUE(scene.sneaker.isOnMap());
    c.set(o);
    scene.sneaker.seen[&o] = 1;
    EXPECT_EQ(scene.walk(), c.key);
    o.destroy();
  }
  // Real visibility: an observer in the open sees the walk.
  SneakScene open;
  open.observer(5.0f);
  EXPECT_EQ(open.walk(), "failedSneak");
}

TEST(Sneaking, TheMarkerHoldsTheSneak) {
  SneakScene scene;
  Sneaker& actor = scene.sneaker;
  EXPECT_FALSE(actor.isHidden());
  actor.setSneaking(true);
  ASSERT_TRUE(actor.sneakLink.isValid());
  Entity* marker = actor.sneakLink.get();
  EXPECT_EQ(marker->className, "Sneak");
  EXPECT_EQ(marker->attached, actor.handle);
  EXPECT_TRUE(actor.isHidden());
  // Asked again: nothing changes.
  actor.setSneaking(true);
  EXPECT_EQ(actor.sneakLink.get(), marker);
  actor.drawFlags = 0;
  actor.setSneaking(false);
  EXPECT_FALSE(actor.sneakLink.isValid());
  EXPECT_EQ(marker->pendingRemoval, 1);
  EXPECT_EQ(actor.drawFlags & 1, 1);
  EXPECT_FALSE(actor.isHidden());
  actor.drawFlags = 0;
  actor.setSneaking(false);
  EXPECT_EQ(actor.drawFlags, 0);
}

TEST(Sneaking, AFailedCheckOfACommandEndsTheSneak) {
  ReasonTexts texts;
  SneakScene scene;
  Sneaker& actor = scene.sneaker;
  actor.realSneakCheck = true;
  TestActor& o = scene.observer(5.0f);
  actor.seen[&o] = 0;
  actor.setSneaking(true);
  Command run = command(actor, C::Move);
  run.x = 12.0f;
  run.z = 12.0f;
  actor.doAction(run);
  EXPECT_TRUE(actor.isHidden());
  EXPECT_TRUE(scene.w.listener.lines.empty());
  run.setFlag(0, true);
  actor.doAction(run);
  EXPECT_FALSE(actor.isHidden());
  EXPECT_EQ(scene.w.listener.lines, std::vector<std::string>{"sneakRevealed"});
}

TEST(Sneaking, ACorpseReadBackSneakingSneaksNoMore) {
  // Death ends the sneak; a damaged saved game may still hold a dead actor
  // with its marker. Read back, the corpse is not hidden, and its marker
  // does not go on testing it.
  SneakScene scene;
  Sneaker& actor = scene.sneaker;
  actor.setSneaking(true);
  Entity* marker = actor.sneakLink.get();
  actor.status.hitPoints = 0;
  actor.postLoad();
  EXPECT_FALSE(actor.isHidden());
  EXPECT_EQ(marker->destroying, 1);
}

// The test sprite with the three burrowing sequences.
std::vector<SequenceLayout> burrowingSequences() {
  std::vector<SequenceLayout> layouts = standardSequences();
  for (const char* name : {"StandBurrowIn", "StandBurrowed", "StandBurrowOut"}) layouts.push_back({name});
  return layouts;
}

TEST(Burrowing, InThenOut) {
  // The game's race table (and, where the actor is loaded, the punch and
  // kick files it names), as the game always has them: without them each
  // read of the race and each load warned of the race, its punch and kick.
  rules_test::GameDataScope tables;
  ActorWorld w(burrowingSequences());
  TestActor& actor = w.actor();
  actor.setBurrowed(true);
  EXPECT_EQ(actor.currentAction, "BurrowIn");
  EXPECT_FALSE(actor.isBurrowed());
  actor.onSequenceEnd();
  EXPECT_EQ(actor.currentAction, "Burrowed");
  EXPECT_TRUE(actor.isBurrowed());
  EXPECT_TRUE(actor.isHidden());
  actor.setBurrowed(false);
  EXPECT_EQ(actor.currentAction, "BurrowOut");
  EXPECT_FALSE(actor.isHidden());
}

// "Start Burrowed" digs a creature in as its mission starts. One that
// starts out cold cannot, and lies where it is; once up and about, neither
// a saved game nor its entity file carried on to the next mission sends it
// under ground from where it stands.
TEST(Burrowing, StartBurrowedDigsInOnlyAsTheMissionStarts) {
  rules_test::GameDataScope tables;
  struct Case {
    const char* what;
    bool outCold;
    bool savedGame;
    const char* action;
  };
  const Case cases[] = {
      {"awake at the start", false, false, "Burrowed"},
      {"woken, saved game read back", true, true, "Walk"},
      {"woken, carried to the next mission", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w(burrowingSequences());
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    actor.startBurrowed = 1;
    if (c.outCold) {
      actor.unconscious = 1;
      actor.unconsciousTime = 5.0f;
    }
    actor.postLoad();
    if (!c.outCold) {
      EXPECT_EQ(actor.currentAction, c.action);
      continue;
    }
    ASSERT_EQ(actor.currentAction, "Fallenforward");
    // Up again, and on its way when the game is saved (or the character
    // stored) it is read back.
    actor.unconscious = 0;
    actor.unconsciousTime = 0.0f;
    actor.currentAction = c.savedGame ? "Walk" : "";
    const std::string bytes = item_test::taggedBytes(actor);

    TestActor& copy = w.actor();
    ASSERT_TRUE(item_test::readTagged(copy, bytes));
    loadingSavedGame = c.savedGame;
    copy.postLoad();
    loadingSavedGame = false;
    EXPECT_FALSE(copy.isBurrowed());
    EXPECT_EQ(copy.currentAction, c.action);
  }
}

}  // namespace sneak_test
