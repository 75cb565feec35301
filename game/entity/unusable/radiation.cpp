#include "game/entity/unusable/radiation.h"

#include <cmath>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/blast_victims.h"
#include "game/world/world.h"

Radiation::ClassTypeRadiation Radiation::classType;

namespace {

const ClassRegistration radiationRegistration(Radiation::classType);

std::int64_t radiationGameTime() { return theWorld != nullptr ? theWorld->gameTime : 0; }

// The game time the given milliseconds from now. The clock may stand near
// either end of its range (a campaign's clock, a start hour far off): the
// time is held at the end rather than wrapping round to the far past,
// which would dose at every tick, and a time of 0, which means no think,
// becomes the next millisecond, or the zone would dose no more.
std::int64_t radiationGameTimeIn(std::int64_t milliseconds) {
  const std::int64_t at = saturatedAdd(radiationGameTime(), milliseconds);
  return at != 0 ? at : 1;
}

}  // namespace

extern "C" const int kezRadiationClassLinked = 1;

Entity* Radiation::ClassTypeRadiation::create(bool addToWorld) const {
  return finishCreate(new Radiation, addToWorld);
}

std::uint32_t Radiation::ClassTypeRadiation::getFlags() const { return entityClassFlags("Radiation"); }

Radiation::Radiation() { className = "Radiation"; }

void Radiation::initDefaults() {
  Entity::initDefaults();
  radius = 1.0f;
  radiationLevel = 10.0f;
  flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag;
}

void Radiation::stream(EntityStream& s) {
  s.classMarker("Radiation");
  s.group("Radiation");
  s.realField("Radius", radius, 1.0f, FieldFlags::classTemplate);
  s.realField("RadiationLevel", radiationLevel, 10.0f, FieldFlags::classTemplate);
  Entity::stream(s);
  flags |= MapObjectCore::flag0001;
  // A radius not above 0 (or no number) reaches nobody, and a level that
  // is no number doses nothing: a zone so edited stays harmless without a
  // sign, and the modder hears of it as the zone is read in.
  if (s.mode == StreamMode::read && (!(radius > 0.0f) || std::isnan(radiationLevel)))
    reportWarning("game/entity/unusable/radiation", __LINE__,
                  "Radiation %s: Radius %g or RadiationLevel %g leaves the zone harmless", displayName.text(),
                  static_cast<double>(radius), static_cast<double>(radiationLevel));
}

void Radiation::scheduleFirstDose() { setNextGameThink(radiationGameTimeIn(1)); }

void Radiation::onCreated() { scheduleFirstDose(); }

void Radiation::postLoad() {
  Entity::postLoad();
  scheduleFirstDose();
}

void Radiation::gameThink() {
  std::vector<EntityHandle> inRange;
  {
    const SphereSearch search = searchSphere(position, radius, this);
    for (MapObjectCore* object : search.results) {
      if (object->flags & MapObjectCore::flag0001) continue;
      if (auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object)))
        inRange.push_back(entity->handle);
    }
  }
  for (EntityHandle h : inRange) {
    if (!h.isValid()) continue;
    Entity* e = h.get();
    if (e->isAlive() && e->isActor()) e->addRadiation(radiationLevel);
  }
  setNextGameThink(radiationGameTimeIn(doseInterval));
}
