// What the members of a computer side's squad tell their Controller: a hit
// on a member and the noise of a fight that a member hears reach the
// squad's Controller through the member's own brain, which the Controller
// bound to itself when the member joined.

#include <gtest/gtest.h>

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_combat;

// The squad's Controller: it binds a joining member's brain to itself and
// records the events its members send.
class SquadEars : public Controller {
 public:
  static SquadEars& make() { return *static_cast<SquadEars*>(finishCreate(new SquadEars, true)); }
  bool updateMember(EntityHandle member) override {
    member.get()->attached.get()->setController(handle);
    return true;
  }
  void notifyEvent(const GameEvent& event) override { events.push_back(event); }
  std::vector<GameEvent> events;
};

// The human side's gunner at (10, 0, 10) and two members of the computer
// side 2, run by its Controller, 4 and 6 units away.
struct SquadUnderController {
  SquadUnderController()
      : gunner(w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1)),
        target(w.actor(Vec3{14.0f, 0.0f, 10.0f}, 2)),
        mate(w.actor(Vec3{10.0f, 0.0f, 16.0f}, 2)),
        ears(SquadEars::make()) {
    gun = &w.arm(gunner);
    w.world().answers.lineOfSight = true;
    Player& side = w.world().players[2];
    side.controller.get()->destroy();
    side.controller = ears.handle;
    ears.playerIndex = 2;
    side.addMember(target.handle);
    side.addMember(mate.handle);
  }
  CombatMessage shotAtTarget(std::int32_t damage) {
    CombatMessage m;
    m.attacker = gunner.handle;
    m.target = target.handle;
    m.weapon = gun->handle;
    m.damage = damage;
    m.shots = damage > 0 ? 1 : 0;
    m.launchPoint = gunner.position;
    m.aimPoint = target.position;
    return m;
  }

  // First: it hears the World's last words too.
  ReportCapture warnings;
  CombatWorld w;
  TestActor& gunner;
  TestActor& target;
  TestActor& mate;
  SquadEars& ears;
  TestGun* gun = nullptr;
};

TEST(SquadController, TheMembersBrainsAnswerTheSquadsController) {
  SquadUnderController s;
  for (TestActor* member : {&s.target, &s.mate}) {
    Entity& brain = *member->attached.get();
    EXPECT_NE(dynamic_cast<BaseAI*>(&brain), nullptr);
    EXPECT_EQ(brain.getController(), s.ears.handle);
  }
  // The human side's brain answers none.
  EXPECT_TRUE(s.gunner.attached.get()->getController().isNull());
}

TEST(SquadController, AHitOnAMemberReachesTheController) {
  SquadUnderController s;
  CombatMessage hit = s.shotAtTarget(5);
  s.target.takeDamage(hit);
  EXPECT_EQ(s.target.status.hitPoints, 25);
  ASSERT_EQ(s.ears.events.size(), 1u);
  const GameEvent& hurt = s.ears.events[0];
  EXPECT_EQ(hurt.name, "tookDamage");
  EXPECT_EQ(hurt.source, s.target.handle);
  EXPECT_EQ(hurt.subject, s.gunner.handle);
  EXPECT_EQ(hurt.position, s.gunner.position);
  EXPECT_FLOAT_EQ(hurt.value, 1.0f);
}

TEST(SquadController, TheNoiseOfAFightReachesTheController) {
  SquadUnderController s;
  // The release's noise: both members see it and are enemies of the
  // gunner.
  CombatMessage shot = s.shotAtTarget(5);
  s.gunner.broadcastCombatNoise(shot);
  ASSERT_EQ(s.ears.events.size(), 2u);
  for (const GameEvent& heard : s.ears.events) {
    EXPECT_EQ(heard.name, "hearCombat");
    EXPECT_EQ(heard.subject, s.gunner.handle);
    EXPECT_EQ(heard.position, s.gunner.position);
  }
  EXPECT_TRUE((s.ears.events[0].source == s.target.handle && s.ears.events[1].source == s.mate.handle) ||
              (s.ears.events[0].source == s.mate.handle && s.ears.events[1].source == s.target.handle));
  // A missed target hears the shot go by.
  s.ears.events.clear();
  CombatMessage missed = s.shotAtTarget(0);
  s.target.hearCombat(missed);
  ASSERT_EQ(s.ears.events.size(), 1u);
  EXPECT_EQ(s.ears.events[0].name, "hearCombat");
  EXPECT_EQ(s.ears.events[0].source, s.target.handle);
  EXPECT_EQ(s.ears.events[0].subject, s.gunner.handle);
  EXPECT_EQ(s.ears.events[0].position, s.target.position);
}

}  // namespace
