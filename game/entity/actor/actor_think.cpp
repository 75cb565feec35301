// The actor's think, when its engine think time has come: the end of a
// spent turn, the animation step, the path search and the walk, the
// periodic ally check, the queued commands once their reaction delay has
// passed, and the ends of a stun and of an overdose step. The order is part
// of the lockstep: every peer runs the same steps in the same tick.

#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

void Actor::think() {
  World* world = theWorld;
  if (world == nullptr) return;
  const bool turnBased = world->isTurnBased();

  // 1. A player's character out of points ends its turn once it stands
  // still; the AI ends its own turns.
  if (turnBased && status.actionPoints < 1.0f && !brain()->isAI() && world->isEntityTurn(handle) &&
      (isIdleAction() || isFallen() || currentAction == ActorNames::Climb) && keepTurn == 0)
    world->endEntityTurn(handle);

  // 2. Out of turn nothing stays queued.
  if (!canTakeTurn()) clearQueuedCommands(false);

  // 3. The animation holds while busy, else steps (and schedules itself).
  if (busyUntil > world->tickTime) {
    setNextEngineThink(world->tickTime + static_cast<float>(sequenceDelay) * 0.001f);
  } else {
    stepSequence();
  }

  // 4.
  if (currentAction == ActorNames::Run) timeSinceRun = world->gameTime;

  // 5. and 6. The path search, then the walk along a finished path; a walk
  // without a path ends.
  if (hasPathFinder()) {
    searchPath();
    if (hasPathFinder() && !hasPath()) moveStep();
  } else if (isMoving()) {
    onSequenceEnd();
  }

  // 7. The ally effects every ten seconds of game time.
  if (world->gameTime > nextCheck) {
    nextCheck = world->gameTime + allyCheckInterval;
    updateAllyEffects();
  }

  // 8. The reaction delay has passed: the queue runs.
  if (queuedCommandDelay > 0.0f && !(queuedCommandDelay > world->tickTime)) {
    queuedCommandDelay = 0.0f;
    if (!queue.empty()) runQueuedCommand();
  }

  // 9. The stun's penalty ends.
  if (stunned && world->gameTime > stunEnd) {
    Attributes penalty;
    Tables::perceptionAgilityPenalty(penalty);
    removeModifiers(penalty);
    stunned = false;
  }

  // 10.
  if (status.overdosePoints >= 1 && world->gameTime > nextOverdoseTime) overdoseTick();
}

void Actor::gameThink() {
  // Poison works on the living only: a corpse takes no steps of it.
  if (status.poisonPoints > 0 && isAlive()) applyPoisonTick();
}
