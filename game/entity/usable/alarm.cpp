/*
 * Lets an actor or a script raise an alarm, which then calls onAlarm() on the controller of the
 * player owning it. The states activated and broken decide what use(), canHear() and
 * setActivated() still allow. Both ways of raising it set activated before wakeOwner(), so the
 * controller finds the alarm already active.
 */
#include "game/entity/usable/alarm.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/player.h"
#include "game/world/world.h"

Alarm::ClassTypeAlarm Alarm::classType;

namespace {

const ClassRegistration alarmRegistration(Alarm::classType);

}  // namespace

extern "C" const int kezAlarmClassLinked = 1;

Entity* Alarm::ClassTypeAlarm::create(bool addToWorld) const { return finishCreate(new Alarm, addToWorld); }

std::uint32_t Alarm::ClassTypeAlarm::getFlags() const { return entityClassFlags("Alarm"); }

Alarm::Alarm() { className = "Alarm"; }

void Alarm::initDefaults() {
  Usable::initDefaults();
  markRevealed();
  activated = false;
}

void Alarm::stream(EntityStream& s) {
  s.classMarker("Alarm");
  s.group("Alarm");
  // Streamed straight into the field, so loading an active alarm does not wake its owner.
  s.boolField("Activated", activated, false, 0);
  Usable::stream(s);
}

ActionResult Alarm::use(EntityHandle user, EntityHandle) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity* actor = user.get();
  if (!actor->isActor()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  // Tested before the alignment, so a hostile actor cannot break an alarm already raised.
  if (activated) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  if (broken != 0) {
    result.flags |= 0x001;
    result.key = "brokenItem";
    return result;
  }
  World* world = theWorld;
  // An alignment below 0 breaks the alarm instead of raising it; 0 or above goes on to raise it.
  // Without a World there is no such test.
  if (world != nullptr && world->getPlayerAlignment(playerIndex, actor->playerIndex) < 0) {
    broken = 1;
    result.key = "alarmBroke";
    return result;
  }
  activated = true;
  wakeOwner();
  return result;
}

bool Alarm::canHear(EntityHandle entity) {
  World* world = theWorld;
  if (activated || broken != 0 || world == nullptr) return false;
  // Stricter than use(): an alignment of 0 may raise the alarm but does not count here.
  return world->getPlayerAlignment(playerIndex, entity.get()->playerIndex) > 0;
}

void Alarm::setActivated(bool value) {
  // An unchanged value wakes nobody a second time, and a broken alarm keeps its state.
  if (value == activated || broken != 0) return;
  activated = value;
  if (value) wakeOwner();
}

void Alarm::wakeOwner() {
  World* world = theWorld;
  if (world == nullptr) return;
  if (Player* owner = world->getPlayer(playerIndex)) owner->controller.get()->onAlarm(handle);
}
