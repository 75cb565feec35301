// The least forms of what the actor's other sources complete: sneaking,
// speech, the ally and overdose steps. Each answers as
// its own source will in the cases the dispatch, the queue and the think
// rely on, and does nothing more; the source that builds one replaces its
// form here.

#include <algorithm>
#include <cmath>

#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

// ---- Sneaking and speech ----

ActionResult Actor::sneakCheck(const Command& command) {
  (void)command;
  return ActionResult::success();
}

void Actor::setSneaking(bool on) {
  if (on) return;
  sneakLink.get()->destroy();
  sneakLink.clear();
}

void Actor::hearClickSpeech(EntityHandle speaker) { (void)speaker; }

// ---- The periodic steps ----

void Actor::updateAllyEffects() {}

void Actor::overdoseTick() {}
