/*
 * Picks the key of a result's reason text: a key set explicitly wins, otherwise the first table
 * entry whose bit is set.
 */
#include "game/core/action_result.h"

namespace {

struct ReasonKey {
  std::int32_t bit;
  const char* key;
};

// In the order in which the first set bit is taken.
constexpr ReasonKey reasonKeys[] = {
    {ActionResult::BadItem, "badItem"},
    {ActionResult::BadAP, "badAP"},
    {ActionResult::NoAmmoLeft, "noAmmoLeft"},
    {ActionResult::CannotDoThat, "cannotDoThat"},
    {ActionResult::DoesNothing, "doesNothing"},
    {ActionResult::InvalidTarget, "invalidTarget"},
    {ActionResult::BadReachRange, "badReachRange"},
};

}  // namespace

// Flags 0x018 hold both BadAP and NoAmmoLeft and give "badAP", the earlier entry; 0x003 matches no
// entry and gives null.
const char* ActionResult::keyForFlags(std::int32_t flags) {
  for (const ReasonKey& reason : reasonKeys)
    if (flags & reason.bit) return reason.key;
  return nullptr;
}

String ActionResult::reasonKey() const {
  if (!key.isEmpty()) return key;
  const char* fromFlags = keyForFlags(flags);
  return fromFlags ? String(fromFlags) : String();
}
