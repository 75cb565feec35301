#include "game/entity/ai/sentry_ai.h"

#include "game/entity/ai/base_ai.h"
#include "game/entity/entity_class_flags.h"

SentryAI::ClassTypeSentryAI SentryAI::classType;

Entity* SentryAI::ClassTypeSentryAI::create(bool addToWorld) const {
  return finishEntityCreate(new SentryAI, addToWorld);
}

std::uint32_t SentryAI::ClassTypeSentryAI::getFlags() const { return entityClassFlags("SentryAI"); }

SentryAI* SentryAI::create(bool addToWorld) { return static_cast<SentryAI*>(classType.create(addToWorld)); }

SentryAI::SentryAI() { className = "SentryAI"; }
