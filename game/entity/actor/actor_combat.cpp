// What combat asks of an actor: least answers that keep what they were
// told (the damage taken, the crippled locations, the hands dropped or
// damaged) until the actor's side of combat is built; the stun with its
// attribute penalty; and whether the actor is hidden.

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

namespace {

ActionResult succeeded() {
  ActionResult result;
  result.flags = 0;
  return result;
}

ActionResult failed(const char* key) {
  ActionResult result;
  result.flags = 0x001;
  result.key = key;
  return result;
}

}  // namespace

void Actor::takeDamage(CombatMessage& message) { damageTaken.push_back(message.damage); }

ActionResult Actor::crippleLocation(std::int32_t location, std::int32_t value) {
  (void)value;
  if (location < 0 || location > 9) return failed("badLocation");
  const auto bit = static_cast<std::uint16_t>(1u << location);
  if ((crippledLocations & bit) != 0) return failed("alreadyDone");
  crippledLocations |= bit;
  return succeeded();
}

ActionResult Actor::knockOut(std::int32_t extraDamage, bool forced, bool permanent) {
  (void)extraDamage;
  (void)forced;
  (void)permanent;
  knockedOut = true;
  return succeeded();
}

ActionResult Actor::dropHandWeapon(std::int32_t hand, std::int32_t value) {
  (void)value;
  droppedHands.push_back(hand);
  return succeeded();
}

ActionResult Actor::damageHandWeapon(std::int32_t hand, std::int32_t extra) {
  (void)extra;
  if (weaponCannotBeDamaged) return failed("alreadyDone");
  damagedHands.push_back(hand);
  return succeeded();
}

// The penalty is added once, when the stun begins; the think takes it away
// when the stun ends.
void Actor::stun(float seconds) {
  if (!isAlive()) return;
  if (!stunned) {
    Attributes penalty;
    Tables::perceptionAgilityPenalty(penalty);
    applyModifiers(penalty);
  }
  stunned = true;
  const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
  stunEnd = std::max(now, stunEnd) + truncateSaturated(seconds * 1000.0f);
}

bool Actor::isHidden() { return sneakLink.isValid() || currentAction == ActorNames::Burrowed; }
