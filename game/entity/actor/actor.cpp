#include "game/entity/actor/actor.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/combat_message.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Actor::ClassTypeActor Actor::classType;

namespace {

const ClassRegistration registration(Actor::classType);

ActionResult succeeded() {
  ActionResult result;
  result.flags = 0;
  return result;
}

ActionResult failed(const char* key) {
  ActionResult result;
  result.flags = 0x001;
  result.key = key;
  return result;
}

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the actors, even one that names no Actor in its code.
extern "C" const int kezActorClassLinked = 1;

Entity* Actor::ClassTypeActor::create(bool addToWorld) const { return finishCreate(new Actor, addToWorld); }

std::uint32_t Actor::ClassTypeActor::getFlags() const { return entityClassFlags("Actor"); }

Actor::Actor() { className = "Actor"; }

void Actor::getOwnedEntities(EntityHandleList& owned) {
  Entity::getOwnedEntities(owned);
  for (HandSlot& slot : handSlots)
    if (slot.item.isValid()) owned.push_back(slot.item);
}

void Actor::releaseHandSlots() {
  for (HandSlot& slot : handSlots) {
    slot.item.get()->destroy();
    slot.item.clear();
    slot.flags = 0;
  }
}

void Actor::takeDamage(CombatMessage& message) { damageTaken.push_back(message.damage); }

ActionResult Actor::crippleLocation(std::int32_t location, std::int32_t value) {
  (void)value;
  if (location < 0 || location > 9) return failed("badLocation");
  const auto bit = static_cast<std::uint16_t>(1u << location);
  if ((crippledLocations & bit) != 0) return failed("alreadyDone");
  crippledLocations |= bit;
  return succeeded();
}

ActionResult Actor::knockOut(std::int32_t extraDamage, bool forced, bool permanent) {
  (void)extraDamage;
  (void)forced;
  (void)permanent;
  knockedOut = true;
  return succeeded();
}

ActionResult Actor::dropHandWeapon(std::int32_t hand, std::int32_t value) {
  (void)value;
  droppedHands.push_back(hand);
  return succeeded();
}

ActionResult Actor::damageHandWeapon(std::int32_t hand, std::int32_t extra) {
  (void)extra;
  if (weaponCannotBeDamaged) return failed("alreadyDone");
  damagedHands.push_back(hand);
  return succeeded();
}

void Actor::stun(float seconds) {
  if (!isAlive()) return;
  stunned = true;
  const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
  stunEnd = std::max(now, stunEnd) + truncateSaturated(seconds * 1000.0f);
}

bool Actor::skillCheck(const String& name, std::int32_t threshold) {
  const auto found = skillValues.find(std::string(name.text(), name.length()));
  const std::int32_t value = found != skillValues.end() ? found->second : 0;
  if (value < threshold) return false;
  if (theWorld == nullptr) return false;
  return !(theWorld->random.range(0.0f, 10.0f) > static_cast<float>(value));
}
