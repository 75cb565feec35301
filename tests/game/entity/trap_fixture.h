#pragma once
// The traps' tests: a World with an empty map, players 1 and 2 hostile to
// each other and player 3 friendly to player 1, traps of each kind made in
// code with a footprint of 8 cells (a spacing radius of 1 unit, a scan
// radius of 11), and a victim actor that records the damage of every
// message it takes. Line of sight is forced open unless a test says
// otherwise.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/attribute_groups.h"
#include "game/core/combat_message.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/collectable/trap_trigger.h"
#include "game/world/world.h"
#include "tests/support/item_fixtures.h"

namespace trap_test {

// An actor as traps see one, recording the damage of each message.
class TrapVictim : public item_test::RulesActor {
 public:
  static TrapVictim& make(std::int32_t player, const Vec3& at) {
    auto& made = *static_cast<TrapVictim*>(finishCreate(new TrapVictim, true));
    made.playerIndex = player;
    made.box = MapBox{0, 0, 0, 2, 8, 2};
    made.position = at;
    made.updateMapPosition();
    return made;
  }
  void takeDamage(CombatMessage& message) override {
    calls.emplace_back("takeDamage");
    damages.push_back(message.damage);
    locations.push_back(message.location);
  }
  // The last skill target, which the actor keeps for the traps skill.
  EntityHandle getTrapHandle() override { return lastSkillTarget; }
  void addKillCredit(EntityHandle victim) override { credited.push_back(victim); }
  ActionResult unequipItem(EntityHandle item, EntityHandle& out) override {
    calls.emplace_back("unequipItem");
    out = item;
    return unequipAnswer;
  }

  std::vector<std::int32_t> damages;
  std::vector<std::int32_t> locations;
  std::vector<EntityHandle> credited;
  EntityHandle lastSkillTarget;
  ActionResult unequipAnswer = ActionResult::success();
};

// The World of the traps' tests.
class TrapWorld {
 public:
  explicit TrapWorld(std::uint32_t seed = 1) : items(seed) {
    MapManager& map = world().mapManager();
    map.setBounds(MapBox{0, 0, 0, 512, 64, 512});
    map.buildGrid();
    map.mapReady = 1;
    world().players.resize(4);
    for (std::int32_t p = 1; p <= 3; ++p) world().players[static_cast<std::size_t>(p)].team = p;
    world().alignment[1][2] = -10;
    world().alignment[2][1] = -10;
    world().alignment[1][3] = 10;
    world().alignment[3][1] = 10;
    world().alignment[1][1] = 10;
    world().alignment[2][2] = 10;
    world().answers.lineOfSight = true;
  }
  World& world() { return items.world(); }

  // A trap of the kind, not on the map.
  Trap& trap(const char* type) {
    auto& made = *static_cast<Trap*>(Trap::classType.create(true));
    made.itemType = type;
    made.box = MapBox{0, 0, 0, 4, 2, 4};
    return made;
  }
  // A trap of the kind lying on the map at the point.
  Trap& placedTrap(const char* type, const Vec3& at) {
    Trap& made = trap(type);
    made.position = at;
    made.updateMapPosition();
    return made;
  }
  TrapVictim& actor(std::int32_t player, const Vec3& at = Vec3{20.0f, 0.0f, 20.0f}) {
    return TrapVictim::make(player, at);
  }
  // The trap put into the carrier's pack, as the pack lists it (a stack of
  // its own), told who carries it.
  Trap& packed(TrapVictim& carrier, Trap& made) {
    EntityHandle listed;
    if (carrier.addItem(made.handle, listed, 1, false).flags != 0 || !listed.get()->isTrap()) {
      ADD_FAILURE() << "the pack refused the trap";
      return made;
    }
    auto& trap = *static_cast<Trap*>(listed.get());
    trap.onAddedToInventory(carrier.handle);
    return trap;
  }
  // A plain item standing on the map: the target of an Item Trap.
  Collectable& crate(const Vec3& at = Vec3{21.0f, 0.0f, 20.0f}) {
    Collectable& made = items.item("crate");
    made.box = MapBox{0, 0, 0, 4, 4, 4};
    made.position = at;
    made.updateMapPosition();
    return made;
  }

  item_test::ItemWorld items;
};

}  // namespace trap_test
