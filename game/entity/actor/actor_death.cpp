// How an actor dies on screen: the variant of the "Death" action a killing
// blow picks (so a sprite set can show each way of dying), and what
// happens when the death sequence has run out.

#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/world/world.h"

using namespace ActorNames;

String Actor::deathTypeFor(std::int32_t hits, std::int32_t damage, const String& damageType,
                           bool violentKiller) {
  if (hits < 4 && damage < 20 && !violentKiller) return String();
  if (damageType == explodeDamage) return Explode;
  if (damageType == electricalDamage) return Electrify;
  if (damageType == fireDamage) return Fire;
  if (damageType == energyDamage) {
    // A long-range beam melts; anything else cuts in half.
    const float range = lastHitMessage.weapon.get()->getModeRange(lastHitMessage.attacker);
    return range >= 5.0f && hits <= 3 ? Melt : Cutinhalf;
  }
  return hits > 3 ? Riddled : Bighole;
}

void Actor::finishDeath() {
  // A spent sequence ends again at every later step (the corpse's think
  // woken by anything else): the corpse is made once.
  if (deathFinished != 0) return;
  // The main game window is the World's handler: without it nobody sees a
  // pool. A corpse read from its file lays none: it did not die here, and
  // the entity read may be placed elsewhere or thrown away, which would
  // leave the pool lying where nothing died.
  if (!restoringCorpse && deathType.isEmpty() && itemType != ActorNames::Dummy && theWorld != nullptr &&
      theWorld->worldHandler != nullptr)
    if (CombatFX* pool = CombatFX::create()) {
      pool->spawnBloodPool(handle);
      // A body that died in a fall leaves its pool where the death ended:
      // the pool falls after it rather than hang in the air.
      letFallBeside(pool->handle, "Pool Physics");
    }
  makeDead = 1;
  deathFinished = 1;
}
