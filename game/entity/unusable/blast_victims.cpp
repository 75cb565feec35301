#include "game/entity/unusable/blast_victims.h"

#include <algorithm>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/combat_message.h"
#include "game/core/damage.h"
#include "game/core/tables.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The critical roll of a trap's blast: the chance less one draw; above 0
// the magnitude from one or two more draws (three with heavyHanded).
void rollBlastCritical(CombatMessage& message, const BlastSettings& settings) {
  // Held to the int range: the chance comes from a trap's file.
  const std::int32_t c = clampToInt32(std::int64_t{settings.criticalChance} - drawInt(0.0f, 100.0f));
  if (c <= 0) return;
  const float k = draw(1.0f, static_cast<float>(c) + 1.0f);
  std::int32_t v = combatTrunc(draw(0.0f, 100.0f) + k);
  {
    // A stale owner resolves to the null entity, which has neither.
    EntityHandle owner = settings.criticalOwner;
    const Attributes& a = owner.get()->getAttributes();
    if (a.perks[combatPerks().betterCriticals] > 0) v = combatTrunc(static_cast<float>(v) * 1.2f);
    if (a.oTraits[OTraits::heavyHanded]) v = drawInt(1.0f, static_cast<float>(v));
  }
  rollCritical(message.critical, message.location, std::clamp(v, 1, 100));
}

}  // namespace

MapBox blastSearchBox(const Vec3& centre, float radius) {
  const Vec3 reach{radius, radius, radius};
  const MapPoint low = toMapPoint(centre - reach);
  const MapPoint high = toMapPoint(centre + reach);
  // A negative radius from data swaps the ends: order them first.
  MapBox box = MapBox{low.x, low.y, low.z, high.x, high.y, high.z}.normalised();
  box.x1 = nextSaturated(box.x1);
  box.y1 = nextSaturated(box.y1);
  box.z1 = nextSaturated(box.z1);
  return box;
}

SphereSearch searchSphere(const Vec3& centre, float radius, Entity* exclude) {
  SphereSearch search(centre, radius, blastSearchBox(centre, radius), exclude);
  runMapSearch(search);
  return search;
}

bool blastReaches(const Vec3& centre, Entity& victim, Entity* source) {
  return blockSegment(centre, eyePoint(victim), &victim, source == &victim ? nullptr : source).done == 0;
}

void fillBlastMessage(CombatMessage& message, const BlastSettings& settings, Entity& victim) {
  message.attacker = settings.source->handle;
  message.target = victim.handle;
  message.weapon = settings.source->handle;
  message.launchPoint = settings.centre;
  message.aimPoint = settings.centre;
  message.shots = 1;
  String location = settings.location;
  if (settings.legHits && victim.isActor() && !victim.isProne())
    location = static_cast<float>(drawRaw()) / 32768.0f > 0.5f ? "Left Leg" : "Right Leg";
  message.location = Tables::hitLocationIndex(location);

  float damageMult = Tables::ammoDamageMultiplier(settings.ammoVariant);
  const float armourMult = Tables::ammoArmourMultiplier(settings.ammoVariant);
  if (settings.rollsCriticals) rollBlastCritical(message, settings);

  const Attributes& v = victim.getAttributes();
  std::int32_t threshold = v.derived.get(settings.damageBaseType + "Thresh");
  std::int32_t resist = v.derived.get(settings.damageBaseType + "Resist");
  if (message.critical.hitEffects() != 0) {
    if (message.critical.hitFlags & CriticalResult::BypassArmour) threshold = resist = 0;
    damageMult *= static_cast<float>(criticalDamageMultiplier(message.critical));
  }

  std::int32_t damage = drawInt(static_cast<float>(settings.minDamage), static_cast<float>(settings.maxDamage));
  damage = combatTrunc(static_cast<float>(damage) * damageMult);
  damage = combatTrunc(static_cast<float>(damage) - static_cast<float>(threshold) * armourMult);
  // Stopped by the threshold, the blast does nothing, as a shot does. The
  // resisted share of a damage below zero is below zero too: taken off, it
  // would wound through armour that stops the blast once the resistance
  // times the rounds' armour factor passes 100 %, the more the thicker the
  // armour (explosive rounds raise that factor past 1).
  if (damage < 0) {
    message.damage = 0;
    return;
  }
  damage = combatTrunc(static_cast<float>(damage) -
                       static_cast<float>(damage) * static_cast<float>(resist) * armourMult * 0.01f);
  message.damage = std::max(damage, 0);
}

std::int32_t blastVictims(const BlastSettings& settings, BlastVictimTest isVictim) {
  if (settings.source == nullptr) return 0;
  // Handles, not objects: a victim's damage may destroy others listed
  // after it (a chain of barrels), whose handles then resolve to nothing.
  std::vector<EntityHandle> listed;
  {
    const SphereSearch search = searchSphere(settings.centre, settings.radius, settings.source);
    listed.reserve(search.results.size());
    for (MapObjectCore* object : search.results)
      if (auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object)))
        listed.push_back(entity->handle);
  }
  std::int32_t hits = 0;
  for (EntityHandle handle : listed) {
    if (!handle.isValid()) continue;
    Entity* victim = handle.get();
    if (victim == settings.source) continue;
    if (!blastReaches(settings.centre, *victim, settings.source)) continue;
    if (!(isVictim != nullptr ? isVictim(*victim) : victim->isAlive())) continue;
    CombatMessage message;
    fillBlastMessage(message, settings, *victim);
    victim->takeDamage(message);
    ++hits;
  }
  return hits;
}
