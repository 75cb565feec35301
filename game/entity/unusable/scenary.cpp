#include "game/entity/unusable/scenary.h"

#include <algorithm>
#include <cmath>

#include "engine/map/map_entity.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/combat_geometry.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/periphery.h"
#include "game/world/world.h"

Scenary::ClassTypeScenary Scenary::classType;
ScenarySpawn::ClassTypeScenarySpawn ScenarySpawn::classType;
ScenaryMove::ClassTypeScenaryMove ScenaryMove::classType;

namespace {

const ClassRegistration scenaryRegistration(Scenary::classType);
const ClassRegistration scenarySpawnRegistration(ScenarySpawn::classType);
const ClassRegistration scenaryMoveRegistration(ScenaryMove::classType);

constexpr float scenaryDegreesToRadians = 0.017453292f;

float scenaryTick() { return theWorld != nullptr ? theWorld->tickLength : 0.07f; }

}  // namespace

extern "C" const int kezScenaryClassLinked = 1;

// ---- Scenary.

Entity* Scenary::ClassTypeScenary::create(bool addToWorld) const {
  return finishCreate(new Scenary, addToWorld);
}

std::uint32_t Scenary::ClassTypeScenary::getFlags() const { return entityClassFlags("Scenary"); }

Scenary::Scenary() { className = "Scenary"; }

void Scenary::initDefaults() {
  Entity::initDefaults();
  entityFlags |= MapEntity::revealedBit;
}

void Scenary::think() { stepSequence(); }

// ---- ScenarySpawn.

Entity* ScenarySpawn::ClassTypeScenarySpawn::create(bool addToWorld) const {
  return finishCreate(new ScenarySpawn, addToWorld);
}

std::uint32_t ScenarySpawn::ClassTypeScenarySpawn::getFlags() const {
  return entityClassFlags("ScenarySpawn");
}

ScenarySpawn::ScenarySpawn() { className = "ScenarySpawn"; }

void ScenarySpawn::initDefaults() {
  Entity::initDefaults();
  markAsMarker();
  speed = 1.0f;
  frequency = 60.0f;
  spriteToSpawn = String();
  maximumToSpawn = 5;
  spawnedCount = 0;
}

void ScenarySpawn::markAsMarker() { flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag; }

void ScenarySpawn::stream(EntityStream& s) {
  s.classMarker("ScenarySpawn");
  s.group("ScenarySpawn");
  s.stringField("Sprite to spawn", spriteToSpawn, "", StreamType::sprite, FieldFlags::classTemplate);
  s.intField("Maximum to spawn", maximumToSpawn, 5, FieldFlags::instance | FieldFlags::classTemplate);
  s.realField("Speed", speed, 1.0f, FieldFlags::instance);
  s.realField("Frequency", frequency, 60.0f, FieldFlags::instance);
  if (s.mode == StreamMode::read && !(frequency >= scenaryTick())) {
    // A shorter interval (or none, or not a number) would spawn on every
    // tick.
    reportWarning("game/entity/unusable/scenary", __LINE__,
                  "ScenarySpawn %s: Frequency %g raised to one tick", displayName.text(),
                  static_cast<double>(frequency));
    frequency = scenaryTick();
  }
  Entity::stream(s);
  markAsMarker();
  if (s.mode == StreamMode::read) warnOfSpawnsThatNeverShow();
}

void ScenarySpawn::warnOfSpawnsThatNeverShow() {
  // Each leaves the spawner showing nothing of what it was placed for, with
  // no word of why (0 for the limit means none and is left alone). The
  // modder hears of it as the spawner is read in.
  constexpr const char* source = "game/entity/unusable/scenary";
  if (maximumToSpawn < 0)
    reportWarning(source, __LINE__, "ScenarySpawn %s: Maximum to spawn %d: it never spawns a mover",
                  displayName.text(), static_cast<int>(maximumToSpawn));
  if (spriteToSpawn.isEmpty())
    reportWarning(source, __LINE__, "ScenarySpawn %s: no Sprite to spawn: its movers show nothing",
                  displayName.text());
  // A mover's step is its sprite's step times the speed: at 0 (or no
  // number) it stands where it was spawned for good.
  if (!(speed > 0.0f || speed < 0.0f))
    reportWarning(source, __LINE__, "ScenarySpawn %s: Speed %g: its movers never drift", displayName.text(),
                  static_cast<double>(speed));
}

void ScenarySpawn::postLoad() {
  Entity::postLoad();
  setNextEngineThink(periphery::worldTime() + 1.0f);
  spawnedCount = countMovers();
}

// The count is not stored, but a saved game holds the movers still on
// their way: counted afresh, so that they keep their places under the
// limit and each one that leaves gives its place back.
std::int32_t ScenarySpawn::countMovers() const {
  if (theWorld == nullptr) return 0;
  std::int32_t count = 0;
  for (const World::EntityEntry& entry : theWorld->entities) {
    Entity* entity = entry.entity;
    if (entity == nullptr || entity == theWorld->nullEntity || entity->destroying != 0 ||
        entity->pendingRemoval != 0)
      continue;
    if (&entity->getClassType() == &ScenaryMove::classType && entity->attached == handle) ++count;
  }
  return count;
}

void ScenarySpawn::think() {
  setNextEngineThink(periphery::worldTime() + frequency);
  if (maximumToSpawn != 0 && spawnedCount >= maximumToSpawn) return;
  Entity* made = ScenaryMove::classType.create(true);
  if (made == nullptr) return;
  made->setAttached(handle);
  if (periphery::acceptDataName(*this, "Sprite to spawn", spriteToSpawn)) made->setSprite(spriteToSpawn);
  made->position = position;
  made->updateMapPosition();
  made->startMove(periphery::worldWind(), speed);
  made->updateMapPosition();
  ++spawnedCount;
}

void ScenarySpawn::onEffectDone() {
  if (spawnedCount > 0) --spawnedCount;
}

// ---- ScenaryMove.

Entity* ScenaryMove::ClassTypeScenaryMove::create(bool addToWorld) const {
  return finishCreate(new ScenaryMove, addToWorld);
}

std::uint32_t ScenaryMove::ClassTypeScenaryMove::getFlags() const { return entityClassFlags("ScenaryMove"); }

ScenaryMove::ScenaryMove() { className = "ScenaryMove"; }

void ScenaryMove::initDefaults() {
  Entity::initDefaults();
  moveDirection = Vec3{};
  speed = 1.0f;
  currentSpeed = 1.0f;
  drifting = true;
  nextWindChange = 0;
  blockedStepsLeft = blockedStepLimit;
  entityFlags |= MapEntity::revealedBit;
}

void ScenaryMove::postLoad() {
  Entity::postLoad();
  // Its own fields are not stored: the speed factor is its spawner's, and
  // its next think, finding no wind check done, takes the wind anew.
  Entity* owner = attached.get();
  if (owner != nullptr && &owner->getClassType() == &ScenarySpawn::classType)
    speed = static_cast<ScenarySpawn*>(owner)->speed;
}

void ScenaryMove::startMove(const Vec3& direction, float speedFactor) {
  moveDirection = direction;
  speed = speedFactor;
  orientation.setDirection(direction);
  updateFacingFrame();
  // Its sequence steps wake it; a sprite that runs none (missing, or
  // without a default sequence) would never think at all.
  if (nextEngineThink() == 0.0f) setNextEngineThink(periphery::worldTime());
}

void ScenaryMove::turnBy(float degrees) { orientation.rotateY(degrees * scenaryDegreesToRadians); }

void ScenaryMove::leave() {
  // A spawner that has gone is the null entity, which counts nothing.
  attached.get()->onEffectDone();
  destroy();
}

void ScenaryMove::think() {
  if (destroying != 0) return;
  Random& random = periphery::worldGenerator();
  const float now = periphery::worldTime();
  if (drifting) {
    stepSequence();
    if (destroying != 0) return;
    // A sequence that has played to its end, or a sprite without one,
    // wakes it no more: it goes on a frame's time later, so that it still
    // drifts, or stands blocked and goes in the end.
    if (nextEngineThink() == 0.0f) setNextEngineThink(now + static_cast<float>(sequenceDelay) * 0.001f);
  } else {
    if (blockedStepsLeft <= 0) {
      leave();
      return;
    }
    turnBy(random.range(-20.0f, 20.0f));
    setNextEngineThink(now + blockedTurnDelay);
  }
  if (static_cast<double>(nextWindChange) < static_cast<double>(now) && drifting) {
    moveDirection = periphery::worldWind();
    orientation.setDirection(moveDirection);
    updateFacingFrame();
    turnBy(random.range(-20.0f, 20.0f));
    const std::int32_t wait = random.draw() % 5;
    nextWindChange = static_cast<std::int64_t>(std::trunc(now + static_cast<float>(wait)));
    currentSpeed = random.range(0.8f, 1.2f) * speed;
  }
  moveStep();
}

void ScenaryMove::moveStep() {
  if (destroying != 0) return;
  if (animationValues.empty()) {
    // Nothing to read a step from: the mover stands as if blocked, so that
    // it goes in the end.
    reportError("No step size in sprite.");
    drifting = false;
    --blockedStepsLeft;
    return;
  }
  const float step = shownStepValue();
  if (step == 0.0f) reportError("No step size in sprite.");
  const Vec3 move = moveDirection * step * currentSpeed;
  const MapPoint from = toMapPoint(position);
  const MapPoint to = toMapPoint(position + move);
  // Counted wide and held to the cell range: a speed from a damaged
  // mission may blow the mover further than any cell.
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const std::int64_t dz = std::int64_t{to.z} - from.z;
  const MapPoint end{addSaturated(box.x0, dx), addSaturated(box.y0, dy), addSaturated(box.z0, dz)};
  const MapBox bounds{std::min(box.x0, end.x),
                      std::min(box.y0, end.y),
                      std::min(box.z0, end.z),
                      std::max(box.x1, addSaturated(box.x1, dx)),
                      std::max(box.y1, addSaturated(box.y1, dy)),
                      std::max(box.z1, addSaturated(box.z1, dz))};
  LineSearch search(MapPoint{box.x0, box.y0, box.z0}, end, bounds, this);
  runMapSearch(search);
  if (search.hit != nullptr) {
    drifting = false;
    --blockedStepsLeft;
    return;
  }
  drifting = true;
  MapManager::Limits extent{0.0f, 0.0f, 640.0f, 640.0f};
  if (theWorld != nullptr) extent = theWorld->mapManager().extent;
  const bool inside = position.x >= extent.x0 - extentMargin && position.x < extent.x1 + extentMargin &&
                      position.z >= extent.z0 - extentMargin && position.z < extent.z1 + extentMargin;
  if (!inside) {
    leave();
    return;
  }
  position += move;
  updateMapPosition();
  blockedStepsLeft = blockedStepLimit;
}
