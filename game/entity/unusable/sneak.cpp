#include "game/entity/unusable/sneak.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Sneak::ClassTypeSneak Sneak::classType;

namespace {

const ClassRegistration registration(Sneak::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the world objects: saved games name the marker by class.
extern "C" const int kezSneakClassLinked = 1;

Entity* Sneak::ClassTypeSneak::create(bool addToWorld) const { return finishCreate(new Sneak, addToWorld); }

std::uint32_t Sneak::ClassTypeSneak::getFlags() const { return entityClassFlags("Sneak"); }

Sneak* Sneak::create() { return static_cast<Sneak*>(classType.create(true)); }

Sneak::Sneak() { className = "Sneak"; }
