#pragma once
// The character of the session tests and the session programs.

#include <cstdint>

#include "engine/string/string.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/net/command.h"
#include "game/world/world.h"

namespace net_test {

// A character of the session tests, stored in the Entities section: every
// tick it draws from the World's generator, and a move order shifts it by
// the order's x times a draw.
class Marcher : public Entity {
 public:
  class Type : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override {
      auto* entity = new Marcher;
      if (addToWorld && theWorld != nullptr) theWorld->allocateEntity(entity);
      entity->initDefaults();
      return entity;
    }
    String getName() const override { return "Marcher"; }
  };
  static inline Type classType;

  // Its updateThinks draws on every tick, think due or not.
  Marcher() {
    className = "Marcher";
    updateEveryTick = 1;
  }
  ClassType& getClassType() override { return classType; }
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  void kill(const String&) override { alive = false; }

  void stream(EntityStream& stream) override {
    stream.realField("X", x, 0.0f, 0);
    stream.intField("Steps", steps, 0, 0);
    stream.intField("Orders", orders, 0, 0);
    stream.boolField("Alive", alive, true, 0);
  }
  void updateThinks() override { steps += theWorld->random.draw() % 7; }
  void doAction(const Command& command) override {
    if (command.type() != CommandType::Move) return;
    x += command.x * theWorld->random.range(0.5f, 1.5f);
    ++orders;
  }

  float x = 0.0f;
  std::int32_t steps = 0;
  std::int32_t orders = 0;
  bool alive = true;
};

inline const std::int32_t marcherClassNumber = registerClassType(&Marcher::classType);

}  // namespace net_test
