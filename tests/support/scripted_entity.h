#pragma once
// Test support: a registered entity class with three tagged fields and a
// think that draws from the World's generator, for the World's tests, its
// fuzz target and its benchmark. Its think clock is the entity framework's:
// due when set and not later than the World's tick time.

#include <cstdint>

#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

class ScriptedEntity : public Entity {
 public:
  class Type : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override {
      auto* entity = new ScriptedEntity;
      const bool inWorld = addToWorld && theWorld != nullptr;
      if (inWorld) theWorld->allocateEntity(entity);
      entity->initDefaults();
      if (inWorld) entity->onCreated();
      return entity;
    }
    String getName() const override { return "ScriptedEntity"; }
  };
  static inline Type classType;

  ScriptedEntity() { className = "ScriptedEntity"; }
  ClassType& getClassType() override { return classType; }

  void stream(EntityStream& stream) override {
    streamedInSavedGameForm = savedGameStream;
    stream.intField("Counter", counter, 0, 0);
    stream.realField("Weight", weight, 1.0f, 0);
    stream.textField("Label", label, "", 0);
  }

  void updateThinks() override {
    if (nextEngineThink() != 0.0f && nextEngineThink() <= theWorld->tickTime) {
      setNextEngineThink(0.0f);
      think();
    }
  }
  // Adds a draw to the counter and thinks again after `period` seconds.
  void think() override {
    lastDraw = theWorld->random.draw();
    counter += lastDraw;
    weight = theWorld->random.range(0.0f, 10.0f);
    if (period > 0.0f) setNextEngineThink(theWorld->tickTime + period);
  }

  std::int32_t counter = 0;
  float weight = 1.0f;
  String label;
  // Not stored.
  float period = 0.0f;
  // Whether its fields were last streamed in a saved game's form.
  bool streamedInSavedGameForm = false;
  std::int32_t lastDraw = -1;
};

// Registered once per program, before main.
inline const std::int32_t scriptedEntityClassNumber = registerClassType(&ScriptedEntity::classType);
