// The effects of the allies nearby, renewed every ten seconds by the
// think; the turret's arming; activation; and the small answers: the
// health key, the turn armour bonus, the barter container.

#include <gtest/gtest.h>

#include <functional>

#include "engine/file/string_file.h"
#include "game/entity/estream.h"
#include "game/entity/usable/switch.h"
#include "tests/game/entity/actor_care_fixture.h"
#include "tests/support/entity_fixtures.h"

namespace {

using namespace care_test;

std::vector<actor_test::SequenceLayout> turretSequences() {
  std::vector<actor_test::SequenceLayout> layouts = actor_test::standardSequences();
  layouts.push_back({"StandArming"});
  layouts.push_back({"StandUnarming"});
  return layouts;
}

class AlliesTest : public ::testing::Test {
 protected:
  AlliesTest() : w(turretSequences()), actor(careActor(w)) {}
  void moveTo(Actor& who, float x) {
    who.position.x = x;
    who.updateMapPosition();
  }

  CareTexts texts;
  rules_test::GameDataScope data;
  ActorWorld w;
  CareActor& actor;
};

// A leader (perk 80) 10 units away: perception +1 and armour class +10.
// Once it stands 21 units away the effect goes at the next check, at most
// ten seconds of game time later.
TEST_F(AlliesTest, ALeaderNearbyLendsItsEffectUntilItWalksAway) {
  CareActor& leader = careActor(w, Vec3{20.0f, 0.0f, 10.0f});
  setEffective(leader, &Attributes::perks, 80, 1);
  const std::int32_t perception = actor.attributes.effective.stats[Stats::perception];
  const std::int32_t armour = actor.attributes.effective.derived[Derived::armorClass];
  w.ticks(40);
  ASSERT_EQ(actor.leader, 1);
  EXPECT_EQ(actor.attributes.effective.stats[Stats::perception], perception + 1);
  EXPECT_EQ(actor.attributes.effective.derived[Derived::armorClass], armour + 10);
  // A later check with the leader still near changes nothing.
  w.ticks(150);
  EXPECT_EQ(actor.attributes.effective.stats[Stats::perception], perception + 1);

  moveTo(leader, 31.0f);
  const std::int64_t left = w.world().gameTime;
  for (int i = 0; i < 200 && actor.leader != 0; ++i) w.ticks(1);
  EXPECT_EQ(actor.leader, 0);
  EXPECT_LE(w.world().gameTime - left, 10000 + 70);
  EXPECT_EQ(actor.attributes.effective.stats[Stats::perception], perception);
  EXPECT_EQ(actor.attributes.effective.derived[Derived::armorClass], armour);
}

TEST_F(AlliesTest, TheDeadAndOtherPlayersActorsGiveNothing) {
  CareActor& dead = careActor(w, Vec3{12.0f, 0.0f, 10.0f});
  setEffective(dead, &Attributes::perks, 80, 1);
  dead.status.hitPoints = 0;
  CareActor& stranger = careActor(w, Vec3{14.0f, 0.0f, 10.0f}, 2);
  setEffective(stranger, &Attributes::perks, 80, 1);
  stranger.attributes.base.oTraits.flags[19] = true;
  stranger.attributes.recompute();
  actor.updateAllyEffects();
  EXPECT_EQ(actor.leader, 0);
  EXPECT_EQ(actor.allyTrait, 0);
  // The same trait in an ally of the player: perception -2.
  CareActor& friendly = careActor(w, Vec3{16.0f, 0.0f, 10.0f});
  friendly.attributes.base.oTraits.flags[19] = true;
  friendly.attributes.recompute();
  const std::int32_t perception = actor.attributes.effective.stats[Stats::perception];
  actor.updateAllyEffects();
  EXPECT_EQ(actor.allyTrait, 1);
  EXPECT_EQ(actor.attributes.effective.stats[Stats::perception], perception - 2);
}

// What the solitary and squad effects hang on stays false: the loner's
// bonus holds and the team player's never comes.
TEST_F(AlliesTest, ALonerHasItsBonusAndATeamPlayerNever) {
  setEffective(actor, &Attributes::perks, 78, 1);
  const std::int32_t sneak = actor.attributes.effective.skills[Skills::sneak];
  actor.updateAllyEffects();
  actor.updateAllyEffects();
  EXPECT_EQ(actor.loner, 1);
  EXPECT_EQ(actor.attributes.effective.skills[Skills::sneak], sneak + 10);
  CareActor& other = careActor(w, Vec3{30.0f, 0.0f, 30.0f});
  setEffective(other, &Attributes::perks, 79, 1);
  const std::int32_t theirs = other.attributes.effective.skills[Skills::sneak];
  other.updateAllyEffects();
  EXPECT_EQ(other.team, 0);
  EXPECT_EQ(other.attributes.effective.skills[Skills::sneak], theirs);
}

// A leader's effect in force goes at the next check once the leader is
// no ally nearby any more, however it went: killed, gone over to another
// player, taken off the map. The effect is taken off once: what it lent
// comes back exactly, and a later check takes nothing more.
TEST_F(AlliesTest, ALeadersEffectGoesWhenTheLeaderDiesChangesSidesOrIsRemoved) {
  const struct {
    const char* what;
    std::function<void(CareActor&)> leave;
  } cases[] = {
      {"killed", [](CareActor& leader) { leader.status.hitPoints = 0; }},
      {"gone over to another player", [](CareActor& leader) { leader.playerIndex = 2; }},
      {"taken off the map", [](CareActor& leader) { leader.takeOffMap(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CareActor& leader = careActor(w, Vec3{14.0f, 0.0f, 10.0f});
    setEffective(leader, &Attributes::perks, 80, 1);
    leader.attributes.base.oTraits.flags[19] = true;
    leader.attributes.recompute();
    const Attributes before = actor.attributes.effective;
    actor.updateAllyEffects();
    ASSERT_EQ(actor.leader, 1);
    ASSERT_EQ(actor.allyTrait, 1);
    EXPECT_EQ(actor.attributes.effective.stats[Stats::perception], before.stats[Stats::perception] + 1 - 2);
    c.leave(leader);
    for (int check = 0; check < 2; ++check) {
      actor.updateAllyEffects();
      EXPECT_EQ(actor.leader, 0);
      EXPECT_EQ(actor.allyTrait, 0);
      EXPECT_TRUE(actor.attributes.effective == before);
    }
    leader.destroy();
  }
}

// An actor saved with its allies' effects in force reads back with them and
// knows they are: the check after the leader has gone takes them off once,
// and the layers come back to what they were before any effect.
TEST_F(AlliesTest, EffectsInForceReadBackAndGoOnceAfterTheRead) {
  CareActor& leader = careActor(w, Vec3{14.0f, 0.0f, 10.0f});
  setEffective(leader, &Attributes::perks, 80, 1);
  setEffective(actor, &Attributes::perks, 78, 1);
  const Attributes before = actor.attributes.effective;
  actor.updateAllyEffects();
  ASSERT_EQ(actor.leader, 1);
  ASSERT_EQ(actor.loner, 1);
  const std::string bytes =
      entity_test::written([&](BOStream& out) { writeEntityFields(actor, out, false); });

  CareActor& copy = careActor(w, Vec3{60.0f, 0.0f, 60.0f});
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  EntityStream stream;
  ASSERT_TRUE(stream.readTagged(copy, in, false, false));
  // The layers a load works out from those it read.
  copy.attributes.recompute();
  EXPECT_EQ(copy.leader, 1);
  EXPECT_EQ(copy.loner, 1);
  EXPECT_TRUE(copy.attributes.effective == actor.attributes.effective);
  // The leader walks off: its effect goes, the loner's stays.
  moveTo(leader, 40.0f);
  for (int check = 0; check < 2; ++check) {
    copy.updateAllyEffects();
    EXPECT_EQ(copy.leader, 0);
    EXPECT_EQ(copy.loner, 1);
    EXPECT_EQ(copy.attributes.effective.stats[Stats::perception], before.stats[Stats::perception]);
    EXPECT_EQ(copy.attributes.effective.derived[Derived::armorClass], before.derived[Derived::armorClass]);
    EXPECT_EQ(copy.attributes.effective.skills[Skills::sneak], before.skills[Skills::sneak] + 10);
  }
}

class TurretSwitch : public Entity {
 public:
  bool isSwitch() override { return true; }
};

TEST_F(AlliesTest, ASwitchOrAScriptArmsAndDisarmsATurret) {
  actor.itemType = "GunTurret01";
  Entity& lever = *placeInWorld(w.world(), new TurretSwitch);
  actor.turretArmed = 1;
  const ActionResult used = actor.use(lever.handle, EntityHandle());
  EXPECT_EQ(used.flags, 0);
  EXPECT_EQ(used.thing, actor.handle);
  EXPECT_EQ(actor.turretArmed, 0);
  EXPECT_FALSE(actor.isActivated());
  EXPECT_EQ(actor.currentAction, ActorNames::Unarming);
  actor.setActivated(true);
  EXPECT_TRUE(actor.isActivated());
  EXPECT_EQ(actor.currentAction, ActorNames::Arming);
  // Already armed: nothing plays.
  actor.currentAction = ActorNames::Stand;
  actor.setActivated(true);
  EXPECT_EQ(actor.currentAction, ActorNames::Stand);
  // Anything but a switch, or an actor that is no turret, changes nothing.
  actor.use(actor.handle, EntityHandle());
  EXPECT_TRUE(actor.isActivated());
  actor.itemType = "KEZ";
  actor.use(lever.handle, EntityHandle());
  actor.setActivated(false);
  EXPECT_TRUE(actor.isActivated());
  lever.destroy();
}

// A real switch tagged with the turret: it passes its use on naming the
// character who pulled it as the user and itself as what the use is made
// with. Each pull flips the turret, where it used to stay as it was.
TEST_F(AlliesTest, APulledSwitchTaggedWithTheTurretArmsAndDisarmsIt) {
  actor.itemType = "GunTurret01";
  actor.turretArmed = 0;
  w.world().addTag("guns", actor.handle);
  CareActor& puller = careActor(w, Vec3{20.0f, 0.0f, 10.0f});
  auto& lever = *static_cast<Switch*>(Switch::classType.create(true));
  lever.tagName = "guns";
  lever.position = Vec3{20.5f, 0.0f, 10.0f};
  lever.updateMapPosition();
  lever.postLoad();
  for (const bool armed : {true, false}) {
    SCOPED_TRACE(armed);
    ASSERT_EQ(lever.use(puller.handle, lever.handle).flags, 0);
    EXPECT_EQ(actor.isActivated(), armed);
    EXPECT_EQ(actor.currentAction, armed ? ActorNames::Arming : ActorNames::Unarming);
  }
}

TEST_F(AlliesTest, KeptPointsBecomeTheTurnsArmour) {
  actor.status.actionPoints = 3.9f;
  actor.keepUnspentActionPoints();
  EXPECT_EQ(actor.attributes.modifiers.traits[Traits::bonusAC], 3);
  actor.clearTurnArmourBonus();
  EXPECT_EQ(actor.attributes.modifiers.traits[Traits::bonusAC], 0);
}

// 66 of 100 is 0.66 in double, which rounds to the float 0.66 itself.
TEST_F(AlliesTest, HealthKeys) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {100, "healthStatus0"}, {66, "healthStatus1"}, {65, "healthStatus2"}, {50, "healthStatus2"},
      {33, "healthStatus2"},  {1, "healthStatus3"},  {0, "healthStatus4"},  {-5, "healthStatus4"}};
  for (const auto& [hitPoints, key] : cases) {
    actor.status.hitPoints = hitPoints;
    EXPECT_EQ(actor.getHealthText(), String(key)) << hitPoints;
  }
}

TEST_F(AlliesTest, ANewBarterContainerDestroysTheOld) {
  Entity& first = *placeInWorld(w.world(), new Entity);
  Entity& second = *placeInWorld(w.world(), new Entity);
  actor.setBarterInventoryHandle(first.handle);
  EXPECT_EQ(actor.getBarterInventoryHandle(), first.handle);
  actor.setBarterInventoryHandle(second.handle);
  EXPECT_EQ(first.pendingRemoval, 1);
  EXPECT_EQ(second.pendingRemoval, 0);
  // A container already gone counts as none.
  second.destroy();
  actor.setBarterInventoryHandle(EntityHandle());
  EXPECT_FALSE(actor.getBarterInventoryHandle().isValid());
}

// The screen setting the container the actor already holds (a refresh)
// keeps it and what it holds: it is no previous container to destroy.
TEST_F(AlliesTest, TheSameBarterContainerSetAgainIsKept) {
  Entity& goods = *placeInWorld(w.world(), new Entity);
  actor.setBarterInventoryHandle(goods.handle);
  actor.setBarterInventoryHandle(goods.handle);
  EXPECT_EQ(goods.pendingRemoval, 0);
  EXPECT_TRUE(actor.getBarterInventoryHandle().isValid());
  EXPECT_EQ(actor.getBarterInventoryHandle(), goods.handle);
}

TEST_F(AlliesTest, ADeactivatedActorLeavesTheMapAndComesBack) {
  EXPECT_TRUE(actor.isActive());
  actor.deactivate();
  EXPECT_FALSE(actor.isActive());
  EXPECT_FALSE(actor.isFiled());
  EXPECT_TRUE(actor.isOnMap());
  actor.reactivate();
  EXPECT_TRUE(actor.isActive());
  EXPECT_TRUE(actor.isFiled());
}

TEST_F(AlliesTest, SmallAnswers) {
  EXPECT_FALSE(actor.canBarter());
  actor.isQuarterMasterFlag = 1;
  EXPECT_TRUE(actor.isQuarterMaster());
  EXPECT_TRUE(actor.canBarter());
  actor.isRecruitMasterFlag = 1;
  EXPECT_TRUE(actor.isRecruitMaster());
  actor.skillTarget = actor.handle;
  EXPECT_EQ(actor.getTrapHandle(), actor.handle);
  setEffective(actor, &Attributes::traits, Traits::experience, 0);
  EXPECT_EQ(actor.getExperienceLevel(), levelForExperience(0));
}

}  // namespace
