// The rules tables' forms that take an entity: they read its current
// attributes (and, for the awareness sphere, its position and facing).

#include "engine/math/matrix3.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/tables.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace Tables {

std::int32_t getActionCost(const String& name, EntityHandle actor) {
  const std::int32_t index = actionIndex(name);
  if (index < 0) {
    worldMessage("Tables::ActionTypes cannot find cost for action: %s", name.text());
    return 0;
  }
  // A copy: the answer must not change while the rules read it.
  const Attributes attributes = actor.get()->getAttributes();
  return actionCost(index, attributes);
}

std::int32_t actionCostModifier(std::int32_t actionIndex, EntityHandle actor) {
  // A copy: the answer must not change while the rules read it.
  const Attributes attributes = actor.get()->getAttributes();
  return actionCostModifier(actionIndex, attributes);
}

void perceptionSphere(EntityHandle entity, Vec3& centre, float& radius) {
  Entity* e = entity.get();
  perceptionSphere(e->getAttributes(), e->getPosition(), e->orientation.row(2), centre, radius);
}

float throwRange(EntityHandle thrower) { return throwRange(thrower.get()->getAttributes()); }

}  // namespace Tables
