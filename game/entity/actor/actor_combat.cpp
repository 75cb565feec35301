// What combat asks of an actor: least answers that keep what they were
// told (the crippled locations, the hands dropped or damaged) until the
// critical effects are built; the stun with its attribute penalty; and
// whether the actor is hidden.

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

ActionResult Actor::crippleLocation(std::int32_t location, std::int32_t value) {
  (void)value;
  if (location < 0 || location > 9) return ActionResult::failure(0x001, "badLocation");
  const auto bit = static_cast<std::uint16_t>(1u << location);
  if ((crippledLocations & bit) != 0) return ActionResult::failure(0x001, "alreadyDone");
  crippledLocations |= bit;
  return ActionResult::success();
}

ActionResult Actor::knockOut(std::int32_t extraDamage, bool forced, bool permanent) {
  (void)extraDamage;
  (void)forced;
  (void)permanent;
  knockedOut = true;
  return ActionResult::success();
}

ActionResult Actor::dropHandWeapon(std::int32_t hand, std::int32_t value) {
  (void)value;
  droppedHands.push_back(hand);
  return ActionResult::success();
}

ActionResult Actor::damageHandWeapon(std::int32_t hand, std::int32_t extra) {
  (void)extra;
  if (weaponCannotBeDamaged) return ActionResult::failure(0x001, "alreadyDone");
  damagedHands.push_back(hand);
  return ActionResult::success();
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
