#include "game/entity/collectable/trap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/blast_victims.h"
#include "game/world/world.h"

Trap::ClassTypeTrap Trap::classType;

namespace {

const ClassRegistration trapRegistration(Trap::classType);

// The editor's list height for a choice of n lines.
std::int32_t trapChoiceExtent(std::size_t lines) { return 18 * static_cast<std::int32_t>(lines) + 5; }

// A timer set with this margin or more runs exactly.
constexpr std::int32_t exactTimerMargin = 31;

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezTrapClassLinked = 1;

namespace trap_rules {

std::int32_t trapsSkill(Entity& user) { return user.getAttributes().skills[Skills::traps]; }

bool hasPerk(Entity& user, const char* perk) { return user.getAttributes().perks.get(perk) > 0; }

}  // namespace trap_rules

using trap_rules::criticalFailure;
using trap_rules::hasPerk;
using trap_rules::trapsSkill;

Entity* Trap::ClassTypeTrap::create(bool addToWorld) const { return finishCreate(new Trap, addToWorld); }

std::uint32_t Trap::ClassTypeTrap::getFlags() const { return entityClassFlags("Trap"); }

const std::vector<String>& Trap::trapTypeChoices() {
  static const std::vector<String> choices = {"Pressure Mine", "Timer Mine", "Trigger Mine", "Item Trap",
                                              "Deadboy"};
  return choices;
}

Trap::Trap() { className = "Trap"; }

void Trap::initDefaults() {
  Collectable::initDefaults();
  internalName = "Unnamed Trap";
  itemType = "Pressure Mine";
  skillRoll = 0;
  owner = EntityHandle();
  holder = EntityHandle();
  activated = false;
  trapHidden = false;
  detonationTime = -1;
  frequency = 0.0f;
  lastSpotCheck = 0.0f;
  reusable = false;
  difficulty = 0;
  criticalChance = 3;
  minDamage = 1;
  maxDamage = 1;
  damageBaseType = "normal";
  damageSpecialType = "normal";
  ammoVariant = "None";
  damageRadius = 1.5f;
  impactFx = String();
}

void Trap::stream(EntityStream& s) {
  // The lists are built for the editors only; files need the texts alone.
  const bool editor = s.forEditor();
  static const std::vector<String> none;
  std::vector<String> variants;
  if (editor) Tables::ammoTypeNames(variants);
  const auto choices = [&](const std::vector<String>& list) -> const std::vector<String>& {
    return editor ? list : none;
  };
  const auto extent = [&](const std::vector<String>& list) {
    return editor ? trapChoiceExtent(list.size()) : 0;
  };
  constexpr std::int32_t instance = FieldFlags::instance;
  constexpr std::int32_t classFile = FieldFlags::classTemplate;

  s.classMarker("Trap");
  s.group("Trap Type");
  s.choiceField("Trap Type", itemType, "Pressure Mine", choices(trapTypeChoices()), extent(trapTypeChoices()),
                classFile);
  // Links the trap does not own: an entity file read over the trap leaves
  // them alone.
  s.entityField("Owner", owner, false);
  s.entityField("Holder", holder, false);
  s.boolField("Activated", activated, false, instance | classFile);
  s.boolField("Hidden", trapHidden, false, instance | classFile);
  // A delay is a placement's way of starting a timer: always stored as 0.
  float delay = 0.0f;
  s.realField("Detonation Delay", delay, 0.0f, classFile);
  s.int64Field("Detonation Time", detonationTime, 0);
  // Applied after the stored time, which it replaces.
  if (s.mode == StreamMode::read && delay > 0.0f && theWorld != nullptr)
    detonationTime = addTruncatedSaturated(theWorld->gameTime, delay * 1000.0f);
  s.boolField("Reusable", reusable, false, classFile);
  s.intField("Skill Roll", skillRoll, 0, instance);
  s.intField("Difficulty", difficulty, 0, classFile);
  s.realField("Frequency", frequency, 0.0f, instance | classFile);
  s.group("Trap Damage");
  s.realField("Damage Radius", damageRadius, 0.5f, classFile);
  s.intField("Critical Chance", criticalChance, 0, classFile);
  s.intField("Min Damage", minDamage, 0, classFile);
  s.intField("Max Damage", maxDamage, 0, classFile);
  s.stringField("Impact FX", impactFx, "", StreamType::sprite, classFile);
  s.choiceField("Damage Base Type", damageBaseType, "normal", choices(Ammo::baseDamageTypeChoices()),
                extent(Ammo::baseDamageTypeChoices()), classFile);
  s.choiceField("Damage Special Type", damageSpecialType, "normal", choices(Ammo::specialDamageTypeChoices()),
                extent(Ammo::specialDamageTypeChoices()), classFile);
  s.choiceField("Ammo Variant", ammoVariant, "None", variants, extent(variants), classFile);
  Collectable::stream(s);
  if (s.mode == StreamMode::read) warnOfHarmlessSettings(delay);
}

void Trap::warnOfHarmlessSettings(float delay) {
  // Each of these leaves the trap doing nothing, or nothing it was meant
  // to, without a sign: the modder hears of it as the trap is read in.
  const std::vector<String>& kinds = trapTypeChoices();
  if (std::find(kinds.begin(), kinds.end(), itemType) == kinds.end())
    reportWarning("game/entity/collectable/trap", __LINE__,
                  "Trap %s: kind %s (its \"Item Type\", read after \"Trap Type\") is none of the five: laid, "
                  "it goes off only when hit or switched on",
                  displayName.text(), itemType.text());
  if (!(damageRadius > 0.0f) || maxDamage <= 0)
    reportWarning("game/entity/collectable/trap", __LINE__,
                  "Trap %s: Damage Radius %g or Max Damage %d: its blast hurts nobody around it",
                  displayName.text(), static_cast<double>(damageRadius), static_cast<int>(maxDamage));
  if (!(delay >= 0.0f))
    reportWarning("game/entity/collectable/trap", __LINE__,
                  "Trap %s: Detonation Delay %g is below nothing: its clock is not started",
                  displayName.text(), static_cast<double>(delay));
}

void Trap::postLoad() {
  Collectable::postLoad();
  if (!holder.isValid()) holder = attached;
  Entity* carrier = holder.get();
  if (!isOnMap() && holder.isValid() && !carrier->isActor() && itemType != "Item Trap")
    reportError("Trap type %s should not be placed on %s", itemType.text(), carrier->getDisplayName().text());
  if (!activated) return;
  setTrapOwner(owner, holder);
  // A placed Timer Mine whose delay started its clock runs from here.
  if (detonationTime > 0 && nextGameThink() == 0) setNextGameThink(detonationTime);
}

String Trap::getUseAction() {
  if (itemType == "Pressure Mine") return "activate";
  if (itemType == "Trigger Mine") return "setFrequency";
  if (itemType == "Item Trap") return "useOn";
  if (itemType == "Timer Mine" && detonationTime == 0) return "setTimer";
  return "activated";
}

void Trap::moveToEntity(Entity& other) {
  orientation = other.orientation;
  position = other.position;
  updateMapPosition();
}

ActionResult Trap::leaveUser(Entity& user, Trap*& left) {
  left = this;
  EntityHandle out;
  ActionResult result = user.unequipItem(handle, out);
  // An actor lets go of an item that is in none of its hands with success:
  // one still listed in the pack must leave the pack as well, or it would
  // lie both there and on the map.
  if (result.flags != 0 || user.containsItem(handle)) {
    result = user.removeItem(handle, out, 1);
    // The pack gives up a copy and the listed trap is gone: the copy goes
    // on in its place.
    if (result.flags == 0 && out != handle) {
      if (auto* copy = dynamic_cast<Trap*>(out.get())) left = copy;
    }
  }
  return result;
}

EntityHandle Trap::takeRestOfStack() {
  if (count <= 1) return EntityHandle();
  // A unique item answers a split with itself: it stays whole.
  const EntityHandle rest = split(count - 1);
  return rest == handle ? EntityHandle() : rest;
}

void Trap::giveBackRest(Entity& user, EntityHandle rest) {
  Entity* part = rest.get();
  if (!rest.isValid()) return;
  const std::int32_t parts = part->getCount();
  // Not armed, this trap takes its own kind back; an armed one merges with
  // nothing, and the rest goes to the user's pack or, refused, to its feet.
  if (merge(rest, parts)) return;
  EntityHandle out;
  if (user.addItem(rest, out, parts, false).flags != 0 && theWorld != nullptr)
    theWorld->putOnGround(rest, parts, user.position);
}

EntityHandle Trap::split(std::int32_t wanted) {
  const std::int32_t before = count;
  EntityHandle part = Collectable::split(wanted);
  // The whole of an armed stack carries its arming where it goes; a part
  // taken off it would be a second armed mine, with its own blast, from one.
  if (activated && part.isValid() && part != handle && wanted < before) part.get()->disarm();
  return part;
}

float Trap::spacingRadius() const { return static_cast<float>(box.groundExtent()) * 0.25f * 0.5f; }

bool Trap::trapNearby(const Vec3& point) {
  const SphereSearch search = searchSphere(point, spacingRadius(), this);
  for (MapObjectCore* object : search.results) {
    auto* other = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (other != nullptr && other != this && other->isTrap()) return true;
  }
  return false;
}

bool Trap::canBeUsedBy(EntityHandle user, EntityHandle target) {
  // As in laying: the user as its own target means the ground.
  if (target == user) target = EntityHandle();
  Entity* on = target.get();
  const bool hasTarget = target.isValid();
  if (on->isActor() || target == handle) return false;
  if ((itemType == "Item Trap") != hasTarget) return false;
  if (itemType == "Deadboy" || itemType == "Timer Mine") return false;
  if (hasTarget && !on->isOnMap()) return false;
  return !trapNearby(user.get()->position);
}

ActionResult Trap::use(EntityHandle user, EntityHandle target) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  if (target == user) target = EntityHandle();
  owner = user;
  holder = target;
  Entity& layer = *user.get();
  Entity* on = target.get();
  const bool hasTarget = target.isValid();
  // No trap is laid on itself (a trap used where it lies names itself).
  if (on->isActor() || target == handle || (itemType == "Item Trap") != hasTarget || itemType == "Deadboy" ||
      itemType == "Timer Mine") {
    result.flags = ActionResult::DoesNothing;
    return result;
  }
  if (hasTarget && on->isTrapped()) {
    // The earlier trap is met first; the new one is not laid either way.
    if (on->trap.get()->spotTrap(user)) result.key = "trapFound";
    return result;
  }
  if (hasTarget && !on->isOnMap()) {
    result.flags = 0x001;
    result.key = "trapCannot";
    return result;
  }
  const SkillRoll roll = rollSkillCheck(user, addSaturated(trapsSkill(layer), -std::int64_t{difficulty}), 0);
  skillRoll = hasPerk(layer, "demolitionExpert") ? 100 : roll.margin;
  if (trapNearby(layer.position)) {
    result.flags = 0x001;
    result.key = "trapCannotLay";
    return result;
  }
  // One mine of a stack is laid; the others stay with the user.
  const EntityHandle rest = takeRestOfStack();
  // Put down only once it has left the user: a trap that cannot leave the
  // hand stays there, and is not also filed on the map.
  Trap* laid = this;
  const ActionResult left = leaveUser(layer, laid);
  if (left.flags != 0) {
    giveBackRest(layer, rest);
    return left;
  }
  if (laid != this) {
    laid->skillRoll = skillRoll;
    result.thing = laid->handle;
  }
  laid->moveToEntity(layer);
  laid->setTrapOwner(owner, target);
  laid->giveBackRest(layer, rest);
  if (criticalFailure(roll) && !hasPerk(layer, "crazyBomber")) {
    result.flags |= 0x002;
    laid->detonate();
  }
  return result;
}

void Trap::setTrapOwner(EntityHandle newOwner, EntityHandle newHolder) {
  if (!newOwner.isNull()) owner = newOwner;
  if (owner.isValid()) playerIndex = owner.get()->playerIndex;
  // Arming hides the trap. While a saved game is read, arming is the load
  // arming again what the game had armed (the trap's own and its holder's
  // postLoad): the trap keeps what the game had come to, or one the squad
  // had spotted would vanish from its sight and be walked onto. A trap a
  // mission places armed starts hidden.
  const bool spotted = savedGameStream && activated && !trapHidden;
  trapHidden = !spotted;
  activated = true;
  World* world = theWorld;
  if (itemType == "Trigger Mine" && world != nullptr) world->addTriggerMine(handle);
  if (itemType == "Item Trap") {
    if (newHolder.isValid()) newHolder.get()->setTrap(handle);
    holder = newHolder;
  }
  if (world != nullptr) {
    setNextEngineThink(world->tickTime + 0.25f);
    stampChange();
  }
}

void Trap::disarm() {
  // Only this trap's own place on its holder: a trap merely carried by
  // something (put in a chest) leaves the trap laid on it alone.
  const bool laidOnHolder = holder.isValid() && holder.get()->trap == handle;
  if (laidOnHolder) holder.get()->trap = EntityHandle();
  // A carried trap is still carried: set again, it goes off where its
  // carrier then stands, not where it was last disarmed or went off.
  if (laidOnHolder || isOnMap()) holder = EntityHandle();
  detonationTime = 0;
  activated = false;
  skillRoll = 0;
  trapHidden = false;
  World* world = theWorld;
  if (itemType == "Trigger Mine" && world != nullptr) world->removeTriggerMine(handle);
  if (world != nullptr) stampChange();
}

void Trap::setActivated(bool on) {
  if (!activated) return;
  if (on) {
    detonate();
  } else {
    disarm();
  }
}

void Trap::onEquip(EntityHandle actor, std::int32_t slot) {
  Collectable::onEquip(actor, slot);
  holder = actor;
  if (itemType == "Deadboy") setTrapOwner(actor, actor);
}

void Trap::onUnequip(EntityHandle actor) {
  Collectable::onUnequip(actor);
  holder = EntityHandle();
  if (itemType != "Deadboy") return;
  Entity& wearer = *owner.get();
  if (owner.isValid() && !wearer.isAlive()) {
    // The dead hand lets go: it goes off where the body lies. It takes the
    // body's place but is not put down on the map: the hand's item goes on
    // to the pack or the ground, and a reusable one must not lie in both.
    orientation = wearer.orientation;
    position = wearer.position;
    detonate();
  } else {
    disarm();
  }
}

void Trap::addKillCredit(EntityHandle victim) { owner.get()->addKillCredit(victim); }

std::int32_t Trap::getDamageRating() { return explosiveDamageRating(damageRadius, maxDamage); }

std::int32_t Trap::expendExplosive() {
  const std::int32_t rating = getDamageRating();
  destroy();
  return rating;
}

std::int32_t Trap::activate(EntityHandle user) { return Tables::getActionCost("Set Trap", user); }

std::int32_t Trap::getFrequency() { return truncateSaturated(frequency); }

void Trap::setTimer(EntityHandle user, float seconds) {
  if (itemType != "Timer Mine") {
    reportError("set timer on wrong mine type");
    return;
  }
  // A ticking mine's clock is set once: a second command (sent twice, or
  // by a hostile peer) would roll again, put the blast off or set it off
  // in the setter's hands. Disarming it is the way to stop the clock.
  if (activated) return;
  World* world = theWorld;
  if (world == nullptr) return;
  Entity& setter = *user.get();
  const std::int32_t chance = addSaturated(truncateSaturated(static_cast<float>(trapsSkill(setter)) * 1.5f),
                                           -std::int64_t{difficulty});
  const SkillRoll roll = rollSkillCheck(user, chance, 0);
  // The timer is set on one mine of a stack; the others stay unarmed with
  // the user.
  const EntityHandle rest = takeRestOfStack();
  if (criticalFailure(roll) && !hasPerk(setter, "crazyBomber")) {
    // The clock slips: it goes off in the setter's hands.
    Trap* slipped = this;
    if (leaveUser(setter, slipped).flags == 0) {
      slipped->moveToEntity(setter);
      slipped->setTrapOwner(user, user);
      slipped->giveBackRest(setter, rest);
      slipped->detonate();
    } else {
      giveBackRest(setter, rest);
    }
    return;
  }
  float factor = 1.0f;
  const std::int32_t margin = hasPerk(setter, "demolitionExpert") ? 100 : roll.margin;
  if (margin < exactTimerMargin) {
    const float spread = (roll.flags & SkillRoll::success) != 0 ? 0.2f : 0.9f;
    factor = 1.0f + world->random.range(-spread, spread);
  }
  // A time below none (from a damaged or hostile command) runs out at once
  // instead of leaving the clock at or before 0, which never goes off; a
  // clock that is set reads at least 1, as 0 means none.
  const float delay = std::max(factor * seconds * 1000.0f, 0.0f);
  detonationTime = std::max<std::int64_t>(addTruncatedSaturated(world->gameTime, delay), 1);
  setTrapOwner(user, user);
  giveBackRest(setter, rest);
  setNextGameThink(detonationTime);
}

void Trap::gameThink() {
  if (detonationTime <= 0) return;
  World* world = theWorld;
  if (world == nullptr) return;
  if (world->gameTime > detonationTime) {
    detonate();
  } else {
    setNextGameThink(detonationTime);
  }
}

void Trap::setCounter(EntityHandle, std::int32_t value) {
  if (itemType != "Trigger Mine") {
    reportError("set counter on wrong mine type");
    return;
  }
  frequency = static_cast<float>(value);
}
