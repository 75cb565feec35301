/*
 * Keeps a breakable's on/off state in step with its sprite and passes its breaking on to its tag
 * group. While it lives, use() and setActivated() change the state and then pick the sequence.
 * kill() empties the hit points and calls die(), which switches off and kills the others sharing
 * the tag. From then on neither use() nor setActivated() can turn it on again.
 */
#include "game/entity/unusable/state_breakable.h"

#include <vector>

#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

// Stays above the registration: objects in one file are constructed in order, and the registration
// takes this one.
StateBreakable::ClassTypeStateBreakable StateBreakable::classType;

namespace {

const ClassRegistration stateBreakableRegistration(StateBreakable::classType);

// Where a breaking generator with nobody tagged to it reports that.
constexpr const char* stateBreakableSource = "game/entity/unusable/state_breakable";
constexpr std::int32_t stateBreakableNothingLine = 63;

}  // namespace

extern "C" const int kezStateBreakableClassLinked = 1;

Entity* StateBreakable::ClassTypeStateBreakable::create(bool addToWorld) const {
  return finishCreate(new StateBreakable, addToWorld);
}

std::uint32_t StateBreakable::ClassTypeStateBreakable::getFlags() const {
  return entityClassFlags("StateBreakable");
}

StateBreakable::StateBreakable() { className = "StateBreakable"; }

void StateBreakable::initDefaults() {
  Breakable::initDefaults();
  on = true;
}

void StateBreakable::stream(EntityStream& s) {
  s.group("StateBreakable");
  s.boolField("On:", on, true, FieldFlags::instance | FieldFlags::classTemplate);
  Breakable::stream(s);
  // Shown by its sequence once read or edited; a write leaves the running
  // animation as it is.
  if (s.bringsValuesIn()) showSwitched();
}

void StateBreakable::postLoad() {
  // Not Breakable's: a state breakable does not lie down when it breaks.
  Entity::postLoad();
  if (!isAlive() && !on) showBrokenAsLeft();
}

void StateBreakable::showSwitched() {
  if (on)
    startDefaultSequence("default");
  else
    showSequence("off");
}

void StateBreakable::showState() {
  showSwitched();
  if (!on && overlay.isValid()) overlay.get()->destroy();
}

ActionResult StateBreakable::use(EntityHandle, EntityHandle target) {
  // A broken one answers success without toggling, so it stays off.
  if (!isAlive()) return ActionResult::success();
  if (!target.get()->isSwitch()) return ActionResult::failure(ActionResult::DoesNothing);
  on = !on;
  showSwitched();
  return ActionResult::success();
}

void StateBreakable::setActivated(bool value) {
  if (!isAlive()) return;
  on = value;
  showState();
}

void StateBreakable::kill(const String& reason) {
  if (!isAlive()) return;
  // Must come before die(), which returns at once for a living entity. It also ends mutual kills:
  // when A and B share a tag, A kills B, B's die() calls kill() on A, and A returns because it is
  // already dead.
  status.hitPoints = 0;
  die();
  // kill("Explode") tries "DeathExplode". If that does not start, showState() replaces the "Death"
  // set by die() with "off" and removes the overlay.
  if (!startDefaultSequence(String("Death") + reason)) showState();
}

void StateBreakable::die() {
  if (isAlive()) return;
  on = false;
  showSequence("Death");
  std::vector<EntityHandle> tagged;
  if (theWorld != nullptr) theWorld->tags.findAll(tagName, tagged);
  // The generator carries its own tag: only the others count.
  std::vector<EntityHandle> others;
  for (EntityHandle other : tagged)
    if (!(other == handle) && other.isValid()) others.push_back(other);
  if (others.empty()) {
    reportWarning(stateBreakableSource, stateBreakableNothingLine, "Found nothing to activate");
    return;
  }
  for (EntityHandle other : others) other.get()->kill("Explode");
}
