// The sample mission as the game starts it: Client::runSinglePlayer with the
// main game window run modally, the mission's squad given to the player,
// left clicks in the window queueing Moves for the first member, Escape
// ending the mission, the Wardens with the punch and kick of the sample race
// table. The same settings seed, clocks and clicks give the same saved game
// at tick 300.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/map/map_manager.h"
#include "game/entity/actor/actor.h"
#include "game/entity/entity.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace net_test;

struct MissionRun {
  std::string saved;
  std::size_t squadSize = 0;
  // The first member where the squad stood at the start.
  Vec3 start;
  // The clicks that queued a Move.
  int movesQueued = 0;
  // Whether the first member was seen walking on a path after a click.
  bool walkedOnAPath = false;
  // How far the first member got from where it stood.
  float farthest = 0.0f;
  bool endedByEscape = false;
  // The first member's punch and kick, and what its empty hand attacks
  // with.
  std::string punch, kick;
  bool attacksUnarmed = false;
  std::string attackSoundType;
  // Per squad member: its armour's type and sprite file, and the item in
  // its second hand.
  std::vector<std::string> armour, sprites, secondHands;
  // The carried items lying on the map with a sprite to draw them.
  std::vector<std::string> itemsShown;
};

MissionRun playSampleMission(const fs::path& folder, std::uint32_t seed) {
  MissionRun run;
  std::int32_t lastClick = -1;
  bool escaped = false;
  sample_run::playSampleMission(
      seed,
      [&](LoopApplication& app, Client& client) {
        app.script = [&] {
          Player* local = sample_run::commandingPlayer(client);
          if (local == nullptr) return;
          World* world = theWorld;
          WGameMain* main = WGameMain::singleton;
          Entity* first = local->squad.front().get();
          const std::int32_t tick = world->tickCount;
          if (lastClick < 0) {
            run.squadSize = local->squad.size();
            run.start = first->position;
            if (auto* actor = dynamic_cast<Actor*>(first)) {
              run.punch = actor->unarmedSlot1.get()->getDisplayName().text();
              run.kick = actor->unarmedSlot2.get()->getDisplayName().text();
              Entity* active = actor->getActiveItem().get();
              run.attacksUnarmed = active->isUnarmed();
              run.attackSoundType = active->getSoundType().text();
            }
            if (run.armour.empty())
              for (EntityHandle member : local->squad) {
                auto* actor = dynamic_cast<Actor*>(member.get());
                if (actor == nullptr) continue;
                Entity* worn = actor->handSlots[Actor::armourSlot].item.get();
                run.armour.push_back(worn->isArmour() ? worn->itemType.text() : "");
                run.sprites.push_back(actor->spriteName.text());
                run.secondHands.push_back(
                    actor->handSlots[Actor::hand2Slot].item.get()->getDisplayName().text());
              }
            std::vector<EntityHandle> all;
            if (run.itemsShown.empty()) world->getAllEntities(all);
            for (EntityHandle& handle : all) {
              Entity* item = handle.get();
              if (item->isCollectable() && item->isFiled() && item->sprite() != nullptr)
                run.itemsShown.push_back(item->getDisplayName().text());
            }
          }
          if (lastClick > 0) {
            auto* actor = dynamic_cast<Actor*>(first);
            if (actor != nullptr && actor->getCurrentAction() == "Walk" && actor->hasPathFinder())
              run.walkedOnAPath = true;
            run.farthest = std::max(run.farthest, length(first->position - run.start));
          }
          // A click every 40 ticks, a few steps from the first member, where
          // the window shows that spot.
          if (tick % 40 == 0 && tick != lastClick && tick < 300) {
            lastClick = tick;
            const Vec3 target =
                first->position + Vec3{1.0f + 0.25f * static_cast<float>(tick % 3), 0.0f, 1.0f};
            const Point at = world->mapManager().projection.worldToScreen(target);
            // Every other click comes as the mouse event the window listens to.
            if ((tick / 40) % 2 == 0) {
              MousePressEvent press;
              press.button = keyLButton;
              press.x = at.x;
              press.y = at.y;
              eventManager.postEvent(press);
            } else if (main->clickAt(at)) {
              ++run.movesQueued;
            }
          }
          if (tick >= 300 && !escaped) {
            escaped = true;
            EXPECT_TRUE(world->writeMission("user/save/sample.sav", nullptr, true, &client));
            run.saved = process_support::readAll(folder / "core" / "user" / "save" / "sample.sav");
            eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          }
        };
      },
      [&](LoopApplication& app) {
        run.endedByEscape = escaped && app.frames < app.bound && WGameMain::singleton == nullptr;
      });
  return run;
}

TEST(SampleMissionRun, TheSquadSpawnsClicksWalkItAndTheSameGameSavesTheSameBytes) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);

  const MissionRun first = playSampleMission(tree.folder, 77);
  // The mission's two Wardens are the player's squad.
  EXPECT_EQ(first.squadSize, 2u);
  EXPECT_GE(first.movesQueued, 3);
  EXPECT_TRUE(first.walkedOnAPath) << "a click reached the first member's dispatch and path";
  EXPECT_GT(first.farthest, 0.5f) << "and the member walked";
  // The Wardens stand where the mission placed them, in the room.
  EXPECT_GT(first.start.x, 60.0f);
  EXPECT_GT(first.start.z, 60.0f);
  EXPECT_TRUE(first.endedByEscape);
  ASSERT_FALSE(first.saved.empty());
  // The sample race table's rows give the Wardens the sample jab and kick,
  // and an empty hand attacks with the jab, whose sounds the set's attack
  // sounds are.
  EXPECT_EQ(first.punch, "Jab");
  EXPECT_EQ(first.kick, "Kick");
  EXPECT_TRUE(first.attacksUnarmed);
  EXPECT_EQ(first.attackSoundType, "punch");
  // One Warden starts in the leather armour and shows its sprite set; the
  // other carries the pistol in its second hand.
  using ::testing::UnorderedElementsAre;
  EXPECT_THAT(first.armour, UnorderedElementsAre("Leather", ""));
  for (std::size_t i = 0; i < first.armour.size() && i < first.sprites.size(); ++i)
    EXPECT_EQ(first.sprites[i], first.armour[i] == "Leather" ? "sprites/characters/LeatherMale.spr"
                                                             : "sprites/characters/TribalMale.spr");
  EXPECT_THAT(first.secondHands, UnorderedElementsAre("Sample Pistol", ""));
  EXPECT_THAT(first.itemsShown,
              ::testing::IsSupersetOf({"9mm Ball", "9mm Armour Piercing", "Sample Grenade", "Sample Pistol",
                                       "Lockpick", "Tool Kit", "First Aid Kit", "Stimpack", "Field Medicine",
                                       "Geiger Counter"}));
  EXPECT_EQ(warnings.countContaining("unarmed table"), 0u);
  EXPECT_EQ(warnings.countContaining("Incorrect"), 0u);

  const MissionRun second = playSampleMission(tree.folder, 77);
  EXPECT_TRUE(first.saved == second.saved);
}

}  // namespace
