/*
 * Stores one point of a patrol route and keeps it a hidden marker. Streaming reads or writes the
 * fields, sets the marker flags again, fills in a missing successor list and last derives the
 * editor colour from the tag.
 */
#include "game/entity/unusable/way_point.h"

#include <cstdio>
#include <vector>

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

WayPoint::ClassTypeWayPoint WayPoint::classType;

namespace {

const ClassRegistration wayPointRegistration(WayPoint::classType);

constexpr std::int32_t placed = FieldFlags::instance;
constexpr std::int32_t templateOnly = FieldFlags::classTemplate;

}  // namespace

extern "C" const int kezWayPointClassLinked = 1;

Entity* WayPoint::ClassTypeWayPoint::create(bool addToWorld) const {
  return finishCreate(new WayPoint, addToWorld);
}

std::uint32_t WayPoint::ClassTypeWayPoint::getFlags() const { return entityClassFlags("WayPoint"); }

WayPoint::WayPoint() { className = "WayPoint"; }

void WayPoint::initDefaults() {
  Entity::initDefaults();
  markAsMarker();
  nextWaypointList = String();
  pauseTime = 0.0f;
  repeatAction = false;
  useDirection = false;
}

void WayPoint::stream(EntityStream& s) {
  s.classMarker("WayPoint");
  Entity::stream(s);
  // Repeated after the Entity fields, so the marker flags hold whatever flags were read.
  markAsMarker();
  s.group("WayPoint");
  s.intField("Waypoint Index", waypointIndex, 0, placed);
  s.textField("Next Waypoint List", nextWaypointList, "", placed);
  s.realField("Pause Time", pauseTime, 0.0f, placed);
  static const std::vector<String> choices(std::begin(actions), std::end(actions));
  s.choiceField("Action", action, "", choices, 18 * static_cast<std::int32_t>(choices.size()) + 5, placed);
  s.boolField("Repeat Action", repeatAction, false, placed);
  s.boolField("Use Direction", useDirection, false, templateOnly);
  // Needs waypointIndex already streamed, as it is the fallback. With index 3 and no "Next
  // Waypoint" the list becomes "3", naming the point itself; with "Next Waypoint" 5 it becomes
  // "5".
  if (nextWaypointList.isEmpty()) {
    std::int32_t next = waypointIndex;
    s.intField("Next Waypoint", next, waypointIndex, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(next));
    nextWaypointList = text;
  }
  updateMarkerColour();
}

void WayPoint::updateMarkerColour() {
  // Uses the low 24 bits, one byte per channel: a hash of 0x00FF8000 gives red 1, green 128/255
  // (about 0.5) and blue 0. The mask also drops the sign bits a negative hash shifts in.
  const std::int32_t h = tagName.hash();
  markerColour.r = static_cast<float>((h >> 16) & 255) / 255.0f;
  markerColour.g = static_cast<float>((h >> 8) & 255) / 255.0f;
  markerColour.b = static_cast<float>(h & 255) / 255.0f;
  markerAlpha = 0.75f;
}

void WayPoint::markAsMarker() { flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag; }
