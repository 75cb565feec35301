#include "game/entity/ai/base_ai.h"

#include "game/entity/entity_class_flags.h"
#include "game/world/world.h"

BaseAI::ClassTypeBaseAI BaseAI::classType;

Entity* finishEntityCreate(Entity* entity, bool addToWorld) {
  const bool inWorld = addToWorld && theWorld != nullptr;
  if (inWorld) theWorld->allocateEntity(entity);
  entity->initDefaults();
  if (inWorld) entity->onCreated();
  return entity;
}

Entity* BaseAI::ClassTypeBaseAI::create(bool addToWorld) const {
  return finishEntityCreate(new BaseAI, addToWorld);
}

std::uint32_t BaseAI::ClassTypeBaseAI::getFlags() const { return entityClassFlags("BaseAI"); }

BaseAI* BaseAI::create() { return static_cast<BaseAI*>(classType.create(false)); }

BaseAI* BaseAI::createInWorld() { return static_cast<BaseAI*>(classType.create(true)); }

BaseAI::BaseAI() { className = "BaseAI"; }
