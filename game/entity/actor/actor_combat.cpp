// What combat asks of an actor: the least answer to a hit, which keeps the
// damage it was told until the actor's side of combat is built.

#include "game/entity/actor/actor.h"

void Actor::takeDamage(CombatMessage& message) { damageTaken.push_back(message.damage); }
