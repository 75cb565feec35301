// The entity table: allocation and growth, handles that go stale and reset
// themselves, deferred deletion and the reuse of freed entries.

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/entity.h"
#include "game/world/entity_handle.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

// Counts its deletions, so a test sees when the World deleted it.
class CountedEntity : public Entity {
 public:
  explicit CountedEntity(int* deleted) : deleted_(deleted) {}
  ~CountedEntity() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(EntityTable, AFreshWorldHoldsOnlyTheNullEntity) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(world.entities.size(), 1u);
  EXPECT_EQ(world.entities[0].entity, world.nullEntity);
  EXPECT_EQ(world.entities[0].serial, 0);
  EXPECT_EQ(world.freeEntry, 0);
  EXPECT_EQ(world.nullEntity->nullFlag, 1);
  EXPECT_EQ(world.nullEntity->offMap, 1);
  EXPECT_EQ(world.nullEntity->entryIndex, 0);

  // The null handle resolves to the null entity without counting as valid.
  EntityHandle none;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.get(), world.nullEntity);
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(EntityHandle::fromEntity(nullptr), EntityHandle());
}

TEST(EntityTable, GrowsTo1000ThenDoubles) {
  WorldScope scope;
  World& world = scope.world;
  std::vector<Entity*> made;
  auto* first = new Entity;
  world.allocateEntity(first);
  EXPECT_EQ(first->entryIndex, 1);
  EXPECT_EQ(world.entities.size(), 1000u);
  for (int i = 2; i < 1000; ++i) world.allocateEntity(new Entity);
  EXPECT_EQ(world.entities.size(), 1000u);
  auto* thousandth = new Entity;
  world.allocateEntity(thousandth);
  EXPECT_EQ(thousandth->entryIndex, 1000);
  EXPECT_EQ(world.entities.size(), 2000u);
  world.allocateEntity(nullptr);  // nothing
  EXPECT_EQ(world.freeEntry, 1001);
}

TEST(EntityTable, AFullTableIsAFatalError) {
  WorldScope scope;
  World& world = scope.world;
  for (std::size_t i = 1; i < World::maxEntities; ++i) world.allocateEntity(new Entity);
  EXPECT_EQ(world.entities.size(), World::maxEntities);
  EXPECT_EQ(world.entities.back().entity->entryIndex, World::maxEntities - 1);

  ReportCapture fatal(fatalErrorRecord);
  Entity extra;
  world.allocateEntity(&extra);
  ASSERT_EQ(fatal.count(), 1u);
  EXPECT_NE(fatal.last().find("Invalid entity allocation index"), std::string::npos);
  EXPECT_EQ(extra.entryIndex, 0);
  EXPECT_EQ(world.entities.size(), World::maxEntities);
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

TEST(EntityTable, TheNullEntityIsRestoredEveryTickAndNeverQueued) {
  WorldScope scope;
  World& world = scope.world;
  EntityHandle none;
  // What a stale handle wrote to the null entity does not outlast a tick.
  world.nullEntity->entryIndex = 77;
  world.nullEntity->pendingRemoval = 0;
  world.entities[0].serial = 5;
  world.runTick();
  EXPECT_EQ(world.nullEntity->entryIndex, 0);
  EXPECT_EQ(world.nullEntity->pendingRemoval, 1);
  EXPECT_EQ(world.entities[0].serial, 0);
  world.removeEntity(none);
  EXPECT_TRUE(world.removalQueue.empty());
}

TEST(EntityTable, ClearDeletesEveryEntityAndResetStartsOver) {
  int deleted = 0;
  {
    WorldScope scope;
    World& world = scope.world;
    for (int i = 0; i < 3; ++i) world.allocateEntity(new CountedEntity(&deleted));
    EntityHandle queued(world.entities[2].serial, 2);
    world.removeEntity(queued);
    world.clear();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(world.entities.empty());
    // Resolution still answers the null entity on an empty table.
    EntityHandle handle(0, 1);
    EXPECT_EQ(handle.get(), world.nullEntity);
    world.reset();
    EXPECT_EQ(world.entities.size(), 1u);
    world.allocateEntity(new CountedEntity(&deleted));
  }
  EXPECT_EQ(deleted, 4);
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
