// The target side of an actor's combat: a resolved hit (friendly fire, the
// stunt man, the reaction), damage with its blood, death with its variant,
// corpse and credit, the script kill, and the end of the death sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "game/core/attributes.h"
#include "game/entity/entity_registry.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_combat;

// An actor that records the experience it is given.
class Veteran : public TestActor {
 public:
  static Veteran& make() { return *static_cast<Veteran*>(finishCreate(new Veteran, true)); }
  bool addExperience(std::int32_t amount) override {
    gained.push_back(amount);
    return false;
  }
  std::vector<std::int32_t> gained;
};

// A race table of six rows for the life of the scope.
class RaceTableScope {
 public:
  RaceTableScope() : saved_(gameData.raceTypes) { gameData.raceTypes = {"A", "B", "C", "KEZ", "E", "F"}; }
  ~RaceTableScope() { gameData.raceTypes = saved_; }
  RaceTableScope(const RaceTableScope&) = delete;
  RaceTableScope& operator=(const RaceTableScope&) = delete;

 private:
  std::vector<String> saved_;
};

// A hit of the attacker's gun on the target.
CombatMessage hitBy(Actor& attacker, Entity& weapon, Actor& target, std::int32_t damage) {
  CombatMessage m;
  m.attacker = attacker.handle;
  m.target = target.handle;
  m.weapon = weapon.handle;
  m.damage = damage;
  m.shots = 1;
  m.launchPoint = attacker.position;
  m.aimPoint = target.position;
  return m;
}

struct Fight {
  Fight() : attacker(w.actor(Vec3{10.0f, 0.0f, 10.0f}, 2)), target(w.actor(Vec3{14.0f, 0.0f, 10.0f}, 1)) {
    gun = &w.arm(attacker);
  }
  // First: it hears the World's last words too.
  ReportCapture warnings;
  CombatWorld w;
  ReasonTexts reasons;
  TestActor& attacker;
  TestActor& target;
  TestGun* gun;
};

TEST(ActorDamage, FriendlyFireOfflineDoesAQuarterAndNothingToTheImmune) {
  struct Case {
    std::int32_t damage;
    bool immune;
    std::int32_t taken;
  };
  for (const Case& c : {Case{10, false, 2}, Case{7, false, 1}, Case{10, true, 0}}) {
    SCOPED_TRACE(c.damage);
    Fight f;
    f.attacker.playerIndex = 1;
    f.target.immuneFriendly = c.immune ? 1 : 0;
    ASSERT_TRUE(f.target.isFriendTo(f.attacker.handle));
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, c.damage);
    f.target.takeDamage(m);
    EXPECT_EQ(f.target.getHitPoints(), 30 - c.taken);
    EXPECT_EQ(f.target.lastHitMessage.damage, c.taken);
  }
}

// The friendly-fire factor of a network game comes from its host: one below
// zero or no number at all does no damage rather than heal the friend past
// its maximum.
TEST(ActorDamage, AFriendlyFireFactorBelowZeroHealsNobody) {
  for (const float factor : {-2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(factor);
    Fight f;
    GameSettings settings;
    settings.friendlyFire = factor;
    f.w.world().setGameSettings(settings, true);
    f.attacker.playerIndex = 1;
    ASSERT_TRUE(f.target.isFriendTo(f.attacker.handle));
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, 10);
    m.critical.hitFlags = CriticalResult::Knockout;
    f.target.takeDamage(m);
    EXPECT_EQ(f.target.getHitPoints(), 30);
    EXPECT_EQ(f.target.lastHitMessage.damage, 0);
    EXPECT_GE(f.target.unconsciousTime, 0.0f);
  }
}

// A network game scales a friend's hit by its host's factor, truncated,
// whatever it is (above 1.0 included: the host's block holds what the host
// gave it, and every peer computes the same); a foe's hit is never scaled.
TEST(ActorDamage, ANetworkGameScalesAFriendsHitByItsHostsFactor) {
  struct Case {
    float factor;
    std::int32_t friendTakes;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 3}, Case{1.0f, 7}, Case{3.0f, 21}}) {
    for (const bool friendly : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.factor << (friendly ? " friend" : " foe"));
      Fight f;
      GameSettings settings;
      settings.friendlyFire = c.factor;
      f.w.world().setGameSettings(settings, true);
      if (friendly) f.attacker.playerIndex = 1;
      ASSERT_EQ(f.target.isFriendTo(f.attacker.handle), friendly);
      CombatMessage m = hitBy(f.attacker, *f.gun, f.target, 7);
      f.target.takeDamage(m);
      const std::int32_t taken = friendly ? c.friendTakes : 7;
      EXPECT_EQ(f.target.lastHitMessage.damage, taken);
      EXPECT_EQ(f.target.getHitPoints(), 30 - taken);
    }
  }
}

// Whoever applies a damage below zero (a poison or a fumble of edited
// data) hurts nobody and heals nobody either.
TEST(ActorDamage, ADamageBelowZeroChangesNothing) {
  Fight f;
  f.target.status.hitPoints = 20;
  f.target.onAttacked(f.attacker.handle, 1, -15, 0, "normal", nullptr);
  EXPECT_EQ(f.target.getHitPoints(), 20);
  EXPECT_EQ(bloodEffects(f.w.world(), 4), 0);
}

TEST(ActorDamage, TheStuntManTakesAQuarterLessOfABlastAboveFifteen) {
  struct Case {
    std::int32_t damage;
    const char* type;
    std::uint8_t effects;
    std::int32_t taken;
  };
  for (const Case& c : {Case{16, "explode", 0, 12}, Case{15, "explode", 0, 15}, Case{16, "normal", 0, 16},
                        Case{10, "normal", CriticalResult::KnockOver, 7}}) {
    SCOPED_TRACE(c.damage);
    Fight f;
    f.target.attributes.base.perks[68] = 1;
    f.target.attributes.recompute();
    f.target.status.hitPoints = 100;
    f.gun->damageBaseType = c.type;
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, c.damage);
    m.critical.hitFlags = c.effects;
    f.target.takeDamage(m);
    EXPECT_EQ(f.target.lastHitMessage.damage, c.taken);
    EXPECT_EQ(f.target.getHitPoints(), 100 - c.taken);
  }
}

TEST(ActorDamage, BloodPoolsGrowWithTheLogarithmOfTheDamage) {
  struct Case {
    std::int32_t damage;
    const char* race;
    int pools;
  };
  for (const Case& c : {Case{2, "KEZ", 0}, Case{3, "KEZ", 1}, Case{100, "KEZ", 3}, Case{30000, "KEZ", 9},
                        Case{50000, "KEZ", 10}, Case{100, "Dummy", 0}, Case{100, "GunTurret01", 0}}) {
    SCOPED_TRACE(std::to_string(c.damage) + c.race);
    Fight f;
    f.target.itemType = c.race;
    f.target.status.hitPoints = 100000;
    f.target.onAttacked(f.attacker.handle, 1, c.damage, 0, "normal", nullptr);
    EXPECT_EQ(f.target.getHitPoints(), 100000 - c.damage);
    EXPECT_EQ(bloodEffects(f.w.world(), 4), c.pools);
    EXPECT_EQ(bloodEffects(f.w.world(), 3), c.pools > 0 ? 1 : 0);
    // The squirt ends with its picture; a pool shrinks for 30 s and more.
    f.w.ticks(4);
    EXPECT_EQ(bloodEffects(f.w.world(), 3), 0);
    EXPECT_EQ(bloodEffects(f.w.world(), 4), c.pools);
  }
}

// Damage that comes with no hit (a failed doctoring) bleeds where the actor
// stands: its last hit message names no target when it was never hit, or
// was cleared, and the pools would lie round the corner of the map.
TEST(ActorDamage, DamageWithoutAHitBleedsWhereTheActorStands) {
  Fight f;
  f.target.resetCombatMessages();
  f.target.onAttacked(f.attacker.handle, 1, 10, 0, "normal", nullptr);
  ASSERT_EQ(f.target.getHitPoints(), 20);
  int pools = 0;
  for (const auto& entry : f.w.world().entities) {
    auto* effect = dynamic_cast<CombatFX*>(entry.entity);
    if (effect == nullptr || effect->pendingRemoval != 0 || effect->effectState != 4) continue;
    ++pools;
    // Two units from the actor, away from the attacker, and a jitter of
    // at most 0.75 each way.
    EXPECT_LT(length(effect->position - f.target.position), 2.0f + 1.1f);
    EXPECT_EQ(effect->attached, f.target.handle);
  }
  EXPECT_EQ(pools, 1);
}

TEST(ActorDamage, AClimbingActorFallsAndTheMessageSaysSo) {
  Fight f;
  f.target.setSequence("Climbup", String());
  ASSERT_TRUE(f.target.isClimbing());
  CombatMessage m = hitBy(f.attacker, *f.gun, f.target, 5);
  f.target.takeDamage(m);
  EXPECT_NE(f.target.lastHitMessage.critical.hitFlags & CriticalResult::KnockOver, 0);
  EXPECT_TRUE(f.target.isFallen());
  EXPECT_EQ(f.target.getHitPoints(), 25);
}

// A killing blow that also knocks over or out leaves a corpse as any other
// killing blow does: flat on the ground where it fell, facing as it did.
TEST(ActorDamage, AKillingBlowThatKnocksDownLeavesAFlatCorpse) {
  for (std::uint8_t effect : {CriticalResult::KnockOver, CriticalResult::Knockout}) {
    SCOPED_TRACE(static_cast<int>(effect));
    Fight f;
    const Vec3 facing = f.target.orientation.row(2);
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, 100);
    m.critical.hitFlags = effect;
    f.target.takeDamage(m);
    ASSERT_FALSE(f.target.isAlive());
    EXPECT_EQ(f.target.box.y1, f.target.box.y0);
    EXPECT_EQ(f.target.orientation.row(2), facing);
  }
}

TEST(ActorDamage, AHardHitMakesABusyActorRecoilAWeakOneOnlyAnIdleOne) {
  struct Case {
    std::int32_t damage;
    bool idle;
    bool recoils;
  };
  // A tenth of 30 hit points is 3.
  for (const Case& c : {Case{4, false, true}, Case{3, false, false}, Case{3, true, true}}) {
    SCOPED_TRACE(c.damage * 10 + c.idle);
    Fight f;
    f.target.setSequence(c.idle ? "Breathe" : "Pickup", String());
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, c.damage);
    f.target.takeDamage(m);
    EXPECT_EQ(f.target.getCurrentAction() == "Recoil", c.recoils);
  }
}

TEST(ActorDamage, AKillCreditsTheKillersPlayerAndItsKillsByRace) {
  Fight f;
  Veteran& killer = Veteran::make();
  killer.playerIndex = 1;
  killer.position = Vec3{20.0f, 0.0f, 20.0f};
  killer.status.hitPoints = 30;
  f.w.world().players[1].addMember(killer.handle);
  TestActor& victim = f.attacker;  // of the computer side
  const RaceTableScope races;
  const std::int32_t race = 3;
  victim.itemType = gameData.getRaceType(race);
  ASSERT_EQ(gameData.getRaceIndex(victim.itemType), race);
  killer.killsByRace.assign(gameData.raceTypes.size(), 0);
  CombatMessage m = hitBy(killer, *f.gun, victim, 50);
  victim.takeDamage(m);
  ASSERT_FALSE(victim.isAlive());
  // (1 + 0.15 L) x max(E / 10, 25) for the victim's experience E (0) and
  // its level L, granted at once in real time.
  const float pool = (1.0f + 0.15f * static_cast<float>(levelForExperience(0))) * 25.0f;
  EXPECT_EQ(killer.gained, std::vector<std::int32_t>{static_cast<std::int32_t>(pool)});
  EXPECT_EQ(f.w.world().players[1].killPositions, std::vector<Vec3>{victim.position});
  EXPECT_EQ(f.w.world().players[1].getCounter(2), 1);
  EXPECT_EQ(killer.killsByRace[race], 1);
  EXPECT_EQ(killer.killPositions, std::vector<Vec3>{victim.position});
  std::vector<std::int32_t> kills;
  EXPECT_EQ(killer.getKillsByRace(kills), static_cast<std::int32_t>(killer.killsByRace.size()));
  EXPECT_EQ(kills, killer.killsByRace);
  // The victim's side lost a member.
  EXPECT_EQ(f.w.world().players[2].deathPositions, std::vector<Vec3>{victim.position});
  EXPECT_EQ(victim.getPosture(), "Death");
  EXPECT_EQ(victim.deathType, "Bighole");
}

TEST(ActorDamage, AKillOfARaceOutsideTheCountersCountsNothing) {
  Fight f;
  const RaceTableScope races;
  f.attacker.killsByRace.assign(gameData.raceTypes.size(), 0);
  const std::vector<std::int32_t> before = f.attacker.killsByRace;
  f.target.itemType = "NoSuchRace";
  f.attacker.addKillCredit(f.target.handle);
  EXPECT_EQ(f.attacker.killsByRace, before);
  // Counters shorter than the race table, from an old record.
  f.target.itemType = gameData.getRaceType(5);
  f.attacker.killsByRace.resize(5);
  f.attacker.addKillCredit(f.target.handle);
  EXPECT_EQ(f.attacker.killsByRace, std::vector<std::int32_t>(5, 0));
  EXPECT_EQ(f.attacker.killPositions.size(), 2u);
}

TEST(ActorDamage, AnUnarmedPopUpTurretTakesNothingUntilArmed) {
  for (bool armed : {false, true}) {
    SCOPED_TRACE(armed);
    Fight f;
    f.target.itemType = "GunTurret01";
    f.target.spriteName = "sprites/turrets/PopupTurret.spr";
    f.target.turretArmed = armed ? 1 : 0;
    CombatMessage m = hitBy(f.attacker, *f.gun, f.target, 5);
    f.target.takeDamage(m);
    EXPECT_EQ(f.target.getHitPoints(), armed ? 25 : 30);
  }
}

TEST(ActorDamage, TheLastHumanMemberDyingInANetworkGameMakesAnObserver) {
  for (bool multiplayer : {true, false}) {
    SCOPED_TRACE(multiplayer);
    Fight f;
    World& world = f.w.world();
    world.multiplayer = multiplayer ? 1 : 0;
    TestActor& second = f.w.actor(Vec3{16.0f, 0.0f, 10.0f}, 1);
    world.players[1].addMember(f.target.handle);
    world.players[1].addMember(second.handle);
    f.target.kill("Explode");
    EXPECT_EQ(world.players[1].setup.observer, 0);
    CombatMessage m = hitBy(f.attacker, *f.gun, second, 40);
    second.takeDamage(m);
    ASSERT_FALSE(second.isAlive());
    EXPECT_EQ(world.players[1].setup.observer, multiplayer ? 1 : 0);
    EXPECT_EQ(world.players[1].deathPositions.size(), 2u);
  }
}

TEST(ActorDamage, AScriptKillCreditsNobodyAndTheCorpseKeepsItsItems) {
  Fight f;
  TestGun& held = f.w.arm(f.target);
  Crate& goods = Crate::make();
  Collectable& coins = f.w.item("coins", 7);
  EntityHandle stored;
  ASSERT_EQ(goods.addItem(coins.handle, stored, 7, false).flags, 0);
  f.target.barterContainer = goods.handle;
  f.target.sneakLink = Entity::classType.create(true)->handle;
  f.target.kill("Explode");
  EXPECT_FALSE(f.target.isAlive());
  EXPECT_EQ(f.target.getHitPoints(), 0);
  EXPECT_EQ(f.target.getPosture(), "Death");
  EXPECT_EQ(f.target.getCurrentAction(), "Explode");
  EXPECT_TRUE(f.target.deathType.isEmpty());
  EXPECT_FALSE(f.target.sneakLink.isValid());
  // The corpse: flat, its hand item and the barter goods in its inventory.
  EXPECT_EQ(f.target.box.y1, f.target.box.y0);
  EXPECT_TRUE(f.target.handSlots[Actor::hand1Slot].item.isNull());
  EXPECT_EQ(goods.pendingRemoval, 1);
  bool gunKept = false;
  bool coinsKept = false;
  for (EntityHandle item : f.target.getItems()) {
    gunKept |= item.get()->isWeapon();
    coinsKept |= item.get()->getCount() == 7;
  }
  EXPECT_TRUE(gunKept);
  EXPECT_TRUE(coinsKept);
  (void)held;
  // Nobody was credited; a second kill does nothing.
  for (std::int32_t kills : f.attacker.killsByRace) EXPECT_EQ(kills, 0);
  f.target.kill("Fire");
  EXPECT_EQ(f.target.getCurrentAction(), "Explode");
}

// A corpse without a pack (none could be made when the entity table was
// full, or a damaged saved game named none) cannot take its hands' items:
// they go down by the body rather than out of the world's reach.
TEST(ActorDamage, ACorpseWithoutAPackLeavesItsHandItemsByTheBody) {
  Fight f;
  TestGun& held = f.w.arm(f.target);
  held.setUnique(true);
  f.target.inventory.get()->destroy();
  f.target.inventory.clear();
  f.target.kill(String());
  ASSERT_FALSE(f.target.isAlive());
  EXPECT_TRUE(f.target.handSlots[Actor::hand1Slot].item.isNull());
  ASSERT_TRUE(held.handle.isValid());
  EXPECT_TRUE(held.isOnMap());
  EXPECT_EQ(held.position, f.target.position);
}

// A member of a squad held off the map (its controller's "Deactivate")
// that dies there, by a script or a dose, stays off it: its corpse does
// not turn up where it stood before it was taken off, and a corpse on the
// map stays where it lies.
TEST(ActorDamage, AnActorDyingOffTheMapStaysOffIt) {
  for (const bool byScript : {true, false}) {
    for (const bool held : {true, false}) {
      SCOPED_TRACE(byScript * 10 + held);
      Fight f;
      ASSERT_TRUE(f.target.isFiled());
      if (held) f.target.deactivate();
      if (byScript) {
        f.target.kill(String());
      } else {
        f.target.onAttacked(EntityHandle(), 0, 40, 0, "normal", nullptr);
      }
      ASSERT_FALSE(f.target.isAlive());
      EXPECT_EQ(f.target.isFiled(), !held);
      EXPECT_EQ(f.target.box.y1, f.target.box.y0);
    }
  }
}

TEST(ActorDeath, TheKillingBlowChoosesTheVariant) {
  struct Case {
    std::int32_t hits, damage;
    const char* type;
    bool violent;
    float range;
    const char* variant;
  };
  const Case cases[] = {
      {3, 19, "explode", false, 10.0f, ""},        {3, 19, "explode", true, 10.0f, "Explode"},
      {1, 20, "explode", false, 10.0f, "Explode"}, {4, 5, "electrical", false, 10.0f, "Electrify"},
      {1, 25, "fire", false, 10.0f, "Fire"},       {4, 10, "normal", false, 10.0f, "Riddled"},
      {1, 25, "normal", false, 10.0f, "Bighole"},  {1, 25, "energy", false, 5.0f, "Melt"},
      {3, 25, "energy", false, 10.0f, "Melt"},     {4, 25, "energy", false, 10.0f, "Cutinhalf"},
      {1, 25, "energy", false, 4.9f, "Cutinhalf"},
  };
  Fight f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.hits) + " " + std::to_string(c.damage));
    f.gun->modes[0].maximumRange = c.range;
    f.target.lastHitMessage = hitBy(f.attacker, *f.gun, f.target, c.damage);
    EXPECT_EQ(f.target.deathTypeFor(c.hits, c.damage, c.type, c.violent), c.variant);
  }
  // Without a weapon the range is 0.
  f.target.lastHitMessage.weapon = EntityHandle();
  EXPECT_EQ(f.target.deathTypeFor(1, 25, "energy", false), "Cutinhalf");
}

TEST(ActorDeath, AnOrdinaryCorpseLiesInAPoolADummyOrAVariantDoesNot) {
  struct Case {
    std::int32_t hits;
    const char* race;
    int pools;
  };
  for (const Case& c : {Case{1, "KEZ", 1}, Case{1, "Dummy", 0}, Case{4, "KEZ", 0}}) {
    SCOPED_TRACE(std::to_string(c.hits) + c.race);
    Fight f;
    f.target.itemType = c.race;
    f.target.lastHitMessage = hitBy(f.attacker, *f.gun, f.target, 5);
    f.target.status.hitPoints = 0;
    f.target.onKilled(f.attacker.handle, c.hits, 5, "normal");
    EXPECT_EQ(f.target.getPosture(), "Death");
    EXPECT_EQ(f.target.deathType, c.hits > 3 ? "Riddled" : "");
    int pools = -1;
    for (int tick = 0; tick < 20 && pools < 0; ++tick) {
      f.w.ticks(1);
      if (f.target.deathFinished != 0) pools = bloodEffects(f.w.world(), 5);
    }
    EXPECT_EQ(pools, c.pools);
    EXPECT_EQ(f.target.makeDead, 1);
    EXPECT_EQ(f.target.deathFinished, 1);
  }
}

// The target shot dead by one round, its death sequence run to its end.
void killToACorpse(Fight& f) {
  f.target.lastHitMessage = hitBy(f.attacker, *f.gun, f.target, 5);
  f.target.status.hitPoints = 0;
  f.target.onKilled(f.attacker.handle, 1, 5, "normal");
  for (int tick = 0; tick < 20 && f.target.deathFinished == 0; ++tick) f.w.ticks(1);
}

// The corpse is made once: a later step of its spent death sequence (its
// think woken again by anything else) lays no second pool.
TEST(ActorDeath, ACorpseLiesInOnePool) {
  Fight f;
  killToACorpse(f);
  ASSERT_EQ(f.target.deathFinished, 1);
  ASSERT_EQ(bloodEffects(f.w.world(), 5), 1);
  for (int wake = 0; wake < 3; ++wake) {
    f.target.setNextEngineThink(f.w.world().tickTime);
    f.w.ticks(1);
  }
  EXPECT_EQ(bloodEffects(f.w.world(), 5), 1);
  EXPECT_EQ(f.target.makeDead, 1);
}

// A corpse read from its file lays no pool of its own: it did not die
// there, and the entity read may be put elsewhere (a squad's spawn moves
// it to its point) or thrown away (an encounter member with no free spot),
// which would leave the pool where nothing died. The blood of a death in
// play is an entity of its own that stays.
TEST(ActorDeath, ACorpseReadFromItsFileLaysNoPool) {
  Fight f;
  killToACorpse(f);
  ASSERT_EQ(f.target.deathFinished, 1);
  ASSERT_EQ(bloodEffects(f.w.world(), 5), 1);

  EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(f.target.handle));
  ASSERT_TRUE(read.isValid());
  auto* corpse = dynamic_cast<Actor*>(read.get());
  ASSERT_NE(corpse, nullptr);
  EXPECT_FALSE(corpse->isAlive());
  EXPECT_EQ(corpse->getPosture(), "Death");
  EXPECT_EQ(corpse->deathFinished, 1);
  EXPECT_EQ(corpse->makeDead, 1);
  EXPECT_EQ(bloodEffects(f.w.world(), 5), 1);
  corpse->destroy();
  f.w.world().drainRemovalQueue();
  EXPECT_EQ(bloodEffects(f.w.world(), 5), 1);
}

}  // namespace
