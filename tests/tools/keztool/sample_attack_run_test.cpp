// A fight in the sample mission as the game plays it: the first Warden, given
// the sample pistol and set down outside beside the Raiders, is ordered through
// the client to attack the nearest living Raider again and again (walking after
// it when it has fled out of reach); the orders travel through the private host
// and the frames, the attack animation's release resolves them, and the Raiders
// take damage and die. The sound manager runs on SDL's dummy driver, so the
// sounds of the fight are taken from the sample's generated WAV files and play.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/language.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_entities.h"

namespace {

namespace fs = std::filesystem;
using namespace net_test;

struct Battle {
  int ordersSent = 0;
  int raidersHurt = 0;
  int raidersDead = 0;
  int raiders = 0;
  bool wardenAlive = false;
  bool ended = false;
  bool armed = false;
  // A shot's combat effect was seen in flight, and one that had landed.
  bool sawFlight = false;
  bool sawArrival = false;
  // The files of the sounds that the actors' channels played.
  std::set<std::string> sounds;
};

// The sound manager on SDL's dummy driver for the life of the scope: every
// sound is read from its file and plays until the test mixes it, which it
// never does.
class DummySoundScope {
 public:
  DummySoundScope() {
    plat::resetSoundTestOptions();
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
    soundManager.setSoundEnabled(true);
    started = soundManager.init();
  }
  ~DummySoundScope() {
    soundManager.shutdown();
    plat::resetSoundTestOptions();
  }
  DummySoundScope(const DummySoundScope&) = delete;
  DummySoundScope& operator=(const DummySoundScope&) = delete;
  bool started = false;
};

Battle fightInSampleMission(std::uint32_t seed) {
  Battle battle;
  std::int32_t lastOrder = -1;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || battle.ended) return;
      World* world = theWorld;
      Player* raiders = world->getPlayer(2);
      if (raiders == nullptr) return;
      auto* warden = dynamic_cast<Actor*>(local->squad.front().get());
      if (warden == nullptr) return;
      if (!battle.armed) {
        // The sample pistol, its magazine topped up so that the fight does
        // not wait on reloading.
        auto* pistol = dynamic_cast<Weapon*>(loadEntityFile(samplePistol).get());
        if (pistol == nullptr) {
          battle.ended = true;
          eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          return;
        }
        battle.armed = true;
        setLoadedRounds(*pistol, 100);
        warden->handSlots[Actor::hand1Slot].item = pistol->handle;
        warden->currentHand = 0;
        warden->attributes.base.skills[Skills::smallGuns] = 200;
        warden->attributes.recompute();
        warden->position = Vec3{84.0f, 0.25f, 88.0f};
        warden->updateMapPosition();
      }
      const std::int32_t tick = world->tickCount;
      // An order every 25 ticks at the nearest Raider still standing.
      if (tick % 25 == 0 && tick != lastOrder) {
        lastOrder = tick;
        for (EntityHandle raider : raiders->squad) {
          if (!raider.get()->isAlive()) continue;
          if (sample_run::attackOrChase(client, *warden, *raider.get())) ++battle.ordersSent;
          break;
        }
      }
      battle.raiders = static_cast<int>(raiders->squad.size());
      battle.raidersHurt = 0;
      battle.raidersDead = 0;
      for (EntityHandle raider : raiders->squad) {
        Entity* r = raider.get();
        if (r->getHitPoints() < r->getAttributes().derived[Derived::maxHitPoints]) ++battle.raidersHurt;
        if (!r->isAlive()) ++battle.raidersDead;
      }
      battle.wardenAlive = warden->isAlive();
      for (const World::EntityEntry& entry : world->entities) {
        const auto* fx = dynamic_cast<const CombatFX*>(entry.entity);
        if (fx == nullptr || fx->destroying != 0 || !fx->spawned) continue;
        if (!fx->landed && fx->effectState == CombatFX::projectileFlight) battle.sawFlight = true;
        if (fx->landed) battle.sawArrival = true;
      }
      for (const ChannelRecord& record : soundManager.channelRecords())
        battle.sounds.insert(record.name.text());
      // The coward among the Raiders runs once hurt: the chase takes time.
      if (battle.raidersDead == battle.raiders || tick >= 1500) {
        battle.ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return battle;
}

TEST(SampleAttackRun, AnAttackOrderOnTheRaidersPlaysOutToTheirDeaths) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  // The combat messages read the sample's language tables.
  ASSERT_TRUE(language.load("locale", false));
  ReportCapture warnings;
  DummySoundScope sound;
  ASSERT_TRUE(sound.started);
  FixedWallClock clock(4242u);
  const Battle battle = fightInSampleMission(91);
  EXPECT_TRUE(battle.armed);
  EXPECT_TRUE(battle.ended);
  EXPECT_EQ(battle.raiders, 2);
  EXPECT_GE(battle.ordersSent, 2);
  EXPECT_EQ(battle.raidersHurt, 2);
  EXPECT_EQ(battle.raidersDead, 2);
  EXPECT_TRUE(battle.wardenAlive);
  // The pistol's shots fly its projectile sprite and arrive.
  EXPECT_TRUE(battle.sawFlight);
  EXPECT_TRUE(battle.sawArrival);
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
  // Every line of the fight's combat messages is in the sample's combat
  // table, the Raiders' deaths included.
  EXPECT_EQ(warnings.countContaining("Could not find combat string"), 0u);
  // The pistol's shots, the Raiders' cries when hit and their falls played
  // from the sample's generated files (a channel keeps a sound only when
  // its file was read); every attack's sound plays.
  for (const char* name : {"sound/pistolLightSingle.wav", "sound/NormalMaleHit.wav", "sound/HumanDeath.wav"})
    EXPECT_EQ(battle.sounds.count(name), 1u) << name;
  EXPECT_EQ(warnings.countContaining("is not playing"), 0u);
  EXPECT_EQ(warnings.countContaining("has no sound type"), 0u);
}

// Orders the game refuses are told in the sample's reason texts: a reload
// of an empty pistol with nothing to load (a result that names no thing)
// and an item taken from a Raider across the map (out of reach). Neither
// may be told by an error in place of its line.
TEST(SampleAttackRun, RefusedOrdersAreToldInTheSampleTexts) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ASSERT_TRUE(language.load("locale", false));
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  bool ordered = false;
  bool ended = false;
  std::int32_t orderTick = 0;
  sample_run::playSampleMission(91, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World* world = theWorld;
      Player* raiders = world->getPlayer(2);
      auto* warden = dynamic_cast<Actor*>(local->squad.front().get());
      if (raiders == nullptr || raiders->squad.empty() || warden == nullptr) return;
      if (!ordered) {
        auto* pistol = dynamic_cast<Weapon*>(loadEntityFile(samplePistol).get());
        ASSERT_NE(pistol, nullptr);
        setLoadedRounds(*pistol, 0);
        warden->handSlots[Actor::hand1Slot].item = pistol->handle;
        warden->currentHand = 0;
        EXPECT_TRUE(client.queueReload(warden->handle, pistol->handle));
        EXPECT_TRUE(client.queueTakeItem(warden->handle, raiders->squad.front(), pistol->handle, 1));
        ordered = true;
        orderTick = world->tickCount;
      } else if (world->tickCount > orderTick + 50) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(warnings.countContaining("didnt replace tokens"), 0u);
  EXPECT_EQ(warnings.countContaining("No localised message set"), 0u);
}

// A modder's damage to the game tables (a value line of the sample race or
// AI table written anew) is met where the fight uses it: the actors' unarmed
// attacks are built from the race table at every level gained, and the
// Raiders' brains bind the AI table as the mission loads. Each damage is
// told, and the fight still plays out to the Raiders' deaths.
TEST(SampleAttackRun, TheFightPlaysOutOverAModdersDamagedTables) {
  const struct {
    const char* file;
    const char* key;
    const char* line;
    const char* told;
  } cases[] = {
      // A row of the race naming an entity past the list, then another
      // race's rows naming a race past the table.
      {"tables/races.txt", "punch_table", "punch_table = { { 0 7 1 0 0 0 } { 99 0 1 0 0 0 } { 2 0 1 0 0 0 } }",
       "Incorrect punch entity returned for"},
      // An unarmed attack named by a path that leaves the data folders.
      {"tables/races.txt", "kick_entities", "kick_entities = { ../../../../../outside }",
       "Entity file path outside the data folders refused"},
      // A demeanour left out of the list: the Raiders' brains bind nothing.
      {"tables/aitable.txt", "demeanours",
       "demeanours = { Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscEatCorpse MiscLayTrap MiscDisarmTrap "
       "MiscTriggerAlarm }",
       "Only 9 of 10 listed in AI Table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SampleTree tree;
    if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    const fs::path path = tree.folder / "core" / c.file;
    std::string table = process_support::readAll(path);
    const std::size_t at = table.find(std::string("\n") + c.key + " = ");
    ASSERT_NE(at, std::string::npos);
    table.replace(at + 1, table.find('\r', at + 1) - (at + 1), c.line);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << table;
    ReportCapture warnings;
    FixedWallClock clock(4242u);
    const Battle battle = fightInSampleMission(91);
    EXPECT_GE(warnings.countContaining(c.told), 1u);
    EXPECT_TRUE(battle.ended);
    EXPECT_EQ(battle.raiders, 2);
    EXPECT_EQ(battle.raidersDead, 2);
    EXPECT_TRUE(battle.wardenAlive);
    EXPECT_EQ(warnings.countContaining("Leak"), 0u);
  }
}

}  // namespace
