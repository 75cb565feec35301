#include "game/entity/unusable/breakable.h"

#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_object.h"
#include "engine/math/saturating.h"
#include "game/core/combat_message.h"
#include "game/core/game_data.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/blast_victims.h"
#include "game/world/mission_tables.h"
#include "game/world/world.h"

Breakable::ClassTypeBreakable Breakable::classType;

namespace {

const ClassRegistration breakableRegistration(Breakable::classType);

const String breakableAnywhere = "Anywhere";
const String breakableHitPoints = "hitPoints";

// Per choice of the editor's lists, and the lists' margin.
constexpr std::int32_t breakableChoiceHeight = 18;
constexpr std::int32_t breakableChoiceMargin = 5;

std::int32_t breakableChoiceExtent(std::size_t count) {
  return static_cast<std::int32_t>(count) * breakableChoiceHeight + breakableChoiceMargin;
}

}  // namespace

extern "C" const int kezBreakableClassLinked = 1;

Entity* Breakable::ClassTypeBreakable::create(bool addToWorld) const {
  return finishCreate(new Breakable, addToWorld);
}

std::uint32_t Breakable::ClassTypeBreakable::getFlags() const { return entityClassFlags("Breakable"); }

Breakable::Breakable() { className = "Breakable"; }

void Breakable::initDefaults() {
  Entity::initDefaults();
  itemType = "Object";
  attributes = Attributes();
  attributes.traits[Traits::race] = gameData.getRaceIndex("Object");
  status = ActorStatus();
  minDamage = 0;
  maxDamage = 0;
  damageBaseType = "normal";
  damageSpecialType = "normal";
  ammoVariant = "None";
  damageRadius = 0.0f;
  // Drawn without a sight test. Only the draw pass's mark: the map's soft
  // bit would let lines of fire through an intact crate.
  entityFlags |= MapEntity::revealedBit;
}

void Breakable::stream(EntityStream& s) {
  s.group("Breakables");
  s.realField("Damage Radius", damageRadius, 0.0f, FieldFlags::classTemplate);
  s.intField("Min Damage", minDamage, 0, FieldFlags::classTemplate);
  s.intField("Max Damage", maxDamage, 0, FieldFlags::classTemplate);
  // The lists matter only to the editors; the other walks pass none.
  const bool editing = s.forEditor();
  std::vector<String> baseTypes;
  std::vector<String> specialTypes;
  std::vector<String> variants;
  if (editing) {
    baseTypes = {"normal", "energy", "fire", "gas", "explode", "electrical"};
    specialTypes = {"normal", "knockover", "stun", "poison", "radiation"};
    Tables::ammoTypeNames(variants);
  }
  s.choiceField("Damage Base Type", damageBaseType, "normal", baseTypes,
                breakableChoiceExtent(baseTypes.size()), FieldFlags::classTemplate);
  s.choiceField("Damage Special Type", damageSpecialType, "normal", specialTypes,
                breakableChoiceExtent(specialTypes.size()), FieldFlags::classTemplate);
  s.choiceField("Ammo Variant", ammoVariant, "None", variants, breakableChoiceExtent(variants.size()),
                FieldFlags::classTemplate);
  s.classMarker("Attributes");
  s.structField("Attributes", attributes, false);
  s.classMarker("Current Attributes");
  s.structField("Current Attributes", status, false);
  Entity::stream(s);
}

void Breakable::postLoad() {
  Entity::postLoad();
  // Breaking leaves it transient; one that was never whole (no hit points
  // given in its file) has never lain down and stays as it stands.
  if (isAlive() || (flags & MapObjectCore::flag0001) == 0) return;
  showBrokenAsLeft();
  flatten();
}

void Breakable::takeDamage(CombatMessage& message) {
  if (!isAlive()) return;
  // Held to 32 bits: a death trap's damage comes from data.
  status.hitPoints = clampToInt32(std::int64_t{status.hitPoints} - message.damage);
  message.display();
  if (!isAlive()) die();
}

void Breakable::die() {
  if (isAlive()) return;
  showSequence("Death");
  flatten();
  if (damageRadius > 0.0f) blast();
}

bool Breakable::showSequence(const String& name) {
  if (startDefaultSequence(name)) return true;
  reportMissingSequence(name);
  return false;
}

void Breakable::showBrokenAsLeft() {
  if (!showSequenceAsLeft("Death")) reportMissingSequence("Death");
}

void Breakable::reportMissingSequence(const String& name) {
  // Without a sprite there is nothing shown to go wrong.
  if (sprite() != nullptr && spriteReports().missingSequences.first(name))
    reportError("sprite %s has no sequence %s", spriteName.text(), name.text());
}

void Breakable::flatten() {
  const std::int32_t dx = box.x1 - box.x0;
  const std::int32_t dz = box.z1 - box.z0;
  anchor = Vec3{-0.5f * 0.25f * static_cast<float>(dx), 0.0f, -0.5f * 0.25f * static_cast<float>(dz)};
  box.x1 = box.x0 + dx;
  box.y1 = box.y0;
  box.z1 = box.z0 + dz;
  updateMapPosition();
  flags |= MapObjectCore::flag0001;
}

void Breakable::blast() {
  BlastSettings settings;
  settings.source = this;
  settings.centre = position;
  settings.radius = damageRadius;
  settings.minDamage = getMinDamage(handle);
  settings.maxDamage = getMaxDamage(handle);
  settings.damageBaseType = damageBaseType;
  settings.ammoVariant = ammoVariant;
  settings.location = "None";
  blastVictims(settings);
}

bool Breakable::zoneHolds(const Zone& zone) {
  return zone.name == breakableAnywhere || zone.containsEntity(handle);
}

std::int32_t Breakable::quantity(const QuantityType& type, const Zone& zone) {
  const String& name = type.first;
  if (name == "Deaths") return isAlive() ? 0 : 1;
  if (name == "Alive") return isAlive() && zoneHolds(zone) ? 1 : 0;
  if (name == "Attribute") {
    if (!zoneHolds(zone)) return 0;
    if (type.second == breakableHitPoints) {
      const std::int32_t full = attributes.derived[Derived::maxHitPoints];
      // A breakable whose full health was never set has no share of it:
      // no division by zero.
      if (full <= 0) return 0;
      return status.hitPointPercent(full);
    }
    return status.get(type.second);
  }
  reportError("Unknown quantity type %s", name.text());
  return 0;
}
