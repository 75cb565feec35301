/*
 * Turns the shots of a combat message into damage and critical effects on whoever they reach.
 * applyHit leads: it takes the direct or the blast path and, for a hit, runs resolveShot,
 * applySpecialDamage and the victim's takeDamage in that order, since each reads what the one
 * before left in the CombatMessage. resolveShot adds to its message, so the blast path works on
 * one copy per victim. applyCriticalEffects stands outside this chain and trims a finished
 * CriticalResult. Adding, dropping or reordering a draw shifts the results of the draws after it.
 */
#include "game/core/damage.h"

#include <algorithm>

#include "engine/math/random.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/hit_chance.h"
#include "game/core/tables.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

// clang-format off
const std::array<std::array<std::uint8_t, 9>, 10> criticalWeights = {{
    {30, 20, 25, 13, 0, 0, 9, 0, 0},    // 0 not aimed
    {25, 25, 30, 13, 0, 0, 5, 0, 0},    // 1 "Torso"
    {25, 25, 13, 15, 0, 0, 18, 0, 1},   // 2 "Head"
    {20, 30, 5, 28, 0, 0, 15, 0, 1},    // 3 "Eyes"
    {30, 20, 5, 28, 12, 0, 0, 5, 0},    // 4 "Right Arm"
    {30, 20, 5, 28, 0, 12, 0, 5, 0},    // 5 "Left Arm"
    {20, 35, 15, 15, 0, 0, 5, 0, 1},    // 6 "Groin"
    {20, 15, 40, 22, 0, 0, 0, 0, 0},    // 7 "Left Leg"
    {20, 15, 40, 22, 0, 0, 0, 0, 0},    // 8 "Right Leg"
    {0, 0, 0, 35, 0, 0, 35, 0, 31},     // 9
}};
// clang-format on

namespace {

// Effects 0..7 are the bits of the eight-bit hitFlags, so effect 3 sets the value 8; effect 8 does
// not fit there and goes to megaFlags. Bits are only added, which lets two rolls combine.
void setEffect(CriticalResult& critical, std::size_t effect) {
  if (effect < 8)
    critical.hitFlags = static_cast<std::uint8_t>(critical.hitFlags | 1u << effect);
  else
    critical.megaFlags |= CriticalResult::MegaDamage;
}

// Walks the row; false when the roll reached the row's total.
bool walkRow(CriticalResult& critical, std::size_t row, std::int32_t roll) {
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    sum += criticalWeights[row][i];
    // The comparison is strict, so a column of weight 0 cannot be picked by a roll of 0 or more.
    // In row 1 the sums run 25, 50, 80, and a roll of 60 picks column 2.
    if (roll < sum) {
      setEffect(critical, i);
      return true;
    }
  }
  return false;
}

// Rows do not add up to 100: the totals run from 91 (row 6) to 101 (row 9), so the end of a row
// has to be computed.
std::int32_t rowTotal(std::size_t row) {
  std::int32_t total = 0;
  for (std::uint8_t weight : criticalWeights[row]) total += weight;
  return total;
}

// Held to lo..hi; a NaN ends at lo.
float clampScale(float scale, float lo, float hi) {
  // Written as a negated test because every comparison with a NaN is false: scale < lo would let
  // one through.
  if (!(scale >= lo)) return lo;
  return scale > hi ? hi : scale;
}

}  // namespace

void rollCritical(CriticalResult& critical, std::int32_t location, std::int32_t roll) {
  if (location < 0 || location > 9) {
    worldMessage("Invalid Body Location passed into critical roll");
    return;
  }
  const auto row = static_cast<std::size_t>(location);
  if (walkRow(critical, row, roll)) return;
  // Past the end: one effect from the upper part of the row, then one from
  // the lower; every total is above 50.
  const std::int32_t total = rowTotal(row);
  // The upper bound of total - 1 makes the nested call land inside the row, so it does not recurse
  // again. Both draws may pick the same column and leave a single effect: in row 6, whose sums
  // begin 20, 55, an upper of 52 and a lower of 30 both give column 1.
  const std::int32_t upper = drawInt(50.0f, static_cast<float>(total - 1));
  rollCritical(critical, location, upper);
  const std::int32_t lower = drawInt(1.0f, 49.0f);
  walkRow(critical, row, lower);
}

std::int32_t criticalDamageMultiplier(const CriticalResult& critical) {
  const std::int32_t base = (critical.hitFlags & CriticalResult::DoubleDamage) != 0 ? 2 : 1;
  if ((critical.megaFlags & CriticalResult::MegaDamage) == 0) return base;
  // Drawn only with MegaDamage set. The fourth power favours small factors, and the base is
  // applied before truncating: u = 0.6 gives 16.96, which is 16 alone but 33 with DoubleDamage.
  const float u = drawUnit();
  return combatTrunc((u * u * u * u * 100.0f + 4.0f) * static_cast<float>(base));
}

std::int32_t criticalChance(Entity& attacker, Entity& weapon, Entity& target, std::int32_t modeCritical,
                            std::int32_t skill, const String& location) {
  if (!target.isActor()) return 0;
  // 64 bits, held to the int range at the end: a mode's chance from a
  // weapon file may be as large or as small as an int holds.
  std::int64_t c = std::int64_t{attacker.getAttributes().derived[Derived::criticalChance]} +
                   Tables::hitLocationCriticalBonus(location) + modeCritical;
  // This tests the reach of the weapon's current mode, not the distance to the target.
  if (target.isProne() && weapon.getModeRange(attacker.handle) < 3.0f) c += 5;
  if (isBehind(attacker, target)) c += 2;
  if (attacker.isHidden()) c += 5;
  // Each full 10 points above 100 add one percent: a skill of 135 adds 3, one of 109 adds nothing.
  if (skill > 100) c += (std::int64_t{skill} - 100) / 10;
  return clampToInt32(c);
}

// Needs msg.damage as resolveShot left it, and must run before takeDamage, so that the target is
// judged alive or dead as it was before this hit and a KnockOver set here travels with the
// message.
void applySpecialDamage(CombatMessage& msg) {
  Entity* target = msg.target.get();
  const String special = msg.weapon.get()->getDamageSpecialType();
  if (!target->isAlive() || special.isEmpty() || special == CombatWord::normal) return;
  if (special == CombatWord::radiation) {
    target->addRadiation(msg.damage);
  } else if (special == CombatWord::poison) {
    target->addPoison(msg.damage);
  } else if (special == CombatWord::knockover) {
    const std::int32_t chance = chancePercent(target->getKnockDownChance());
    if (chance - drawInt(0.0f, 100.0f) > 0) msg.critical.hitFlags |= CriticalResult::KnockOver;
  } else if (special == CombatWord::stun) {
    target->stun(static_cast<float>(msg.damage));
  }
}

// The attacker, target and weapon handles must all resolve. One critical roll covers all the shots
// of the message; its multiplier and the armour values are settled before the loop, where each
// shot draws only its raw damage.
void resolveShot(CombatMessage& msg, float scale) {
  Entity& attacker = *msg.attacker.get();
  Entity& target = *msg.target.get();
  Entity& weapon = *msg.weapon.get();
  const String location = Tables::hitLocationName(msg.location);
  scale = clampScale(scale, 0.2f, 2.5f);
  const WeaponMode mode = weapon.getWeaponMode();
  const Attributes& a = attacker.getAttributes();

  const String baseType = weapon.getDamageBaseType();
  const String variant = weapon.getAmmoVariant();
  const std::int32_t minDamage =
      combatTrunc(static_cast<float>(weapon.getMinDamage(attacker.handle)) * scale);
  const std::int32_t maxDamage =
      combatTrunc(static_cast<float>(weapon.getMaxDamage(attacker.handle)) * scale);
  float damageMultiplier = Tables::ammoDamageMultiplier(variant);
  const float armourMultiplier = Tables::ammoArmourMultiplier(variant);

  float coverMultiplier = 1.0f;
  // Only a blast (a radius above 0) passes over cover: applyHit resolves a
  // weapon of any other radius, one below 0 from damaged data among them,
  // as a direct hit.
  if (!(weapon.getDamageRadius() > 0.0f) && target.isAlive())
    coverMultiplier = 1.0f - static_cast<float>(coverPenalty(target, msg.aimPoint)) * 0.01f;

  const std::int32_t skill = a.skills.get(mode.weaponSkill);
  const std::int32_t chance = criticalChance(attacker, weapon, target, mode.criticalChance, skill, location);
  // The margin is how far the chance beats the draw: 15 against 4 leaves 11. The sum saturates
  // because the chance can lie at either end of the int range.
  std::int32_t margin = addSaturated(chance, -std::int64_t{drawInt(0.0f, 100.0f)});
  if (margin <= 0) {
    // The perks get their say only after the ordinary roll failed, and the sniper's skillCheck
    // stands last in its condition, so it is made only when the perk and range class already fit.
    if (a.perks[combatPerks().slayer] > 0 && mode.rangeClass == CombatWord::Hand2Hand)
      margin = drawInt(1.0f, 100.0f);
    // The luck check names the stat as its table does: any other spelling
    // reads 0 and passes only on a draw of 0.
    if (a.perks[combatPerks().sniper] > 0 &&
        (mode.rangeClass == CombatWord::Long || mode.rangeClass == CombatWord::Scoped) &&
        attacker.skillCheck(Stats::nameTable()[Stats::luck], 0))
      margin = drawInt(1.0f, 100.0f);
  }
  if (margin > 0) {
    // A larger margin pushes the severity up: with 11 the first part lies between 1 and 12, and up
    // to 100 is added. Results above 100 are cut by the clamp, and a severity at or above the
    // row's total earns two effects.
    const float first = draw(1.0f, static_cast<float>(margin) + 1.0f);
    std::int32_t severity = combatTrunc(first + draw(0.0f, 100.0f));
    if (a.perks[combatPerks().betterCriticals] > 0)
      severity = combatTrunc(static_cast<float>(severity) * 1.2f);
    // Redraws between 1 and the severity reached so far, so it can only lower it. Coming after
    // betterCriticals, it draws from the raised range.
    if (a.oTraits[OTraits::heavyHanded]) severity = drawInt(1.0f, static_cast<float>(severity));
    rollCritical(msg.critical, msg.location, std::clamp(severity, 1, 100));
  }

  // Point blank against a target down on the ground: armour is no help.
  if ((msg.critical.hitFlags & CriticalResult::BypassArmour) == 0 && target.isAlive() &&
      (target.isProne() || target.isCrouching()) && combatDistance(attacker, target, msg.aimPoint) < 2.0f)
    msg.critical.hitFlags |= CriticalResult::BypassArmour;

  const Attributes& t = target.getAttributes();
  std::int32_t threshold = t.derived.get(baseType + "Thresh");
  std::int32_t resistance = t.derived.get(baseType + "Resist");

  if (mode.weaponSkill == CombatWord::unarmed && attacker.isHidden() &&
      a.perks[combatPerks().silentDeath] > 0 && isBehind(attacker, target))
    damageMultiplier *= 2.0f;

  // BypassArmour is acted on here, whether it came from the critical roll or the point-blank rule,
  // so both must come first. The critical multiplier stacks with the ones above: silentDeath and
  // DoubleDamage together give 4.
  if (msg.critical.hitEffects() != 0) {
    if (msg.critical.hitFlags & CriticalResult::BypassArmour) threshold = resistance = 0;
    damageMultiplier *= static_cast<float>(criticalDamageMultiplier(msg.critical));
  }

  for (std::int32_t shot = 0; shot < msg.shots; ++shot) {
    // Each step truncates before the next. A raw 20 doubled is 40; a threshold of 4 leaves 36, a
    // resistance of 25 leaves 27, and cover of 30 percent leaves 18.9, so 18 is added (armour
    // multiplier 1).
    const std::int32_t raw = drawInt(static_cast<float>(minDamage), static_cast<float>(maxDamage));
    const std::int32_t d1 = combatTrunc(static_cast<float>(raw) * damageMultiplier);
    const std::int32_t d2 =
        combatTrunc(static_cast<float>(d1) - static_cast<float>(threshold) * armourMultiplier);
    // Without this, a resistance above 100 would turn a negative rest into damage: -10 at 150
    // would become 5.
    if (d2 < 0) continue;
    const std::int32_t d3 =
        combatTrunc(static_cast<float>(d2) -
                    static_cast<float>(resistance) * static_cast<float>(d2) * armourMultiplier * 0.01f);
    const std::int32_t d4 = combatTrunc(static_cast<float>(d3) * coverMultiplier);
    // A resistance above 100 makes the result negative; such a shot adds nothing instead of eating
    // into the damage of the others.
    if (d4 > 0) msg.damage = addSaturated(msg.damage, d4);
  }

  // Added once per call, not per shot, even when armour stopped every shot.
  if (a.perks[combatPerks().livingAnatomy] > 0 && Tables::isLivingRace(t.traits[Traits::race]))
    msg.damage = addSaturated(msg.damage, 5);
  // A bonus of -100 % or less (a modifier from an item or an entity file)
  // takes the damage away; below that the factor would turn the hit into a
  // heal, and a radiation or poison hit into a cure.
  const float bonusFactor =
      std::max(0.0f, 1.0f + static_cast<float>(a.derived[Derived::bonusDamage]) * 0.01f);
  // Both factors scale the whole of msg.damage, including what it held before the call. They
  // truncate separately: 19 with a 10 percent bonus becomes 20, and a difficulty factor of 1.5
  // then gives 30, where a single step would give 31.
  msg.damage = combatTrunc(bonusFactor * static_cast<float>(msg.damage));
  msg.damage = combatTrunc(difficultyFactor(attacker, target) * static_cast<float>(msg.damage));
}

std::int32_t applyHit(CombatMessage& msg, float scale) {
  Entity& weapon = *msg.weapon.get();
  const float radius = weapon.getDamageRadius();
  // The negated test also sends a NaN radius down the direct path, and guarantees a positive
  // divisor for the falloff below.
  if (!(radius > 0.0f)) {
    if (msg.shots < 1) return 0;
    resolveShot(msg, scale);
    applySpecialDamage(msg);
    msg.target.get()->takeDamage(msg);
    return msg.shots;
  }

  SphereSearch victims = GameEvent::radiusSearch(msg.attacker, msg.weapon, msg.aimPoint, CombatWord::Radius);
  bool hitSomething = false;
  for (MapObjectCore* object : victims.results) {
    auto* victim = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (victim == nullptr || !victim->isAlive()) continue;
    if (blockSegment(msg.aimPoint, eyePoint(*victim), victim).done) continue;
    // A fresh copy keeps one victim's damage and critical effects from adding onto the next one's,
    // and leaves the caller's message unchanged.
    CombatMessage copy = msg;
    copy.target = victim->handle;
    const float distance = std::max(length(msg.aimPoint - victim->position), 0.2f);
    // With a radius of 5, a victim at distance 3 gets 0.6 and one at the edge 0.2. resolveShot
    // holds the product with scale to its own limits.
    const float falloff = 1.2f - distance / radius;
    const std::int32_t chance = calcHitChance(*msg.attacker.get(), *victim, msg.aimPoint, weapon, "").chance;
    const std::int32_t roll = drawInt(0.0f, 100.0f);
    // A tie hits here, while a critical needs a margin above 0. A missed victim still gets
    // takeDamage, with damage 0 and one shot.
    if (chance - roll < 0) {
      copy.damage = 0;
      copy.shots = 1;
    } else {
      resolveShot(copy, falloff * scale);
      hitSomething = true;
    }
    // Halved before the special damage, so radiation, poison and stun shrink too; 15 becomes 7.
    if (victim->getAttributes().perks[combatPerks().hitTheDeck] > 0)
      copy.damage = combatTrunc(static_cast<float>(copy.damage) * 0.5f);
    applySpecialDamage(copy);
    victim->takeDamage(copy);
  }
  return hitSomething ? msg.shots : 0;
}

std::int32_t applyCriticalEffects(CriticalResult& critical, EntityHandle targetHandle,
                                  std::int32_t location) {
  // Leaves before the handle is dereferenced and before the location draw.
  if (critical.hitEffects() == 0) return 0;
  Entity& target = *targetHandle.get();
  const std::int32_t value = 0;
  // An effect stays set only when the target carried it out.
  const auto keepIf = [&critical](std::uint8_t bit, bool done) {
    if ((critical.hitFlags & bit) != 0 && !done)
      critical.hitFlags = static_cast<std::uint8_t>(critical.hitFlags & ~bit);
  };
  // The outer test on each effect is needed even though keepIf checks the bit again: the argument
  // is evaluated first, so without it the target would be crippled or disarmed for effects that
  // were not rolled. KnockOver is only tested here and is dropped for a target already fallen.
  if (critical.hitFlags & CriticalResult::KnockOver) keepIf(CriticalResult::KnockOver, !target.isFallen());
  if (critical.hitFlags & CriticalResult::CrippleLocation)
    keepIf(CriticalResult::CrippleLocation, target.crippleLocation(location, value).flags == 0);
  if (critical.hitFlags & CriticalResult::DropRightWeapon)
    keepIf(CriticalResult::DropRightWeapon, target.dropHandWeapon(1, value).flags == 0);
  if (critical.hitFlags & CriticalResult::DropLeftWeapon)
    keepIf(CriticalResult::DropLeftWeapon, target.dropHandWeapon(0, value).flags == 0);
  if (critical.hitFlags & CriticalResult::Knockout)
    keepIf(CriticalResult::Knockout, target.knockOut(value, false, false).flags == 0);
  if (critical.hitFlags & CriticalResult::WeaponDamage)
    keepIf(CriticalResult::WeaponDamage,
           target.damageHandWeapon(target.isHand2Active() ? 1 : 0, value).flags == 0);

  // A hit not aimed cripples a location drawn from the low three bits of
  // one value: 1 for 0 and 1, never 8.
  if (location == 0) location = std::max(1, std::min(drawRaw() & 7, 8));
  critical.effectValue = static_cast<std::uint16_t>(value);
  // Locations 1..8 map to bits 0..7, so location 3 gives the mask 4. Location 9 has no bit and
  // leaves the mask as it was.
  if ((critical.hitFlags & CriticalResult::CrippleLocation) != 0 && location >= 1 && location <= 8)
    critical.crippledMask = static_cast<std::uint8_t>(1u << (location - 1));
  return value;
}

std::int32_t applyFumbleEffects(CriticalResult& critical, EntityHandle attacker) {
  (void)attacker;
  (void)critical;
  return 0;
}
