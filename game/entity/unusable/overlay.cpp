#include "game/entity/unusable/overlay.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Overlay::ClassTypeOverlay Overlay::classType;

namespace {

const ClassRegistration overlayRegistration(Overlay::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the world objects: entities make their overlays by class name.
extern "C" const int kezOverlayClassLinked = 1;

Entity* Overlay::ClassTypeOverlay::create(bool addToWorld) const {
  return finishCreate(new Overlay, addToWorld);
}

std::uint32_t Overlay::ClassTypeOverlay::getFlags() const { return entityClassFlags("Overlay"); }

Overlay::Overlay() { className = "Overlay"; }

void Overlay::startOverlay(const String& sprite, const String& sequence, const Matrix3& turned) {
  mapFlags |= overlayBit;
  orientation = turned;
  setSprite(sprite);
  startDefaultSequence(sequence);
}
