#include "game/entity/usable/lock_pick.h"

#include <algorithm>
#include <cstdint>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/skill_roll.h"

ActionResult pickLock(Entity& owner, EntityHandle user, ActionResult result, const LockFields& lock,
                      std::int32_t pickedSound, std::int32_t rattleSound) {
  // Held to 32 bits: a lock's difficulty comes from data and may lie at
  // either end of the range.
  const std::int32_t chance =
      clampToInt32(std::int64_t{user.get()->getAttributes().skills[Skills::lockpick]} - lock.chanceToUnlock);
  // The roll comes first, whatever follows: every peer draws the same.
  const SkillRoll roll = rollSkillCheck(user, chance, 0);
  if (!lock.lockable) {
    result.flags |= ActionResult::CannotDoThat;
    return result;
  }
  if ((roll.flags & SkillRoll::success) != 0) {
    owner.playSound(pickedSound);
    if (lock.locked) {
      result.key = "lockpickUnlocked";
      // The lock's own difficulty, not the picker's margin, earns it.
      result.experience += std::clamp(lock.chanceToUnlock, 15, 150);
      lock.locked = false;
    } else {
      result.key = "lockpickLocked";
      lock.locked = true;
      // The picker's margin is the new lock's difficulty.
      lock.chanceToUnlock = std::max(roll.margin, 10);
    }
    return result;
  }
  owner.playSound(rattleSound);
  result.flags |= 0x001;
  result.key = chance < 10 ? "lockpickImpossible" : "lockpickFail";
  return result;
}
