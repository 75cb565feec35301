// Attacks in two phases. The order (a queued Attack, AttackLocation, the
// AI or a sentry) checks the attack, fills attackMessage and starts the
// "Attack" action; nothing is resolved yet. The release frame of the
// attack animation then computes the muzzle point, has the rules resolve
// the message and does everything an attack leaves behind. Every peer runs
// both phases from the same commands, so only the World's generator and
// clocks are used.

#include <algorithm>

#include "engine/math/lockstep_math.h"
#include "engine/math/matrix34.h"
#include "engine/sprite/sprite.h"
#include "game/core/attack.h"
#include "game/core/combat_text.h"
#include "game/core/damage.h"
#include "game/core/hit_chance.h"
#include "game/core/reason_message.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "game/world/world.h"

namespace {

using namespace ActorNames;

const String throwAnimation = "Throw";

// A mode whose projectile is the weapon itself, thrown from the hand.
bool throwsWeapon(const WeaponMode& mode) {
  return mode.hasProjectile && mode.animationName == throwAnimation;
}
const String cheating = "Client side cheating will cause MP games to go out of sync";

LineOfFireResult clearCheck() {
  LineOfFireResult check;
  check.failFlags = 0;
  return check;
}

// The rounds an attack fires: what the weapon holds, at most the mode's
// usage.
std::int32_t roundsToFire(Entity& weapon) {
  return std::min(weapon.getAmmoCount(), weapon.getWeaponMode().ammoUsage);
}

// A single-use weapon is gone once used; while its shot is still in the
// air the shot's effect destroys it when it lands, as the landing needs
// the weapon (its blast, its damage).
void usedUp(EntityHandle weapon) {
  if (!CombatFX::usingUp(weapon)) weapon.get()->destroy();
}

}  // namespace

LineOfFireResult Actor::checkFireLineTo(EntityHandle target, bool calledShot) {
  EntityHandle item = getActiveItem();
  Entity& victim = *target.get();
  LineOfFireResult check =
      checkLineOfFire(*this, victim, victim.position, *item.get(), String(), false, calledShot);
  // A target that is gone (or none) resolves to the null entity, which an
  // aimed shot takes for a point to fire at: the map's origin. It is a
  // target no longer on the map, as for any other shot.
  if (!target.isValid()) check.failFlags |= LineOfFire::Dead;
  return check;
}

LineOfFireResult Actor::checkFireLineAt(const Vec3& point) {
  EntityHandle item = getActiveItem();
  return checkLineOfFire(*this, *EntityHandle().get(), point, *item.get(), String(), false, true);
}

LineOfFireResult Actor::attack(EntityHandle target, const String& location, bool calledShot) {
  EntityHandle item = getActiveItem();
  ActionResult equip = canEquip(item);
  if (equip.flags == 0 && equip.key.isEmpty()) equip = checkLeavesHand(item);
  if (equip.flags != 0 || !equip.key.isEmpty()) {
    equip.report(handle);
    return clearCheck();
  }
  LineOfFireResult check = checkFireLineTo(target, calledShot);
  if ((check.failFlags & LineOfFire::BadSequence) != 0) return check;
  stopActions(true);
  Entity& victim = *target.get();
  if (!isFriendTo(target) && victim.isHidden()) {
    reportError("%s", cheating.text());
    check.failFlags |= LineOfFire::BadTarget;
  }
  if (check.failFlags != 0) return check;

  attackMessage = CombatMessage();
  faceTowards(victim.position);
  Entity& weapon = *item.get();
  attackMessage.attacker = handle;
  attackMessage.target = target.isValid() ? target : EntityHandle();
  attackMessage.weapon = item;
  attackMessage.location = Tables::hitLocationIndex(location);
  attackMessage.shots = roundsToFire(weapon);
  const float height = static_cast<float>(victim.box.y1 - victim.box.y0) * 0.25f;
  attackMessage.aimPoint = victim.position + Vec3{0.0f, height * 0.5f, 0.0f};
  setSequence(Attack, String());
  return check;
}

LineOfFireResult Actor::attackPoint(const Vec3& point) {
  EntityHandle item = getActiveItem();
  const WeaponMode mode = item.get()->getWeaponMode();
  ActionResult kept = checkLeavesHand(item);
  if (kept.flags != 0) {
    kept.report(handle);
    return clearCheck();
  }
  stopActions(true);
  const LineOfFireResult check = checkFireLineAt(point);
  if (check.failFlags != 0) return check;

  attackMessage = CombatMessage();
  faceTowards(point);
  attackMessage.attacker = handle;
  attackMessage.aimPoint = point + Vec3{0.0f, 0.5f, 0.0f};
  attackMessage.weapon = item;
  attackMessage.location = Tables::hitLocationIndex(String());
  attackMessage.shots = std::min(item.get()->getAmmoCount(), mode.ammoUsage);
  setSequence(Attack, String());
  return clearCheck();
}

void Actor::faceTowards(const Vec3& point) {
  if (point == position) return;
  face(normalised(point - position));
}

Vec3 Actor::releaseOrigin(const SequenceRelease& release) {
  const Vec3 offset{static_cast<float>(release.values[0]) * 0.25f,
                    static_cast<float>(release.values[1]) * 0.25f,
                    static_cast<float>(release.values[2]) * 0.25f};
  if (const Sprite* loaded = sprite()) {
    // The offset is drawn for the sprite's facing frame, not for the exact
    // orientation: turn it as the frame is turned.
    const std::int32_t n = loaded->frameCount(animationIndex);
    const float turn = 6.28318530718f * static_cast<float>(animationRotation) / static_cast<float>(n);
    Matrix3 rotation;
    rotation.rotateY(turn);
    return rotation.transform(offset) + position;
  }
  Matrix34 frame(position);
  frame.r = orientation;
  return frame.transform(offset);
}

EntityHandle Actor::takeFromHand(EntityHandle item) {
  // Another hand's weapon must not go in its place, nor an item held
  // elsewhere be put down a second time.
  if (item.isNull()) return EntityHandle();
  std::int32_t hand = -1;
  if (item == handSlots[hand2Slot].item) hand = hand2Slot;
  if (item == handSlots[hand1Slot].item) hand = hand1Slot;
  if (hand < 0) return EntityHandle();
  EntityHandle out;
  releaseHandSlot(hand, out);
  return out;
}

float Actor::pointsOfAttackUnderWay() {
  if (currentAction != Attack || !attackMessage.attacker.isValid()) return 0.0f;
  return static_cast<float>(std::max(attackMessage.weapon.get()->activate(handle), 0));
}

ActionResult Actor::checkLeavesHand(EntityHandle item) {
  if (!(item == handSlots[hand1Slot].item || item == handSlots[hand2Slot].item))
    return ActionResult::success();
  Entity& weapon = *item.get();
  const WeaponMode mode = weapon.getWeaponMode();
  const bool thrown = throwsWeapon(mode) && weapon.isWeapon();
  if ((thrown || mode.destroyOnUse) && !weapon.canBeRemoved())
    return ActionResult::failure(0x001, "cannotRemove");
  return ActionResult::success();
}

void Actor::onSequenceRelease(const SequenceRelease& release) {
  World* world = theWorld;
  // 1. No attack order prepared the message. The release of another
  // animation (a pick-up's) must not fire the last attack again.
  if (!attackMessage.attacker.isValid() || world == nullptr || currentAction != Attack) return;
  CombatMessage& message = attackMessage;
  const std::uint32_t startsBefore = sequenceStarts;
  // A weapon knocked out of the hands since the order fires nothing: not
  // from where it lies, and not at all when it is gone. The order is spent
  // with it: for the rest of the animation no attack is under way, and its
  // points are not taken.
  EntityHandle& used = message.weapon;
  if (!used.isValid() || !(used == handSlots[hand1Slot].item || used == handSlots[hand2Slot].item ||
                           used == unarmedSlot1 || used == unarmedSlot2)) {
    message.attacker = EntityHandle();
    return;
  }
  // A weapon the actor can no longer use is refused as the order refuses
  // it, with the same reason: one broken since the order, or held in an arm
  // (or kicked with a leg) crippled since, by a critical hit taken while the
  // animation ran. Fired, a blade or a club would strike at its full chance
  // (a gun is unloaded as it breaks). Nothing is drawn or paid.
  ActionResult usable = canEquip(used);
  if (usable.flags != 0 || !usable.key.isEmpty()) {
    usable.report(handle);
    message.attacker = EntityHandle();
    return;
  }
  // A thrown or single-use weapon that may no longer leave its hand (the
  // order found it free) is neither thrown nor spent: used, it would strike
  // and stay held, or be destroyed while held. The order ends unfired, as a
  // use of an item that may not leave its slot is refused.
  ActionResult kept = checkLeavesHand(used);
  if (kept.flags != 0) {
    kept.report(handle);
    message.attacker = EntityHandle();
    return;
  }
  // The release fires the weapon as it is now, which orders taking effect
  // at once may have changed since the order checked it: a mode cycled, a
  // reload, points spent on an equip or a reload. A mode that cannot fire
  // now (no rounds for it) or that the points left cannot pay for fires
  // nothing and is refused as the order would have been: fired, it would
  // shoot rounds the weapon does not hold, or take only the points left.
  LineOfFireResult ready = clearCheck();
  ready.failFlags = weaponReadiness(*this, *used.get());
  if (ready.failFlags != 0) {
    CombatResultMessage(handle, ready).display();
    message.attacker = EntityHandle();
    return;
  }
  // The rounds fired are those the mode spends below, from what is loaded
  // now.
  message.shots = roundsToFire(*used.get());

  // 2-3. Face the target again; the muzzle point.
  if (message.target.isValid()) faceTowards(message.target.get()->position);
  message.launchPoint = releaseOrigin(release);

  // 4. The mode as it was at the release: the weapon may be gone later.
  EntityHandle item = message.weapon;
  const WeaponMode mode = item.get()->getWeaponMode();
  // Its cost too: a kill in real time gives the squad its experience at
  // once, and a level gained rebuilds the punch and the kick, so the one
  // that struck is gone by the time the attack is paid.
  const std::int32_t cost = item.get()->activate(handle);
  const bool killsUser = item.get()->destroysUser();
  if (killsUser) status.hitPoints = 1;

  // 5. The rules deliver hits and near misses to whoever they reach, the
  // attacker too when its blast reaches it.
  if (mode.destroyOnUse) weaponBeingSpent = item;
  resolveAttack(message, mode.spread);

  // 6. Taunts: the shooter for a hit, the target for a miss.
  if (message.shots > 0) {
    brain()->getController().get()->sayTaunt(handle, 1);
  } else {
    Entity& target = *message.target.get();
    target.attached.get()->getController().get()->sayTaunt(message.target, 2);
  }

  // 7-8. A single-use weapon is spent by the attack that kills its user as
  // by any other: it leaves the hand first, as the death puts what the
  // hands hold into the pack, where the corpse would keep a copy of it.
  overwatch = 0;
  EntityHandle spent;
  if (killsUser && isAlive()) {
    if (mode.destroyOnUse) spent = takeFromHand(item);
    message.target = handle;
    message.damage = status.hitPoints + 1;
    message.shots = 1;
    takeDamage(message);
  }

  // 9-10. The cost, and the noise the AI hears.
  refundActionPoints(-static_cast<float>(cost));
  broadcastCombatNoise(message);

  // 11. A sneaking attacker stays hidden only when its check passes and the
  // target is dead or absent.
  if (sneakLink.isValid()) {
    Command order;
    order.opcode = static_cast<std::uint8_t>(CommandType::Attack);
    order.issuer = entryIndex;
    const ActionResult check = sneakCheck(order);
    if (check.flags != 0 || message.target.get()->isAlive()) {
      setSneaking(false);
      reportReason(handle, "sneakRevealed");
    }
  }

  // 12. A critical failure hurts the attacker and keeps the ammunition; a
  // miss is shown here (a hit is shown by its target).
  const std::uint8_t failure = message.critical.fumbleFlags;
  if (failure != 0) {
    const std::int32_t damage = applyFumbleEffects(message.critical, handle);
    const Vec3 back = -orientation.row(2);
    onAttacked(handle, 1, damage, 0, item.get()->getDamageBaseType(), &back);
    message.display();
  } else {
    if (message.shots <= 0) message.display();
    item.get()->useAmmo();
  }

  // 13. The muzzle light of the mode's Light FX, 1.5 ahead of the attacker.
  // The flash belongs to the animation the shot was released in: an
  // attacker the shot itself has put into another (killed by its own
  // weapon or its blast) gets none. Attached to that one, it would burn on
  // the corpse, whose death sequence never changes, for the rest of the
  // mission. Counted by starts, not names: a sprite that shows no death
  // leaves the corpse on the attack's name for good.
  if (sequenceStarts == startsBefore)
    attachWeaponLight(weaponLightFor(mode.lightFx).muzzleLight, handle, Matrix34(Vec3{0.0f, 0.0f, 1.5f}));

  // 14. Thrown and single-use weapons leave the hand (one spent by killing
  // its user has left it already).
  const auto leaveHand = [&] { return spent.isNull() ? takeFromHand(item) : spent; };
  Entity& weapon = *item.get();
  if (throwsWeapon(mode) && weapon.isWeapon() && (failure & 0x01) == 0) {
    EntityHandle thrown = leaveHand();
    Entity& removed = *thrown.get();
    if (thrown.isNull()) {
      // Out of the hand before the throw: it stays where it went, and a
      // flight made with it leaves it there.
      CombatFX::leaveWeapon(item);
    } else if (failure != 0 && removed.isExplosive()) {
      removed.destroy();
    } else if (mode.destroyOnUse) {
      usedUp(thrown);
    } else if (!CombatFX::carrying(thrown)) {
      // A weapon flying with its combat effect comes down where the flight
      // ends; one without a flight lands where it was thrown.
      world->putOnGround(thrown, 1, Vec3{message.aimPoint.x, position.y, message.aimPoint.z});
    }
  } else if (mode.destroyOnUse) {
    const EntityHandle used = leaveHand();
    if (!used.isNull()) usedUp(used);
  } else if (throwsWeapon(mode)) {
    // A fumbled throw keeps the weapon in the hand: a flight already made
    // must not put a second one down where it lands.
    CombatFX::leaveWeapon(item);
  }

  // Killed by its own attack: what is still in its hands (the rest of a
  // spent stack, a like stack that refilled the hand) goes to the corpse.
  weaponBeingSpent.clear();
  if (!isAlive()) packHandItems();

  // 15. Shooting at a friend of a computer side angers that side.
  Entity& target = *message.target.get();
  if (message.target.isValid() && isFriendTo(message.target)) {
    Player* own = world->getPlayer(playerIndex);
    Player* theirs = world->getPlayer(target.playerIndex);
    if (own != nullptr && theirs != nullptr && !target.isAlwaysFriend() && own->isHuman() && theirs->isAI())
      world->changeAlignment(playerIndex, target.playerIndex, 5);
  }

  // One order fires once: a later release frame of the same animation (a
  // second one, or a loop) finds no order.
  message.attacker = EntityHandle();
}

void Actor::resetCombatMessages() {
  lastHitMessage = CombatMessage();
  attackMessage = CombatMessage();
}
