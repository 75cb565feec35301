#include "game/entity/unusable/sneak.h"

#include <cmath>

#include "engine/math/lockstep_math.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/reason_message.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"

Sneak::ClassTypeSneak Sneak::classType;

namespace {

const ClassRegistration sneakRegistration(Sneak::classType);

constexpr float degreesPerRadian = 57.29578f;
// Observers further away than this never notice a sneaker.
constexpr float observerRadius = 100.0f;
// A sneaker in light below this is helped by the darkness perk.
constexpr float darkLight = 0.6f;

// The share of an AI observer's sight left by where it looks: all of it
// within 60 degrees of its facing, nothing straight behind it. Both
// directions are taken on the ground, as angles of x over z.
float facingShare(Entity& observer, const Vec3& target) {
  const Vec3 facing = observer.orientation.row(2);
  const Vec3 toTarget = target - observer.position;
  float angle = std::fabs(lockstep::atan2(facing.x, facing.z) - lockstep::atan2(toTarget.x, toTarget.z)) *
                degreesPerRadian;
  if (angle > 180.0f) angle = 360.0f - angle;
  if (angle <= 60.0f) return 1.0f;
  return 1.0f - (angle - 60.0f) / 120.0f;
}

std::int64_t gameTimeNow() { return theWorld != nullptr ? theWorld->gameTime : 0; }

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the world objects: saved games name the marker by class.
extern "C" const int kezSneakClassLinked = 1;

Entity* Sneak::ClassTypeSneak::create(bool addToWorld) const { return finishCreate(new Sneak, addToWorld); }

std::uint32_t Sneak::ClassTypeSneak::getFlags() const { return entityClassFlags("Sneak"); }

Sneak* Sneak::create() { return static_cast<Sneak*>(classType.create(true)); }

Sneak::Sneak() { className = "Sneak"; }

void Sneak::postLoad() {
  Entity::postLoad();
  // A damaged saved game may attach a marker to an actor that holds none,
  // or another: that actor is not sneaking on it, and the marker would
  // reveal it, and make it two markers once it sneaks again. Such a marker
  // goes without a word. One whose actor has gone works on as it would
  // have: its first test ends it.
  Entity* sneaker = attached.get();
  if (sneaker != nullptr && sneaker->nullFlag == 0 && !sneaker->ownsEntity(handle)) {
    destroy();
    return;
  }
  setNextGameThink(gameTimeNow() + 1);
}

// The first test runs at the next game think.
void Sneak::onCreated() { setNextGameThink(gameTimeNow() + 1); }

void Sneak::gameThink() {
  if (detect()) {
    setNextGameThink(gameTimeNow() + testInterval);
    return;
  }
  reportReason(attached, "sneakRevealed");
  Entity* sneaker = attached.get();
  sneaker->attached.get()->reactToSneak();
  // The actor's link no longer resolves: it is not sneaking any more.
  destroy();
}

bool Sneak::detect() {
  Entity& sneaker = *attached.get();
  const Attributes& own = sneaker.getAttributes();
  float skill = static_cast<float>(own.skills[Skills::sneak]);
  if (skill <= 0.0f) return false;
  const float lightLevel = sneaker.getLightLevel();
  if (lightLevel < darkLight && own.perks[Perks::ghost] != 0) skill *= 1.2f;
  float posture = 1.0f;
  if (sneaker.isCrouching()) posture = 0.8f;
  if (sneaker.isProne()) posture = 0.6f;
  if (sneaker.getCurrentAction() == "Run" && own.perks[Perks::silentRunning] == 0) return false;
  const float movement = sneaker.isMoving() ? 1.5f : 1.0f;
  const float light = (lightLevel + 0.5f) * (2.0f / 3.0f);
  const bool network = theWorld != nullptr && theWorld->multiplayer != 0;
  // The sneaker's near surface lies this far from its position toward an
  // observer.
  const float edge = static_cast<float>(sneaker.box.groundExtent()) * 0.25f * 0.25f;

  const PlayerRelationSearch observers(attached, sneaker.position, observerRadius, true,
                                       PlayerRelationSearch::NotFriendly);
  for (EntityHandle seen : observers.results) {
    // The scenery's characters watch every side, a sneaking one among them:
    // a sneaker never gives itself away.
    if (seen == attached) continue;
    Entity& observer = *seen.get();
    // Lying fallen, or out cold where the sprite set has no fall to show.
    if (observer.isFallen() || observer.isUnconscious()) continue;
    if (observer.checkVisibility(attached, true, true) == 1) {
      const Attributes& theirs = observer.getAttributes();
      const float denominator = skill - 0.5f * static_cast<float>(theirs.skills[Skills::sneak]) + 100.0f;
      // An observer whose own skill outweighs the sneaker's by that much
      // sees through any sneak.
      bool noticed = denominator <= 0.0f;
      if (!noticed) {
        const float skillFactor = 80.0f / denominator;
        const float facing = observer.isAIControlled() ? facingShare(observer, sneaker.position) : 1.0f;
        float perception = (static_cast<float>(theirs.stats[Stats::perception]) + 4.0f) * 3.0f;
        if (observer.isSleeping()) perception *= 0.5f;
        float range = perception * facing * skillFactor * light * movement * posture;
        if (network) range *= 2.0f;
        float gap = 0.0f;
        if (!(observer.position == Vec3{})) {
          const Vec3 toObserver = observer.position - sneaker.position;
          const float apart = length(toObserver);
          const Vec3 nearSurface =
              apart > 0.0f ? sneaker.position + toObserver * (edge / apart) : sneaker.position;
          gap = length(observer.position - nearSurface);
        }
        noticed = range > gap;
      }
      if (noticed) {
        Entity* brain = observer.attached.get();
        brain->getController().get()->notifyEvent(
            GameEvent("hearCombat", attached, seen, sneaker.position, 1.0f));
        return false;
      }
    }
    if (observer.attached.get()->getCurrentTarget() == attached) return false;
  }
  return true;
}
