// The turret: turning at most five degrees a think toward its aim, the
// stored attack made on arrival, the operator as the attacker who checks
// the line of fire and pays, the release, the sequence fallback, the
// headings and the stream.

#include "game/entity/collectable/vehicle_weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/map_entity.h"
#include "game/core/tables.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/sprite_parts.h"

namespace {

constexpr float turretPi = 3.14159265358979f;
constexpr float turretDegree = turretPi / 180.0f;

// The operator: answers the line-of-fire checks with a set result and logs
// them with their called-shot flag.
class TurretOperator : public item_test::RulesActor {
 public:
  static TurretOperator& make() {
    return *static_cast<TurretOperator*>(finishCreate(new TurretOperator, true));
  }
  LineOfFireResult checkFireLineTo(EntityHandle, bool calledShot) override {
    calls.push_back(calledShot ? "checkFireLineTo 1" : "checkFireLineTo 0");
    return fireLine;
  }
  LineOfFireResult checkFireLineAt(const Vec3&) override {
    calls.emplace_back("checkFireLineAt");
    return fireLine;
  }
  LineOfFireResult fireLine = [] {
    LineOfFireResult clear;
    clear.failFlags = 0;
    clear.chance = 75;
    return clear;
  }();
};

struct TurretScene {
  TurretScene() {
    turret.attached = gunner.handle;
    turret.modes[0].enabled = true;
    turret.modes[0].displayName = "Cannon";
    turret.modes[0].spread = "Straight";
    turret.modes[0].ammoUsage = 0;
    turret.modes[0].actionCost = "Ranged Single";
  }
  // A target at the bearing (degrees from +z toward +x), 10 away.
  item_test::RulesActor& targetAt(float degrees) {
    item_test::RulesActor& made = items.actor();
    made.position =
        Vec3{10.0f * std::sin(degrees * turretDegree), 0.0f, 10.0f * std::cos(degrees * turretDegree)};
    return made;
  }
  // Thinks until the turret faces its destination; the headings passed.
  std::vector<float> turnFully() {
    std::vector<float> headings{turret.heading()};
    for (int i = 0; i < 100 && !turret.destReached; ++i) {
      turret.think();
      headings.push_back(turret.heading());
    }
    return headings;
  }
  std::size_t countCalls(const std::string& text) const {
    return static_cast<std::size_t>(std::count(gunner.calls.begin(), gunner.calls.end(), text));
  }
  // Gives the turret a sprite whose "Attack" plays the step script.
  void giveSprite(std::vector<std::int16_t> attack) {
    items.tree.write("sprites/turret.spr",
                     map_data::unitSpriteBytes("sprites/turret.spr", sprite_parts::blankAnimation(2, 8, 4, 4),
                                               {sprite_parts::record("default", 0, {0}),
                                                sprite_parts::record("Parked", 0, {0}),
                                                sprite_parts::record("Attack", 0, std::move(attack))}));
    ASSERT_TRUE(turret.setSprite("sprites/turret.spr"));
  }

  item_test::ItemWorld items;
  VehicleWeapon& turret = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  TurretOperator& gunner = TurretOperator::make();
};

float shorterTurn(float a, float b) {
  float d = a - b;
  while (d > turretPi) d -= 2.0f * turretPi;
  while (d < -turretPi) d += 2.0f * turretPi;
  return d;
}

TEST(VehicleWeapon, TurnsAtMostFiveDegreesAThinkThenMakesTheStoredAttack) {
  struct Case {
    float bearing;
    std::size_t thinks;  // ceil(|bearing| / 5)
    bool calledShot;
  };
  const Case cases[] = {{92.0f, 19, true}, {-88.0f, 18, false}, {47.0f, 10, false}, {178.0f, 36, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bearing);
    TurretScene scene;
    item_test::RulesActor& foe = scene.targetAt(c.bearing);
    const String location = Tables::hitLocationName(3);
    const LineOfFireResult answer = scene.turret.attack(foe.handle, location, c.calledShot);
    // Turning first: an order that answers with every byte 0, nothing
    // checked yet.
    EXPECT_EQ(answer.failFlags, 0);
    EXPECT_EQ(answer.chance, 0);
    EXPECT_FALSE(scene.turret.destReached);
    EXPECT_EQ(scene.turret.target, foe.handle);
    EXPECT_EQ(scene.turret.targetLoc, 3);
    EXPECT_EQ(scene.turret.vff, c.calledShot);
    EXPECT_EQ(scene.gunner.calls.size(), 0u);

    const std::vector<float> headings = scene.turnFully();
    ASSERT_EQ(headings.size() - 1, c.thinks);
    for (std::size_t i = 1; i < headings.size(); ++i)
      EXPECT_LE(std::fabs(shorterTurn(headings[i], headings[i - 1])), 0.08726646f + 1e-5f) << i;
    EXPECT_NEAR(std::fabs(shorterTurn(headings.back(), scene.turret.bearingTo(foe.position))), 0.0f, 1e-5f);

    // The stored attack, with the stored location and flag.
    EXPECT_EQ(scene.countCalls(c.calledShot ? "checkFireLineTo 1" : "checkFireLineTo 0"), 1u);
    EXPECT_EQ(scene.turret.combatRecord.attacker, scene.gunner.handle);
    EXPECT_EQ(scene.turret.combatRecord.target, foe.handle);
    EXPECT_EQ(scene.turret.combatRecord.weapon, scene.turret.handle);
    EXPECT_EQ(scene.turret.combatRecord.location, 3);
    EXPECT_TRUE(scene.turret.target.isNull());
    EXPECT_FALSE(scene.turret.vff);
  }
}

TEST(VehicleWeapon, AttacksAtOnceWithinFifteenDegreesAndReturnsABlockedLine) {
  const float bearings[] = {0.0f, 14.0f, -14.0f, 14.9f};
  for (float bearing : bearings) {
    SCOPED_TRACE(bearing);
    TurretScene scene;
    item_test::RulesActor& foe = scene.targetAt(bearing);
    const LineOfFireResult answer = scene.turret.attack(foe.handle, "", false);
    EXPECT_TRUE(scene.turret.destReached);
    EXPECT_EQ(answer.chance, 75);
    EXPECT_EQ(scene.countCalls("checkFireLineTo 0"), 1u);
    // The operator, not the vehicle's owner (no entity), is the attacker:
    // without one the release would never fire.
    EXPECT_EQ(scene.turret.combatRecord.attacker, scene.gunner.handle);
    EXPECT_EQ(scene.turret.combatRecord.aimPoint, foe.position);
  }
  TurretScene blocked;
  blocked.gunner.fireLine.failFlags = 0x04;
  item_test::RulesActor& foe = blocked.targetAt(5.0f);
  EXPECT_EQ(blocked.turret.attack(foe.handle, "", false).failFlags, 0x04);
  EXPECT_TRUE(blocked.turret.combatRecord.attacker.isNull());
}

TEST(VehicleWeapon, AnOrderWhileTurningReplacesThePendingTarget) {
  TurretScene scene;
  item_test::RulesActor& first = scene.targetAt(90.0f);
  item_test::RulesActor& second = scene.targetAt(60.0f);
  scene.turret.attack(first.handle, "", true);
  scene.turret.think();
  scene.turret.think();
  scene.turret.attack(second.handle, Tables::hitLocationName(2), false);
  EXPECT_EQ(scene.turret.target, second.handle);
  EXPECT_EQ(scene.turret.targetLoc, 2);
  scene.turnFully();
  EXPECT_EQ(scene.turret.combatRecord.target, second.handle);
  EXPECT_EQ(scene.countCalls("checkFireLineTo 0"), 1u);
  EXPECT_EQ(scene.countCalls("checkFireLineTo 1"), 0u);
}

// A position ordered while the turret still turns toward an entity: the
// position is what it fires at, whether it must turn for it or already
// faces it, and the entity is not attacked afterwards.
TEST(VehicleWeapon, APositionOrderWhileTurningReplacesThePendingTarget) {
  const float pointBearings[] = {60.0f, 10.0f};  // the second within 15 degrees after two thinks
  for (float bearing : pointBearings) {
    SCOPED_TRACE(bearing);
    TurretScene scene;
    item_test::RulesActor& first = scene.targetAt(90.0f);
    scene.turret.attack(first.handle, Tables::hitLocationName(3), true);
    scene.turret.think();
    scene.turret.think();
    const Vec3 point{10.0f * std::sin(bearing * turretDegree), 0.0f, 10.0f * std::cos(bearing * turretDegree)};
    scene.turret.attackPoint(point);
    EXPECT_TRUE(scene.turret.target.isNull());
    EXPECT_EQ(scene.turret.targetLoc, 0);
    scene.turnFully();
    EXPECT_EQ(scene.countCalls("checkFireLineAt"), 1u);
    EXPECT_EQ(scene.countCalls("checkFireLineTo 0") + scene.countCalls("checkFireLineTo 1"), 0u);
    EXPECT_TRUE(scene.turret.combatRecord.target.isNull());
    EXPECT_EQ(scene.turret.combatRecord.aimPoint, point);
    EXPECT_EQ(scene.turret.combatRecord.location, 0);
    EXPECT_FALSE(scene.turret.vff);
  }
}

// An order on a target that is gone (destroyed before the order is
// carried out, or no entity at all) names the null entity, which stands at
// the map's origin: the turret neither turns toward the origin nor fires
// at it, with or without a called shot, and keeps the order it had.
TEST(VehicleWeapon, AnOrderOnATargetThatIsGoneIsRefused) {
  struct Case {
    float turretX;  // 0: facing the origin; 10: the origin a quarter turn off
    bool calledShot;
    bool destroyed;  // else the null handle
  };
  const Case cases[] = {{0.0f, false, true}, {0.0f, true, true},   {10.0f, false, true},
                        {10.0f, true, true}, {10.0f, true, false}, {0.0f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turretX << " " << c.calledShot << " " << c.destroyed);
    TurretScene scene;
    scene.turret.position = Vec3{c.turretX, 0.0f, 0.0f};
    EntityHandle gone;
    if (c.destroyed) {
      item_test::RulesActor& foe = scene.targetAt(0.0f);
      gone = foe.handle;
      foe.destroy();
    }
    const LineOfFireResult answer = scene.turret.attack(gone, Tables::hitLocationName(2), c.calledShot);
    EXPECT_NE(answer.failFlags, 0);
    EXPECT_TRUE(scene.turret.destReached);
    EXPECT_TRUE(scene.turret.target.isNull());
    EXPECT_FALSE(scene.turret.vff);
    scene.turnFully();
    EXPECT_TRUE(scene.gunner.calls.empty());
    EXPECT_TRUE(scene.turret.combatRecord.attacker.isNull());
  }
  // A pending order stays as it was.
  TurretScene scene;
  item_test::RulesActor& first = scene.targetAt(90.0f);
  item_test::RulesActor& second = scene.targetAt(60.0f);
  scene.turret.attack(first.handle, Tables::hitLocationName(3), true);
  scene.turret.think();
  const EntityHandle gone = second.handle;
  second.destroy();
  EXPECT_NE(scene.turret.attack(gone, "", false).failFlags, 0);
  EXPECT_EQ(scene.turret.target, first.handle);
  EXPECT_EQ(scene.turret.targetLoc, 3);
  EXPECT_TRUE(scene.turret.vff);
  EXPECT_EQ(scene.turret.destination, first.position);
  scene.turnFully();
  EXPECT_EQ(scene.turret.combatRecord.target, first.handle);
}

TEST(VehicleWeapon, APositionAttackStoresNoTargetAndFiresOnArrival) {
  TurretScene scene;
  const Vec3 point{10.0f, 0.0f, 0.0f};
  scene.turret.attackPoint(point);
  EXPECT_TRUE(scene.turret.vff);
  EXPECT_TRUE(scene.turret.target.isNull());
  EXPECT_EQ(scene.turret.destination, point);
  scene.turnFully();
  EXPECT_EQ(scene.countCalls("checkFireLineAt"), 1u);
  EXPECT_FALSE(scene.turret.vff);
  EXPECT_TRUE(scene.turret.combatRecord.target.isNull());
  EXPECT_EQ(scene.turret.combatRecord.aimPoint, point);
  EXPECT_EQ(scene.turret.combatRecord.location, 0);
  EXPECT_EQ(scene.turret.combatRecord.attacker, scene.gunner.handle);
}

TEST(VehicleWeapon, TheReleaseFiresFromTheTurnedPointAndTheOperatorPays) {
  struct Case {
    bool modeEnabled;
    bool fires;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.modeEnabled);
    TurretScene scene;
    ReportCapture warnings;
    scene.turret.modes[0].enabled = c.modeEnabled;
    Matrix3 quarter;
    quarter.rotateY(turretPi / 2.0f);
    scene.turret.orientation = quarter;
    scene.turret.position = Vec3{2.0f, 0.0f, 3.0f};
    item_test::RulesActor& foe = scene.items.actor();
    foe.position = Vec3{12.0f, 0.0f, 3.0f};
    scene.turret.attack(foe.handle, "", false);
    ASSERT_EQ(scene.turret.combatRecord.attacker, scene.gunner.handle);
    const std::uint32_t before = scene.items.world().random.seed();
    const float cost = static_cast<float>(scene.turret.activate(scene.gunner.handle));
    scene.gunner.actionPoints = 20.0f;

    SequenceRelease release;
    release.values[0] = 4;
    release.values[1] = 8;
    scene.turret.onSequenceRelease(release);
    if (!c.fires) {
      // No rounds for the mode: no attack, no cost.
      EXPECT_EQ(scene.items.world().random.seed(), before);
      EXPECT_EQ(scene.countCalls("refundActionPoints"), 0u);
      continue;
    }
    // (4, 8, 0) x 0.25 = (1, 2, 0); a quarter turn about y takes +x to -z.
    const Vec3 launch = scene.turret.combatRecord.launchPoint;
    EXPECT_NEAR(launch.x, 2.0f, 1e-5f);
    EXPECT_NEAR(launch.y, 2.0f, 1e-5f);
    EXPECT_NEAR(launch.z, 2.0f, 1e-5f);
    EXPECT_NE(scene.items.world().random.seed(), before);  // the attack was resolved
    EXPECT_EQ(scene.countCalls("refundActionPoints"), 1u);
    EXPECT_FLOAT_EQ(scene.gunner.actionPoints, 20.0f - cost);
  }
}

// The attack's sequence may release its shot on any step, its very first
// one too, which runs as the sequence starts: the order fires once
// wherever it comes, and the operator pays once.
TEST(VehicleWeapon, AnAttackFiresOnceWhicheverStepOfItsSequenceReleases) {
  constexpr std::int16_t release = -43;  // three operands follow
  constexpr std::int16_t releaseHere = -42;
  struct Case {
    const char* name;
    std::vector<std::int16_t> attack;
  };
  const Case cases[] = {
      {"at the first step", {releaseHere, 0, 1}},
      {"at the first step, with a point", {release, 4, 8, 0, 0, 1}},
      {"after a frame", {0, releaseHere, 1}},
      {"after a frame, with a point", {0, release, 4, 8, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurretScene scene;
    scene.giveSprite(c.attack);
    item_test::RulesActor& foe = scene.targetAt(0.0f);
    scene.gunner.actionPoints = 20.0f;
    const float cost = static_cast<float>(scene.turret.activate(scene.gunner.handle));
    const std::uint32_t before = scene.items.world().random.seed();
    ReportCapture warnings;
    ASSERT_EQ(scene.turret.attack(foe.handle, "", false).failFlags, 0);
    for (int i = 0; i < 4; ++i) scene.turret.think();
    EXPECT_EQ(scene.turret.currentAction, "Parked");
    EXPECT_EQ(warnings.countContaining("no combat info"), 0u);
    EXPECT_NE(scene.items.world().random.seed(), before);  // the attack was resolved
    EXPECT_EQ(scene.countCalls("refundActionPoints"), 1u);
    EXPECT_FLOAT_EQ(scene.gunner.actionPoints, 20.0f - cost);
    EXPECT_TRUE(scene.turret.combatRecord.attacker.isNull());
  }
}

TEST(VehicleWeapon, AReleaseWithoutARecordIsReported) {
  TurretScene scene;
  ReportCapture warnings;
  scene.turret.onSequenceRelease(SequenceRelease{});
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.last().find("onSequenceRelease called with no combat info set."), std::string::npos);
  EXPECT_EQ(scene.countCalls("refundActionPoints"), 0u);
}

TEST(VehicleWeapon, DefaultsHeadingsAndSequenceFallback) {
  TurretScene scene;
  VehicleWeapon& turret = scene.turret;
  EXPECT_TRUE(turret.isVehicleWeapon());
  EXPECT_TRUE(turret.needsUseTarget());
  EXPECT_EQ(turret.getUseAction(), "Cannon");
  EXPECT_NE(turret.entityFlags & MapEntity::overlayMarkBit, 0);
  EXPECT_TRUE(turret.destReached);
  EXPECT_EQ(turret.currentAction, "Parked");
  EXPECT_EQ(turret.getClassType().getName(), "VehicleWeapon");

  // No sprite has an "Attack": the turret parks.
  ReportCapture warnings;
  turret.setCurrentAction("Attack");
  EXPECT_EQ(turret.currentAction, "Parked");
  turret.currentAction = "Attack";
  turret.onSequenceEnd();
  EXPECT_EQ(turret.currentAction, "Parked");

  struct Heading {
    Vec3 forward;
    float expected;
  };
  const Heading headings[] = {
      {{0, 0, 1}, 0.0f},      {{1, 0, 0}, turretPi / 2}, {{-1, 0, 0}, 3 * turretPi / 2}, {{0, 0, 0}, 0.0f},
      {{0, 0, -1}, turretPi}, {{1, 0, 1}, turretPi / 4}, {{-1, 0, -1}, 5 * turretPi / 4}};
  for (const Heading& h : headings) {
    SCOPED_TRACE(h.expected);
    turret.orientation = Matrix3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, h.forward);
    EXPECT_NEAR(turret.heading(), h.expected, 1e-6f);
  }
  turret.position = Vec3{};
  EXPECT_NEAR(turret.bearingTo(Vec3{-3, 0, 0}), 3 * turretPi / 2, 1e-6f);
  EXPECT_EQ(turret.bearingTo(Vec3{0, 5, 0}), 0.0f);
}

TEST(VehicleWeapon, TheStreamLeadsWithItsMarkerAndKeepsATurnInProgress) {
  TurretScene scene;
  item_test::RulesActor& foe = scene.targetAt(90.0f);
  scene.turret.attack(foe.handle, Tables::hitLocationName(4), true);
  scene.turret.think();
  // The markers and fields in order: "Vehicle Weapon" first, its fields,
  // then the Weapon's without the "Weapon" marker.
  EntityStream describing;
  describing.describe(scene.turret, {}, 0, false);
  std::vector<std::string> markers;
  for (const FieldDescriptor& d : describing.descriptors)
    if (d.kind == FieldKind::classMarker) markers.emplace_back(d.name.text());
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers.front(), "Vehicle Weapon");
  EXPECT_EQ(std::find(markers.begin(), markers.end(), "Weapon"), markers.end());

  const std::string bytes = item_test::taggedBytes(scene.turret);
  for (const char* key : {"destx", "destz", "destreached", "targetLoc", "vff"})
    EXPECT_TRUE(item_test::hasRecord(bytes, key)) << key;
  EXPECT_LT(bytes.find("destx"), bytes.find("destreached"));
  EXPECT_LT(bytes.find("vff"), bytes.find("Mode[0]"));

  auto& copy = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  ReportCapture warnings;
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  EXPECT_EQ(copy.destination, foe.position);
  EXPECT_FALSE(copy.destReached);
  EXPECT_EQ(copy.targetLoc, 4);
  EXPECT_TRUE(copy.vff);
  // The sequence restarts after "currentAction": with no sprite, parked.
  EXPECT_EQ(copy.currentAction, "Parked");
  EXPECT_EQ(copy.modes[0].displayName, "Cannon");
}

// A turret that claims its target as its own, as no turret does: its file
// carries the target embedded, the form of a damaged or hand-made file.
class ClaimingTurret : public VehicleWeapon {
 public:
  static ClaimingTurret& make() {
    return *static_cast<ClaimingTurret*>(finishCreate(new ClaimingTurret, true));
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    VehicleWeapon::getOwnedEntities(owned);
    owned.push_back(target);
  }
};

// A turret's target is never its own: an entity file that embeds one
// anyway makes no entity for the turret to turn to and fire at.
TEST(VehicleWeapon, AnEmbeddedTargetInItsFileGoes) {
  TurretScene scene;
  ClaimingTurret& writer = ClaimingTurret::make();
  writer.target = scene.items.item("Stray").handle;
  writer.destReached = false;
  const std::string bytes = item_test::taggedBytes(writer);
  ASSERT_TRUE(item_test::hasRecord(bytes, "target"));
  ASSERT_EQ(item_test::liveNamed(scene.items.world(), "Stray"), 1u);

  auto& copy = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  ReportCapture warnings;
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  EXPECT_TRUE(copy.target.isNull());
  EXPECT_EQ(item_test::liveNamed(scene.items.world(), "Stray"), 1u);
  EXPECT_FALSE(copy.destReached);

  // A file without the target leaves a live order and its target alone.
  item_test::RulesActor& foe = scene.targetAt(90.0f);
  foe.displayName = "Foe";
  copy.target = foe.handle;
  ASSERT_TRUE(item_test::readTagged(copy, item_test::taggedBytes(scene.turret)));
  EXPECT_EQ(copy.target, foe.handle);
  EXPECT_EQ(item_test::liveNamed(scene.items.world(), "Foe"), 1u);
}

// A rotation or a destination that is no number (a damaged saved game, an
// order at a point that is none) must not leave the turret turning for
// ever: a heading that is no number counts as 0, from which the turret
// turns to a real bearing and has a rotation again; a point that is no
// number cannot be faced, and the order ends with nothing fired at it.
TEST(VehicleWeapon, ATurnThatIsNoNumberEnds) {
  const float nan = std::nanf("");
  {
    SCOPED_TRACE("rotation");
    TurretScene scene;
    scene.turret.orientation = Matrix3(Vec3{nan, nan, nan}, Vec3{nan, nan, nan}, Vec3{nan, nan, nan});
    EXPECT_EQ(scene.turret.heading(), 0.0f);
    item_test::RulesActor& foe = scene.targetAt(92.0f);
    scene.turret.attack(foe.handle, "", false);
    EXPECT_FALSE(scene.turret.destReached);
    // 92 degrees at 5 a think.
    EXPECT_EQ(scene.turnFully().size() - 1, 19u);
    EXPECT_TRUE(scene.turret.destReached);
    EXPECT_NEAR(scene.turret.heading(), 92.0f * turretDegree, 1e-5f);
    EXPECT_EQ(scene.countCalls("checkFireLineTo 0"), 1u);
  }
  for (const Vec3 point : {Vec3{nan, 0.0f, 4.0f}, Vec3{3.0f, 0.0f, nan}}) {
    SCOPED_TRACE("destination");
    TurretScene scene;
    scene.turret.destination = point;
    scene.turret.destReached = false;
    scene.turret.vff = true;
    scene.turnFully();
    EXPECT_TRUE(scene.turret.destReached);
    EXPECT_FALSE(scene.turret.vff);
    EXPECT_EQ(scene.turret.heading(), 0.0f);
    EXPECT_EQ(scene.countCalls("checkFireLineAt"), 0u);
    EXPECT_TRUE(scene.turret.combatRecord.attacker.isNull());
  }
}

// Writing a saved game or an editor's look at the turret leaves the live
// turret as it was: only a read (or an edit) of its sequence name starts
// the sequence afresh.
TEST(VehicleWeapon, WritingOrDescribingTheTurretLeavesItsSequenceAlone) {
  TurretScene scene;
  VehicleWeapon& turret = scene.turret;
  turret.currentAction = "Attack";
  turret.sequenceDelay = 7;
  const std::string bytes = item_test::taggedBytes(turret);
  EXPECT_EQ(turret.currentAction, "Attack");
  EXPECT_EQ(turret.sequenceDelay, 7);
  EntityStream describing;
  describing.describe(turret, {}, 0, false);
  EXPECT_EQ(turret.currentAction, "Attack");
  EXPECT_EQ(turret.sequenceDelay, 7);

  // Read back, the sequence restarts: without a sprite, parked.
  auto& copy = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  ReportCapture warnings;
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  EXPECT_EQ(copy.currentAction, "Parked");
}

// The same order from the same seed, twice: the same turn, the same shot
// and the same generator state, byte for byte.
TEST(VehicleWeapon, TheSameOrderTwiceGivesTheSameState) {
  auto play = [] {
    TurretScene scene;
    scene.items.world().random.setSeed(77);
    item_test::RulesActor& foe = scene.targetAt(133.0f);
    scene.turret.attack(foe.handle, Tables::hitLocationName(1), true);
    scene.turnFully();
    scene.turret.onSequenceRelease(SequenceRelease{{3, 5, 7}});
    return std::make_pair(item_test::taggedBytes(scene.turret), scene.items.world().random.seed());
  };
  const auto first = play();
  const auto second = play();
  EXPECT_TRUE(first.first == second.first);
  EXPECT_EQ(first.second, second.second);
}

}  // namespace
