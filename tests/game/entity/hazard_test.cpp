// Death traps and radiation zones: a death trap damages what overlaps it
// once per switch-on and, repeating, every interval of game time while on
// (an animated one on the blow of its animation, and read back from a
// saved game it plays on from where it stood); a radiation zone doses the
// living actors in its radius every 10 seconds of game time, the first dose
// 1 millisecond after it is made.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/saturating.h"
#include "game/entity/unusable/deathtrap.h"
#include "game/entity/unusable/radiation.h"
#include "tests/game/entity/blast_fixture.h"
#include "tests/game/entity/usable/sequence_sprite.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"
#include "tests/support/sprite_parts.h"

namespace {

using namespace blast_test;

// A death trap covering the ground from (9, 9) to (12, 11) world units.
Deathtrap& makeDeathtrap(std::int32_t damage, bool repeat) {
  auto& trap = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  trap.position = Vec3{9.0f, 0.0f, 9.0f};
  trap.box = MapBox{0, 0, 0, 12, 4, 8};
  trap.updateMapPosition();
  trap.damage = damage;
  trap.repeatDamage = repeat;
  return trap;
}

std::size_t hitsOf(const BlastDummy& dummy) { return dummy.taken.size(); }

// The trap read back from its entity file in its place: the trap goes, and
// the copy covers the ground it covered. Null when the read gives no death
// trap (the trap stays then).
Deathtrap* readBackInItsPlace(ActorWorld& w, Deathtrap& trap) {
  EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(trap.handle));
  auto* copy = dynamic_cast<Deathtrap*>(read.get());
  if (copy == nullptr) return nullptr;
  const MapBox ground = trap.box;
  trap.destroy();
  w.world().drainRemovalQueue();
  copy->box = ground;
  copy->updateMapPosition();
  return copy;
}

TEST(DeathtrapTest, SwitchedOnItDamagesEverythingOnItOnce) {
  ActorWorld w;
  Deathtrap& trap = makeDeathtrap(17, false);
  BlastDummy& a = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
  BlastDummy& b = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f}, true);
  BlastDummy& dead = BlastDummy::make(Vec3{10.5f, 0.0f, 10.5f}, true);
  dead.alive = false;
  BlastDummy& off = BlastDummy::make(Vec3{14.0f, 0.0f, 10.0f}, true);
  const std::uint32_t seed = w.world().random.seed();
  trap.setActivated(true);
  trap.setActivated(true);
  EXPECT_TRUE(trap.isActivated());
  ASSERT_EQ(hitsOf(a), 1u);
  ASSERT_EQ(hitsOf(b), 1u);
  EXPECT_EQ(hitsOf(dead), 1u) << "no alive test: the dead get the message and handle it";
  EXPECT_EQ(hitsOf(off), 0u);
  for (const BlastDummy* victim : {&a, &b}) {
    const CombatMessage& m = victim->taken[0];
    EXPECT_EQ(m.damage, 17);
    EXPECT_EQ(m.attacker, trap.handle);
    EXPECT_EQ(m.weapon, trap.handle);
    EXPECT_EQ(m.target, victim->handle);
    EXPECT_EQ(m.aimPoint.x, victim->position.x);
    EXPECT_EQ(m.launchPoint.x, trap.position.x);
  }
  EXPECT_EQ(w.world().random.seed(), seed) << "no random draw";
  // Not repeating: nothing more, however long it stays on.
  w.world().gameTime = 100000;
  trap.think();
  EXPECT_EQ(hitsOf(a), 1u);
}

// A repeating trap damages at once, then once the game time is past each
// interval; switched off it stops; switched on again it damages at once.
TEST(DeathtrapTest, RepeatingTrapStopsWhenOffAndStartsAgainWhenOn) {
  ActorWorld w;
  Deathtrap& trap = makeDeathtrap(5, true);
  trap.repeatInterval = 3.0f;
  BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
  struct Step {
    std::int64_t gameTime;
    int action;  // 0 think, 1 on, 2 off
    std::size_t hits;
  };
  const Step steps[] = {
      {1000, 1, 1}, {3999, 0, 1},  {4000, 0, 1},  {4001, 0, 2},  {7001, 0, 2},  {7002, 0, 3},
      {7500, 2, 3}, {20000, 0, 3}, {21000, 1, 4}, {23999, 0, 4}, {24001, 0, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.gameTime << " " << s.action);
    w.world().gameTime = s.gameTime;
    if (s.action == 0) trap.think();
    if (s.action == 1) trap.setActivated(true);
    if (s.action == 2) trap.setActivated(false);
    EXPECT_EQ(hitsOf(victim), s.hits);
  }
  // Off, the think schedules no further look.
  trap.setActivated(false);
  trap.setNextEngineThink(0.0f);
  trap.think();
  EXPECT_EQ(trap.nextEngineThink(), 0.0f);
}

// Worked by a switch of its tag: each use through the switch switches it
// over; a direct use does nothing.
TEST(DeathtrapTest, ASwitchSwitchesItOver) {
  ActorWorld w;
  Deathtrap& trap = makeDeathtrap(8, false);
  BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
  SwitchStandIn& lever = SwitchStandIn::make();
  EXPECT_EQ(trap.use(victim.handle, victim.handle).flags, ActionResult::DoesNothing);
  EXPECT_FALSE(trap.isActivated());
  EXPECT_EQ(trap.use(victim.handle, lever.handle).flags, 0);
  EXPECT_TRUE(trap.isActivated());
  EXPECT_EQ(hitsOf(victim), 1u);
  trap.use(victim.handle, lever.handle);
  EXPECT_FALSE(trap.isActivated());
  trap.use(victim.handle, lever.handle);
  EXPECT_EQ(hitsOf(victim), 2u);
}

TEST(DeathtrapTest, RecordsAndMapFlags) {
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "still");
    ActorWorld w;
    Deathtrap& trap = makeDeathtrap(23, false);
    trap.animated = animated;
    trap.damageType = "explode";
    trap.repeatInterval = 1.5f;
    trap.scriptState = true;
    // One interval ahead of the clock, as a running trap has it.
    w.world().gameTime = 3000;
    trap.nextActivateTime = 4500.0f;
    EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(trap.handle));
    auto* copy = dynamic_cast<Deathtrap*>(read.get());
    ASSERT_NE(copy, nullptr);
    copy->postLoad();
    EXPECT_EQ(copy->damage, 23);
    EXPECT_FALSE(copy->repeatDamage);
    EXPECT_EQ(copy->repeatInterval, 1.5f);
    EXPECT_EQ(copy->getDamageBaseType(), String("explode"));
    EXPECT_EQ(copy->animated, animated);
    EXPECT_TRUE(copy->isActivated());
    EXPECT_EQ(copy->nextActivateTime, 4500.0f);
    EXPECT_NE(copy->flags & MapObjectCore::flag0001, 0) << "never blocks";
    EXPECT_EQ((copy->flags & MapObjectCore::invisibleFlag) != 0, !animated);
    EXPECT_EQ((copy->entityFlags & MapEntity::revealedBit) != 0, animated);
  }
}

// A record whose interval or next time is no number goes on as a trap
// read without them: due at once, then every interval of the default.
TEST(DeathtrapTest, ARecordOfTimesThatAreNoNumbersKeepsRepeating) {
  ActorWorld w;
  Deathtrap& trap = makeDeathtrap(6, true);
  trap.repeatInterval = std::numeric_limits<float>::quiet_NaN();
  trap.nextActivateTime = std::numeric_limits<float>::quiet_NaN();
  trap.scriptState = true;
  ReportCapture warnings;
  Deathtrap* copy = readBackInItsPlace(w, trap);
  ASSERT_NE(copy, nullptr);
  copy->postLoad();
  EXPECT_EQ(copy->repeatInterval, 3.0f);
  EXPECT_EQ(copy->nextActivateTime, 0.0f);
  EXPECT_FALSE(warnings.texts().empty());

  BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
  for (const std::int64_t time : {std::int64_t{1000}, std::int64_t{3999}, std::int64_t{4001}}) {
    w.world().gameTime = time;
    copy->think();
  }
  EXPECT_EQ(hitsOf(victim), 2u);
}

// A running trap's next pass lies one interval ahead of the clock at most.
// One read further ahead (a damaged file) kept a trap that is on from
// damaging as long: it is taken to one interval ahead, so a look just
// after it damages. Times within reach or behind read as stored.
TEST(DeathtrapTest, ANextPassFurtherAheadThanOneIntervalComesOneIntervalAhead) {
  constexpr std::int64_t clock = 100000;
  const struct {
    const char* name;
    float stored;
    float read;
  } cases[] = {
      {"one interval ahead", 101500.0f, 101500.0f},
      {"a moment ahead", 100001.0f, 100001.0f},
      {"behind", 50000.0f, 50000.0f},
      {"none", 0.0f, 0.0f},
      {"past one interval", 101502.0f, 101500.0f},
      {"years ahead", 1e12f, 101500.0f},
      {"infinitely far", std::numeric_limits<float>::infinity(), 101500.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    w.world().gameTime = clock;
    Deathtrap& trap = makeDeathtrap(6, true);
    trap.repeatInterval = 1.5f;
    trap.scriptState = true;
    trap.nextActivateTime = c.stored;
    Deathtrap* copy = readBackInItsPlace(w, trap);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nextActivateTime, c.read);
    BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    w.world().gameTime = clock + 1501;
    copy->think();
    EXPECT_EQ(hitsOf(victim), 1u);
  }
}

// A damage below zero read from an entity file would heal whatever stands
// on the trap: every pass gives no damage then; other values pass as read.
TEST(DeathtrapTest, ADamageBelowZeroHurtsNoOneAndHealsNoOne) {
  const struct {
    std::int32_t damage;
    std::int32_t given;
  } cases[] = {{-25, 0}, {-1, 0}, {0, 0}, {17, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    ActorWorld w;
    Deathtrap& trap = makeDeathtrap(c.damage, false);
    Deathtrap* copy = readBackInItsPlace(w, trap);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->damage, c.damage);
    BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    copy->setActivated(true);
    ASSERT_EQ(hitsOf(victim), 1u);
    EXPECT_EQ(victim.taken[0].damage, c.given);
  }
}

// An interval below zero (or none at all) from an entity file counts as
// none: while game time stands still (turn-based play) the trap gives no
// further pass, however often it looks; once game time moves on it
// damages at each look.
TEST(DeathtrapTest, AnIntervalBelowZeroWaitsForGameTimeAsNoneDoes) {
  for (const float interval : {0.0f, -5.0f, -0.001f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(interval);
    ActorWorld w;
    Deathtrap& trap = makeDeathtrap(4, true);
    trap.repeatInterval = interval;
    BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    w.world().gameTime = 1000;
    trap.setActivated(true);
    ASSERT_EQ(hitsOf(victim), 1u);
    for (int look = 0; look < 3; ++look) trap.think();
    EXPECT_EQ(hitsOf(victim), 1u) << "game time stood still";
    w.world().gameTime = 1001;
    trap.think();
    trap.think();
    EXPECT_EQ(hitsOf(victim), 2u);
  }
}

// ---- Animated death traps.

constexpr const char* pressSprite = "sprites/objects/press.spr";

// A press a world unit square: "default" one still frame shown again and
// again, "Activate" and "Activated" the step scripts given (-42 is the
// blow, a release without values).
std::string pressSpriteBytes(std::vector<std::int16_t> activate, std::vector<std::int16_t> activated) {
  Sprite sprite(pressSprite);
  sprite.sizeX = 4;
  sprite.sizeY = 1;
  sprite.sizeZ = 4;
  sprite.animations = {sprite_parts::blankAnimation(3, 1, 16, 8)};
  sprite.infos = {sprite_parts::record("default", 0, {0, -4}),
                  sprite_parts::record("Activate", 0, std::move(activate)),
                  sprite_parts::record("Activated", 0, std::move(activated))};
  return map_data::spriteFileBytes(sprite);
}

// An animated press of the damage at the point, showing its "default".
Deathtrap& makePress(const Vec3& at, std::int32_t damage, bool repeat, float interval = 3.0f) {
  auto& trap = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  trap.animated = true;
  trap.damage = damage;
  trap.repeatDamage = repeat;
  trap.repeatInterval = interval;
  trap.position = at;
  trap.setSprite(pressSprite);
  trap.updateMapPosition();
  trap.postLoad();
  return trap;
}

// Switched on, an animated trap plays "Activate" and strikes on its blow,
// not at the switch; a trap that does not repeat then shows "default"
// again and strikes no more. Switched off before the blow, the animation
// under way plays on and its blow still falls. The frames come 66 ms
// apart, and a tick runs what is due by its own time, which the first tick
// after the switch shares with it: "Activate" {0, 1, blow, 2} shows its
// first frame as it is switched on, its second at the second tick, and
// strikes at the third, showing its third frame.
TEST(DeathtrapAnimated, ItStrikesOnTheBlowOfItsAnimationNotAtTheSwitch) {
  for (const bool offAtOnce : {false, true}) {
    SCOPED_TRACE(offAtOnce ? "switched off at once" : "left on");
    ActorWorld w;
    w.tree.write(pressSprite, pressSpriteBytes({0, 1, -42, 2}, {1, -42, 0}));
    Deathtrap& trap = makePress(Vec3{10.0f, 0.0f, 10.0f}, 12, false);
    BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    w.ticks(3);
    ASSERT_EQ(trap.sequenceName, String("default"));
    trap.setActivated(true);
    if (offAtOnce) trap.setActivated(false);
    EXPECT_EQ(trap.sequenceName, String("Activate"));
    EXPECT_EQ(hitsOf(victim), 0u);
    std::vector<std::size_t> hits;
    for (int tick = 0; tick < 7; ++tick) {
      w.ticks(1);
      hits.push_back(hitsOf(victim));
    }
    EXPECT_EQ(hits, (std::vector<std::size_t>{0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(trap.sequenceName, String("default"));
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].damage, 12);
    EXPECT_EQ(victim.taken[0].weapon, trap.handle);
  }
}

// The trap as a saved game reads it back in its place: its record written
// and read in the saved game's form into a new death trap, the old one gone.
Deathtrap* readBackFromASavedGame(ActorWorld& w, Deathtrap& trap) {
  const SavedGameScope form(true);
  const std::string bytes = item_test::taggedBytes(trap);
  trap.destroy();
  w.world().drainRemovalQueue();
  auto& copy = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  if (!item_test::readTagged(copy, bytes)) return nullptr;
  copy.postLoad();
  return &copy;
}

// A game saved while an animated trap plays goes on as the game that was
// never saved: the trap read back plays on from where it stood and strikes
// when it would have. Read back in "default" it lost the blow under way (a
// press that does not repeat never struck at all), and a repeating one
// without blow frames, as the sample's crusher plate, waited a whole
// interval more before its next pass. Two presses, one saved and read
// back, run side by side from the same switch.
TEST(DeathtrapAnimated, SavedMidAnimationItStrikesAsTheGameNeverSaved) {
  const struct {
    const char* name;
    std::vector<std::int16_t> activate;
    std::vector<std::int16_t> activated;
    bool repeat;
    float interval;
    int savedAfter;  // ticks after the switch
    int ticks;
  } cases[] = {
      {"before the blow of a press that does not repeat", {0, 1, -42, 2}, {1, -42, 0}, false, 3.0f, 1, 10},
      {"between two blows of a repeating press", {0, 1, -42, 2}, {0, 1, 1, -42, 2}, true, 3.0f, 7, 60},
      {"a crusher whose passes come every interval", {1, 0, 1}, {0, 1}, true, 1.0f, 20, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    w.tree.write(pressSprite, pressSpriteBytes(c.activate, c.activated));
    Deathtrap& kept = makePress(Vec3{10.0f, 0.0f, 10.0f}, 9, c.repeat, c.interval);
    Deathtrap* saved = &makePress(Vec3{30.0f, 0.0f, 30.0f}, 9, c.repeat, c.interval);
    BlastDummy& keptVictim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    BlastDummy& savedVictim = BlastDummy::make(Vec3{30.0f, 0.0f, 30.0f}, true);
    w.ticks(2);
    kept.setActivated(true);
    saved->setActivated(true);
    std::vector<std::size_t> keptHits;
    std::vector<std::size_t> savedHits;
    for (int tick = 0; tick < c.ticks; ++tick) {
      if (tick == c.savedAfter) {
        const String playing = saved->sequenceName;
        saved = readBackFromASavedGame(w, *saved);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->sequenceName, playing);
      }
      w.ticks(1);
      keptHits.push_back(hitsOf(keptVictim));
      savedHits.push_back(hitsOf(savedVictim));
    }
    EXPECT_EQ(savedHits, keptHits);
    EXPECT_GE(keptHits.back(), 1u);
    EXPECT_EQ(saved->sequenceName, kept.sequenceName);
  }
}

// The next step of a trap read back mid-animation comes within the longest
// step a script can wait, 65,535 ms: one stored further ahead (a damaged
// file) is brought to that, and one of none or no number leaves the step
// the sprite's start set. Either way the blow under way still falls.
TEST(DeathtrapAnimated, ANextStepStoredFarAheadComesWithinTheLongestStep) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  for (const float stored : {1e30f, infinity, 0.0f, -5.0f, nan}) {
    SCOPED_TRACE(stored);
    ActorWorld w;
    w.tree.write(pressSprite, pressSpriteBytes({0, 1, -42, 2}, {1, -42, 0}));
    Deathtrap& trap = makePress(Vec3{10.0f, 0.0f, 10.0f}, 9, false);
    BlastDummy& victim = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f}, true);
    w.ticks(2);
    trap.setActivated(true);
    trap.setNextEngineThink(stored);
    Deathtrap* copy = readBackFromASavedGame(w, trap);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sequenceName, String("Activate"));
    EXPECT_GT(copy->nextEngineThink(), 0.0f);
    EXPECT_LE(copy->nextEngineThink(), w.world().tickTime + 65.535f);
    w.ticks(1000);
    EXPECT_EQ(hitsOf(victim), 1u);
  }
}

// An animated trap shows its action with "Activate" and, when it repeats,
// "Activated". A sprite without the first (or no sprite at all) shows
// nothing as the trap is switched on, so no blow ever strikes for the
// switch; a repeating trap whose sprite lacks the second stops at the end
// of "Activate" and never looks again, striking once a switch. Either is
// the modder's sprite, told as the trap is read in; what the trap does is
// unchanged. A trap that is not animated needs no sequence.
TEST(DeathtrapAnimated, ASpriteWithoutTheSequencesItPlaysIsWarnedOfAsItIsReadIn) {
  const struct {
    const char* name;
    std::vector<const char*> sequences;  // empty: no sprite
    bool animated;
    bool repeat;
    std::vector<std::string> missing;
  } cases[] = {
      {"every sequence", {"default", "Activate", "Activated"}, true, true, {}},
      {"no Activate", {"default", "Activated"}, true, true, {"Activate"}},
      {"no Activated, repeating", {"default", "Activate"}, true, true, {"Activated"}},
      {"no Activated, not repeating", {"default", "Activate"}, true, false, {}},
      {"no sprite", {}, true, true, {"Activate", "Activated"}},
      {"no sprite, not animated", {}, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    auto& trap = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
    trap.displayName = "Press";
    trap.animated = c.animated;
    trap.repeatDamage = c.repeat;
    if (!c.sequences.empty()) {
      w.tree.write(pressSprite, sequenceSpriteBytes(pressSprite, c.sequences));
      trap.setSprite(pressSprite);
    }
    ReportCapture warnings;
    trap.postLoad();
    EXPECT_EQ(warnings.countContaining("Deathtrap Press: animated, but its sprite"), c.missing.size());
    for (const std::string& name : c.missing)
      EXPECT_EQ(warnings.countContaining("has no sequence " + name + ","), 1u) << name;
  }
}

// Records the doses it is given and the game time of each.
class DoseRecorder : public BlastDummy {
 public:
  static DoseRecorder& make(const Vec3& at, bool actor, bool alive) {
    auto& made = *static_cast<DoseRecorder*>(finishCreate(new DoseRecorder, true));
    made.actor = actor;
    made.alive = alive;
    standAt(made, at, 2, 8, 2);
    return made;
  }
  void addRadiation(float amount) override {
    doses.push_back(amount);
    times.push_back(theWorld->gameTime);
  }
  std::vector<float> doses;
  std::vector<std::int64_t> times;
};

TEST(RadiationTest, LivingActorsInRangeGetOneDoseEveryTenSeconds) {
  ActorWorld w;
  w.world().gameTime = 500;
  auto& zone = *static_cast<Radiation*>(Radiation::classType.create(true));
  zone.position = Vec3{10.0f, 0.0f, 10.0f};
  zone.radius = 2.0f;
  zone.radiationLevel = 7.5f;
  zone.updateMapPosition();
  EXPECT_NE(zone.flags & MapObjectCore::flag0001, 0);
  DoseRecorder& living = DoseRecorder::make(Vec3{11.0f, 0.0f, 10.0f}, true, true);
  DoseRecorder& dead = DoseRecorder::make(Vec3{10.5f, 0.0f, 10.0f}, true, false);
  DoseRecorder& thing = DoseRecorder::make(Vec3{9.5f, 0.0f, 10.0f}, false, true);
  DoseRecorder& far = DoseRecorder::make(Vec3{13.0f, 0.0f, 10.0f}, true, true);
  for (std::int64_t t = 500; t <= 25000; t += 1) {
    w.world().gameTime = t;
    zone.updateThinks();
  }
  EXPECT_EQ(living.times, (std::vector<std::int64_t>{501, 10501, 20501}));
  EXPECT_EQ(living.doses, (std::vector<float>{7.5f, 7.5f, 7.5f}));
  EXPECT_TRUE(dead.doses.empty());
  EXPECT_TRUE(thing.doses.empty());
  EXPECT_TRUE(far.doses.empty());

  // Loaded, the first dose again comes 1 millisecond later.
  zone.postLoad();
  EXPECT_EQ(zone.nextGameThink(), 25001);
}

// The mission clock may stand near either end of its range (a campaign's
// clock, a start hour far off): the next dose stays at the clock's end
// instead of wrapping round to the far past (a dose every tick), and a
// next dose that would fall on 0, which means none, still comes.
TEST(RadiationTest, TheNextDoseStaysOnTheClockAtItsEnds) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::int64_t created;
    std::int64_t later;  // a game time at which a second dose is due
    std::size_t doses;   // by then
  };
  const Case cases[] = {
      {"near the end", last - 5000, last - 1, 1},
      {"a dose due at 0", -10001, 1, 2},
      {"created at -1", -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    w.world().gameTime = c.created;
    auto& zone = *static_cast<Radiation*>(Radiation::classType.create(true));
    zone.position = Vec3{10.0f, 0.0f, 10.0f};
    zone.radius = 2.0f;
    zone.updateMapPosition();
    zone.onCreated();
    DoseRecorder& living = DoseRecorder::make(Vec3{11.0f, 0.0f, 10.0f}, true, true);
    for (const std::int64_t t : {c.created, saturatedAdd(c.created, 1), c.later}) {
      w.world().gameTime = t;
      zone.updateThinks();
      zone.updateThinks();
    }
    EXPECT_EQ(living.doses.size(), c.doses);
    EXPECT_NE(zone.nextGameThink(), 0) << "the zone goes on dosing";
  }
}

// A zone whose radius is not above 0 (or no number) reaches nobody, and one
// whose level is no number doses nothing: edited so, it is warned of by
// name as it is read in. A zone that cures (a level below 0) or gives
// nothing but the counter's clicks (0) is the modder's choice.
TEST(RadiationTest, AZoneThatReachesNobodyIsWarnedOfAsItIsReadIn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float radius;
    float level;
    bool warned;
  };
  const Case cases[] = {{0.0f, 10.0f, true},  {-2.0f, 10.0f, true}, {nan, 10.0f, true}, {2.0f, nan, true},
                        {2.0f, 10.0f, false}, {2.0f, -10.0f, false}, {2.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.level);
    ActorWorld w;
    auto& zone = *static_cast<Radiation*>(Radiation::classType.create(true));
    zone.displayName = "Leaking Drum";
    zone.radius = c.radius;
    zone.radiationLevel = c.level;
    const std::string bytes = entity_test::entityFileBytes(zone.handle);
    ReportCapture warnings;
    auto* copy = dynamic_cast<Radiation*>(entity_test::readEntityFileBytes(bytes).get());
    ASSERT_NE(copy, nullptr);
    if (c.warned) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("Leaking Drum"), std::string::npos) << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
    }
  }
}

}  // namespace

// ---- The seeds of the fuzz target breakable_stream: a class byte (0
// breakable, 1 state breakable, 2 death trap, 3 radiation zone), then what
// the writer makes of the record. Kept in step with the writer here,
// written anew with KEZ_WRITE_CORPUS=1.

#include <cstdlib>
#include <string>
#include <utility>

#include "game/entity/unusable/breakable.h"
#include "game/entity/unusable/state_breakable.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"

namespace {

TEST(HazardStreamSeeds, AreTheWritersBytes) {
  item_test::ItemWorld items;
  std::vector<std::pair<std::string, std::string>> seeds;

  auto& barrel = *static_cast<Breakable*>(Breakable::classType.create(true));
  barrel.damageRadius = 2.0f;
  barrel.minDamage = 10;
  barrel.maxDamage = 30;
  barrel.damageBaseType = "explode";
  barrel.ammoVariant = "Large Explosive";
  barrel.attributes.derived[Derived::maxHitPoints] = 20;
  barrel.status.hitPoints = 20;
  seeds.emplace_back("barrel", std::string(1, '\0') + item_test::taggedBytes(barrel));
  // Damages at the top of the int range (a damaged file).
  auto& keg = *static_cast<Breakable*>(Breakable::classType.create(true));
  keg.damageRadius = 2.0f;
  keg.minDamage = INT32_MAX;
  keg.maxDamage = INT32_MAX;
  keg.attributes.derived[Derived::maxHitPoints] = 20;
  keg.status.hitPoints = 20;
  seeds.emplace_back("barrel_top_damages", std::string(1, '\0') + item_test::taggedBytes(keg));
  // Broken already: a hit, the thinks and the kill find nothing left.
  auto& wreck = *static_cast<Breakable*>(Breakable::classType.create(true));
  wreck.damageRadius = 4.0f;
  wreck.minDamage = 5;
  wreck.maxDamage = 8;
  wreck.attributes.derived[Derived::maxHitPoints] = 20;
  wreck.status.hitPoints = 0;
  seeds.emplace_back("barrel_broken", std::string(1, '\0') + item_test::taggedBytes(wreck));

  auto& generator = *static_cast<StateBreakable*>(StateBreakable::classType.create(true));
  generator.tagName = "mill";
  generator.on = false;
  generator.status.hitPoints = 50;
  seeds.emplace_back("generator_off", std::string(1, '\1') + item_test::taggedBytes(generator));
  // Running, and blasting the neighbour when it breaks.
  auto& pump = *static_cast<StateBreakable*>(StateBreakable::classType.create(true));
  pump.tagName = "pump";
  pump.on = true;
  pump.damageRadius = 3.0f;
  pump.minDamage = 2;
  pump.maxDamage = 4;
  pump.attributes.derived[Derived::maxHitPoints] = 50;
  pump.status.hitPoints = 50;
  seeds.emplace_back("generator_on_blasting", std::string(1, '\1') + item_test::taggedBytes(pump));

  auto& crusher = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  crusher.damage = 25;
  crusher.damageType = "explode";
  crusher.repeatInterval = 1.0f;
  crusher.scriptState = true;
  seeds.emplace_back("deathtrap_repeating_on", std::string(1, '\2') + item_test::taggedBytes(crusher));
  auto& press = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  press.animated = true;
  press.repeatDamage = false;
  seeds.emplace_back("deathtrap_animated", std::string(1, '\2') + item_test::taggedBytes(press));
  // Between two strikes: the next one lies ahead of the game's time.
  auto& blade = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  blade.damage = 40;
  blade.damageType = "energy";
  blade.repeatInterval = 0.5f;
  blade.nextActivateTime = 30.0f;
  blade.scriptState = true;
  seeds.emplace_back("deathtrap_waiting", std::string(1, '\2') + item_test::taggedBytes(blade));

  auto& zone = *static_cast<Radiation*>(Radiation::classType.create(true));
  zone.radius = 3.0f;
  zone.radiationLevel = 25.0f;
  seeds.emplace_back("radiation", std::string(1, '\3') + item_test::taggedBytes(zone));
  // Wide enough to reach the neighbour.
  auto& field = *static_cast<Radiation*>(Radiation::classType.create(true));
  field.radius = 12.0f;
  field.radiationLevel = 80.0f;
  seeds.emplace_back("radiation_wide", std::string(1, '\3') + item_test::taggedBytes(field));

  fuzz_corpus::expectStoredSeeds("breakable_stream", seeds);
}

}  // namespace
