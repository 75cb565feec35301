// The sample mission under random orders, as a player who clicks
// everything gives them: walks to any point (off the map too), attacks on
// anything, reloads, item moves between hands, pack, ground and others,
// skills, postures, overwatch, turn ends and combat starts, each sent
// through the client as the game window sends it. The Wardens carry a
// pistol, grenades, rounds and armour. Played in real time and in turns,
// saved part way and the saved game played on in a fresh World. After each
// tick the game holds together: the living have hit points within their
// maximum and, in turns, no points below 0; what an entity owns is alive
// and owned by nobody else; a carried item lies nowhere on the map, and no
// item is lost (neither carried nor on the map) for long; every entity on
// the map is filed under its box in the region that holds it; the turn
// groups name live entities. Nothing is left behind at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/math/random.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_registry.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_random_orders.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tests/tools/keztool/sample_turn_orders.h"

namespace orders_soak {

using namespace net_test;

// A thrown item flies unheld and off the map for a few ticks; one unheld
// for longer than this is lost.
constexpr std::int32_t lostAfterTicks = 60;

std::string named(Entity& entity) {
  return std::string(entity.getClassType().getName().text()) + " " + std::to_string(entity.handle.index);
}

// What the invariants found broken, the first time each is met.
struct Findings {
  std::vector<std::string> broken;
  std::map<std::uint16_t, std::int32_t> unheldSince;

  void add(const World& world, const std::string& what) {
    for (const std::string& known : broken)
      if (known.find(what) != std::string::npos) return;
    if (broken.size() < 20) broken.push_back(what + " (tick " + std::to_string(world.tickCount) + ")");
  }
};

void checkActor(World& world, Actor& actor, Findings& findings) {
  const std::int32_t maximum = actor.attributes.effective.derived[Derived::maxHitPoints];
  if (actor.isAlive() && actor.status.hitPoints > maximum)
    findings.add(world, named(actor) + " has hit points above its maximum");
  if (actor.isAlive() && world.isTurnBased() && actor.status.actionPoints < 0.0f)
    findings.add(world, named(actor) + " has points below 0 in turns");
}

void checkFiling(World& world, Entity& entity, Findings& findings) {
  if (!entity.isFiled() || entity.isUnbounded()) return;
  if (!(entity.filedBox == GroundRect::of(entity.box)))
    findings.add(world, named(entity) + " is filed under another box than its own");
  MapRegion* region = world.mapManager().regionAt(entity.box.x0 >> 8, entity.box.z0 >> 8);
  if (region == nullptr) return;
  for (MapEntity* filed : region->entities)
    if (filed == &entity) return;
  findings.add(world, named(entity) + " is missing from the region of its box");
}

void checkWorld(World& world, Findings& findings) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  std::map<std::uint16_t, std::int32_t> holders;
  for (EntityHandle handle : all) {
    Entity& entity = *handle.get();
    EntityHandleList owned;
    entity.getOwnedEntities(owned);
    const bool carrier = entity.isActor() || dynamic_cast<Inventory*>(&entity) != nullptr;
    for (EntityHandle link : owned) {
      if (link.isNull() || link == handle) continue;
      if (!link.isValid()) {
        findings.add(world, named(entity) + " owns a destroyed entity");
        continue;
      }
      ++holders[link.index];
      Entity& item = *link.get();
      if (carrier && item.isCollectable() && item.isFiled())
        findings.add(world, named(item) + " is carried and lies on the map");
    }
    if (auto* actor = dynamic_cast<Actor*>(&entity)) checkActor(world, *actor, findings);
    checkFiling(world, entity, findings);
  }
  for (const auto& [index, count] : holders)
    if (count > 1) findings.add(world, "entity " + std::to_string(index) + " is owned twice");
  std::map<std::uint16_t, std::int32_t> unheld;
  for (EntityHandle handle : all) {
    Entity& entity = *handle.get();
    if (!entity.isCollectable() || entity.getCount() < 1 || entity.isFiled() ||
        holders.count(handle.index) != 0)
      continue;
    const auto since = findings.unheldSince.find(handle.index);
    const std::int32_t from = since != findings.unheldSince.end() ? since->second : world.tickCount;
    unheld[handle.index] = from;
    if (world.tickCount - from > lostAfterTicks) findings.add(world, named(entity) + " is lost");
  }
  findings.unheldSince.swap(unheld);
  for (TurnGroup& group : world.turnGroups)
    for (const EntityHandle& member : group.members)
      if (!member.isValid()) findings.add(world, "a turn group names a destroyed entity");
}

struct Soak {
  Findings findings;
  std::int32_t lastTick = -1;
  std::int32_t orders = 0;
  bool saved = false;
};

// Plays the file to endAt under random orders from the seed, checking
// after each tick; a game that starts from the mission is equipped and, at
// saveAt, saved as saveName.
void play(const char* file, std::uint32_t seed, std::int32_t saveAt, std::int32_t endAt, const char* saveName,
          Soak& soak) {
  const bool fromMission = std::string(file) == sampleMissionPath;
  bool started = false;
  bool ended = false;
  std::int32_t nextOrder = 0;
  Random random(seed);
  sample_run::playSampleFile(file, seed, [&](LoopApplication& app, Client& client) {
    app.bound = endAt + 800;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World& world = *theWorld;
      const std::int32_t tick = world.tickCount;
      if (tick == soak.lastTick) return;
      soak.lastTick = tick;
      if (!started) {
        started = true;
        if (fromMission) {
          if (seed % 2 != 0) sample_run::setDownByTheRaiders(*local);
          sample_run::equip(*local);
        }
      }
      checkWorld(world, soak.findings);
      if (fromMission && tick >= saveAt && !soak.saved) {
        soak.saved = true;
        sample_run::savedGame(world, saveName, &client);
      }
      const std::vector<Actor*> members = sample_run::livingActors(*local);
      if (tick >= endAt || members.empty()) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      if (tick < nextOrder) return;
      nextOrder = tick + 1 + random.draw() % 12;
      std::vector<EntityHandle> all;
      world.getAllEntities(all);
      std::vector<EntityHandle> objects;
      for (EntityHandle handle : all)
        if (handle.get()->isFiled() || random.draw() % 20 == 0) objects.push_back(handle);
      for (std::int32_t n = 1 + random.draw() % 3; n > 0; --n) {
        Actor& actor = *members[static_cast<std::size_t>(random.draw()) % members.size()];
        sample_run::randomOrder(client, random, actor, objects);
        ++soak.orders;
      }
    };
  });
}

std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

constexpr std::int32_t savedAt = 600;
constexpr std::int32_t playedTicks = 1200;

TEST(SampleOrdersSoak, RandomOrdersInRealTimeAndTurnsKeepTheGameWholeThroughASave) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  for (const std::uint32_t seed : {2u, 3u, 7u})
    for (const std::int32_t turns : {0, 1}) {
      SCOPED_TRACE("seed " + std::to_string(seed) +
                   (turns == 0 ? ", real time" : ", turns once the sides meet"));
      const sample_run::TurnSetting setting(turns);
      ReportCapture warnings;
      FixedWallClock clock(4242u);
      const std::string name = "orders_soak_" + std::to_string(seed) + "_" + std::to_string(turns);
      Soak played;
      play(sampleMissionPath, seed, savedAt, playedTicks, name.c_str(), played);
      EXPECT_GE(played.orders, 100);
      EXPECT_TRUE(played.findings.broken.empty()) << listed(played.findings.broken);
      ASSERT_TRUE(played.saved);

      Soak loaded;
      play(("user/save/" + name + ".sav").c_str(), seed + 1, savedAt, savedAt + 300, name.c_str(), loaded);
      EXPECT_GT(loaded.lastTick, savedAt);
      EXPECT_TRUE(loaded.findings.broken.empty()) << listed(loaded.findings.broken);
      EXPECT_EQ(warnings.countContaining("Leak"), 0u);
    }
}

}  // namespace orders_soak
