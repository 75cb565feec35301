// Breakables and state breakables: the hit that breaks one flattens it
// and sets off its blast; the quantities the mission triggers ask; the
// state breakable's switching, its kill and the kill of its tag group;
// their records read back as written.

#include "game/entity/unusable/breakable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/dir_search.h"
#include "engine/math/random.h"
#include "game/core/combat_geometry.h"
#include "game/entity/unusable/state_breakable.h"
#include "game/world/mission_tables.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/game/entity/blast_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace blast_test;

// The sequences a breakable plays.
std::vector<SequenceLayout> breakableSequences() {
  std::vector<SequenceLayout> layouts = standardSequences();
  for (const char* name : {"off", "DeathExplode"}) layouts.push_back({name});
  return layouts;
}

// The game's tables and combat texts, there before the World and after it
// as the game always has them: each hit a breakable takes is told of in
// words that name its kind by its race.
struct BreakableTables {
  rules_test::GameDataScope tables;
  combat_test::TableScope texts{language.combatTable, combat_test::combatTexts};
};

// A World whose test sprite has the breakables' sequences.
class BreakableWorld : private BreakableTables, public ActorWorld {
 public:
  explicit BreakableWorld(const std::vector<SequenceLayout>& layouts = breakableSequences())
      : ActorWorld(layouts) {}

  template <class T = Breakable>
  T& make(const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}, std::int32_t hitPoints = 10) {
    auto& made = *static_cast<T*>(T::classType.create(true));
    made.setSprite("sprites/characters/TribalMale.spr");
    made.position = at;
    made.box = MapBox{0, 0, 0, 4, 8, 4};
    made.anchor = Vec3{};
    made.updateMapPosition();
    made.status.hitPoints = hitPoints;
    return made;
  }
};

CombatMessage hitOf(std::int32_t damage) {
  CombatMessage message;
  message.damage = damage;
  return message;
}

// Another entity's tagged record: records the kills it is given.
class KillRecorder : public Entity {
 public:
  static KillRecorder& make(const char* tag) {
    auto& made = *static_cast<KillRecorder*>(finishCreate(new KillRecorder, true));
    made.tagName = tag;
    theWorld->tags.add(made.tagName, made.handle);
    return made;
  }
  void kill(const String& reason) override { reasons.push_back(reason.text()); }
  std::vector<std::string> reasons;
};

TEST(BreakableTest, TheBreakingHitFlattensItAndLaterHitsAreIgnored) {
  BreakableWorld w;
  Breakable& barrel = w.make();
  EXPECT_TRUE(barrel.isBreakable());
  EXPECT_EQ(barrel.itemType, String("Object"));

  CombatMessage first = hitOf(4);
  barrel.takeDamage(first);
  EXPECT_EQ(barrel.status.hitPoints, 6);
  EXPECT_TRUE(barrel.isAlive());
  EXPECT_EQ(barrel.box.y1 - barrel.box.y0, 8);

  CombatMessage second = hitOf(9);
  barrel.takeDamage(second);
  EXPECT_FALSE(barrel.isAlive());
  EXPECT_EQ(barrel.status.hitPoints, -3);
  EXPECT_EQ(barrel.sequenceName, String("Death"));
  // Flat: offset back by half of 0.25 x the ground extents (4 cells each),
  // no height, transient.
  EXPECT_EQ(barrel.anchor.x, -0.5f);
  EXPECT_EQ(barrel.anchor.y, 0.0f);
  EXPECT_EQ(barrel.anchor.z, -0.5f);
  EXPECT_EQ(barrel.box, (MapBox{38, 0, 38, 42, 0, 42}));
  EXPECT_NE(barrel.flags & MapObjectCore::flag0001, 0);

  CombatMessage third = hitOf(5);
  barrel.takeDamage(third);
  EXPECT_EQ(barrel.status.hitPoints, -3) << "a broken breakable takes no more damage";
}

// The blast when it breaks: radius 0 harms nobody; a crate between spares
// the entity behind it; the dead are not hit; an exposed victim with no
// threshold or resistance takes trunc of one draw in [min, max).
TEST(BreakableTest, BlastReachesOnlyExposedLivingEntities) {
  struct Case {
    const char* name;
    float radius;
    bool crate;
    bool victimAlive;
    bool hit;
  };
  const Case cases[] = {
      {"radius 2, open ground", 2.0f, false, true, true},
      {"radius 0", 0.0f, false, true, false},
      {"a crate between", 2.0f, true, true, false},
      {"a dead victim", 2.0f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w;
    Breakable& barrel = w.make();
    barrel.damageRadius = c.radius;
    barrel.minDamage = 10;
    barrel.maxDamage = 30;
    BlastDummy& victim = BlastDummy::make(Vec3{11.5f, 0.0f, 10.0f});
    victim.alive = c.victimAlive;
    if (c.crate) BlastWall::make(Vec3{10.9f, 0.0f, 10.0f}, 2, 6, 6);
    Random copy = w.world().random;
    CombatMessage hit = hitOf(10);
    barrel.takeDamage(hit);
    ASSERT_FALSE(barrel.isAlive());
    ASSERT_EQ(victim.taken.size(), c.hit ? 1u : 0u);
    if (!c.hit) continue;
    EXPECT_EQ(victim.taken[0].damage, static_cast<std::int32_t>(std::trunc(copy.range(10.0f, 30.0f))));
    EXPECT_EQ(victim.taken[0].attacker, barrel.handle);
    EXPECT_EQ(victim.taken[0].weapon, barrel.handle);
  }
}

TEST(BreakableTest, QuantitiesForTheMissionTriggers) {
  Zone anywhere;
  anywhere.name = "Anywhere";
  Zone around;  // holds the breakable at (10, 0, 10)
  around.name = "Yard";
  around.minimum = Vec3{8.0f, -1.0f, 8.0f};
  around.maximum = Vec3{12.0f, 4.0f, 12.0f};
  Zone far;
  far.name = "Far";
  far.minimum = Vec3{100.0f, 0.0f, 100.0f};
  far.maximum = Vec3{101.0f, 1.0f, 101.0f};
  struct Case {
    const char* kind;
    const char* name;
    const Zone* zone;
    std::int32_t hitPoints, maxHitPoints, expected;
  };
  const Case cases[] = {
      {"Deaths", "", &far, 10, 100, 0},
      {"Deaths", "", &far, 0, 100, 1},
      {"Alive", "", &anywhere, 10, 100, 1},
      {"Alive", "", &around, 10, 100, 1},
      {"Alive", "", &far, 10, 100, 0},
      {"Alive", "", &anywhere, 0, 100, 0},
      {"Attribute", "hitPoints", &anywhere, 25, 100, 25},
      {"Attribute", "hitPoints", &around, 1, 3, 33},
      // Whole shares stay whole (a fraction first would give 28 and 56).
      {"Attribute", "hitPoints", &anywhere, 29, 100, 29},
      {"Attribute", "hitPoints", &anywhere, 57, 100, 57},
      {"Attribute", "hitPoints", &far, 25, 100, 0},
      // Full health never set: no share of it, and no division by zero.
      {"Attribute", "hitPoints", &anywhere, 25, 0, 0},
      {"Attribute", "hitPoints", &anywhere, 25, -4, 0},
      {"Attribute", "radPoints", &anywhere, 25, 100, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.name << " " << c.zone->name.text() << " "
                                    << c.hitPoints << "/" << c.maxHitPoints);
    BreakableWorld w;
    Breakable& barrel = w.make(Vec3{10.0f, 0.0f, 10.0f}, c.hitPoints);
    setDerivedStat(barrel.attributes, "maxHitPoints", c.maxHitPoints);
    barrel.status.radPoints = 7;
    ReportCapture warnings;
    EXPECT_EQ(barrel.quantity(QuantityType{c.kind, c.name}, *c.zone), c.expected);
    EXPECT_TRUE(warnings.empty());
  }
  BreakableWorld w;
  Breakable& barrel = w.make();
  ReportCapture warnings;
  EXPECT_EQ(barrel.quantity(QuantityType{"Kills", ""}, anywhere), 0);
  EXPECT_EQ(warnings.countContaining("Unknown quantity type Kills"), 1u);
}

TEST(StateBreakableTest, UsedThroughASwitchItToggles) {
  struct Case {
    const char* name;
    bool throughSwitch;
    bool alive;
    std::int32_t flags;
    bool onAfter;
  };
  const Case cases[] = {
      {"through a switch", true, true, 0, false},
      {"directly", false, true, ActionResult::DoesNothing, true},
      {"broken, through a switch", true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w;
    auto& generator = w.make<StateBreakable>(Vec3{10.0f, 0.0f, 10.0f}, c.alive ? 10 : 0);
    EXPECT_TRUE(generator.isActivated());
    SwitchStandIn& lever = SwitchStandIn::make();
    TestActor& user = w.actor(Vec3{12.0f, 0.0f, 10.0f});
    const ActionResult result = generator.use(user.handle, c.throughSwitch ? lever.handle : user.handle);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_TRUE(result.thing.isNull());
    EXPECT_EQ(generator.isActivated(), c.onAfter);
    if (c.alive && c.throughSwitch) {
      EXPECT_EQ(generator.sequenceName, String("off"));
      generator.use(user.handle, lever.handle);
      EXPECT_EQ(generator.sequenceName, String("default"));
      EXPECT_TRUE(generator.isActivated());
    }
  }
}

// A kill breaks it: no hit points, off, the tag group killed with
// "Explode", then "Death" + reason, or "off" when the sprite lacks it.
TEST(StateBreakableTest, KillBreaksItAndKillsItsTagGroup) {
  for (const char* reason : {"Explode", "Melt"}) {
    SCOPED_TRACE(reason);
    BreakableWorld w;
    auto& generator = w.make<StateBreakable>();
    generator.tagName = "mill";
    w.world().tags.add(generator.tagName, generator.handle);
    KillRecorder& pump = KillRecorder::make("mill");
    KillRecorder& fan = KillRecorder::make("mill");
    KillRecorder& other = KillRecorder::make("other");
    ReportCapture warnings;
    generator.kill(reason);
    EXPECT_EQ(generator.status.hitPoints, 0);
    EXPECT_FALSE(generator.isAlive());
    EXPECT_FALSE(generator.isActivated());
    EXPECT_EQ(pump.reasons, std::vector<std::string>{"Explode"});
    EXPECT_EQ(fan.reasons, std::vector<std::string>{"Explode"});
    EXPECT_TRUE(other.reasons.empty());
    EXPECT_EQ(generator.sequenceName, String(reason == std::string("Explode") ? "DeathExplode" : "off"));
    EXPECT_EQ(warnings.countContaining("Found nothing to activate"), 0u);
    // Broken, it stays off.
    generator.setActivated(true);
    EXPECT_FALSE(generator.isActivated());
    generator.kill("Explode");
    EXPECT_EQ(pump.reasons.size(), 1u);
  }
}

// Broken by damage it does not blast (nobody around is hit) and, with
// nobody else carrying its tag, says so once.
TEST(StateBreakableTest, BrokenWithNobodyTaggedItWarns) {
  BreakableWorld w;
  auto& generator = w.make<StateBreakable>();
  generator.tagName = "lonely";
  generator.damageRadius = 3.0f;
  generator.minDamage = generator.maxDamage = 50;
  w.world().tags.add(generator.tagName, generator.handle);
  BlastDummy& near = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f});
  ReportCapture warnings;
  CombatMessage hit = hitOf(20);
  generator.takeDamage(hit);
  EXPECT_FALSE(generator.isAlive());
  EXPECT_FALSE(generator.isActivated());
  EXPECT_TRUE(near.taken.empty());
  // Showing the hit may warn too (the test World has no combat texts).
  ASSERT_EQ(warnings.countContaining("Found nothing to activate"), 1u);
  for (const ReportCapture::Report& report : warnings.reports()) {
    if (report.text.find("Found nothing to activate") == std::string::npos) continue;
    EXPECT_EQ(report.source, "game/entity/unusable/state_breakable");
    EXPECT_EQ(report.line, 63);
  }
}

// A saved game keeps what broke: read back, a broken breakable shows
// "Death" and lies flat again (the sprite is set anew on every read, which
// starts "default" at full height), and a broken state breakable shows
// "Death", not "off". Intact ones read back as they were.
TEST(BreakableTest, ReadBackABrokenOneStaysBroken) {
  struct Case {
    const char* name;
    bool state;
    bool broken;
    bool on;
    const char* sequence;
  };
  const Case cases[] = {
      {"broken barrel", false, true, true, "Death"},
      {"intact barrel", false, false, true, "default"},
      {"broken generator", true, true, true, "Death"},
      {"intact generator, off", true, false, false, "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w;
    Breakable& made = c.state ? w.make<StateBreakable>() : w.make();
    if (c.state) static_cast<StateBreakable&>(made).setActivated(c.on);
    if (c.broken) {
      CombatMessage hit = hitOf(50);
      made.takeDamage(hit);
      ASSERT_FALSE(made.isAlive());
    }
    EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(made.handle));
    auto* copy = dynamic_cast<Breakable*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isAlive(), !c.broken);
    EXPECT_EQ(copy->sequenceName, String(c.sequence));
    if (c.state) {
      EXPECT_EQ(copy->isActivated(), c.on && !c.broken);
      continue;
    }
    // Its box is the sprite's again; broken, flat on it as at the hit.
    const MapBox& box = copy->box;
    EXPECT_EQ(box.y1 == box.y0, c.broken);
    EXPECT_EQ(copy->flags & MapObjectCore::flag0001, c.broken ? MapObjectCore::flag0001 : 0);
    if (!c.broken) continue;
    EXPECT_EQ(copy->anchor.x, -0.5f * 0.25f * static_cast<float>(box.x1 - box.x0));
    EXPECT_EQ(copy->anchor.z, -0.5f * 0.25f * static_cast<float>(box.z1 - box.z0));
  }
}

// A breakable that comes onto the map broken, read back from a saved game
// or placed broken by its mission, lies at the last frame of its breaking:
// it was seen breaking again, from the first frame, as the mission began
// and at every load. Its next thinks leave it there.
TEST(BreakableTest, ComingOntoTheMapBrokenItLiesAsItsBreakingLeftIt) {
  struct Case {
    const char* name;
    bool state;
    bool placed;  // by its mission; else read back from a saved game
  };
  const Case cases[] = {
      {"barrel read back", false, false},
      {"generator read back", true, false},
      {"barrel placed broken", false, true},
      {"generator placed broken", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w;
    Breakable& made = c.state ? w.make<StateBreakable>() : w.make();
    Breakable* shown = &made;
    if (c.placed) {
      // As its mission's record leaves it: no hit points, lying down, off.
      made.status.hitPoints = 0;
      made.flags |= MapObjectCore::flag0001;
      if (c.state) static_cast<StateBreakable&>(made).on = false;
      made.postLoad();
    } else {
      CombatMessage hit = hitOf(50);
      made.takeDamage(hit);
      ASSERT_FALSE(made.isAlive());
      EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(made.handle));
      shown = dynamic_cast<Breakable*>(read.get());
      ASSERT_NE(shown, nullptr);
    }
    EXPECT_EQ(shown->sequenceName, String("Death"));
    EXPECT_EQ(shown->animationFrame, 1);
    for (int step = 0; step < 4; ++step) shown->think();
    EXPECT_EQ(shown->sequenceName, String("Death"));
    EXPECT_EQ(shown->animationFrame, 1);
  }
}

// A sprite made without the sequence that shows a state leaves the object
// showing what it showed, a broken one whole, a generator switched off on:
// the object says so, once for each name, and goes on as without it.
TEST(BreakableTest, ASpriteWithoutTheSequenceOfAStateIsReportedOnce) {
  struct Case {
    const char* name;
    bool state;
    // What is done to it; the reports are counted after.
    void (*act)(Breakable&);
    std::size_t deathReports, offReports;
  };
  static const auto hit = [](Breakable& made) {
    CombatMessage message = hitOf(50);
    made.takeDamage(message);
  };
  const Case cases[] = {
      {"barrel broken", false, [](Breakable& b) { hit(b); }, 1, 0},
      {"barrel broken, hit again", false,
       [](Breakable& b) {
         hit(b);
         hit(b);
       },
       1, 0},
      {"generator switched off through a switch, on and off again", true,
       [](Breakable& b) {
         SwitchStandIn& lever = SwitchStandIn::make();
         for (int i = 0; i < 3; ++i) b.use(EntityHandle(), lever.handle);
       },
       0, 1},
      {"generator switched off by a script", true, [](Breakable& b) { b.setActivated(false); }, 0, 1},
      {"generator broken", true, [](Breakable& b) { hit(b); }, 1, 0},
      // Neither "Death" nor "DeathExplode": "off" stands in for both.
      {"generator killed", true, [](Breakable& b) { b.kill("Explode"); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w(std::vector<SequenceLayout>{{"default"}});
    Breakable& made = c.state ? w.make<StateBreakable>() : w.make();
    made.displayName = "Crate";
    made.tagName = "mill";
    KillRecorder::make("mill");
    ReportCapture warnings;
    c.act(made);
    EXPECT_EQ(made.sequenceName, String("default"));
    EXPECT_EQ(warnings.countContaining("Crate: sprite sprites/characters/TribalMale.spr has no sequence Death"),
              c.deathReports);
    EXPECT_EQ(warnings.countContaining("Crate: sprite sprites/characters/TribalMale.spr has no sequence off"),
              c.offReports);
    EXPECT_EQ(warnings.countContaining("has no sequence"), c.deathReports + c.offReports);
    if (c.state) continue;
    // Broken all the same: flat, passed over, and so when read back, where
    // the sprite is told of again.
    EXPECT_FALSE(made.isAlive());
    EXPECT_EQ(made.box.y1, made.box.y0);
    warnings.clear();
    EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(made.handle));
    auto* copy = dynamic_cast<Breakable*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->box.y1, copy->box.y0);
    EXPECT_NE(copy->flags & MapObjectCore::flag0001, 0);
    EXPECT_EQ(warnings.countContaining("has no sequence Death"), 1u);
  }
}

// Where it stands: whole, a breakable stops a line of fire across it and
// a walker's step into it; broken, it stops neither, and so when read back
// from a saved game. Whole and read back, it still stops both.
TEST(BreakableTest, WholeItStopsShotsAndStepsBrokenNeitherAndSoWhenReadBack) {
  struct Case {
    const char* name;
    bool broken;
    bool readBack;
  };
  const Case cases[] = {
      {"whole", false, false},
      {"broken", true, false},
      {"whole, read back", false, true},
      {"broken, read back", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakableWorld w;
    Breakable* barrel = &w.make(Vec3{12.0f, 0.0f, 10.0f});
    if (c.broken) {
      CombatMessage hit = hitOf(50);
      barrel->takeDamage(hit);
      ASSERT_FALSE(barrel->isAlive());
    }
    if (c.readBack) {
      const std::string bytes = entity_test::entityFileBytes(barrel->handle);
      barrel->destroy();
      barrel = dynamic_cast<Breakable*>(entity_test::readEntityFileBytes(bytes).get());
      ASSERT_NE(barrel, nullptr);
    }
    // A shooter and a target on either side of it.
    BlastDummy& shooter = BlastDummy::make(Vec3{10.0f, 0.0f, 10.0f});
    BlastDummy& target = BlastDummy::make(Vec3{14.0f, 0.0f, 10.0f});
    EXPECT_EQ(blockSegment(eyePoint(shooter), eyePoint(target), &shooter, &target).done != 0, !c.broken);
    // A walker at its side, stepping toward it along x.
    const MapBox& b = barrel->box;
    const MapBox walker{b.x0 - 2, b.y0, b.z0, b.x0, b.y0 + 8, b.z0 + 2};
    DirSearch steps(walker, nullptr, true, false, false);
    runMapSearch(steps);
    EXPECT_EQ(steps.cells[DirSearch::cellNumber(1, 0, 0)].occupied != 0, !c.broken);
  }
}

TEST(BreakableTest, TheAverageOfDamagesAtTheEndsOfTheRangeLiesBetweenThem) {
  // (min + max) / 2 in integer division, the sum taken without wrapping.
  struct Case {
    std::int32_t minDamage, maxDamage, average;
  };
  const Case cases[] = {{5, 25, 15}, {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}};
  BreakableWorld w;
  Breakable& barrel = w.make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minDamage);
    barrel.minDamage = c.minDamage;
    barrel.maxDamage = c.maxDamage;
    EXPECT_EQ(barrel.getAverageDamage(), c.average);
  }
}

TEST(BreakableTest, RecordsReadBackAsWritten) {
  BreakableWorld w;
  Breakable& barrel = w.make();
  barrel.damageRadius = 2.0f;
  barrel.minDamage = 5;
  barrel.maxDamage = 25;
  barrel.damageBaseType = "explode";
  barrel.damageSpecialType = "knockover";
  barrel.ammoVariant = "Large Explosive";
  setDerivedStat(barrel.attributes, "maxHitPoints", 40);
  setDerivedStat(barrel.attributes, "explodeResist", 15);
  barrel.status.hitPoints = 33;
  EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(barrel.handle));
  auto* copy = dynamic_cast<Breakable*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getClassType().getName(), String("Breakable"));
  EXPECT_EQ(copy->damageRadius, 2.0f);
  EXPECT_EQ(copy->getMinDamage(EntityHandle()), 5);
  EXPECT_EQ(copy->getMaxDamage(EntityHandle()), 25);
  EXPECT_EQ(copy->getAverageDamage(), 15);
  EXPECT_EQ(copy->getDamageBaseType(), String("explode"));
  EXPECT_EQ(copy->getDamageSpecialType(), String("knockover"));
  EXPECT_EQ(copy->getAmmoVariant(), String("Large Explosive"));
  EXPECT_EQ(copy->attributes.derived, barrel.attributes.derived);
  EXPECT_EQ(copy->status.hitPoints, 33);

  auto& generator = w.make<StateBreakable>();
  generator.on = false;
  read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(generator.handle));
  auto* state = dynamic_cast<StateBreakable*>(read.get());
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->isActivated());
}

}  // namespace
