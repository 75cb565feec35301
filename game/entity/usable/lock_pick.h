#pragma once
// The lockpick skill against a lock, shared by doors and containers: each
// keeps its lock's fields and sound codes, and decides first whether the
// skill applies at all.

#include <cstdint>

#include "game/core/action_result.h"
#include "game/entity/entity.h"

// The lock's fields, as the door or container holds them.
struct LockFields {
  bool& locked;
  bool lockable;
  std::int32_t& chanceToUnlock;
};

// The user's lockpick skill less the lock's difficulty is rolled first,
// whatever follows, so that every peer draws the same. A lock that cannot
// be locked then answers 32. Success plays the picked sound and unlocks a
// locked lock ("lockpickUnlocked", experience clamp(the lock's difficulty,
// 15, 150)) or locks an open one ("lockpickLocked", the picker's margin,
// at least 10, its new difficulty). Failure plays the rattle and answers
// flag 1 with "lockpickImpossible" below a chance of 10, else
// "lockpickFail". result is the owner's fresh answer, added to.
ActionResult pickLock(Entity& owner, EntityHandle user, ActionResult result, const LockFields& lock,
                      std::int32_t pickedSound, std::int32_t rattleSound);
