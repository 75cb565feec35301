// The sample mission played long, as lockstep needs it played: both Wardens
// armed and set down by the Raiders, ordered through the client to shoot
// the nearest living Raider, then the barrel, then sent walking about the
// map, changing posture on the way; the Raiders' brains fight back. Played
// twice from the same seed it saves the same game byte for byte, part way
// and at the end, once in real time and once fighting in turns once the
// sides meet. The game saved part way, loaded twice and played on, saves
// the same game at the end both times and leaves nothing behind it. (It is
// not the game that was never saved: a load makes the characters' unarmed
// attacks anew and runs the computer sides' set-up again.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/breakable.h"
#include "game/entity/unusable/state_breakable.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/first_difference.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_entities.h"

namespace {

using namespace net_test;

// Where the Wardens walk once the Raiders are down: out, back in through
// the door, and about the room.
const Vec3 walkPoints[] = {{60.0f, 0.25f, 60.0f}, {84.0f, 0.25f, 88.0f}, {40.0f, 0.25f, 70.0f},
                           {70.0f, 0.25f, 40.0f}, {90.0f, 0.25f, 60.0f}, {64.0f, 0.25f, 64.0f}};

struct LongRun {
  // The saved game part way and at the end, and the ticks they were
  // written at.
  std::string atSave;
  std::string atEnd;
  std::int32_t savedAt = -1;
  std::int32_t endedAt = -1;
  std::int32_t ordersSent = 0;
  std::int32_t raidersDead = 0;
  bool foughtInTurns = false;
};

// The first entity of the World that the test picks.
template <typename Pick>
Entity* firstEntity(World& world, Pick&& pick) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle& handle : all)
    if (Entity* entity = handle.get(); pick(entity)) return entity;
  return nullptr;
}

// Plays the file (the sample mission, or a game saved from it at saveAt)
// to endAt. The arming happens only in a game that starts before saveAt,
// and the save part way only in one that reaches it by play.
LongRun playLong(const char* file, std::int32_t saveAt, std::int32_t endAt) {
  LongRun run;
  bool armed = false;
  bool ended = false;
  std::int32_t lastOrder = -1;
  sample_run::playSampleFile(file, 57, [&](LoopApplication& app, Client& client) {
    app.bound = endAt + 600;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended || local->squad.size() < 2) return;
      World& world = *theWorld;
      const std::int32_t tick = world.tickCount;
      const Player* raiders = world.getPlayer(2);
      if (raiders == nullptr) return;
      std::vector<Actor*> wardens;
      for (EntityHandle member : local->squad)
        if (auto* actor = dynamic_cast<Actor*>(member.get())) wardens.push_back(actor);
      if (!armed) {
        armed = true;
        if (tick < saveAt) {
          // Pistols with a few magazines' rounds, so that the fight also
          // runs them dry; the Wardens set down outside by the Raiders.
          for (std::size_t i = 0; i < wardens.size(); ++i) {
            auto* pistol = dynamic_cast<Weapon*>(loadEntityFile(samplePistol).get());
            if (pistol == nullptr) continue;
            setLoadedRounds(*pistol, 40);
            Actor& warden = *wardens[i];
            warden.handSlots[Actor::hand1Slot].item = pistol->handle;
            warden.currentHand = 0;
            warden.attributes.base.skills[Skills::smallGuns] = 120;
            warden.attributes.recompute();
            warden.position = Vec3{84.0f + 2.0f * static_cast<float>(i), 0.25f, 88.0f};
            warden.updateMapPosition();
          }
        }
      }
      if (world.isTurnBased()) run.foughtInTurns = true;
      run.raidersDead = 0;
      Entity* target = nullptr;
      for (EntityHandle raider : raiders->squad) {
        if (!raider.get()->isAlive())
          ++run.raidersDead;
        else if (target == nullptr)
          target = raider.get();
      }
      auto* barrel = static_cast<Breakable*>(firstEntity(world, [](Entity* e) {
        return dynamic_cast<Breakable*>(e) != nullptr && dynamic_cast<StateBreakable*>(e) == nullptr;
      }));

      if (tick >= saveAt && run.savedAt < 0 && tick < endAt && file == std::string(sampleMissionPath)) {
        run.savedAt = tick;
        run.atSave = sample_run::savedGame(world, "long_part", &client);
      }
      if (tick >= endAt) {
        run.endedAt = tick;
        run.atEnd = sample_run::savedGame(world, "long_end", &client);
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      if (tick % 25 != 0 || tick == lastOrder) return;
      lastOrder = tick;
      const std::int32_t round = tick / 25;
      for (std::size_t i = 0; i < wardens.size(); ++i) {
        Actor& warden = *wardens[i];
        if (!warden.isAlive()) continue;
        bool sent = false;
        if (target != nullptr)
          sent = client.queueAttack(warden.handle, target->handle, false, 0, false);
        else if (barrel != nullptr && barrel->isAlive() && i == 0)
          sent = client.queueAttack(warden.handle, barrel->handle, false, 0, false);
        else if (round % 4 == 3)
          sent = client.queueSimpleCommand(warden.handle, i == 0 ? CommandType::Crouch : CommandType::Stand);
        else
          sent = client.queueMove(warden.handle, walkPoints[(round + i) % std::size(walkPoints)], 0);
        if (sent) ++run.ordersSent;
      }
      // In turns, the squad's turn ends with each round of orders.
      if (world.isTurnBased()) client.queueSimpleCommand(wardens.front()->handle, CommandType::EndTurn);
    };
  });
  return run;
}

// Where two saved games first differ, for the failure's message.
std::string firstDifference(const std::string& a, const std::string& b) {
  const std::size_t at = firstDifferenceAt(a, b);
  if (at == std::string::npos) return "equal";
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at);
}

constexpr std::int32_t savedPartWay = 700;
constexpr std::int32_t playedTicks = 2400;

TEST(SampleLongRun, TheSameSeedPlaysTheSameLongGameAndASavedGamePlaysOnAlikeLeavingNothingBehind) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  for (const std::int32_t turns : {0, 1}) {
    SCOPED_TRACE(turns == 0 ? "real time" : "turns once the sides meet");
    const sample_run::TurnSetting setting(turns);
    ReportCapture warnings;
    FixedWallClock clock(4242u);
    const LongRun first = playLong(sampleMissionPath, savedPartWay, playedTicks);
    ASSERT_EQ(first.endedAt, playedTicks);
    ASSERT_EQ(first.savedAt, savedPartWay);
    ASSERT_FALSE(first.atSave.empty());
    ASSERT_FALSE(first.atEnd.empty());
    EXPECT_GE(first.ordersSent, 100);
    EXPECT_EQ(first.foughtInTurns, turns != 0);
    if (turns == 0) {
      EXPECT_EQ(first.raidersDead, 2);
    }

    const LongRun second = playLong(sampleMissionPath, savedPartWay, playedTicks);
    EXPECT_EQ(second.savedAt, first.savedAt);
    EXPECT_TRUE(second.atSave == first.atSave) << firstDifference(second.atSave, first.atSave);
    EXPECT_TRUE(second.atEnd == first.atEnd) << firstDifference(second.atEnd, first.atEnd);

    // The part-way save, loaded twice, played on to the end.
    const LongRun loaded = playLong("user/save/long_part.sav", savedPartWay, playedTicks);
    const LongRun loadedAgain = playLong("user/save/long_part.sav", savedPartWay, playedTicks);
    EXPECT_EQ(loaded.endedAt, playedTicks);
    ASSERT_FALSE(loaded.atEnd.empty());
    EXPECT_TRUE(loadedAgain.atEnd == loaded.atEnd) << firstDifference(loadedAgain.atEnd, loaded.atEnd);
    // Nothing the saved game linked to is left to nobody.
    EXPECT_EQ(warnings.countContaining("Leak"), 0u);
  }
}

}  // namespace
