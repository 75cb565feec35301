// The sample mission's containers in the running game: the supply chest
// holds its stacks and the locker's key; a Warden opens it, takes the key,
// opens the locked locker with it and reads the datatape inside into the
// briefs. Both chests run their opening sequences to the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/usable/container.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

// A script called from the running mission drives one Warden by tick count and notes what it sees
// in a plain record, which the test checks only after the mission has ended. The first call with a
// commanding player finds both containers; ticks 20, 60 and 100 then open the chest, use the key
// and read the tape. Each step relies on the one before, and the 40 ticks between them give the
// opening sequences time to finish. A step that is not reached leaves its fields empty, so the
// expectations fail.
struct ContainerRun {
  std::size_t containers = 0;
  std::vector<std::string> supplies;
  bool lockerLockedAtStart = false;
  std::string firstUse;
  std::string suppliesState;
  std::string suppliesSequence;
  std::string keyUse;
  std::string lockerState;
  std::string readKey;
  std::vector<std::string> briefs;
};

// The class and count of each stack, newest first.
std::vector<std::string> stacksOf(Entity& holder) {
  // Each entry is class, display name and count: 24 rounds named "9mm Ball" of class Ammo give
  // "Ammo 9mm Ball 24".
  std::vector<std::string> out;
  for (EntityHandle item : holder.getItems())
    out.push_back(std::string(item.get()->className.text()) + " " + item.get()->displayName.text() + " " +
                  std::to_string(item.get()->getCount()));
  return out;
}

ContainerRun playSampleContainers() {
  ContainerRun run;
  // These locals outlive the single script calls; a null supplies means that the search has not
  // been done yet.
  Container* supplies = nullptr;
  Container* locker = nullptr;
  bool escaped = false;
  // The flag is set along with the posted key press, so later script calls do nothing while the
  // mission is still closing.
  const auto escape = [&] {
    escaped = true;
    eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
  };
  sample_run::playSampleMission(5, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || escaped) return;
      World* world = theWorld;
      Entity* warden = local->squad.front().get();
      const std::int32_t tick = world->tickCount;
      if (supplies == nullptr) {
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle& handle : all) {
          auto* chest = dynamic_cast<Container*>(handle.get());
          if (chest == nullptr) continue;
          // A container without the locker's tag is taken for the supply chest, so a third one
          // would replace it unnoticed but for this count.
          ++run.containers;
          (chest->getTagName() == "sample_locker" ? locker : supplies) = chest;
        }
        if (supplies == nullptr || locker == nullptr) return escape();
        // Contents and lock are noted before the Warden touches anything, since the key leaves the
        // chest later.
        run.supplies = stacksOf(*supplies);
        run.lockerLockedAtStart = locker->locked;
      }
      // The Warden steps beside the chests and opens the supply chest.
      if (tick == 20) {
        warden->position = supplies->position + Vec3{-1.0f, 0.0f, 1.0f};
        warden->updateMapPosition();
        const ActionResult used = supplies->use(warden->handle, EntityHandle());
        // Zero flags mean the use was accepted; otherwise the number itself shows up in the failed
        // comparison.
        run.firstUse = used.flags == 0 ? "opening" : std::to_string(used.flags);
      }
      // Once it stands open: the key out of it, into the Warden's pack, and
      // on the locker.
      if (tick == 60) {
        run.suppliesState = supplies->getCurrentAction().text();
        run.suppliesSequence = supplies->sequenceName.text();
        for (EntityHandle item : supplies->getItems()) {
          if (!item.get()->isKey()) continue;
          EntityHandle key;
          EntityHandle carried;
          // A refused transfer leaves keyUse empty. After a successful one the loop also ends, so
          // it does not walk on through items the transfer has changed.
          if (supplies->transferItem(item, key, 1).flags != 0) break;
          warden->addItem(key, carried, 1, true);
          // The key is used through the handle addItem filled in. This one use both unlocks and
          // opens the locker: nothing else in the script acts on it before its state is read.
          run.keyUse = carried.get()->use(warden->handle, locker->handle).key.text();
          break;
        }
      }
      if (tick == 100) {
        run.lockerState = locker->getCurrentAction().text();
        for (EntityHandle item : locker->getItems())
          run.readKey = item.get()->use(warden->handle, EntityHandle()).key.text();
        // Titles are copied into strings because the record is read after the mission is over.
        for (const String& title : world->briefKeys) run.briefs.emplace_back(title.text());
        escape();
      }
    };
  });
  return run;
}

TEST(SampleContainers, AWardenOpensTheChestTakesTheKeyOpensTheLockerAndReadsTheTape) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const ContainerRun run = playSampleContainers();

  EXPECT_EQ(run.containers, 2u);
  EXPECT_EQ(run.supplies, (std::vector<std::string>{"Keys Locker Key 1", "GenericItem Rations 3",
                                                    "GenericItem Scrap 6", "Ammo 9mm Ball 24"}));
  EXPECT_TRUE(run.lockerLockedAtStart);
  EXPECT_EQ(run.firstUse, "opening");
  EXPECT_EQ(run.suppliesState, "Opened");
  EXPECT_EQ(run.suppliesSequence, "Opened");
  EXPECT_EQ(run.keyUse, "nowUnlocked");
  EXPECT_EQ(run.lockerState, "Opened");
  EXPECT_EQ(run.readKey, "InfoUploaded");
  // Only the presence of the tape's title is checked, so other briefs do not matter.
  EXPECT_NE(std::find(run.briefs.begin(), run.briefs.end(), "Quartermaster's log"), run.briefs.end());
}

}  // namespace
