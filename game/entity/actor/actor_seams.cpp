// The least forms of what the actor's other sources complete: sneaking,
// speech, using and stealing, the unarmed attacks, the ally and overdose
// steps and the equip rules. Each answers as its own source will in the
// cases the dispatch, the queue and the think rely on, and does nothing
// more; the source that builds one replaces its form here.

#include <algorithm>
#include <cmath>

#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

ActionResult succeeded() {
  ActionResult result;
  result.flags = 0;
  return result;
}

}  // namespace

// ---- Sneaking, speech, use and theft ----

ActionResult Actor::sneakCheck(const Command& command) {
  (void)command;
  return succeeded();
}

void Actor::setSneaking(bool on) {
  if (on) return;
  sneakLink.get()->destroy();
  sneakLink.clear();
}

void Actor::hearClickSpeech(EntityHandle speaker) { (void)speaker; }

ActionResult Actor::applyUse(EntityHandle target, EntityHandle item) {
  if (item.isValid()) return item.get()->use(handle, target);
  return target.get()->use(handle, EntityHandle());
}

ActionResult Actor::stealItem(EntityHandle victim, EntityHandle item, std::int32_t count, bool planting) {
  (void)victim;
  (void)item;
  (void)count;
  (void)planting;
  return ActionResult();
}

// ---- Equipment and the periodic steps ----

ActionResult Actor::canEquip(EntityHandle item) {
  (void)item;
  return succeeded();
}

void Actor::refreshUnarmedWeapons() {}

void Actor::updateAllyEffects() {}

void Actor::overdoseTick() {}
