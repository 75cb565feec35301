// What the base Entity does itself: the Broken flag, the Trap link, the
// skill and item answers it builds from other operations, the inventory
// setters that must be overridden, removal, the class object and its flags,
// and the map searches reaching entities through their operations.

#include "game/entity/entity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/map/dir_search.h"
#include "engine/map/map_searches.h"
#include "game/entity/entity_class_flags.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_scene.h"
#include "tests/support/report_capture.h"

namespace {

// A plain Entity does not count as a trap, so the trap tests need a type that answers yes.
// isTrapped asks the linked entity through this virtual instead of trusting the link alone.
class TrapLike : public Entity {
 public:
  bool isTrap() override { return true; }
};

// An entity with a slot in the current World and its defaults.
template <typename E = Entity>
E& makeInWorld() {
  // Needs a live WorldScope, because theWorld is dereferenced here. Callers use the handle as soon
  // as this returns, and they leave the object to the World instead of deleting it.
  auto* entity = new E;
  theWorld->allocateEntity(entity);
  entity->initDefaults();
  return *entity;
}

// breakItem and repairItem return whether they changed the flag, not its new state. Starting
// whole, repair gives false, the first break true, the second break false, the next repair true
// and the last one false.
TEST(Entity, BreakingTwiceAndRepairingWhatIsWhole) {
  Entity item;
  EXPECT_FALSE(item.repairItem());
  EXPECT_FALSE(item.isBroken());
  EXPECT_TRUE(item.breakItem());
  EXPECT_FALSE(item.breakItem());
  EXPECT_TRUE(item.isBroken());
  EXPECT_TRUE(item.repairItem());
  EXPECT_FALSE(item.repairItem());
  EXPECT_FALSE(item.isBroken());
}

TEST(Entity, ADestroyedTrapNoLongerTrapsAndItsHandleIsCleared) {
  WorldScope scope;
  Entity& chest = makeInWorld();
  TrapLike& trap = makeInWorld<TrapLike>();
  EXPECT_TRUE(chest.setTrap(trap.handle));
  EXPECT_TRUE(chest.isTrapped());
  EntityHandleList owned;
  chest.getOwnedEntities(owned);
  EXPECT_EQ(owned, EntityHandleList{trap.handle});

  // The chest holds a handle, so destroying the trap does not touch the chest. The next isTrapped
  // call finds that the handle no longer resolves and nulls it, so the stale check has to come
  // before that call.
  trap.destroy();
  EXPECT_FALSE(chest.trap.isNull());  // stale, not yet resolved
  EXPECT_FALSE(chest.isTrapped());
  EXPECT_TRUE(chest.trap.isNull());
  owned.clear();
  chest.getOwnedEntities(owned);
  EXPECT_TRUE(owned.empty());
}

TEST(Entity, ATrapLinkToSomethingElseIsNoTrap) {
  WorldScope scope;
  Entity& chest = makeInWorld();
  Entity& rock = makeInWorld();
  // The linked entity is alive but is no trap, so isTrapped says no and still keeps the handle.
  // Only a link that no longer resolves is cleared.
  chest.setTrap(rock.handle);
  EXPECT_FALSE(chest.isTrapped());
  EXPECT_EQ(chest.trap, rock.handle);
}

TEST(Entity, ProvidesOnlyTheSkillNone) {
  Entity e;
  // The match is exact and case counts: "None" is provided while "none" is not.
  const std::pair<const char*, bool> cases[] = {
      {"None", true}, {"none", false}, {"", false}, {"lockpick", false}};
  for (const auto& [skill, provided] : cases) {
    SCOPED_TRACE(skill);
    EXPECT_EQ(e.providesSkill(skill), provided);
  }
}

TEST(Entity, HasItemAndHasItemTaggedCombineTheTwoAnswers) {
  struct Holder : Entity {
    bool equipped = false, contained = false, held = false, found = false;
    bool isEquipped(EntityHandle) override { return equipped; }
    bool containsItem(EntityHandle) override { return contained; }
    bool holdsItemTagged(const String&) override { return held; }
    bool findItemTagged(const String&) override { return found; }
  };
  // Walks all four combinations. With bits = 1 only equipped and held are set, with 2 only
  // contained and found, with 3 both pairs. Either source alone is enough for a yes, so the
  // expected answer is bits != 0.
  for (int bits = 0; bits < 4; ++bits) {
    SCOPED_TRACE(bits);
    Holder h;
    h.equipped = h.held = (bits & 1) != 0;
    h.contained = h.found = (bits & 2) != 0;
    EXPECT_EQ(h.hasItem(EntityHandle(1, 1)), bits != 0);
    EXPECT_EQ(h.hasItemTagged("key"), bits != 0);
  }
}

TEST(Entity, InventorySettersWarnAndDestroyWhatTheyWereGiven) {
  using Setter = void (Entity::*)(EntityHandle);
  const std::pair<const char*, Setter> setters[] = {
      {"setInventoryHandle", &Entity::setInventoryHandle},
      {"setBarterInventoryHandle", &Entity::setBarterInventoryHandle}};
  for (const auto& [name, setter] : setters) {
    SCOPED_TRACE(name);
    WorldScope scope;
    Entity& holder = makeInWorld();
    Entity& inventory = makeInWorld();
    EntityHandle handle = inventory.handle;
    // Capturing starts after both entities are made, so the count of 1 covers the setter call
    // alone.
    ReportCapture warnings;
    (holder.*setter)(handle);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.reports()[0].source, "game/entity/entity");
    EXPECT_NE(warnings.last().find("destroying inv"), std::string::npos);
    // Destruction is deferred: the object is marked and can still be read through the reference,
    // while its handle stops resolving at once.
    EXPECT_EQ(inventory.pendingRemoval, 1);
    EXPECT_FALSE(handle.isValid());
    EXPECT_TRUE(holder.getInventoryHandle().isNull());
  }
}

TEST(Entity, RemoveDestroysAndAnOffMapEntityStays) {
  WorldScope scope;
  Entity& e = makeInWorld();
  Entity& offMap = makeInWorld();
  // The flag has to be set before destroy is called, since destroy looks at it and leaves such an
  // entity unmarked with its handle valid.
  offMap.offMap = 1;
  e.remove("explode");
  offMap.destroy();
  EXPECT_EQ(e.pendingRemoval, 1);
  EXPECT_EQ(offMap.pendingRemoval, 0);
  EXPECT_TRUE(offMap.handle.isValid());
}

TEST(Entity, FacingOfAnotherEntity) {
  WorldScope scope;
  Entity& asker = makeInWorld();
  Entity& other = makeInWorld();
  // Row 2 of the orientation is the direction an entity faces. The asker keeps its own
  // orientation, so the answer can only come from the entity behind the handle.
  other.orientation.setRow(2, Vec3{0.6f, 0.0f, 0.8f});
  EXPECT_EQ(asker.getFacingOf(other.handle), (Vec3{0.6f, 0.0f, 0.8f}));
  // A stale handle answers for the null entity: the identity's facing.
  EntityHandle stale = other.handle;
  other.destroy();
  EXPECT_EQ(asker.getFacingOf(stale), (Vec3{0.0f, 0.0f, 1.0f}));
}

TEST(Entity, DefaultsResetTheNameButKeepTheTexts) {
  Entity e;
  e.displayName = "Crate";
  e.setInternalName("crate_a");
  e.breakItem();
  // Clears the Broken flag and puts back the internal name and class name, but leaves displayName.
  // No use action was set here, and getUseAction answers with the display name.
  e.initDefaults();
  EXPECT_TRUE(e.getInternalName() == "No Name");
  EXPECT_TRUE(e.getDisplayName() == "Crate");
  EXPECT_TRUE(e.getUseAction() == "Crate");
  EXPECT_FALSE(e.isBroken());
  EXPECT_TRUE(e.className == "Entity");
}

TEST(EntityClassType, CreatesEntitiesWithOrWithoutASlot) {
  WorldScope scope;
  Entity::ClassType& type = Entity::classType;
  EXPECT_TRUE(type.getName() == "Entity");
  EXPECT_EQ(type.getFlags(), EntityClassFlags::None);

  Entity* placed = type.create(true);
  EXPECT_TRUE(placed->handle.isValid());
  EXPECT_EQ(placed->handle.get(), placed);
  EXPECT_TRUE(placed->getInternalName() == "No Name");
  EXPECT_EQ(&placed->getClassType(), &type);

  // Without a slot there is no handle and the World does not know the object, so the caller owns
  // it and must delete it. The placed entity above is left to the World.
  Entity* loose = type.create(false);
  EXPECT_TRUE(loose->handle.isNull());
  EXPECT_EQ(loose->entryIndex, 0);
  delete loose;
}

TEST(EntityClassFlags, EveryClassOnceWithItsFlags) {
  std::set<std::string> names;
  for (const EntityClassFlagsRow& row : entityClassFlagsTable()) {
    // insert reports false for a name already in the set, so a class listed twice is named in the
    // failure.
    EXPECT_TRUE(names.insert(row.className).second) << row.className;
    // Only the AI brains carry the AI flag, and they are owned too.
    if (row.flags & EntityClassFlags::AI) {
      EXPECT_TRUE(row.flags & EntityClassFlags::Owned) << row.className;
    }
  }
  // The table must hold exactly 51 distinct names, so adding or removing a class means changing
  // this sum too.
  EXPECT_EQ(names.size(), 9u + 36u + 3u + 3u);
  // Flags are bits: 6 is 2 + 4, the Owned bit of "Inventory" and "Sneak" together with the AI bit.
  const std::pair<const char*, std::uint32_t> samples[] = {
      {"Entity", 0}, {"LinkHack", 0}, {"Actor", 1},    {"Weapon", 1},  {"Inventory", 2},
      {"Sneak", 2},  {"BaseAI", 6},   {"SentryAI", 6}, {"Unknown", 0},
  };
  for (const auto& [name, flags] : samples) EXPECT_EQ(entityClassFlags(name), flags) << name;
}

// The map's searches ask entities what they are through the operation
// table: an actor-like entity passes a block search, a door-like one is
// opened or not by the direction search.
class ActorLike : public Entity {
 public:
  bool isActor() override { return true; }
};

class DoorLike : public Entity {
 public:
  bool isDoor() override { return true; }
  bool isLocked() override { return locked; }
  bool isUsable() override { return usable; }
  bool locked = false;
  bool usable = true;
};

class FiledEntities {
 public:
  // The body runs before the members are destroyed, so scene.map still exists while the entities
  // are taken off it.
  ~FiledEntities() {
    for (Entity* e : filed) scene.map.removeObject(e);
  }
  void file(Entity& e, const MapBox& box) {
    e.box = box;
    scene.map.updateObject(&e, box);
    filed.push_back(&e);
  }
  MapScene scene;
  std::vector<Entity*> filed;
};

TEST(EntitySearches, ABlockSearchPassesActorsAndStopsAtOtherEntities) {
  ActorLike actor;
  Entity crate;
  FiledEntities map;  // takes them off the map before they go
  map.file(actor, MapBox{3, 0, 2, 5, 8, 6});
  map.file(crate, MapBox{20, 0, 2, 22, 8, 6});
  // The line runs along x at y = 4, z = 4, through both boxes. It meets the actor at x 3 to 5
  // first, which is counted and passed, then the crate at x 20 to 22, which ends the search.
  BlockSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  map.scene.map.search(search);
  EXPECT_EQ(search.passCount, 1);
  EXPECT_EQ(search.done, 1);
}

TEST(EntitySearches, TheDirectionSearchOpensUnlockedUsableDoors) {
  struct Case {
    bool locked, usable, openDoors;
    bool blocks;
  };
  // A door lets the walker through only when it is unlocked, usable and the search may open doors.
  // Each later row changes one of the three, and that alone makes it block.
  const Case cases[] = {{false, true, true, false},
                        {false, true, false, true},
                        {true, true, true, true},
                        {false, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locked << c.usable << c.openDoors);
    DoorLike door;
    FiledEntities map;
    const MapBox walker{100, 10, 100, 101, 11, 101};
    // The floor's top is at y = 10, where the walker's box begins, and the door fills the unit
    // cell next to the walker on the +x side.
    map.scene.place(MapBox{99, 9, 99, 102, 10, 102});
    door.locked = c.locked;
    door.usable = c.usable;
    map.file(door, MapBox{101, 10, 100, 102, 11, 101});
    DirSearch search(walker, nullptr, false, false, c.openDoors);
    map.scene.map.search(search);
    search.evaluate();
    EXPECT_EQ(search.cells[31].passable == 0, c.blocks);
  }
}

}  // namespace
