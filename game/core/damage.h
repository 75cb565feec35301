#pragma once
// What a hit does: a direct hit or the blast of a weapon with a damage
// radius (applyHit), the damage of each shot after thresholds, resistances
// and cover with the critical roll before it (resolveShot), the weapon's
// special damage, and the critical-hit effects with their table and what
// the target carries out of them. Every draw comes from the World's
// generator in the order below, the same on every peer.

#include <array>
#include <cstdint>

#include "engine/string/string.h"
#include "game/core/combat_message.h"
#include "game/world/entity_handle.h"

class Entity;

// The weight of each critical effect (columns, effect index 0..8) by hit
// location (rows 0..9; 0 not aimed, 9 a location with no name). A roll
// below the running sum of a row selects that effect.
extern const std::array<std::array<std::uint8_t, 9>, 10> criticalWeights;

// Applies a hit of msg's shots and answers the shots that hit (0 for
// none). Without a damage radius the target takes them; with one, every
// live entity within the radius of the aim point that nothing shelters is
// rolled for on its own.
std::int32_t applyHit(CombatMessage& msg, float scale);
// Adds the damage of msg.shots shots to msg.damage and sets critical-hit
// effects; both accumulate onto what the message holds. scale is held to
// 0.2..2.5.
void resolveShot(CombatMessage& msg, float scale);
// The weapon's special damage ("radiation", "poison", "knockover",
// "stun") on a live target.
void applySpecialDamage(CombatMessage& msg);
// The critical-hit chance in percent; 0 against anything but an actor.
std::int32_t criticalChance(Entity& attacker, Entity& weapon, Entity& target, std::int32_t modeCritical,
                            std::int32_t skill, const String& location);
// Sets one effect of the location's row for roll, or two for a roll past
// the row's total. A location outside 0..9 is reported and changes
// nothing.
void rollCritical(CriticalResult& critical, std::int32_t location, std::int32_t roll);
// 2 with "DoubleDamage", else 1; "MegaDamage" multiplies that by 4..103
// from one raw draw.
std::int32_t criticalDamageMultiplier(const CriticalResult& critical);
// Asks the target to carry out each critical-hit effect; an effect it did
// not carry out is cleared. Then the crippled location's bit (a random
// location for a hit not aimed) and the effect value.
std::int32_t applyCriticalEffects(CriticalResult& critical, EntityHandle target, std::int32_t location);
// Critical-miss effects: none is ever set by the attack rules, so there
// is nothing to carry out.
std::int32_t applyFumbleEffects(CriticalResult& critical, EntityHandle attacker);
