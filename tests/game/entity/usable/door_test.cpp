// The door: locks and keys, lockpicking, blocking, laser doors, the auto
// close, breaking, the sensor, trap doors and the sounds of every code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/random.h"
#include "game/core/combat_message.h"
#include "game/entity/actor/physics.h"
#include "game/entity/usable/switch.h"
#include "tests/game/entity/usable/door_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/sprite_parts.h"

namespace door_test {
namespace {

ActionResult useThroughSwitch(Door& door, DoorUser& user, DoorWorld& w) {
  auto& lever = w.plain<SwitchDouble>();
  return door.use(user.handle, lever.handle);
}

// Two real switches sharing the door's tag: one pull flips both once and
// works the door once (a use passed on by a switch is never passed on
// again, so the switches do not hand it back and forth without end).
TEST(Door, TwoSwitchesSharingItsTagFlipOnceEachAndOpenItOnce) {
  DoorWorld w;
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "pair");
  auto& user = w.user();
  auto lever = [&](const Vec3& at) -> Switch& {
    auto& made = w.plain<Switch>();
    made.tagName = "pair";
    made.position = at;
    made.updateMapPosition();
    made.postLoad();
    return made;
  };
  Switch& pulled = lever(Vec3{11.0f, 0.0f, 10.0f});
  Switch& other = lever(Vec3{12.0f, 0.0f, 10.0f});
  EXPECT_EQ(pulled.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_TRUE(pulled.on);
  EXPECT_TRUE(other.on);
  EXPECT_EQ(door.state, String("Opening"));
  // The next pull, of the other switch, flips both back and closes it.
  door.onSequenceEnd();
  ASSERT_EQ(door.state, String("Opened"));
  EXPECT_EQ(other.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_FALSE(pulled.on);
  EXPECT_FALSE(other.on);
  EXPECT_EQ(door.state, String("Closing"));
}

// A door read from a damaged file far off the map, its box spanning the
// whole range: the doorway it tests is held to the 32-bit range and finds
// nobody there.
TEST(Door, ADoorwayFarOffTheRangeFindsNobody) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  door.position = Vec3{2.9e32f, -1.0e31f, 2.9e32f};
  door.box = MapBox{-2147483647 - 1, 0, -2147483647 - 1, 2147483647, 2147483647, 2147483647};
  EXPECT_FALSE(door.isBlockedBy(user.handle));
}

TEST(Door, LockedDoorWithoutTagOpensNeitherByUseNorSwitchButBySetActivated) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  door.lockable = true;
  door.locked = true;
  for (bool viaSwitch : {false, true}) {
    SCOPED_TRACE(viaSwitch);
    const ActionResult r =
        viaSwitch ? useThroughSwitch(door, user, w) : door.use(user.handle, EntityHandle());
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.key, String("isLocked"));
    EXPECT_EQ(door.state, String("Closed"));
  }
  door.setActivated(true);
  EXPECT_EQ(door.state, String("Opening"));
  EXPECT_TRUE(door.isOpen());
  EXPECT_TRUE(door.isLocked());
}

TEST(Door, KeyUnlocksWithoutOpeningAndSwitchUnlocksAndOpens) {
  DoorWorld w;
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "vault");
  auto& user = w.user();
  door.locked = true;
  ActionResult r = door.use(user.handle, EntityHandle());
  EXPECT_EQ(r.key, String("isLocked"));
  user.held = "vault";
  r = door.use(user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.key, String("nowUnlocked"));
  EXPECT_FALSE(door.isLocked());
  EXPECT_EQ(door.state, String("Closed"));
  r = door.use(user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(door.state, String("Opening"));

  auto& other = w.door(Vec3{30.0f, 0.0f, 20.0f}, "vault");
  other.locked = true;
  auto& bare = w.user(Vec3{5.0f, 0.0f, 5.0f});
  bare.reaches = false;
  r = useThroughSwitch(other, bare, w);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.key, String("nowUnlocked"));
  EXPECT_EQ(other.state, String("Opening"));
  EXPECT_TRUE(other.isOpen());
}

TEST(Door, KeyLocksClosedDoorWhateverIsLockable) {
  DoorWorld w;
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "vault");
  auto& user = w.user();
  auto& key = w.plain<KeyDouble>();
  key.tagName = "vault";
  ASSERT_FALSE(door.lockable);
  const ActionResult r = door.use(user.handle, key.handle);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.key, String("nowLocked"));
  EXPECT_TRUE(door.isLocked());
  EXPECT_EQ(door.heard, (std::vector<HeardSound>{{0, "sound/lockRattle.wav"}}));
}

TEST(Door, UseResultsInOrder) {
  DoorWorld w;
  auto& door = w.door();
  auto& item = w.plain<KeyDouble>();
  EXPECT_EQ(door.use(item.handle, EntityHandle()).flags, 128);
  auto& user = w.user();
  user.reaches = false;
  const ActionResult far = door.use(user.handle, EntityHandle());
  EXPECT_EQ(far.flags, 1);
  EXPECT_EQ(far.key, String("badReachRange"));
  EXPECT_EQ(far.thing, door.handle);
}

// The lockpick roll as the rules make it: r = draw % 100 + 1, 96..100
// always failing a chance above 95.
struct ExpectedRoll {
  bool success;
  std::int32_t margin;
};
ExpectedRoll expectedLockpickRoll(Random generator, std::int32_t chance) {
  const std::int32_t r = generator.draw() % 100 + 1;
  const std::int32_t against = (chance > 95 && r > 95) ? 95 : chance;
  return ExpectedRoll{against - r >= 0, against - r};
}

void setLockpick(Actor& actor, std::int32_t value) {
  actor.attributes.recompute();
  actor.attributes.base.skills[Skills::lockpick] +=
      value - actor.attributes.effective.skills[Skills::lockpick];
  actor.attributes.recompute();
}

TEST(Door, LockpickWithoutChanceRattlesAndDoesNothing) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  const Random before = w.world().random;
  const ActionResult r = door.applySkill("lockpick", user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 64);
  EXPECT_EQ(door.heard, (std::vector<HeardSound>{{0, "sound/lockRattle.wav"}}));
  EXPECT_EQ(w.world().random.draw(), Random(before).draw());
  EXPECT_EQ(door.applySkill("repair", user.handle, EntityHandle()).flags, 64);
}

TEST(Door, LockpickNotLockableStillRolls) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  door.chanceToUnlock = 20;
  Random expected = w.world().random;
  expected.draw();
  expected.draw();
  EXPECT_EQ(door.applySkill("lockpick", user.handle, EntityHandle()).flags, 32);
  EXPECT_EQ(w.world().random.draw(), expected.draw());
}

TEST(Door, LockpickOutcomesFollowTheRoll) {
  // Skill, lock difficulty, locked: over several seeds each case meets
  // the outcome the roll decides.
  struct Case {
    std::int32_t skill;
    std::int32_t difficulty;
    bool locked;
  };
  const Case cases[] = {{60, 5, true}, {60, 200, true}, {90, 40, false}, {12, 5, true}, {100, 60, true}};
  for (const Case& c : cases) {
    for (std::int32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << c.skill << " " << c.difficulty << " seed " << seed);
      DoorWorld w;
      w.world().random.setSeed(seed);
      auto& door = w.door();
      auto& user = w.user();
      setLockpick(user, c.skill);
      door.lockable = true;
      door.locked = c.locked;
      door.chanceToUnlock = c.difficulty;
      const std::int32_t chance = c.skill - c.difficulty;
      const ExpectedRoll roll = expectedLockpickRoll(w.world().random, chance);
      const ActionResult r = door.applySkill("lockpick", user.handle, EntityHandle());
      if (roll.success && c.locked) {
        EXPECT_EQ(r.key, String("lockpickUnlocked"));
        EXPECT_EQ(r.experience, std::clamp(c.difficulty, 15, 150));
        EXPECT_FALSE(door.locked);
        EXPECT_EQ(door.heard.back(), (HeardSound{0, "sound/lockPick.wav"}));
      } else if (roll.success) {
        EXPECT_EQ(r.key, String("lockpickLocked"));
        EXPECT_TRUE(door.locked);
        EXPECT_EQ(door.chanceToUnlock, std::max(roll.margin, 10));
      } else {
        EXPECT_EQ(r.flags, 1);
        EXPECT_EQ(r.key, String(chance < 10 ? "lockpickImpossible" : "lockpickFail"));
        EXPECT_EQ(door.heard.back(), (HeardSound{0, "sound/lockRattle.wav"}));
      }
    }
  }
}

TEST(Door, LockpickAndTrapDoorAreTheSameTwiceFromOneSeed) {
  const auto run = [] {
    DoorWorld w;
    w.world().random.setSeed(77);
    std::vector<std::string> outcomes;
    auto& door = w.door();
    auto& user = w.user();
    setLockpick(user, 70);
    door.lockable = true;
    door.chanceToUnlock = 30;
    for (int i = 0; i < 8; ++i)
      outcomes.emplace_back(door.applySkill("lockpick", user.handle, EntityHandle()).key.text());
    auto& trap = w.door(Vec3{40.0f, 0.0f, 40.0f});
    trap.trapDoor = true;
    auto& standing = w.user(Vec3{40.0f, 2.0f, 40.0f});
    trap.setActivated(true);
    trap.onSequenceEnd();
    for (const std::string& fall : standing.falls) outcomes.push_back(fall);
    outcomes.push_back(std::to_string(w.world().random.draw()));
    return outcomes;
  };
  EXPECT_EQ(run(), run());
}

TEST(Door, BlockedDoorwayAndMovingDoor) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  ASSERT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(door.state, String("Opening"));
  // Moving: nothing happens.
  const ActionResult moving = door.use(user.handle, EntityHandle());
  EXPECT_EQ(moving.flags, 0);
  EXPECT_EQ(door.state, String("Opening"));
  door.onSequenceEnd();
  EXPECT_EQ(door.state, String("Opened"));

  auto& stander = w.user(Vec3{20.0f, 0.0f, 20.0f});
  ActionResult r = door.use(user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 1);
  EXPECT_EQ(r.key, String("doorBlocked"));
  // The one working the door may stand in it.
  r = door.use(stander.handle, EntityHandle());
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(door.state, String("Closing"));
  EXPECT_FALSE(door.isOpen());
}

TEST(Door, OpenDoorIsPassableClosedDoorBlocks) {
  DoorWorld w;
  auto& door = w.door();
  EXPECT_EQ(door.flags & MapObjectCore::flag0001, 0);
  door.setActivated(true);
  EXPECT_NE(door.flags & MapObjectCore::flag0001, 0);
  EXPECT_TRUE(door.isActivated());
  door.setActivated(false);
  EXPECT_EQ(door.flags & MapObjectCore::flag0001, 0);
  EXPECT_EQ(door.state, String("Closing"));
}

TEST(Door, LaserDoorAnswersSwitchesOnlyAndCutsTheDoorway) {
  DoorWorld w;
  auto& door = w.door();
  door.laserDoor = true;
  auto& user = w.user();
  const ActionResult direct = door.use(user.handle, EntityHandle());
  EXPECT_EQ(direct.flags, 0);
  EXPECT_TRUE(direct.key.isEmpty());
  EXPECT_EQ(door.state, String("Closed"));
  EXPECT_FALSE(door.acceptsSkill("lockpick"));

  // A lockpick item hands its skill straight to the door, past the actor's
  // own check of acceptsSkill: the lock stays as it is and nothing is drawn.
  door.tagName = "LaserKey";
  door.lockable = true;
  door.locked = true;
  door.chanceToUnlock = 20;
  setLockpick(user, 200);
  const Random before = w.world().random;
  const ActionResult picked = door.applySkill("lockpick", user.handle, EntityHandle());
  EXPECT_EQ(picked.flags, 64);
  EXPECT_TRUE(door.locked);
  EXPECT_EQ(w.world().random.draw(), Random(before).draw());
  door.locked = false;

  ASSERT_EQ(useThroughSwitch(door, user, w).flags, 0);
  door.onSequenceEnd();
  auto& victim = w.user(Vec3{20.0f, 0.0f, 20.0f});
  door.setActivated(false);
  EXPECT_EQ(victim.deaths, (std::vector<std::string>{"Cutinhalf"}));
  EXPECT_EQ(door.state, String("Closing"));
}

TEST(Door, AutoCloseAtItsTimeAndBlockedStaysOpen) {
  DoorWorld w;
  auto& door = w.door();
  door.autoClose = true;
  door.timeOpen = 7;
  w.world().gameTime = 5000;
  door.setActivated(true);
  door.onSequenceEnd();
  EXPECT_EQ(door.nextGameThink(), 5000 + 7 * 1000);
  w.user(Vec3{20.0f, 0.0f, 20.0f});
  door.gameThink();
  EXPECT_EQ(door.state, String("Opened"));
  EXPECT_TRUE(door.isOpen());
}

// The close an opening set up is for that opening alone: a door closed by
// hand and opened again before that time stays open its whole time from the
// new opening, where the earlier close used to shut it as it opened.
TEST(Door, AutoCloseOfAnEarlierOpeningLeavesANewOpeningAlone) {
  DoorWorld w;
  auto& door = w.door();
  auto& user = w.user();
  door.autoClose = true;
  door.timeOpen = 7;
  w.world().gameTime = 5000;
  ASSERT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  door.onSequenceEnd();
  ASSERT_EQ(door.nextGameThink(), 12000);
  ASSERT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  door.onSequenceEnd();
  ASSERT_EQ(door.state, String("Closed"));
  w.world().gameTime = 11900;
  ASSERT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
  ASSERT_EQ(door.state, String("Opening"));
  w.world().gameTime = 12000;
  door.updateThinks();
  EXPECT_EQ(door.state, String("Opening"));
  EXPECT_TRUE(door.isOpen());
  door.onSequenceEnd();
  EXPECT_EQ(door.state, String("Opened"));
  EXPECT_EQ(door.nextGameThink(), 12000 + 7 * 1000);
}

TEST(Door, AutoCloseClosesAClearDoor) {
  DoorWorld w;
  auto& door = w.door();
  door.autoClose = true;
  door.setActivated(true);
  door.onSequenceEnd();
  door.gameThink();
  EXPECT_EQ(door.state, String("Closing"));
}

TEST(Door, OnlyExplosionBreaksBreakableDoor) {
  struct Case {
    bool canBreak;
    const char* damage;
    bool breaks;
  };
  for (const Case& c :
       {Case{true, "explode", true}, Case{true, "normal", false}, Case{false, "explode", false}}) {
    SCOPED_TRACE(c.damage);
    DoorWorld w;
    auto& door = w.door();
    door.canBreak = c.canBreak;
    auto& weapon = w.plain<WeaponDouble>();
    weapon.damageType = c.damage;
    CombatMessage message;
    message.weapon = weapon.handle;
    door.takeDamage(message);
    EXPECT_EQ(door.state, String(c.breaks ? "Death" : "Closed"));
    EXPECT_EQ((door.flags & MapObjectCore::flag0001) != 0, c.breaks);
  }
}

// A door sprite whose breaking sounds before its two frames.
constexpr const char* loudSprite = "sprites/doors/loud_door.spr";

void writeLoudSprite(DoorWorld& w) {
  Sprite sprite(loudSprite);
  sprite.sizeX = 4;
  sprite.sizeY = 8;
  sprite.sizeZ = 1;
  sprite.animations = {sprite_parts::blankAnimation(2, 1, 16, 32)};
  for (const char* name : {"default", "Closed"}) sprite.infos.push_back(sprite_parts::record(name, 0, {0}));
  sprite.infos.push_back(sprite_parts::record("Death", 0, {Door::sequenceSound, 0, 1}));
  w.tree.write(loudSprite, map_data::spriteFileBytes(sprite));
}

// A broken door is rubble: a second explosion does not break it again, so
// its breaking is neither played again nor heard again.
TEST(Door, ABrokenDoorBreaksOnce) {
  DoorWorld w;
  writeLoudSprite(w);
  auto& door = w.door();
  door.setSprite(loudSprite);
  door.postLoad();
  door.canBreak = true;
  auto& weapon = w.plain<WeaponDouble>();
  weapon.damageType = "explode";
  for (int blast = 0; blast < 2; ++blast) {
    SCOPED_TRACE(blast);
    CombatMessage message;
    message.weapon = weapon.handle;
    door.takeDamage(message);
    for (int step = 0; step < 4; ++step) door.stepSequence();
    EXPECT_EQ(door.state, String("Death"));
    EXPECT_NE(door.flags & MapObjectCore::flag0001, 0);
    EXPECT_EQ(door.heard, (std::vector<HeardSound>{{door.entryIndex, "sound/woodenDoorDestroy.wav"}}));
  }
}

// A door that comes onto the map broken (placed so by its mission, or
// read back from a saved game) lies as its breaking left it, at the last
// frame of its breaking: the breaking is neither played nor heard again,
// neither as it comes nor at its first thinks.
TEST(Door, ABrokenDoorComesOntoTheMapAsItsBreakingLeftIt) {
  DoorWorld w;
  writeLoudSprite(w);
  auto& door = w.door();
  door.setSprite(loudSprite);
  door.broken = 1;
  door.postLoad();
  EXPECT_EQ(door.sequenceName, String("Death"));
  EXPECT_EQ(door.animationFrame, 1);
  for (int step = 0; step < 4; ++step) door.think();
  EXPECT_EQ(door.state, String("Death"));
  EXPECT_EQ(door.sequenceName, String("Death"));
  EXPECT_EQ(door.animationFrame, 1);
  EXPECT_NE(door.flags & MapObjectCore::flag0001, 0);
  EXPECT_TRUE(door.heard.empty());
}

// Using a broken door, locked or not, by hand, with its key or through a
// switch, does nothing and says so: it used to answer as a use that
// worked, or rattle a lock that no longer closes anything.
TEST(Door, UsingABrokenDoorDoesNothing) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    DoorWorld w;
    auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "vault");
    door.canBreak = true;
    door.locked = locked;
    auto& user = w.user();
    user.held = "vault";
    auto& weapon = w.plain<WeaponDouble>();
    weapon.damageType = "explode";
    CombatMessage message;
    message.weapon = weapon.handle;
    door.takeDamage(message);
    auto& key = w.plain<KeyDouble>();
    key.tagName = "vault";
    auto& lever = w.plain<SwitchDouble>();
    for (const EntityHandle with : {EntityHandle(), key.handle, lever.handle}) {
      door.heard.clear();
      const ActionResult r = door.use(user.handle, with);
      EXPECT_EQ(r.flags, ActionResult::DoesNothing);
      EXPECT_TRUE(r.key.isEmpty());
      EXPECT_EQ(r.thing, door.handle);
      EXPECT_EQ(door.state, String("Death"));
      EXPECT_EQ(door.locked, locked);
      EXPECT_TRUE(door.heard.empty());
    }
  }
}

// Nor is a broken door's lock picked: the skill is refused before any
// roll, and no experience is earned on rubble.
TEST(Door, ABrokenDoorTakesNoLockpick) {
  DoorWorld w;
  auto& door = w.door();
  door.canBreak = true;
  door.lockable = true;
  door.locked = true;
  door.chanceToUnlock = 20;
  auto& user = w.user();
  setLockpick(user, 200);
  auto& weapon = w.plain<WeaponDouble>();
  weapon.damageType = "explode";
  CombatMessage message;
  message.weapon = weapon.handle;
  door.takeDamage(message);
  EXPECT_FALSE(door.acceptsSkill("lockpick"));
  const Random before = w.world().random;
  const ActionResult r = door.applySkill("lockpick", user.handle, EntityHandle());
  EXPECT_EQ(r.flags, ActionResult::DoesNothing);
  EXPECT_EQ(r.experience, 0);
  EXPECT_TRUE(door.locked);
  EXPECT_EQ(w.world().random.draw(), Random(before).draw());
}

TEST(Door, SensorLockedLooksAgainAfterTwoAndAHalfSeconds) {
  DoorWorld w;
  auto& door = w.door();
  door.sensorOpen = true;
  door.locked = true;
  door.playerIndex = 1;
  auto& member = w.user(Vec3{21.0f, 0.0f, 20.0f});
  w.world().players[1].squad.push_back(member.handle);
  w.world().tickTime = 10.0f;
  door.nextSensorCheck = 0.0f;
  door.updateSensor();
  EXPECT_FLOAT_EQ(door.nextSensorCheck, 12.5f);
  EXPECT_EQ(door.state, String("Closed"));
}

TEST(Door, SensorOpensForNearMemberAndBacksOffWhenNobodyIsNear) {
  DoorWorld w;
  auto& door = w.door(Vec3{60.0f, 0.0f, 60.0f});
  door.sensorOpen = true;
  door.playerIndex = 1;
  auto& member = w.user(Vec3{61.0f, 0.0f, 60.0f});
  w.world().players[1].squad.push_back(member.handle);
  w.world().tickTime = 10.0f;
  door.nextSensorCheck = 0.0f;
  door.updateSensor();
  EXPECT_EQ(door.state, String("Opening"));
  EXPECT_FLOAT_EQ(door.nextSensorCheck, 10.5f);
  door.onSequenceEnd();

  // Gone to a distance d: closes, looks again after 0.5 clamp(d²/10R², 1, 10).
  for (const float x : {65.0f, 70.0f, 100.0f}) {
    SCOPED_TRACE(x);
    member.position = Vec3{x, 0.0f, 60.0f};
    member.updateMapPosition();
    door.nextSensorCheck = 0.0f;
    door.updateSensor();
    // Cell boxes: the member 2 + 2, the door 4 + 1.
    const float d = (x - 60.0f) - (4.0f + 5.0f) * 0.0625f;
    const float wait = 0.5f * std::clamp(d * d / (10.0f * 9.0f), 1.0f, 10.0f);
    EXPECT_NEAR(door.nextSensorCheck, 10.0f + wait, 1e-4f);
    EXPECT_LE(door.nextSensorCheck - 10.0f, 5.0f);
    EXPECT_FALSE(door.isOpen());
    door.onSequenceEnd();
    EXPECT_EQ(door.state, String("Closed"));
  }
}

TEST(Door, SensorOfARangeThatIsNoNumberReachesNobody) {
  DoorWorld w;
  auto& door = w.door(Vec3{60.0f, 0.0f, 60.0f});
  door.sensorOpen = true;
  door.sensorRange = std::numeric_limits<float>::quiet_NaN();
  door.playerIndex = 1;
  auto& member = w.user(Vec3{61.0f, 0.0f, 60.0f});
  w.world().players[1].squad.push_back(member.handle);
  w.world().tickTime = 10.0f;
  door.nextSensorCheck = 0.0f;
  door.updateSensor();
  EXPECT_EQ(door.state, String("Closed"));
  EXPECT_FALSE(door.isOpen());
  // Nobody is near such a door: it looks again after the longest wait.
  EXPECT_FLOAT_EQ(door.nextSensorCheck, 15.0f);
}

TEST(Door, SensorOfNoPlayerNeverOpens) {
  DoorWorld w;
  auto& door = w.door();
  door.sensorOpen = true;
  door.playerIndex = 9;
  auto& member = w.user(Vec3{21.0f, 0.0f, 20.0f});
  w.world().players[1].squad.push_back(member.handle);
  w.world().tickTime = 10.0f;
  door.nextSensorCheck = 0.0f;
  door.updateSensor();
  EXPECT_EQ(door.state, String("Closed"));
}

// With nobody of any side on the map the search names no one: a door by
// the origin of the map, where the World's null entity stands, stays shut
// and looks again after the longest wait.
TEST(Door, SensorWithNobodyToFindStaysShutEvenByTheOrigin) {
  for (const std::int32_t player : {1, 9}) {
    SCOPED_TRACE(player);
    DoorWorld w;
    auto& door = w.door(Vec3{1.0f, 0.0f, 1.0f});
    door.sensorOpen = true;
    door.playerIndex = player;
    w.world().tickTime = 10.0f;
    door.nextSensorCheck = 0.0f;
    door.updateSensor();
    EXPECT_EQ(door.state, String("Closed"));
    EXPECT_FALSE(door.isOpen());
    EXPECT_FLOAT_EQ(door.nextSensorCheck, 15.0f);
  }
}

TEST(Door, TrapDoorDropsWhatStandsOnItTwice) {
  DoorWorld w;
  auto& door = w.door();
  door.trapDoor = true;
  EXPECT_FALSE(door.isUsable());
  EXPECT_TRUE(door.isTrapDoor());
  auto& standing = w.user(Vec3{20.0f, 2.0f, 20.0f});
  Random expected = w.world().random;
  door.setActivated(true);
  door.onSequenceEnd();
  ASSERT_EQ(standing.falls.size(), 2u);
  for (const std::string& fall : standing.falls) {
    const bool back = static_cast<float>(expected.draw()) / 32768.0f > 0.5f;
    EXPECT_EQ(fall, back ? "Fallback" : "Fallforward");
  }
  EXPECT_EQ(standing.knockOuts, (std::vector<bool>{true, true}));
  std::int32_t bodies = 0;
  for (std::size_t i = 0; i < w.world().entities.size(); ++i) {
    Entity* e = w.world().entities[i].entity;
    if (e != nullptr && e->getInternalName() == String("TrapDoor Physics")) ++bodies;
  }
  EXPECT_EQ(bodies, 2);
}

// A trap door read from a damaged file with its top at the last cell of
// the range: the layer above it stops there and drops nothing, where its
// top used to overflow.
TEST(Door, TrapDoorAtTheTopOfTheRangeDropsNothing) {
  DoorWorld w;
  auto& door = w.door();
  door.trapDoor = true;
  auto& below = w.user(Vec3{20.0f, 0.0f, 20.0f});
  door.box.y1 = std::numeric_limits<std::int32_t>::max();
  door.setActivated(true);
  door.onSequenceEnd();
  EXPECT_TRUE(below.falls.empty());
  EXPECT_TRUE(door.isOpen());
}

// A trap door is no door a character works: a key used on it passes its
// use on to the door, which used to open the floor under whoever stood on
// it (the user too). By hand or with a key of any tag it does nothing now;
// its switch still opens it.
TEST(Door, ATrapDoorIsWorkedByItsSwitchAlone) {
  DoorWorld w;
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "pit");
  door.trapDoor = true;
  auto& standing = w.user(Vec3{20.0f, 2.0f, 20.0f});
  auto& fitting = w.plain<KeyDouble>();
  fitting.tagName = "pit";
  auto& other = w.plain<KeyDouble>();
  other.tagName = "cellar";
  for (const EntityHandle with : {door.handle, fitting.handle, other.handle}) {
    const ActionResult r = door.use(standing.handle, with);
    EXPECT_EQ(r.flags, ActionResult::DoesNothing);
    EXPECT_EQ(door.state, String("Closed"));
    EXPECT_FALSE(door.isOpen());
    EXPECT_FALSE(door.isLocked());
  }
  EXPECT_TRUE(standing.falls.empty());
  EXPECT_EQ(useThroughSwitch(door, standing, w).flags, 0);
  EXPECT_EQ(door.state, String("Opening"));
  EXPECT_EQ(standing.falls.size(), 1u);
}

TEST(Door, SoundOfEveryCode) {
  struct Case {
    const char* set;
    const char* state;
    std::int32_t code;
    const char* name;  // empty: none
    bool onOwnChannel;
  };
  const Case cases[] = {
      {"woodenDoor", "Closed", 0, "lockRattle", false},
      {"powerDoor", "Closed", 0, "electronicLockRattle", false},
      {"metalDoor", "Closed", 1, "lockUnlocked", false},
      {"powerDoor", "Closed", 1, "electronicLockUnlocked", false},
      {"woodenDoor", "Closed", 2, "lockPick", false},
      {"powerDoor", "Closed", 2, "", false},
      {"woodenDoor", "Closed", 3, "lockElectronicPick", false},
      {"powerDoor", "Closed", 3, "electronicLockPick", false},
      {"woodenDoor", "Opening", -44, "woodenDoorOpen", true},
      {"metalDoor", "Closing", -44, "metalDoorShut", true},
      {"powerDoor", "Death", -44, "powerDoorDestroy", true},
      {"powerDoor", "Opened", -44, "", true},
      {"woodenDoor", "Closed", 7, "", false},
  };
  DoorWorld w;
  auto& door = w.door();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.state << " " << c.code);
    door.heard.clear();
    door.typeOfSounds = c.set;
    door.state = c.state;
    door.playSound(c.code);
    if (*c.name == '\0') {
      EXPECT_TRUE(door.heard.empty());
    } else {
      const std::int32_t channel = c.onOwnChannel ? door.entryIndex : 0;
      EXPECT_EQ(door.heard, (std::vector<HeardSound>{{channel, std::string("sound/") + c.name + ".wav"}}));
    }
  }
  EXPECT_NE(door.entryIndex, 0);
}

// A door opens and shuts again and again: a refused set is warned about
// once for each name it makes, not at every sound.
TEST(Door, SoundSetLeavingTheDataFoldersPlaysNothingAndWarnsOnce) {
  DoorWorld w;
  auto& door = w.door();
  door.state = "Opening";
  for (const char* set : {"../x", "/x"}) {
    SCOPED_TRACE(set);
    door.heard.clear();
    door.typeOfSounds = set;
    ReportCapture warnings;
    door.playSound(Door::sequenceSound);
    door.playSound(Door::sequenceSound);
    EXPECT_TRUE(door.heard.empty());
    EXPECT_EQ(warnings.count(), 1u);
  }
}

// A door whose sprite lacks the sequences of its moves (or has no sprite
// at all) has nothing to end them: each move finishes as it starts, and
// the door goes on working both ways instead of staying "Opening".
TEST(Door, MovesWithoutTheirSequencesFinishAtOnce) {
  constexpr const char* plainSprite = "sprites/doors/plain_door.spr";
  for (const char* sprite : {plainSprite, ""}) {
    SCOPED_TRACE(sprite);
    DoorWorld w;
    w.tree.write(plainSprite, sequenceSpriteBytes(plainSprite, {"default", "Closed"}));
    auto& door = w.door();
    door.setSprite(sprite);
    door.autoClose = true;
    door.timeOpen = 3;
    w.world().gameTime = 1000;
    auto& user = w.user();
    EXPECT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(door.state, String("Opened"));
    EXPECT_TRUE(door.isOpen());
    EXPECT_EQ(door.nextGameThink(), 1000 + 3 * 1000);
    EXPECT_EQ(door.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(door.state, String("Closed"));
    EXPECT_FALSE(door.isOpen());
    door.setActivated(true);
    EXPECT_EQ(door.state, String("Opened"));
    door.setActivated(false);
    EXPECT_EQ(door.state, String("Closed"));
    EXPECT_EQ(door.flags & MapObjectCore::flag0001, 0);
  }
}

TEST(Door, StateSequencesTakeTheirSuffix) {
  DoorWorld w;
  auto& door = w.door();
  EXPECT_EQ(door.sequenceName, String("Closed"));
  door.openOutwards = true;
  door.setState("Opening");
  EXPECT_EQ(door.sequenceName, String("OpeningOut"));
  door.openOutwards = false;
  door.setState("Opened");
  EXPECT_EQ(door.sequenceName, String("OpenedIn"));
  door.setState("Death");
  EXPECT_EQ(door.sequenceName, String("Death"));
  door.setState("Ajar");
  EXPECT_EQ(door.state, String("Death"));
}

}  // namespace
}  // namespace door_test

namespace door_test {
namespace {

// A box that falls when a Physics entity carries it.
class FallingCrate : public Entity {
 public:
  static FallingCrate& make(const Vec3& at) {
    auto& crate = Maker<FallingCrate>::make();
    crate.position = at;
    crate.box.x1 = crate.box.x0 + 2;
    crate.box.y1 = crate.box.y0 + 2;
    crate.box.z1 = crate.box.z0 + 2;
    crate.anchor = Vec3{-0.25f, 0.0f, -0.25f};
    crate.updateMapPosition();
    return crate;
  }
};

// The trap door's drop runs when opening starts and again when it ends, so
// what still stands over the door gets two Physics entities; each moves it
// by its own fall, and together they drop it about twice as far as one.
TEST(Door, TwoTrapDoorDropsFallTwiceAsFast) {
  DoorWorld w;
  auto& trap = w.door(Vec3{20.0f, 0.0f, 20.0f});
  trap.trapDoor = true;
  auto& dropped = FallingCrate::make(Vec3{20.0f, 2.0f, 20.0f});
  trap.setActivated(true);
  trap.onSequenceEnd();
  auto& control = FallingCrate::make(Vec3{40.0f, 2.0f, 40.0f});
  Entity* body = Physics::classType.create(true);
  body->setPhysicsFlags(true, true, false, true, true, false);
  body->setPhysicsState(Vec3{}, Vec3{}, 0.0f, Vec3{}, 0.0f, 0.0f);
  body->setAttached(control.handle);
  w.ticks(4);
  const float twice = 2.0f - dropped.position.y;
  const float once = 2.0f - control.position.y;
  ASSERT_GT(once, 0.0f);
  EXPECT_NEAR(twice / once, 2.0f, 0.05f);
}

}  // namespace
}  // namespace door_test
