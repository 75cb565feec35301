#include "game/entity/ai/controller.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Controller::ClassTypeController Controller::classType;

namespace {

// Controllers are stored in missions with the rest of the entity table.
const ClassRegistration registration(Controller::classType);

}  // namespace

extern "C" const int kezControllerClassLinked = 1;

Entity* Controller::ClassTypeController::create(bool addToWorld) const {
  return finishCreate(new Controller, addToWorld);
}

std::uint32_t Controller::ClassTypeController::getFlags() const { return entityClassFlags("Controller"); }

Controller* Controller::create() { return static_cast<Controller*>(classType.create(false)); }

Controller* Controller::createInWorld() {
  if (theWorld == nullptr) return nullptr;
  return static_cast<Controller*>(classType.create(true));
}

Controller::Controller() { className = "Controller"; }

void Controller::initDefaults() {
  Entity::initDefaults();
  controllerType = "Stationary";
  aggression = 10;
  communication = 10;
  mobility = 10;
  playerIndex = -1;
}
