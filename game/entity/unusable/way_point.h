#pragma once
// A waypoint: an invisible marker the mission editor places to lay out a
// patrol route. The points of one route share a "Tag Name"; a squad's
// Controller gathers them by it, orders them by "Waypoint Index" and links
// them by their "Next Waypoint List". It does nothing by itself: the
// Controller reads its pause, action and facing for the member standing
// there.

#include <cstdint>

#include "engine/image/color_vector.h"
#include "game/entity/entity.h"

class WayPoint : public Entity {
 public:
  class ClassTypeWayPoint : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "WayPoint"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeWayPoint classType;

  // What a member may do at the point, as the editor lists it.
  static constexpr const char* actions[7] = {"None",  "Look Around", "Magic Low", "Magic High",
                                             "Punch", "Open Door",   "Close Door"};

  WayPoint();

  ClassType& getClassType() override { return classType; }
  // The Entity's defaults, the marker flags, no list, no pause, neither
  // flag; the index and the action keep what they hold.
  void initDefaults() override;
  // A point stored without a list (the older layout's single "Next
  // Waypoint", or nothing at all) gets that index, or its own, as its list.
  void stream(EntityStream& stream) override;
  bool isWayPoint() override { return true; }
  float getPauseTime() override { return pauseTime; }
  std::int32_t getWaypointIndex() override { return waypointIndex; }
  String getNextWaypointList() override { return nextWaypointList; }
  String getWaypointAction() override { return action; }
  bool isRepeatAction() override { return repeatAction; }
  bool usesDirection() override { return useDirection; }

  // The editor's colour of the route: from the hash of the tag, so every
  // point of one route shows alike.
  void updateMarkerColour();

  // ---- Fields.
  float pauseTime = 0.0f;
  std::int32_t waypointIndex = 0;
  String nextWaypointList;
  String action;
  bool repeatAction = false;
  bool useDirection = false;
  // Red, green and blue 0..1 and the alpha the editor draws the marker
  // with.
  ColorVector markerColour;
  float markerAlpha = 0.75f;

 private:
  void markAsMarker();
};
