#include "game/core/action_result.h"

#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"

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

void ActionResult::report(EntityHandle reporter) {
  user = reporter;
  if (flags == 0 && key.isEmpty()) return;
  Entity* entity = reporter.get();
  if (entity->nullFlag || theWorld == nullptr) return;
  const Player* owner = theWorld->getPlayer(entity->playerIndex);
  if (owner == nullptr || !owner->isHuman()) return;
  const String reason = reasonKey();
  if (reason.isEmpty()) return;
  theWorld->showLogMessage(String("log_") + reason, 1, 0, 0xFFFFFFFFu);
  if (experience > 0 && theWorld->multiplayer == 0) entity->addExperience(experience);
}
