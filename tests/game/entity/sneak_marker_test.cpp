// The sneak marker's detection test against observers placed at the edges
// of their radii, range = B x facing x Q x D x movement x posture, worked
// by hand: perception 5 gives B = (5 + 4) x 3 = 27, sneak 60 against an
// observer's 20 gives Q = 80 / (60 - 10 + 100) = 80/150, full light gives
// D = (1 + 0.5) x 2/3 = 1, crouching 0.8; the near surface lies
// (2 + 2) x 0.0625 = 0.25 before the sneaker. Then its rhythm on game
// time and the reveal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/unusable/sneak.h"
#include "tests/game/entity/actor_fixture.h"

namespace sneak_marker_test {

using namespace actor_test;

// Hears what the observers' brains report.
class HeardLog : public Entity {
 public:
  static HeardLog& make() { return *static_cast<HeardLog*>(finishCreate(new HeardLog, true)); }
  void notifyEvent(const GameEvent& event) override { heard.push_back(event); }
  std::vector<GameEvent> heard;
};

// An observer's or the sneaker's brain: AI or a player's, its target and
// Controller set by the test; it logs the sneak reaction.
class MarkerBrain : public Entity {
 public:
  static MarkerBrain& attachTo(Actor& actor, bool ai) {
    auto& brain = *static_cast<MarkerBrain*>(finishCreate(new MarkerBrain, true));
    brain.ai = ai;
    replaceBrain(actor, brain);
    return brain;
  }
  bool isAI() override { return ai; }
  EntityHandle getCurrentTarget() override { return target; }
  EntityHandle getController() override { return controller; }
  void reactToSneak() override { ++reactions; }
  bool ai = true;
  EntityHandle target;
  EntityHandle controller;
  int reactions = 0;
};

// Player 1 (human, team 1) sneaks crouched at (10, 0, 10) in full light
// with sneak 60; player 2 (a computer side) and player 3 (a human side) are
// hostile to it.
struct MarkerScene {
  ActorWorld w;
  TestActor& sneaker;
  HeardLog& heard;
  MarkerBrain* sneakerBrain = nullptr;

  MarkerScene() : sneaker(w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1)), heard(HeardLog::make()) {
    World& world = w.world();
    world.players.resize(4);
    world.players[1].setTypeHuman();
    world.players[2].setTypeAI();
    world.players[3].setTypeHuman();
    for (std::int32_t p = 1; p <= 3; ++p) world.players[static_cast<std::size_t>(p)].team = p;
    for (std::int32_t p = 2; p <= 3; ++p) world.alignment[1][p] = world.alignment[p][1] = -10;
    sneaker.attributes.effective.skills[Skills::sneak] = 60;
    sneaker.posture = ActorNames::Crouch;
    world.players[1].squad.push_back(sneaker.handle);
    sneaker.lightCacheTick = world.tickCount;
    sneaker.lightCacheValue = 1.0f;
    sneakerBrain = &MarkerBrain::attachTo(sneaker, false);
  }
  // An observer of perception 5 and sneak 20, the distance east of the
  // sneaker's near surface, facing it (or facing straight away).
  TestActor& observer(float edgeDistance, std::int32_t player = 2, bool facingAway = false) {
    TestActor& o = w.actor(Vec3{10.0f + 0.25f + edgeDistance, 0.0f, 10.0f}, player);
    o.attributes.effective.stats[Stats::perception] = 5;
    o.attributes.effective.skills[Skills::sneak] = 20;
    o.orientation.setDirection(facingAway ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{-1.0f, 0.0f, 0.0f});
    MarkerBrain& brain = MarkerBrain::attachTo(o, player == 2);
    brain.controller = heard.handle;
    w.world().players[static_cast<std::size_t>(player)].squad.push_back(o.handle);
    return o;
  }
  Sneak& marker() {
    sneaker.setSneaking(true);
    return *static_cast<Sneak*>(sneaker.sneakLink.get());
  }
};

TEST(SneakMarker, DetectionAtTheEdgesOfTheRadius) {
  // Crouched and still: R = 27 x 80/150 x 0.8 = 11.52. Walking: x 1.5 =
  // 17.28. In a network game: 23.04. Facing away: 0 for an AI.
  struct Case {
    const char* what;
    float edgeDistance;
    std::int32_t player;
    bool facingAway;
    bool moving;
    bool network;
    bool hidden;
  };
  const Case cases[] = {
      {"just inside R", 11.47f, 2, false, false, false, false},
      {"just outside R", 11.57f, 2, false, false, false, true},
      {"walking, just inside", 17.23f, 2, false, true, false, false},
      {"walking, just outside", 17.33f, 2, false, true, false, true},
      {"network game, just inside 2R", 22.99f, 2, false, false, true, false},
      {"network game, just outside 2R", 23.09f, 2, false, false, true, true},
      {"an AI facing away, beside it", 1.0f, 2, true, false, false, true},
      {"a player's observer facing away", 11.47f, 3, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkerScene scene;
    TestActor& observer = scene.observer(c.edgeDistance, c.player, c.facingAway);
    if (c.moving) scene.sneaker.currentAction = ActorNames::Walk;
    scene.w.world().multiplayer = c.network ? 1 : 0;
    Sneak& marker = scene.marker();
    const std::uint32_t seed = scene.w.world().random.seed();
    EXPECT_EQ(marker.detect(), c.hidden);
    // No draw: every peer comes to the same answer.
    EXPECT_EQ(scene.w.world().random.seed(), seed);
    if (c.hidden) {
      EXPECT_TRUE(scene.heard.heard.empty());
    } else {
      ASSERT_EQ(scene.heard.heard.size(), 1u);
      const GameEvent& event = scene.heard.heard[0];
      EXPECT_EQ(event.name, String("hearCombat"));
      EXPECT_EQ(event.source, scene.sneaker.handle);
      EXPECT_EQ(event.subject, observer.handle);
      EXPECT_EQ(event.position, scene.sneaker.position);
    }
  }
}

TEST(SneakMarker, RevealedAtOnce) {
  struct Case {
    const char* what;
    void (*spoil)(MarkerScene&);
    bool hidden;
  };
  const Case cases[] = {
      {"nobody around", [](MarkerScene&) {}, true},
      {"no sneak skill, nobody around",
       [](MarkerScene& s) { s.sneaker.attributes.effective.skills[Skills::sneak] = 0; }, false},
      {"running", [](MarkerScene& s) { s.sneaker.currentAction = ActorNames::Run; }, false},
      {"running silently",
       [](MarkerScene& s) {
         s.sneaker.currentAction = ActorNames::Run;
         s.sneaker.attributes.effective.perks[Perks::silentRunning] = 1;
       },
       true},
      {"an observer already after it, out of sight",
       [](MarkerScene& s) {
         TestActor& o = s.observer(60.0f, 2, true);
         static_cast<MarkerBrain*>(o.attached.get())->target = s.sneaker.handle;
       },
       false},
      // 60 - 0.5 x 400 + 100 = -40: no range formula, it sees through.
      {"an observer whose skill outweighs the sneak",
       [](MarkerScene& s) {
         TestActor& o = s.observer(60.0f);
         o.attributes.effective.skills[Skills::sneak] = 400;
       },
       false},
      // Out cold where it stood (a sprite set without the fall leaves the
      // plain action): it sees nothing, not even the one it was after.
      {"an observer knocked out beside it",
       [](MarkerScene& s) {
         TestActor& o = s.observer(1.0f);
         o.unconscious = 1;
         static_cast<MarkerBrain*>(o.attached.get())->target = s.sneaker.handle;
       },
       true},
      // The scenery's characters watch every side, but a sneaker is no
      // observer of itself.
      {"a scenery character alone",
       [](MarkerScene& s) {
         EntityHandleList& squad = s.w.world().players[1].squad;
         squad.erase(std::find(squad.begin(), squad.end(), s.sneaker.handle));
         s.sneaker.playerIndex = 0;
         s.w.world().players[0].squad.push_back(s.sneaker.handle);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkerScene scene;
    c.spoil(scene);
    EXPECT_EQ(scene.marker().detect(), c.hidden);
  }
}

TEST(SneakMarker, TestsEveryFiveSecondsOfGameTimeAndRemovesItselfWhenRevealed) {
  MarkerScene scene;
  ReasonTexts reasons;
  World& world = scene.w.world();
  world.gameTime = 1000;
  Sneak& marker = scene.marker();
  EXPECT_EQ(marker.nextGameThink(), 1001);
  world.gameTime = 1001;
  marker.gameThink();
  EXPECT_EQ(marker.nextGameThink(), 6001);
  EXPECT_TRUE(scene.sneaker.isHidden());
  // Read back from a saved game it tests again at once.
  world.gameTime = 3000;
  marker.postLoad();
  EXPECT_EQ(marker.nextGameThink(), 3001);

  scene.sneaker.currentAction = ActorNames::Run;
  scene.w.listener.lines.clear();
  marker.gameThink();
  EXPECT_EQ(scene.w.listener.lines, std::vector<std::string>{"sneakRevealed"});
  EXPECT_EQ(scene.sneakerBrain->reactions, 1);
  EXPECT_EQ(marker.pendingRemoval, 1);
  EXPECT_FALSE(scene.sneaker.sneakLink.isValid());
  EXPECT_FALSE(scene.sneaker.isHidden());
}

TEST(SneakMarker, AMarkerReadBackThatItsActorDoesNotHoldGoesWithoutAWord) {
  // A damaged saved game may attach a marker to an actor whose sneak link
  // names none, or another: the actor is not sneaking on it, and the
  // marker must not reveal it. Its own marker stays.
  MarkerScene scene;
  ReasonTexts reasons;
  Sneak& own = scene.marker();
  Sneak* stray = Sneak::create();
  ASSERT_NE(stray, nullptr);
  stray->setAttached(scene.sneaker.handle);
  scene.sneaker.attributes.effective.skills[Skills::sneak] = 0;
  stray->postLoad();
  own.postLoad();
  EXPECT_EQ(stray->destroying, 1);
  EXPECT_EQ(own.destroying, 0);
  scene.sneaker.setSneaking(false);
  Sneak* after = Sneak::create();
  ASSERT_NE(after, nullptr);
  after->setAttached(scene.sneaker.handle);
  after->postLoad();
  EXPECT_EQ(after->destroying, 1);
  // Had either stayed, its test (skill 0) would reveal the actor.
  for (Sneak* marker : {stray, after})
    if (marker->destroying == 0) marker->gameThink();
  EXPECT_TRUE(scene.w.listener.lines.empty());
  EXPECT_EQ(scene.sneakerBrain->reactions, 0);
}

TEST(SneakMarker, AMarkerWithoutItsActorRevealsAndGoes) {
  MarkerScene scene;
  Sneak* marker = Sneak::create();
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->detect());
  marker->gameThink();
  EXPECT_EQ(marker->pendingRemoval, 1);
}

}  // namespace sneak_marker_test
