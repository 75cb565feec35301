#include "game/entity/unusable/combat_fx.h"

#include "game/core/damage.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

CombatFX::ClassTypeCombatFX CombatFX::classType;

namespace {

const ClassRegistration registration(CombatFX::classType);

}  // namespace

extern "C" const int kezCombatFXClassLinked = 1;

Entity* CombatFX::ClassTypeCombatFX::create(bool addToWorld) const {
  return finishCreate(new CombatFX, addToWorld);
}

std::uint32_t CombatFX::ClassTypeCombatFX::getFlags() const { return entityClassFlags("CombatFX"); }

CombatFX* CombatFX::create() { return static_cast<CombatFX*>(classType.create(true)); }

CombatFX::CombatFX() { className = "CombatFX"; }

void CombatFX::spawnImpact(const CombatMessage& message, bool blockedPath) {
  impact = message;
  blocked = blockedPath;
  spawned = true;
  if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime + theWorld->tickLength);
}

void CombatFX::projectileArrived() {
  if (landed) return;
  landed = true;
  setNextEngineThink(0.0f);
  if (applyHit(impact, 1.0f) == 0 && impact.target.isValid()) {
    impact.shots = 0;
    impact.display();
  }
  destroy();
}

void CombatFX::think() {
  if (spawned) {
    projectileArrived();
    return;
  }
  setNextEngineThink(0.0f);
  destroy();
}

namespace {

// A blood effect waits for its next think.
void endAtNextThink(CombatFX& effect) {
  if (theWorld != nullptr) effect.setNextEngineThink(theWorld->tickTime + theWorld->tickLength);
}

}  // namespace

void CombatFX::bloodSquirt(const CombatMessage& message) {
  effectState = 3;
  impact = message;
  endAtNextThink(*this);
}

void CombatFX::bloodPool(const CombatMessage& message) {
  effectState = 4;
  impact = message;
  endAtNextThink(*this);
}

void CombatFX::spawnBloodPool(EntityHandle body) {
  effectState = 5;
  bloodBody = body;
  endAtNextThink(*this);
}
