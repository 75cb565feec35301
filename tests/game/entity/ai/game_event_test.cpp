// Game events: the index and the warning of an unknown name, the game time,
// delivery through the null entity, and the weapon area search with its
// sphere, its box in map cells and its order of hits.

#include "game/entity/ai/game_event.h"

#include <gtest/gtest.h>

#include "engine/map/map_entity.h"
#include "game/entity/collectable/weapon.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace brain_test;

TEST(GameEvent, UnknownNamesWarnAndRaiseNothing) {
  BrainWorld bw;
  bw.bindAndCommand();
  bw.world().gameTime = 98765;
  ReportCapture warnings;
  const GameEvent seen("seeTarget", bw.actor->handle, bw.group->handle, Vec3{1, 2, 3}, 1.0f);
  EXPECT_EQ(seen.index, 0);
  EXPECT_EQ(seen.time, 98765);
  EXPECT_TRUE(warnings.empty());
  const GameEvent flee("ovverideFlee", EntityHandle(), EntityHandle(), Vec3{}, 1.0f);
  EXPECT_EQ(flee.index, 5);

  for (const char* name : {"SeeTarget", "overrideFlee", ""}) {
    SCOPED_TRACE(name);
    ReportCapture one;
    const GameEvent unknown(name, bw.actor->handle, bw.actor->handle, Vec3{}, 1.0f);
    EXPECT_EQ(unknown.index, -1);
    EXPECT_EQ(unknown.name, name);
    ASSERT_EQ(one.count(), 1u);
    EXPECT_EQ(one.last(),
              std::string("game/entity/ai/game-event(50): warning: Unknown event created: ") + name + "\n");
    // Delivered all the same, it raises nothing.
    std::vector<float> before;
    for (auto& line : bw.brain->demeanours) before.push_back(line->desire);
    bw.brain->notifyEvent(unknown);
    std::vector<float> after;
    for (auto& line : bw.brain->demeanours) after.push_back(line->desire);
    EXPECT_EQ(after, before);
  }
}

// Counts the events a Controller is handed.
class EventSink : public Entity {
 public:
  static EventSink& make() {
    auto* sink = new EventSink;
    theWorld->allocateEntity(sink);
    sink->initDefaults();
    return *sink;
  }
  void notifyEvent(const GameEvent& event) override { names.push_back(event.name.text()); }
  std::vector<std::string> names;
};

TEST(GameEvent, EventsGoThroughTheBrainsControllerOrNowhere) {
  BrainWorld bw;
  EventSink& sink = EventSink::make();
  ReportCapture quiet;
  const GameEvent hurt("tookDamage", bw.actor->handle, EntityHandle(), Vec3{}, 1.0f);
  // A brain without a Controller: the null entity takes the event.
  bw.actor->attached.get()->getController().get()->notifyEvent(hurt);
  EXPECT_TRUE(sink.names.empty());
  bw.brain->setController(sink.handle);
  bw.actor->attached.get()->getController().get()->notifyEvent(hurt);
  EXPECT_EQ(sink.names, std::vector<std::string>{"tookDamage"});
  // An actor without a brain: nothing either.
  BrainActor& lone = BrainActor::make();
  lone.onMap = false;
  lone.attached.get()->getController().get()->notifyEvent(hurt);
  EXPECT_EQ(sink.names.size(), 1u);
  // A Controller that has gone.
  sink.destroy();
  bw.actor->attached.get()->getController().get()->notifyEvent(hurt);
  EXPECT_FALSE(bw.brain->getController().isValid());
  lone.destroy();
}

// A placed thing the search can find.
class Crate : public Entity {
 public:
  static Crate& at(const Vec3& position) {
    auto* crate = new Crate;
    theWorld->allocateEntity(crate);
    crate->initDefaults();
    crate->position = position;
    const auto x = static_cast<std::int32_t>(position.x * 4.0f);
    const auto y = static_cast<std::int32_t>(position.y * 4.0f);
    const auto z = static_cast<std::int32_t>(position.z * 4.0f);
    crate->box = MapBox{x - 1, y, z - 1, x + 1, y + 4, z + 1};
    theWorld->mapManager().updateObject(crate, crate->box);
    return *crate;
  }
};

TEST(GameEvent, RadiusSearchSphereAndBox) {
  BrainWorld bw;
  BrainActor& shooter = *bw.actor;
  shooter.position = Vec3{10.0f, 1.0f, 10.0f};
  auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
  weapon->modes[0].enabled = true;
  weapon->modes[0].rangeClass = "Short";
  weapon->modes[0].maximumRange = 5.0f;
  weapon->damageRadius = 1.5f;
  shooter.activeItem = weapon->handle;
  struct Case {
    const char* name;
    const char* kind;
    Vec3 target;
    Vec3 centre;
    float radius;
    MapBox box;
  };
  // Radius r = 8 along +x for the other kinds; the box ends are (c ± r) x 4
  // truncated toward zero, with one cell added on the far side.
  const Case cases[] = {
      {"blast", "Radius", {-1.3f, 0.0f, 2.6f}, {-1.3f, 0.0f, 2.6f}, 1.5f, {-11, -6, 4, 1, 7, 17}},
      {"burst", "Burst", {30.0f, 1.0f, 10.0f}, {18.0f, 1.0f, 10.0f}, 8.0f, {40, -28, 8, 105, 37, 73}},
      {"spray at the shooter",
       "Spray",
       {10.0f, 1.0f, 10.0f},
       {10.0f, 1.0f, 10.0f},
       8.0f,
       {8, -28, 8, 73, 37, 73}},
      {"cone, case counts",
       "radius",
       {10.0f, 1.0f, 2.0f},
       {10.0f, 1.0f, 2.0f},
       8.0f,
       {8, -28, -24, 73, 37, 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SphereSearch s = GameEvent::radiusSearch(shooter.handle, weapon->handle, c.target, c.kind);
    EXPECT_FLOAT_EQ(s.centre.x, c.centre.x);
    EXPECT_FLOAT_EQ(s.centre.y, c.centre.y);
    EXPECT_FLOAT_EQ(s.centre.z, c.centre.z);
    EXPECT_FLOAT_EQ(s.radius, c.radius);
    EXPECT_EQ(s.box, c.box);
  }
  shooter.activeItem = EntityHandle();
  weapon->destroy();
}

TEST(GameEvent, RadiusSearchHitsAreOrderedFromTheAttacker) {
  BrainWorld bw;
  BrainActor& shooter = *bw.actor;
  shooter.position = Vec3{10.0f, 0.0f, 10.0f};
  auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
  weapon->damageRadius = 3.0f;
  // Around (20, 0, 10): a crate beside the centre but far from the
  // shooter, and one at the rim toward the shooter.
  Crate& beside = Crate::at({20.5f, 0.0f, 12.0f});
  Crate& rim = Crate::at({17.5f, 0.0f, 10.0f});
  Crate& outside = Crate::at({24.0f, 0.0f, 10.0f});
  const SphereSearch s =
      GameEvent::radiusSearch(shooter.handle, weapon->handle, {20.0f, 0.0f, 10.0f}, "Radius");
  std::vector<Entity*> hits;
  for (MapObjectCore* o : s.results) hits.push_back(dynamic_cast<Entity*>(MapEntity::fromObject(o)));
  EXPECT_EQ(hits, (std::vector<Entity*>{&rim, &beside}));
  (void)outside;
  weapon->destroy();
}

}  // namespace
