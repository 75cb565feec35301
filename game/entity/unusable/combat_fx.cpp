#include "game/entity/unusable/combat_fx.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/damage.h"
#include "game/core/game_data.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/periphery.h"
#include "game/entity/unusable/unusable.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "game/world/world.h"

CombatFX::ClassTypeCombatFX CombatFX::classType;

namespace {

const ClassRegistration combatFXRegistration(CombatFX::classType);

// The explosion sound of an impact plays on the effect's own channel as a
// sound of this type.
constexpr std::int32_t impactSoundType = 2;
constexpr std::int32_t impactSoundCode = -44;

// The remap a Cockroach's blood is drawn with.
const ColorRemap cockroachBlood{ColorVector{3.2549019f, 3.6470587f, 1.0f}, 1.0f, 1.0f};

// The entity a handle names; a stale handle in the message is reset and
// answers the null entity.
Entity& resolve(EntityHandle& handle) {
  Entity* entity = handle.get();
  if (!handle.isValid()) handle.clear();
  return *entity;
}

// Whether the handle names a live entity (not the null one).
bool names(EntityHandle handle) { return !handle.isNull() && handle.isValid(); }

// What is drawn for a target takes its visibility: drawn without a sight
// test where the target is seen or revealed, else revealed when first seen.
void copyVisibility(MapEntity& to, Entity& target) {
  const std::uint8_t seen = MapEntity::visibleBit | MapEntity::revealedBit;
  if ((target.entityFlags & seen) != 0) {
    to.entityFlags =
        static_cast<std::uint8_t>((to.entityFlags | MapEntity::revealedBit) & ~MapEntity::hiddenUntilSeenBit);
  } else {
    to.entityFlags =
        static_cast<std::uint8_t>((to.entityFlags | MapEntity::hiddenUntilSeenBit) & ~MapEntity::revealedBit);
  }
}

Random& worldRandom() {
  static Random none;
  return theWorld != nullptr ? theWorld->random : none;
}

float worldSeconds() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }

// A new entity of a class registered by name (the classes of the actors
// register beside this one); null when none is.
Entity* createRegistered(const char* name) {
  for (Entity::ClassType* type : entityRegistry())
    if (type != nullptr && type->getName() == name) return type->create(true);
  return nullptr;
}

// The number of sequences of a sprite by name, loaded through the map's
// table; 0 for none.
std::int32_t sequenceCount(const String& spriteName) {
  if (spriteName.isEmpty()) return 0;
  MapManager* map = BaseEntity::map();
  if (map == nullptr) return 0;
  const Sprite* loaded = map->spriteAt(map->loadSprite(spriteName));
  return loaded != nullptr ? loaded->animationCount() : 0;
}

String sequenceName(const String& spriteName, std::int32_t index) {
  MapManager* map = BaseEntity::map();
  const Sprite* loaded = map != nullptr ? map->spriteAt(map->loadSprite(spriteName)) : nullptr;
  if (loaded == nullptr || index < 0 || index >= loaded->animationCount()) return "default";
  return loaded->infos[static_cast<std::size_t>(index)].name;
}

// The point held over the map's ground: a weapon put down past the map's
// extent (a missed throw scattered beyond its edge) would lie in cells no
// region holds, never drawn nor found, so it comes down at the edge instead.
// The far edges lie past the last cell: a point is held just short of them.
Vec3 overMap(Vec3 point) {
  if (theWorld == nullptr) return point;
  const MapManager::Limits& extent = theWorld->mapManager().extent;
  if (extent.x0 < extent.x1) point.x = std::clamp(point.x, extent.x0, std::nextafter(extent.x1, extent.x0));
  if (extent.z0 < extent.z1) point.z = std::clamp(point.z, extent.z0, std::nextafter(extent.z1, extent.z0));
  return point;
}

// A weapon put down where its flight ended falls from there onto whatever
// lies below, as a weapon knocked loose does.
void letFall(EntityHandle lying) {
  if (!names(lying)) return;
  lying.get()->animationFrame = 0;
  if (Entity* physics = createRegistered("Physics")) {
    physics->setInternalName("Weapon Physics");
    physics->setPhysicsFlags(true, true, false, true, true, false);
    physics->setPhysicsState(Vec3{}, Vec3{}, 0.0f, Vec3{}, 0.0f, 0.0f);
    physics->setAttached(lying);
  }
}

Matrix34 frameOf(const Matrix3& rotation, const Vec3& at) {
  Matrix34 frame;
  frame.r = rotation;
  frame.t = at;
  return frame;
}

}  // namespace

extern "C" const int kezCombatFXClassLinked = 1;

Entity* CombatFX::ClassTypeCombatFX::create(bool addToWorld) const {
  return finishCreate(new CombatFX, addToWorld);
}

std::uint32_t CombatFX::ClassTypeCombatFX::getFlags() const { return entityClassFlags("CombatFX"); }

CombatFX* CombatFX::create() { return static_cast<CombatFX*>(classType.create(true)); }

CombatFX::CombatFX() { className = "CombatFX"; }

void CombatFX::initDefaults() {
  Entity::initDefaults();
  // Map searches pass over the effect and its pools: they block nothing.
  flags |= MapObjectCore::flag0001;
  effectState = impactShown;
  impact = CombatMessage();
}

void CombatFX::stream(EntityStream& s) {
  s.classMarker("CombatFX");
  Entity::stream(s);
  // What a saved game needs of an effect under way: a pool keeps shrinking
  // or stays under its body, and the weapon of a flight is put down or
  // removed when the flight ends. The rest of the attack record is not
  // kept: a flight read back ends as one cut short.
  s.group("CombatFX");
  s.intField("effectState", effectState, impactShown, 0);
  s.entityField("weapon", impact.weapon, false);
  s.boolField("carriesWeapon", carriesWeapon, false, 0);
  s.boolField("destroysWeapon", destroysWeapon, false, 0);
  s.boolField("weaponKept", weaponKept, false, 0);
  if (s.mode == StreamMode::read && (effectState < thrownWeapon || effectState > bodyPool)) {
    reportWarning("game/entity/unusable/combat_fx", __LINE__, "CombatFX: state %d is no effect, taken as %d",
                  effectState, static_cast<int>(impactShown));
    effectState = impactShown;
  }
  // A pool from a hit counts its size down by its frame, one step a think:
  // set anew, the sprite put it at frame 0 with its sequence's next step,
  // which would end the pool at once. It shrinks on from where it was.
  if (s.mode == StreamMode::read && effectState == hitPool) {
    sequenceFrame = stepAtRead.frame;
    animationFrame = stepAtRead.frame;
    if (std::isfinite(stepAtRead.think)) setNextEngineThink(stepAtRead.think);
    updateFacingFrame();
  }
  flags |= MapObjectCore::flag0001;
}

void CombatFX::destroy() {
  if (destroying != 0) return;
  // A weapon still in the air when its flight is cut short (a game read
  // back mid-flight) comes down where the effect is, the thrower's hand,
  // and falls from there to the floor; a World being cleared takes it
  // along instead.
  if (carriesWeapon && !landed && names(impact.weapon)) {
    carriesWeapon = false;
    if (theWorld != nullptr && theWorld->mapManager().mapReady != 0) {
      letFall(theWorld->putOnGround(impact.weapon, 1, position));
    } else {
      impact.weapon.get()->destroy();
    }
  }
  // An attack of several rounds flies a shot each: the shots still in the
  // air need the weapon to land (their blast, their damage), so the last
  // of them to end takes it.
  if (destroysWeapon && names(impact.weapon) && !usingUp(impact.weapon, this)) {
    Entity& weapon = *impact.weapon.get();
    if (weapon.getWeaponMode().destroyOnUse) weapon.destroy();
  }
  Entity::destroy();
}

Unusable* CombatFX::newMover() {
  Unusable* mover = Unusable::create();
  // Null when the entity table is full: the caller shows nothing.
  if (mover == nullptr) return nullptr;
  mover->setAttached(handle);
  copyVisibility(*mover, resolve(impact.target));
  return mover;
}

void CombatFX::spawnImpact(const CombatMessage& message, bool stopAtObstacles) {
  impact = message;
  blocked = stopAtObstacles;
  spawned = true;
  Entity& weapon = resolve(impact.weapon);
  const WeaponMode& mode = weapon.getWeaponMode();
  // The projectile's name only: the effect itself draws nothing.
  spriteName = weapon.getProjectileSprite();
  effectState = projectileFlight;
  if (weapon.getAmmoType() == "None" && !mode.destroyOnUse) effectState = thrownWeapon;
  destroysWeapon = mode.destroyOnUse;
  destination = impact.aimPoint;
  Entity& attacker = resolve(impact.attacker);
  orientation = attacker.orientation;
  position = impact.launchPoint;

  Unusable* mover = nullptr;
  if (!spriteName.isEmpty()) {
    // Without a mover (a full entity table) the shot lands as below.
    mover = newMover();
    if (mover != nullptr) {
      mover->shooter = impact.attacker;
      mover->launchProjectile(frameOf(orientation, position), spriteName, destination, stopAtObstacles);
      if (mover->sprite() == nullptr) {
        // Nothing to fly: the shot lands where it was aimed.
        mover->destroy();
        mover = nullptr;
      }
    }
  }
  if (mover == nullptr) {
    if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime + theWorld->tickLength);
    return;
  }
  carriesWeapon = effectState == thrownWeapon;
  Matrix34 behind;
  behind.r = Matrix3(Vec3{-1.0f, 1.0f, -1.0f});
  behind.t = Vec3{0.0f, 0.0f, -1.0f};
  attachWeaponLight(weaponLightFor(mode.lightFx).projectileLight, mover->handle, behind);
}

bool CombatFX::carrying(EntityHandle weapon) {
  if (theWorld == nullptr || weapon.isNull()) return false;
  for (const World::EntityEntry& entry : theWorld->entities) {
    const auto* fx = dynamic_cast<const CombatFX*>(entry.entity);
    if (fx != nullptr && fx->destroying == 0 && fx->carriesWeapon && !fx->landed && fx->impact.weapon == weapon)
      return true;
  }
  return false;
}

bool CombatFX::usingUp(EntityHandle weapon, const CombatFX* besides) {
  if (theWorld == nullptr || weapon.isNull()) return false;
  for (const World::EntityEntry& entry : theWorld->entities) {
    const auto* fx = dynamic_cast<const CombatFX*>(entry.entity);
    if (fx != nullptr && fx != besides && fx->destroying == 0 && fx->destroysWeapon &&
        fx->impact.weapon == weapon)
      return true;
  }
  return false;
}

void CombatFX::leaveWeapon(EntityHandle weapon) {
  if (theWorld == nullptr || weapon.isNull()) return;
  for (const World::EntityEntry& entry : theWorld->entities) {
    auto* fx = dynamic_cast<CombatFX*>(entry.entity);
    if (fx == nullptr || fx->destroying != 0 || !(fx->impact.weapon == weapon)) continue;
    fx->carriesWeapon = false;
    fx->weaponKept = true;
  }
}

void CombatFX::resolveLanding() {
  if (applyHit(impact, 1.0f) == 0 && names(impact.target)) {
    impact.shots = 0;
    impact.display();
  }
}

void CombatFX::spawnPhysicsDebris(const Vec3& point) {
  if (landed) return;
  landed = true;
  setNextEngineThink(0.0f);
  position = point;
  destination = point;
  impact.aimPoint = point;
  impact.launchPoint = point;
  switch (effectState) {
    case projectileFlight:
      resolveLanding();
      if (!resolve(impact.weapon).getImpactFx().isEmpty()) {
        spawnHitEffect(impact);
      } else {
        destroy();
      }
      return;
    case thrownWeapon: {
      resolveLanding();
      if (names(impact.weapon) && !weaponKept) {
        // A weapon this effect carried comes down where its flight ended;
        // one thrown without a flight lies where the thrower put it.
        EntityHandle lying = impact.weapon;
        if (carriesWeapon) {
          carriesWeapon = false;
          if (theWorld != nullptr) {
            lying = theWorld->putOnGround(impact.weapon, 1, overMap(position));
          } else {
            impact.weapon.get()->position = position;
          }
        }
        letFall(lying);
      }
      destroy();
      return;
    }
    case bodyPool:
      return;
    default:
      destroy();
      return;
  }
}

void CombatFX::spawnHitEffect(const CombatMessage& message) {
  if (&message != &impact) impact = message;
  Entity& weapon = resolve(impact.weapon);
  const String impactSprite = weapon.getImpactFx();
  if (impactSprite.isEmpty()) {
    destroy();
    return;
  }
  const WeaponMode& mode = weapon.getWeaponMode();
  if (mode.destroyOnUse) destroysWeapon = true;
  effectState = impactShown;
  Unusable* mover = newMover();
  if (mover == nullptr) {
    destroy();
    return;
  }
  Entity& target = resolve(impact.target);
  // A target gone by the time the shot lands (or none at all) resolves to
  // the null entity, whose place is the map's origin: the impact shows
  // where the shot landed instead.
  const bool onTarget = names(impact.target);
  const Matrix34 landed = frameOf(orientation, impact.aimPoint);
  if (weapon.getDamageRadius() > 0.0f) {
    // A blast draws one of the flown sprite's sequences; without a flight
    // there are none to draw from and no draw is made.
    const std::int32_t count = sequenceCount(spriteName);
    String sequence = "default";
    if (count > 0) sequence = ::sequenceName(spriteName, worldRandom().draw() % count);
    sequenceName = sequence;
    mover->startEffect(frameOf(target.orientation, impact.aimPoint), impactSprite, sequence, 1);
  } else if (impact.shots < 1) {
    mover->startEffect(onTarget ? frameOf(target.orientation, target.position) : landed, impactSprite,
                       "floor", 1);
  } else {
    mover->startEffect(onTarget ? computeImpactTransform(impact) : landed, impactSprite, "default", 1);
  }
  attachWeaponLight(weaponLightFor(mode.lightFx).impactLight, mover->handle, Matrix34());
}

Matrix34 CombatFX::computeImpactTransform(CombatMessage& message) {
  Entity& target = resolve(message.target);
  Entity& attacker = resolve(message.attacker);
  const Vec3 toAttacker = attacker.position - target.position;
  const Vec3 dir = toAttacker == Vec3{} ? Vec3{} : normalised(toAttacker);
  Matrix34 result;
  result.r = target.orientation;
  result.r.setDirection(-dir);
  const float reach = static_cast<float>(target.box.groundExtent()) * 0.25f * 0.25f;
  const Vec3 base = target.position - dir * reach;
  const float height = static_cast<float>(target.box.y1 - target.box.y0) * 0.25f;
  const std::int32_t location = message.location;
  result.t = base;
  if (target.isKnockedDown()) {
    result.t.y = base.y + 0.25f;
  } else if (location > 8) {
    result.t.y = base.y + 1.5f;
  } else if (location == 2 || location == 3) {
    result.t = Vec3{target.position.x, target.position.y + height * 0.95f, target.position.z};
  } else if (location == 7 || location == 8) {
    result.t.y = base.y + 0.5f;
  } else {
    result.t.y = target.position.y + height * 0.5f;
  }
  return result;
}

void CombatFX::onEffectDone() {
  if (effectState != bodyPool) destroy();
}

void CombatFX::onSequenceEnd() {
  if (effectState != hitPool && effectState != bodyPool) destroy();
}

void CombatFX::think() {
  switch (effectState) {
    case bodyPool:
      stepSequence();
      return;
    case hitPool:
      if (sequenceFrame <= 1) {
        destroy();
        return;
      }
      --sequenceFrame;
      animationFrame = sequenceFrame;
      setNextEngineThink(worldSeconds() + worldRandom().range(10.0f, 20.0f));
      updateFacingFrame();
      return;
    case projectileFlight:
    case thrownWeapon:
      // A shot that flies no sprite lands at the next tick. One read back
      // from a saved game has lost where it was going: it ends as a flight
      // cut short.
      if (!spawned) {
        destroy();
      } else if (!landed) {
        projectileArrived();
      }
      return;
    default:
      return;
  }
}

void CombatFX::playSound(std::int32_t code) {
  if (code != impactSoundCode || effectState != impactShown) return;
  Entity& weapon = resolve(impact.weapon);
  const String name = weapon.getImpactSound();
  if (std::string_view(name.text(), name.length()).find("Explode") == std::string_view::npos) return;
  // The name comes from the weapon's ammunition file: one that climbs out
  // of the sound folder plays nothing, with a warning naming the weapon the
  // first time.
  const String path = String("sound/") + name + ".wav";
  if (!refusedSounds_.accept(weapon, "Impact Sound fx", path)) return;
  periphery::sounds().play3D(entryIndex, path, position, 0.0f, 0.0f, false, impactSoundType);
}

void CombatFX::bloodSquirt(const CombatMessage& message) {
  impact = message;
  effectState = impactShown;
  Unusable* mover = newMover();
  if (mover == nullptr) {
    destroy();
    return;
  }
  mover->startEffect(computeImpactTransform(impact), bloodSquirtSprite, "default", 1);
}

void CombatFX::colourForRace(Entity& body) {
  // Only characters have a race.
  if (!body.isActor()) return;
  const std::int32_t race = body.getAttributes().traits[Traits::race];
  if (gameData.getPhysicalType(race) == "Cockroach") remaps[BaseRemap] = cockroachBlood;
}

void CombatFX::bloodPool(const CombatMessage& message) {
  impact = message;
  effectState = hitPool;
  Entity& target = resolve(impact.target);
  Entity& attacker = resolve(impact.attacker);
  copyVisibility(*this, target);
  setAttached(impact.target);
  setSprite(bloodPoolSprite);
  const Vec3 away = target.position - attacker.position;
  const Vec3 dir = away == Vec3{} ? Vec3{} : normalised(away);
  Random& random = worldRandom();
  const float r1 = static_cast<float>(random.draw());
  const float r2 = static_cast<float>(random.draw());
  const float j1 = (r1 / 32768.0f - 0.5f) * 1.5f;
  const float j2 = (r2 / 32768.0f - 0.5f) * 1.5f;
  position = target.position + dir * 2.0f + Vec3{j2, 0.0f, j1};
  updateMapPosition();
  colourForRace(target);
  sequenceFrame = static_cast<std::uint16_t>(std::trunc(random.range(3.0f, 9.0f)));
  animationFrame = sequenceFrame;
  setNextEngineThink(worldSeconds() + random.range(10.0f, 20.0f));
  updateMapPosition();
  updateFacingFrame();
}

void CombatFX::spawnBloodPool(EntityHandle body) {
  effectState = bodyPool;
  Entity& corpse = resolve(body);
  copyVisibility(*this, corpse);
  if (corpse.isAlive()) {
    destroy();
    return;
  }
  setAttached(body);
  setSprite(bloodPoolSprite);
  colourForRace(corpse);
  orientation = corpse.orientation;
  position = corpse.position;
  updateMapPosition();
}
