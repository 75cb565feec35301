#include "game/entity/unusable/deathtrap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_searches.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "game/core/combat_message.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

Deathtrap::ClassTypeDeathtrap Deathtrap::classType;

namespace {

const ClassRegistration deathtrapRegistration(Deathtrap::classType);

// Per choice of the editor's damage type list.
constexpr std::int32_t deathtrapChoiceHeight = 10;
// World clock seconds between two looks at a trap that is not animated.
constexpr float deathtrapThinkStep = 0.2f;

float deathtrapClock() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }
std::int64_t deathtrapGameTime() { return theWorld != nullptr ? theWorld->gameTime : 0; }

}  // namespace

extern "C" const int kezDeathtrapClassLinked = 1;

Entity* Deathtrap::ClassTypeDeathtrap::create(bool addToWorld) const {
  return finishCreate(new Deathtrap, addToWorld);
}

std::uint32_t Deathtrap::ClassTypeDeathtrap::getFlags() const { return entityClassFlags("Deathtrap"); }

Deathtrap::Deathtrap() { className = "Deathtrap"; }

void Deathtrap::initDefaults() {
  Entity::initDefaults();
  repeatDamage = true;
  repeatInterval = 3.0f;
  damageType = "normal";
  damage = 10;
  animated = false;
  scriptState = false;
  nextActivateTime = 0.0f;
}

void Deathtrap::stream(EntityStream& s) {
  Entity::stream(s);
  if (s.mode == StreamMode::read && savedGameStream) resumeStoredSequence();
  constexpr std::int32_t both = FieldFlags::instance | FieldFlags::classTemplate;
  s.group("Trap");
  s.boolField("Animated", animated, false, FieldFlags::classTemplate);
  std::vector<String> types;
  if (s.forEditor()) types = {"normal", "energy", "fire", "gas", "explode", "electrical"};
  s.choiceField("Damage Type", damageType, "normal", types,
                static_cast<std::int32_t>(types.size()) * deathtrapChoiceHeight, both);
  s.intField("Damage", damage, 10, both);
  s.boolField("Repeat Damage", repeatDamage, true, both);
  // A time that is no number is never past: such a trap would stop for
  // good. The value held before the read stays.
  const float heldInterval = repeatInterval;
  const float heldNextActivateTime = nextActivateTime;
  s.realField("Repeat Interval", repeatInterval, 3.0f, both);
  s.realField("nextActivateTime", nextActivateTime, 0.0f, 0);
  if (s.mode == StreamMode::read && (std::isnan(repeatInterval) || std::isnan(nextActivateTime))) {
    reportWarning("game/entity/unusable/deathtrap", __LINE__,
                  "Deathtrap %s: Repeat Interval %g or nextActivateTime %g is no number, kept at %g and %g",
                  displayName.text(), static_cast<double>(repeatInterval),
                  static_cast<double>(nextActivateTime), static_cast<double>(heldInterval),
                  static_cast<double>(heldNextActivateTime));
    if (std::isnan(repeatInterval)) repeatInterval = heldInterval;
    if (std::isnan(nextActivateTime)) nextActivateTime = heldNextActivateTime;
  }
  // A running trap's next pass lies one interval ahead of the clock at
  // most. One further ahead (a damaged file, an infinite time) would keep a
  // trap that is on from damaging as long.
  if (s.mode == StreamMode::read && theWorld != nullptr)
    nextActivateTime = std::min(nextActivateTime, passAfter(theWorld->gameTime));
  s.boolField("scriptState", scriptState, false, 0);
  // Map searches pass over it: it never blocks.
  flags |= MapObjectCore::flag0001;
}

// Setting the sprite again after a read starts "default": a trap saved
// while it played "Activate" would lose the blow under way (one that does
// not repeat would never strike for that switch), and a repeating one its
// "Activated", whose next pass would then only start it again, an interval
// late. The stored sequence goes on from its step, at its next think.
void Deathtrap::resumeStoredSequence() {
  if (sequenceAtRead.isEmpty() || !BaseEntity::startDefaultSequence(sequenceAtRead)) return;
  sequenceFrame = stepAtRead.frame;
  animationFrame = stepAtRead.animationFrame;
  sequenceDelay = stepAtRead.delay;
  started = sequenceFrame != 0xFFFF ? 1 : 0;
  // The next step comes one delay or wait of the script after the last at
  // most, 16-bit milliseconds each. One stored further ahead (a damaged
  // file) would hold the trap still as long, and one of none for good:
  // the step the sprite's start set stays then.
  constexpr float longestStep = 65.535f;
  if (stepAtRead.think > 0.0f) setNextEngineThink(std::min(stepAtRead.think, deathtrapClock() + longestStep));
  updateFacingFrame();
}

void Deathtrap::postLoad() {
  Entity::postLoad();
  if (animated) {
    entityFlags |= MapEntity::revealedBit;
    warnOfMissingSequences();
  } else {
    flags |= MapObjectCore::invisibleFlag;
  }
}

// A sprite without "Activate" (or none) shows nothing as the trap is
// switched on: no blow ever strikes for the switch. A repeating trap whose
// sprite lacks "Activated" stops at the end of "Activate" and looks no
// more: it strikes once a switch. The trap does as it would; the modder
// learns why.
void Deathtrap::warnOfMissingSequences() {
  const Sprite* shown = sprite();
  const auto warnOf = [&](const char* name, const char* when) {
    if (shown != nullptr && shown->findAnimation(name) >= 0) return;
    reportWarning("game/entity/unusable/deathtrap", __LINE__,
                  "Deathtrap %s: animated, but its sprite \"%s\" has no sequence %s, which it plays %s",
                  displayName.text(), spriteName.text(), name, when);
  };
  warnOf("Activate", "when switched on");
  if (repeatDamage) warnOf("Activated", "while on");
}

void Deathtrap::damageTouching() {
  MapManager* m = map();
  if (m == nullptr) return;
  ListCollision search(box, this);
  search.skipPlaced = 1;
  m->search(search);
  // Handles: a victim's damage may remove others of the list.
  std::vector<EntityHandle> touching;
  for (MapObjectCore* object : search.results)
    if (auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object)))
      touching.push_back(entity->handle);
  for (EntityHandle victim : touching) {
    if (!victim.isValid()) continue;
    Entity* v = victim.get();
    CombatMessage message;
    message.attacker = handle;
    message.target = victim;
    message.weapon = handle;
    message.launchPoint = position;
    message.aimPoint = v->position;
    // A damage below zero (an edited entity file) would heal the victims.
    message.damage = std::max(damage, 0);
    v->takeDamage(message);
  }
}

float Deathtrap::passAfter(std::int64_t time) const {
  // An interval below zero would put every next pass in the past: the trap
  // would damage at every look, even while game time stands still in
  // turn-based play. One that is no number would never come. Both count
  // as none.
  const float interval = repeatInterval > 0.0f ? repeatInterval : 0.0f;
  return static_cast<float>(time) + interval * 1000.0f;
}

void Deathtrap::scheduleNext() { nextActivateTime = passAfter(deathtrapGameTime()); }

void Deathtrap::setActivated(bool on) {
  if (on == scriptState) return;
  scriptState = on;
  // Switched off: no further passes (an animation under way plays on).
  if (!on) return;
  if (animated) {
    startDefaultSequence("Activate");
  } else {
    damageTouching();
    setNextEngineThink(deathtrapClock() + deathtrapThinkStep);
  }
  if (repeatDamage) scheduleNext();
}

ActionResult Deathtrap::use(EntityHandle, EntityHandle target) {
  if (!target.get()->isSwitch()) return ActionResult::failure(ActionResult::DoesNothing);
  setActivated(!scriptState);
  return ActionResult::success();
}

void Deathtrap::think() {
  if (animated) {
    stepSequence();
  } else if (repeatDamage) {
    if (!scriptState) return;
    setNextEngineThink(deathtrapClock() + deathtrapThinkStep);
  }
  if (!scriptState || !repeatDamage) return;
  if (!(static_cast<float>(deathtrapGameTime()) > nextActivateTime)) return;
  if (animated && sequenceName == "default")
    startDefaultSequence("Activated");
  else
    damageTouching();
  scheduleNext();
}

void Deathtrap::onSequenceEnd() {
  if (!animated) return;
  startDefaultSequence(repeatDamage && scriptState ? "Activated" : "default");
}
