#include "game/core/attack.h"

#include <algorithm>
#include <vector>

#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/damage.h"
#include "game/core/hit_chance.h"
#include "game/core/tables.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/world/world.h"

namespace {

// The live entities a spread can reach, nearest to the attacker first.
std::vector<EntityHandle> candidates(CombatMessage& msg, const String& kind) {
  SphereSearch search = GameEvent::radiusSearch(msg.attacker, msg.weapon, msg.aimPoint, kind);
  std::vector<EntityHandle> found;
  found.reserve(search.results.size());
  for (MapObjectCore* object : search.results)
    if (auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object))) found.push_back(entity->handle);
  return found;
}

// The number of n draws that fall below the chance.
std::int32_t countHits(std::int32_t n, std::int32_t chance) {
  std::int32_t hits = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (drawInt(0.0f, 100.0f) < chance) ++hits;
  return hits;
}

// A candidate's share of the shots: its chance over the pool of all
// chances (the misses included), at least one and no more than are left.
std::int32_t shareOfShots(std::int32_t chance, std::int32_t shots, std::int64_t total,
                          std::int32_t shotsLeft) {
  std::int32_t n = 1;
  if (total != 0)
    n = combatTrunc(static_cast<float>(chance) * static_cast<float>(shots) / static_cast<float>(total) +
                    0.5f);
  return std::max(1, std::min(n, shotsLeft));
}

// Fires hits shots at one entity of a spread: true when any of them did
// something; otherwise the entity hears the attack.
bool fireAt(CombatMessage& msg, EntityHandle handle, std::int32_t hits, float scale) {
  Entity* entity = handle.get();
  CombatMessage copy = msg;
  copy.target = handle;
  copy.aimPoint = entity->position;
  copy.shots = hits;
  if (hits != 0 && applyHit(copy, scale) != 0) return true;
  handle.get()->hearCombat(msg);
  return false;
}

bool canSpread(CombatMessage& msg) { return msg.attacker.get()->isAlive() && msg.weapon.get()->isWeapon(); }

// The share of shots that goes nowhere: what the attacker's skill lacks
// of 100. 64 bits: a skill from an entity file may lack more than an int
// holds.
std::int64_t missPool(CombatMessage& msg) {
  const std::int32_t skill =
      msg.attacker.get()->getAttributes().skills.get(msg.weapon.get()->getWeaponMode().weaponSkill);
  return skill < 100 ? 100 - std::int64_t{skill} : 0;
}

struct Candidate {
  EntityHandle handle;
  LineOfFireResult chance;
  bool counts = false;
};

}  // namespace

bool isHittableBody(EntityHandle handle) {
  Entity* entity = handle.get();
  return entity->isAlive() && (entity->isActor() || entity->usesDriverRelations());
}

std::int32_t fumbleChance(Entity& attacker, Entity& target) {
  const Attributes& a = attacker.getAttributes();
  const Attributes& t = target.getAttributes();
  std::int32_t f = std::clamp(combatTrunc(6.0f - static_cast<float>(a.stats[Stats::luck]) * 0.5f), 1, 4);
  if (a.oTraits[OTraits::jinxed] || t.oTraits[OTraits::jinxed] || a.oTraits[OTraits::fearTheReaper])
    f = std::clamp(2 * f, 5, 25);
  if (a.oTraits[OTraits::robot] && !a.oTraits[OTraits::skimrod3]) f = 0;
  return f;
}

void rollFumble(CriticalResult& critical, std::int32_t severity, bool hasShots, bool unarmed) {
  (void)critical;
  (void)severity;
  (void)hasShots;
  (void)unarmed;
}

void resolveAttack(CombatMessage& msg, const String& kind) {
  if (!msg.target.get()->isAlive()) msg.target.clear();
  if (theWorld != nullptr) theWorld->startCombat(msg.attacker);
  msg.shots = std::clamp(msg.shots, 1, 500);
  if (msg.target.isValid()) msg.aimPoint = msg.target.get()->position;
  if (!isHittableBody(msg.target)) msg.location = 0;

  const std::int32_t f = fumbleChance(*msg.attacker.get(), *msg.target.get());
  // Drawn for every attack, a vehicle's too, so that the draws stay alike
  // whatever the kind.
  const std::int32_t roll = drawInt(0.0f, 100.0f);
  if (!(kind == CombatWord::vehicle) && roll < f) {
    // The first operand is drawn before the second.
    const float a1 = draw(1.0f, static_cast<float>(f) + 1.0f);
    const std::int32_t s1 = std::clamp(combatTrunc(a1 + draw(0.0f, 100.0f)), 1, 100);
    const float a2 = draw(1.0f, static_cast<float>(s1) + 1.0f);
    const std::int32_t s2 = std::clamp(combatTrunc(a2 + draw(0.0f, 100.0f)), 1, 100);
    rollFumble(msg.critical, s2, msg.shots > 0, msg.weapon.get()->isUnarmed());
    msg.shots = 0;
    return;
  }

  if (kind == CombatWord::vehicle)
    vehicleAttack(msg);
  else if (kind == CombatWord::Burst)
    burstAttack(msg);
  else if (kind == CombatWord::Cone)
    coneAttack(msg);
  else if (kind == CombatWord::Spray)
    sprayAttack(msg);
  else if (msg.weapon.get()->getWeaponMode().hasProjectile)
    projectileAttack(msg);
  else
    singleAttack(msg);
}

void singleAttack(CombatMessage& msg) {
  // An unaimed shot at a point behaves as a burst at that point.
  if (!msg.target.isValid()) {
    burstAttack(msg);
    return;
  }
  Entity& target = *msg.target.get();
  const LineOfFireResult r = calcHitChance(*msg.attacker.get(), target, msg.aimPoint, *msg.weapon.get(),
                                           Tables::hitLocationName(msg.location));
  const std::int32_t roll = drawInt(0.0f, 100.0f);
  if (roll < r.chance) {
    msg.shots = applyHit(msg, 1.0f);
    return;
  }
  msg.shots = 0;
  msg.target.get()->hearCombat(msg);
}

void vehicleAttack(CombatMessage& msg) {
  msg.shots = 1;
  msg.critical.hitFlags |= CriticalResult::KnockOver;
  resolveShot(msg, 1.0f);
}

void projectileAttack(CombatMessage& msg) {
  Entity& attacker = *msg.attacker.get();
  Entity& weapon = *msg.weapon.get();
  const LineOfFireResult r =
      calcHitChance(attacker, *msg.target.get(), msg.aimPoint, weapon, Tables::hitLocationName(msg.location));
  const std::int32_t margin = r.chance - drawInt(0.0f, 100.0f);
  if (msg.launchPoint == Vec3{}) msg.launchPoint = eyePoint(attacker);

  for (std::int32_t shot = 0; shot < msg.shots; ++shot) {
    CombatMessage copy = msg;
    copy.shots = 1;
    bool blocked = false;
    if (margin < 0) {
      // A miss lands off the aim point, the further the worse the miss and
      // the longer the shot.
      if (!(weapon.getDamageRadius() > 0.0f)) copy.shots = 0;
      const float distance = combatDistance(attacker, *msg.target.get(), msg.aimPoint);
      const float a = drawUnit();
      const float b = drawUnit();
      Vec3 direction = normalised(Vec3{b, 0.0f, a});
      const float deviation = std::min(static_cast<float>(-margin) * distance * 0.005f, 20.0f);
      if (drawUnit() > 0.5f) direction = -direction;
      copy.aimPoint = msg.aimPoint + direction * deviation;
      blocked = blockSegment(eyePoint(attacker), copy.aimPoint, &attacker).done != 0;
    }
    // A full entity table shows no effect; the hit itself is done.
    if (CombatFX* effect = CombatFX::create()) effect->spawnImpact(copy, blocked);
  }
}

void burstAttack(CombatMessage& msg) {
  if (!canSpread(msg)) return;
  Entity& attacker = *msg.attacker.get();
  Entity& weapon = *msg.weapon.get();
  const std::vector<EntityHandle> found = candidates(msg, CombatWord::Burst);
  std::int64_t total = missPool(msg);
  const bool aimedAtTarget = msg.target.get()->isAlive();

  std::vector<Candidate> pool;
  for (EntityHandle handle : found) {
    Entity* e = handle.get();
    if (!e->isAlive()) continue;
    Candidate c{handle, {}, false};
    if (!aimedAtTarget || handle == msg.target) {
      if (e == &attacker) {
        // The shooter on its own sphere: chance 0, still one shot's worth.
        c.chance.failFlags = 0;
        c.counts = true;
      } else {
        c.chance = calcHitChance(attacker, *e, msg.aimPoint, weapon, "");
      }
    } else {
      c.chance = strayChance(attacker, msg.aimPoint, *e, weapon);
    }
    if (c.chance.failFlags == 0) c.counts = true;
    if (c.counts) total += c.chance.chance;
    pool.push_back(c);
  }

  std::int32_t shotsLeft = msg.shots;
  bool hitSomething = false;
  for (Candidate& c : pool) {
    if (shotsLeft < 1) break;
    if (!c.counts) continue;
    const std::int32_t chance = std::min<std::int32_t>(c.chance.chance, 70);
    const std::int32_t n = shareOfShots(chance, msg.shots, total, shotsLeft);
    shotsLeft -= n;
    if (fireAt(msg, c.handle, countHits(n, chance), 1.0f)) hitSomething = true;
  }
  if (!hitSomething) msg.shots = 0;
}

void sprayAttack(CombatMessage& msg) {
  if (!canSpread(msg)) return;
  Entity& attacker = *msg.attacker.get();
  Entity& weapon = *msg.weapon.get();
  const std::vector<EntityHandle> found = candidates(msg, CombatWord::Spray);
  std::int64_t total = missPool(msg);

  std::vector<Candidate> pool;
  for (EntityHandle handle : found) {
    Entity* e = handle.get();
    if (!e->isAlive()) continue;
    Candidate c{handle, sprayChance(attacker, msg.aimPoint, *e, weapon), false};
    c.counts = c.chance.failFlags == 0;
    total += c.chance.chance;
    pool.push_back(c);
  }
  if (total < 1) {
    msg.shots = 0;
    return;
  }

  std::int32_t shotsLeft = msg.shots;
  bool hitSomething = false;
  for (Candidate& c : pool) {
    if (shotsLeft < 1) break;
    if (!c.counts) continue;
    const std::int32_t n = shareOfShots(c.chance.chance, msg.shots, total, shotsLeft);
    shotsLeft -= n;
    if (fireAt(msg, c.handle, countHits(n, c.chance.chance), 1.0f)) hitSomething = true;
  }
  if (!hitSomething) msg.shots = 0;
}

void coneAttack(CombatMessage& msg) {
  if (!canSpread(msg)) return;
  Entity& attacker = *msg.attacker.get();
  Entity& weapon = *msg.weapon.get();
  const std::vector<EntityHandle> found = candidates(msg, CombatWord::Cone);
  bool hitSomething = false;
  for (EntityHandle handle : found) {
    Entity* e = handle.get();
    if (!e->isAlive()) continue;
    const LineOfFireResult r = coneCandidateChance(attacker, msg.aimPoint, weapon, *e, handle == msg.target);
    if (r.failFlags != 0) continue;
    const std::int32_t hits = countHits(msg.shots, r.chance);
    // Full force at the muzzle, fading with distance; a mode without range
    // gives the most (the damage rules hold the scale to 0.2..2.5).
    const float range = weapon.getModeRange(attacker.handle);
    const float distance = length(attacker.position - e->position);
    const float scale = range > 0.0f ? 2.5f - 2.0f * distance / range : 2.5f;
    if (fireAt(msg, handle, hits, scale)) hitSomething = true;
  }
  if (!hitSomething) msg.shots = 0;
}
