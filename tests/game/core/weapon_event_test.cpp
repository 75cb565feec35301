// The least weapon's answers to the attack rules (its mode's range, capped
// for a throw, readiness, the action points of an attack and of a called
// shot) and the game event's radius search that finds the candidates of a
// spread and the victims of a blast, nearest to the attacker first.

#include <gtest/gtest.h>

#include "game/core/tables.h"
#include "game/entity/ai/game_event.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/weapon_rounds.h"

namespace {

using namespace combat_test;

TEST(Weapon, AnswersWhatTheAttackRulesAsk) {
  CombatWorld cw;
  Fighter& user = cw.fighter({10.0f, 0.0f, 10.0f});
  Weapon& w = cw.weapon();
  user.handSlots[0].item = w.handle;
  EXPECT_TRUE(w.isWeapon());
  EXPECT_EQ(w.getModeRange(user.handle), 20.0f);
  // A throw reaches no further than the thrower can throw:
  // (strength 3 + 0) x 2 + 10 = 16.
  user.attributes.stats[Stats::strength] = 3;
  w.modes[0].rangeClass = "Thrown";
  EXPECT_EQ(w.getModeRange(user.handle), 16.0f);
  w.modes[0].maximumRange = 12.0f;
  EXPECT_EQ(w.getModeRange(user.handle), 12.0f);

  EXPECT_TRUE(w.isModeReady());
  w.modes[0].ammoUsage = 3;
  EXPECT_FALSE(w.isModeReady());
  setLoadedRounds(w, 1);
  EXPECT_TRUE(w.isModeReady());
  w.modes[0].enabled = false;
  EXPECT_FALSE(w.isModeReady());
  EXPECT_EQ(w.getWeaponModeCount(), 0);
  w.modes[0].enabled = true;

  // "Ranged Single" costs 4; a called shot adds "targeted" (1), only where
  // the mode allows one; a fast shot takes one off each.
  EXPECT_EQ(w.activate(user.handle), Tables::getActionCost("Ranged Single", user.handle));
  EXPECT_EQ(w.activate(user.handle), 4);
  EXPECT_FALSE(w.setTargeted(true));
  w.modes[0].canCallShot = true;
  EXPECT_TRUE(w.setTargeted(true));
  EXPECT_EQ(w.activate(user.handle), 5);
  user.attributes.oTraits.flags[OTraits::fastShot] = true;
  EXPECT_EQ(w.activate(user.handle), 4 - 1 + 1);
  // The mode's action may change at any time.
  w.modes[0].actionCost = "Ranged Burst";
  EXPECT_EQ(w.activate(user.handle), Tables::getActionCost("Ranged Burst", user.handle) + 1);
  // The index is held to the counted modes.
  w.modes[1].enabled = true;
  w.setWeaponMode(1);
  EXPECT_EQ(w.currentMode, 1);
  w.setWeaponMode(7);
  EXPECT_EQ(w.currentMode, 1);
}

TEST(RadiusSearch, FindsTheSphereNearestTheAttackerFirst) {
  CombatWorld cw;
  Fighter& a = cw.fighter({10.0f, 0.0f, 10.0f});
  Weapon& w = cw.weapon();
  a.handSlots[0].item = w.handle;
  w.modes[0].maximumRange = 5.0f;
  w.damageRadius = 2.0f;
  // Aimed along x: r = 5 + 3 = 8, centre (18, 0, 10); the attacker on the
  // surface. Two at an equal distance keep the map walk's order.
  Fighter& near = cw.fighter({13.0f, 0.0f, 10.0f});
  Fighter& sideA = cw.fighter({16.0f, 0.0f, 12.0f});
  Fighter& sideB = cw.fighter({16.0f, 0.0f, 8.0f});
  Fighter& far = cw.fighter({25.0f, 0.0f, 10.0f});
  Fighter& out = cw.fighter({27.0f, 0.0f, 10.0f});
  const auto found = [&](const char* kind, const Vec3& aim) {
    SphereSearch s = GameEvent::radiusSearch(a.handle, w.handle, aim, kind);
    std::vector<Entity*> entities;
    for (MapObjectCore* o : s.results) entities.push_back(dynamic_cast<Entity*>(MapEntity::fromObject(o)));
    return entities;
  };
  const std::vector<Entity*> burst = found("Burst", {40.0f, 0.0f, 10.0f});
  ASSERT_EQ(burst.size(), 5u);
  EXPECT_EQ(burst[0], &a);
  EXPECT_EQ(burst[1], &near);
  EXPECT_TRUE((burst[2] == &sideA && burst[3] == &sideB) || (burst[2] == &sideB && burst[3] == &sideA));
  EXPECT_EQ(burst[4], &far);
  // The same search twice gives the same order.
  EXPECT_EQ(found("Burst", {40.0f, 0.0f, 10.0f}), burst);
  // A blast: within the damage radius of the point itself.
  const std::vector<Entity*> blast = found("Radius", {26.0f, 0.0f, 10.0f});
  EXPECT_EQ(blast, (std::vector<Entity*>{&far, &out}));
  // Without a World nothing is found.
  World* saved = theWorld;
  theWorld = nullptr;
  EXPECT_TRUE(found("Radius", {26.0f, 0.0f, 10.0f}).empty());
  theWorld = saved;
}

}  // namespace
