#include "game/entity/collectable/vehicle_weapon.h"

#include <cmath>

#include "engine/map/map_entity.h"
#include "engine/math/lockstep_math.h"
#include "game/core/attack.h"
#include "game/core/hit_chance.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

VehicleWeapon::ClassTypeVehicleWeapon VehicleWeapon::classType;

namespace {

const ClassRegistration vehicleWeaponRegistration(VehicleWeapon::classType);

constexpr float vehicleWeaponPi = 3.14159265358979f;
constexpr float vehicleWeaponTwoPi = 6.28318530717959f;

// atan2(x, z) in 0..2pi; on the x axis pi/2 or 3pi/2, and 0 for no
// direction at all, or for one that is no number (a rotation from a
// damaged saved game): a turret whose heading were NaN would fire at
// once at anything and never end a turn.
float vehicleWeaponYaw(float x, float z) {
  if (std::isnan(x) || std::isnan(z)) return 0.0f;
  if (z == 0.0f) {
    if (x > 0.0f) return vehicleWeaponPi * 0.5f;
    if (x < 0.0f) return vehicleWeaponPi * 1.5f;
    return 0.0f;
  }
  float angle = lockstep::atan2(x, z);
  if (angle < 0.0f) angle += vehicleWeaponTwoPi;
  return angle;
}

// The difference of two angles taken the shorter way, in -pi..pi.
float vehicleWeaponTurn(float to, float from) {
  float d = to - from;
  while (d > vehicleWeaponPi) d -= vehicleWeaponTwoPi;
  while (d < -vehicleWeaponPi) d += vehicleWeaponTwoPi;
  return d;
}

bool vehicleWeaponFails(const LineOfFireResult& result) { return result.failFlags != 0; }

}  // namespace

extern "C" const int kezVehicleWeaponClassLinked = 1;

Entity* VehicleWeapon::ClassTypeVehicleWeapon::create(bool addToWorld) const {
  return finishCreate(new VehicleWeapon, addToWorld);
}

std::uint32_t VehicleWeapon::ClassTypeVehicleWeapon::getFlags() const {
  return entityClassFlags("VehicleWeapon");
}

VehicleWeapon::VehicleWeapon() { className = "VehicleWeapon"; }

void VehicleWeapon::initDefaults() {
  Weapon::initDefaults();
  currentAction = "Parked";
  destination = Vec3{};
  destReached = true;
  combatRecord = CombatMessage();
  target = EntityHandle();
  targetLoc = 0;
  vff = false;
  entityFlags |= MapEntity::overlayMarkBit;
}

float VehicleWeapon::heading() const {
  const Vec3 forward = orientation.row(2);
  return vehicleWeaponYaw(forward.x, forward.z);
}

float VehicleWeapon::bearingTo(const Vec3& point) const {
  const Vec3 d = point - position;
  return vehicleWeaponYaw(d.x, d.z);
}

void VehicleWeapon::setCurrentAction(const String& name) {
  if (startDefaultSequence(name)) {
    currentAction = name;
    return;
  }
  startDefaultSequence("Parked");
  currentAction = "Parked";
}

void VehicleWeapon::think() {
  stepSequence();
  trackDestination(destination);
  // A turret without a vehicle stays where it was placed.
  if (vehicle.isValid()) {
    position = vehicle.get()->getPosition();
    if (isOnMap()) updateMapPosition();
  }
  // A turn in progress, or a vehicle to ride with, needs the next tick.
  if (theWorld != nullptr && (!destReached || vehicle.isValid())) {
    const float next = theWorld->tickTime + theWorld->tickLength;
    if (nextEngineThink() == 0.0f || nextEngineThink() > next) setNextEngineThink(next);
  }
}

void VehicleWeapon::moveTo(const Vec3& point, bool, float, float, std::int32_t) {
  destination = point;
  destReached = false;
  if (theWorld != nullptr && nextEngineThink() == 0.0f) setNextEngineThink(theWorld->tickTime);
}

void VehicleWeapon::trackDestination(const Vec3& point) {
  if (destReached) return;
  const Vec3 offset = point - position;
  if (std::isnan(offset.x) || std::isnan(offset.z)) {
    // A point that is no number has no bearing to turn to: the order ends
    // there, with nothing fired at it.
    destReached = true;
    target = EntityHandle();
    targetLoc = 0;
    vff = false;
    return;
  }
  const float bearing = bearingTo(point);
  const float current = heading();
  float d = vehicleWeaponTurn(bearing, current);
  // The last step is the remainder: the turn ends on the bearing.
  const bool arrives = std::fabs(d) <= turnStep;
  if (d > turnStep) d = turnStep;
  if (d < -turnStep) d = -turnStep;
  float next = current + d;
  if (next < 0.0f) next += vehicleWeaponTwoPi;
  if (next >= vehicleWeaponTwoPi) next -= vehicleWeaponTwoPi;
  if (arrives) next = bearing;
  Matrix3 yaw;
  yaw.rotateY(next);
  orientation = yaw;
  if (!arrives) return;
  destReached = true;
  if (target.isValid() && !target.isNull()) {
    attack(target, Tables::hitLocationName(targetLoc), vff);
  } else if (vff) {
    attackPoint(point);
  }
}

LineOfFireResult VehicleWeapon::attack(EntityHandle targetHandle, const String& location, bool calledShot) {
  LineOfFireResult result;
  result.failFlags = 0;
  // A target that is gone (or none) resolves to the null entity at the
  // map's origin: the turret would turn there and, on a called shot, fire
  // at it. The order is refused and a pending one stays as it was.
  if (!targetHandle.isValid()) {
    result.failFlags = LineOfFire::Dead;
    return result;
  }
  Entity& victim = *targetHandle.get();
  const Vec3 aim = victim.getPosition();
  if (std::fabs(vehicleWeaponTurn(bearingTo(aim), heading())) >= aimTolerance) {
    moveTo(aim, false, 0.0f, 0.0f, 0);
    vff = calledShot;
    target = targetHandle;
    targetLoc = Tables::hitLocationIndex(location);
    return result;
  }
  vff = false;
  target = EntityHandle();
  targetLoc = 0;
  result = attached.get()->checkFireLineTo(targetHandle, calledShot);
  if (vehicleWeaponFails(result)) return result;
  prepareRecord(targetHandle, Tables::hitLocationIndex(location), aim);
  return result;
}

LineOfFireResult VehicleWeapon::attackPoint(const Vec3& point) {
  LineOfFireResult result;
  result.failFlags = 0;
  // The position replaces an entity still waiting for the turn, as a new
  // entity order does: kept, it would be attacked on arrival instead of
  // the position, or after the shot at it.
  target = EntityHandle();
  targetLoc = 0;
  if (std::fabs(vehicleWeaponTurn(bearingTo(point), heading())) >= aimTolerance) {
    moveTo(point, false, 0.0f, 0.0f, 0);
    vff = true;
    return result;
  }
  vff = false;
  result = attached.get()->checkFireLineAt(point);
  if (vehicleWeaponFails(result)) return result;
  prepareRecord(EntityHandle(), Tables::hitLocationIndex(""), point);
  return result;
}

// The operator is recorded as the attacker: the vehicle's owner is no
// entity at all, and an attack without an attacker never fires. The record
// is whole before the sequence starts: its first step runs at once, and a
// release there would otherwise find no record and lose the shot.
void VehicleWeapon::prepareRecord(EntityHandle targetHandle, std::int32_t location, const Vec3& aim) {
  combatRecord = CombatMessage();
  combatRecord.attacker = attached;
  combatRecord.target = targetHandle;
  combatRecord.weapon = handle;
  combatRecord.location = location;
  combatRecord.shots = getWeaponMode().ammoUsage;
  combatRecord.aimPoint = aim;
  setCurrentAction("Attack");
}

void VehicleWeapon::onSequenceRelease(const SequenceRelease& release) {
  if (!combatRecord.attacker.isValid() || combatRecord.attacker.isNull()) {
    reportError("onSequenceRelease called with no combat info set.");
    return;
  }
  if (!useAmmo()) return;
  const Vec3 offset{static_cast<float>(release.values[0]) * 0.25f,
                    static_cast<float>(release.values[1]) * 0.25f,
                    static_cast<float>(release.values[2]) * 0.25f};
  combatRecord.launchPoint = orientation.transform(offset) + position;
  const WeaponMode mode = getWeaponMode();
  EntityHandle operatorHandle = combatRecord.attacker;
  resolveAttack(combatRecord, mode.spread);
  operatorHandle.get()->refundActionPoints(-static_cast<float>(activate(operatorHandle)));
  // One order fires once: a later release frame finds no record.
  combatRecord.attacker = EntityHandle();
}

void VehicleWeapon::stream(EntityStream& s) {
  s.classMarker("Vehicle Weapon");
  s.textField("currentAction", currentAction, "Parked", 0);
  // The sequence restarts where the name may have changed (a read, an
  // edit): a saved game written or an editor's look at a turret in the
  // middle of its attack must not start the attack afresh.
  if (s.bringsValuesIn()) setCurrentAction(currentAction);
  s.realField("destx", destination.x, 0.0f, 0);
  s.realField("desty", destination.y, 0.0f, 0);
  s.realField("destz", destination.z, 0.0f, 0);
  s.boolField("destreached", destReached, true, 0);
  // The target is never the turret's own: the stream drops one that an
  // entity file embeds (a damaged file) and keeps the live order.
  s.entityField("target", target, false);
  s.intField("targetLoc", targetLoc, 0, 0);
  s.boolField("vff", vff, false, 0);
  Weapon::stream(s);
}
