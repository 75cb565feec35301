/*
 * Tests whether an attacker can fire a weapon at a target or point, and turns distance, skill,
 * wounds, light, cover and settings into a chance to hit. The line-of-fire test runs first and
 * gathers fail flags; the chance sums then reuse its blocker count and add the spread's arc rule.
 * Aimed, stray, spray and cone shots share these steps but differ in their penalties and caps. A
 * chance can be filled in while fail flags are set, so a caller has to look at both. The global
 * world supplies light, difficulty and player ownership, with neutral values when there is none.
 */
#include "game/core/hit_chance.h"

#include <algorithm>
#include <limits>

#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/tables.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

// The two tests are independent, so both flags can come back together. The comparison is strict: a
// cost equal to the points left still passes.
std::uint16_t weaponReadiness(Entity& attacker, Entity& weapon) {
  std::uint16_t flags = 0;
  if (static_cast<float>(weapon.activate(attacker.handle)) > attacker.getActionPoints())
    flags |= LineOfFire::BadAP;
  if (!weapon.isModeReady()) flags |= LineOfFire::BadAmmo;
  return flags;
}

namespace {

// The line-of-fire test and what its fire segment found, which the chance
// sums reuse rather than search the same segment again.
struct FireLine {
  LineOfFireResult result;
  // Taken from the block search; each one costs 5 points in the chance sums, up to 20.
  std::int32_t passCount = 0;
};

// Every test runs even after one has failed, so failFlags lists all the reasons at once. The arc
// rule is not among them, and no chance is worked out here; callers add both.
FireLine fireLine(Entity& attacker, Entity& target, const Vec3& aimPoint, Entity& weapon, bool allowBusy,
                  bool targetNotAlive) {
  FireLine line;
  LineOfFireResult& r = line.result;
  r.failFlags = 0;
  std::uint16_t flags = 0;
  // True only for a target that is both declared not alive and off the map, which leaves just the
  // aim point to shoot at. It lifts the Blocked and Dead flags; a dead target still on the map
  // keeps Dead.
  const bool noEntity = targetNotAlive && target.offMap != 0;
  const float distance = combatDistance(attacker, target, aimPoint);
  const bool targetAlive = target.isAlive();
  // A living target is sighted at its own eye point whatever the aim point says; otherwise the
  // line ends a quarter unit above the aim point.
  const Vec3 targetPoint = targetAlive ? eyePoint(target) : aimPoint + Vec3{0.0f, 0.25f, 0.0f};
  const BlockSearch segment = blockSegment(eyePoint(attacker), targetPoint, &attacker, &target);
  line.passCount = segment.passCount;
  if (segment.done && !noEntity) flags |= LineOfFire::Blocked;
  // A target whose position is no number or infinite (a damaged saved
  // game) is nowhere on the map: its gap would floor to point-blank range.
  if (!noEntity && !(targetAlive && target.isOnMap() && isFinite(target.position))) flags |= LineOfFire::Dead;
  // The order matters: the mode is read only once the item is known to be a weapon.
  if (!(weapon.isWeapon() && weapon.getWeaponMode().enabled && attacker.canEquip(weapon.handle).flags == 0))
    flags |= LineOfFire::BadWeapon;
  flags |= weaponReadiness(attacker, weapon);
  if (&target == &attacker || &target == &weapon) flags |= LineOfFire::BadTarget;
  // allowBusy lifts only the interruption test; a climbing attacker fails either way.
  if (attacker.isClimbing() || (!allowBusy && !attacker.canBeInterrupted())) flags |= LineOfFire::BadSequence;
  // Written so that a range that is not a number (a damaged weapon file)
  // reaches nothing rather than everything.
  if (!(weapon.getModeRange(attacker.handle) >= distance)) flags |= LineOfFire::BadRange;
  // One crippled arm does not forbid the shot; it costs points in the chance sums instead.
  if ((attacker.isRightArmCrippled(false) && attacker.isLeftArmCrippled(false)) || attacker.isUnconscious())
    flags |= LineOfFire::TooInjured;
  r.failFlags = flags;
  return line;
}

// Being outside the arc is reported as BadRange, the same flag as too great a distance, so callers
// cannot tell the two apart. It needs the flags from fireLine and skips the arc work when BadRange
// is already set.
void applyArcRule(LineOfFireResult& r, Entity& attacker, Entity& target, const Vec3& aimPoint,
                  const String& spread) {
  if ((r.failFlags & LineOfFire::BadRange) == 0 &&
      outsideArc(arcFraction(attacker, target, aimPoint), spread))
    r.failFlags |= LineOfFire::BadRange;
}

// Clamping comes before the narrowing cast, which would otherwise wrap: 40000 would turn into
// -25536 rather than 32767.
std::int16_t clampToInt16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// The darkness at the target as the attacker sees it: the light level
// there (0..1) with a fifth for each rank of night vision; nothing through
// a night scope or when either side is shimmer-kin.
std::int32_t darknessPenalty(const Attributes& a, Entity& target, const Attributes& t, Entity& weapon,
                             const std::int32_t steps[3]) {
  if (a.oTraits[OTraits::shimmerKin] || t.oTraits[OTraits::shimmerKin]) return 0;
  if (weapon.getWeaponPerk() == CombatWord::NightScope) return 0;
  // Without a world the light counts as full, so there is no penalty.
  const float light = (theWorld != nullptr ? theWorld->getLightIndex(&target) : 1.0f) +
                      static_cast<float>(a.perks[combatPerks().nightVision]) * 0.2f;
  // Light 0.3 with two ranks of night vision counts as 0.7 and takes steps[2]: 5 points in the
  // aimed sum, 10 in the stray sum.
  if (light <= 0.4f) return steps[0];
  if (light <= 0.6f) return steps[1];
  if (light <= 0.8f) return steps[2];
  return 0;
}

// Only the non-actor value is capped, at 80. An actor's armour class comes through at full size,
// which is why the sums using it are 64-bit.
std::int32_t armourOf(Entity& target) {
  if (target.isActor()) return target.getAttributes().derived[Derived::armorClass];
  return std::min(80, target.getTargetDifficulty());
}

// The test is strict: a box of 9 by 3 by 3 has volume 81 and gets nothing, while 9 by 3 by 4 gets
// the 15 points.
std::int32_t sizeBonus(Entity& target) {
  const MapBox& b = target.box;
  // Held to 64 bits: a box at the ends of the 32-bit range spans more than
  // an int on each side.
  const std::int64_t volume = saturatedMultiply(
      saturatedMultiply(std::int64_t{b.x1} - b.x0, std::int64_t{b.z1} - b.z0), std::int64_t{b.y1} - b.y0);
  return volume > 81 ? 15 : 0;
}

// Four points per unit the attacker stands above the aim point: 5 units give 20, and 7.5 or more
// give the full 30. Standing below gives 0, never a penalty.
std::int32_t heightBonus(Entity& attacker, const Vec3& aimPoint) {
  return std::clamp(combatTrunc((attacker.position.y - aimPoint.y) * 4.0f), 0, 30);
}

bool eitherArmCrippled(Entity& e) { return e.isRightArmCrippled(false) || e.isLeftArmCrippled(false); }

// Winded and concussed together still cost 30 once, but blindness adds to them, so the most is 80.
std::int32_t woundedPenalty(Entity& attacker) {
  std::int32_t penalty = 0;
  if (attacker.isBlinded(false)) penalty += 50;
  if (attacker.isWinded(false) || attacker.isConcussed(false)) penalty += 30;
  return penalty;
}

bool vehicleMoving(Entity& attacker) { return attacker.vehicle.get()->isMoving(); }

}  // namespace

// For a living target the aim point is ignored and the gap between the two entities counts.
// Otherwise the distance runs to the aim point, where an all-zero point means there is none and
// gives 0.
float combatDistance(Entity& attacker, Entity& target, const Vec3& aimPoint) {
  if (target.isAlive()) {
    if (target.position == attacker.position) return 0.0f;
    return edgeGap(attacker, target);
  }
  if (aimPoint == Vec3{}) return 0.0f;
  // A sixteenth of the box's ground extent is taken off the distance, so an extent of 16 takes off
  // 1 unit. The absolute value keeps the result from going negative for a point closer than that.
  const float r = static_cast<float>(attacker.box.groundExtent()) * 0.25f * 0.25f;
  return std::fabs(length(attacker.position - aimPoint) - r);
}

// A multiplier around 1 for shots by a against b, so the argument order matters. Only human
// against AI pairs depend on the difficulty, and the two directions are reciprocal: at difficulty
// 4 an AI shooting a human gets 5, the human shooting back 0.2. Multiplayer and a missing world
// give 1.
float difficultyFactor(Entity& a, Entity& b) {
  World* world = theWorld;
  if (world == nullptr || world->multiplayer) return 1.0f;
  float k = 1.0f;
  switch (world->gameSettings.difficulty) {
    case 0:
      k = 0.7f;
      break;
    case 1:
      k = 1.0f;
      break;
    case 2:
      k = 1.3f;
      break;
    case 3:
      k = 2.0f;
      break;
    case 4:
      k = 5.0f;
      break;
    default:
      k = 1.0f;
      break;
  }
  const Player* ownerA = world->getPlayer(a.playerIndex);
  const Player* ownerB = world->getPlayer(b.playerIndex);
  float factor = 1.0f;
  if (ownerA != nullptr && ownerB != nullptr) {
    if (ownerA->isHuman() && ownerB->isAI())
      factor = 1.0f / k;
    else if (ownerA->isAI() && ownerB->isHuman())
      factor = k;
  }
  // Applies to every pair, not just human against AI, so a neutral pair goes from 1 to 2, worth 40
  // points in the sums.
  if (world->gameSettings.hardCore) factor *= 2.0f;
  return factor;
}

// The location has no effect on the result, and the arc is not tested; a caller that cares about
// spread must apply that rule itself.
LineOfFireResult checkLineOfFire(Entity& attacker, Entity& target, const Vec3& aimPoint, Entity& weapon,
                                 const String& location, bool allowBusy, bool targetNotAlive) {
  (void)location;
  return fireLine(attacker, target, aimPoint, weapon, allowBusy, targetNotAlive).result;
}

// The sum is worked out even when fail flags are set. A busy attacker is allowed, and a target
// that is not alive is passed on as such, so aiming at bare ground works.
LineOfFireResult calcHitChance(Entity& attacker, Entity& target, const Vec3& aimPoint, Entity& weapon,
                               const String& location) {
  const FireLine line = fireLine(attacker, target, aimPoint, weapon, true, !target.isAlive());
  LineOfFireResult r = line.result;
  const WeaponMode& mode = weapon.getWeaponMode();
  applyArcRule(r, attacker, target, aimPoint, mode.spread);
  const Attributes& a = attacker.getAttributes();
  const Attributes& t = target.getAttributes();

  const std::int32_t skill = a.skills.get(mode.weaponSkill);
  const float distance = combatDistance(attacker, target, aimPoint);
  // The range class, close and prone thresholds use this scaled distance, so the close bonus below
  // 5 ends at about 3.3 real units. The falloff at the end uses the unscaled one.
  const float d15 = distance * 1.5f;
  const float modeRange = weapon.getModeRange(attacker.handle);

  std::int32_t m = 2;
  if (mode.rangeClass == CombatWord::Long)
    m = d15 >= 6.0f ? 4 : 0;
  else if (mode.rangeClass == CombatWord::Scoped)
    m = d15 >= 10.0f ? 5 : 0;
  // 64 bits: a perception or a rank from an entity file may be as large as
  // an int holds.
  const std::int64_t sight =
      (std::int64_t{a.stats[Stats::perception]} + 2 * std::int64_t{a.perks[combatPerks().sharpshooter]}) * m;
  // With perception 6, one sharpshooter rank and m = 2, sight is 16; at distance 12, d15 is 18 and
  // the penalty is (18 - 16) * 4 = 8. A Long weapon has m = 4 there and loses nothing, but below
  // d15 = 6 its m is 0 and perception no longer helps.
  const std::int32_t range = std::max(0, combatTrunc((d15 - static_cast<float>(sight)) * 4.0f));
  const std::int32_t block = std::clamp(line.passCount * 5, 0, 20);
  const std::int32_t trait = a.oTraits[OTraits::skimrod2] ? 15 : 0;
  std::int32_t vehicle = 0;
  if (vehicleMoving(attacker)) vehicle = a.perks[combatPerks().gunner] > 0 ? 0 : 10;
  const std::int32_t height = heightBonus(attacker, aimPoint);
  const std::int32_t cover = coverPenalty(target, attacker.position);
  const std::int32_t accuracy = mode.accuracyBonus;
  const std::int32_t armour = armourOf(target);
  const std::int32_t prone = d15 < 2.0f && target.isProne() ? 20 : 0;
  const std::int32_t locationPenalty = Tables::hitLocationPenalty(location);
  const std::int32_t size = sizeBonus(target);
  static constexpr std::int32_t darknessSteps[3] = {15, 10, 5};
  const std::int32_t darkness = darknessPenalty(a, target, t, weapon, darknessSteps);

  // Immobile outranks a crippled leg rather than adding to it; being winded or concussed adds 10
  // on top, for at most 50.
  std::int32_t targetState = 0;
  if (target.isImmobile(false))
    targetState = 40;
  else if (target.isRightLegCrippled(false) || target.isLeftLegCrippled(false))
    targetState = 20;
  if (target.isWinded(false) || target.isConcussed(false)) targetState += 10;

  if (attacker.isImmobile(false)) attacker.reportError("Immobile attacker not allowed?!");
  const std::int32_t attackerState = (eitherArmCrippled(attacker) ? 20 : 0) + woundedPenalty(attacker);
  // A factor of 5 adds 160 points, 0.2 takes away 32, and 1 changes nothing.
  const std::int32_t difficulty = combatTrunc((difficultyFactor(attacker, target) - 1.0f) * 40.0f);
  const std::int32_t close = d15 < 5.0f ? 30 : 0;

  const std::int64_t sum = static_cast<std::int64_t>(close) - attackerState - darkness - locationPenalty -
                           armour - cover - vehicle - block - range + difficulty + targetState + size +
                           accuracy + prone + height + trait + skill;
  // 64 bits: an armour from an entity file may be as large as an int holds.
  std::int64_t cap = 95;
  // In hardcore play half the armour, cover and prone value lowers the ceiling too: armour 30,
  // cover 10 and height 8 give 95 - 20 + 8 = 83. Height can win back what was lost but not lift
  // the cap above 95.
  if (theWorld != nullptr && theWorld->gameSettings.hardCore)
    cap = std::min<std::int64_t>(95, 95 - (std::int64_t{prone} + armour + cover) / 2 + height);
  std::int64_t chance = std::min(sum, cap);
  // With the cap this holds the value to 0 to 95, so the cast to 8 bits loses nothing; rawChance
  // keeps the sum from before the cap.
  if (chance < 1) chance = 0;
  r.chance = static_cast<std::uint8_t>(chance);
  r.rawChance = clampToInt16(sum);

  // A shot near the end of the range loses chance fast. The range test
  // above keeps modeRange away from 0 here.
  if (modeRange > 5.0f) {
    const float ratio = distance / modeRange;
    // The factor (1 - ratio) * 5 is 1 at four fifths of the range and 0 at its end, so the chance
    // falls without a jump: 60 at ratio 0.9 becomes about 30. The bound just over 1 allows for
    // rounding, and the clamp below catches the small negative result.
    if (ratio > 0.8f && ratio < 1.001f) {
      const std::int32_t scaled = combatTrunc((1.0f - ratio) * static_cast<float>(r.chance) * 5.0f);
      r.chance = static_cast<std::uint8_t>(std::clamp(scaled, 0, 255));
      r.rawChance = clampToInt16(scaled);
    }
  }
  return r;
}

// The attacker must have an active item, because it is dereferenced without a test.
LineOfFireResult getHitChance(Entity& attacker, Entity& target) {
  return calcHitChance(attacker, target, target.position, *attacker.getActiveItem().get(), "");
}

// Nearby means a squared gap under 6, or about 2.4 units. Callers use this to pass over friends
// who are keeping low beside the attacker.
bool isCrouchingFriendNearby(Entity& attacker, Entity& candidate) {
  if (attacker.getRelationTo(candidate.handle) <= 0 || candidate.isStanding()) return false;
  const Vec3 gap = gapVector(attacker, candidate);
  return dot(gap, gap) < 6.0f;
}

LineOfFireResult strayChance(Entity& attacker, const Vec3& aimPoint, Entity& bystander, Entity& weapon) {
  const FireLine line = fireLine(attacker, bystander, aimPoint, weapon, true, !bystander.isAlive());
  LineOfFireResult r = line.result;
  const WeaponMode& mode = weapon.getWeaponMode();
  applyArcRule(r, attacker, bystander, aimPoint, mode.spread);
  const Attributes& a = attacker.getAttributes();
  const Attributes& b = bystander.getAttributes();

  const float dB = combatDistance(attacker, bystander, aimPoint);
  const float dAim = length(attacker.position - aimPoint);
  // A low friend is spared only when its distance and the aim point's differ by less than 3 units.
  if (std::fabs(dB - dAim) < 3.0f && isCrouchingFriendNearby(attacker, bystander))
    r.failFlags |= LineOfFire::BadRange;
  // Bystanders more than twice as far off as the aim point are out of reach: aiming at 10 units,
  // one at 21 is flagged.
  if ((r.failFlags & LineOfFire::BadRange) == 0 && 2.0f * dAim < dB) r.failFlags |= LineOfFire::BadRange;

  // An aim point on the attacker's own position leaves no distance to
  // compare with: the bystander counts as on the line.
  const float ratio = dB > dAim && dAim > 0.0f ? (dB - dAim) / dAim : 1.0f;
  const float f = arcFraction(attacker, bystander, aimPoint);
  // With f = 0.5, a bystander at 15 units and an aim point at 10, the ratio is 0.5 and align about
  // 37; one nearer than the aim point has ratio 1 and gets 75. Within 2 units distance is left
  // out, giving 50.
  const std::int32_t align = combatTrunc((dB > 2.0f ? (1.0f - f * f) * ratio : 1.0f - f) * 100.0f);

  const std::int32_t skill = a.skills.get(mode.weaponSkill);
  const std::int32_t block = std::clamp(line.passCount * 5, 0, 20);
  const std::int32_t trait = a.oTraits[OTraits::skimrod2] ? 15 : 0;
  const std::int32_t vehicle = vehicleMoving(attacker) ? 15 : 0;
  const std::int32_t height = heightBonus(attacker, aimPoint);
  const std::int32_t cover = coverPenalty(bystander, attacker.position);
  const std::int32_t accuracy = mode.accuracyBonus;
  const std::int32_t armour = armourOf(bystander);
  const std::int32_t prone = dB < 2.0f && bystander.isProne() ? 20 : 0;
  const std::int32_t locationPenalty = Tables::hitLocationPenalty("");
  const std::int32_t size = sizeBonus(bystander);
  // Larger steps than for an aimed shot, and added to the sum instead of subtracted.
  static constexpr std::int32_t darknessSteps[3] = {40, 25, 10};
  const std::int32_t darkness = darknessPenalty(a, bystander, b, weapon, darknessSteps);
  std::int32_t attackerState = 0;
  if (attacker.isRightArmCrippled(false) && attacker.isLeftArmCrippled(false))
    attackerState = 80;
  else if (eitherArmCrippled(attacker))
    attackerState = 20;
  attackerState += woundedPenalty(attacker);
  const std::int32_t difficulty = combatTrunc((difficultyFactor(attacker, bystander) - 1.0f) * 40.0f);
  const std::int32_t close = dB < 5.0f ? 30 : 0;

  // A poor shot strays more: the attacker's handicaps raise the chance and
  // its skill lowers it.
  const std::int64_t sum = static_cast<std::int64_t>(close) - difficulty - locationPenalty - prone - armour -
                           accuracy - cover - vehicle - trait - block -
                           (100 - static_cast<std::int64_t>(skill)) + attackerState + darkness + size +
                           height + align;
  // A stray chance never exceeds 40, while rawChance keeps the sum, held only to 16 bits.
  r.chance = static_cast<std::uint8_t>(sum >= 40 ? 40 : sum < 1 ? 0 : sum);
  r.rawChance = clampToInt16(sum);
  return r;
}

// The flag tests come first, so a candidate that fails returns before any chance is worked out.
// The arc used is that of Spray, whatever the weapon mode's own spread.
LineOfFireResult sprayChance(Entity& attacker, const Vec3& aimPoint, Entity& candidate, Entity& weapon) {
  LineOfFireResult r = checkLineOfFire(attacker, candidate, aimPoint, weapon, "", true, !candidate.isAlive());
  if (isCrouchingFriendNearby(attacker, candidate)) r.failFlags |= LineOfFire::BadRange;
  applyArcRule(r, attacker, candidate, aimPoint, CombatWord::Spray);
  if (r.failFlags != 0) return r;
  // This replaces the earlier result and tests the arc again with the mode's own spread, so fail
  // flags can still appear here. The cap of 70 below touches chance only, not rawChance.
  r = calcHitChance(attacker, candidate, aimPoint, weapon, "");
  if (r.chance > 70) r.chance = 70;
  return r;
}

LineOfFireResult calcSprayHitChance(Entity& attacker, const Vec3& targetPosition, Entity& weapon,
                                    Entity& entity) {
  return sprayChance(attacker, targetPosition, entity, weapon);
}

// A low friend near the attacker is passed over before the line of fire is tested, so BadRange is
// its only flag. The intended target is exempt from this.
LineOfFireResult coneCandidateChance(Entity& attacker, const Vec3& aimPoint, Entity& weapon, Entity& entity,
                                     bool isTarget) {
  if (!isTarget && isCrouchingFriendNearby(attacker, entity)) {
    LineOfFireResult passedOver;
    passedOver.failFlags = LineOfFire::BadRange;
    return passedOver;
  }
  return calcHitChance(attacker, entity, aimPoint, weapon, "");
}

// Passes false for isTarget, so the exemption for the intended target does not apply here.
LineOfFireResult calcAreaHitChance(Entity& attacker, const Vec3& targetPosition, Entity& weapon,
                                   Entity& entity) {
  return coneCandidateChance(attacker, targetPosition, weapon, entity, false);
}
