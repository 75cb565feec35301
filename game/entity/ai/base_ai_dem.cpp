// The brain's behaviours and its perception. So far the least of them: the
// life check the think starts with; the target scan finds nothing, no
// candidate is worth attacking and no shot is aimed at a body part; every
// demeanour answers 0, so none starts and none goes on.

#include "game/entity/ai/base_ai.h"
#include "game/world/world.h"

bool BaseAI::checkActorAlive() {
  if (attached.get()->isAlive()) return true;
  destroy();
  return false;
}

void BaseAI::scanTargets() {}

bool BaseAI::chooseTarget() { return false; }

float BaseAI::rateTarget(EntityHandle) { return 0.0f; }

String BaseAI::aimedBodyPart(std::int32_t) { return String(); }

float BaseAI::startAttack(float) { return 0.0f; }
float BaseAI::actAttack(float) { return 0.0f; }
float BaseAI::startMoveFlee(float) { return 0.0f; }
float BaseAI::actMoveFlee(float) { return 0.0f; }
float BaseAI::startMoveCover(float) { return 0.0f; }
float BaseAI::actMoveCover(float) { return 0.0f; }
float BaseAI::startMoveWander(float) { return 0.0f; }
float BaseAI::actMoveWander(float) { return 0.0f; }
float BaseAI::startAssistHeal(float) { return 0.0f; }
float BaseAI::actAssistHeal(float) { return 0.0f; }
float BaseAI::startEatCorpse(float) { return 0.0f; }
float BaseAI::actEatCorpse(float) { return 0.0f; }
float BaseAI::startLayTrap(float) { return 0.0f; }
float BaseAI::actLayTrap(float) { return 0.0f; }
float BaseAI::startDisarmTrap(float) { return 0.0f; }
float BaseAI::actDisarmTrap(float) { return 0.0f; }
float BaseAI::startTriggerAlarm(float) { return 0.0f; }
float BaseAI::actTriggerAlarm(float) { return 0.0f; }
float BaseAI::startInvestigate(float) { return 0.0f; }
float BaseAI::actInvestigate(float) { return 0.0f; }
