#include "game/entity/ai/demeanour.h"

#include <algorithm>
#include <cmath>

#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

const String attackName = "Attack";

}  // namespace

float Demeanour::raise(float amount) {
  // With an amount times susceptibility above 2 (large cells of a modded AI
  // table) every rise overshoots 1 further than the last, alternately up
  // and down, until the desire is endless and the next rise makes it no
  // number, which no later rise or decay moves and the ranking never
  // passes. A rise that would leave no finite desire keeps the one it had.
  const float raised = desire + amount * susceptibility * (1.0f - desire);
  if (std::isfinite(raised)) desire = raised;
  return desire;
}

void Demeanour::relax(float rate, EntityHandle controller, float blend) {
  if (desire == startingDesire) return;
  Entity* group = controller.get();
  // Priority 5 relaxes at the plain rate; a keen squad (up to 8 and more)
  // forgets faster, a passive one slower. A missing Controller reads 0.
  const float priority = static_cast<float>(group->getMoveTypePriority());
  const float factor = std::clamp((priority - 5.0f) * 0.2f + 1.0f, 0.2f, 1.4f);
  float target = std::min(desire - factor * rate, 1.0f);
  if (target < startingDesire) target = startingDesire;
  desire = startingDesire + blend * (target - startingDesire);
  if (name == attackName && desire > 0.5f && group->hasAlertedMember()) desire = std::max(desire, 0.65f);
}
