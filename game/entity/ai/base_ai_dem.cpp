// The brain's demeanour behaviours. So far the least of them: every
// demeanour answers 0, so none starts and none goes on.

#include "game/entity/ai/base_ai.h"
#include "game/world/world.h"

// Each behaviour has a start method and an act method, and all share one shape: the float argument
// is unnamed, so its value cannot change the result. They touch no brain state, give the actor no
// order and draw nothing from the World's generator, so calling them in any order leaves lockstep
// peers in agreement.
float BaseAI::startAttack(float) { return 0.0f; }
float BaseAI::actAttack(float) { return 0.0f; }
float BaseAI::startMoveFlee(float) { return 0.0f; }
float BaseAI::actMoveFlee(float) { return 0.0f; }
// Gives 0 without running the cover search, so no move order enters the history.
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
