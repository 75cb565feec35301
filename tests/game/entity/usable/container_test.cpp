// The container: use, keys, the opening cycle and the loot screen,
// lockpicking, weight, the item operations, the sounds of every code and
// the owned inventory and trap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/math/random.h"
#include "game/core/attributes.h"
#include "game/entity/collectable/generic_item.h"
#include "game/entity/collectable/inventory.h"
#include "tests/game/entity/usable/container_fixture.h"
#include "tests/support/report_capture.h"

namespace container_test {
namespace {

using Loot = std::pair<EntityHandle, EntityHandle>;

TEST(Container, UseByANonActorOrFromOutOfReachIsRefused) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& user = w.user();
  auto& stranger = w.plain<door_test::KeyDouble>();
  EXPECT_EQ(chest.use(stranger.handle, EntityHandle()).flags, ActionResult::InvalidTarget);
  user.reaches = false;
  const ActionResult far = chest.use(user.handle, EntityHandle());
  EXPECT_EQ(far.flags, ActionResult::BadReachRange);
  EXPECT_EQ(far.thing, chest.handle);
  EXPECT_EQ(chest.state, String("Closed"));
  EXPECT_TRUE(chest.heard.empty());
}

// An always-open container shows its contents at once: the loot screen,
// the user keeps its turn, the search sound on the container's channel;
// no sequence, no state change, and every lockpick attempt does nothing.
TEST(Container, AlwaysOpenLootsAtOnceAndIgnoresLockpicks) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& user = w.user();
  chest.alwaysOpen = true;
  chest.locked = true;
  chest.lockable = true;
  const ActionResult r = chest.use(user.handle, EntityHandle());
  EXPECT_EQ(r.flags, 0);
  EXPECT_TRUE(r.key.isEmpty());
  EXPECT_EQ(w.listener.loots, (std::vector<Loot>{{user.handle, chest.handle}}));
  EXPECT_EQ(user.keepTurn, 1);
  EXPECT_EQ(chest.heard, (std::vector<HeardSound>{{chest.handle.index, "sound/Search.wav"}}));
  EXPECT_EQ(chest.state, String("Closed"));
  EXPECT_EQ(chest.sequenceName, String("Closed"));
  for (const char* skill : {"lockpick", "repair"}) {
    SCOPED_TRACE(skill);
    const Random before = w.world().random;
    EXPECT_EQ(chest.applySkill(skill, user.handle, EntityHandle()).flags, ActionResult::DoesNothing);
    EXPECT_EQ(w.world().random.draw(), Random(before).draw());
    EXPECT_TRUE(chest.locked);
  }
}

// A locked, closed container: the key in the backpack or a hand unlocks
// it and starts it opening in the same use; without the key it rattles
// and fails; without a tag no key helps, and that is no failure.
TEST(Container, KeysUnlockAndOpenInOneUse) {
  struct Case {
    const char* name;
    const char* tag;
    const char* carried;
    const char* held;
    std::int32_t flags;
    const char* key;
    const char* state;
    const char* sound;
  };
  const Case cases[] = {
      {"key in the backpack", "vault", "vault", "", 0, "nowUnlocked", "Opening", "sound/lockUnlocked.wav"},
      {"key in a hand", "vault", "", "vault", 0, "nowUnlocked", "Opening", "sound/lockUnlocked.wav"},
      {"another key", "vault", "shed", "", 1, "isLocked", "Closed", "sound/lockRattle.wav"},
      {"no tag", "", "", "", 0, "isLocked", "Closed", "sound/lockRattle.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerWorld w;
    auto& chest = w.container(c.tag);
    auto& user = w.user();
    user.carried = c.carried;
    user.held = c.held;
    chest.locked = true;
    const ActionResult r = chest.use(user.handle, EntityHandle());
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.key, String(c.key));
    EXPECT_EQ(r.thing, chest.handle);
    EXPECT_EQ(chest.state, String(c.state));
    EXPECT_EQ(chest.heard, (std::vector<HeardSound>{{0, c.sound}}));
    const bool opening = std::string(c.state) == "Opening";
    EXPECT_EQ(chest.locked, !opening);
    EXPECT_EQ(chest.pendingLooter, opening ? user.handle : EntityHandle());
    EXPECT_EQ(user.keepTurn, opening ? 1 : 0);
  }
}

// The cycle: opening ends open and activated with the loot screen for the
// user who opened it; a use closes it; uses while it moves do nothing; the
// looter is cleared at the end of every sequence.
TEST(Container, OpensForItsLooterClosesAndIgnoresUsesWhileMoving) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& user = w.user();
  ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(chest.sequenceName, String("Opening"));
  EXPECT_FALSE(chest.open);
  EXPECT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(chest.state, String("Opening"));
  EXPECT_TRUE(w.listener.loots.empty());

  user.keepTurn = 0;
  chest.onSequenceEnd();
  EXPECT_TRUE(chest.open);
  EXPECT_TRUE(chest.isActivated());
  EXPECT_EQ(chest.getCurrentAction(), String("Opened"));
  EXPECT_EQ(chest.sequenceName, String("Opened"));
  EXPECT_EQ(w.listener.loots, (std::vector<Loot>{{user.handle, chest.handle}}));
  EXPECT_EQ(user.keepTurn, 1);
  EXPECT_TRUE(chest.pendingLooter.isNull());

  // Closing comes before the lock: an open locked container still closes.
  chest.locked = true;
  EXPECT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(chest.state, String("Closing"));
  EXPECT_FALSE(chest.open);
  EXPECT_FALSE(chest.isActivated());
  const ActionResult moving = chest.use(user.handle, EntityHandle());
  EXPECT_EQ(moving.flags, 0);
  EXPECT_EQ(moving.key, String("isLocked"));
  EXPECT_EQ(chest.state, String("Closing"));
  chest.onSequenceEnd();
  EXPECT_EQ(chest.state, String("Closed"));
  EXPECT_EQ(w.listener.loots.size(), 1u);
  // The end of a sequence in a resting state changes nothing.
  chest.onSequenceEnd();
  EXPECT_EQ(chest.state, String("Closed"));
}

// Its contents are within reach from the end of opening to the start of
// closing, and always when it never closes; the lock plays no part.
TEST(Container, StandsOpenFromTheEndOfOpeningToTheStartOfClosing) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& user = w.user();
  EXPECT_FALSE(chest.isOpen());
  ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_FALSE(chest.isOpen());
  chest.onSequenceEnd();
  EXPECT_TRUE(chest.isOpen());
  chest.locked = true;
  EXPECT_TRUE(chest.isOpen());
  ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(chest.state, String("Closing"));
  EXPECT_FALSE(chest.isOpen());
  chest.onSequenceEnd();
  EXPECT_FALSE(chest.isOpen());
  chest.alwaysOpen = true;
  EXPECT_EQ(chest.state, String("Closed"));
  EXPECT_TRUE(chest.isOpen());
}

// Scripts open and close whatever the lock and record no looter.
TEST(Container, SetActivatedFollowsTheStatesAndOpensForNobody) {
  ContainerWorld w;
  auto& chest = w.container();
  chest.locked = true;
  chest.setActivated(false);
  EXPECT_EQ(chest.state, String("Closed"));
  EXPECT_EQ(chest.sequenceName, String("Closed"));
  chest.setActivated(true);
  EXPECT_EQ(chest.state, String("Opening"));
  chest.setActivated(true);
  EXPECT_EQ(chest.state, String("Opening"));
  chest.onSequenceEnd();
  EXPECT_TRUE(chest.open);
  EXPECT_TRUE(chest.isActivated());
  EXPECT_TRUE(w.listener.loots.empty());
  chest.setActivated(false);
  EXPECT_EQ(chest.state, String("Closing"));
  EXPECT_FALSE(chest.open);
  EXPECT_FALSE(chest.isActivated());
  chest.setActivated(true);
  EXPECT_EQ(chest.state, String("Opening"));
  EXPECT_TRUE(chest.locked);
  // Only the four state names are states.
  EXPECT_FALSE(chest.setState("Death"));
  EXPECT_EQ(chest.state, String("Opening"));
}

// A container whose sprite lacks the sequences of its moves (a crate drawn
// in one picture, or no sprite at all) has no end to wait for: each move
// finishes as it starts, the looter gets the loot screen, and the
// container goes on working both ways instead of staying "Opening".
TEST(Container, MovesWithoutTheirSequencesFinishAtOnce) {
  constexpr const char* crateSprite = "sprites/usable/test_crate.spr";
  for (const char* sprite : {crateSprite, ""}) {
    SCOPED_TRACE(sprite);
    ContainerWorld w;
    w.tree.write(crateSprite, sequenceSpriteBytes(crateSprite, {"default", "Closed"}));
    auto& chest = w.container();
    chest.setSprite(sprite);
    auto& user = w.user();
    ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(chest.state, String("Opened"));
    EXPECT_TRUE(chest.open);
    EXPECT_TRUE(chest.isActivated());
    EXPECT_EQ(w.listener.loots, (std::vector<Loot>{{user.handle, chest.handle}}));
    EXPECT_TRUE(chest.pendingLooter.isNull());
    ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(chest.state, String("Closed"));
    EXPECT_FALSE(chest.open);
    chest.setActivated(true);
    EXPECT_EQ(chest.state, String("Opened"));
    EXPECT_TRUE(chest.isActivated());
    chest.setActivated(false);
    EXPECT_EQ(chest.state, String("Closed"));
    EXPECT_FALSE(chest.isActivated());
    // Scripts record no looter.
    EXPECT_EQ(w.listener.loots.size(), 1u);
  }
}

// A sequence of no frames ends inside its own start. When the opening's end
// starts an "Opened" that ends at once, that second end must not take the
// looter away before the first has shown him the loot screen.
TEST(Container, AnOpenedOfNoFramesStillShowsTheLootScreen) {
  constexpr const char* bareSprite = "sprites/usable/test_bare_chest.spr";
  const struct {
    const char* what;
    std::vector<const char*> names;
  } cases[] = {
      {"no frames in any sequence", {"default", "Closed", "Opening", "Opened", "Closing"}},
      {"no opening, an opened of no frames", {"default", "Closed", "Opened", "Closing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ContainerWorld w;
    w.tree.write(bareSprite, sequenceSpriteBytes(bareSprite, c.names, {}, {}));
    auto& chest = w.container();
    chest.setSprite(bareSprite);
    auto& user = w.user();
    ASSERT_EQ(chest.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(chest.state, String("Opened"));
    EXPECT_TRUE(chest.open);
    EXPECT_EQ(w.listener.loots, (std::vector<Loot>{{user.handle, chest.handle}}));
    EXPECT_TRUE(chest.pendingLooter.isNull());
  }
}

// The first draw of a copy of the World's generator, as the skill roll
// makes it: 1 to 100.
std::int32_t nextRoll(const World& world) {
  Random probe = world.random;
  return probe.draw() % 100 + 1;
}

TEST(Container, LockpickingDrawsFirstThenWorksTheLock) {
  struct Case {
    const char* name;
    bool lockable;
    bool locked;
    std::int32_t skill;
    std::int32_t difficulty;
    std::int32_t flags;
    const char* key;
    std::int32_t experience;
    bool lockedAfter;
  };
  // Seed 1's first roll is checked below to be a success for chances of
  // 95 and more and a failure for -200 and 10.
  const Case cases[] = {
      {"not lockable", false, true, 300, 5, ActionResult::CannotDoThat, "", 0, true},
      {"easy lock: at least 15", true, true, 300, 5, 0, "lockpickUnlocked", 15, false},
      {"lock of 40", true, true, 300, 40, 0, "lockpickUnlocked", 40, false},
      {"hard lock: at most 150", true, true, 500, 200, 0, "lockpickUnlocked", 150, false},
      {"set a lock", true, false, 300, 0, 0, "lockpickLocked", 0, true},
      {"impossible: 100 against 300", true, true, 100, 300, 1, "lockpickImpossible", 0, true},
      {"a chance of 10 fails", true, true, 10, 0, 1, "lockpickFail", 0, true},
      // A difficulty at the bottom of the range (a damaged file) is the
      // easiest lock there is: the chance is held at the top of the range
      // instead of wrapping round to an impossible one.
      {"no difficulty at all", true, true, 50, INT32_MIN, 0, "lockpickUnlocked", 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerWorld w;
    auto& chest = w.container();
    auto& user = w.user();
    // The effective skill, through the base layer.
    user.attributes.recompute();
    user.attributes.base.skills[Skills::lockpick] +=
        c.skill - user.attributes.effective.skills[Skills::lockpick];
    user.attributes.recompute();
    ASSERT_EQ(user.getAttributes().skills[Skills::lockpick], c.skill);
    chest.lockable = c.lockable;
    chest.locked = c.locked;
    chest.chanceToUnlock = c.difficulty;
    const std::int32_t roll = nextRoll(w.world());
    ASSERT_LE(roll, 95);
    ASSERT_GT(roll, 10);
    Random after = w.world().random;
    after.draw();
    after.draw();
    const ActionResult r = chest.applySkill("lockpick", user.handle, EntityHandle());
    // The roll drew (a second draw decides criticals) on every attempt.
    EXPECT_EQ(w.world().random.draw(), after.draw());
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.key, String(c.key));
    EXPECT_EQ(r.experience, c.experience);
    EXPECT_EQ(chest.locked, c.lockedAfter);
    if (std::string(c.key) == "lockpickLocked") {
      // The picker's margin is the new lock's difficulty.
      EXPECT_EQ(chest.chanceToUnlock, std::max(c.skill - c.difficulty - roll, 10));
    }
    const char* sound = c.flags == 1 ? "sound/lockRattle.wav" : "sound/lockPick.wav";
    if (c.lockable) {
      EXPECT_EQ(chest.heard, (std::vector<HeardSound>{{0, sound}}));
    }
  }
}

TEST(Container, OnlyTheLockpickSkillIsTaken) {
  ContainerWorld w;
  auto& chest = w.container();
  EXPECT_TRUE(chest.acceptsSkill("lockpick"));
  EXPECT_FALSE(chest.acceptsSkill("repair"));
  EXPECT_EQ(chest.applySkill("repair", w.user().handle, EntityHandle()).flags, ActionResult::DoesNothing);
}

TEST(Container, TheWholeStackWeighsAgainstTheMaximum) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::int32_t maximum;
    float held;
    float stackWeight;
    std::int32_t count;
    bool skip;
    bool accepted;
  };
  const Case cases[] = {
      {"10 into 45 of 55", 55, 45.0f, 10.0f, 1, false, true},
      {"10 into 45 of 54", 54, 45.0f, 10.0f, 1, false, false},
      {"one of a stack of 2 x 5 into 45 of 54", 54, 45.0f, 5.0f, 1, false, false},
      {"maximum 0, weightless", 0, 0.0f, 0.0f, 1, false, true},
      {"maximum 0, weighted", 0, 0.0f, 0.5f, 1, false, false},
      {"the test skipped", 0, 45.0f, 10.0f, 1, true, true},
      // A weight that is not a number (a damaged item file) is no weight
      // within the bound.
      {"an immeasurable stack into 45 of 55", 55, 45.0f, nan, 1, false, false},
      {"10 into an immeasurable load of 55", 55, nan, 10.0f, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerWorld w;
    auto& chest = w.container();
    chest.maximumWeight = c.maximum;
    EntityHandle out;
    if (!(c.held == 0.0f)) {
      NotedStack& held = w.stack(c.held);
      held.displayName = "Already held";
      ASSERT_EQ(chest.addItem(held.handle, out, 1, true).flags, 0);
      NotedStack::notes.clear();
    }
    const std::int32_t stackCount = c.stackWeight == 5.0f ? 2 : 1;
    NotedStack& put = w.stack(c.stackWeight, stackCount);
    out = EntityHandle();
    const ActionResult r = chest.addItem(put.handle, out, c.count, c.skip);
    if (c.accepted) {
      EXPECT_EQ(r.flags, 0);
      EXPECT_TRUE(chest.holdsItem(out));
      EXPECT_EQ(NotedStack::notes, (std::vector<HolderNote>{{out, chest.handle, true}}));
    } else {
      EXPECT_EQ(r.flags, 1);
      EXPECT_EQ(r.key, String("tooHeavy"));
      EXPECT_TRUE(r.thing.isNull());
      EXPECT_TRUE(NotedStack::notes.empty());
      EXPECT_FALSE(chest.holdsItem(put.handle));
    }
  }
}

// Removal and transfer: the stack taken out learns it left; an item the
// container does not hold is a bad item, with no handle.
TEST(Container, ItemsComeOutThroughTheInventory) {
  ContainerWorld w;
  auto& chest = w.container();
  NotedStack& rounds = w.stack(0.1f, 10);
  rounds.tagName = "ammo";
  EntityHandle in;
  ASSERT_EQ(chest.addItem(rounds.handle, in, 10, true).flags, 0);
  EXPECT_TRUE(chest.hasItemTagged("ammo"));
  EXPECT_EQ(chest.getItems(), (EntityHandleList{in}));
  EXPECT_EQ(chest.getInventoryHandle(), chest.inventory);

  EntityHandle out;
  ASSERT_EQ(chest.transferItem(in, out, 4).flags, 0);
  EXPECT_EQ(out.get()->getCount(), 4);
  EXPECT_EQ(in.get()->getCount(), 6);
  EXPECT_EQ(NotedStack::notes.back(), (HolderNote{out, chest.handle, false}));
  out.get()->destroy();

  NotedStack& elsewhere = w.stack(1.0f);
  EntityHandle none;
  const ActionResult r = chest.transferItem(elsewhere.handle, none, 1);
  EXPECT_EQ(r.flags, ActionResult::BadItem);
  EXPECT_TRUE(r.thing.isNull());
  EXPECT_FALSE(NotedStack::notes.back().stack == elsewhere.handle);

  chest.refreshInventory();
  EXPECT_TRUE(chest.getItems().empty());
}

TEST(Container, EachSoundCodeHasItsNameAndChannel) {
  struct Case {
    std::int32_t code;
    const char* state;
    const char* set;
    const char* path;
    bool ownChannel;
  };
  const Case cases[] = {
      {0, "Closed", "locker", "sound/Search.wav", true},
      {1, "Closed", "locker", "sound/lockRattle.wav", false},
      {2, "Closed", "locker", "sound/lockUnlocked.wav", false},
      {3, "Closed", "locker", "sound/lockPick.wav", false},
      {4, "Closed", "locker", "sound/lockElectronicPick.wav", false},
      {-44, "Opening", "metalChest", "sound/metalChestOpen.wav", true},
      {-44, "Closing", "woodenChest", "sound/woodenChestShut.wav", true},
      {-44, "Opening", "None", "sound/NoneOpen.wav", true},
      {-44, "Closing", "None", "sound/NoneShut.wav", true},
      {-44, "Opened", "locker", "", true},
      {5, "Closed", "locker", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ContainerWorld w;
    auto& chest = w.container();
    chest.soundType = c.set;
    chest.state = c.state;
    chest.playSound(c.code);
    if (*c.path == '\0') {
      EXPECT_TRUE(chest.heard.empty());
    } else {
      const std::int32_t channel = c.ownChannel ? chest.handle.index : 0;
      EXPECT_EQ(chest.heard, (std::vector<HeardSound>{{channel, c.path}}));
    }
  }
}

// The inventory lives as long as the container; a trap laid on it is the
// container's own too, though the container's use never looks at it.
TEST(Container, OwnsItsInventoryAndItsTrap) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& trap = w.plain<TrapStandIn>();
  chest.trap = trap.handle;
  EXPECT_TRUE(chest.isTrapped());
  EntityHandle in;
  NotedStack& gem = w.stack(0.0f);
  ASSERT_EQ(chest.addItem(gem.handle, in, 1, false).flags, 0);
  EntityHandleList owned;
  chest.getOwnedEntities(owned);
  EXPECT_EQ(owned, (EntityHandleList{trap.handle, chest.inventory}));
  EXPECT_EQ(chest.use(w.user().handle, EntityHandle()).flags, 0);
  EXPECT_EQ(chest.state, String("Opening"));

  const EntityHandle inventory = chest.inventory;
  const EntityHandle trapHandle = trap.handle;
  chest.destroy();
  w.world().drainRemovalQueue();
  EXPECT_FALSE(EntityHandle(inventory).isValid());
  EXPECT_FALSE(EntityHandle(trapHandle).isValid());
  EXPECT_FALSE(EntityHandle(in).isValid());
}

// A saved game or mission that lists an item in a container and also as
// lying on the map: once loaded, the item is only in the container, and
// nobody can pick it up from the map while it stays there.
TEST(Container, AHeldItemIsNotOnTheMapOnceLoaded) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& picker = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  EntityHandle held[2];
  const char* names[2] = {"Rounds", "Rations"};
  for (int i = 0; i < 2; ++i) {
    EntityHandle& in = held[i];
    NotedStack& stack = w.stack(0.0f, 3);
    stack.displayName = names[i];
    ASSERT_EQ(chest.addItem(stack.handle, in, 3, true).flags, 0);
    // The copy in the file lies by the chest as well.
    in.get()->position = chest.position;
    in.get()->updateMapPosition();
    ASSERT_TRUE(in.get()->isOnMap());
  }
  chest.postLoad();
  for (EntityHandle in : held) {
    EntityHandle taken;
    EXPECT_FALSE(in.get()->isOnMap());
    EXPECT_EQ(picker.pickUpItem(in, taken, 3, true).flags, ActionResult::BadItem);
    EXPECT_TRUE(chest.holdsItem(in));
    EXPECT_EQ(in.get()->getCount(), 3);
  }
  EXPECT_TRUE(picker.getItems().empty());
}

// A saved game or mission whose container links as its inventory some
// other entity, a character or the container itself: the container holds
// nothing then, and what the link names is not the container's to destroy
// or to carry inside its own file.
TEST(Container, OwnsOnlyAnInventory) {
  ContainerWorld w;
  auto& chest = w.container();
  auto& bystander = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  for (EntityHandle link : {bystander.handle, chest.handle}) {
    chest.inventory = link;
    EXPECT_TRUE(chest.getItems().empty());
    EntityHandleList owned;
    chest.getOwnedEntities(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_FALSE(chest.ownsEntity(link));
  }
  const EntityHandle gone = chest.handle;
  const EntityHandle kept = bystander.handle;
  chest.inventory = kept;
  chest.destroy();
  w.world().drainRemovalQueue();
  EXPECT_FALSE(EntityHandle(gone).isValid());
  EXPECT_TRUE(EntityHandle(kept).isValid());
}

// A saved game or mission that gives one inventory to two holders (two
// containers, or a container and a character), each of its items then in
// both: the holder loaded first keeps it and its items, the other gets an
// empty inventory of its own, and neither's removal takes the other's
// items.
TEST(Container, TwoHoldersOfOneInventoryEachGetTheirOwn) {
  // The game's race table and the punch and kick files it names: the
  // character loaded is of the race and rebuilds its bare-handed attacks.
  rules_test::GameDataScope tables;
  for (const bool character : {false, true}) {
    SCOPED_TRACE(character);
    ContainerWorld w;
    w.writeUnarmedWeapons();
    ReportCapture warnings;
    auto& chest = w.container();
    EntityHandle in;
    ASSERT_EQ(chest.addItem(w.stack(0.0f).handle, in, 1, true).flags, 0);
    Entity& other = character ? static_cast<Entity&>(w.actor(Vec3{10.0f, 0.0f, 10.0f}))
                              : static_cast<Entity&>(w.container());
    EntityHandle& link =
        character ? static_cast<Actor&>(other).inventory : static_cast<Container&>(other).inventory;
    link = chest.inventory;
    chest.postLoad();
    other.postLoad();
    EXPECT_TRUE(chest.holdsItem(in));
    ASSERT_NE(link, chest.inventory);
    ASSERT_NE(dynamic_cast<Inventory*>(link.get()), nullptr);
    EXPECT_TRUE(other.getItems().empty());
    EntityHandle taken;
    EXPECT_EQ(other.removeItem(in, taken, 1).flags, ActionResult::BadItem);
    // The second holder is told of, and so is the removal it was refused.
    EXPECT_EQ(warnings.countContaining("inventory already held by another entity"), 1u);
    EXPECT_EQ(warnings.countContaining("trying to remove non-existant item"), 1u);
    EXPECT_EQ(warnings.count(), 2u);
    // Loading the first again keeps what it has.
    const EntityHandle kept = chest.inventory;
    chest.postLoad();
    EXPECT_EQ(chest.inventory, kept);
    other.destroy();
    w.world().drainRemovalQueue();
    EXPECT_TRUE(chest.holdsItem(in));
  }
}

// A real actor with the key in its backpack: the container finds it there
// through the actor's own item query; the key stays.
TEST(Container, ARealActorsKeyOpensIt) {
  ContainerWorld w;
  auto& chest = w.container("shed");
  chest.locked = true;
  auto& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f});
  auto& key = *static_cast<Keys*>(Keys::classType.create(true));
  key.tagName = "shed";
  EntityHandle held;
  ASSERT_EQ(actor.addItem(key.handle, held, 1, true).flags, 0);
  const ActionResult r = key.use(actor.handle, chest.handle);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.key, String("nowUnlocked"));
  EXPECT_EQ(chest.state, String("Opening"));
  EXPECT_TRUE(actor.findItemTagged("shed"));
}

// A key with an empty tag opens nothing: a locked container without a tag
// answers as to a plain use, and one with a tag finds no key.
TEST(Container, AKeyWithAnEmptyTagOpensNothing) {
  for (const char* tag : {"", "shed"}) {
    SCOPED_TRACE(tag);
    ContainerWorld w;
    auto& chest = w.container(tag);
    chest.locked = true;
    auto& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f});
    auto& key = *static_cast<Keys*>(Keys::classType.create(true));
    EntityHandle held;
    ASSERT_EQ(actor.addItem(key.handle, held, 1, true).flags, 0);
    const ActionResult r = key.use(actor.handle, chest.handle);
    EXPECT_EQ(r.flags, *tag == '\0' ? 0 : 1);
    EXPECT_EQ(r.key, String("isLocked"));
    EXPECT_TRUE(chest.locked);
    EXPECT_EQ(chest.state, String("Closed"));
  }
}

// A damaged saved game may list one stack in two containers: loaded, the
// container first in the table keeps it, and the later one neither weighs
// it nor destroys it with itself.
TEST(Container, AStackListedInTwoContainersStaysWithTheFirst) {
  ContainerWorld w;
  auto& first = w.container();
  auto& later = w.container();
  ASSERT_LT(first.handle.index, later.handle.index);
  NotedStack& shared = w.stack(2.0f, 3);
  EntityHandle held;
  ASSERT_EQ(first.addItem(shared.handle, held, 3, true).flags, 0);
  Inventory::of(later.inventory)->items.push_back(held);
  // What counts against a container's maximum weight.
  const auto load = [](Container& c) { return Inventory::of(c.inventory)->getWeight(); };
  ASSERT_EQ(load(later), 6.0f);

  ReportCapture errors;
  w.world().postLoadEntities();
  EXPECT_EQ(errors.countContaining("held elsewhere"), 1u);
  EXPECT_TRUE(first.containsItem(held));
  EXPECT_FALSE(later.containsItem(held));
  EXPECT_EQ(load(later), 0.0f);
  EXPECT_EQ(load(first), 6.0f);
  later.destroy();
  w.world().drainRemovalQueue();
  EXPECT_TRUE(held.isValid());
  EXPECT_TRUE(first.containsItem(held));
}

}  // namespace
}  // namespace container_test
