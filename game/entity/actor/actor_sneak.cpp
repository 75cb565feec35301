// Sneaking and burrowing: the two ways an actor hides. A sneaking actor is
// linked to a sneak marker, and every command it gives is put to the sneak
// test against the characters of other sides around it; a burrowing
// creature digs in ("BurrowIn", then "Burrowed") and out ("BurrowOut").

#include <algorithm>
#include <cmath>

#include "engine/math/lockstep_math.h"
#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"

namespace {

constexpr float sneakDegreesPerRadian = 57.29578f;
// Observers further away than this never notice a sneaking actor.
constexpr float observerRadius = 100.0f;
// A sneaking actor in light below this is helped by the darkness perk.
constexpr float darkLight = 0.6f;

ActionResult sneakResult(std::int32_t flags, const char* key) {
  ActionResult result;
  result.flags = flags;
  result.key = key;
  return result;
}

// How much the posture hides the actor.
float postureFactor(Actor& actor) {
  if (actor.posture == ActorNames::Crouch) return 0.8f;
  if (actor.posture == ActorNames::Prone) return 0.6f;
  return 1.0f;
}

bool closeCombatClass(const String& rangeClass) {
  return rangeClass == "Hand2Hand" || rangeClass == "Thrown" || rangeClass == "Melee";
}

// The share of the detection radius left by where the observer looks: all
// of it within 60 degrees of its facing, nothing straight behind it. Both
// directions are taken on the ground.
float fieldOfView(Entity& observer, const Vec3& target) {
  const Vec3 facing = observer.orientation.row(2);
  const Vec3 toTarget = target - observer.position;
  float angle = std::fabs(lockstep::atan2(facing.z, facing.x) - lockstep::atan2(toTarget.z, toTarget.x)) *
                sneakDegreesPerRadian;
  if (angle > 180.0f) angle = 360.0f - angle;
  if (angle <= 60.0f) return 1.0f;
  return 1.0f - (angle - 60.0f) / 120.0f;
}

}  // namespace

// ---- Hidden ----

bool Actor::isHidden() { return sneakLink.isValid() || isBurrowed(); }

bool Actor::isBurrowed() { return currentAction == ActorNames::Burrowed; }

void Actor::setBurrowed(bool in) { setSequence(in ? ActorNames::BurrowIn : ActorNames::BurrowOut, String()); }

// ---- The sneak link ----

void Actor::setSneaking(bool on) {
  if (on == sneakLink.isValid()) return;
  if (on) {
    // Without a marker the actor is simply not sneaking.
    Sneak* marker = Sneak::create();
    sneakLink = marker != nullptr ? marker->handle : EntityHandle();
    if (marker != nullptr) marker->setAttached(handle);
    return;
  }
  // Fading back in from half transparent.
  drawFlags = static_cast<std::uint8_t>(drawFlags | 1u);
  sneakLink.get()->destroy();
  sneakLink.clear();
}

// ---- The sneak test ----

std::int32_t Actor::sneakVisibility(Entity& observer) { return observer.checkVisibility(handle, true, true); }

ActionResult Actor::sneakCheck(const Command& command) {
  const Attributes& own = getAttributes();
  float skill = static_cast<float>(own.skills[Skills::sneak]);
  if (skill <= 0.0f) return sneakResult(0x001, "cannotSneak");
  const float light = getLightLevel();
  if (light < darkLight && own.perks[Perks::ghost] > 0) skill *= 1.2f;
  const float posed = postureFactor(*this);

  // What the command does draws the eye.
  float action = 1.0f;
  switch (command.type()) {
    case CommandType::Move:
      if (command.flag(0) && own.perks[Perks::silentRunning] == 0) return sneakResult(0x001, "failedSneak");
      break;
    case CommandType::Attack:
    case CommandType::AttackLocation:
      // A blade or a throw is quiet but close; a shot is always seen.
      if (!closeCombatClass(getActiveItem().get()->getWeaponMode().rangeClass))
        return sneakResult(0x001, "failedSneak");
      action = 2.0f;
      break;
    case CommandType::PickUp:
    case CommandType::Drop:
      action = 1.2f;
      break;
    case CommandType::Equip:
    case CommandType::Unequip:
    case CommandType::Reload:
      action = 1.1f;
      break;
    case CommandType::UseOn:
    case CommandType::UseSkill:
      action = command.value() == Skills::sneak ? 1.0f : 1.33f;
      break;
    default:
      break;
  }
  const float lit = (light + 0.5f) * 0.6666667f;

  // Everyone alive on the map nearby whose side is not friendly to the
  // actor's, the scenery's characters included.
  const PlayerRelationSearch observers(handle, position, observerRadius, true,
                                       PlayerRelationSearch::NotFriendly);
  // The actor's near edge lies this far from its position toward an
  // observer.
  const float edge = static_cast<float>(box.groundExtent()) * 0.0625f;
  const bool network = theWorld != nullptr && theWorld->multiplayer != 0;
  std::int32_t enemiesNear = 0;
  for (EntityHandle seen : observers.results) {
    if (seen == handle) continue;
    Entity& observer = *seen.get();
    if (observer.isUnconscious()) continue;
    const std::int32_t visibility = sneakVisibility(observer);
    if (visibility != 0) {
      const Attributes& theirs = observer.getAttributes();
      // Skills run to 300: an observer of more than twice the sneaker's
      // skill plus 200 would make the divisor nought or less, the odds
      // endless or negative, and a keener eye see nothing. The divisor
      // keeps its smallest positive value for whole skills, the odds of the
      // keenest observer.
      const float divisor =
          std::max(100.0f + skill - 0.5f * static_cast<float>(theirs.skills[Skills::sneak]), 0.5f);
      const float odds = 80.0f / divisor;
      const float cover = visibility == 2 ? 0.75f : 1.0f;
      const float view = observer.isAIControlled() ? fieldOfView(observer, position) : 1.0f;
      float base = (static_cast<float>(theirs.stats[Stats::perception]) + 4.0f) * 3.0f;
      if (observer.isSleeping()) base *= 0.5f;
      float radius = base * view * cover * odds * lit * action * posed;
      const Vec3 toObserver = observer.position - position;
      const float apart = length(toObserver);
      const Vec3 nearEdge = apart > 0.0f ? position + toObserver * (edge / apart) : position;
      const float distance = length(observer.position - nearEdge);
      if (observer.isEnemyTo(handle) && distance < 4.0f * radius) ++enemiesNear;
      if (network) radius *= 2.0f;
      if (distance < radius) return sneakResult(0x001, "failedSneak");
    }
    // An observer already after the actor knows where it is.
    if (observer.attached.get()->getCurrentTarget() == handle) return sneakResult(0x001, "failedSneak");
  }
  if (enemiesNear > 0) return sneakResult(0x001, "cannotSneak");
  return sneakResult(0, "sneak");
}
