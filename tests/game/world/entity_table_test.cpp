// The entity table: allocation and growth, handles that go stale and reset
// themselves, deferred deletion and the reuse of freed entries.

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/entity.h"
#include "game/world/entity_handle.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/fatal_throw.h"
#include "tests/support/report_capture.h"

namespace {

TEST(EntityTable, AFreshWorldHoldsOnlyTheNullEntity) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(world.entities.size(), 1u);
  EXPECT_EQ(world.entities[0].entity, world.nullEntity);
  EXPECT_EQ(world.entities[0].serial, 0);
  EXPECT_EQ(world.entities[0].nextFree, 0);
  EXPECT_EQ(world.freeEntry, 0);
  Entity& null = *world.nullEntity;
  EXPECT_EQ(null.nullFlag, 1);
  EXPECT_EQ(null.offMap, 1);
  EXPECT_EQ(null.entryIndex, 0);
  EXPECT_EQ(null.pendingRemoval, 1);
  EXPECT_EQ(null.className, "nullEntity");
  EXPECT_EQ(null.getInternalName(), "No Name");

  // The null handle resolves to the null entity without counting as valid.
  EntityHandle none;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.get(), world.nullEntity);
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(EntityHandle::fromEntity(nullptr), EntityHandle());
  world.allocateEntity(nullptr);  // nothing
  EXPECT_EQ(world.entities.size(), 1u);
}

// Growth: 1000 entries while the table has at most 500, then doubling, and
// never past the 65,535 entries whose count and indices fit 16 bits. A full
// table ends the program as a broken free list does.
TEST(EntityTable, GrowsTo1000ThenDoublesUpTo65535Entries) {
  WorldScope scope;
  World& world = scope.world;
  struct Step {
    std::size_t allocations;  // in all, when the table has grown to
    std::size_t size;
  };
  const Step steps[] = {{1, 1000},     {1000, 2000},   {2000, 4000},   {4000, 8000},
                        {8000, 16000}, {16000, 32000}, {32000, 64000}, {64000, 65535}};
  std::size_t made = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.size);
    while (made + 1 < step.allocations) {
      world.allocateEntity(new Entity);
      ++made;
    }
    EXPECT_LT(world.entities.size(), step.size);
    auto* entity = new Entity;
    world.allocateEntity(entity);
    ++made;
    EXPECT_EQ(world.entities.size(), step.size);
    // No entry was freed: the entries are taken in order.
    EXPECT_EQ(entity->entryIndex, step.allocations);
    EXPECT_EQ(world.freeEntry, step.allocations + 1 < step.size ? step.allocations + 1 : 0);
  }
  while (made + 1 < World::maxEntities) {
    world.allocateEntity(new Entity);
    ++made;
  }
  EXPECT_EQ(world.entities.size(), World::maxEntities);
  EXPECT_EQ(world.entities.back().entity->entryIndex, World::maxEntities - 1);
  EXPECT_EQ(world.freeEntry, 0);

  // A full table refuses the entity with a warning; the program goes on and
  // the table is as it was.
  FatalThrow fatal;
  ReportCapture warnings;
  Entity extra;
  EXPECT_FALSE(world.allocateEntity(&extra));
  EXPECT_EQ(extra.entryIndex, 0);
  EXPECT_EQ(world.entities.size(), World::maxEntities);
  EXPECT_EQ(world.freeEntry, 0);
  EXPECT_EQ(world.refusedEntities, 1u);
  ASSERT_EQ(warnings.texts().size(), 1u);
  EXPECT_NE(warnings.texts()[0].find("The entity table is full (65535 entries): Entity not made"),
            std::string::npos)
      << warnings.texts()[0];
  // An entry freed is taken again.
  EntityHandle last(world.entities.back().serial, static_cast<std::uint16_t>(World::maxEntities - 1));
  world.removeEntity(last);
  world.drainRemovalQueue();
  auto* again = new Entity;
  EXPECT_TRUE(world.allocateEntity(again));
  EXPECT_EQ(again->entryIndex, World::maxEntities - 1);

  // The fillers are the test's own, not a mission's leak: given back, the
  // World's end reports none of them.
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    EntityHandle filler(world.entities[i].serial, static_cast<std::uint16_t>(i));
    world.removeEntity(filler);
  }
  world.drainRemovalQueue();
}

// Making an entity through its class on a full table gives no entity and
// leaves nothing behind.
TEST(EntityTable, CreatingThroughAClassOnAFullTableGivesNoEntity) {
  WorldScope scope;
  World& world = scope.world;
  FatalThrow fatal;
  FullEntityTable full(world);
  ReportCapture warnings;
  EXPECT_EQ(Entity::classType.create(true), nullptr);
  EXPECT_EQ(world.refusedEntities, 1u);
  EXPECT_EQ(world.entities.size(), World::maxEntities);
  EXPECT_EQ(world.freeEntry, 0);
  // Outside the World nothing is refused.
  Entity* loose = Entity::classType.create(false);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->entryIndex, 0);
  delete loose;
}

// A free list that names an entry in use (a damaged saved game) ends the
// program before anything is overwritten; so does one that points outside
// the table.
TEST(EntityTable, AllocationIntoALiveOrMissingEntryIsFatal) {
  WorldScope scope;
  World& world = scope.world;
  auto* live = new Entity;
  world.allocateEntity(live);
  const EntityHandle handle = EntityHandle::fromEntity(live);
  FatalThrow fatal;
  for (std::uint16_t head : {std::uint16_t{1}, std::uint16_t{5000}}) {
    SCOPED_TRACE(head);
    world.freeEntry = head;
    Entity intruder;
    EXPECT_THROW(world.allocateEntity(&intruder), FatalReport);
    EXPECT_EQ(intruder.entryIndex, 0);
    EXPECT_EQ(world.entities[1].entity, live);
    EntityHandle copy = handle;
    EXPECT_EQ(copy.get(), live);
  }
  world.freeEntry = 2;
}

TEST(EntityTable, RemovalMakesHandlesStaleAndDeletesAtTheDrain) {
  WorldScope scope;
  World& world = scope.world;
  int deleted = 0;
  auto* entity = new CountedEntity(&deleted);
  world.allocateEntity(entity);
  EntityHandle handle = EntityHandle::fromEntity(entity);
  EntityHandle copy = handle;
  EXPECT_TRUE(handle.isValid());
  EXPECT_EQ(handle.get(), entity);
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], handle);

  world.removeEntity(handle);
  EXPECT_EQ(world.removalQueue.size(), 1u);
  EXPECT_EQ(entity->pendingRemoval, 1);
  // Stale at once, the object alive until the drain; removal leaves the
  // handle it was given as it was.
  EXPECT_EQ(handle.index, entity->entryIndex);
  EXPECT_FALSE(copy.isValid());
  EXPECT_EQ(deleted, 0);
  // Resolving a stale handle gives the null entity and resets the handle.
  EXPECT_EQ(copy.get(), world.nullEntity);
  EXPECT_EQ(copy, EntityHandle());

  // A second removal queues nothing; neither does a stale handle.
  EntityHandle again(static_cast<std::int16_t>(world.entities[1].serial), 1);
  world.removeEntity(again);
  world.removeEntity(handle);
  EXPECT_EQ(world.removalQueue.size(), 1u);

  world.drainRemovalQueue();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(world.removalQueue.empty());
  EXPECT_EQ(world.entities[1].entity, world.nullEntity);
  // Two serial steps per removal: no handle taken before matches.
  EXPECT_EQ(world.entities[1].serial, 2);
  world.getAllEntities(all);
  EXPECT_EQ(all.size(), 1u);
}

TEST(EntityTable, TheLastFreedEntryIsReusedFirst) {
  WorldScope scope;
  World& world = scope.world;
  std::vector<Entity*> made(4);
  for (Entity*& e : made) {
    e = new Entity;
    world.allocateEntity(e);
  }
  EntityHandle old2 = EntityHandle::fromEntity(made[1]);
  EntityHandle old3 = EntityHandle::fromEntity(made[2]);
  EntityHandle h2 = old2;
  EntityHandle h3 = old3;
  world.removeEntity(h2);
  world.removeEntity(h3);
  world.drainRemovalQueue();

  auto* reuse3 = new Entity;
  auto* reuse2 = new Entity;
  world.allocateEntity(reuse3);
  world.allocateEntity(reuse2);
  EXPECT_EQ(reuse3->entryIndex, 3);
  EXPECT_EQ(reuse2->entryIndex, 2);
  // The old handles name the reused entries but never the new entities.
  EXPECT_FALSE(old2.isValid());
  EXPECT_EQ(old3.get(), world.nullEntity);
  EXPECT_EQ(EntityHandle::fromEntity(reuse3).get(), reuse3);
}

TEST(EntityTable, TheNullEntityIsRestoredAndNeverQueued) {
  WorldScope scope;
  World& world = scope.world;
  EntityHandle none;
  // What a stale handle wrote to the null entity does not outlast the
  // restore that follows every tick.
  Entity& null = *world.nullEntity;
  null.entryIndex = 77;
  null.pendingRemoval = 0;
  null.className = "Scribbled";
  null.setInternalName("scribbled");
  null.setNextEngineThink(3.0f);
  world.entities[0].serial = 5;
  world.entities[0].nextFree = 9;
  world.resetNullEntity();
  EXPECT_EQ(null.entryIndex, 0);
  EXPECT_EQ(null.pendingRemoval, 1);
  EXPECT_EQ(null.className, "nullEntity");
  EXPECT_EQ(null.getInternalName(), "No Name");
  EXPECT_EQ(null.nextEngineThink(), 0.0f);
  EXPECT_EQ(world.entities[0].serial, 0);
  EXPECT_EQ(world.entities[0].nextFree, 0);
  world.removeEntity(none);
  EXPECT_TRUE(world.removalQueue.empty());
}

// Destroys what it owns before itself, as entities owning an inventory do.
class OwnerEntity : public CountedEntity {
 public:
  using CountedEntity::CountedEntity;
  void destroy() override {
    owned.get()->destroy();
    Entity::destroy();
  }
  EntityHandle owned;
};

// A stack of items, counted as such by the leak report.
class StackEntity : public CountedEntity {
 public:
  using CountedEntity::CountedEntity;
  std::int32_t getCount() override { return count; }
  std::int32_t count = 1;
};

// The sweep at mission end: entities on the map go first with what they
// own; every other entity is reported as a leak and deleted too, and the
// table is left empty until the next reset.
TEST(EntityTable, TheLeakSweepDestroysEverythingAndReportsWhatNothingOwned) {
  int deleted = 0;
  WorldScope scope;
  World& world = scope.world;
  auto* owner = new OwnerEntity(&deleted);
  auto* stack = new StackEntity(&deleted);
  auto* single = new StackEntity(&deleted);
  auto* owned = new CountedEntity(&deleted);
  auto* offMap = new CountedEntity(&deleted);
  auto* queued = new CountedEntity(&deleted);
  // The owned entity lies before its owner: the owner takes it along all
  // the same.
  for (Entity* e : std::initializer_list<Entity*>{owned, stack, owner, single, offMap, queued})
    placeInWorld(world, e);
  owner->filedBox.x1 = 1;  // filed in the map
  owner->owned = EntityHandle::fromEntity(owned);
  stack->count = 12;
  stack->className = "Collectable";
  stack->displayName = "Rounds";
  single->className = "Collectable";
  single->displayName = "Knife";
  offMap->offMap = 1;  // refuses to be destroyed
  offMap->displayName = "Marker";
  EntityHandle queuedHandle = EntityHandle::fromEntity(queued);
  world.removeEntity(queuedHandle);

  ReportCapture warnings;
  world.clear();
  EXPECT_EQ(deleted, 6);
  EXPECT_TRUE(world.entities.empty());
  EXPECT_TRUE(world.removalQueue.empty());
  EXPECT_EQ(world.freeEntry, 0);
  std::vector<std::string> leaks;
  for (const auto& report : warnings.reports()) {
    EXPECT_EQ(report.source, "game/world/world");
    EXPECT_EQ(report.line, 910);
    leaks.push_back(report.text.substr(report.text.find("Leak")));
  }
  EXPECT_EQ(leaks,
            (std::vector<std::string>{"Leak: 12 x <Collectable> Rounds\n", "Leak: 1 x <Collectable> Knife\n",
                                      "Leak: 1 x <Entity> Marker\n"}));

  // Resolution still answers the null entity on the empty table; a reset
  // rebuilds entry 0.
  EntityHandle handle(0, 1);
  EXPECT_EQ(handle.get(), world.nullEntity);
  world.reset();
  EXPECT_EQ(world.entities.size(), 1u);
  world.allocateEntity(new CountedEntity(&deleted));
  EXPECT_EQ(world.entities[1].entity->entryIndex, 1);
}

TEST(EntityTable, APlayersControllerGoesWithThePlayerAndIsNoLeak) {
  int deleted = 0;
  WorldScope scope;
  World& world = scope.world;
  // A computer player's controller is never filed in the map.
  auto* controller = new CountedEntity(&deleted);
  placeInWorld(world, controller);
  controller->offMap = 1;
  ASSERT_FALSE(world.players.empty());
  world.players.back().controller = EntityHandle::fromEntity(controller);

  ReportCapture warnings;
  world.clear();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(world.entities.empty());
  EXPECT_FALSE(world.players.back().controller.isValid());
  for (const auto& report : warnings.reports())
    EXPECT_EQ(report.text.find("Leak"), std::string::npos) << report.text;
}

TEST(EntityTable, HandlesWithoutAWorldResolveToANullEntity) {
  World* saved = theWorld;
  theWorld = nullptr;
  EntityHandle handle(3, 9);
  Entity* entity = handle.get();
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->nullFlag, 1);
  EXPECT_EQ(handle, EntityHandle());
  EXPECT_FALSE(EntityHandle(3, 9).isValid());
  theWorld = saved;
}

}  // namespace
