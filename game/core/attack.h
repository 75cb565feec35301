#pragma once
// One attack from its filled-in CombatMessage to the shots that hit: the
// critical-failure roll, then the mode that decides which entities the
// shots can reach and how many each receives (a single shot, direct or as
// a flying projectile; a vehicle's ram; the spreads "Burst", "Spray" and
// "Cone"). The chance of each shot comes from hit_chance.h, what a hit
// does from damage.h. Every draw comes from the World's generator in the
// order below: peers stay in step only while they draw alike.

#include <cstdint>

#include "engine/string/string.h"
#include "game/core/combat_message.h"
#include "game/world/entity_handle.h"

class Entity;

// Resolves one attack. kind is the "Spread (Arc)" text of the weapon's
// current mode ("None", "Straight", "Cone", "Burst", "Spray"), or
// "vehicle" for a vehicle's ram. The message needs attacker, target,
// weapon, location, shots and, for an attack on a point, aimPoint; on
// return shots holds the shots that hit and damage and critical what they
// did.
void resolveAttack(CombatMessage& msg, const String& kind);

// The attack modes, reached through resolveAttack.
void singleAttack(CombatMessage& msg);
void vehicleAttack(CombatMessage& msg);
void projectileAttack(CombatMessage& msg);
void burstAttack(CombatMessage& msg);
void sprayAttack(CombatMessage& msg);
void coneAttack(CombatMessage& msg);

// A live actor, or a live entity that takes its relations from a driver.
bool isHittableBody(EntityHandle handle);
// The critical-failure chance in percent: 6 less half the attacker's luck,
// held to 1..4; doubled and held to 5..25 when either side is jinxed or the
// attacker fears the reaper; 0 for a robot without its third slot.
std::int32_t fumbleChance(Entity& attacker, Entity& target);
// The effect step of a critical failure: a critical failure only loses the
// attack, so it changes nothing.
void rollFumble(CriticalResult& critical, std::int32_t severity, bool hasShots, bool unarmed);
