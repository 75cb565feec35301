// The commands a player's sentry buttons and skill bar send, through the
// actor's dispatch to a real sentry brain and a real sneak marker: the
// sentry mode and accuracy reach the brain, and using the sneak skill,
// executed where it is given, makes the marker that then tests on game
// time.

#include <gtest/gtest.h>

#include "game/entity/ai/sentry_ai.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/player.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/report_capture.h"

namespace sentry_commands_test {

using namespace actor_test;
using C = CommandType;

SentryAI& guardWithSentry(Actor& actor) {
  actor.attached.get()->destroy();
  SentryAI* sentry = SentryAI::create(true);
  actor.setAttached(sentry->handle);
  sentry->setAttached(actor.handle);
  return *sentry;
}

TEST(SentryCommands, ModeAndAccuracyReachTheSentryThroughTheDispatch) {
  ActorWorld w;
  TestActor& actor = w.actor();
  SentryAI& sentry = guardWithSentry(actor);
  for (const std::uint32_t mode : {2u, 1u, 0u}) {
    actor.doAction(command(actor, C::SetSentryMode, mode));
    EXPECT_EQ(sentry.getSentryMode(), static_cast<std::int32_t>(mode));
  }
  for (const std::uint32_t accuracy : {70u, 5u}) {
    actor.doAction(command(actor, C::SetSentryAccuracy, accuracy));
    EXPECT_EQ(sentry.getSentryAccuracy(), static_cast<std::int32_t>(accuracy));
  }
  // Neither is an order that calls the sentry off.
  TestActor& enemy = w.actor(Vec3{20.0f, 0.0f, 20.0f}, 2);
  sentry.setSentryUserTarget(enemy.handle, "Head");
  actor.doAction(command(actor, C::SetSentryMode, 2));
  EXPECT_EQ(sentry.userTarget, enemy.handle);
  EXPECT_EQ(sentry.location, String("Head"));
}

// The sentry buttons set hold fire, guard and engage (0 to 2); mode 3 is a
// robot guard's, which the mission gives a computer side's guards and no
// player's button sets. Any other mode, and the robot's for a human
// player's member, comes from a hostile or broken peer: every peer drops
// that command whole with a warning, the sentry and the member's orders
// as they were.
TEST(SentryCommands, AModeNoPlayerSetsIsRefusedWhole) {
  const struct {
    const char* name;
    std::int32_t side;
    std::uint32_t mode;
    bool taken;
  } cases[] = {
      {"hold fire", Player::typeHuman, 0, true},
      {"guard", Player::typeHuman, 1, true},
      {"engage", Player::typeHuman, 2, true},
      {"a robot guard's mode for a human's member", Player::typeHuman, 3, false},
      {"past the modes", Player::typeHuman, 4, false},
      {"the largest value a command carries", Player::typeHuman, (1u << 29) - 1, false},
      {"a robot guard's mode for a computer side's guard", Player::typeAI, 3, true},
      {"past the modes for a computer side's guard", Player::typeAI, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    w.world().players[1].type = c.side;
    TestActor& actor = w.actor();
    SentryAI& sentry = guardWithSentry(actor);
    const std::int32_t before = c.mode == 1 ? 2 : 1;
    sentry.setSentryMode(before);
    Command walk = command(actor, C::Move);
    walk.x = 30.0f;
    walk.z = 30.0f;
    actor.queue = {QueuedCommand{walk, 0.0f}};
    ReportCapture warnings;
    actor.doAction(command(actor, C::SetSentryMode, c.mode));
    EXPECT_EQ(sentry.getSentryMode(), c.taken ? static_cast<std::int32_t>(c.mode) : before);
    EXPECT_EQ(warnings.countContaining("sentry mode"), c.taken ? 0u : 1u);
    // A refused command replaces nothing: the walk still waits.
    EXPECT_EQ(actor.queue.size(), c.taken ? 0u : 1u);
  }
}

TEST(SentryCommands, UsingTheSneakSkillMakesTheMarkerHere) {
  ActorWorld w;
  TestActor& actor = w.actor();
  SentryAI& sentry = guardWithSentry(actor);
  actor.attributes.effective.skills[Skills::sneak] = 60;
  TestActor& enemy = w.actor(Vec3{60.0f, 0.0f, 60.0f}, 2);
  sentry.setSentryUserTarget(enemy.handle, "");
  w.world().gameTime = 500;
  actor.doAction(command(actor, C::UseSkill, Skills::sneak));
  w.ticks(10);
  ASSERT_TRUE(actor.sneakLink.isValid());
  Entity* marker = actor.sneakLink.get();
  EXPECT_EQ(marker->getClassType().getName(), String("Sneak"));
  EXPECT_EQ(marker->attached, actor.handle);
  EXPECT_GT(marker->nextGameThink(), 500);
  // A skill used is the player's own order: the sentry lets go of its
  // target.
  EXPECT_TRUE(sentry.userTarget.isNull());
}

}  // namespace sentry_commands_test
