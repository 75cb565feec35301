#include "game/entity/usable/usable.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Usable::ClassTypeUsable Usable::classType;

namespace {

const ClassRegistration registration(Usable::classType);

}  // namespace

extern "C" const int kezUsableClassLinked = 1;

Entity* Usable::ClassTypeUsable::create(bool addToWorld) const {
  return finishCreate(new Usable, addToWorld);
}

std::uint32_t Usable::ClassTypeUsable::getFlags() const { return entityClassFlags("Usable"); }

Usable::Usable() { className = "Usable"; }

void Usable::initDefaults() {
  Entity::initDefaults();
  isReuseable = true;
}

void Usable::stream(EntityStream& s) {
  Entity::stream(s);
  s.group("Re-Usable");
  s.boolField("Is Reuseable", isReuseable, true, FieldFlags::classTemplate);
}
