#include "game/entity/ai/sentry_ai.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

SentryAI::ClassTypeSentryAI SentryAI::classType;

namespace {

// Sentry brains travel inside their members' records, which name their class.
const ClassRegistration registration(SentryAI::classType);

}  // namespace

extern "C" const int kezSentryAIClassLinked = 1;

Entity* SentryAI::ClassTypeSentryAI::create(bool addToWorld) const {
  return finishCreate(new SentryAI, addToWorld);
}

std::uint32_t SentryAI::ClassTypeSentryAI::getFlags() const { return entityClassFlags("SentryAI"); }

SentryAI* SentryAI::create(bool addToWorld) { return static_cast<SentryAI*>(classType.create(addToWorld)); }

SentryAI::SentryAI() { className = "SentryAI"; }
