// Lockstep in a fight: two squads trading bursts, a blow that knocks an
// actor down and the deaths that follow, run twice from the same frames,
// write the same saved game byte for byte; every draw came from the World's
// generator, so its state agrees too. So does a peer whose machine is
// another: its frames come at another rate (several ticks in some), it
// draws its view of the map between them, and its memory lies elsewhere.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/game/entity/other_machine.h"
#include "tests/support/map_view.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"

namespace {

using namespace actor_combat;

// The combat sequences, the attack with a release frame between its two
// frames.
std::vector<SequenceLayout> fightSequences() {
  std::vector<SequenceLayout> layouts = combatSequences();
  for (SequenceLayout& layout : layouts)
    if (layout.name == "StandAttack") layout.steps = {0, -43, 4, 8, 0, 1};
  return layouts;
}

class FightWorld : public CombatWorld {
 public:
  FightWorld() { tree.write("sprites/characters/TribalMale.spr", characterSpriteBytes(fightSequences())); }
};

struct FightOutcome {
  std::string saved;
  std::uint32_t generator = 0;
  std::string trace;
  int deaths = 0;
  bool knockedDown = false;
  int burstRounds = 0;
};

using other_machine::Machine;

constexpr std::int32_t fightTicks = 240;

FightOutcome fight(std::int32_t frameSeed, const Machine& machine = {}) {
  const other_machine::Memory memory(machine);
  // Outlives the World, which lets go of it as it goes.
  map_view::RecordingRender render;
  // Made first: it hears the World's last words too.
  ReportCapture warnings;
  FightWorld w;
  World& world = w.world();
  TestActor* squads[2][2];
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 2; ++i) {
      TestActor& a =
          w.actor(Vec3{10.0f + 6.0f * static_cast<float>(side), 0.0f, 10.0f + 3.0f * static_cast<float>(i)},
                  side + 1);
      CombatWorld::setAim(a, side == 0 ? 70 : 200);
      // The computer side hits harder; the human side fires later.
      TestGun& gun = w.arm(a, side == 0 ? 3 : 6, 20.0f);
      gun.maxDamage = side == 0 ? 8 : 14;
      setLoadedRounds(gun, 40);
      WeaponMode& mode = gun.modes[0];
      mode.ammoUsage = 5;
      mode.spread = "Burst";
      mode.actionCost = "Ranged Burst";
      a.knockDownChance = 1.0f;
      world.players[static_cast<std::size_t>(side + 1)].addMember(a.handle);
      squads[side][i] = &a;
    }
  }
  // The computer side's leader fires single knock-over shots.
  TestGun& club = *static_cast<TestGun*>(squads[1][0]->getActiveItem().get());
  club.modes[0].spread = "None";
  club.modes[0].ammoUsage = 1;
  club.damageSpecialType = "knockover";

  FightOutcome outcome;
  // The state the last tick left, before this tick's commands run.
  const auto traceTick = [&] {
    std::ostringstream line;
    for (auto& squad : squads) {
      for (TestActor* a : squad) {
        line << a->getHitPoints() << ' ' << a->getCurrentAction().text() << ' ' << a->getPosture().text()
             << ';';
        outcome.knockedDown |= a->isFallen();
        if (a->attackMessage.shots > 1) ++outcome.burstRounds;
      }
    }
    outcome.trace += line.str() + std::to_string(world.random.seed()) + '\n';
  };
  w.frames.onFrame = [&](std::int32_t tick) {
    traceTick();
    world.baseSeed = frameSeed + tick * 7919;
    // Each living member fires at the first living member across: the
    // computer side first, the human side four ticks later.
    for (int side = 0; side < 2; ++side) {
      if (tick % 9 != (side == 1 ? 1 : 5)) continue;
      for (TestActor* a : squads[side]) {
        if (!a->isAlive()) continue;
        for (TestActor* b : squads[1 - side]) {
          if (!b->isAlive()) continue;
          Command order = command(*a, CommandType::Attack);
          order.target = b->handle;
          world.entities[order.issuer].entity->doAction(order);
          break;
        }
      }
    }
  };
  // Where the player looks is saved with the game, whether drawn or not.
  world.mapManager().projection.setCentre(Vec3{13.0f, 0.0f, 11.5f});
  other_machine::playUntil(world, machine, render, w.now, &w.frames, fightTicks);
  traceTick();
  for (auto& squad : squads)
    for (TestActor* a : squad) outcome.deaths += a->isAlive() ? 0 : 1;
  outcome.generator = world.random.seed();
  EXPECT_TRUE(world.writeMission("user/save/fight.sav", nullptr, true, nullptr));
  std::ifstream in(w.tree.root() / "user" / "save" / "fight.sav", std::ios::binary);
  outcome.saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

TEST(ActorFightDeterminism, TheSameFramesWriteTheSameSavedGame) {
  const FightOutcome first = fight(2468);
  const FightOutcome second = fight(2468);
  ASSERT_FALSE(first.saved.empty());
  EXPECT_TRUE(first.saved == second.saved);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.generator, second.generator);
  // The fight had what it is meant to show.
  EXPECT_GT(first.burstRounds, 0);
  EXPECT_TRUE(first.knockedDown) << first.trace.substr(0, 4000);
  EXPECT_GT(first.deaths, 0);
  // Other frames, another fight.
  const FightOutcome other = fight(1357);
  EXPECT_NE(first.trace, other.trace);
}

TEST(ActorFightDeterminism, AnotherMachineWritesTheSameSavedGame) {
  const FightOutcome first = fight(2468);
  // Frames of 100 ms run one tick or two; a player's view is drawn after
  // each, the other player's too, in windows of other sizes; the World's
  // objects lie at other addresses.
  for (const Machine& machine : other_machine::others) {
    SCOPED_TRACE(other_machine::describe(machine));
    const FightOutcome other = fight(2468, machine);
    EXPECT_TRUE(first.saved == other.saved);
    EXPECT_EQ(first.trace, other.trace);
    EXPECT_EQ(first.generator, other.generator);
  }
  EXPECT_GT(first.deaths, 0);
}

}  // namespace
