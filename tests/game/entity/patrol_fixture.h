// Pieces of a fight between a computer squad on a Controller's patrol and a
// human side, on the walker world: the marksmen both sides field, and the
// waypoints of the route the squad walks.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/unusable/way_point.h"
#include "game/world/world.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/grid_map.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"

namespace walker_test {

// The walker world a computer squad and the human side fight in: reports
// kept quiet, the AI table in gameData while it lives, the fighters'
// sprite written, the World's generator seeded.
class FightWorld {
 public:
  explicit FightWorld(std::uint32_t seed) {
    w.tree.write("sprites/walker.spr", fighterSpriteBytes());
    w.world().baseSeed = static_cast<std::int32_t>(seed);
    w.world().random.setSeed(seed);
  }

 private:
  ReportCapture quiet_;
  const std::string aiTable_ = brain_test::aiTableText();
  rules_test::GameDataScope tables_{&aiTable_};

 public:
  WalkerWorld w;
};

// A point on the patrol floor, in world units.
inline Vec3 onGround(float x, float z) { return Vec3{x, GridMap::ground * 0.25f, z}; }

// A marksman of the player, a computer one with a brain, holding a 20-unit
// rifle of 60 rounds whose hits do minDamage to maxDamage.
inline Actor& marksman(WalkerWorld& w, const Vec3& at, std::int32_t player, std::int32_t minDamage,
                       std::int32_t maxDamage) {
  Actor& a = w.walker(at, player, player == 2 ? WalkerWorld::Brain::base : WalkerWorld::Brain::none);
  a.attributes.base.skills[Skills::smallGuns] = 150;
  a.attributes.base.stats[Stats::perception] = 10;
  a.attributes.recompute();
  auto* rifle = static_cast<Weapon*>(Weapon::classType.create(true));
  rifle->itemType = "Rifle";
  rifle->modes[0].enabled = true;
  rifle->modes[0].maximumRange = 20.0f;
  rifle->modes[0].actionCost = "Ranged Single";
  rifle->minDamage = minDamage;
  rifle->maxDamage = maxDamage;
  setLoadedRounds(*rifle, 60);
  a.handSlots[Actor::hand1Slot].item = rifle->handle;
  a.currentHand = 0;
  return a;
}

// Waypoint index of a round route of `count` points tagged "patrol", each
// leading to the next, standing at (x, z) on the floor.
inline void patrolPoint(World& world, std::int32_t index, std::int32_t count, float x, float z) {
  auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
  point->waypointIndex = index;
  point->nextWaypointList = std::to_string((index + 1) % count).c_str();
  point->tagName = "patrol";
  point->position = onGround(x, z);
  point->updateMapPosition();
  world.tags.add("patrol", point->handle);
}

// Whether the waypoint indexes a member passed, each time it changed, go
// from one to the next round a route of four.
inline bool inIndexOrder(const std::vector<std::int32_t>& visits) {
  for (std::size_t i = 1; i < visits.size(); ++i)
    if (visits[i - 1] >= 0 && visits[i] != (visits[i - 1] + 1) % 4) return false;
  return true;
}

}  // namespace walker_test
