#pragma once
// Whether an attacker can fire a weapon at a target now (the line-of-fire
// test), and the chance in percent that a shot hits: the full to-hit sum,
// its two variants for the spreads (a burst straying into a bystander, a
// spray reaching a candidate) and the two measures the damage rules share.
// Nothing here draws a random number, so the screens and the AI may ask as
// often as they like; each question runs a few map searches and nothing is
// cached.
//
// Failure bits of LineOfFireResult::failFlags, with the reason texts the
// player sees:
//   0x001 a hard obstacle blocks the line          "CombatFailIsBlocked"
//   0x002 the target is not alive or not on the map "CombatFailIsDead"
//   0x004 no weapon, mode disabled, may not use it  "CombatBadWeapon"
//   0x008 the mode lacks ammunition                 "CombatFailBadAmmo"
//   0x010 out of range or outside the spread's arc  "CombatFailBadRange"
//   0x020 the target is the attacker or the weapon  "CombatFailBadTarget"
//   0x040 the attacker is busy                      "CombatFailBadSequence"
//   0x080 not enough action points                  "CombatFailBadAP"
//   0x100 (never set here)                          "CombatBadStats"
//   0x200 unconscious or both arms crippled         "CombatTooInjured"
// A chance is usable only while failFlags is 0.

#include <cstdint>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/core/action_result.h"

class Entity;

namespace LineOfFire {
enum : std::uint16_t {
  Blocked = 0x001,
  Dead = 0x002,
  BadWeapon = 0x004,
  BadAmmo = 0x008,
  BadRange = 0x010,
  BadTarget = 0x020,
  BadSequence = 0x040,
  BadAP = 0x080,
  BadStats = 0x100,
  TooInjured = 0x200,
};
}  // namespace LineOfFire

// What the weapon's current mode lacks to fire now, as failure bits: the
// attacker's points for its cost (BadAP), its rounds (BadAmmo). An attack's
// order asks it through checkLineOfFire and its release again, as orders
// taking effect at once may have changed the weapon in between.
std::uint16_t weaponReadiness(Entity& attacker, Entity& weapon);
// The failure bits alone; chance and rawChance stay 0. targetNotAlive with
// a target off the map (the null entity among them) is an attack on a
// point: no blocked or dead target then.
LineOfFireResult checkLineOfFire(Entity& attacker, Entity& target, const Vec3& aimPoint, Entity& weapon,
                                 const String& location, bool allowBusy, bool targetNotAlive);
// The to-hit chance of the weapon's current mode against the target aimed
// at aimPoint, at a hit location ("" for none): at most 95 (less in a
// hard-core game), 0 for a sum below 1 with the sum kept in rawChance;
// long shots near the end of the range scaled down.
LineOfFireResult calcHitChance(Entity& attacker, Entity& target, const Vec3& aimPoint, Entity& weapon,
                               const String& location);
// calcHitChance of the attacker's active item at the target's position.
LineOfFireResult getHitChance(Entity& attacker, Entity& target);
// The chance (0..40) that a burst shot aimed at aimPoint strays into the
// bystander.
LineOfFireResult strayChance(Entity& attacker, const Vec3& aimPoint, Entity& bystander, Entity& weapon);
// The chance (0..70) that a spray aimed at aimPoint reaches the candidate;
// a flagged candidate keeps chance 0.
LineOfFireResult sprayChance(Entity& attacker, const Vec3& aimPoint, Entity& candidate, Entity& weapon);
// What a spray aimed at targetPosition gives the entity in the spray's
// candidate pass (sprayChance).
LineOfFireResult calcSprayHitChance(Entity& attacker, const Vec3& targetPosition, Entity& weapon,
                                    Entity& entity);
// What a cone aimed at targetPosition gives the entity in the cone's
// candidate pass: a friend that is not standing and within a squared gap
// of 6 is passed over (flag 0x010), anyone else gets calcHitChance.
LineOfFireResult calcAreaHitChance(Entity& attacker, const Vec3& targetPosition, Entity& weapon,
                                   Entity& entity);
// The cone's candidate rule; the attack's own target is never passed over.
LineOfFireResult coneCandidateChance(Entity& attacker, const Vec3& aimPoint, Entity& weapon, Entity& entity,
                                     bool isTarget);
// Whether a candidate is a friend of the attacker that is not standing
// and close enough (a squared gap below 6) for the shot to pass over it.
bool isCrouchingFriendNearby(Entity& attacker, Entity& candidate);

// The edge gap to a live target (0 when the positions coincide); for a
// target that is not alive, the distance from the attacker's edge to the
// aim point (0 for the aim point (0, 0, 0)).
float combatDistance(Entity& attacker, Entity& target, const Vec3& aimPoint);
// How single-player difficulty scales hit chances and damage between the
// sides: with k of the difficulty setting (0.7, 1, 1.3, 2, 5), 1/k from a
// human's entity to an AI's, k the other way, 1 otherwise (an entity whose
// player index names no player has no side); doubled in a hard-core game.
// Always 1 in a network game.
float difficultyFactor(Entity& a, Entity& b);
