/*
 * Checks what the brain, sentry and Controller factories hand out, and how createGameEvent fills
 * in an event. Both tests open a WorldScope first, since a Controller needs a World to be made and
 * an event takes its time from one. Each also swaps a global for a while, theWorld in one and
 * gameData.events in the other.
 */
#include <gtest/gtest.h>

#include "game/core/game_data.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/entity_registry.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

TEST(AI, TheLeastBrainsAndControllerSayWhatTheyAre) {
  WorldScope scope;
  BaseAI* brain = BaseAI::createInWorld();
  SentryAI* sentry = SentryAI::create(true);
  Controller* controller = Controller::createInWorld();
  ASSERT_NE(controller, nullptr);
  // The casts give the braced list one element type, without which the loop would not compile.
  for (Entity* entity : {static_cast<Entity*>(brain), static_cast<Entity*>(sentry)})
    EXPECT_NE(entity->entryIndex, 0);
  // The brain is an AI; the sentry of a member the player commands is not.
  EXPECT_TRUE(brain->isAI());
  EXPECT_FALSE(sentry->isAI());
  EXPECT_FALSE(brain->isSentryAI());
  EXPECT_TRUE(sentry->isSentryAI());
  EXPECT_TRUE(controller->isController());
  EXPECT_EQ(controller->getControllerType(), "Stationary");
  EXPECT_EQ(controller->aggression, 10);
  EXPECT_EQ(controller->communication, 10);
  EXPECT_EQ(controller->mobility, 10);
  EXPECT_EQ(controller->playerIndex, -1);
  // The squad operations always answer true.
  EXPECT_TRUE(controller->updateMember(brain->handle));
  EXPECT_TRUE(controller->removeMember(brain->handle));
  // Two different values, so that a mix-up of mode and accuracy would show.
  sentry->setSentryMode(2);
  sentry->setSentryAccuracy(60);
  EXPECT_EQ(sentry->getSentryMode(), 2);
  EXPECT_EQ(sentry->getSentryAccuracy(), 60);

  // Made by name, as the entity files and the Entities section make them.
  for (const char* name : {"BaseAI", "SentryAI", "Controller"}) {
    SCOPED_TRACE(name);
    // A negative index means the name is not registered; the assertion stops it before the cast to
    // size_t turns it into a huge subscript.
    const std::int32_t k = findClassIndex(name);
    ASSERT_GE(k, 0);
    Entity* made = entityRegistry()[static_cast<std::size_t>(k)]->create(false);
    EXPECT_EQ(made->className, name);
    delete made;
  }
  // Without a World no Controller is made.
  World* world = theWorld;
  // The check below is an EXPECT, which does not return on failure, so the pointer is back before
  // the scope ends.
  theWorld = nullptr;
  EXPECT_EQ(Controller::createInWorld(), nullptr);
  theWorld = world;
}

TEST(AI, AGameEventNamesItsEventAndItsTime) {
  WorldScope scope;
  scope.world.gameTime = 123456;
  const std::vector<String> saved = gameData.events;
  // An event's index is its place in this list, so "hearCombat", the second entry, gets 1.
  gameData.events = {"seeTarget", "hearCombat", "tookDamage"};
  ReportCapture warnings;
  const GameEvent heard =
      createGameEvent("hearCombat", EntityHandle(1, 4), EntityHandle(2, 5), Vec3{1, 2, 3}, 1.0f);
  EXPECT_EQ(heard.index, 1);
  EXPECT_EQ(heard.name, "hearCombat");
  EXPECT_EQ(heard.source, EntityHandle(1, 4));
  EXPECT_EQ(heard.subject, EntityHandle(2, 5));
  EXPECT_EQ(heard.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(heard.value, 1.0f);
  EXPECT_EQ(heard.time, 123456);
  EXPECT_TRUE(warnings.empty());

  // Names match by exact case: the capital H finds no entry, which yields index -1 and one report.
  const GameEvent unknown = createGameEvent("HearCombat", EntityHandle(), EntityHandle(), Vec3{}, 1.0f);
  EXPECT_EQ(unknown.index, -1);
  // Asserted because the next line reads the first report.
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/entity/ai/game-event");
  EXPECT_NE(warnings.last().find("Unknown event created: HearCombat"), std::string::npos);
  EXPECT_EQ(GameEvent().index, -1);
  EXPECT_EQ(GameEvent().time, -1);
  gameData.events = saved;
}

}  // namespace
