#include "game/entity/usable/switch.h"

#include <vector>

#include "engine/map/map_entity.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

Switch::ClassTypeSwitch Switch::classType;

namespace {

const ClassRegistration switchRegistration(Switch::classType);

constexpr const char* switchSource = "game/entity/usable/switch";
constexpr std::int32_t nothingToActivateLine = 50;

}  // namespace

extern "C" const int kezSwitchClassLinked = 1;

Entity* Switch::ClassTypeSwitch::create(bool addToWorld) const {
  return finishCreate(new Switch, addToWorld);
}

std::uint32_t Switch::ClassTypeSwitch::getFlags() const { return entityClassFlags("Switch"); }

Switch::Switch() { className = "Switch"; }

void Switch::initDefaults() {
  Usable::initDefaults();
  markRevealed();
  on = false;
}

void Switch::stream(EntityStream& s) {
  s.classMarker("Switch");
  s.group("Switch");
  s.boolField("On", on, false, FieldFlags::instance);
  Usable::stream(s);
  // Shown once read or edited. A write or a check brings nothing in: the
  // lever on its way keeps moving, or saving a game would change it.
  if (s.bringsValuesIn()) startDefaultSequence(on ? "Opened" : "Closed");
}

void Switch::onSequenceEnd() {
  if (sequenceName == "Closing") {
    startDefaultSequence("Closed");
  } else if (sequenceName == "Opening") {
    startDefaultSequence("Opened");
  }
}

void Switch::playSound(std::int32_t) {
  const bool turningOn = sequenceName == "Opening" || sequenceName == "Opened";
  playObjectSound(turningOn ? "switchOn" : "switchOff", ownSoundChannel());
}

ActionResult Switch::namedResult() const {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  return result;
}

ActionResult Switch::use(EntityHandle user, EntityHandle with) { return switchUse(user, with); }

ActionResult Switch::checkedUser(EntityHandle user) const {
  ActionResult result = namedResult();
  Entity* actor = user.get();
  if (!actor->isActor()) {
    result.flags |= ActionResult::InvalidTarget;
  } else if (actor->checkReach(handle).flags != 0) {
    result.flags |= ActionResult::BadReachRange;
  } else if (tagName.isEmpty()) {
    result.flags |= ActionResult::DoesNothing;
  }
  return result;
}

ActionResult Switch::switchUse(EntityHandle user, EntityHandle with) {
  ActionResult result = checkedUser(user);
  if (result.flags != 0) return result;
  // A use that comes back while this switch passes its own on (a tagged
  // entity that uses it again) changes nothing: the action has flipped it
  // already.
  if (passingOn) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  // A use that came from another switch only flips this one: passing it on
  // again would bounce it between switches that share the tag without end.
  // A character's direct use names the switch itself as what it is used
  // with, and is passed on like any other.
  const bool fromAnotherSwitch = with != handle && with.get()->isSwitch();
  if (!fromAnotherSwitch) {
    std::vector<EntityHandle> tagged;
    if (World* world = theWorld) world->tags.findAll(tagName, tagged);
    if (tagged.empty()) {
      reportWarning(switchSource, nothingToActivateLine, "Found nothing to activate");
      result.flags |= ActionResult::InvalidTarget;
      return result;
    }
    passingOn = true;
    for (EntityHandle& other : tagged) {
      if (other == handle) continue;
      (void)other.get()->use(user, handle);
    }
    passingOn = false;
  }
  startDefaultSequence(on ? "Closing" : "Opening");
  on = !on;
  return result;
}
