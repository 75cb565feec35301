// The brain's thinks: the deciding think on the World clock, the game think
// on game time (idle speech), the turn's end in turn-based play and the
// shots fired from overwatch while it is not the actor's turn.

#include "engine/profile/profile.h"
#include "game/core/hit_chance.h"
#include "game/entity/ai/base_ai.h"
#include "game/world/world.h"

void BaseAI::think() {
  static Profile section("AI");
  ProfileScope timing(section);
  World* world = theWorld;
  if (world == nullptr) return;

  if (!checkActorAlive()) {
    endTurn();
    return;
  }
  // An alerted brain thinks often and draws nothing for it.
  thinkRate = hasStrongDesire() ? 0.5f : world->random.range(0.0f, 1.0f) + 1.5f;
  setNextEngineThink(world->tickTime + thinkRate);

  if (!controller.isValid()) {
    endTurn();
    return;
  }
  Entity* actor = attached.get();
  if (!actor->canTakeTurn()) {
    lastActionPoints = 0.0f;
    overwatchFire();
    return;
  }
  actor->setOverwatch(false);
  if (actor->isTurret() && !actor->isActivated()) {
    endTurn();
    return;
  }
  const float points = actor->getActionPoints();
  if (points < 1.0f && endTurn()) return;
  if (points == lastActionPoints) {
    // Action points that do not change mean the actor is stuck: after ten
    // such thinks its turn ends even while it still looks busy.
    bool ended = false;
    if (!readyForTurn) {
      ended = endTurn();
    } else if (++idleThinks > 10) {
      ended = endTurn();
    }
    if (ended) return;
  } else {
    idleThinks = 0;
  }
  if (!actor->isOnMap()) {
    endTurn();
    return;
  }
  readyForTurn = false;
  lastActionPoints = points;

  // An actor knocked out sees nothing and tells its squad of nothing: the
  // look stays due and is taken at the first think after it wakes.
  if (nextPerceptionTime < world->tickTime && !actor->isUnconscious()) {
    nextPerceptionTime = world->tickTime + 2.0f + world->random.range(0.0f, 2.0f);
    scanTargets();
  }
  if (!hasStrongDesire() && controller.get()->getMoveTypePriority() < 6 && endTurn()) return;
  if (sleeping) {
    if (hasStrongDesire()) {
      sleeping = false;
      endTurn();
    }
    return;
  }
  if (!actor->canAct()) {
    readyForTurn = true;
    return;
  }

  decayDemeanours(world->tickTime - lastThink);
  lastThink = world->tickTime;
  selectDemeanour();

  if (actor->hasPath() || !actor->isIdleAction()) {
    if (actor->isMoving() && actor->hasPath()) actor->onSequenceEnd();
    readyForTurn = true;
    attackSettled = true;
  }
  if (!world->isTurnBased()) {
    setNextEngineThink(world->tickTime + thinkRate);
  } else {
    // While the actor still carries out its steps the brain looks again
    // in a third of a second; otherwise at the next tick.
    setNextEngineThink(readyForTurn ? world->tickTime + 0.33f : world->tickTime);
  }
}

bool BaseAI::endTurn() {
  World* world = theWorld;
  if (world == nullptr || !world->isTurnBased()) return false;
  Entity* actor = attached.get();
  if (!actor->canTakeTurn()) return false;
  readyForTurn = true;
  if (hasStrongDesire() && actor->getActionPointFraction() > 1.0f) actor->setOverwatch(true);
  actor->onTurnEnd();
  world->endEntityTurn(attached);
  idleThinks = 0;
  return true;
}

void BaseAI::overwatchFire() {
  Entity* actor = attached.get();
  if (!actor->isOnOverwatch()) return;
  if (actor->getActionPointFraction() < 1.0f) {
    actor->setOverwatch(false);
    return;
  }
  const EntityHandle item = actor->getActiveItem();
  Entity* weapon = EntityHandle(item).get();
  if (!weapon->isWeapon() || !weapon->isModeReady()) return;
  if (actor->canEquip(item).flags != 0) return;
  // Knocked out on overwatch: it could not fire, and it picks no target
  // to keep the fight going either.
  if (actor->isUnconscious()) return;
  chooseTarget();
  Entity* target = currentTarget.get();
  if (!target->isAlive() || !actor->canSee(currentTarget)) return;
  const LineOfFireResult chance = getHitChance(*actor, *target);
  if (chance.failFlags != 0) return;
  actor->attack(currentTarget, aimedBodyPart(chance.chance), false);
}

void BaseAI::gameThink() {
  World* world = theWorld;
  if (world == nullptr) return;
  world->sayRandomSpeech(attached);
  scheduleGameThink();
}

void BaseAI::postLoad() {
  Entity::postLoad();
  homeFacing = attached.get()->orientation.row(2);
  for (std::int32_t i = 0; i < 4; ++i)
    if (tactic == tacticNames[i]) tacticIndex = i;
  scheduleGameThink();
}

void BaseAI::scheduleGameThink() {
  World* world = theWorld;
  if (world == nullptr) return;
  setNextGameThink(world->gameTime + 4000 + world->random.draw() % 5000);
}
