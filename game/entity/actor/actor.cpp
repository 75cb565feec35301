// The Actor as a whole: its class, creation with its brain and inventory,
// the defaults, what loading a mission does to it, destruction and what it
// owns, its attribute layers and status, its rolls on the World's
// generator, and the names and values that other parts of the game read.

#include "game/entity/actor/actor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/map/map_manager.h"
#include "engine/math/saturating.h"
#include "game/core/game_data.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/world.h"

Actor::ClassTypeActor Actor::classType;

namespace {

const ClassRegistration actorRegistration(Actor::classType);

// The entity flag bit every actor carries.
constexpr std::uint16_t actorFlagBit = 0x0002;
// A death sequence that never ends is given up after this many steps.
constexpr int maxDeathSteps = 4096;
// The physical types of the races that are vehicles.
const char* const vehicleTypes[] = {"Tank", "Trekker", "Scouter", "APC", "DuneBuggy"};

World* world() { return theWorld; }

// The values of one group added to (sign 1) or taken from (sign -1)
// another, value by value, held to the int range: an item's record from a
// damaged file may hold any int.
template <typename Group>
void addValues(Group& to, const Group& from, std::int32_t sign) {
  for (std::size_t i = 0; i < Group::count; ++i) to[i] = addSaturated(to[i], std::int64_t{sign} * from[i]);
}

void addRecord(Attributes& to, const Attributes& from, std::int32_t sign) {
  addValues(to.stats, from.stats, sign);
  addValues(to.traits, from.traits, sign);
  addValues(to.derived, from.derived, sign);
  addValues(to.skills, from.skills, sign);
  addValues(to.chems, from.chems, sign);
}

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the actors, even one that names no Actor in its code.
extern "C" const int kezActorClassLinked = 1;

Entity* Actor::ClassTypeActor::create(bool addToWorld) const { return finishCreate(new Actor, addToWorld); }

std::uint32_t Actor::ClassTypeActor::getFlags() const { return entityClassFlags("Actor"); }

Actor::Actor()
    : posture(ActorNames::Stand),
      startPosture(ActorNames::Stand),
      randomSpeech(ActorNames::None),
      clickSpeech(ActorNames::None) {
  className = "Actor";
}

Actor::~Actor() = default;

// ---- Life cycle ----

void Actor::initDefaults() {
  Entity::initDefaults();
  displayName = "Unnamed Actor";
  guiSlot = 0;

  // A standing box of 2 x 8 x 2 cells whose footprint's middle is the
  // position.
  anchor = Vec3{-0.25f, 0.0f, -0.25f};
  box.x1 = box.x0 + 2;
  box.y1 = box.y0 + defaultStandHeight;
  box.z1 = box.z0 + 2;
  if (isFiled()) updateMapPosition();

  level = 0;
  flags |= actorFlagBit;
  perkConditions = 0;
  itemType = ActorNames::KEZ;
  wantedStance = 0;
  selectedStance = 0;
  posture = ActorNames::Stand;
  startPosture = ActorNames::Stand;
  currentAction = String();
  deathType = String();
  makeDead = 0;
  deathFinished = 0;
  alwaysFriend = 0;
  startBurrowed = 0;
  knockDownChance = 0.1f;
  crippledLocations = 0;
  deactivated = 0;
  turretArmed = 0;
  unconscious = 0;
  unconsciousTime = 0.0f;
  nextPoisonThink = 0;
  nextOverdoseTime = 0;
  stunned = false;
  stunEnd = 0;
  immuneFriendly = 0;
  havingTurn = 0;
  overwatch = 0;
  enableScriptEvents = 0;
  running = 1;
  apReserve = 0;
  skillBank = 0.0f;
  stuckCounter = 0;
  queuedCommandDelay = 0.0f;
  busyUntil = 0.0f;
  isRecruitMasterFlag = isQuarterMasterFlag = canBarterFlag = canGambleFlag = 0;
  keepTurn = 0;
  loner = leader = team = allyTrait = 0;
  nextCheck = 0;
  climbSupport = crouchSupport = 0;
  killsByRace.assign(gameData.raceTypes.size(), 0);
  for (HandSlot& slot : handSlots) slot.overridden = false;
  currentHand = 0;
  unarmedMode1 = -1;
  unarmedMode2 = -1;
  stopActions(false);
  pendingIndex = -1;
  waypointIndex = -1;
  guardPoint = Vec3{};
  attackDirection = Vec3{};
  randomSpeech = ActorNames::None;
  clickSpeech = ActorNames::None;
  timeSinceRun = -10;
}

void Actor::onCreated() {
  World* w = world();
  if (w == nullptr) return;
  // A full entity table leaves the actor without a brain or a pack: its
  // handles stay null and answer the null entity.
  if (BaseAI* mind = BaseAI::createInWorld()) {
    setAttached(mind->handle);
    mind->setAttached(handle);
  }
  Inventory* pack = Inventory::create();
  inventory = pack != nullptr ? pack->handle : EntityHandle();
  // The first thinks come 1 to 2 and 2 to 3 seconds on, so that actors made
  // together do not all think in the same tick.
  const std::int32_t r = w->random.draw();
  setNextEngineThink(w->tickTime + 1.0f + static_cast<float>(r) * 0.000030518f);
  const std::int32_t r2 = w->random.draw();
  setNextGameThink(w->gameTime + static_cast<std::int64_t>(static_cast<float>(r2) * 0.030518f + 2000.0f));
  standHeight = box.y1 - box.y0;
}

void Actor::postLoad() {
  Entity::postLoad();
  inventory = Inventory::keepFor(handle, inventory);
  forgetLinksToOthers();
  // Death ends the sneak, but a damaged saved game may hold a corpse with
  // its marker: it would lie hidden, and the marker go on testing it.
  if (!isAlive() && sneakLink.isValid()) setSneaking(false);
  keepHeldItemsOffMap();
  // The switches the file holds go with the count: left on while it says
  // none, they would stay on for good, since only a change of the count
  // sets them again. A saved game holds them as the play left them, and
  // they change only with the hit points: worked out anew here, one that
  // waited for the next hit (a maximum a draught raised, a perk taken near
  // death) would turn at the load, and the game loaded part from the one
  // saved. Any other file has them worked out anew below.
  if (loadingSavedGame) {
    perkConditions = perkConditionsOfSwitches();
  } else {
    perkConditions = 0;
    applyPerkSwitches();
  }
  attributes.changeRace(itemType, false);

  const String& source = loadingSavedGame ? posture : startPosture;
  const std::int32_t chosen = selectedStance;
  const std::int32_t headedFor = wantedStance;
  wantedStance = selectedStance = ActorNames::stanceOf(source);
  // A saved game holds the stance the player chose, which the actor goes
  // back to when idle: one standing for a run or a ladder while crouching
  // or lying is chosen would otherwise stand for good after the load. A
  // value no stance has (a damaged file) is not taken.
  if (loadingSavedGame && chosen >= 0 && chosen <= 2) selectedStance = chosen;
  // Saved in the first step of a change across two (prone to stand, stand
  // to prone), the actor crouches in the step's action, and the file holds
  // the stance it heads for. Taken from the posture, that stance would
  // drop the second step, paid with the first, and the walk or the return
  // to the chosen stance would take the step again, paid anew in turns.
  const bool firstOfTwoSteps = loadingSavedGame && posture == ActorNames::Crouch &&
                               currentAction == ActorNames::Crouch && (headedFor == 0 || headedFor == 2);
  if (firstOfTwoSteps) wantedStance = headedFor;
  // Whether the walk under way was ordered as a run is not stored, but its
  // action tells: a run shows "Run", and a run a low posture turns into a
  // walk walks on. Left at its default, every walk of a loaded game would
  // break into a run at its next step.
  if (loadingSavedGame) {
    if (currentAction == ActorNames::Walk) running = 0;
    if (currentAction == ActorNames::Run) running = 1;
  }

  updateFacingFrame();
  if (map() == nullptr) return;

  if (!loadingSavedGame) {
    applyOverrideItems();
    // Armour and armour items: the armour the actor starts in is worn (its
    // Effect lent once, its sprite set shown). Before the sequence below:
    // a new sprite starts its sequence over and takes its standing box, so
    // a corpse dressed after its death had run to its end would die again
    // and stand off the ground.
    handSlots[armourSlot].item.get()->onEquip(handle, armourSlot);
  }

  if (isAlive()) {
    // "Start Burrowed" puts a creature under ground as it first comes onto
    // the map, and is spent then even when it cannot dig in, lying asleep
    // or out cold: left set, it would send the creature under ground at
    // any later load, a saved game or its entity file carried on to the
    // next mission, from wherever it stood since. A saved game holds the
    // action the actor was in, so a flag found there is only what such a
    // start left behind.
    const bool digIn = startBurrowed != 0 && !loadingSavedGame;
    startBurrowed = 0;
    if (isIncapacitated()) {
      setSequence(ActorNames::Fallenforward, String());
    } else if (firstOfTwoSteps) {
      // The step is shown again from the posture it left, its end taking
      // the second step, as in the game saved.
      posture = headedFor == 0 ? ActorNames::Prone : ActorNames::Stand;
      setSequence(ActorNames::Crouch, String());
    } else if (!digIn) {
      setSequence(currentAction, String());
    } else {
      setSequence(ActorNames::Burrowed, String());
    }
    // The read gave the actor its sprite's standing box before it read the
    // posture: a crouching or prone actor, or one lying, would stand tall
    // until its next posture change. A get-up under way already had the
    // box of its posture, which nothing would restore after a lying one.
    // One standing keeps the box the read gave it.
    const bool gettingUp =
        currentAction == ActorNames::Getupback || currentAction == ActorNames::Getupforward;
    const bool lying = isFallen() && !gettingUp;
    if (lying || !isStanding()) updatePostureBox(lying);
    climbSupport = spriteSetHasPosture(itemType, ActorNames::Climb) ? 1 : 0;
    crouchSupport = spriteSetHasPosture(itemType, ActorNames::Crouch) ? 1 : 0;
    // A stance its sprite set cannot show (a creature placed crouching or
    // lying) is never taken: chosen, every walk would ask for it first, be
    // refused it and never take a step. The actor stands instead.
    if (crouchSupport == 0 && selectedStance != 0) {
      if (!loadingSavedGame)
        reportError("Start Posture %s: its sprite set shows no such posture, so it stands", startPosture.text());
      wantedStance = selectedStance = 0;
    }
  } else {
    runDeathToEnd();
  }

  if (isAlive()) {
    applyLevelField();
    createUnarmedWeapons();
    if (!loadingSavedGame) updatePerkConditions();
  }
}

// A damaged saved game or mission may name, in a slot or as an unarmed
// attack, an entity that is no item of the actor's: a character, a
// container, its own pack, or an item that one of its other slots, its
// pack or a holder loaded before it holds already; as a timed effect
// anything but a dose running on it; and as its sneak marker anything but
// its own. The actor would drop, hand over or wield it as its own, destroy
// it when it makes its unarmed attacks afresh or stops sneaking, and
// destroy it with itself. Such a link is forgotten: what it names is left
// to whoever holds it. Outside a saved game a slot's link to no item is
// left to the load's own check, which reports it and destroys what it
// names.
void Actor::forgetLinksToOthers() {
  if (Inventory* pack = Inventory::of(inventory)) pack->claimItems();
  EntityHandleList seen;
  const auto keepOwn = [&](EntityHandle& link, bool slot) {
    if (!link.isValid()) return;
    const bool item = link.get()->isCollectable();
    if (!item && slot && !loadingSavedGame) return;
    if (item && !containsItem(link) && std::find(seen.begin(), seen.end(), link) == seen.end() &&
        (theWorld == nullptr || theWorld->claimHeldItem(link))) {
      seen.push_back(link);
      return;
    }
    reportError("a held item's link names no item of its own: it is forgotten");
    link.clear();
  };
  for (HandSlot& slot : handSlots) {
    keepOwn(slot.item, true);
    keepOwn(slot.overrideItem, true);
  }
  keepOwn(unarmedSlot1, false);
  keepOwn(unarmedSlot2, false);
  const std::size_t effects = effectLinks.size();
  effectLinks.remove_if(
      [this](EntityHandle effect) { return effect.isValid() && !(effect.get()->attached == handle); });
  if (effectLinks.size() != effects)
    reportError("a timed effect's link names no dose running on it: it is forgotten");
  if (sneakLink.isValid() &&
      !(&sneakLink.get()->getClassType() == &Sneak::classType && sneakLink.get()->attached == handle)) {
    reportError("the sneak link names no marker of its own: it is forgotten");
    sneakLink.clear();
  }
}

// What the actor holds is nowhere on the map: a damaged file may list a
// held item as lying there too, where anyone could pick it up while it
// stays in the actor's hand or pack. A mounted weapon rides on the map
// with its vehicle and stays there.
void Actor::keepHeldItemsOffMap() {
  EntityHandleList held = getItems();
  for (const HandSlot& slot : handSlots) {
    held.push_back(slot.item);
    held.push_back(slot.overrideItem);
  }
  for (EntityHandle item : held) {
    Entity* thing = item.get();
    if (thing->isCollectable() && !thing->isVehicleWeapon()) thing->takeOffMap();
  }
}

// A corpse from a file lies still at the last frame of its death sequence.
void Actor::runDeathToEnd() {
  struct Restoring {
    bool& flag;
    explicit Restoring(bool& f) : flag(f) { flag = true; }
    ~Restoring() { flag = false; }
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;
  } restoring(restoringCorpse);
  posture = ActorNames::Stand;
  setSequence(ActorNames::Death, deathType);
  takeCorpseShape();
  // Without a sprite there is nothing to run.
  if (sprite() == nullptr) deathFinished = 1;
  int steps = 0;
  while (deathFinished == 0 && steps++ < maxDeathSteps) {
    stepSequence();
    if (overlay.isValid()) overlay.get()->stepSequence();
  }
  if (deathFinished == 0) {
    reportError("The death sequence never ends");
    deathFinished = 1;
  }
}

void Actor::applyOverrideItems() {
  for (HandSlot& slot : handSlots) {
    if (slot.overridden) {
      slot.item.get()->destroy();
      slot.item = slot.overrideItem;
      slot.overrideItem.clear();
      slot.overridden = false;
    }
    if (slot.item.isValid() && !slot.item.get()->isCollectable()) {
      reportError("invalid slot item");
      slot.item.get()->destroy();
      slot.item.clear();
    }
  }
}

void Actor::refreshInventory() {
  if (Inventory* held = Inventory::of(inventory)) held->destroyItems();
  for (HandSlot& slot : handSlots) {
    slot.overrideItem.get()->destroy();
    slot.overrideItem.clear();
    slot.overridden = false;
  }
}

void Actor::resetForRace() {
  attributes.initNewCharacter(itemType);
  attributes.modifiers = Attributes();
}

// The brain that drives the actor goes with it: nothing else would ever
// destroy it.
void Actor::destroy() {
  if (offMap != 0 || destroying != 0) return;
  stopActions(false);
  Entity* mind = brain();
  const bool ownBrain = attached.isValid() && mind->attached == handle;
  Entity::destroy();
  if (ownBrain) mind->destroy();
}

void Actor::getOwnedEntities(EntityHandleList& owned) {
  Entity::getOwnedEntities(owned);
  const auto add = [&owned](const EntityHandle& item) {
    if (item.isValid()) owned.push_back(item);
  };
  // Only its own inventory: a link to anything else is not the actor's to
  // destroy or to carry in its own file.
  if (Inventory::of(inventory) != nullptr) add(inventory);
  for (const HandSlot& slot : handSlots) {
    add(slot.overrideItem);
    add(slot.item);
  }
  add(sneakLink);
  add(unarmedSlot1);
  add(unarmedSlot2);
  for (const EntityHandle& effect : effectLinks) add(effect);
}

void Actor::releaseHandSlots() {
  for (HandSlot& slot : handSlots) {
    slot.item.get()->destroy();
    slot.item.clear();
    slot.overridden = false;
  }
}

// ---- Kind, life and brain ----

bool Actor::isAlive() { return status.hitPoints >= 1 && makeDead == 0 && posture != ActorNames::Death; }

Entity* Actor::brain() {
  Entity* linked = attached.get();
  if (!linked->isActor()) return linked;
  EntityHandle none;
  return none.get();
}

bool Actor::isAIControlled() { return brain()->isAI(); }

bool Actor::isSleeping() { return brain()->isSleeping(); }

bool Actor::isIncapacitated() { return isSleeping() || unconscious != 0; }

bool Actor::isTurret() { return itemType == "GunTurret01" || itemType == "GunTurret02"; }

String Actor::getNature() { return brain()->getNature(); }

void Actor::setNature(const String& nature) { brain()->setNature(nature); }

bool Actor::wantsToAct() { return brain()->wantsToAct(); }

bool Actor::hasStrongDesire() { return brain()->hasStrongDesire(); }

void Actor::getDesireList(DesireList& out) { brain()->getDesireList(out); }

String Actor::soundSetName() {
  const std::int32_t race = attributes.effective.traits[Traits::race];
  if (race < 0 || static_cast<std::size_t>(race) >= gameData.builds.size()) return String();
  const String build = gameData.builds[static_cast<std::size_t>(race)];
  if (build == ActorNames::Light || build == ActorNames::Normal || build == ActorNames::Heavy)
    return build + getGenderName();
  return build;
}

String Actor::soundCategory() {
  const std::int32_t race = attributes.effective.traits[Traits::race];
  if (race < 0) return String();
  const String physical = gameData.getPhysicalType(race);
  if (physical == ActorNames::Humanoid) return ActorNames::Human;
  for (const char* vehicle : vehicleTypes)
    if (physical.find(vehicle) >= 0) return vehicle;
  return ActorNames::Critter;
}

// ---- Attributes and status ----

void Actor::setAttributes(const Attributes& record) {
  attributes.base = record;
  attributes.recompute();
}

void Actor::applyModifiers(const Attributes& record) { changeModifiers(record, 1); }

void Actor::removeModifiers(const Attributes& record) { changeModifiers(record, -1); }

void Actor::changeModifiers(const Attributes& record, std::int32_t sign) {
  addRecord(record.temporaryEffect ? attributes.modifiers : attributes.base, record, sign);
  attributes.recompute();
  // A maximum of hit points lowered below those left takes them down with
  // it, and one lowered to none or less (a drug's withdrawal, a booster
  // ending while one runs) takes the last: the actor dies of it.
  const bool wasAlive = isAlive();
  const std::int32_t before = status.hitPoints;
  status.clamp(attributes.effective);
  dieOfStatusLoss(wasAlive, clampToInt32(std::int64_t{before} - status.hitPoints));
}

std::int32_t Actor::applyStatusChange(std::int32_t low, std::int32_t high, const String& name) {
  const bool hitPoints = name == "hitPoints";
  if (hitPoints) {
    // Each point of heal rate above one heals ten percent more. Worked out
    // wide and held to the int range: a heal or heal rate from an entity
    // file may grow past it.
    const std::int64_t p =
        std::max<std::int64_t>(10 * std::int64_t{attributes.effective.derived[Derived::healRate]} - 10, 0);
    low = clampToInt32(__int128{low} + __int128{low} * p / 100);
    high = clampToInt32(__int128{high} + __int128{high} * p / 100);
  }
  std::int32_t amount = 0;
  if (World* w = world()) {
    const float drawn = w->random.gaussian(static_cast<float>(low), static_cast<float>(high), 4.0f);
    amount = std::clamp(truncateSaturated(drawn), std::min(low, high), std::max(low, high));
  }
  const bool wasAlive = isAlive();
  const std::int32_t levelBefore = status.radLevel;
  status.add(name, amount);
  status.clamp(attributes.effective);
  if (hitPoints) {
    updatePerkConditions();
    dieOfStatusLoss(wasAlive, clampToInt32(-std::int64_t{amount}));
  }
  // A dose changed at once: its level and period follow the new points,
  // and a cure larger than the dose leaves none.
  if (name == "radPoints") {
    status.radPoints = std::max(status.radPoints, 0);
    updateRadiationLevel();
  } else if (name == "radLevel") {
    // The level stands for the penalties it lends: those of the level
    // left go, those of the level made (0..5) come, or the next dose,
    // which swaps the rows by the level it finds, would take off a row
    // never put on and leave one put on for good.
    const std::int32_t level = status.radLevel;
    status.radLevel = levelBefore;
    removeRadiationEffects();
    applyRadiationEffects(level);
  } else if (name == "poisonPoints") {
    addPoison(0.0f);
  }
  return amount;
}

void Actor::applyConsumable(const ActorStatus& deltas) {
  const bool wasAlive = isAlive();
  // Held to the int range: a consumable's record may hold any int.
  status.hitPoints = addSaturated(status.hitPoints, deltas.hitPoints);
  status.bandageLevel = addSaturated(status.bandageLevel, deltas.bandageLevel);
  status.actionPoints += deltas.actionPoints;
  status.clamp(attributes.effective);
  dieOfStatusLoss(wasAlive, clampToInt32(-std::int64_t{deltas.hitPoints}));
  addRadiation(deltas.radPoints);
  addPoison(deltas.poisonPoints);
  addOverdose(deltas.overdosePoints);
}

bool Actor::skillCheck(const String& stat, std::int32_t minimum) {
  const std::int32_t value = attributes.effective.stats.get(stat);
  if (value < minimum) return false;
  World* w = world();
  if (w == nullptr) return false;
  return !(w->random.range(0.0f, 10.0f) > static_cast<float>(value));
}

std::int32_t Actor::rollPercent(std::int32_t a, std::int32_t b) {
  World* w = world();
  const std::int32_t roll = w != nullptr ? static_cast<std::int32_t>(w->random.range(0.0f, 100.0f)) : 0;
  // Wide, so that a chance and a score at the ends of the range do not
  // wrap round.
  return clampToInt32(std::min<std::int64_t>(std::int64_t{a} - b, 95) - roll);
}

// A harmful change of the status may take the last hit points: the actor
// then dies as of any other loss, with nobody to credit, rather than stay
// on its feet with none left.
void Actor::dieOfStatusLoss(bool wasAlive, std::int32_t loss) {
  if (wasAlive && !isAlive()) onKilled(EntityHandle(), 0, loss, ActorNames::normalDamage);
}

void Actor::updatePerkConditions() {
  const Attributes& effective = attributes.effective;
  // Wide: a character file may give a maximum of hundreds of millions,
  // whose fiftyfold passes what an int holds.
  const std::int64_t maxHitPoints = effective.derived[Derived::maxHitPoints];
  std::int32_t value = 0;
  if (effective.perks[Perks::adrenalineRush] != 0 && status.hitPoints < maxHitPoints * 50 / 100) value |= 1;
  if (effective.perks[Perks::dieHard] != 0 && status.hitPoints < maxHitPoints * 20 / 100) value |= 2;
  if (effective.perks[Perks::hthEvade] != 0 && getHandItem(hand1Slot).get()->isUnarmed()) value |= 4;
  if (value == perkConditions) return;
  perkConditions = value;
  applyPerkSwitches();
  attributes.recompute();
}

std::int32_t Actor::perkConditionsOfSwitches() const {
  const OTraits& traits = attributes.base.oTraits;
  return (traits.flags[OTraits::doAdrenalineRush] ? 1 : 0) | (traits.flags[OTraits::doDieHard] ? 2 : 0) |
         (traits.flags[OTraits::doHthEvade] ? 4 : 0);
}

void Actor::applyPerkSwitches() {
  OTraits& traits = attributes.base.oTraits;
  traits.flags[OTraits::doAdrenalineRush] = (perkConditions & 1) != 0;
  traits.flags[OTraits::doDieHard] = (perkConditions & 2) != 0;
  traits.flags[OTraits::doHthEvade] = (perkConditions & 4) != 0;
}

// ---- What the AI weighs ----

namespace {

// The item of the highest answer of an item value over the carried items
// and the active hand's item, and that answer; a null item and 0 when none
// answers more. The first of equal answers wins. An item on which the
// actor has spotted a trap counts for nothing: its next use sets the trap
// off where the actor stands.
template <typename Value>
std::pair<EntityHandle, float> bestItem(Actor& actor, Value value) {
  std::pair<EntityHandle, float> best{EntityHandle(), 0.0f};
  const auto consider = [&](EntityHandle item) {
    if (actor.hasSpottedTrapOn(item)) return;
    const float answer = value(item.get());
    if (answer > best.second) best = {item, answer};
  };
  for (EntityHandle item : actor.getItems()) consider(item);
  consider(actor.getActiveItem());
  return best;
}

template <typename Value>
float bestItemValue(Actor& actor, Value value) {
  return bestItem(actor, value).second;
}

// Uses the chosen item on the actor itself. The value answers "the actor
// acted": a use that is refused (no points, an item that will not be used
// now) answers 0, or the brain would end its think, and so its turn, having
// done nothing.
float useOnSelf(Actor& actor, std::pair<EntityHandle, float> best) {
  const auto [item, value] = best;
  if (!item.isValid()) return 0.0f;
  return actor.useItemOn(actor.handle, item, false).flags == 0 ? value : 0.0f;
}

}  // namespace

float Actor::getWoundLevel() {
  const std::int32_t maximum = attributes.effective.derived[Derived::maxHitPoints];
  if (maximum <= 0) return 0.0f;
  return 1.0f - static_cast<float>(status.hitPoints) / static_cast<float>(maximum);
}

float Actor::getHealScore() {
  return bestItemValue(*this, [this](Entity* item) { return item->getHealValue(handle); });
}

float Actor::getCureScore() {
  for (EntityHandle item : getItems())
    if (!hasSpottedTrapOn(item) && item.get()->getCureValue(handle) > 0.0f) return 1.0f;
  return 0.0f;
}

float Actor::getBoostScore() {
  return bestItemValue(*this, [this](Entity* item) { return item->getCureValue(handle); });
}

float Actor::useBestHealingItem() {
  return useOnSelf(*this, bestItem(*this, [this](Entity* thing) { return thing->getHealValue(handle); }));
}

float Actor::useBestBooster() {
  return useOnSelf(*this, bestItem(*this, [this](Entity* thing) { return thing->getCureValue(handle); }));
}

float Actor::getPoisonLevel() { return std::min(15.0f * static_cast<float>(status.poisonPoints), 90.0f); }

float Actor::getAntidoteScore() {
  return bestItemValue(*this, [this](Entity* item) { return item->getBoostValue(handle); });
}

float Actor::getRadiationLevel() { return std::min(0.1f * static_cast<float>(status.radPoints), 90.0f); }

float Actor::getRadiationCureScore() {
  return bestItemValue(*this, [this](Entity* item) { return item->getRadCureValue(handle); });
}

bool Actor::isPostureName(const String& name) { return ActorNames::isPostureName(name); }
