// The sample mission's chests and lever worked by orders sent through the
// client as the game window sends them: a Warden walks up to the supply
// chest and opens it while the other pulls the lever of the grass door;
// both take from the chest's rounds in one tick, the second asking for more
// than the first left; the first puts some back, where they join the
// chest's stack, takes the key, opens the locked locker with it and takes
// all it holds. No round is lost or made, and the same game played twice,
// once saved part way, saves the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/usable/container.h"
#include "game/entity/usable/door.h"
#include "game/entity/usable/switch.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace box_orders {

using namespace net_test;

constexpr const char* ballRounds = "9mm Ball";

// The ticks of the script, counted from the first tick the player commands.
enum Step : std::int32_t {
  walkUp = 5,
  arrived = 150,
  bothTake = 155,
  taken = 170,
  putBack = 175,
  keyTaken = 190,
  unlock = 195,
  unlocked = 330,
  takeAll = 335,
  emptied = 350,
  saveAt = 360,
};

// The objects of the sample the script works.
struct Boxes {
  Container* supplies = nullptr;
  Container* locker = nullptr;
  Switch* lever = nullptr;
  Door* door = nullptr;
};

Boxes findBoxes(World& world) {
  Boxes found;
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle& handle : all) {
    Entity* entity = handle.get();
    if (auto* chest = dynamic_cast<Container*>(entity)) {
      (chest->getTagName() == "sample_locker" ? found.locker : found.supplies) = chest;
    } else if (auto* lever = dynamic_cast<Switch*>(entity); lever != nullptr && lever->getTagName() == "sample_door") {
      found.lever = lever;
    } else if (auto* door = dynamic_cast<Door*>(entity); door != nullptr && door->getTagName() == "sample_door") {
      found.door = door;
    }
  }
  return found;
}

// The first stack of the holder whose name is given.
EntityHandle stackNamed(Entity& holder, const char* name) {
  for (EntityHandle item : holder.getItems())
    if (item.get()->displayName == name) return item;
  return EntityHandle();
}

// How many items of that name the holder's stacks hold.
std::int32_t countNamed(Entity& holder, const char* name) {
  std::int32_t n = 0;
  for (EntityHandle item : holder.getItems())
    if (item.get()->displayName == name) n += item.get()->getCount();
  return n;
}

EntityHandle keyOf(Entity& holder) {
  for (EntityHandle item : holder.getItems())
    if (item.get()->isKey()) return item;
  return EntityHandle();
}

// What the script saw.
struct Seen {
  std::int32_t first = -1;
  bool found = false;
  std::string suppliesState;
  bool leverOn = false;
  std::string doorState;
  std::int32_t chestBall = -1;
  std::int32_t firstBall = -1;
  std::int32_t secondBall = -1;
  std::int32_t chestBallAfterTake = -1;
  std::int32_t firstBallAfterTake = -1;
  std::int32_t secondBallAfterTake = -1;
  std::size_t chestStacksAfterTake = 0;
  std::int32_t chestBallAfterPut = -1;
  std::int32_t firstBallAfterPut = -1;
  std::size_t chestBallStacksAfterPut = 0;
  bool firstHasKey = false;
  bool chestHasKey = true;
  std::string lockerState;
  bool lockerLocked = true;
  std::size_t lockerItems = 0;
  std::size_t lockerItemsAfter = 1;
  bool firstHasTape = false;
  std::string saved;
  std::string savedEarly;
};

// Plays the orders; saves at saveEarly too when it is not negative.
Seen play(std::uint32_t seed, std::int32_t saveEarly, const char* name) {
  Seen seen;
  bool ended = false;
  Boxes boxes;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.bound = 1000;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World& world = *theWorld;
      if (local->squad.size() < 2) return;
      auto* first = dynamic_cast<Actor*>(local->squad.front().get());
      auto* second = dynamic_cast<Actor*>(std::next(local->squad.begin())->get());
      if (first == nullptr || second == nullptr) return;
      if (seen.first < 0) {
        seen.first = world.tickCount;
        boxes = findBoxes(world);
        seen.found = boxes.supplies != nullptr && boxes.locker != nullptr && boxes.lever != nullptr &&
                     boxes.door != nullptr;
      }
      if (!seen.found) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      Container& supplies = *boxes.supplies;
      Container& locker = *boxes.locker;
      const std::int32_t at = world.tickCount - seen.first;
      switch (at) {
        case walkUp:
          // Each walks up to what it uses and uses it with its hands.
          client.queueUseOn(first->handle, EntityHandle(), supplies.handle, false);
          client.queueUseOn(second->handle, EntityHandle(), boxes.lever->handle, false);
          break;
        case arrived:
          seen.suppliesState = supplies.getCurrentAction().text();
          seen.leverOn = boxes.lever->on;
          seen.doorState = boxes.door->getCurrentAction().text();
          seen.chestBall = countNamed(supplies, ballRounds);
          seen.firstBall = countNamed(*first, ballRounds);
          seen.secondBall = countNamed(*second, ballRounds);
          break;
        case bothTake: {
          // Both name the chest's one stack of rounds in the same tick: the
          // first takes 10, the second asks for 20 of the 14 left.
          const EntityHandle rounds = stackNamed(supplies, ballRounds);
          client.queueTakeItem(first->handle, supplies.handle, rounds, 10);
          client.queueTakeItem(second->handle, supplies.handle, rounds, 20);
          break;
        }
        case taken:
          seen.chestBallAfterTake = countNamed(supplies, ballRounds);
          seen.firstBallAfterTake = countNamed(*first, ballRounds);
          seen.secondBallAfterTake = countNamed(*second, ballRounds);
          seen.chestStacksAfterTake = supplies.getItems().size();
          break;
        case putBack:
          // Five rounds back, and the key out.
          client.queuePutItem(first->handle, supplies.handle, stackNamed(*first, ballRounds), 5);
          client.queueTakeItem(first->handle, supplies.handle, keyOf(supplies), 1);
          break;
        case keyTaken:
          seen.chestBallAfterPut = countNamed(supplies, ballRounds);
          seen.firstBallAfterPut = countNamed(*first, ballRounds);
          for (EntityHandle item : supplies.getItems())
            if (item.get()->displayName == ballRounds) ++seen.chestBallStacksAfterPut;
          seen.firstHasKey = keyOf(*first).isValid();
          seen.chestHasKey = keyOf(supplies).isValid();
          break;
        case unlock:
          client.queueUseOn(first->handle, keyOf(*first), locker.handle, false);
          break;
        case unlocked:
          seen.lockerState = locker.getCurrentAction().text();
          seen.lockerLocked = locker.locked;
          seen.lockerItems = locker.getItems().size();
          break;
        case takeAll:
          client.queueTakeAll(first->handle, locker.handle);
          break;
        case emptied:
          seen.lockerItemsAfter = locker.getItems().size();
          for (EntityHandle item : first->getItems())
            if (item.get()->className == "Datatape") seen.firstHasTape = true;
          break;
        default:
          break;
      }
      if (sample_run::takeComparedSaves(world, client, name, at, saveEarly, saveAt, seen.saved,
                                        seen.savedEarly))
        ended = true;
    };
  });
  return seen;
}

TEST(SampleBoxOrders, ChestsAndTheLeverWorkThroughTheClientAndPlayAlikeSavedOrNot) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);

  const Seen seen = play(13, -1, "box_orders_a");
  ASSERT_TRUE(seen.found);
  ASSERT_FALSE(seen.saved.empty());

  // The walks ended within reach: the chest stands open, the lever is on
  // and its door opens.
  EXPECT_EQ(seen.suppliesState, "Opened");
  EXPECT_TRUE(seen.leverOn);
  EXPECT_TRUE(seen.doorState == "Opening" || seen.doorState == "Opened") << seen.doorState;
  // One stack of 24 taken by two in one tick: 10 and the 14 left, none
  // lost or made; the emptied stack leaves the chest's list.
  EXPECT_EQ(seen.chestBall, 24);
  EXPECT_EQ(seen.chestBallAfterTake, 0);
  EXPECT_EQ(seen.firstBallAfterTake - seen.firstBall, 10);
  EXPECT_EQ(seen.secondBallAfterTake - seen.secondBall, 14);
  EXPECT_EQ(seen.chestStacksAfterTake, 3u);
  // Five put back make one stack in the chest; the key is carried.
  EXPECT_EQ(seen.chestBallAfterPut, 5);
  EXPECT_EQ(seen.chestBallStacksAfterPut, 1u);
  EXPECT_EQ(seen.firstBallAfterPut, seen.firstBallAfterTake - 5);
  EXPECT_TRUE(seen.firstHasKey);
  EXPECT_FALSE(seen.chestHasKey);
  // The key opens the locker, whose tape is all taken.
  EXPECT_EQ(seen.lockerState, "Opened");
  EXPECT_FALSE(seen.lockerLocked);
  EXPECT_EQ(seen.lockerItems, 1u);
  EXPECT_EQ(seen.lockerItemsAfter, 0u);
  EXPECT_TRUE(seen.firstHasTape);

  // The same game again, saved just after the two takes: the same bytes.
  const Seen again = play(13, taken, "box_orders_b");
  ASSERT_FALSE(again.savedEarly.empty());
  EXPECT_TRUE(again.saved == seen.saved) << "the saves differ";
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace box_orders
