#include "game/entity/unusable/overlay.h"

#include "engine/map/map_entity.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"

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

void Overlay::initDefaults() {
  Entity::initDefaults();
  isCurrent = false;
  markAsOverlay();
  entityFlags |= MapEntity::overlayMarkBit;
}

// The transient flag and the top layer.
void Overlay::markAsOverlay() {
  flags |= MapObjectCore::flag0001;
  mapFlags |= overlayBit;
}

void Overlay::stream(EntityStream& s) {
  Entity::stream(s);
  // Read from a stream: its post-load takes up the sequence stored.
  if (s.bringsValuesIn()) readBack_ = true;
  flags |= MapObjectCore::flag0001;
  s.classMarker("Overlay");
  s.boolField("isCurrent", isCurrent, false, 0);
}

void Overlay::postLoad() {
  Entity::postLoad();
  if (!isCurrent) return;
  // The entity's link to the overlay it shows is not stored, the overlay's
  // to the entity is. The read may have restarted the entity's sequence,
  // which opened a fresh overlay at once: that one replaces this one, as an
  // overlay opened later does, rather than leaving this one over the entity
  // with no one owning it; nothing of this one is played again.
  Entity* owner = attached.get();
  const bool ownerShows = owner != nullptr && owner->nullFlag == 0;
  if (ownerShows && owner->overlay.isValid()) {
    const Entity* shown = owner->overlay.get();
    if (shown != this && shown->destroying == 0) {
      onSequenceEnd();
      return;
    }
  }
  // The read set the sprite again, which started its "default": a loop
  // there would cover the entity for good. The sequence it showed plays
  // again from its start, and its end takes the overlay away. A sprite that
  // no longer holds it (changed since the save, or gone) leaves nothing of
  // it to show: the overlay goes, as one opened for a missing sequence does.
  if (readBack_ && (sequenceAtRead.isEmpty() ||
                    (!(sequenceName == sequenceAtRead) && !startDefaultSequence(sequenceAtRead)))) {
    onSequenceEnd();
    return;
  }
  // The entity owns it again, so that its next overlay replaces this one
  // and it goes with the entity.
  if (isCurrent && ownerShows && !owner->overlay.isValid()) owner->overlay = handle;
}

void Overlay::onSequenceEnd() {
  if (settingSprite_) return;
  isCurrent = false;
  destroy();
}

void Overlay::startOverlay(const String& sprite, const String& sequence, const Matrix3& turned) {
  orientation = turned;
  Entity* owner = attached.get();
  if (owner != nullptr && owner->nullFlag == 0) position = owner->position;
  // Named before the sprite is set: when the overlay's own "default" opens
  // an overlay, the name given is the overlay's own sequence name, which
  // setting the sprite changes.
  const String shown = sequence + sequenceSuffix;
  // A "default" of no frames ends as the sprite is set: the overlay's own
  // sequence has not started yet.
  settingSprite_ = true;
  setSprite(sprite);
  settingSprite_ = false;
  if (!startDefaultSequence(shown)) {
    // No such sequence: nothing to show, and nothing to report.
    onSequenceEnd();
    return;
  }
  if (destroying != 0) return;
  markAsOverlay();
  isCurrent = true;
  updateMapPosition();
}
