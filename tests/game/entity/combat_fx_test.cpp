// Combat effects: a shot's flight with its projectile light, its impact
// with the impact light, a miss on the floor, a thrown weapon that lands
// with physics, a weapon used up by its blast and never by blood, where
// hits show on a target, the pools and their generator draws.

#include "game/entity/unusable/combat_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/game_data.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/unusable.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/recording_sounds.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// A weapon as the effects ask it.
class FxWeapon : public Entity {
 public:
  String getProjectileSprite() override { return projectile; }
  String getAmmoType() override { return ammo; }
  const WeaponMode& getWeaponMode() override { return mode; }
  String getImpactFx() override { return impactSprite; }
  float getDamageRadius() override { return radius; }
  String getImpactSound() override { return sound; }
  String projectile = "sprites/fxshot.spr";
  String ammo = "Bullet";
  String impactSprite = "sprites/fximpact.spr";
  String sound;
  float radius = 0.0f;
  WeaponMode mode;
};

// A target that may lie knocked down or stand alive.
class FxTarget : public Entity {
 public:
  bool isKnockedDown() override { return down; }
  bool isAlive() override { return alive; }
  bool isActor() override { return character; }
  const Attributes& getAttributes() override { return attributes; }
  // The weapon of every blow it takes.
  void takeDamage(CombatMessage& message) override { blows.push_back(message.weapon); }
  bool down = false;
  bool alive = false;
  bool character = false;
  Attributes attributes;
  std::vector<EntityHandle> blows;
};

constexpr float fxStep = 0.5f;

// The flown sprite loops its default sequence; the impact's plays once.
std::string fxSpriteBytes(const char* name, bool loops) {
  return map_data::unitSpriteBytes(name, walker_test::animation(3),
                                   {
                                       loops ? walker_test::record("default", 0, {0, 1, 2, -4}, fxStep)
                                             : walker_test::record("default", 0, {0, 1, 2}),
                                       walker_test::record("floor", 0, {0, 1}),
                                       walker_test::record("burstA", 0, {0, 1}),
                                   });
}

struct FxWorld {
  FxWorld() {
    w.tree.write("sprites/fxshot.spr", fxSpriteBytes("sprites/fxshot.spr", true));
    w.tree.write("sprites/fximpact.spr", fxSpriteBytes("sprites/fximpact.spr", false));
    w.tree.write(CombatFX::bloodPoolSprite, fxSpriteBytes(CombatFX::bloodPoolSprite, false));
    // The plasma lights, as the table names them.
    for (const char* file : {"Plasma", "PlasmaImpact"}) {
      auto* light = static_cast<Light*>(Light::classType.create(true));
      light->color1 = ColorVector{0.5f, 0.2f, 1.0f};
      w.tree.write(std::string("entities/lights/weapons/") + file + ".ent",
                   entity_test::entityFileBytes(light->handle));
      light->destroy();
    }
    world().drainRemovalQueue();
    shooter = place(new FxTarget, walker_test::onFloor(8, 40));
    target = place(new FxTarget, walker_test::onFloor(8, 72));
    target->box = MapBox{0, 0, 0, 2, 8, 2};
    target->updateMapPosition();
    gun = static_cast<FxWeapon*>(w.placeEntity(new FxWeapon));
  }
  World& world() { return w.world(); }
  template <typename T>
  T* place(T* entity, const Vec3& at) {
    w.placeEntity(entity);
    entity->position = at;
    return entity;
  }
  CombatMessage message() {
    CombatMessage m;
    m.attacker = shooter->handle;
    m.target = target->handle;
    m.weapon = gun->handle;
    m.launchPoint = shooter->position;
    m.aimPoint = target->position;
    return m;
  }
  // Every mover attached to the effect.
  std::vector<Unusable*> movers(EntityHandle of) {
    std::vector<Unusable*> out;
    for (const World::EntityEntry& entry : world().entities)
      if (auto* m = dynamic_cast<Unusable*>(entry.entity);
          m != nullptr && m->destroying == 0 && m->attached == of)
        out.push_back(m);
    return out;
  }
  std::vector<Light*> lightsOn(EntityHandle of) {
    std::vector<Light*> out;
    for (EntityHandle h : world().lightSources)
      if (auto* l = dynamic_cast<Light*>(h.get()); l != nullptr && l->attached == of) out.push_back(l);
    return out;
  }
  void ticks(int n) { w.ticks(n); }

  walker_test::WalkerWorld w;
  FxTarget* shooter = nullptr;
  FxTarget* target = nullptr;
  FxWeapon* gun = nullptr;
};

}  // namespace

TEST(CombatFXTest, AShotFliesWithItsLightThenShowsItsImpactWithTheImpactLight) {
  FxWorld f;
  f.gun->mode.lightFx = "SinglePlasma";
  f.target->entityFlags = MapEntity::visibleBit;
  CombatFX* fx = CombatFX::create();
  fx->spawnImpact(f.message(), false);
  EXPECT_EQ(fx->effectState, CombatFX::projectileFlight);
  EXPECT_FALSE(fx->destroysWeapon);
  const std::vector<Unusable*> flying = f.movers(fx->handle);
  ASSERT_EQ(flying.size(), 1u);
  EXPECT_NE(flying[0]->entityFlags & MapEntity::revealedBit, 0);
  EXPECT_EQ(flying[0]->entityFlags & MapEntity::hiddenUntilSeenBit, 0);
  const std::vector<Light*> trail = f.lightsOn(flying[0]->handle);
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0]->offset.t, (Vec3{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(trail[0]->offset.r.row(0), (Vec3{-1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(trail[0]->offset.r.row(1), (Vec3{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(trail[0]->offset.r.row(2), (Vec3{0.0f, 0.0f, -1.0f}));

  // 8 units at 0.5 a frame: the flight ends within 20 ticks.
  for (int i = 0; i < 40 && !fx->landed; ++i) f.ticks(1);
  ASSERT_TRUE(fx->landed);
  EXPECT_GT(fx->destination.z, f.target->position.z - fxStep - 1e-4f);
  EXPECT_EQ(fx->effectState, CombatFX::impactShown);
  const std::vector<Unusable*> impact = f.movers(fx->handle);
  ASSERT_EQ(impact.size(), 1u);
  EXPECT_EQ(std::string(impact[0]->sequenceName.text()), "default");
  const std::vector<Light*> glow = f.lightsOn(impact[0]->handle);
  ASSERT_EQ(glow.size(), 1u);
  EXPECT_EQ(glow[0]->offset.t, Vec3{});
  EXPECT_EQ(glow[0]->offset.r.row(0), (Vec3{1.0f, 0.0f, 0.0f}));
  const EntityHandle effect = fx->handle;
  f.ticks(20);
  EXPECT_FALSE(effect.isValid());
}

TEST(CombatFXTest, AShotThatStopsAtObstaclesLeavesFromInsideItsShootersBody) {
  FxWorld f;
  // The shot leaves from the shooter's place, inside its own map object.
  f.shooter->box = MapBox{0, 0, 0, 2, 8, 2};
  f.shooter->updateMapPosition();
  CombatFX* fx = CombatFX::create();
  fx->spawnImpact(f.message(), true);
  for (int i = 0; i < 40 && !fx->landed; ++i) f.ticks(1);
  ASSERT_TRUE(fx->landed);
  // It stops at the target's body, 8 units on, not at the shooter's.
  EXPECT_GT(fx->destination.z, f.target->position.z - 3.0f * fxStep);
  EXPECT_LT(fx->destination.z, f.target->position.z);
}

TEST(CombatFXTest, AMissPlaysFloorAndABlastDrawsASequenceOfTheFlownSprite) {
  FxWorld f;
  CombatFX* miss = CombatFX::create();
  CombatMessage m = f.message();
  m.shots = 0;
  miss->spawnHitEffect(m);
  ASSERT_EQ(f.movers(miss->handle).size(), 1u);
  EXPECT_EQ(std::string(f.movers(miss->handle)[0]->sequenceName.text()), "floor");
  // A target not seen: what shows is revealed when first seen.
  EXPECT_NE(f.movers(miss->handle)[0]->entityFlags & MapEntity::hiddenUntilSeenBit, 0);

  // A blast: one draw among the flown sprite's three sequences; without a
  // flight no draw and "default".
  f.gun->radius = 2.0f;
  for (const bool flown : {true, false}) {
    SCOPED_TRACE(flown);
    CombatFX* blast = CombatFX::create();
    if (flown) blast->spriteName = "sprites/fxshot.spr";
    f.world().random.setSeed(77);
    Random ref(77);
    const char* names[] = {"default", "floor", "burstA"};
    const char* expected = flown ? names[ref.draw() % 3] : "default";
    blast->spawnHitEffect(f.message());
    EXPECT_EQ(f.world().random.seed(), ref.seed());
    ASSERT_EQ(f.movers(blast->handle).size(), 1u);
    EXPECT_EQ(std::string(f.movers(blast->handle)[0]->sequenceName.text()), expected);
  }
}

// A target gone by the time the shot lands, or none at all, resolves to the
// null entity, whose place is the map's origin: the impact and its light
// show where the shot landed, a miss and a hit alike.
TEST(CombatFXTest, AnImpactWhoseTargetIsGoneShowsWhereTheShotLanded) {
  for (const bool gone : {true, false}) {
    for (const std::int32_t shots : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (gone ? "target gone" : "no target") << ", shots " << shots);
      FxWorld f;
      f.gun->mode.lightFx = "SinglePlasma";
      CombatMessage m = f.message();
      m.shots = shots;
      const Vec3 landed = walker_test::onFloor(20, 60);
      m.aimPoint = landed;
      if (gone) {
        f.target->destroy();
        f.world().drainRemovalQueue();
      } else {
        m.target = EntityHandle();
      }
      CombatFX* fx = CombatFX::create();
      fx->spawnHitEffect(m);
      const std::vector<Unusable*> shown = f.movers(fx->handle);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(std::string(shown[0]->sequenceName.text()), shots < 1 ? "floor" : "default");
      EXPECT_EQ(shown[0]->position, landed);
      const std::vector<Light*> glow = f.lightsOn(shown[0]->handle);
      ASSERT_EQ(glow.size(), 1u);
      EXPECT_EQ(glow[0]->position, landed);
    }
  }
  // The target leaves the World while the shot is in the air.
  FxWorld f;
  f.gun->mode.lightFx = "SinglePlasma";
  CombatFX* fx = CombatFX::create();
  fx->spawnImpact(f.message(), false);
  f.target->destroy();
  for (int i = 0; i < 40 && !fx->landed; ++i) f.ticks(1);
  ASSERT_TRUE(fx->landed);
  const std::vector<Unusable*> shown = f.movers(fx->handle);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->position, fx->destination);
  EXPECT_GT(fx->destination.z, 5.0f);
  const std::vector<Light*> glow = f.lightsOn(shown[0]->handle);
  ASSERT_EQ(glow.size(), 1u);
  EXPECT_EQ(glow[0]->position, fx->destination);
}

TEST(CombatFXTest, AThrownWeaponLandsWithPhysicsAndAUsedUpOneGoesWithItsBlast) {
  for (const bool usedUp : {false, true}) {
    SCOPED_TRACE(usedUp);
    FxWorld f;
    f.gun->ammo = "None";
    f.gun->mode.destroyOnUse = usedUp;
    CombatFX* fx = CombatFX::create();
    fx->spawnImpact(f.message(), false);
    EXPECT_EQ(fx->effectState, usedUp ? CombatFX::projectileFlight : CombatFX::thrownWeapon);
    EXPECT_EQ(fx->destroysWeapon, usedUp);
    const EntityHandle effect = fx->handle;
    const EntityHandle weapon = f.gun->handle;
    for (int i = 0; i < 60 && effect.isValid(); ++i) f.ticks(1);
    EXPECT_FALSE(effect.isValid());
    EXPECT_EQ(weapon.isValid(), !usedUp);
    if (usedUp) continue;
    // Where the flight ended: less than a step short of the target.
    EXPECT_LE(f.gun->position.z, f.target->position.z);
    EXPECT_GT(f.gun->position.z, f.target->position.z - fxStep - 1e-4f);
    int bodies = 0;
    for (const World::EntityEntry& entry : f.world().entities) {
      Entity* e = entry.entity;
      if (e != nullptr && e->className == "Physics" && e->attached == f.gun->handle) {
        ++bodies;
        EXPECT_EQ(std::string(e->getInternalName().text()), "Weapon Physics");
      }
    }
    EXPECT_EQ(bodies, 1);
  }
}

// A missed throw scatters up to 20 units off its aim: near the map's edge
// the flight ends past it. The weapon comes down inside the map, where it
// can be seen and picked up again, not in the cells beyond it.
TEST(CombatFXTest, AWeaponThrownPastTheMapsEdgeComesDownInsideIt) {
  struct Case {
    const char* name;
    Vec3 aim;
  };
  const Case cases[] = {
      {"past the low x edge", Vec3{-5.0f, 0.25f, 10.0f}},
      {"past the far corner", Vec3{70.0f, 0.25f, 66.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxWorld f;
    f.gun->ammo = "None";
    CombatMessage m = f.message();
    m.target = EntityHandle();
    m.aimPoint = c.aim;
    CombatFX* fx = CombatFX::create();
    fx->spawnImpact(m, false);
    ASSERT_TRUE(fx->carriesWeapon);
    const EntityHandle effect = fx->handle;
    for (int i = 0; i < 1000 && effect.isValid(); ++i) f.ticks(1);
    ASSERT_FALSE(effect.isValid());
    f.ticks(100);
    const MapManager::Limits& extent = f.world().mapManager().extent;
    ASSERT_LT(extent.x0, extent.x1);
    const Vec3 at = f.gun->position;
    EXPECT_EQ(f.gun->destroying, 0);
    EXPECT_GE(at.x, extent.x0);
    EXPECT_LT(at.x, extent.x1);
    EXPECT_GE(at.z, extent.z0);
    EXPECT_LT(at.z, extent.z1);
    EXPECT_TRUE(std::isfinite(at.y));
  }
}

// A single-use weapon that fires several rounds flies a shot for each; they
// land one after another (a scattered miss flies further). Every one of
// them blasts with the weapon and shows its impact, and the weapon goes
// with the last.
TEST(CombatFXTest, EveryShotOfASingleUseWeaponBlastsWithItAndTheLastTakesIt) {
  FxWorld f;
  f.gun->mode.destroyOnUse = true;
  f.gun->radius = 20.0f;
  f.target->alive = true;
  const EntityHandle gun = f.gun->handle;
  std::vector<EntityHandle> shots;
  for (const float beyond : {0.0f, 4.0f, 8.0f}) {
    CombatMessage m = f.message();
    m.aimPoint = f.target->position + Vec3{0.0f, 0.0f, beyond};
    CombatFX* fx = CombatFX::create();
    fx->spawnImpact(m, false);
    EXPECT_TRUE(fx->destroysWeapon);
    shots.push_back(fx->handle);
  }
  std::vector<bool> shown(shots.size(), false);
  for (int i = 0; i < 120 && gun.isValid(); ++i) {
    f.ticks(1);
    bool underWay = false;
    for (std::size_t k = 0; k < shots.size(); ++k) {
      if (!shots[k].isValid()) continue;
      underWay = true;
      const auto* fx = static_cast<const CombatFX*>(shots[k].get());
      if (fx->effectState == CombatFX::impactShown && !f.movers(shots[k]).empty()) shown[k] = true;
    }
    // The weapon stays while a shot of it is still to end.
    if (underWay) {
      ASSERT_TRUE(gun.isValid()) << "tick " << i;
    }
  }
  EXPECT_FALSE(gun.isValid());
  EXPECT_EQ(shown, std::vector<bool>(shots.size(), true));
  ASSERT_EQ(f.target->blows.size(), shots.size());
  for (EntityHandle blow : f.target->blows) EXPECT_EQ(blow, gun);
}

TEST(CombatFXTest, BloodNeverDestroysAWeaponEvenAfterTheModeChanges) {
  FxWorld f;
  f.gun->impactSprite = String();
  CombatFX* squirt = CombatFX::create();
  squirt->bloodSquirt(f.message());
  CombatFX* pool = CombatFX::create();
  pool->bloodPool(f.message());
  // The attacker switches to a mode used up by its use.
  f.gun->mode.destroyOnUse = true;
  squirt->destroy();
  pool->destroy();
  EXPECT_EQ(f.gun->destroying, 0);
  // An impact made for that mode takes the weapon with it.
  CombatFX* impact = CombatFX::create();
  f.gun->impactSprite = "sprites/fximpact.spr";
  impact->spawnHitEffect(f.message());
  EXPECT_TRUE(impact->destroysWeapon);
  impact->destroy();
  EXPECT_NE(f.gun->destroying, 0);
}

TEST(CombatFXTest, ImpactHeightsByHitLocation) {
  FxWorld f;
  // The target's box: 2 x 8 x 2 cells, height 2 units; the attacker is
  // 8 units toward -z, so dir = (0, 0, -1) and reach = (2 + 2) / 16.
  const Vec3 t = f.target->position;
  const float reach = 0.25f;
  const Vec3 base = t + Vec3{0.0f, 0.0f, reach};
  struct Case {
    std::int32_t location;
    bool down;
    Vec3 at;
  };
  const Case cases[] = {
      {1, true, {base.x, base.y + 0.25f, base.z}}, {9, false, {base.x, base.y + 1.5f, base.z}},
      {2, false, {t.x, t.y + 1.9f, t.z}},          {3, false, {t.x, t.y + 1.9f, t.z}},
      {7, false, {base.x, base.y + 0.5f, base.z}}, {8, false, {base.x, base.y + 0.5f, base.z}},
      {0, false, {base.x, t.y + 1.0f, base.z}},    {4, false, {base.x, t.y + 1.0f, base.z}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    f.target->down = c.down;
    CombatMessage m = f.message();
    m.location = c.location;
    const Matrix34 at = CombatFX::computeImpactTransform(m);
    EXPECT_NEAR(at.t.x, c.at.x, 1e-5f);
    EXPECT_NEAR(at.t.y, c.at.y, 1e-5f);
    EXPECT_NEAR(at.t.z, c.at.z, 1e-5f);
    // Forward is -dir: from the attacker through the target.
    EXPECT_NEAR(at.r.row(2).z, 1.0f, 1e-5f);
  }
}

TEST(CombatFXTest, APoolLiesJitteredBeyondTheTargetAndShrinksOnItsThinks) {
  FxWorld f;
  f.world().random.setSeed(4242);
  Random ref(4242);
  const float r1 = static_cast<float>(ref.draw());
  const float r2 = static_cast<float>(ref.draw());
  const auto frame = static_cast<std::uint16_t>(std::trunc(ref.range(3.0f, 9.0f)));
  const float wait = ref.range(10.0f, 20.0f);
  CombatFX* pool = CombatFX::create();
  pool->bloodPool(f.message());
  EXPECT_EQ(pool->effectState, CombatFX::hitPool);
  EXPECT_EQ(f.world().random.seed(), ref.seed());
  // dir = (0, 0, 1): away from the attacker; r1 moves z and r2 moves x.
  const Vec3 t = f.target->position;
  EXPECT_NEAR(pool->position.x, t.x + (r2 / 32768.0f - 0.5f) * 1.5f, 1e-5f);
  EXPECT_NEAR(pool->position.z, t.z + 2.0f + (r1 / 32768.0f - 0.5f) * 1.5f, 1e-5f);
  EXPECT_EQ(pool->sequenceFrame, frame);
  EXPECT_NEAR(pool->nextEngineThink(), f.world().tickTime + wait, 1e-4f);
  EXPECT_EQ(pool->attached, f.target->handle);

  // A pool at frame 3 goes at its third think, 30 to 60 s on.
  pool->sequenceFrame = 3;
  const float start = f.world().tickTime;
  int thinks = 0;
  while (pool->destroying == 0 && thinks < 10) {
    f.world().tickTime = pool->nextEngineThink();
    pool->updateThinks();
    ++thinks;
  }
  EXPECT_EQ(thinks, 3);
  EXPECT_GE(f.world().tickTime - start, 20.0f);
  EXPECT_LE(f.world().tickTime - start, 60.0f);
}

TEST(CombatFXTest, TheSamePoolsFromTheSameSeed) {
  std::vector<float> runs[2];
  std::uint32_t seeds[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    FxWorld f;
    f.world().random.setSeed(99);
    for (int i = 0; i < 5; ++i) {
      CombatFX* pool = CombatFX::create();
      pool->bloodPool(f.message());
      runs[run].insert(runs[run].end(), {pool->position.x, pool->position.z,
                                         static_cast<float>(pool->sequenceFrame), pool->nextEngineThink()});
    }
    seeds[run] = f.world().random.seed();
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(seeds[0], seeds[1]);
}

TEST(CombatFXTest, ACorpsePoolForTheLivingGoesAtOnce) {
  FxWorld f;
  f.target->alive = true;
  CombatFX* pool = CombatFX::create();
  pool->spawnBloodPool(f.target->handle);
  EXPECT_NE(pool->destroying, 0);
  f.target->alive = false;
  CombatFX* under = CombatFX::create();
  under->spawnBloodPool(f.target->handle);
  EXPECT_EQ(under->destroying, 0);
  EXPECT_EQ(under->position, f.target->position);
  // Neither the end of its sequence nor of an effect ends it.
  under->onSequenceEnd();
  under->onEffectDone();
  EXPECT_EQ(under->destroying, 0);
}

// ---- The weapon light table.

#include "game/entity/unusable/weapon_light_table.h"

TEST(WeaponLightTable, TheRowsAsStoredFilesNameThem) {
  ASSERT_EQ(weaponLightCount, 22);
  const std::string folder = "entities/lights/weapons/";
  const auto file = [&](const char* path) { return path[0] == '\0' ? std::string() : std::string(path); };
  // Row 0 gives no lights.
  EXPECT_EQ(std::string(weaponLightTable[0].effectName), "None");
  EXPECT_EQ(file(weaponLightTable[0].muzzleLight) + file(weaponLightTable[0].projectileLight) +
                file(weaponLightTable[0].impactLight),
            "");
  // "Guass" is spelt so in every stored weapon.
  const std::int32_t guass = findWeaponLight("SingleGuass");
  ASSERT_EQ(guass, 10);
  EXPECT_EQ(file(weaponLightTable[guass].projectileLight), folder + "Guass.ent");
  EXPECT_EQ(findWeaponLight("SingleGauss"), -1);
  // "Tank" uses the Rocket's three files.
  const WeaponLight& tank = weaponLightTable[findWeaponLight("Tank")];
  const WeaponLight& rocket = weaponLightTable[findWeaponLight("Rocket")];
  EXPECT_EQ(file(tank.muzzleLight), file(rocket.muzzleLight));
  EXPECT_EQ(file(tank.projectileLight), folder + "Rocket.ent");
  EXPECT_EQ(file(tank.impactLight), folder + "LargeImpact.ent");
  // Names are matched with their case.
  EXPECT_EQ(findWeaponLight("rocket"), -1);
  EXPECT_EQ(&weaponLightFor("rocketNoRow"), &weaponLightTable[0]);
  std::vector<String> names;
  weaponLightNames(names);
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(std::string(names[21].text()), "Flamer");
}

// A light file that holds something other than a light (a mistaken or
// damaged data file) gives no light: what it made is removed at once, or
// every shot would leave one more entity in the World for good.
TEST(CombatFXTest, ALightFileHoldingNoLightLeavesNothingBehind) {
  FxWorld f;
  Entity* stray = Unusable::classType.create(true);
  f.w.tree.write("entities/lights/weapons/Plasma.ent", entity_test::entityFileBytes(stray->handle));
  stray->destroy();
  f.world().drainRemovalQueue();
  const auto live = [&f] {
    int count = 0;
    for (const World::EntityEntry& entry : f.world().entities)
      if (entry.entity != nullptr && entry.entity->nullFlag == 0 && entry.entity->destroying == 0) ++count;
    return count;
  };
  const int before = live();
  f.gun->mode.lightFx = "SinglePlasma";
  for (int shot = 0; shot < 3; ++shot) {
    CombatFX* fx = CombatFX::create();
    fx->spawnImpact(f.message(), false);
    EXPECT_TRUE(f.lightsOn(f.movers(fx->handle).at(0)->handle).empty());
    const EntityHandle effect = fx->handle;
    for (int i = 0; i < 100 && effect.isValid(); ++i) f.ticks(1);
    ASSERT_FALSE(effect.isValid());
  }
  f.ticks(5);
  f.world().drainRemovalQueue();
  EXPECT_EQ(live(), before);
}

TEST(CombatFXTest, ACockroachBleedsInItsOwnColour) {
  FxWorld f;
  const std::vector<String> saved = gameData.physicalTypes;
  gameData.physicalTypes = {"Humanoid", "Cockroach"};
  f.target->character = true;
  for (const std::int32_t race : {0, 1}) {
    SCOPED_TRACE(race);
    f.target->attributes.traits[Traits::race] = race;
    CombatFX* pool = CombatFX::create();
    pool->bloodPool(f.message());
    CombatFX* under = CombatFX::create();
    under->spawnBloodPool(f.target->handle);
    const ColorRemap expected =
        race == 1 ? ColorRemap{ColorVector{3.2549019f, 3.6470587f, 1.0f}, 1.0f, 1.0f} : ColorRemap{};
    EXPECT_EQ(pool->remaps[BaseEntity::BaseRemap], expected);
    EXPECT_EQ(under->remaps[BaseEntity::BaseRemap], expected);
  }
  gameData.physicalTypes = saved;
}

TEST(CombatFXTest, AMoverRemovedInFlightEndsItsEffect) {
  FxWorld f;
  CombatFX* fx = CombatFX::create();
  fx->spawnImpact(f.message(), false);
  const std::vector<Unusable*> movers = f.movers(fx->handle);
  ASSERT_EQ(movers.size(), 1u);
  EXPECT_EQ(fx->destroying, 0);
  // As when the World clears the map: nothing is left to show the shot.
  movers[0]->destroy();
  EXPECT_NE(fx->destroying, 0);
  f.world().drainRemovalQueue();

  // A thrown weapon cut short in the air comes down where its effect was.
  f.gun->ammo = "None";
  CombatFX* thrown = CombatFX::create();
  thrown->spawnImpact(f.message(), false);
  ASSERT_TRUE(thrown->carriesWeapon);
  const Vec3 at = thrown->position;
  f.gun->position = Vec3{-50.0f, 0.0f, -50.0f};
  f.movers(thrown->handle)[0]->destroy();
  EXPECT_NE(thrown->destroying, 0);
  EXPECT_EQ(f.gun->position, at);
  EXPECT_EQ(f.gun->destroying, 0);
  f.world().drainRemovalQueue();
}

TEST(CombatFXTest, SearchesPassOverAPoolWhereItLies) {
  FxWorld f;
  CombatFX* pool = CombatFX::create();
  EXPECT_NE(pool->flags & MapObjectCore::flag0001, 0);
  pool->bloodPool(f.message());
  ASSERT_NE(pool->box.x1, pool->box.x0);
  ListCollision touching(pool->box);
  runMapSearch(touching);
  for (MapObjectCore* object : touching.results) EXPECT_NE(object, static_cast<MapObjectCore*>(pool));
  // Read back from a record it is passed over as well.
  const std::string bytes = item_test::taggedBytes(*pool);
  pool->flags = 0;
  ASSERT_TRUE(item_test::readTagged(*pool, bytes));
  EXPECT_NE(pool->flags & MapObjectCore::flag0001, 0);
}

// A mover whose sequence ends the moment it starts (a flown sprite whose
// "default" holds nothing, an impact whose "floor" holds nothing) ends its
// effect inside the start: the light of that mover is not made, so none is
// left following an entity that is gone.
TEST(CombatFXTest, NoLightFollowsAMoverThatEndedAsItStarted) {
  for (const bool flown : {true, false}) {
    SCOPED_TRACE(flown ? "flight" : "miss");
    FxWorld f;
    Sprite flash("sprites/fxflash.spr");
    flash.sizeX = flash.sizeY = flash.sizeZ = 1;
    flash.animations = {walker_test::animation(3)};
    flash.infos = {
        flown ? walker_test::record("default", 0, {}) : walker_test::record("default", 0, {0, 1, 2}),
        walker_test::record("floor", 0, {})};
    f.w.tree.write("sprites/fxflash.spr", map_data::spriteFileBytes(flash));
    f.gun->mode.lightFx = "SinglePlasma";
    if (flown) {
      f.gun->projectile = "sprites/fxflash.spr";
    } else {
      f.gun->impactSprite = "sprites/fxflash.spr";
    }
    CombatFX* fx = CombatFX::create();
    CombatMessage m = f.message();
    if (flown) {
      fx->spawnImpact(m, false);
    } else {
      m.shots = 0;
      fx->spawnHitEffect(m);
    }
    for (EntityHandle h : f.world().lightSources) {
      auto* light = dynamic_cast<Light*>(h.get());
      ASSERT_NE(light, nullptr);
      EntityHandle on = light->attached;
      EXPECT_TRUE(on.isValid() && on.get()->destroying == 0) << "a light follows a mover that is gone";
    }
  }
}

namespace {

// The first combat effect of the World that is not going; null for none.
CombatFX* liveEffect(World& world) {
  for (const World::EntityEntry& entry : world.entities)
    if (auto* fx = dynamic_cast<CombatFX*>(entry.entity); fx != nullptr && fx->destroying == 0) return fx;
  return nullptr;
}

// The Entities section of the World as a saved game holds it, without the
// fixture's own test classes, which no class table knows.
std::string savedEffects(FxWorld& f) {
  for (Entity* e :
       {static_cast<Entity*>(f.shooter), static_cast<Entity*>(f.target), static_cast<Entity*>(f.gun)})
    e->destroy();
  f.world().drainRemovalQueue();
  return entity_test::entitiesSection(f.world());
}

}  // namespace

// A game saved while effects are under way keeps what they still have to
// do. Read back, a pool used to be taken for an impact, which never thinks:
// it lay there for good; a weapon thrown in the air was never put down (it
// was nowhere, neither in a hand nor on the ground), and a grenade in the
// air was never removed.
TEST(CombatFXTest, ASavedGameKeepsWhatItsEffectsStillHaveToDo) {
  {
    SCOPED_TRACE("pool");
    std::string section;
    std::uint16_t frame = 0;
    float shrink = 0.0f;
    {
      FxWorld f;
      CombatFX* saved = CombatFX::create();
      saved->bloodPool(f.message());
      frame = saved->sequenceFrame;
      shrink = saved->nextEngineThink();
      section = savedEffects(f);
    }
    FxWorld f;
    ASSERT_TRUE(entity_test::readEntitiesSection(f.world(), section));
    f.world().postLoadEntities();
    CombatFX* pool = liveEffect(f.world());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->effectState, CombatFX::hitPool);
    // Its size and its next shrink as saved: set anew, the sprite put the
    // pool at frame 0 with the sequence's next step, and it went at once.
    ASSERT_GE(frame, 3);
    EXPECT_EQ(pool->sequenceFrame, frame);
    EXPECT_EQ(pool->animationFrame, frame);
    EXPECT_EQ(pool->nextEngineThink(), shrink);
    const EntityHandle read = pool->handle;
    // At most 8 frames, 10 to 20 s each.
    for (int i = 0; i < 8 * 21 * 15 && read.isValid(); ++i) f.ticks(1);
    EXPECT_FALSE(read.isValid());
  }
  for (const bool usedUp : {false, true}) {
    SCOPED_TRACE(usedUp ? "grenade" : "thrown weapon");
    std::string section;
    Vec3 launch;
    {
      FxWorld f;
      auto& thrown = *static_cast<Weapon*>(Weapon::classType.create(true));
      thrown.ammoType = "None";
      thrown.projectileSprite = "sprites/fxshot.spr";
      thrown.modes[0].enabled = true;
      thrown.modes[0].destroyOnUse = usedUp;
      thrown.position = Vec3{-50.0f, 0.0f, -50.0f};
      CombatMessage m = f.message();
      m.weapon = thrown.handle;
      // Thrown from the hand, 1.5 above the floor.
      m.launchPoint = walker_test::onFloor(8, 20) + Vec3{0.0f, 1.5f, 0.0f};
      CombatFX* fx = CombatFX::create();
      fx->spawnImpact(m, false);
      ASSERT_EQ(f.movers(fx->handle).size(), 1u);
      launch = fx->position;
      section = savedEffects(f);
    }
    FxWorld f;
    ASSERT_TRUE(entity_test::readEntitiesSection(f.world(), section));
    f.world().postLoadEntities();
    CombatFX* fx = liveEffect(f.world());
    ASSERT_NE(fx, nullptr);
    const EntityHandle effect = fx->handle;
    const auto liveWeapons = [&f] {
      std::vector<Weapon*> out;
      for (const World::EntityEntry& entry : f.world().entities)
        if (auto* w = dynamic_cast<Weapon*>(entry.entity); w != nullptr && w->destroying == 0)
          out.push_back(w);
      return out;
    };
    ASSERT_EQ(liveWeapons().size(), 1u);
    for (int i = 0; i < 60 && effect.isValid(); ++i) f.ticks(1);
    EXPECT_FALSE(effect.isValid());
    // The record of the shot is not kept: the flight ends as one cut
    // short, the weapon coming down where the effect was and falling from
    // there onto the floor below, not hanging in the air at the hand.
    f.ticks(40);
    const std::vector<Weapon*> left = liveWeapons();
    ASSERT_EQ(left.size(), usedUp ? 0u : 1u);
    if (!usedUp) {
      EXPECT_EQ(left[0]->position, (Vec3{launch.x, GridMap::ground * 0.25f, launch.z}));
    }
  }
}

// Several shots of a single-use weapon saved in flight end as flights cut
// short when read back: the weapon stays while any of them is still to
// end, and goes with the last, nothing of it left behind.
TEST(CombatFXTest, ShotsOfASingleUseWeaponSavedInFlightTakeItWithTheLastReadBack) {
  std::string section;
  {
    FxWorld f;
    auto& rocket = *static_cast<Weapon*>(Weapon::classType.create(true));
    rocket.projectileSprite = "sprites/fxshot.spr";
    rocket.modes[0].enabled = true;
    rocket.modes[0].destroyOnUse = true;
    rocket.position = Vec3{-50.0f, 0.0f, -50.0f};
    for (const float beyond : {0.0f, 4.0f, 8.0f}) {
      CombatMessage m = f.message();
      m.weapon = rocket.handle;
      m.aimPoint = f.target->position + Vec3{0.0f, 0.0f, beyond};
      CombatFX* fx = CombatFX::create();
      fx->spawnImpact(m, false);
      ASSERT_TRUE(fx->destroysWeapon);
    }
    section = savedEffects(f);
  }
  FxWorld f;
  ASSERT_TRUE(entity_test::readEntitiesSection(f.world(), section));
  f.world().postLoadEntities();
  const auto live = [&f](auto* kind) {
    std::size_t n = 0;
    for (const World::EntityEntry& entry : f.world().entities)
      if (auto* e = dynamic_cast<decltype(kind)>(entry.entity); e != nullptr && e->destroying == 0) ++n;
    return n;
  };
  ASSERT_EQ(live(static_cast<CombatFX*>(nullptr)), 3u);
  ASSERT_EQ(live(static_cast<Weapon*>(nullptr)), 1u);
  for (int i = 0; i < 60 && live(static_cast<CombatFX*>(nullptr)) > 0; ++i) {
    f.ticks(1);
    if (live(static_cast<CombatFX*>(nullptr)) > 0) {
      ASSERT_EQ(live(static_cast<Weapon*>(nullptr)), 1u) << "tick " << i;
    }
  }
  EXPECT_EQ(live(static_cast<CombatFX*>(nullptr)), 0u);
  EXPECT_EQ(live(static_cast<Weapon*>(nullptr)), 0u);
}

// The impact sound is named by the ammunition's entity file: an explosion
// plays "sound/" + its name + ".wav" at the effect, and a name that climbs
// out of the sound folder is refused with one warning however often the
// effect sounds, the file never opened.
TEST(CombatFXTest, AnExplosionSoundsOnlyForANameInsideTheDataFolders) {
  struct Case {
    const char* name;
    const char* played;  // empty: nothing plays
    std::size_t warnings;
  };
  const Case cases[] = {
      {"grenadeExplode", "sound/grenadeExplode.wav", 0},
      {"mod/plasmaExplode", "sound/mod/plasmaExplode.wav", 0},
      {"punch", "", 0},
      {"../../../../../tmp/grenadeExplode", "", 1},
      {"..\\..\\saves\\grenadeExplode", "", 1},
      {"x:grenadeExplode", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FxWorld f;
    f.gun->sound = c.name;
    f.gun->displayName = "Rifle";
    CombatFX* fx = CombatFX::create();
    fx->impact = f.message();
    fx->effectState = CombatFX::impactShown;
    RecordingSounds sounds;
    ReportCapture warnings;
    for (int i = 0; i < 3; ++i) fx->playSound(-44);
    std::vector<std::string> expected;
    if (*c.played != 0)
      expected.assign(3, "3d " + std::to_string(fx->entryIndex) + " " + c.played + " " +
                             std::to_string(fx->position.x) + " 0.000000 0.000000 0 2");
    EXPECT_EQ(sounds.calls, expected);
    EXPECT_EQ(warnings.countContaining("Impact Sound fx outside the data folders refused: Rifle: sound/"),
              c.warnings);
  }
}
