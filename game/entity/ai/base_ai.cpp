#include "game/entity/ai/base_ai.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

BaseAI::ClassTypeBaseAI BaseAI::classType;

namespace {

// Brains travel inside their actors' records, which name their class.
const ClassRegistration registration(BaseAI::classType);

}  // namespace

extern "C" const int kezBaseAIClassLinked = 1;

Entity* BaseAI::ClassTypeBaseAI::create(bool addToWorld) const {
  return finishCreate(new BaseAI, addToWorld);
}

std::uint32_t BaseAI::ClassTypeBaseAI::getFlags() const { return entityClassFlags("BaseAI"); }

BaseAI* BaseAI::create() { return static_cast<BaseAI*>(classType.create(false)); }

BaseAI* BaseAI::createInWorld() { return static_cast<BaseAI*>(classType.create(true)); }

BaseAI::BaseAI() { className = "BaseAI"; }
