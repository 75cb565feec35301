#pragma once
// Fixtures of the actors' combat tests: a World of actor_fixture.h whose
// sprite also has the reactions and the death variants, two sides that a
// test makes friends or foes, a gun whose ammunition and user-killing the
// test sets, and a brain with a controller that records what it is told.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/game_settings.h"
#include "game/core/game_data.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/unusable/combat_fx.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/weapon_rounds.h"

namespace actor_combat {

using namespace actor_test;

// The standard sequences, the reactions and the death variants.
inline std::vector<SequenceLayout> combatSequences() {
  std::vector<SequenceLayout> layouts = standardSequences();
  for (const char* name :
       {"StandRecoil", "StandDodgeOne", "StandDodgeTwo", "DeathExplode", "DeathElectrify", "DeathFire",
        "DeathMelt", "DeathCutinhalf", "DeathRiddled", "DeathBighole", "StandClimb", "StandClimbup"})
    layouts.push_back({name});
  return layouts;
}

// A gun that records the ammunition it spends; the test sets whether it
// kills its user and whether an empty mode may fire.
class TestGun : public Weapon {
 public:
  static TestGun& make(std::int32_t damage = 10, float range = 20.0f) {
    auto& gun = *static_cast<TestGun*>(finishCreate(new TestGun, true));
    gun.itemType = "Rifle";
    gun.modes[0].enabled = true;
    gun.modes[0].maximumRange = range;
    gun.modes[0].actionCost = "Ranged Single";
    gun.minDamage = damage;
    gun.maxDamage = damage;
    return gun;
  }
  bool useAmmo() override {
    ++spent;
    setLoadedRounds(*this, std::max(0, getAmmoCount() - getWeaponMode().ammoUsage));
    return true;
  }
  bool destroysUser() override { return killsUser; }
  bool isModeReady() override { return fireEmpty || Weapon::isModeReady(); }
  bool isNormalDamage() override { return damageBaseType == "normal"; }

  std::int32_t spent = 0;
  bool killsUser = false;
  bool fireEmpty = false;
};

// A controller that records the events it is sent and the taunts it says.
class EarController : public Entity {
 public:
  static EarController& make() { return *static_cast<EarController*>(finishCreate(new EarController, true)); }
  void notifyEvent(const GameEvent& event) override { events.push_back(event); }
  void sayTaunt(EntityHandle speaker, std::int32_t kind) override { taunts.emplace_back(speaker, kind); }
  std::vector<GameEvent> events;
  std::vector<std::pair<EntityHandle, std::int32_t>> taunts;
};

// A brain that names its controller and records who attacked it.
class EarBrain : public Entity {
 public:
  static EarBrain& make() { return *static_cast<EarBrain*>(finishCreate(new EarBrain, true)); }
  bool isAI() override { return ai; }
  EntityHandle getController() override { return controller; }
  void onSentryHit(EntityHandle attacker) override { sentryHits.push_back(attacker); }
  bool ai = true;
  EntityHandle controller;
  std::vector<EntityHandle> sentryHits;
};

// The actor's brain replaced by an EarBrain with its own controller.
inline EarController& giveEars(Actor& actor, bool ai = true) {
  actor.attached.get()->destroy();
  EarBrain& brain = EarBrain::make();
  brain.ai = ai;
  EarController& controller = EarController::make();
  brain.controller = controller.handle;
  actor.setAttached(brain.handle);
  brain.setAttached(actor.handle);
  return controller;
}

// The blood effects alive in the World, by kind (3 squirt, 4 pool from a
// hit, 5 pool under a body).
inline int bloodEffects(World& world, std::int32_t kind) {
  int n = 0;
  for (const auto& entry : world.entities) {
    auto* effect = dynamic_cast<CombatFX*>(entry.entity);
    if (effect != nullptr && effect->pendingRemoval == 0 && effect->effectState == kind) ++n;
  }
  return n;
}

// A combat World: the actors' sprite with the combat sequences, the game
// events the actors send, the single-player settings (friendly fire 0.25)
// and three players: the scenery, the human side 1 in team 1 and the
// computer side 2 in team 2, hostile to each other.
class CombatWorld : public ActorWorld {
 public:
  explicit CombatWorld(const std::vector<SequenceLayout>& layouts = combatSequences()) : ActorWorld(layouts) {
    savedEvents = gameData.events;
    gameData.events = {"hearCombat", "tookDamage"};
    GameSettings settings;
    world().setGameSettings(settings, false);
    world().players.resize(3);
    world().players[1].setTypeHuman();
    world().players[1].team = 1;
    world().players[2].setTypeAI();
    world().players[2].team = 2;
    setAlignment(-10);
  }
  ~CombatWorld() { gameData.events = savedEvents; }
  CombatWorld(const CombatWorld&) = delete;
  CombatWorld& operator=(const CombatWorld&) = delete;

  // How the two sides feel about each other.
  void setAlignment(std::int8_t value) {
    world().setPlayerAlignment(value, 1, 2);
    world().setPlayerAlignment(value, 2, 1);
  }
  // A gun in the actor's first hand, made its active item.
  TestGun& arm(Actor& actor, std::int32_t damage = 10, float range = 20.0f) {
    TestGun& gun = TestGun::make(damage, range);
    actor.handSlots[Actor::hand1Slot].item = gun.handle;
    actor.currentHand = 0;
    return gun;
  }
  // Skills that always hit (95 %) or never.
  static void setAim(Actor& actor, std::int32_t skill) {
    actor.attributes.base.skills[Skills::smallGuns] = skill;
    actor.attributes.base.stats[Stats::perception] = skill > 0 ? 10 : 0;
    actor.attributes.recompute();
  }

  std::vector<String> savedEvents;
};

}  // namespace actor_combat
