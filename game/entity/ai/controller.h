#pragma once
// The entity that runs a computer side's squad: the Player of a computer
// side holds it, and the squad operations tell it of members that join or
// leave. So far the least of it: its defaults and its move type; the
// orders it gives its members come with the AI.

#include <cstdint>

#include "game/entity/entity.h"

class Controller : public Entity {
 public:
  class ClassTypeController : public Entity::ClassType {
   public:
    // addToWorld: Controller::createInWorld, else Controller::create.
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Controller"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeController classType;

  // A new Controller, not in the World.
  static Controller* create();
  // A new Controller in the World's entity table with its defaults (move
  // type "Stationary", the three priorities 10), told it was created; null
  // without a World.
  static Controller* createInWorld();

  Controller();

  ClassType& getClassType() override { return classType; }
  // The Entity's defaults, then the Controller's; it serves no player
  // (-1) until one takes it.
  void initDefaults() override;
  bool isController() override { return true; }
  // Nothing yet: the group's orders come with the AI.
  void setupGroup() override {}
  bool updateMember(EntityHandle) override { return false; }
  bool removeMember(EntityHandle) override { return false; }
  String getControllerType() override { return controllerType; }
  void setControllerType(const String& type) override { controllerType = type; }

  String controllerType;
  std::int32_t aggression = 0;
  std::int32_t communication = 0;
  std::int32_t mobility = 0;
};
