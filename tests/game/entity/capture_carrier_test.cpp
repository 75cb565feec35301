// The capture game with real actors as carriers: whichever way the token
// leaves the carrier (he dies, is robbed while knocked out, drops it, puts
// it in his hand, hands it to a squad mate, is removed from the game or his
// player leaves), the flag lies where he stood with no carrier and no token
// left anywhere; a flag saved in his hands follows him after loading and
// falls where he dies; and the same carry saves the same bytes twice.

#include <gtest/gtest.h>

#include <string>

#include "game/entity/unusable/capture_item.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"

namespace {

using namespace actor_test;

// Player 0 plays team 1, player 1 team 2; the flag is team 2's.
struct CaptureActors {
  CaptureActors() {
    w.world().players.resize(2);
    w.world().players[0].team = 1;
    w.world().players[1].team = 2;
  }
  CaptureItem& flag(const Vec3& placed) {
    auto& made = *static_cast<CaptureItem*>(CaptureItem::classType.create(true));
    made.team = 2;
    made.position = placed;
    made.updateMapPosition();
    made.postLoad();
    return made;
  }
  // Tokens anywhere in the World, held or not.
  std::size_t tokens() {
    std::size_t n = 0;
    for (const auto& entry : w.world().entities)
      if (dynamic_cast<CaptureInvItem*>(entry.entity) != nullptr && entry.entity->pendingRemoval == 0) ++n;
    return n;
  }
  // The flag lying where it was left, no token anywhere.
  void expectLyingAt(const CaptureItem& flag, const Vec3& where) {
    EXPECT_EQ(flag.position, where);
    EXPECT_EQ(tokens(), 0u);
  }
  // The same, and anybody of the other side takes it up again there with a
  // token of its own.
  void expectRetakenAt(CaptureItem& flag, const Vec3& where) {
    expectLyingAt(flag, where);
    TestActor& second = w.actor(where, 0);
    EXPECT_EQ(flag.use(second.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(flag.attached, second.handle);
    EXPECT_EQ(tokens(), 1u);
  }
  ActorWorld w;
};

const Vec3 home{20, 0, 20};
const Vec3 away{30, 0, 30};

TEST(CaptureCarrier, ATokenThatLeavesItsCarrierLeavesTheFlagWhereHeStood) {
  struct Case {
    const char* name;
    void (*leave)(TestActor& carrier, EntityHandle token);
  };
  const Case cases[] = {
      {"dies", [](TestActor& c, EntityHandle) { c.kill(String()); }},
      {"robbed while knocked out",
       [](TestActor& c, EntityHandle token) {
         c.knockOut(0, true, false);
         EntityHandle taken;
         EXPECT_EQ(c.transferItem(token, taken, 1).flags, 0);
       }},
      {"drops it",
       [](TestActor& c, EntityHandle token) {
         EntityHandle dropped;
         EXPECT_EQ(c.dropItem(token, dropped, 1).flags, 0);
       }},
      {"takes it in hand",
       [](TestActor& c, EntityHandle token) {
         EntityHandle out;
         c.equipItem(token, out, Actor::hand1Slot);
         EXPECT_FALSE(c.getHandItem(Actor::hand1Slot).isValid());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureActors scene;
    CaptureItem& flag = scene.flag(home);
    TestActor& runner = scene.w.actor(home, 0);
    ASSERT_EQ(flag.use(runner.handle, EntityHandle()).flags, 0);
    ASSERT_EQ(scene.tokens(), 1u);
    runner.position = away;
    runner.updateMapPosition();
    scene.w.ticks(2);
    ASSERT_EQ(flag.position, away);
    c.leave(runner, flag.invObject);
    scene.w.ticks(2);
    EXPECT_TRUE(flag.attached.isNull());
    scene.expectLyingAt(flag, away);
    // Lying displaced, its own side sends it home.
    TestActor& defender = scene.w.actor(away, 1);
    EXPECT_EQ(flag.use(defender.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(flag.position, home);
  }
}

// A carrier taken out of the game with his inventory leaves the flag where
// he was; it is anybody's to take again, with a token of its own.
TEST(CaptureCarrier, AFlagOutlivesACarrierRemovedFromTheGame) {
  CaptureActors scene;
  CaptureItem& flag = scene.flag(home);
  TestActor& runner = scene.w.actor(home, 0);
  flag.use(runner.handle, EntityHandle());
  runner.position = away;
  runner.updateMapPosition();
  scene.w.ticks(2);
  runner.destroy();
  scene.w.ticks(2);
  scene.expectRetakenAt(flag, away);
}

TEST(CaptureCarrier, AFlagSavedInItsCarriersHandsFollowsHimAfterLoading) {
  std::string section;
  // The saved game's clock, which a load restores before the entities.
  double accumulated = 0.0;
  std::int32_t tickCount = 0;
  float tickTime = 0.0f;
  {
    CaptureActors saved;
    CaptureItem& flag = saved.flag(home);
    TestActor& runner = saved.w.actor(home, 0);
    flag.use(runner.handle, EntityHandle());
    saved.w.ticks(2);
    section = entity_test::entitiesSection(saved.w.world());
    accumulated = saved.w.world().accumulatedTime;
    tickCount = saved.w.world().tickCount;
    tickTime = saved.w.world().tickTime;
  }
  CaptureActors loaded;
  loaded.w.world().accumulatedTime = accumulated;
  loaded.w.world().tickCount = tickCount;
  loaded.w.world().tickTime = tickTime;
  loaded.w.world().singlePlayer = 1;
  ASSERT_TRUE(entity_test::readEntitiesSection(loaded.w.world(), section));
  loaded.w.world().postLoadEntities();
  CaptureItem* flag = nullptr;
  Actor* runner = nullptr;
  for (const auto& entry : loaded.w.world().entities) {
    if (auto* f = dynamic_cast<CaptureItem*>(entry.entity)) flag = f;
    if (auto* a = dynamic_cast<Actor*>(entry.entity)) runner = a;
  }
  ASSERT_NE(flag, nullptr);
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(flag->attached, runner->handle);
  EXPECT_EQ(flag->homePosition, home);
  EXPECT_EQ(loaded.tokens(), 1u);
  runner->position = away;
  runner->updateMapPosition();
  loaded.w.ticks(2);
  EXPECT_EQ(flag->position, away);
  runner->kill(String());
  loaded.w.ticks(2);
  EXPECT_TRUE(flag->attached.isNull());
  EXPECT_EQ(flag->position, away);
  EXPECT_EQ(loaded.tokens(), 0u);
}

// A token handed to a squad mate, by the carrier or taken by the mate,
// leaves the flag where the carrier stood: the token goes as it leaves
// his inventory, and the mate is left holding nothing (no token that no
// longer exists, no second token).
TEST(CaptureCarrier, ATokenHandedToASquadMateLeavesTheFlagWhereTheCarrierStood) {
  const bool puts[] = {true, false};
  for (const bool put : puts) {
    SCOPED_TRACE(put ? "the carrier hands it over" : "the mate takes it");
    CaptureActors scene;
    CaptureItem& flag = scene.flag(home);
    TestActor& runner = scene.w.actor(away, 0);
    TestActor& mate = scene.w.actor(Vec3{31, 0, 30}, 0);
    ASSERT_EQ(flag.use(runner.handle, EntityHandle()).flags, 0);
    scene.w.ticks(2);
    ASSERT_EQ(flag.position, away);
    TestActor& giver = put ? runner : mate;
    Command order = command(giver, put ? CommandType::PutItem : CommandType::TakeItem, 1);
    order.target = put ? mate.handle : runner.handle;
    order.item = flag.invObject;
    giver.doAction(order);
    scene.w.ticks(2);
    EXPECT_TRUE(flag.attached.isNull());
    scene.expectLyingAt(flag, away);
    EXPECT_TRUE(runner.getItems().empty());
    EXPECT_TRUE(mate.getItems().empty());
  }
}

// A carrier whose player leaves the game goes with his squad; the flag
// lies where he was, anybody's to take again with a token of its own.
TEST(CaptureCarrier, AFlagOutlivesACarrierWhosePlayerLeaves) {
  CaptureActors scene;
  scene.w.world().players.resize(3);
  scene.w.world().players[2].team = 1;
  CaptureItem& flag = scene.flag(home);
  TestActor& runner = scene.w.actor(away, 2);
  scene.w.world().players[2].squad.push_back(runner.handle);
  ASSERT_EQ(flag.use(runner.handle, EntityHandle()).flags, 0);
  scene.w.ticks(2);
  scene.w.world().dropPlayer(&scene.w.world().players[2]);
  scene.w.ticks(2);
  EXPECT_TRUE(flag.attached.isNull());
  scene.expectRetakenAt(flag, away);
}

// The same carry played twice saves the same bytes: nothing of the flag,
// its token or its carrier depends on more than the moves made.
TEST(CaptureCarrier, TheSameCarryPlayedTwiceSavesTheSameBytes) {
  auto play = [] {
    CaptureActors scene;
    CaptureItem& flag = scene.flag(home);
    TestActor& runner = scene.w.actor(home, 0);
    flag.use(runner.handle, EntityHandle());
    runner.position = away;
    runner.updateMapPosition();
    scene.w.ticks(3);
    return entity_test::entitiesSection(scene.w.world());
  };
  const std::string first = play();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, play());
}

}  // namespace
