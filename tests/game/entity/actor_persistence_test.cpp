// The actor's record: the keys it writes and reads (defaults left out, the
// special keys, what a loading read leaves alone), and the "<actor>" extra
// record with its versions, counts and truncations. A written actor reads
// back into one that writes the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "game/core/game_data.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/estream.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"

namespace {

using namespace actor_test;
using entity_test::fromBytes;
using entity_test::written;
using little_endian::ByteBuilder;

// The race table of the tests: four races, so that entry 2 is not the last.
class RaceTable {
 public:
  RaceTable() : saved_(gameData.raceTypes) { gameData.raceTypes = {"KEZ", "Tribal", "Mutant", "Robot"}; }
  ~RaceTable() { gameData.raceTypes = saved_; }
  RaceTable(const RaceTable&) = delete;
  RaceTable& operator=(const RaceTable&) = delete;

 private:
  std::vector<String> saved_;
};

std::string block(Actor& actor, bool inlineEntities = false) {
  return written([&](BOStream& out) { writeEntityFields(actor, out, inlineEntities); });
}

bool readInto(Actor& actor, const std::string& bytes, bool inlineEntities = false, bool loading = false) {
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  EntityStream stream;
  return stream.readTagged(actor, in, inlineEntities, loading);
}

std::string extra(Actor& actor) {
  return written([&](BOStream& out) { actor.writeExtra(out); });
}

bool readExtra(Actor& actor, const std::string& bytes) {
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  return actor.readExtra(in);
}

bool hasKey(const std::string& bytes, const char* key) {
  // A record's name is its length, then its text.
  const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(key));
  std::string named(reinterpret_cast<const char*>(&length), 4);
  named += key;
  return bytes.find(named) != std::string::npos;
}

Actor& plainActor() { return *static_cast<Actor*>(Actor::classType.create(true)); }

// An actor World whose records, the actors made off the map to be written
// and read, are given back before it ends rather than told as leaks.
class RecordWorld : public ActorWorld {
 public:
  ~RecordWorld() { giveBackEntities(world()); }
};

// A finished path for the actor, from its cell a few cells along.
void givePath(Actor& actor) {
  const MapPoint start{40, 0, 40};
  actor.pathFinder = std::make_unique<PathFinder>(start, MapPoint{48, 0, 44}, MapPoint{2, 8, 2}, &actor, 300,
                                                  500, true, 0.0f, false, false, false);
  for (int i = 0; i < 50 && !actor.pathFinder->searchFinished; ++i) actor.pathFinder->advance();
  ASSERT_TRUE(actor.pathFinder->searchFinished);
}

using entity_test::entitiesSection;
using entity_test::readEntitiesSection;

// Reads a World's Entities section into a World of its own and expects it
// to write the same bytes again.
void expectSameAfterReading(const std::string& section) {
  RecordWorld again;
  // A game played alone: the inventories' stored lists are read.
  again.world().singlePlayer = 1;
  ASSERT_TRUE(readEntitiesSection(again.world(), section));
  EXPECT_TRUE(entitiesSection(again.world()) == section);
}

TEST(ActorPersistence, ADefaultActorWritesOnlyWhatDiffersAndReadsBackEqual) {
  RecordWorld w;
  Actor& actor = plainActor();
  const std::string bytes = block(actor);
  // The stream's default height is 9; a new actor stands 8 high.
  EXPECT_TRUE(hasKey(bytes, "Stand Height"));
  for (const char* key : {"TimeSinceRunLo", "TimeSinceRunHi", "Death Type", "Level", "Gender", "CurrentHand",
                          "effectsSz", "Injured ", "Start Posture"})
    EXPECT_FALSE(hasKey(bytes, key)) << key;
  // Read back, the actor's own keys (from its equipment on) write the same.
  Actor& copy = plainActor();
  ASSERT_TRUE(readInto(copy, bytes));
  const std::string again = block(copy);
  const auto actorPart = [](const std::string& record) { return record.substr(record.find("Hand1")); };
  EXPECT_TRUE(actorPart(again) == actorPart(bytes));
  EXPECT_EQ(copy.standHeight, Actor::defaultStandHeight);
  EXPECT_EQ(copy.timeSinceRun, -10);
  EXPECT_TRUE(copy.deathType.isEmpty());
  EXPECT_EQ(copy.killsByRace, actor.killsByRace);
}

TEST(ActorPersistence, TheSpecialKeysReadBackAsTheyWereMeant) {
  RecordWorld w;
  const struct {
    const char* name;
    std::int64_t timeSinceRun;
    const char* deathType;
    std::int32_t sex;
    bool timeKeys;
  } cases[] = {
      {"defaults", -10, "", 0, false},
      {"ran at 0", 0, "", 0, true},
      {"bighole", -10, "Bighole", 1, false},
      {"androgynous", 5000000000, "Fire", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actor& actor = plainActor();
    actor.timeSinceRun = c.timeSinceRun;
    actor.deathType = c.deathType;
    actor.attributes.base.traits[Traits::sex] = c.sex;
    actor.crippledLocations = 0x0003;
    const std::string bytes = block(actor);
    EXPECT_EQ(hasKey(bytes, "TimeSinceRunLo"), c.timeKeys);
    EXPECT_EQ(hasKey(bytes, "TimeSinceRunHi"), c.timeKeys);
    EXPECT_EQ(hasKey(bytes, "Death Type"), *c.deathType != '\0');
    // Location 0's key ends with one space.
    EXPECT_TRUE(hasKey(bytes, "Injured "));
    EXPECT_TRUE(hasKey(bytes, "Injured Torso"));
    Actor& copy = plainActor();
    copy.deathType = "Melt";
    ASSERT_TRUE(readInto(copy, bytes));
    EXPECT_EQ(copy.timeSinceRun, c.timeSinceRun);
    EXPECT_EQ(copy.deathType, String(c.deathType));
    EXPECT_EQ(copy.attributes.base.traits[Traits::sex], c.sex);
    EXPECT_EQ(copy.crippledLocations, 0x0003);
  }
}

TEST(ActorPersistence, AnAttackDirectionThatIsNoPlaceReadsAsNone) {
  RecordWorld w;
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    Vec3 stored;
    Vec3 read;
  } cases[] = {
      {"a blow from the south-west", {-3.0f, 0.0f, 4.0f}, {-3.0f, 0.0f, 4.0f}},
      {"no number across", {nan, 0.0f, 4.0f}, {}},
      {"an infinite depth", {-3.0f, 0.0f, -inf}, {}},
      {"an infinite height only", {-3.0f, inf, 4.0f}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actor& actor = plainActor();
    actor.attackDirection = c.stored;
    Actor& copy = plainActor();
    copy.attackDirection = Vec3{1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(readInto(copy, block(actor)));
    EXPECT_EQ(copy.getAttackDirection(), c.read);
  }
}

// A time out cold is seconds left, or -1 for out until woken. Any other
// stored time (a damaged file) reads as none: knocked out afterwards for 3
// seconds, the actor wakes once a refill has counted them down, and a
// conscious actor with no time left refills its points.
TEST(ActorPersistence, ATimeOutColdThatIsNoTimeReadsAsNone) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::uint8_t unconscious;
    float stored;
    float read;
  } cases[] = {
      {"seconds left", 1, 2.5f, 2.5f},
      {"longer than a knock-out", 1, 30.0f, 30.0f},
      {"out until woken", 1, -1.0f, -1.0f},
      {"none", 0, 0.0f, 0.0f},
      {"not a number, out cold", 1, nan, 0.0f},
      {"not a number, awake", 0, nan, 0.0f},
      {"infinite, awake", 0, inf, 0.0f},
      {"infinitely negative", 0, -inf, 0.0f},
      {"negative", 0, -5.0f, 0.0f},
      {"negative but short of -1", 1, -0.5f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWorld w;
    Actor& stored = plainActor();
    stored.unconscious = c.unconscious;
    stored.unconsciousTime = c.stored;
    TestActor& actor = w.actor();
    ASSERT_TRUE(readInto(actor, block(stored)));
    EXPECT_EQ(actor.unconscious, c.unconscious);
    EXPECT_EQ(actor.unconsciousTime, c.read);
    // The stored attributes and status came with the record: ten points a
    // refill, and alive.
    ActorWorld::setMaximum(actor, Derived::maxActionPoints, 10);
    actor.status.hitPoints = 30;
    if (c.unconscious == 0 && c.read == 0.0f) {
      actor.status.actionPoints = 0.0f;
      actor.regenerateActionPoints(1.0f);
      EXPECT_EQ(actor.status.actionPoints, 10.0f);
    }
    ASSERT_EQ(actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 3, true, true).flags, 0);
    for (int i = 0; i < 3; ++i) actor.regenerateActionPoints(1.0f);
    EXPECT_EQ(actor.unconscious, 0);
  }
}

// A running game sets the ally check 10 s ahead of the clock at most, the
// actor's game think (a poison step) 50 s ahead at most (the period of one
// poison point, 50500 - 500 ms), and a stun that is over ended before now.
// A time further ahead (a damaged file) held the ally effects or the poison
// back as long, and the next stun lasted from it: it is taken to the
// furthest a running game reaches. Times within reach, behind the clock or
// never set read as stored, and so does the end of a running stun, as stuns
// add up to any length.
TEST(ActorPersistence, StoredTimesFurtherAheadThanAGameSetsThemComeWithinReach) {
  constexpr std::int64_t clock = 100 * 3600000 + 123456;
  constexpr std::int64_t farAhead = clock + 100 * 3600000;
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* name;
    bool stunned;
    std::int64_t check, stun, think;
    std::int64_t readCheck, readStun, readThink;
  } cases[] = {
      {"as a game leaves them", false, clock + 10000, clock - 5, clock + 50000,  //
       clock + 10000, clock - 5, clock + 50000},
      {"a moment ahead, stunned", true, clock + 1, clock + 3600000, clock + 2500,  //
       clock + 1, clock + 3600000, clock + 2500},
      {"a moment past reach", false, clock + 10001, clock + 1, clock + 50001,  //
       clock + 10000, clock, clock + 50000},
      {"far ahead", false, farAhead, farAhead, farAhead,  //
       clock + 10000, clock, clock + 50000},
      {"far ahead, stunned", true, farAhead, farAhead, farAhead,  //
       clock + 10000, farAhead, clock + 50000},
      {"at the end of the clock", false, last, last, last,  //
       clock + 10000, clock, clock + 50000},
      {"behind", false, 5, 5, 5, 5, 5, 5},
      {"never set", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWorld w;
    w.world().gameTime = clock;
    Actor& stored = plainActor();
    stored.stunned = c.stunned;
    stored.nextCheck = c.check;
    stored.stunEnd = c.stun;
    stored.setNextGameThink(c.think);
    TestActor& actor = w.actor();
    ASSERT_TRUE(readInto(actor, block(stored)));
    EXPECT_EQ(actor.stunned, c.stunned);
    EXPECT_EQ(actor.nextCheck, c.readCheck);
    EXPECT_EQ(actor.stunEnd, c.readStun);
    EXPECT_EQ(actor.nextGameThink(), c.readThink);
    if (c.stunned) continue;
    // The next stun lasts its own seconds from now.
    actor.status.hitPoints = 10;
    actor.stun(5.0f);
    EXPECT_EQ(actor.stunEnd, clock + 5000);
  }
}

TEST(ActorPersistence, AStoredNormalDeathReadsBackAsTheOrdinaryOne) {
  RecordWorld w;
  Actor& actor = plainActor();
  actor.deathType = "Explode";
  std::string bytes = block(actor);
  // The choice's record: its size (4 + 7), then the text "Explode"; the same
  // record holding "Normal" instead.
  const std::string stored("\x0b\0\0\0\x07\0\0\0Explode", 15);
  const std::size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, stored.size(), std::string("\x0a\0\0\0\x06\0\0\0Normal", 14));
  Actor& copy = plainActor();
  copy.deathType = "Melt";
  ASSERT_TRUE(readInto(copy, bytes));
  EXPECT_TRUE(copy.deathType.isEmpty());
  EXPECT_FALSE(hasKey(block(copy), "Death Type"));
}

TEST(ActorPersistence, ALoadingReadLeavesThePlacedActorsOwnFieldsAndSpeech) {
  RecordWorld w;
  Actor& source = plainActor();
  source.startPosture = "Crouch";
  source.randomSpeech = "Greeting";
  source.clickSpeech = "Click";
  source.alwaysFriend = 1;
  source.level = 4;
  source.knockDownChance = 0.5f;
  source.standHeight = 6;
  const std::string bytes = block(source);

  Actor& placed = plainActor();
  placed.startPosture = "Prone";
  placed.randomSpeech = "Own";
  placed.clickSpeech = "Mine";
  ASSERT_TRUE(readInto(placed, bytes, false, true));
  EXPECT_EQ(placed.startPosture, String("Prone"));
  EXPECT_EQ(placed.randomSpeech, String("Own"));
  EXPECT_EQ(placed.clickSpeech, String("Mine"));
  EXPECT_EQ(placed.alwaysFriend, 0);
  EXPECT_EQ(placed.level, 0);
  // The class's fields and those of no flag are read.
  EXPECT_FLOAT_EQ(placed.knockDownChance, 0.5f);
  EXPECT_EQ(placed.standHeight, 6);

  Actor& fresh = plainActor();
  ASSERT_TRUE(readInto(fresh, bytes));
  EXPECT_EQ(fresh.startPosture, String("Crouch"));
  EXPECT_EQ(fresh.alwaysFriend, 1);
  EXPECT_EQ(fresh.level, 4);
}

TEST(ActorPersistence, ThreeKillsOfRaceTwoWriteTheTablesSizeAndThreePositions) {
  RaceTable races;
  RecordWorld w;
  Actor& actor = plainActor();
  ASSERT_EQ(actor.killsByRace.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    actor.killPositions.push_back(Vec3{1.0f + i, 2.0f, 3.0f});
    ++actor.killsByRace[2];
  }
  const std::string bytes = extra(actor);
  ByteBuilder expected;
  expected.header("<actor>", 2).u8(0).u32(3);
  for (int i = 0; i < 3; ++i) expected.f32(1.0f + i).f32(2.0f).f32(3.0f);
  expected.u32(4).i32(0).i32(0).i32(3).i32(0);
  EXPECT_EQ(bytes, expected.bytes());

  Actor& copy = plainActor();
  ASSERT_TRUE(readExtra(copy, bytes));
  EXPECT_EQ(copy.killPositions, actor.killPositions);
  EXPECT_EQ(copy.killsByRace, actor.killsByRace);
}

// A saved game may hold a count of kills at the top of the int range: the
// next kill of that race leaves it there.
TEST(ActorPersistence, AKillCountReadAtTheTopOfTheRangeStaysThere) {
  RaceTable races;
  RecordWorld w;
  ByteBuilder record;
  record.header("<actor>", 2).u8(0).u32(0);
  record.u32(4).i32(7).i32(0).i32(INT32_MAX).i32(INT32_MAX - 1);
  Actor& killer = plainActor();
  ASSERT_TRUE(readExtra(killer, record.bytes()));
  const struct {
    const char* race;
    std::vector<std::int32_t> after;
  } kills[] = {
      {"KEZ", {8, 0, INT32_MAX, INT32_MAX - 1}},
      {"Mutant", {8, 0, INT32_MAX, INT32_MAX - 1}},
      {"Robot", {8, 0, INT32_MAX, INT32_MAX}},
      {"Robot", {8, 0, INT32_MAX, INT32_MAX}},
  };
  for (const auto& k : kills) {
    SCOPED_TRACE(k.race);
    Actor& victim = plainActor();
    victim.itemType = k.race;
    killer.addKillCredit(victim.handle);
    EXPECT_EQ(killer.killsByRace, k.after);
  }
}

TEST(ActorPersistence, AVersionOneRecordRestoresThePathOnly) {
  RecordWorld w;
  Actor& actor = plainActor();
  givePath(actor);
  actor.killPositions.push_back(Vec3{9.0f, 9.0f, 9.0f});
  std::string bytes = extra(actor);
  ASSERT_EQ(bytes.substr(0, 10), std::string("<actor>\0"
                                             "2\0",
                                             10));
  bytes[8] = '1';

  Actor& copy = plainActor();
  copy.killPositions = {Vec3{1.0f, 1.0f, 1.0f}};
  ASSERT_TRUE(readExtra(copy, bytes));
  ASSERT_NE(copy.pathFinder, nullptr);
  EXPECT_EQ(copy.pathFinder->finalPoint(), actor.pathFinder->finalPoint());
  ASSERT_EQ(copy.killPositions.size(), 1u);
  EXPECT_EQ(copy.killPositions[0], (Vec3{1.0f, 1.0f, 1.0f}));

  // Another tag: nothing past the header is read.
  Actor& other = plainActor();
  bytes[1] = 'b';
  EXPECT_FALSE(readExtra(other, bytes));
  EXPECT_EQ(other.pathFinder, nullptr);
}

TEST(ActorPersistence, ARecordCutShortOrCountingMoreThanItHoldsChangesNoList) {
  RaceTable races;
  RecordWorld w;
  ReportCapture warnings;
  Actor& actor = plainActor();
  givePath(actor);
  actor.killPositions = {Vec3{4.0f, 5.0f, 6.0f}, Vec3{7.0f, 8.0f, 9.0f}};
  actor.killsByRace = {1, 2, 3, 4};
  const std::string bytes = extra(actor);
  for (std::size_t cut = 10; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Actor& copy = plainActor();
    copy.killPositions = {Vec3{1.0f, 1.0f, 1.0f}};
    copy.killsByRace = {7};
    EXPECT_FALSE(readExtra(copy, bytes.substr(0, cut)));
    EXPECT_EQ(copy.killPositions.size(), 1u);
    // The kills keep one count a race, whatever the record did.
    ASSERT_EQ(copy.killsByRace.size(), 4u);
    EXPECT_EQ(copy.killsByRace[0], 7);
    copy.destroy();
  }

  // Counts far beyond the bytes fail before anything is taken.
  for (const std::uint32_t n : {0xFFFFFFFFu, 2u}) {
    ByteBuilder hostile;
    hostile.header("<actor>", 2).u8(0).u32(n).f32(1.0f).f32(1.0f).f32(1.0f).u32(0);
    Actor& copy = plainActor();
    EXPECT_FALSE(readExtra(copy, hostile.bytes()));
    EXPECT_TRUE(copy.killPositions.empty());
  }

  // A record of an older, shorter race table is sized to today's.
  ByteBuilder shorter;
  shorter.header("<actor>", 2).u8(0).u32(0).u32(2).i32(5).i32(6);
  Actor& copy = plainActor();
  ASSERT_TRUE(readExtra(copy, shorter.bytes()));
  EXPECT_EQ(copy.killsByRace, (std::vector<std::int32_t>{5, 6, 0, 0}));
}

// The World's Entities section, as a saved game carries it: the actors'
// records with their items, effects, paths and kills, read into a World of
// their own and written again.
TEST(ActorPersistence, AnActorWithPathItemsAndEffectsWritesReadsAndWritesTheSameBytes) {
  RaceTable races;
  std::string first;
  {
    RecordWorld w;
    TestActor& actor = w.actor();
    givePath(actor);
    actor.killPositions = {Vec3{4.0f, 5.0f, 6.0f}};
    actor.killsByRace[1] = 2;
    EntityHandle held;
    actor.addItem(w.item("coins", 7).handle, held, 7, false);
    actor.handSlots[Actor::hand1Slot].item = w.weapon("Pistol", 10.0f).handle;
    actor.handSlots[Actor::armourSlot].item = w.item("vest").handle;
    actor.addTimedEffect(w.item("stim").handle);
    actor.timeSinceRun = 123456789012;
    actor.deathType = "Bighole";
    actor.currentHand = 1;
    TestActor& other = w.actor(Vec3{14.0f, 0.0f, 10.0f});
    other.crippledLocations = 0x0101;
    first = entitiesSection(w.world());
  }
  expectSameAfterReading(first);
  RecordWorld again;
  ASSERT_TRUE(readEntitiesSection(again.world(), first));
  // The record came through: one actor walks a path and counts its kills.
  int withPath = 0;
  for (const auto& entry : again.world().entities)
    if (auto* actor = dynamic_cast<Actor*>(entry.entity); actor != nullptr && actor->pathFinder != nullptr) {
      ++withPath;
      EXPECT_EQ(actor->killsByRace[1], 2);
      EXPECT_EQ(actor->effectLinks.size(), 1u);
    }
  EXPECT_EQ(withPath, 1);
}

// In a game that has run a while, what an actor starts or loads (a dose, a
// sneak marker, the rounds a reload splits off) takes an entry freed by an
// earlier entity, after the actor's own, with a serial moved on. The table
// is read in order: when the actor is read, that entry is not read yet, and
// its links must come through as stored all the same, or the loaded game
// would forget the dose running on the actor (its lent modifiers then
// stayed for good), the actor's sneaking and the weapon's rounds.
TEST(ActorPersistence, LinksToEntriesReadAfterTheActorWithNewSerialsReadAsStored) {
  RaceTable races;
  std::string section;
  {
    RecordWorld w;
    World& world = w.world();
    Actor& actor = plainActor();
    actor.setSprite(String());
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, 30);
    actor.status.hitPoints = 30;
    Weapon& gun = w.weapon("Pistol", 10.0f);
    // Rounds of a type, as a gun loads them: rounds of none are warned of.
    gun.ammoType = "9mm";
    actor.handSlots[Actor::hand1Slot].item = gun.handle;
    // Entries that served and were freed, taken again below.
    std::vector<Entity*> gone;
    for (int i = 0; i < 3; ++i) gone.push_back(&w.item("spent"));
    for (Entity* entity : gone) entity->destroy();
    world.drainRemovalQueue();
    Collectable& dose = w.item("stim");
    dose.setAttached(actor.handle);
    actor.addTimedEffect(dose.handle);
    setLoadedRounds(gun, 6);
    actor.setSneaking(true);
    for (EntityHandle link : {dose.handle, gun.ammo, actor.sneakLink}) {
      ASSERT_GT(link.index, gun.handle.index);
      ASSERT_NE(link.serial, 0);
    }
    section = entitiesSection(world);
  }
  expectSameAfterReading(section);
  RecordWorld again;
  ASSERT_TRUE(readEntitiesSection(again.world(), section));
  int actors = 0;
  for (const auto& entry : again.world().entities) {
    auto* actor = dynamic_cast<Actor*>(entry.entity);
    if (actor == nullptr) continue;
    ++actors;
    ASSERT_EQ(actor->effectLinks.size(), 1u);
    EXPECT_EQ(actor->effectLinks.front().get()->displayName, "stim");
    EXPECT_EQ(actor->sneakLink.get()->attached, actor->handle);
    EXPECT_EQ(actor->getHandItem(Actor::hand1Slot).get()->getAmmoCount(), 6);
  }
  EXPECT_EQ(actors, 1);
}

// A saved game read back gives the actor the box of its posture: the read
// sets the sprite, and with it the standing box, before it reads the
// posture. With a standing height of 8 the crouching box is 4 cells high
// and the lying box 2; a get-up under way already has its posture's box.
TEST(ActorPersistence, ASavedActorReadsBackWithItsPosturesBox) {
  struct Case {
    const char* what;
    std::function<void(TestActor&)> pose;
    std::int32_t height;
  };
  const auto settle = [](TestActor& actor) {
    for (int i = 0; i < 40 && actor.currentAction != "Breathe"; ++i) actor.stepSequence();
  };
  const Case cases[] = {
      {"standing", [](TestActor&) {}, 8},
      {"crouching",
       [&](TestActor& actor) {
         actor.selectedStance = 1;
         actor.setStance("Crouch");
         settle(actor);
       },
       4},
      {"prone",
       [&](TestActor& actor) {
         actor.selectedStance = 2;
         actor.setStance("Prone");
         settle(actor);
       },
       2},
      {"falling", [](TestActor& actor) { actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true); }, 2},
      {"knocked out", [](TestActor& actor) { actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 5, true, true); }, 2},
      {"getting up",
       [](TestActor& actor) {
         actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true);
         actor.chooseNextAction();
         ASSERT_EQ(actor.currentAction, "Getupforward");
       },
       8},
      {"getting up crouched",
       [&](TestActor& actor) {
         actor.selectedStance = 1;
         actor.setStance("Crouch");
         settle(actor);
         // The test sprite has no crouching fall: the action alone.
         actor.currentAction = "Getupforward";
       },
       4},
  };
  // The game's race table and the punch and kick files it names, as the
  // game's data has them: each load rebuilds the actor's bare-handed
  // attacks and reads its race.
  rules_test::GameDataScope tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordWorld w;
    w.writeUnarmedWeapons();
    TestActor& saved = w.actor();
    ASSERT_EQ(saved.box.y1 - saved.box.y0, 8);
    c.pose(saved);
    ASSERT_EQ(saved.box.y1 - saved.box.y0, c.height);
    const std::string bytes = block(saved);

    TestActor& copy = w.actor();
    ASSERT_TRUE(readInto(copy, bytes));
    loadingSavedGame = true;
    copy.postLoad();
    loadingSavedGame = false;
    EXPECT_EQ(copy.posture, saved.posture);
    EXPECT_EQ(copy.box.y1 - copy.box.y0, c.height);
    // Up again, it stands tall.
    copy.unconscious = 0;
    copy.unconsciousTime = 0.0f;
    for (int i = 0; i < 40 && !copy.isIdleAction(); ++i) copy.stepSequence();
    EXPECT_TRUE(copy.isIdleAction()) << copy.currentAction;
    EXPECT_EQ(copy.box.y1 - copy.box.y0, ActorNames::stanceOf(copy.posture) == 0 ? 8 : c.height);
  }
}

// An actor standing for a run or a ladder while crouching or lying is
// chosen goes back to the chosen stance once idle. Saved so, it stood for
// good after the load: the read took the chosen stance from the posture.
// A mission's actor takes it from its start posture, and a stored value
// no stance has from the posture. The actor is saved as the game has it
// standing so: running on its path, the stand behind it.
TEST(ActorPersistence, ASavedActorKeepsTheStanceThePlayerChose) {
  struct Case {
    const char* what;
    std::int32_t chosen;
    std::int32_t stored;  // the chosen stance as the file holds it
    bool savedGame;
    const char* settled;
  };
  const Case cases[] = {
      {"crouching chosen, saved game", 1, 1, true, "Crouch"},
      {"lying chosen, saved game", 2, 2, true, "Prone"},
      {"standing chosen, saved game", 0, 0, true, "Stand"},
      {"crouching chosen, mission", 1, 1, false, "Stand"},
      {"no stance stored, saved game", 1, 7, true, "Stand"},
  };
  const auto settle = [](TestActor& actor) {
    for (int i = 0; i < 80; ++i) actor.stepSequence();
  };
  rules_test::GameDataScope tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordWorld w;
    w.writeUnarmedWeapons();
    TestActor& saved = w.actor();
    saved.selectedStance = c.chosen;
    saved.setStance(c.chosen == 2 ? "Prone" : "Crouch");
    settle(saved);
    // Sent running: its path found, it stands up a step at a time and
    // sets off. The choice stays.
    givePath(saved);
    saved.running = 1;
    for (int step = 0; step < 2 && saved.posture != "Stand"; ++step) {
      saved.setStance("Stand");
      settle(saved);
    }
    saved.startMoveAnimation();
    ASSERT_EQ(saved.posture, "Stand");
    ASSERT_EQ(saved.currentAction, ActorNames::Run);
    ASSERT_EQ(saved.selectedStance, c.chosen);
    saved.selectedStance = c.stored;
    const std::string bytes = block(saved);
    saved.selectedStance = c.chosen;
    const std::string path = extra(saved);

    TestActor& copy = w.actor();
    ASSERT_TRUE(readInto(copy, bytes));
    ASSERT_TRUE(readExtra(copy, path));
    loadingSavedGame = c.savedGame;
    copy.postLoad();
    loadingSavedGame = false;
    // It runs on, and its run ends at the goal as a walk's step ends it.
    EXPECT_EQ(copy.currentAction, ActorNames::Run);
    copy.stopActions(true);
    settle(copy);
    EXPECT_EQ(copy.posture, c.settled);
    EXPECT_EQ(copy.selectedStance, ActorNames::stanceOf(c.settled));
    if (c.savedGame && c.stored == c.chosen) {
      // The game never saved settles alike.
      saved.stopActions(true);
      settle(saved);
      EXPECT_EQ(copy.posture, saved.posture);
      EXPECT_EQ(copy.selectedStance, saved.selectedStance);
    }
  }
}

// A change across two steps (prone to stand, stand to prone) is paid at
// its start, the second step free. Saved in the first step and read back,
// the actor dropped the second: it crouched, and the return to the stance
// the player chose took the step again, paid anew in turns. It goes on as
// the game never saved does, through the first step shown again from the
// posture it left; saved in the second step, it ends that step.
TEST(ActorPersistence, AnActorSavedMidChangeOfPostureEndsItPayingNothingMore) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    std::int32_t turnMode;
    bool secondStep;
    const char* restarted;  // the sequence the read shows
  };
  const Case cases[] = {
      {"prone to stand, first step, in turns", "Prone", "Stand", 1, false, "ProneCrouch"},
      {"stand to prone, first step, in turns", "Stand", "Prone", 1, false, "StandCrouch"},
      {"prone to stand, first step, real time", "Prone", "Stand", 0, false, "ProneCrouch"},
      {"stand to prone, first step, real time", "Stand", "Prone", 0, false, "StandCrouch"},
      {"prone to stand, second step, in turns", "Prone", "Stand", 1, true, nullptr},
      {"stand to prone, second step, in turns", "Stand", "Prone", 1, true, nullptr},
  };
  const auto settle = [](TestActor& actor) {
    for (int i = 0; i < 80; ++i) actor.stepSequence();
  };
  rules_test::GameDataScope tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordWorld w;
    w.writeUnarmedWeapons();
    TestActor& saved = w.actor();
    if (std::string(c.from) == "Prone") {
      saved.selectedStance = 2;
      saved.setStance("Prone");
      settle(saved);
    }
    ASSERT_EQ(saved.posture, c.from);
    if (c.turnMode != 0) holdTurnMode(w.world(), c.turnMode);
    saved.havingTurn = 1;
    ASSERT_TRUE(saved.canTakeTurn());
    const float stance = static_cast<float>(Tables::getActionCost("stance", saved.handle));
    ASSERT_EQ(stance, 2.0f);
    // Both steps paid at the order, twice the stance in turns; nothing in
    // real time.
    const float left = c.turnMode != 0 ? 10.0f - 2.0f * stance : 10.0f;
    // As the queue runs the order: the stance chosen, then the change.
    saved.selectedStance = ActorNames::stanceOf(c.to);
    ASSERT_EQ(saved.changePosture(c.to).flags, 0);
    ASSERT_EQ(saved.posture, "Crouch");
    ASSERT_EQ(saved.currentAction, "Crouch");
    if (c.secondStep) {
      for (int i = 0; i < 10 && saved.posture != c.to; ++i) saved.stepSequence();
      ASSERT_EQ(saved.currentAction, c.to);
    }
    ASSERT_EQ(saved.status.actionPoints, left);
    const std::string bytes = block(saved);

    TestActor& copy = w.actor();
    ASSERT_TRUE(readInto(copy, bytes));
    loadingSavedGame = true;
    copy.postLoad();
    loadingSavedGame = false;
    if (c.restarted != nullptr) {
      EXPECT_EQ(copy.sequenceName, c.restarted);
      EXPECT_EQ(copy.currentAction, "Crouch");
      EXPECT_EQ(copy.box.y1 - copy.box.y0, 4);
    }
    ASSERT_TRUE(copy.canTakeTurn());
    settle(copy);
    settle(saved);
    EXPECT_EQ(copy.posture, c.to);
    EXPECT_EQ(copy.status.actionPoints, left);
    EXPECT_EQ(copy.selectedStance, ActorNames::stanceOf(c.to));
    EXPECT_TRUE(copy.isIdleAction()) << copy.currentAction;
    // The game never saved ends alike.
    EXPECT_EQ(saved.posture, copy.posture);
    EXPECT_EQ(saved.status.actionPoints, copy.status.actionPoints);
    EXPECT_EQ(copy.box.y1 - copy.box.y0, saved.box.y1 - saved.box.y0);
    const Attributes& held = copy.attributes.modifiers;
    const Attributes& kept = saved.attributes.modifiers;
    EXPECT_TRUE(held.stats == kept.stats && held.skills.values == kept.skills.values &&
                held.derived == kept.derived);
  }
}

// How many entities of the class the World holds that are not on their
// way out.
std::size_t liveOfClass(World& world, const char* className) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    const Entity* e = world.entities[i].entity;
    if (e != world.nullEntity && e->pendingRemoval == 0 && e->destroying == 0 && e->className == className)
      ++n;
  }
  return n;
}

TEST(ActorPersistence, TheEntityFileOfASneakingActorCarriesItsOwnMarkerOnly) {
  // A character stored while it sneaks (a campaign takes its squad on this
  // way) brings its marker along embedded in its file. Read back, the
  // marker is the new actor's, and the actor still sneaks; what a damaged
  // file embeds there that is no marker is not left in the World.
  struct Case {
    const char* what;
    bool marker;
  };
  rules_test::GameDataScope tables;
  for (const Case c : {Case{"its marker", true}, Case{"an item in its place", false}}) {
    SCOPED_TRACE(c.what);
    RecordWorld w;
    w.writeUnarmedWeapons();
    World& world = w.world();
    Actor& actor = plainActor();
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, 30);
    actor.status.hitPoints = 30;
    if (c.marker) {
      actor.setSneaking(true);
    } else {
      actor.sneakLink = w.item("stowaway").handle;
    }
    ASSERT_TRUE(actor.sneakLink.isValid());
    const std::string bytes =
        written([&](BOStream& out) { EXPECT_TRUE(writeEntityFile(out, actor.handle)); });
    actor.destroy();
    if (!c.marker) actor.sneakLink.get()->destroy();
    ASSERT_EQ(liveOfClass(world, "Sneak"), 0u);
    ASSERT_EQ(item_test::liveNamed(world, "stowaway"), 0u);

    StringFile file(fromBytes(bytes));
    BIStream in(true, &file);
    EntityHandle copy = loadEntityFromStream(in);
    auto* read = dynamic_cast<Actor*>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->isHidden(), c.marker);
    if (c.marker) {
      EXPECT_EQ(read->sneakLink.get()->attached, copy);
    }
    EXPECT_EQ(liveOfClass(world, "Sneak"), c.marker ? 1u : 0u);
    EXPECT_EQ(item_test::liveNamed(world, "stowaway"), 0u);
  }
}

// A character stored with a dose running on it (a campaign takes its squad
// on in entity files) or copied comes back with the dose as its own: listed
// once, running on it, nothing of it left over in the World. Its own file,
// read over it as an embedded character's is, leaves the dose alone.
TEST(ActorPersistence, ADoseRunningOnAStoredOrCopiedActorRunsOnTheOneReadBack) {
  RaceTable races;
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "a copy" : "its entity file");
    RecordWorld w;
    World& world = w.world();
    Actor& actor = plainActor();
    actor.entPath = "entities/taker.ent";
    w.tree.write("entities/taker.ent", entity_test::entityFileBytes(actor.handle));
    Collectable& dose = w.item("dose");
    dose.setAttached(actor.handle);
    actor.addTimedEffect(dose.handle);
    ReportCapture warnings;
    EntityHandle read;
    if (copy) {
      read = cloneEntity(actor);
    } else {
      const std::string bytes = entity_test::entityFileBytes(actor.handle);
      actor.destroy();
      world.drainRemovalQueue();
      read = entity_test::readEntityFileBytes(bytes);
    }
    auto* back = dynamic_cast<Actor*>(read.get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->effectLinks.size(), 1u);
    EXPECT_EQ(back->effectLinks.front().get()->attached, read);
    EXPECT_EQ(warnings.countContaining("is forgotten"), 0u);
    EXPECT_EQ(item_test::liveNamed(world, "dose"), copy ? 2u : 1u);
  }
}

// A character carried in its entity file (a campaign takes its squad on
// this way) has its own file read over it: the file's record of where and
// whom the template killed is not the character's, whose kills and path
// come back as stored.
TEST(ActorPersistence, TheFileReadOverACarriedCharacterLeavesItsKillsAndPath) {
  RaceTable races;
  RecordWorld w;
  Actor& actor = plainActor();
  actor.entPath = "entities/veteran.ent";
  // The template's own record: a kill of race 3 and no path.
  actor.killPositions = {Vec3{9.0f, 9.0f, 9.0f}};
  actor.killsByRace[3] = 1;
  w.tree.write("entities/veteran.ent", entity_test::entityFileBytes(actor.handle));
  givePath(actor);
  actor.killPositions = {Vec3{1.0f, 2.0f, 3.0f}, Vec3{4.0f, 5.0f, 6.0f}};
  actor.killsByRace = {0, 0, 2, 0};
  const std::string bytes = entity_test::entityFileBytes(actor.handle);
  actor.destroy();
  auto* back = dynamic_cast<Actor*>(entity_test::readEntityFileBytes(bytes).get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->overridden, 1);
  ASSERT_EQ(back->killPositions.size(), 2u);
  EXPECT_EQ(back->killPositions[1].z, 6.0f);
  EXPECT_EQ(back->killsByRace, (std::vector<std::int32_t>{0, 0, 2, 0}));
  EXPECT_NE(back->pathFinder, nullptr);
}


// A game saved while a character's layers carry what the play lent it (a
// worn ring, a stun, radiation of level 2, a crouch, experience and skill
// points earned) reads back with the same four layers and status, and
// each loan is taken back once when it ends: none lent again by the load,
// none left behind, so the modifiers come back to nothing.
TEST(ActorPersistence, ASavedGameReadsBackWhatIsLentAndTakesEachLoanBackOnce) {
  // The game's race table and the punch and kick files it names: the load
  // rebuilds the actor's bare-handed attacks and reads its race.
  rules_test::GameDataScope tables;
  std::string section;
  AttributeSet layers;
  ActorStatus status;
  {
    RecordWorld w;
    w.writeUnarmedWeapons();
    w.world().players.resize(2);
    TestActor& actor = w.actor();
    actor.attached = EntityHandle();
    // Its race applied as a mission's start applies it, as the load will.
    actor.attributes.changeRace(actor.itemType, false);
    actor.addExperience(experienceForLevel(4) + 250);
    Collectable& ring = w.item("ring");
    ring.effect.stats[Stats::luck] = 2;
    ring.effect.derived[Derived::maxHitPoints] = 7;
    actor.handSlots[Actor::hand1Slot].item = ring.handle;
    ring.takeOffMap();
    ring.onEquip(actor.handle, Actor::hand1Slot);
    actor.stun(30.0f);
    actor.applyRadiationEffects(2);
    actor.selectedStance = 1;
    actor.setStance("Crouch");
    for (int i = 0; i < 40 && actor.currentAction != "Breathe"; ++i) actor.stepSequence();
    ASSERT_EQ(actor.posture, "Crouch");
    ASSERT_FALSE(actor.attributes.modifiers == Attributes());
    layers = actor.attributes;
    status = actor.status;
    const SavedGameScope saving(true);
    section = entitiesSection(w.world());
  }
  RecordWorld w;
  w.writeUnarmedWeapons();
  w.world().players.resize(2);
  {
    const SavedGameScope loading(true);
    ASSERT_TRUE(readEntitiesSection(w.world(), section));
  }
  Actor* actor = nullptr;
  for (const auto& entry : w.world().entities)
    if (auto* found = dynamic_cast<Actor*>(entry.entity)) actor = found;
  ASSERT_NE(actor, nullptr);
  loadingSavedGame = true;
  actor->postLoad();
  loadingSavedGame = false;
  EXPECT_TRUE(actor->attributes.base == layers.base);
  EXPECT_TRUE(actor->attributes.modifiers == layers.modifiers);
  EXPECT_TRUE(actor->attributes.adjusted == layers.adjusted);
  EXPECT_TRUE(actor->attributes.effective == layers.effective);
  EXPECT_TRUE(actor->status == status);

  EntityHandle ring;
  ASSERT_EQ(actor->unequipSlot(Actor::hand1Slot, ring).flags, 0u);
  actor->removeRadiationEffects();
  w.world().gameTime += 31000;
  actor->think();
  EXPECT_FALSE(actor->stunned);
  actor->selectedStance = 0;
  actor->setStance("Stand");
  for (int i = 0; i < 40 && actor->currentAction != "Breathe"; ++i) actor->stepSequence();
  EXPECT_EQ(actor->posture, "Stand");
  EXPECT_TRUE(actor->attributes.modifiers == Attributes());
  // The character earned its experience and points for good.
  EXPECT_EQ(actor->attributes.base.traits[Traits::experience], experienceForLevel(4) + 250);
  EXPECT_EQ(actor->attributes.base.traits[Traits::skillPoints], layers.base.traits[Traits::skillPoints]);
}

}  // namespace
