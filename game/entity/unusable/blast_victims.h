#pragma once
// The blast of an exploding object (a trap going off, a barrel breaking):
// every entity within the radius that a line of fire from the blast's cell
// reaches takes the blast's damage, less its threshold and resistance for
// the damage type. Traps add a leg hit for mines and a critical roll; a
// breakable's blast has neither. Every draw comes from the World's
// generator, victim by victim in the sphere search's order, so that every
// peer deals the same damage.

#include <cstdint>

#include "engine/map/map_searches.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class CombatMessage;
class Entity;

struct BlastSettings {
  // The exploding entity: the attacker and the weapon of every message.
  Entity* source = nullptr;
  // World units.
  Vec3 centre;
  float radius = 0.0f;
  std::int32_t minDamage = 0;
  std::int32_t maxDamage = 0;
  String damageBaseType = "normal";
  String ammoVariant = "None";
  // The hit location of a victim that is not hit in a leg.
  String location = "None";
  // Mines: an actor that is not lying prone is hit in a leg (one draw).
  bool legHits = false;
  // Traps only: the critical roll with this chance, the perks and traits
  // of criticalOwner counting (a stale owner has none).
  bool rollsCriticals = false;
  std::int32_t criticalChance = 0;
  EntityHandle criticalOwner;
};

// Whether an entity of the search takes the blast; a trap asks "armed" of
// other traps. nullptr: Entity::isAlive.
using BlastVictimTest = bool (*)(Entity&);

// The search box of a sphere of radius around centre: per axis
// trunc(4 x (centre - radius)) to trunc(4 x (centre + radius)) + 1.
MapBox blastSearchBox(const Vec3& centre, float radius);
// The entities within radius of centre, in the map walk's order (not
// sorted), exclude passed over. Nothing without a World.
SphereSearch searchSphere(const Vec3& centre, float radius, Entity* exclude = nullptr);
// Whether nothing blocks the segment from centre's cell to the victim's aim
// point (0.95 of its height above its position); the victim's own object
// and the source (which the blast starts inside) are passed over.
bool blastReaches(const Vec3& centre, Entity& victim, Entity* source = nullptr);
// Fills one victim's message: attacker, target, weapon, origin and impact
// at the centre, one hit, the location, the critical result (traps) and the
// damage after multiplier, threshold and resistance, at least 0.
void fillBlastMessage(CombatMessage& message, const BlastSettings& settings, Entity& victim);
// The whole blast: the search, then for each listed entity with a live
// handle, in order, the line of fire, the victim test and its takeDamage.
// Answers the number of entities that took a message.
std::int32_t blastVictims(const BlastSettings& settings, BlastVictimTest isVictim = nullptr);
