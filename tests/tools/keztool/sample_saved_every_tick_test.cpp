// The sample mission played twice from the same seed, one Warden under a
// player's random orders and the other sent to work the things of the map
// one by one: once saved as a game (and each entity's checksum form and
// checksum written) at every tick, once never. A peer that saves must stay
// in step with one that does not: for each kind of entity the sample holds
// (the actors, the computer sides' brains, doors, containers, traps,
// breakables, lights, switches, the death trap, the radiation zone, the
// capture flags, items) every entity's record at the end is the same byte
// for byte, and so is the whole saved game, in real time and in turns.
//
// One write is set aside: a brain's record draws its next look round from
// the World's generator on every pass, a write's too, so that the peers of
// a game must all save or none. The saving game puts each brain's next
// look back after its save; the generator itself is set anew before every
// tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/string_file.h"
#include "engine/math/random.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/entity_registry.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/first_difference.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_random_orders.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace saved_every_tick {

using namespace net_test;

// Each entity's record as a saved game writes it, by its entry, at the
// first tick the player commands and at the end.
struct Records {
  std::map<std::uint16_t, std::string> atStart;
  std::map<std::uint16_t, std::string> atEnd;
  std::map<std::uint16_t, std::string> classes;
};

struct Played {
  Records records;
  std::string saved;
  std::int32_t orders = 0;
  std::int32_t ticksSaved = 0;
  std::int32_t touches = 0;
  std::int32_t firstTick = -1;
};

std::string savedRecord(Entity& entity) {
  const SavedGameScope scope(true);
  StringFile file;
  {
    BOStream output(true, &file);
    EXPECT_TRUE(writeEntityFields(entity, output, false));
  }
  return std::string(file.string().text(), file.string().length());
}

void takeRecords(World& world, std::map<std::uint16_t, std::string>& into,
                 std::map<std::uint16_t, std::string>* classes) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle handle : all) {
    into[handle.index] = savedRecord(*handle.get());
    if (classes != nullptr) (*classes)[handle.index] = handle.get()->getClassType().getName().text();
  }
}

// The game saved, and every entity's checksum form and checksum written,
// as a peer would between two ticks; the brains' next looks put back.
void saveEverything(World& world, Client& client) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  std::vector<std::pair<BaseAI*, float>> looks;
  for (EntityHandle handle : all)
    if (auto* brain = dynamic_cast<BaseAI*>(handle.get())) looks.emplace_back(brain, brain->nextPerceptionTime);
  for (EntityHandle handle : all) {
    StringFile sum;
    BOStream output(true, &sum);
    EXPECT_TRUE(handle.get()->writeChecksumFields(output));
    EXPECT_TRUE(handle.get()->addToChecksum(output));
  }
  EXPECT_TRUE(world.writeMission("user/save/every_tick.sav", nullptr, true, &client));
  for (const auto& [brain, look] : looks) brain->nextPerceptionTime = look;
}

// What the second Warden is sent to work, one thing every touchGap ticks:
// set down beside it, it uses it, picks it up or attacks it, or stands in
// it (the radiation zone).
constexpr std::int32_t touchGap = 30;
enum class Touch { use, pickUp, attack, standIn };

struct Touched {
  EntityHandle target;
  Touch how;
};

std::vector<Touched> thingsToTouch(World& world) {
  const std::pair<const char*, Touch> touches[] = {
      {"Container", Touch::use},       {"Door", Touch::use},         {"RotatingDoor", Touch::use},
      {"Switch", Touch::use},          {"ScienceSwitch", Touch::use}, {"Alarm", Touch::use},
      {"TrapTrigger", Touch::pickUp},  {"CaptureItem", Touch::pickUp}, {"Book", Touch::pickUp},
      {"Geiger", Touch::pickUp},       {"Consumable", Touch::pickUp}, {"SkillConsumable", Touch::pickUp},
      {"Breakable", Touch::attack},    {"StateBreakable", Touch::attack}, {"Radiation", Touch::standIn},
  };
  std::vector<Touched> things;
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle handle : all) {
    Entity& entity = *handle.get();
    if (!entity.isFiled()) continue;
    for (const auto& [name, how] : touches)
      if (entity.getClassType().getName() == name) things.push_back(Touched{handle, how});
  }
  return things;
}

void touch(Client& client, Actor& toucher, Touched thing) {
  if (!thing.target.isValid()) return;
  Entity* target = thing.target.get();
  toucher.position = target->position + Vec3{0.0f, 0.0f, thing.how == Touch::standIn ? 0.0f : -1.0f};
  toucher.updateMapPosition();
  switch (thing.how) {
    case Touch::use:
      client.queueUseOn(toucher.handle, EntityHandle(), thing.target, false);
      break;
    case Touch::pickUp:
      client.queuePickUp(toucher.handle, thing.target, 1, false);
      break;
    case Touch::attack:
      client.queueAttack(toucher.handle, thing.target, false, 0, false);
      break;
    case Touch::standIn:
      break;
  }
}

// Plays the sample to endAt from the seed (an odd seed sets the Wardens
// down by the Raiders): the first Warden under random orders, the second
// working the things of the map one by one. Saves at every tick before the
// last when asked; the last tick saves the game in both.
Played play(std::uint32_t seed, bool savingEveryTick, std::int32_t endAt) {
  Played played;
  bool started = false;
  bool ended = false;
  std::int32_t lastTick = -1;
  std::int32_t nextOrder = 0;
  std::vector<Touched> things;
  Random random(seed);
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.bound = endAt + 800;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World& world = *theWorld;
      const std::int32_t tick = world.tickCount;
      if (tick == lastTick) return;
      lastTick = tick;
      if (!started) {
        started = true;
        if (seed % 2 != 0) sample_run::setDownByTheRaiders(*local);
        sample_run::equip(*local);
        takeRecords(world, played.records.atStart, nullptr);
        things = thingsToTouch(world);
        played.touches = static_cast<std::int32_t>(things.size());
        played.firstTick = tick;
      }
      if (tick >= endAt) {
        takeRecords(world, played.records.atEnd, &played.records.classes);
        played.saved = sample_run::savedGame(world, savingEveryTick ? "every_tick_end" : "never_end", &client);
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      if (savingEveryTick) {
        saveEverything(world, client);
        ++played.ticksSaved;
      }
      const std::vector<Actor*> members = sample_run::livingActors(*local);
      const std::int32_t step = tick - played.firstTick;
      if (members.size() > 1 && step % touchGap == 0 && static_cast<std::size_t>(step / touchGap) < things.size())
        touch(client, *members[1], things[static_cast<std::size_t>(step / touchGap)]);
      if (members.empty() || tick < nextOrder) return;
      nextOrder = tick + 1 + random.draw() % 12;
      std::vector<EntityHandle> all;
      world.getAllEntities(all);
      std::vector<EntityHandle> objects;
      for (EntityHandle handle : all)
        if (handle.get()->isFiled()) objects.push_back(handle);
      for (std::int32_t n = 1 + random.draw() % 3; n > 0; --n) {
        sample_run::randomOrder(client, random, *members.front(), objects);
        ++played.orders;
      }
    };
  });
  return played;
}

struct Kind {
  const char* name;
  std::vector<std::string> classes;
};

const Kind kinds[] = {
    {"actors", {"Actor"}},
    {"computer sides", {"BaseAI", "Controller", "SentryAI"}},
    {"doors", {"Door", "RotatingDoor"}},
    {"containers", {"Container", "Inventory"}},
    {"traps", {"Trap", "TrapTrigger"}},
    {"breakables", {"Breakable", "StateBreakable"}},
    {"lights", {"Light"}},
    {"switches", {"Switch", "ScienceSwitch", "Alarm"}},
    {"death traps", {"Deathtrap"}},
    {"radiation zones", {"Radiation"}},
    {"capture flags", {"CaptureItem", "FlagPoint"}},
    {"items", {"Weapon", "Ammo", "Armour", "Consumable", "Book", "Geiger", "Lockpick", "RepairObject",
               "SkillConsumable"}},
};

bool ofKind(const Kind& kind, const std::string& className) {
  for (const std::string& name : kind.classes)
    if (name == className) return true;
  return false;
}

constexpr std::uint32_t seed = 3;
constexpr std::int32_t playedTicks = 900;

TEST(SampleSavedEveryTick, EachKindOfEntityGoesOnAsInTheGameNeverSaved) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  for (const std::int32_t turns : {0, 1}) {
    SCOPED_TRACE(turns == 0 ? "real time" : "turns once the sides meet");
    const sample_run::TurnSetting setting(turns);
    ReportCapture warnings;
    FixedWallClock clock(4242u);
    const Played never = play(seed, false, playedTicks);
    const Played saving = play(seed, true, playedTicks);
    ASSERT_FALSE(never.saved.empty());
    EXPECT_GE(never.orders, 100);
    // Both containers, the four doors, the three switches and the alarm,
    // the trigger, both flags, four items, the barrel, the generator and
    // its machines, the zone.
    EXPECT_GE(never.touches, 22) << never.touches;
    ASSERT_GE(saving.firstTick, 0);
    EXPECT_EQ(saving.ticksSaved, playedTicks - saving.firstTick);

    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      std::int32_t present = 0;
      std::int32_t changed = 0;
      for (const auto& [index, record] : never.records.atEnd) {
        if (!ofKind(kind, never.records.classes.at(index))) continue;
        ++present;
        const auto atStart = never.records.atStart.find(index);
        if (atStart == never.records.atStart.end() || atStart->second != record) ++changed;
        const auto other = saving.records.atEnd.find(index);
        ASSERT_TRUE(other != saving.records.atEnd.end()) << "entity " << index << " is gone from the saving game";
        EXPECT_EQ(saving.records.classes.at(index), never.records.classes.at(index)) << "entity " << index;
        EXPECT_TRUE(other->second == record) << never.records.classes.at(index) << " " << index
                                             << " differs at byte " << firstDifferenceAt(record, other->second);
      }
      // The kind is there, and the game moved it on: the test compares
      // something that a save could have changed.
      EXPECT_GT(present, 0);
      EXPECT_GT(changed, 0);
    }
    EXPECT_EQ(saving.records.atEnd.size(), never.records.atEnd.size());
    EXPECT_TRUE(saving.saved == never.saved) << "the saved games differ at byte "
                                             << firstDifferenceAt(never.saved, saving.saved);
    EXPECT_EQ(warnings.countContaining("Leak"), 0u);
  }
}

}  // namespace saved_every_tick
