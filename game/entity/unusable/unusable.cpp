#include "game/entity/unusable/unusable.h"

#include <cmath>

#include "engine/map/map_searches.h"
#include "engine/report/error_record.h"
#include "engine/report/once_per_name.h"
#include "game/core/combat_geometry.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Unusable::ClassTypeUnusable Unusable::classType;

namespace {

const ClassRegistration unusableRegistration(Unusable::classType);

}  // namespace

extern "C" const int kezUnusableClassLinked = 1;

Entity* Unusable::ClassTypeUnusable::create(bool addToWorld) const {
  return finishCreate(new Unusable, addToWorld);
}

std::uint32_t Unusable::ClassTypeUnusable::getFlags() const { return entityClassFlags("Unusable"); }

Unusable* Unusable::create() { return static_cast<Unusable*>(classType.create(true)); }

Unusable::Unusable() { className = "Unusable"; }

void Unusable::initDefaults() {
  Entity::initDefaults();
  // Map searches pass over a flight or an effect: it blocks nothing.
  flags |= MapObjectCore::flag0001;
  moverMode = repeatCount;
  stopAtObstacles = false;
}

void Unusable::stream(EntityStream& s) {
  Entity::stream(s);
  flags |= MapObjectCore::flag0001;
}

Entity& Unusable::owner() {
  Entity* entity = attached.get();
  // Without a World a handle names nothing: the mover is its own listener
  // then, whose defaults do nothing.
  return entity != nullptr ? *entity : *this;
}

void Unusable::playSound(std::int32_t code) {
  Entity& to = owner();
  if (&to != this) to.playSound(code);
}

void Unusable::launchProjectile(const Matrix34& transform, const String& sprite, const Vec3& goal,
                                bool stop) {
  spriteName = sprite;
  displayName = "Projectile";
  moverMode = projectile;
  stopAtObstacles = stop;
  destination = goal;
  orientation = transform.r;
  position = transform.t;
  updateMapPosition();
  setSprite(sprite);
  updateMapPosition();
  endWithoutSequence();
  // The flight starts clear of the shooter. Toward no place (a destination
  // that is no number or endless) it has no direction and stays where it
  // is, to end at its first step.
  const Vec3 toGoal = destination - position;
  if (toGoal.x != 0.0f || toGoal.y != 0.0f || toGoal.z != 0.0f) {
    const Vec3 unit = normalised(toGoal);
    if (isFinite(unit)) {
      // A destination nearer than the unit is where the flight starts, so
      // that the shot does not land beyond it.
      const Vec3 out = length(toGoal) < 1.0f ? toGoal : unit;
      Entity* firer = shooter.isValid() ? shooter.get() : nullptr;
      if (stopAtObstacles && meetsObstacle(out, firer)) {
        // Something within the start (a wall beside the shooter) is not
        // jumped over: the flight ends where it began.
        destination = position;
        return;
      }
      position += out;
      updateMapPosition();
    }
  }
}

bool Unusable::meetsObstacle(const Vec3& move, Entity* passed) {
  const MapPoint from = toMapPoint(position);
  const MapPoint to = toMapPoint(position + move);
  LineSearch search(from, to, segmentBounds(from, to), this, passed);
  runMapSearch(search);
  return search.hit != nullptr;
}

void Unusable::startEffect(const Matrix34& transform, const String& sprite, const String& sequence,
                           std::int32_t repeats) {
  moverMode = repeats != 0 ? repeatCount : repeatForever;
  repeatsLeft = repeats - 1;
  displayName = String("Effect ") + sprite;
  orientation = transform.r;
  position = transform.t;
  // A "default" of no frames ends as the sprite is set; that end would
  // count as a play of the effect, or end it before its sequence starts.
  settingEffectSprite_ = true;
  setSprite(sprite);
  settingEffectSprite_ = false;
  sequenceName = sequence;
  updateMapPosition();
  startDefaultSequence(sequence);
  updateMapPosition();
  endWithoutSequence();
}

void Unusable::endWithoutSequence() {
  // A sprite that did not load runs no sequence to end it: the mover ends
  // at its first think, as at the end of an empty sequence.
  if (nextEngineThink() == 0.0f && theWorld != nullptr) setNextEngineThink(theWorld->tickTime);
}

void Unusable::think() {
  if (destroying != 0) return;
  const std::uint16_t from = sequenceFrame;
  restarted_ = false;
  stepSequence();
  if (destroying != 0) return;
  if (moverMode == projectile) {
    moveStep();
    return;
  }
  // A step always moves on in the script unless the script itself jumps
  // back (a loop to the start, a jump to an earlier step). Such a sequence
  // never reaches its end, so an effect played a number of times counts
  // each jump back as the end of one play; else it would stay for good and
  // its owner would never hear that it is over.
  if (moverMode == repeatCount && !restarted_ && sequenceFrame <= from) endLoopedPlay();
}

void Unusable::endLoopedPlay() {
  // The loop already started the next play.
  if (repeatsLeft > 0) {
    --repeatsLeft;
    return;
  }
  onSequenceEnd();
}

void Unusable::moveStep() {
  const float step = shownStepValue();
  // A sprite that gives no forward step would never arrive: the flight
  // ends where it is, and every shot flying that sprite lands where it
  // starts, a unit from its shooter.
  if (!(step > 0.0f)) {
    reportStuckSequence();
    arrive();
    return;
  }
  const Vec3 toGoal = destination - position;
  const float remaining = length(toGoal);
  const Vec3 dir = remaining > 0.0f ? normalised(toGoal) : Vec3{};
  const Vec3 move = dir * step;
  // A distance that is no number or endless is never covered: the flight
  // ends where it is instead of going on for good.
  if (!(step <= remaining) || !std::isfinite(remaining)) {
    arrive();
    return;
  }
  if (stopAtObstacles && meetsObstacle(move, nullptr)) {
    position -= move;
    updateMapPosition();
    arrive();
    return;
  }
  // A step too small to change the position where it is (a sprite's tiny
  // step size, lost to rounding far from the origin) would leave the flight
  // standing still for good: it ends where it stands.
  const Vec3 next = position + move;
  if (next == position) {
    arrive();
    return;
  }
  position = next;
  updateMapPosition();
}

void Unusable::reportStuckSequence() {
  // Named once for the sprite and its sequence, however many shots fly it.
  // Warnings are not game state: the set only keeps the log short.
  static OncePerName reported;
  if (!reported.first(spriteName + "\n" + sequenceName)) return;
  reportWarning("game/entity/unusable/unusable", __LINE__,
                "Projectile sprite %s: sequence %s carries no forward step, its shots land where they start",
                spriteName.text(), sequenceName.text());
}

void Unusable::arrive() {
  // The sequence's end reports the arrival.
  moverMode = projectile;
  onSequenceEnd();
}

void Unusable::onSequenceEnd() {
  if (destroying != 0 || settingEffectSprite_) return;
  switch (moverMode) {
    case repeatForever:
      restarted_ = true;
      startDefaultSequence(sequenceName);
      return;
    case projectile: {
      const Vec3 at = position;
      ownerTold = true;
      owner().spawnPhysicsDebris(at);
      destroy();
      return;
    }
    default:
      if (moverMode == repeatCount && repeatsLeft > 0) {
        --repeatsLeft;
        restarted_ = true;
        startDefaultSequence(sequenceName);
        return;
      }
      ownerTold = true;
      owner().onEffectDone();
      destroy();
      return;
  }
}

void Unusable::destroy() {
  if (destroying != 0) return;
  Entity::destroy();
  // A mover without a picture showed nothing to cut short.
  if (ownerTold || sprite() == nullptr) return;
  ownerTold = true;
  owner().onEffectDone();
}
