#include "game/entity/usable/door.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound_manager.h"
#include "game/core/combat_message.h"
#include "game/entity/actor/physics.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/usable/lock_pick.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"

Door::ClassTypeDoor Door::classType;

namespace {

const ClassRegistration doorRegistration(Door::classType);

// Per choice of the editor's list, and the list's margin.
constexpr std::int32_t choiceHeight = 18;
constexpr std::int32_t choiceMargin = 5;

constexpr std::int32_t fieldFlagsBoth = FieldFlags::instance | FieldFlags::classTemplate;

// The result flags of this class.
constexpr std::int32_t failed = 0x001;

// The sensor's intervals (seconds of the World's tick time).
constexpr float sensorInterval = 0.5f;
constexpr float lockedSensorInterval = 2.5f;
// The least distance the sensor measures to anyone, touching included.
constexpr float nearestSensorDistance = 0.001f;

// The entity of a map object the searches found, or null for a placement.
Entity* entityOf(MapObjectCore* object) { return dynamic_cast<Entity*>(MapEntity::fromObject(object)); }

ActionResult freshResult(EntityHandle door) {
  ActionResult result = ActionResult::success();
  result.thing = door;
  return result;
}

void refuse(ActionResult& result, const char* key) {
  result.flags |= failed;
  result.key = key;
}

}  // namespace

extern "C" const int kezDoorClassLinked = 1;

Entity* Door::ClassTypeDoor::create(bool addToWorld) const { return finishCreate(new Door, addToWorld); }

std::uint32_t Door::ClassTypeDoor::getFlags() const { return entityClassFlags("Door"); }

Door::Door() { className = "Door"; }

void Door::initDefaults() {
  Usable::initDefaults();
  open = false;
  openOutwards = false;
  locked = false;
  lockable = false;
  chanceToUnlock = 0;
  autoClose = false;
  timeOpen = 10;
  canBreak = false;
  typeOfSounds = "woodenDoor";
  sensorOpen = false;
  sensorRange = 3.0f;
  trapDoor = false;
  laserDoor = false;
  state = String();
  activated = false;
  nextSensorCheck = 1.0f;
  entityFlags |= MapEntity::revealedBit;
  setNextEngineThink(1.0f);
}

void Door::stream(EntityStream& s) {
  s.classMarker("Door");
  s.group("Door");
  s.boolField("Is Open", open, false, fieldFlagsBoth);
  s.boolField("Open Outwards", openOutwards, false, fieldFlagsBoth);
  s.boolField("Is Locked", locked, false, fieldFlagsBoth);
  s.intField("Chance to Unlock", chanceToUnlock, 0, fieldFlagsBoth);
  s.boolField("Is Lockable", lockable, false, fieldFlagsBoth);
  s.boolField("Auto Close", autoClose, false, fieldFlagsBoth);
  s.boolField("Sensor Open", sensorOpen, false, fieldFlagsBoth);
  s.realField("Sensor Range", sensorRange, 3.0f, fieldFlagsBoth);
  s.intField("Time Open", timeOpen, 10, fieldFlagsBoth);
  s.boolField("Trap Door", trapDoor, false, FieldFlags::classTemplate);
  s.boolField("CanBreak", canBreak, false, FieldFlags::classTemplate);
  s.boolField("Laser Door", laserDoor, false, FieldFlags::classTemplate);
  const std::vector<String> choices{"woodenDoor", "metalDoor", "powerDoor"};
  s.choiceField("Type of sounds", typeOfSounds, "woodenDoor", choices,
                static_cast<std::int32_t>(choices.size()) * choiceHeight + choiceMargin,
                FieldFlags::classTemplate);
  // A locked door can always be picked open again.
  if (locked) lockable = true;
  Usable::stream(s);
  // A running door closes by itself Time Open seconds after an opening at
  // most: a close read further ahead (a damaged file) would leave it open
  // as long.
  if (s.mode == StreamMode::read && theWorld != nullptr)
    keepGameThinkWithin(saturatedAdd(theWorld->gameTime, std::int64_t{std::max(timeOpen, 0)} * 1000));
  if (s.mode == StreamMode::read) {
    warnOfBlindSensor();
    warnOfNoTimeOpen();
  }
}

void Door::warnOfBlindSensor() {
  // The sensor opens for someone nearer than its range, and it measures
  // nobody nearer than the least distance: a range no farther (0, or no
  // number) leaves a sensor door shut to everyone, with no word of why.
  if (sensorOpen && !(std::fabs(sensorRange) > nearestSensorDistance))
    reportWarning("game/entity/usable/door", __LINE__,
                  "Door %s: Sensor Range %g: its sensor opens it for nobody", displayName.text(),
                  static_cast<double>(sensorRange));
}

void Door::warnOfNoTimeOpen() {
  // An auto-closing door closes Time Open seconds after it has opened: at
  // 0 or below it shuts again at its next think, before anyone who waited
  // for it can step through, with no word of why.
  if (autoClose && timeOpen <= 0)
    reportWarning("game/entity/usable/door", __LINE__,
                  "Door %s: Auto Close with Time Open %d: it closes as soon as it opens", displayName.text(),
                  static_cast<int>(timeOpen));
}

void Door::postLoad() {
  Usable::postLoad();
  // A door an explosion broke comes back broken: its state is not stored,
  // and read as closed it would block and work again.
  if (broken != 0) {
    // Broken before it came onto the map: it lies as its breaking left it.
    setClosed();
    state = stateDeath;
    showSequenceAsLeft(stateDeath);
    flags |= MapObjectCore::flag0001;
    return;
  }
  if (open) {
    state = stateOpened;
    setOpen();
  } else {
    state = stateClosed;
    setClosed();
  }
  setState(state);
}

void Door::setState(const String& name) {
  if (name == stateOpened || name == stateOpening || name == stateClosed || name == stateClosing) {
    // Copied first: name may be the state itself.
    const String next = name;
    state = next;
    String sequence = next;
    if (!(next == stateClosed)) sequence += openOutwards ? "Out" : "In";
    // A move whose sequence the sprite lacks has no end to wait for: it
    // ends now, or the door would stay "Opening" or "Closing" for good.
    if (!startDefaultSequence(sequence)) onSequenceEnd();
  } else if (name == stateDeath) {
    state = stateDeath;
    startDefaultSequence(stateDeath);
  }
}

void Door::setOpen() {
  flags |= MapObjectCore::flag0001;
  activated = true;
  open = true;
  if (trapDoor) dropWhatStandsOn();
}

void Door::setClosed() {
  flags &= static_cast<std::uint16_t>(~MapObjectCore::flag0001);
  open = false;
  activated = false;
}

// ---- Use.

bool Door::useLock(Entity* user, Entity* target, bool throughSwitch, ActionResult& result) {
  const String tag = getTagName();
  if (tag.isEmpty() || !(state == stateClosed)) return false;
  if (locked) {
    if (user->findItemTagged(tag) || user->holdsItemTagged(tag) || throughSwitch) {
      locked = false;
      result.key = "nowUnlocked";
      playSound(unlockedSound);
      // A switch unlocks and opens in the same use.
      return !throughSwitch;
    }
    playSound(rattleSound);
    refuse(result, "isLocked");
    return true;
  }
  // Any key of the door locks it, lockable or not; a locked door is
  // lockable from then on, as its record makes every locked door, so that
  // saving a game changes nothing of it.
  if (target->isKey() && target->getTagName() == tag) {
    locked = true;
    lockable = true;
    playSound(rattleSound);
    result.key = "nowLocked";
    return true;
  }
  return false;
}

ActionResult Door::use(EntityHandle user, EntityHandle target) {
  ActionResult result = freshResult(handle);
  Entity* by = user.get();
  Entity* with = target.get();
  const bool throughSwitch = with->isSwitch();
  if (!by->isActor()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  // A laser door answers switches alone.
  if (laserDoor && !throughSwitch) return result;
  // Nor is a trap door worked by hand: it is no door a character uses, and
  // a key used on it (which passes its use on here) would open the floor
  // under whoever stands on it. Its switches still work it.
  if (trapDoor && !throughSwitch) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  // A switch passes its use on from wherever it stands.
  if (!throughSwitch && by->checkReach(handle).flags != 0) {
    refuse(result, "badReachRange");
    return result;
  }
  // A broken door is rubble: nothing opens, closes or locks any more.
  if (broken != 0) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  if (useLock(by, with, throughSwitch, result)) return result;

  if (open && state == stateOpened) {
    if (locked) {
      playSound(rattleSound);
      refuse(result, "isLocked");
    } else if (isBlockedBy(user)) {
      refuse(result, "doorBlocked");
    } else {
      setState(stateClosing);
      setClosed();
    }
  } else if (locked) {
    playSound(rattleSound);
    refuse(result, "isLocked");
  } else if (!open && state == stateClosed) {
    if (!canOpen(user)) {
      refuse(result, "doorBlocked");
    } else {
      setState(stateOpening);
      setOpen();
    }
  }
  // Otherwise the door is moving: the use does nothing.
  return result;
}

void Door::setActivated(bool on) {
  if (on) {
    if ((state == stateClosed || state == stateClosing) && canOpen(EntityHandle())) {
      setState(stateOpening);
      setOpen();
    }
  } else if ((state == stateOpened || state == stateOpening) && !isBlockedBy(EntityHandle())) {
    setState(stateClosing);
    setClosed();
  }
}

void Door::setLocked(bool value) { locked = value && lockable; }

bool Door::canOpen(EntityHandle allowed) {
  (void)allowed;
  return true;
}

bool Door::isBlockedBy(EntityHandle allowed) {
  MapManager* m = map();
  if (m == nullptr) return false;
  // A box or position from a damaged file may lie anywhere: every step is
  // held to the 32-bit range.
  const std::int32_t dx = clampToInt32(static_cast<std::int64_t>(box.x1) - box.x0);
  const std::int32_t dy = clampToInt32(static_cast<std::int64_t>(box.y1) - box.y0);
  const std::int32_t dz = clampToInt32(static_cast<std::int64_t>(box.z1) - box.z0);
  // The doorway as the door's cells would fill it, from the position
  // (the box itself may lie elsewhere while the door is open).
  MapBox doorway;
  doorway.x0 = truncateSaturated(4.0f * (position.x - 0.5f * 0.25f * static_cast<float>(dx)));
  doorway.y0 = truncateSaturated(4.0f * position.y);
  doorway.z0 = truncateSaturated(4.0f * (position.z - 0.5f * 0.25f * static_cast<float>(dz)));
  doorway.x1 = clampToInt32(static_cast<std::int64_t>(doorway.x0) + dx);
  doorway.y1 = clampToInt32(static_cast<std::int64_t>(doorway.y0) + dy);
  doorway.z1 = clampToInt32(static_cast<std::int64_t>(doorway.z0) + dz);
  ListCollision search(doorway.normalised(), this);
  search.skipPlaced = 1;
  m->search(search);

  if (laserDoor) {
    // Handles first: a kill may change what the search found.
    std::vector<EntityHandle> found;
    for (MapObjectCore* object : search.results)
      if (Entity* entity = entityOf(object)) found.push_back(entity->handle);
    for (EntityHandle h : found) {
      Entity* entity = h.get();
      if (entity->isActor() && entity->isAlive()) entity->kill("Cutinhalf");
    }
    return false;
  }
  if (search.results.empty()) return false;
  if (search.results.size() == 1) {
    Entity* only = entityOf(search.results.front());
    if (only != nullptr && only->handle == allowed) return false;
  }
  return true;
}

// ---- Sequences and thinking.

void Door::onSequenceEnd() {
  if (state == stateOpening) {
    setOpen();
    setState(stateOpened);
    if (autoClose && theWorld != nullptr)
      setNextGameThink(theWorld->gameTime + static_cast<std::int64_t>(timeOpen) * 1000);
  } else if (state == stateClosing) {
    setClosed();
    setState(stateClosed);
  }
}

void Door::think() {
  stepSequence();
  if (!sensorOpen || theWorld == nullptr) return;
  if (nextEngineThink() == 0.0f) setNextEngineThink(theWorld->tickTime + sensorInterval);
  updateSensor();
}

void Door::gameThink() {
  // A door blocked now stays open until someone works it. The close is
  // set up when an opening ends: one that comes while the door is opening
  // again belongs to an earlier opening (the door was closed and opened
  // since), and the new one sets up its own.
  if (autoClose && open && state == stateOpened && !isBlockedBy(EntityHandle())) {
    setState(stateClosing);
    setClosed();
  }
}

void Door::updateSensor() {
  World* world = theWorld;
  if (world == nullptr) return;
  const float clock = world->tickTime;
  if (clock < nextSensorCheck) return;
  if (locked) {
    nextSensorCheck = clock + lockedSensorInterval;
    return;
  }
  nextSensorCheck = clock + sensorInterval;
  PlayerRelationSearch search(handle, position, sensorRange, true, PlayerRelationSearch::Any);
  if (!search.nearest.isValid()) {
    // Nobody to find: the null entity's place, the origin, is nobody's,
    // so even a door beside it stays shut and looks again after the
    // longest wait.
    setActivated(false);
    nextSensorCheck = clock + sensorInterval * 10.0f;
    return;
  }
  Entity* nearest = search.nearest.get();
  const float sizes = static_cast<float>(nearest->box.groundExtent() + box.groundExtent());
  float d = length(position - nearest->position) - sizes * 0.25f * 0.25f;
  d = std::max(d, nearestSensorDistance);
  const float rangeSquared = sensorRange * sensorRange;
  const float squared = d * d;
  // A range that is no number (a damaged file) reaches nobody.
  if (!(squared < rangeSquared)) {
    setActivated(false);
    // Doors far from anyone look again less often, at most every 5 s.
    const float farness = squared / (10.0f * rangeSquared);
    nextSensorCheck =
        clock + sensorInterval * (std::isnan(farness) ? 10.0f : std::clamp(farness, 1.0f, 10.0f));
  } else {
    setActivated(true);
  }
}

// ---- Lockpicking and breaking.

ActionResult Door::applySkill(const String& skill, EntityHandle user, EntityHandle item) {
  (void)item;
  ActionResult result = freshResult(handle);
  const bool lockpick = skill == "lockpick";
  // A laser door is worked only through its switches: a lockpick item hands
  // its skill here directly, so the door must refuse it itself. A broken
  // door has no lock left to pick or to earn experience on.
  if (broken != 0) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  if (!lockpick || chanceToUnlock == 0 || laserDoor) {
    if (lockpick) playSound(rattleSound);
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  return pickLock(*this, user, result, LockFields{locked, lockable, chanceToUnlock}, pickedSound,
                  rattleSound);
}

void Door::takeDamage(CombatMessage& message) {
  // A broken door breaks once: another blast would play its breaking again.
  if (!canBreak || broken != 0) return;
  if (!(message.weapon.get()->getDamageBaseType() == "explode")) return;
  setState(stateDeath);
  setClosed();
  // A broken door no longer blocks; the Broken flag keeps it broken in the
  // door's record.
  flags |= MapObjectCore::flag0001;
  broken = 1;
}

// ---- Trap door.

void Door::dropWhatStandsOn() {
  MapManager* m = map();
  World* world = theWorld;
  if (m == nullptr || world == nullptr) return;
  MapBox layer = box.normalised();
  layer.y0 = layer.y1;
  // A top at the last cell (a damaged file) leaves no layer above it.
  layer.y1 = nextSaturated(layer.y0);
  ListCollision search(layer, this);
  search.withFlag0001 = 1;
  search.skipPlaced = 1;
  m->search(search);
  std::vector<EntityHandle> found;
  for (MapObjectCore* object : search.results)
    if (Entity* entity = entityOf(object)) found.push_back(entity->handle);
  for (EntityHandle h : found) {
    Entity* entity = h.get();
    if (entity->nullFlag != 0) continue;
    if (entity->isActor()) {
      // One draw per actor, in search order.
      const bool back = static_cast<float>(world->random.draw()) / 32768.0f > 0.5f;
      entity->setSequence(back ? "Fallback" : "Fallforward", String());
      entity->knockOut(0, true, false);
    }
    // Down through the opening; with the entity table full, the actor is
    // knocked out where it stands.
    Physics::startFall(h, Vec3{}, EntityHandle(), "TrapDoor Physics");
  }
}

// ---- Sounds.

void Door::playSound(std::int32_t code) {
  const bool power = typeOfSounds == "powerDoor";
  switch (code) {
    case rattleSound:
      playObjectSound(power ? "electronicLockRattle" : "lockRattle", 0);
      return;
    case unlockedSound:
      playObjectSound(power ? "electronicLockUnlocked" : "lockUnlocked", 0);
      return;
    case pickedSound:
      // A power door's lock is picked in silence.
      if (!power) playObjectSound("lockPick", 0);
      return;
    case electronicPickSound:
      playObjectSound(power ? "electronicLockPick" : "lockElectronicPick", 0);
      return;
    case sequenceSound:
      if (state == stateOpening) {
        playObjectSound(typeOfSounds + "Open", ownSoundChannel());
      } else if (state == stateClosing) {
        playObjectSound(typeOfSounds + "Shut", ownSoundChannel());
      } else if (state == stateDeath) {
        playObjectSound(typeOfSounds + "Destroy", ownSoundChannel());
      }
      return;
    default:
      return;
  }
}
